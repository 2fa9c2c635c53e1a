// The weather-satellite loader: display bytes of both layouts at their own scales,
// the conversion to a 16-bit GeoTIFF, its output names and its refusals.
#include "skyloom/products/tests/ProductFixture.h"
#include "ProductTestSupport.h"

#include "skyloom/products/NoaaProduct.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductWindowReaders.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using products::testing::FileSizeLimit;
using products::testing::Harness;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// Each display, conversion and reader test runs once per Layout: OneFile writes one interleaved
// imagery file, BandFiles writes imagery1.avh to imagery5.avh.
enum class Layout { OneFile, BandFiles };
std::string layoutName(Layout l) { return l == Layout::OneFile ? "one file" : "band files"; }

// Samples cycle through values at and around the 10-bit limits.
constexpr std::uint16_t kCycle[] = {0, 512, 1023, 1024, 4000, 300};
// Sample for band b, row r, column c, cycling through kCycle by index (b + 2r + c) % 6; band 3,
// row 0, column 2 gives index 5, the value 300.
std::uint16_t cycleWord(int b, int r, int c) { return kCycle[(b + 2 * r + c) % 6]; }
// The same values as display bytes, worked out by hand: trunc(v x 255 / 1024) for one
// file, trunc(v x 256 / 1024) for band files, both held at 255.
constexpr std::uint8_t kOneFileBytes[] = {0, 127, 254, 255, 255, 74};
// Entry for entry with kCycle: 300 gives 300 x 255 / 1024 = 74.7, so 74, and 300 x 256 / 1024 =
// 75; 1023 gives 254 and 255.75, held at 255.
constexpr std::uint8_t kBandFileBytes[] = {0, 128, 255, 255, 255, 75};

// A 10-bit scene of two-byte samples with a 6210-byte header, 16 prefix and 10 suffix bytes per
// record and two border lines above the image; samples come from cycleWord unless a test replaces
// word.
fx::Scene noaaScene(int pixels, int lines, int bands) {
    fx::Scene s;
    s.ext = "avh";
    s.sampleBytes = 2;
    s.bits = 10;
    s.header = 6210;
    s.bands = bands;
    s.prefix = 16, s.suffix = 10, s.topBorder = 2;
    s.pixels = pixels, s.lines = lines;
    s.word = cycleWord;
    return s;
}

// Band files "imagery1.avh" to "imagery5.avh" must all be there for the header reader
// to take the scene as band files, whatever its band count.
std::string writeScene(const std::string& folder, const fx::Scene& s, Layout layout) {
    // Returns the path handed to the loader, or an empty string when the fixture could not write
    // the files, which several tests assert against.
    return layout == Layout::OneFile ? fx::WriteInterleavedProduct(folder, s)
                                     : fx::WriteBandProduct(folder, s, {1, 2, 3, 4, 5});
}

// Offset of the first image line: the header plus topBorder records of RecordLength bytes; rawVrt
// and the short-file test both measure from here.
long long firstLine(const fx::Scene& s) { return s.header + static_cast<long long>(s.topBorder) * s.RecordLength(); }

// Just enough of a GeoTIFF to compare: size, sample layout, the pixels regrouped band by band, and
// the two double arrays read from its tags.
struct Tiff16 {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bands = 0, bits = 0, planar = 0;
    std::vector<double> tie, scale;
    std::vector<std::uint16_t> data;  // [band][row][col]
    // Index (b x height + r) x width + c; in an 11 x 5 image, band 1, row 2, column 3 is (5 + 2) x
    // 11 + 3 = 80.
    std::uint16_t at(int b, int r, int c) const { return data[(static_cast<std::size_t>(b) * height + r) * width + c]; }
};

// Returns a zeroed Tiff16 when the file cannot be opened, so width checks fail; pixels are
// gathered only for 16-bit pixel-interleaved images.
Tiff16 readTiff16(const std::string& path) {
    Tiff16 t;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    // The defaulted getters give the TIFF default when a tag is absent, so a file without these
    // tags still reports a band count, bit depth and layout.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.bands);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    if (t.bits == 16 && t.planar == PLANARCONFIG_CONTIG) {
        t.data.resize(static_cast<std::size_t>(t.bands) * t.width * t.height);
        // A scanline holds width x bands 16-bit words; halving its byte size and adding one word
        // keeps the buffer at least one scanline long.
        std::vector<std::uint16_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)) / 2 + 1);
        for (std::uint32_t r = 0; r < t.height; ++r) {
            TIFFReadScanline(tif, line.data(), r, 0);
            for (std::uint32_t c = 0; c < t.width; ++c)
                for (std::uint16_t b = 0; b < t.bands; ++b)
                    t.data[(static_cast<std::size_t>(b) * t.height + r) * t.width + c] = line[c * t.bands + b];
        }
    }
    std::uint16_t n = 0;
    double* v = nullptr;
    // Each tag gives a count and a pointer into libtiff's storage, so the values are copied out
    // before TIFFClose.
    if (TIFFGetField(tif, 33922, &n, &v)) t.tie.assign(v, v + n);
    if (TIFFGetField(tif, 33550, &n, &v)) t.scale.assign(v, v + n);
    TIFFClose(tif);
    return t;
}

// ---- Pure rules

TEST(NoaaRules, DisplayBytesAtBothScales) {
    // A sample with its expected byte at the one-file scale and at the band-file scale.
    struct Case {
        std::uint16_t sample;
        std::uint8_t oneFile, bandFiles;
    };
    // 3 and 4 split the scales: 4 x 256 / 1024 = 1, but 4 x 255 / 1024 = 0.996 truncates to 0;
    // 1024 and above, up to 65535, are held at 255 by both.
    const Case cases[] = {
        {0, 0, 0},       {3, 0, 0},         {4, 0, 1},         {512, 127, 128},
        {1023, 254, 255}, {1024, 255, 255}, {1028, 255, 255},  {65535, 255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(products::NoaaDisplayByte(c.sample, products::kNoaaOneFileScale), c.oneFile) << c.sample;
        EXPECT_EQ(products::NoaaDisplayByte(c.sample, products::kNoaaBandFileScale), c.bandFiles) << c.sample;
    }
}

// A conversion proposes the imagery file's name, never a bare ".tif" (a hidden file).
TEST(NoaaRules, ProposedNameIsTheImageryFilesOwn) {
    // Takes the name after the last slash, drops its last extension and adds .tif:
    // "/cd/x.y/imagery" keeps its whole name because the dot is in the folder, and an empty stem,
    // from ".avh" or a trailing slash, gives "scene.tif".
    const std::pair<const char*, const char*> cases[] = {
        {"/cd/PRODUCT1/imagery.avh", "imagery.tif"}, {"/cd/p/IMAGERY2.YEQ", "IMAGERY2.tif"},
        {"/cd/x.y/imagery", "imagery.tif"},          {"/cd/p/.avh", "scene.tif"},
        {"scene.a.avh", "scene.a.tif"},              {"/cd/p/", "scene.tif"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(products::ConvertedName(path), expected) << path;
}

TEST(NoaaRules, OutputNameChangesOnlyTheFileNamesExtension) {
    // Folder and stem are kept and only the extension, in any case, becomes .tif; "ab.c" loses
    // ".c", while ".hidden" counts as a stem and gains ".tif".
    const std::pair<const char*, const char*> cases[] = {
        {"/d/scene", "/d/scene.tif"},
        {"/d/scene.tif", "/d/scene.tif"},
        {"/d/scene.TIF", "/d/scene.tif"},
        {"/d/scene.img", "/d/scene.tif"},
        {"/d/a.b.tif", "/d/a.b.tif"},
        {"/d/x.y/scene", "/d/x.y/scene.tif"},
        {"/d/x.y/scene.raw", "/d/x.y/scene.tif"},
        {"/d/.hidden", "/d/.hidden.tif"},
        {"scene", "scene.tif"},
        {"ab.c", "ab.tif"},
    };
    for (const auto& [chosen, expected] : cases) EXPECT_EQ(products::NoaaOutputPath(chosen), expected) << chosen;
}

// ---- Display

class NoaaDisplay : public ::testing::TestWithParam<Layout> {};

// Loads a 9 x 7, four-band scene at full size with bands 3, 0 and 0 shown, checking each byte
// against its layout's table and each float against the raw sample.
TEST_P(NoaaDisplay, BytesAtTheLayoutsScaleAndTheValuesKept) {
    const Layout layout = GetParam();
    Harness h;
    const fx::Scene s = noaaScene(9, 7, 4);
    const std::string path = writeScene(h.Folder(), s, layout);
    ASSERT_FALSE(path.empty());
    h.Open(path);
    // Red takes band 3 while green and blue both take band 0, so two channels share one band.
    h.doc->m_redBand = 3, h.doc->m_greenBand = 0, h.doc->m_blueBand = 0;
    ASSERT_EQ(h.formats.LoadNoaaProduct(path, 0), 1) << h.ui.lastText();
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    EXPECT_EQ(h.doc->m_display.bits, 10);
    EXPECT_EQ(h.doc->m_strImageDir, h.Folder());
    ASSERT_EQ(h.doc->m_displayWidth, 9);
    ASSERT_EQ(h.doc->m_displayHeight, 7);
    const std::uint8_t* bytes = layout == Layout::OneFile ? kOneFileBytes : kBandFileBytes;
    const int bands[3] = {3, 0, 0};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 9; ++c)
            for (int k = 0; k < 3; ++k) {
                // The cycleWord index with the shown band as b; at r 1, c 2, red's band 3 gives (3
                // + 2 + 2) % 6 = 1, the sample 512, shown as 127 or 128.
                const int i = (bands[k] + 2 * r + c) % 6;
                ASSERT_EQ(h.doc->m_ppRgbRows[r][3 * c + k], bytes[i]) << layoutName(layout) << " " << r << "," << c << "," << k;
                ASSERT_EQ(h.doc->m_ppFloatRows[r][3 * c + k], kCycle[i]) << r << "," << c << "," << k;
            }
    // The bytes are final: no band range is gathered for a later rescaling.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(h.doc->m_display.maxValue[b], DOC_NO_MAXIMUM) << b;
    const char* status = layout == Layout::OneFile ? "Status:Loading thermascan file ...." : "Status:Loading avh Data for Display....";
    // Each layout reports its own status text, so this also shows which reading path ran.
    EXPECT_NE(std::find(h.progress.calls.begin(), h.progress.calls.end(), status), h.progress.calls.end());
    // One progress step per line for the interleaved file but one per line and band for band
    // files: 7 and 28 here.
    EXPECT_EQ(h.progress.steps, layout == Layout::OneFile ? 7 : 7 * 4);
}

// A 4-pixel-wide window with a display height of 3 makes the 10 x 11 scene be sampled, keeping
// every third line and column.
TEST_P(NoaaDisplay, SamplesEveryThirdLineAndColumn) {
    const Layout layout = GetParam();
    Harness h;
    h.window.m_width = 4;
    h.doc->m_displayHeight = 3;
    const fx::Scene s = noaaScene(10, 11, 3);
    const std::string path = writeScene(h.Folder(), s, layout);
    h.Open(path);
    h.doc->m_redBand = 2, h.doc->m_greenBand = 1, h.doc->m_blueBand = 0;
    ASSERT_EQ(h.formats.LoadNoaaProduct(path, 0), 1) << h.ui.lastText();
    ASSERT_EQ(h.doc->m_display.stepX, 3);
    ASSERT_EQ(h.doc->m_displayWidth, 3);
    ASSERT_EQ(h.doc->m_displayHeight, 3);
    // Display row d and column e come from scene row 3d and column 3e; channel k shows band 2 - k,
    // since red, green and blue are bands 2, 1 and 0.
    for (int d = 0; d < 3; ++d)
        for (int e = 0; e < 3; ++e)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(h.doc->m_ppFloatRows[d][3 * e + k], s.word(2 - k, 3 * d, 3 * e)) << d << "," << e;
}

// The name generator gives the instances readable names, OneFile and BandFiles, in place of
// parameter indices.
INSTANTIATE_TEST_SUITE_P(Layouts, NoaaDisplay, ::testing::Values(Layout::OneFile, Layout::BandFiles),
                         [](const auto& info) { return info.param == Layout::OneFile ? "OneFile" : "BandFiles"; });

// ---- Conversion

class NoaaConversion : public ::testing::TestWithParam<Layout> {};

// Converts a 5-band 11 x 5 scene whose words include 1024 and 4000, beyond 10 bits, and checks
// every band is written unchanged.
TEST_P(NoaaConversion, EveryBandAsSixteenBitPixelsUnclamped) {
    const Layout layout = GetParam();
    Harness h;
    fx::Scene s = noaaScene(11, 5, 5);
    const std::string path = writeScene(h.Folder(), s, layout);
    h.Open(path);
    // Shown bands play no part in a conversion.
    h.doc->m_redBand = 40;
    // NoaaOutputPath swaps the answer's ".img" for ".tif", so the file appears as scene.tif and no
    // scene.img is made.
    h.ui.answerDialogs({h.Folder() + "/scene.img"});
    ASSERT_EQ(h.formats.LoadNoaaProduct(path, 1), 1) << h.ui.lastText();
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    const std::string out = h.Folder() + "/scene.tif";
    EXPECT_EQ(h.doc->m_strOutputPath, out);
    ASSERT_EQ(h.ui.dialogs.size(), 1u);
    // The dialog proposes the opened file's own name, imagery.avh or imagery1.avh, with its
    // extension changed to .tif.
    EXPECT_EQ(h.ui.dialogs[0].initialName, layout == Layout::OneFile ? "imagery.tif" : "imagery1.tif");
    EXPECT_EQ(h.ui.dialogs[0].filter, "(*.tif)|*.tif|");
    EXPECT_FALSE(fs::exists(h.Folder() + "/scene.img"));
    const Tiff16 t = readTiff16(out);
    ASSERT_EQ(t.width, 11u);
    ASSERT_EQ(t.height, 5u);
    ASSERT_EQ(t.bands, 5);
    EXPECT_EQ(t.bits, 16);
    for (int b = 0; b < 5; ++b)
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 11; ++c) ASSERT_EQ(t.at(b, r, c), s.word(b, r, c)) << b << "," << r << "," << c;
    // A tag missing from the file leaves its vector empty, which fails these comparisons.
    EXPECT_EQ(t.tie, (std::vector<double>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.scale, (std::vector<double>{1, 1, 0}));
    // The progress dialog is torn down last, after the file is written.
    EXPECT_EQ(h.progress.calls.back(), "Destroy");
}

INSTANTIATE_TEST_SUITE_P(Layouts, NoaaConversion, ::testing::Values(Layout::OneFile, Layout::BandFiles),
                         [](const auto& info) { return info.param == Layout::OneFile ? "OneFile" : "BandFiles"; });

// ---- One layout for every road

// The same file through the NOAA Loader, the Load Tool's loader (display and
// conversion both) and the full-resolution reader: each reads the file's own samples,
// none starts inside the header.
class NoaaRoads : public ::testing::TestWithParam<Layout> {};

// Words (211b + 37r + 5c) % 1024 stay within 10 bits and differ between neighbours, so a reader
// that starts at the wrong offset or band shows up.
TEST_P(NoaaRoads, EveryReaderTakesTheSameSamples) {
    const Layout layout = GetParam();
    fx::Scene s = noaaScene(13, 9, 5);
    s.word = [](int b, int r, int c) { return static_cast<std::uint16_t>((b * 211 + r * 37 + c * 5) % 1024); };
    Harness h;
    const std::string path = writeScene(h.Folder(), s, layout);
    h.Open(path);
    const int shown[3] = {4, 0, 2};
    h.doc->m_redBand = shown[0], h.doc->m_greenBand = shown[1], h.doc->m_blueBand = shown[2];
    // Checks that the display rows hold the shown bands' raw samples at full size, naming the road
    // in any failure.
    const auto expectValueRows = [&](const std::string& road) {
        ASSERT_EQ(h.doc->m_displayWidth, s.pixels) << road;
        ASSERT_EQ(h.doc->m_displayHeight, s.lines) << road;
        for (int r = 0; r < s.lines; ++r)
            for (int c = 0; c < s.pixels; ++c)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(h.doc->m_ppFloatRows[r][3 * c + k], s.word(shown[k], r, c)) << road << " " << r << "," << c;
    };
    ASSERT_EQ(h.formats.LoadNoaaProduct(path, 0), 1) << h.ui.lastText();
    expectValueRows("NOAA Loader");
    // The Load Tool's loader reads the same file into the same document, replacing what the NOAA
    // loader left.
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1) << h.ui.lastText();
    expectValueRows("Load Tool");

    // Both conversion roads must write every band, not only the shown ones, with the raw samples.
    for (const bool noaa : {true, false}) {
        const std::string out = h.Folder() + (noaa ? "/noaa.tif" : "/tool.tif");
        h.ui.answerDialogs({out});
        ASSERT_EQ(noaa ? h.formats.LoadNoaaProduct(path, 1) : h.formats.LoadTqmProduct(path, 1), 1) << h.ui.lastText();
        const Tiff16 t = readTiff16(out);
        ASSERT_EQ(t.bands, s.bands) << out;
        ASSERT_EQ(t.width, static_cast<std::uint32_t>(s.pixels)) << out;
        for (int b = 0; b < s.bands; ++b)
            for (int r = 0; r < s.lines; ++r)
                for (int c = 0; c < s.pixels; ++c) ASSERT_EQ(t.at(b, r, c), s.word(b, r, c)) << out << " " << b << "," << r << "," << c;
    }

    // The full-resolution window shows the same samples at its own scale.
    const int size = s.pixels;
    // size x size rows of three floats per pixel; size is the scene width, 13, which covers the 9
    // lines too.
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(size), std::vector<float>(3u * size));
    std::vector<float*> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // Per-band minimum and maximum start at 1e30 and -1e30 so that any real sample replaces them.
    std::vector<double> low(DOC_MAX_BANDS, 1e30), high(DOC_MAX_BANDS, -1e30);
    products::ProductWindowRequest q =
        products::ProductWindowRequest::FromDocument(*h.doc, "avh", {0, 0, s.pixels, s.lines}, size);
    // Bit depth is set to the scene's 10 bits after the request is built from the document.
    q.bits = 10;
    ASSERT_EQ(products::ReadProductWindow(q, {pointers.data(), low.data(), high.data()}), 1) << h.ui.lastText();
    for (int r = 0; r < s.lines; ++r)
        for (int c = 0; c < s.pixels; ++c)
            for (int k = 0; k < 3; ++k) {
                // The one-file layout keeps the fraction, band files only its integer part; a word
                // of 1023 would read 254.75 or 254.
                const double scaled = s.word(shown[k], r, c) * 255.0 / 1024.0;
                const double expected = layout == Layout::OneFile ? scaled : double(static_cast<long long>(scaled) & 0xFF);
                ASSERT_FLOAT_EQ(rows[r][3 * c + k], static_cast<float>(expected)) << "full resolution " << r << "," << c;
            }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NoaaRoads, ::testing::Values(Layout::OneFile, Layout::BandFiles),
                         [](const auto& info) { return info.param == Layout::OneFile ? "OneFile" : "BandFiles"; });

// ---- Refusals and faults

TEST(NoaaRefusals, EachEndsWithItsMessageAndNoFile) {
    // Each case gives a scene, a mode (0 display, 1 conversion), an optional step that spoils the
    // files or document after writing, the red band and the tail of the one expected message.
    struct Case {
        const char* name;
        Layout layout;
        int bands;
        int mode;
        std::function<void(Harness&, const std::string& path)> spoil;
        int red;
        std::string message;  // "" : none
    };
    const std::vector<Case> cases = {
        // The header reader takes a scene as band files only when all five are there.
        {"undisplayed band file missing", Layout::BandFiles, 3, 0,
         [](Harness& h, const std::string&) { fs::remove(h.Folder() + "/imagery4.avh"); }, 0, "Could not open file "},
        {"band file missing on conversion", Layout::BandFiles, 5, 1,
         [](Harness& h, const std::string&) { fs::remove(h.Folder() + "/imagery2.avh"); }, 0, "Could not open file "},
        {"more bands than band files", Layout::BandFiles, 6, 1, nullptr, 0, "Invalid No of bands : 6"},
        {"shown band beyond the scene", Layout::OneFile, 3, 0, nullptr, 3, "Channel does not Exist"},
        {"no leader", Layout::OneFile, 3, 1,
         [](Harness& h, const std::string&) { fs::remove(h.Folder() + "/leader.avh"); }, 0, "Could not read leader file"},
        {"not a weather-satellite document", Layout::OneFile, 3, 1,
         [](Harness& h, const std::string&) { h.doc->m_strExtension = "tqm"; }, 0, ""},
    };
    // Each case gets a fresh harness and folder, so a file removed in one case is back for the
    // next.
    for (const Case& c : cases) {
        Harness h;
        const std::string path = writeScene(h.Folder(), noaaScene(6, 4, c.bands), c.layout);
        ASSERT_FALSE(path.empty()) << c.name;
        h.Open(path);
        h.doc->m_redBand = c.red;
        if (c.spoil) c.spoil(h, path);
        // A name is queued for a dialog that must never be shown.
        h.ui.answerDialogs({h.Folder() + "/out.tif"});
        EXPECT_EQ(h.formats.LoadNoaaProduct(path, c.mode), -1) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(h.ui.messages.empty()) << c.name << ": " << h.ui.lastText();
        } else {
            ASSERT_EQ(h.ui.messages.size(), 1u) << c.name << ": " << h.ui.lastText();
            const std::string& text = h.ui.lastText();
            // Only the end of the last message is compared, since more text can come before it; a
            // tail longer than the text compares the whole text.
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.message.size())), c.message) << c.name;
        }
        // Refused before the question of a name: nothing asked, nothing written.
        EXPECT_TRUE(h.ui.dialogs.empty()) << c.name;
        EXPECT_FALSE(fs::exists(h.Folder() + "/out.tif")) << c.name;
        // Even a refused load leaves the image folder set to the scene's folder.
        EXPECT_EQ(h.doc->m_strImageDir, h.Folder()) << c.name;
    }
}

// An empty dialog answer stands for a cancelled name: the call fails after asking once and shows
// no message.
TEST(NoaaRefusals, CancelledNameWritesNothing) {
    Harness h;
    const std::string path = writeScene(h.Folder(), noaaScene(6, 4, 3), Layout::OneFile);
    h.Open(path);
    h.ui.answerDialogs({""});
    EXPECT_EQ(h.formats.LoadNoaaProduct(path, 1), -1);
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    EXPECT_EQ(h.ui.dialogs.size(), 1u);
}

// 200 x 40 pixels in 5 bands at 2 bytes is 80,000 bytes of samples, far over the 20,000-byte
// limit, so the write fails partway for both layouts.
TEST(NoaaRefusals, AFailedWriteLeavesNoPartialFile) {
    for (Layout layout : {Layout::OneFile, Layout::BandFiles}) {
        Harness h;
        const std::string path = writeScene(h.Folder(), noaaScene(200, 40, 5), layout);
        h.Open(path);
        const std::string out = h.Folder() + "/full.tif";
        h.ui.answerDialogs({out});
        {
            // The limit is lifted when this block ends, before the checks look at the folder.
            FileSizeLimit limit(20000);
            EXPECT_EQ(h.formats.LoadNoaaProduct(path, 1), -1) << layoutName(layout);
        }
        EXPECT_EQ(h.ui.lastText(), "Unable to Write to Disk") << layoutName(layout);
        EXPECT_EQ(h.ui.messages.back().detail, out + ": writing failed: File too large") << layoutName(layout);
        // The partly written output must have been removed.
        EXPECT_FALSE(fs::exists(out)) << layoutName(layout);
        EXPECT_EQ(h.progress.calls.back(), "Destroy");
    }
}

// A file cut short still loads, with one warning and zeros for what is missing.
TEST(NoaaRefusals, AShortFileIsToldOnceAndReadsAsZeros) {
    Harness h;
    fx::Scene s = noaaScene(6, 4, 3);
    const std::string path = h.Folder() + "/imagery.avh";
    // Cut inside the last line's second band record.
    const long long keep = firstLine(s) + 3LL * 3 * s.RecordLength() + s.RecordLength() + s.prefix + 4;
    ASSERT_TRUE(fx::WriteImagery(path, s, 0, 3, keep));
    // The scene's other files are written beside the hand-cut imagery.
    ASSERT_TRUE(fx::WriteSceneFiles(h.Folder(), s, {}));
    h.Open(path);
    ASSERT_EQ(h.formats.LoadNoaaProduct(path, 0), 1);
    ASSERT_EQ(h.ui.messages.size(), 1u);
    EXPECT_EQ(h.ui.lastText(), "The imagery file ends before its last line; the missing samples are shown as 0");
    EXPECT_EQ(h.ui.messages.back().detail, path + ": the file ends after 3 whole lines");
    // Column 1 of band 1 lies inside the 4 kept bytes; column 2 does not, and band 2 of that line
    // is gone entirely.
    EXPECT_EQ(h.doc->m_ppFloatRows[3][3 * 1 + 1], s.word(1, 3, 1));
    EXPECT_EQ(h.doc->m_ppFloatRows[3][3 * 2 + 1], 0.0f);
    EXPECT_EQ(h.doc->m_ppFloatRows[3][3 * 0 + 2], 0.0f);
}

// ---- GDAL reads the same pixels from the product files

std::string run(const std::string& command) {
    // Runs a shell command and returns what it printed, or an empty string when the pipe cannot be
    // opened; pclose runs when pipe goes out of scope.
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

// Describes the raw imagery as a GDAL virtual dataset of little-endian UInt16 bands, so
// gdal_translate reads the samples straight from the product files.
std::string rawVrt(const std::string& folder, const fx::Scene& s, Layout layout) {
    const bool one = layout == Layout::OneFile;
    std::string v = "<VRTDataset rasterXSize=\"" + std::to_string(s.pixels) + "\" rasterYSize=\"" +
                    std::to_string(s.lines) + "\">\n";
    for (int b = 0; b < s.bands; ++b) {
        const std::string file = folder + "/imagery" + (one ? std::string() : std::to_string(b + 1)) + ".avh";
        // Band b's first sample: the first image line, plus b records in the interleaved file
        // where bands follow one another within a line, plus the record prefix.
        const long long offset = firstLine(s) + (one ? static_cast<long long>(b) * s.RecordLength() : 0) + s.prefix;
        // A band's lines are one record apart in a band file but one record per band apart in the
        // interleaved file.
        const long long lineOffset = static_cast<long long>(s.RecordLength()) * (one ? s.bands : 1);
        v += "  <VRTRasterBand dataType=\"UInt16\" band=\"" + std::to_string(b + 1) + "\" subClass=\"VRTRawRasterBand\">\n";
        v += "    <SourceFilename relativeToVRT=\"0\">" + file + "</SourceFilename>\n";
        v += "    <ImageOffset>" + std::to_string(offset) + "</ImageOffset>\n";
        v += "    <PixelOffset>2</PixelOffset>\n";
        v += "    <LineOffset>" + std::to_string(lineOffset) + "</LineOffset>\n";
        v += "    <ByteOrder>LSB</ByteOrder>\n";
        v += "  </VRTRasterBand>\n";
    }
    return v + "</VRTDataset>\n";
}

TEST(NoaaGdal, ConversionEqualsGdalTranslateOfTheRawFiles) {
    // The test is skipped, not failed, where the GDAL command-line tools are missing.
    if (std::system("gdal_translate --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "GDAL tools are not installed";
    for (Layout layout : {Layout::OneFile, Layout::BandFiles}) {
        Harness h;
        fx::Scene s = noaaScene(23, 13, 5);
        // Words spread over all 16 bits, so any clamping or masking in the conversion would differ
        // from GDAL's raw copy.
        s.word = [](int b, int r, int c) { return static_cast<std::uint16_t>((b * 7919 + r * 613 + c * 97) & 0xFFFF); };
        const std::string path = writeScene(h.Folder(), s, layout);
        h.Open(path);
        const std::string ours = h.Folder() + "/ours.tif";
        h.ui.answerDialogs({ours});
        ASSERT_EQ(h.formats.LoadNoaaProduct(path, 1), 1) << layoutName(layout) << ": " << h.ui.lastText();
        const std::string vrt = h.Folder() + "/raw.vrt", theirs = h.Folder() + "/gdal.tif";
        std::ofstream(vrt) << rawVrt(h.Folder(), s, layout);
        // Paths are quoted for the shell; gdal_translate's output is not checked, and a failure
        // shows as b.width being 0.
        run("gdal_translate -q -of GTiff -co INTERLEAVE=PIXEL '" + vrt + "' '" + theirs + "' 2>&1");
        const Tiff16 a = readTiff16(ours), b = readTiff16(theirs);
        ASSERT_EQ(b.width, 23u) << layoutName(layout);
        ASSERT_EQ(a.height, b.height);
        ASSERT_EQ(a.bands, b.bands);
        EXPECT_EQ(a.data, b.data) << layoutName(layout);
        // gdalinfo on our own file checks its size, that band 5 exists in full-width blocks, and
        // the unsigned 16-bit type.
        const std::string info = run("gdalinfo '" + ours + "' 2>&1");
        EXPECT_NE(info.find("Size is 23, 13"), std::string::npos) << info;
        EXPECT_NE(info.find("Band 5 Block=23x"), std::string::npos) << info;
        EXPECT_NE(info.find("Type=UInt16"), std::string::npos) << info;
    }
}

}  // namespace
