// The 16-bit product loader: ocean-colour, wide-field and weather-satellite scenes in
// one file or in band files, loaded for display, converted to GeoTIFF and cropped.
#include "skyloom/products/tests/ProductFixture.h"
#include "ProductTestSupport.h"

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

// OneFile writes every band into one interleaved imagery file; BandFiles writes one imagery file
// per band, numbered from Family::numbers.
enum class Layout { OneFile, BandFiles };

// Each family's extension, header size, band count, band-file numbers and the pixel sizes expected
// in the converted GeoTIFF's pixel-scale tag.
struct Family {
    const char* ext;
    int header, bands;
    std::vector<int> numbers;  // band files, band 0 first
    double pixelSizeX, pixelSizeY;  // of the converted file
};

// Pixel sizes: the ocean-colour leader's, the land leader's (yeq), none for avh.
const Family kTqm{"tqm", 540, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 360.0, 236.0};
// Band files are numbered 2-5, so band 0 lives in imagery2.yeq, as
// PixelsStartAfterEachFamilysHeader relies on.
const Family kYeq{"yeq", 540, 4, {2, 3, 4, 5}, 23.5, 24.5};
// The header of 6210 bytes, against 540 for the other two families, is why avh pixels start at
// 8212 rather than 2542 in the offset test.
const Family kAvh{"avh", 6210, 5, {1, 2, 3, 4, 5}, 1.0, 1.0};

// Two-byte samples (10 bits for avh, 16 for the others), with 14 prefix bytes, 6 suffix bytes and
// two top-border records around a default 9 x 7 scene.
fx::Scene wordScene(const Family& f, int pixels = 9, int lines = 7) {
    fx::Scene s;
    s.ext = f.ext;
    s.sampleBytes = 2;
    s.bits = std::string(f.ext) == "avh" ? 10 : 16;
    s.header = f.header;
    s.bands = f.bands;
    s.prefix = 14, s.suffix = 6, s.topBorder = 2;
    s.pixels = pixels, s.lines = lines;
    return s;
}

// Chooses the writer by layout; band files use the family's numbers, so each band's file name
// follows from its position in Family::numbers.
std::string writeProduct(const std::string& folder, const fx::Scene& s, const Family& f, Layout layout,
                         const fx::SceneText& t = {}) {
    return layout == Layout::OneFile ? fx::WriteInterleavedProduct(folder, s, t)
                                     : fx::WriteBandProduct(folder, s, f.numbers, t);
}

// Byte where the first image line starts: the header and the top-border records.
long long firstLine(const fx::Scene& s) { return s.header + static_cast<long long>(s.topBorder) * s.RecordLength(); }

// Samples of a GeoTIFF as [band][row][col].
struct Tiff16 {
    // width and height stay 0 when the file cannot be opened, which makes the callers' size
    // assertions fail instead of reading garbage.
    std::uint32_t width = 0, height = 0;
    std::uint16_t bands = 0, bits = 0, planar = 0, photometric = 0, compression = 0;
    std::vector<double> tie, scale;
    std::vector<std::uint16_t> data;
    // Band-major order: sample (b, r, c) is at (b x height + r) x width + c.
    std::uint16_t at(int b, int r, int c) const { return data[(static_cast<std::size_t>(b) * height + r) * width + c]; }
};

// Dimensions and tags are read for any file, but samples only for 16-bit ones; otherwise data
// stays empty.
Tiff16 readTiff16(const std::string& path) {
    Tiff16 t;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.bands);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t.compression);
    if (t.bits == 16) {
        t.data.resize(static_cast<std::size_t>(t.bands) * t.width * t.height);
        // One spare word, in case the scanline size in bytes is odd.
        std::vector<std::uint16_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)) / 2 + 1);
        for (std::uint32_t r = 0; r < t.height; ++r) {
            // With separate planes each scanline call returns one band, indexed by column alone.
            // Contiguous scanlines interleave the bands, so band b of column c is at c x bands +
            // b.
            const std::uint16_t planes = t.planar == PLANARCONFIG_SEPARATE ? t.bands : 1;
            for (std::uint16_t p = 0; p < planes; ++p) {
                TIFFReadScanline(tif, line.data(), r, p);
                for (std::uint32_t c = 0; c < t.width; ++c)
                    for (std::uint16_t b = 0; b < t.bands; ++b) {
                        if (planes > 1 && b != p) continue;
                        const std::size_t i = planes > 1 ? c : static_cast<std::size_t>(c) * t.bands + b;
                        t.data[(static_cast<std::size_t>(b) * t.height + r) * t.width + c] = line[i];
                    }
            }
        }
    }
    std::uint16_t n = 0;
    double* v = nullptr;
    // 33922 and 33550 are the GeoTIFF ModelTiepointTag (six doubles: raster I, J, K and model X,
    // Y, Z) and ModelPixelScaleTag (three doubles).
    if (TIFFGetField(tif, 33922, &n, &v)) t.tie.assign(v, v + n);
    if (TIFFGetField(tif, 33550, &n, &v)) t.scale.assign(v, v + n);
    TIFFClose(tif);
    return t;
}

// left and top shift the comparison, so a cropped output is checked against the scene words at
// their original positions.
void expectScene(const Tiff16& t, const fx::Scene& s, int left = 0, int top = 0) {
    ASSERT_EQ(t.bands, s.bands);
    for (int b = 0; b < s.bands; ++b)
        for (std::uint32_t r = 0; r < t.height; ++r)
            for (std::uint32_t c = 0; c < t.width; ++c)
                ASSERT_EQ(t.at(b, static_cast<int>(r), static_cast<int>(c)),
                          s.word(b, top + static_cast<int>(r), left + static_cast<int>(c)))
                    << "band " << b << " row " << r << " col " << c;
}

// Used both in test names, which must be plain identifiers, and in failure messages.
std::string layoutName(Layout l) { return l == Layout::OneFile ? "OneFile" : "BandFiles"; }

// ---- Display and conversion of every family in both layouts

struct Road {
    Family family;
    Layout layout;
};

// gtest calls this to print a Road parameter in failure messages instead of dumping its bytes.
void PrintTo(const Road& r, std::ostream* os) { *os << r.family.ext << " " << layoutName(r.layout); }

class TqmRoads : public ::testing::TestWithParam<Road> {};

// Red shows the last band and green and blue both show band 1. Each display row holds three floats
// per pixel in red, green, blue order. Minimum and maximum are checked only for the shown bands;
// band 0 is never shown here, so its maximum must stay DOC_NO_MAXIMUM.
TEST_P(TqmRoads, DisplayShowsTheChosenBandsOneBandInTwoChannels) {
    const Road& p = GetParam();
    Harness h;
    fx::Scene s = wordScene(p.family);
    std::string path = writeProduct(h.Folder(), s, p.family, p.layout);
    ASSERT_FALSE(path.empty());
    h.Open(path);
    const int last = p.family.bands - 1;
    h.doc->m_redBand = last, h.doc->m_greenBand = 1, h.doc->m_blueBand = 1;
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1) << h.ui.lastText();
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    EXPECT_EQ(h.doc->m_display.bands, p.family.bands);
    EXPECT_EQ(h.doc->m_strImageDir, h.Folder());
    // The 9 x 7 scene is displayed at full size.
    ASSERT_EQ(h.doc->m_displayWidth, 9);
    ASSERT_EQ(h.doc->m_displayHeight, 7);
    const int bands[3] = {last, 1, 1};
    double lo[2] = {1e9, 1e9}, hi[2] = {-1, -1};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 9; ++c) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(h.doc->m_ppFloatRows[r][3 * c + k], s.word(bands[k], r, c)) << r << "," << c << "," << k;
            for (int i = 0; i < 2; ++i) {
                lo[i] = std::min<double>(lo[i], s.word(bands[i], r, c));
                hi[i] = std::max<double>(hi[i], s.word(bands[i], r, c));
            }
        }
    EXPECT_EQ(h.doc->m_display.minValue[last], lo[0]);
    EXPECT_EQ(h.doc->m_display.maxValue[last], hi[0]);
    EXPECT_EQ(h.doc->m_display.minValue[1], lo[1]);
    EXPECT_EQ(h.doc->m_display.maxValue[1], hi[1]);
    // Band 0 is shown in no channel, so no maximum is recorded for it.
    EXPECT_EQ(h.doc->m_display.maxValue[0], DOC_NO_MAXIMUM);
}

// Mode 1 asks for an output name once, with no default extension. It writes every band
// uncompressed, as contiguous 16-bit minimum-is-black samples, with a zero tie point and the
// family's pixel sizes as the scale.
TEST_P(TqmRoads, ConversionWritesEveryBandAsSixteenBitPixels) {
    const Road& p = GetParam();
    Harness h;
    fx::Scene s = wordScene(p.family, 11, 5);
    std::string path = writeProduct(h.Folder(), s, p.family, p.layout);
    h.Open(path);
    const std::string out = h.Folder() + "/scene.tif";
    h.ui.answerDialogs({out});
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 1), 1) << h.ui.lastText();
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    EXPECT_EQ(h.doc->m_strOutputPath, out);
    ASSERT_EQ(h.ui.dialogs.size(), 1u);
    EXPECT_EQ(h.ui.dialogs[0].filter, "(*.tif)|*.tif|(*.*)|*.*|");
    EXPECT_EQ(h.ui.dialogs[0].defaultExt, "");
    Tiff16 t = readTiff16(out);
    ASSERT_EQ(t.width, 11u);
    ASSERT_EQ(t.height, 5u);
    EXPECT_EQ(t.bits, 16);
    EXPECT_EQ(t.planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(t.compression, COMPRESSION_NONE);
    EXPECT_EQ(t.photometric, PHOTOMETRIC_MINISBLACK);
    expectScene(t, s);
    EXPECT_EQ(t.tie, (std::vector<double>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.scale, (std::vector<double>{p.family.pixelSizeX, p.family.pixelSizeY, 0}));
    EXPECT_EQ(h.progress.calls.back(), "Destroy");
}

TEST_P(TqmRoads, SamplingAtStepThreeStopsAtTheDisplayHeight) {
    const Road& p = GetParam();
    Harness h;
    h.window.m_width = 4;
    h.doc->m_displayHeight = 3;
    fx::Scene s = wordScene(p.family, 10, 10);
    std::string path = writeProduct(h.Folder(), s, p.family, p.layout);
    h.Open(path);
    h.doc->m_redBand = 2, h.doc->m_greenBand = 0, h.doc->m_blueBand = 1;
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1) << h.ui.lastText();
    ASSERT_EQ(h.doc->m_display.stepX, 3);
    ASSERT_EQ(h.doc->m_displayWidth, 3);
    ASSERT_EQ(h.doc->m_displayHeight, 3);
    const int bands[3] = {2, 0, 1};
    for (int d = 0; d < 3; ++d)
        for (int e = 0; e < 3; ++e)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(h.doc->m_ppFloatRows[d][3 * e + k], s.word(bands[k], 3 * d, 3 * e)) << d << "," << e;
    // The progress window moves at the lines read, over a range of every line (of every
    // band file of a band-sequential scene); a band not shown is passed at once.
    EXPECT_EQ(h.progress.steps, 0);
    std::vector<int> positions = {1, 4, 7, 10};
    if (p.layout == Layout::BandFiles) {
        positions = {1, 4, 7, 10, 11, 14, 17, 20, 21, 24, 27, 30};
        for (int b = 3; b < p.family.bands; ++b) positions.push_back(10 * (b + 1));
    }
    EXPECT_EQ(h.progress.positions, positions);
}

// Every family in both layouts, six runs in all; the name function joins extension and layout, for
// example "yeqBandFiles".
INSTANTIATE_TEST_SUITE_P(EveryFamily, TqmRoads,
                         ::testing::Values(Road{kTqm, Layout::OneFile}, Road{kTqm, Layout::BandFiles},
                                           Road{kYeq, Layout::OneFile}, Road{kYeq, Layout::BandFiles},
                                           Road{kAvh, Layout::OneFile}, Road{kAvh, Layout::BandFiles}),
                         [](const auto& info) { return std::string(info.param.family.ext) + layoutName(info.param.layout); });

// ---- Display details

// The first sample is put at the byte where each family's pixels start, computed by
// hand for a record length of 1001 and a top border of 2.
TEST(TqmDisplay, PixelsStartAfterEachFamilysHeader) {
    // start is the header plus two top-border records of 1001 bytes: 540 + 2002 = 2542 for tqm and
    // yeq, and 6210 + 2002 = 8212 for avh.
    struct Case {
        Family family;
        Layout layout;
        const char* file;
        long long start;
    };
    const Case cases[] = {
        {kTqm, Layout::OneFile, "imagery.tqm", 2542},
        {kYeq, Layout::BandFiles, "imagery2.yeq", 2542},
        {kAvh, Layout::OneFile, "imagery.avh", 8212},
        {kAvh, Layout::BandFiles, "imagery1.avh", 8212},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = wordScene(c.family);
        // An odd record length that differs from what the pixels alone would give, so the starts
        // above hold only if the reader takes the record length the scene declares.
        s.recordLength = 1001;
        std::string path = writeProduct(h.Folder(), s, c.family, c.layout);
        {
            // The stream is scoped so the patch is flushed and the file closed before the loader
            // opens it.
            std::fstream f(h.Folder() + "/" + c.file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(c.start + s.prefix);
            // Little-endian bytes EF BE form the word 0xBEEF, the value the display is expected to
            // show.
            f.write("\xEF\xBE", 2);
        }
        h.Open(path);
        h.doc->m_redBand = 0, h.doc->m_greenBand = 1, h.doc->m_blueBand = 2;
        ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1) << c.file << ": " << h.ui.lastText();
        EXPECT_EQ(h.doc->m_ppFloatRows[0][0], 0xBEEF) << c.file;
        // The neighbouring samples must be unchanged, which shows the patch landed on exactly one
        // word.
        EXPECT_EQ(h.doc->m_ppFloatRows[0][1], s.word(1, 0, 0)) << c.file;
        EXPECT_EQ(h.doc->m_ppFloatRows[6][3 * 8], s.word(0, 6, 8)) << c.file;
    }
}

// Samples are unsigned words: 0xFFFF is 65535 on both roads.
TEST(TqmDisplay, AllOnesWordIsTheLargestValue) {
    Harness h;
    fx::Scene s = wordScene(kYeq);
    s.word = [](int b, int r, int c) { return static_cast<std::uint16_t>(r == 2 && c == 3 ? 0xFFFF : 100 + b); };
    std::string path = writeProduct(h.Folder(), s, kYeq, Layout::OneFile);
    h.Open(path);
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1);
    // 65535, not -1: the word is read as unsigned.
    EXPECT_EQ(h.doc->m_ppFloatRows[2][3 * 3], 65535.0f);
    EXPECT_EQ(h.doc->m_display.maxValue[0], 65535.0);
    h.ui.answerDialogs({h.Folder() + "/ones.tif"});
    // The conversion writes the same word back unchanged in band 2.
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 1), 1);
    EXPECT_EQ(readTiff16(h.Folder() + "/ones.tif").at(2, 2, 3), 0xFFFF);
}

// The extremes sit at (1, 1) and (2, 2). Sampling at step 3 reads only lines and columns 0, 3, 6
// and 9, so the second load never sees them, yet band 3's range keeps 5 and 60000. Band 4, newly
// shown, gets 1004 from its own samples.
TEST(TqmDisplay, RangesOfADocumentNeverShrink) {
    Harness h;
    fx::Scene s = wordScene(kTqm, 10, 10);
    s.word = [](int b, int r, int c) {
        if (r == 1 && c == 1) return std::uint16_t(5);
        if (r == 2 && c == 2) return std::uint16_t(60000);
        return static_cast<std::uint16_t>(1000 + b);
    };
    std::string path = writeProduct(h.Folder(), s, kTqm, Layout::OneFile);
    h.Open(path);
    // All three channels show band 3, so its range comes from a single band.
    h.doc->m_redBand = h.doc->m_greenBand = h.doc->m_blueBand = 3;
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1);
    EXPECT_EQ(h.doc->m_display.minValue[3], 5.0);
    EXPECT_EQ(h.doc->m_display.maxValue[3], 60000.0);
    // Sampled at step 3, neither extreme is read again; the ranges stay.
    h.window.m_width = 4;
    h.doc->m_displayHeight = 3;
    // Switching red to band 4 brings in a band that has no range yet.
    h.doc->m_redBand = 4;
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1);
    ASSERT_EQ(h.doc->m_display.stepX, 3);
    EXPECT_EQ(h.doc->m_display.minValue[3], 5.0);
    EXPECT_EQ(h.doc->m_display.maxValue[3], 60000.0);
    EXPECT_EQ(h.doc->m_display.minValue[4], 1004.0);
}

TEST(TqmDisplay, InterleaveTextInAnyLetterCase) {
    Harness h;
    fx::Scene s = wordScene(kTqm);
    s.interleave = "bil";
    std::string path = writeProduct(h.Folder(), s, kTqm, Layout::OneFile);
    h.Open(path);
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 0), 1) << h.ui.lastText();
    EXPECT_EQ(h.doc->m_ppFloatRows[4][3 * 5], s.word(0, 4, 5));
}

// The progress window's calls come in a fixed order. The range is the number of lines read: 7 for
// one file, and 7 x 4 = 28 for the four yeq band files. The last position reaches the range.
TEST(TqmDisplay, ProgressWindowInItsFixedOrder) {
    struct Case {
        Family family;
        Layout layout;
        int mode;
        std::string status;
        int range;
    };
    const Case cases[] = {
        {kTqm, Layout::OneFile, 0, "Loading tqm Data for Display....", 7},
        {kYeq, Layout::BandFiles, 0, "Loading yeq Data for Display....", 28},
        {kAvh, Layout::OneFile, 1, "Loading avh Data to Disk....", 7},
        {kYeq, Layout::BandFiles, 1, "Loading yeq Data to Disk....", 28},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = wordScene(c.family);
        std::string path = writeProduct(h.Folder(), s, c.family, c.layout);
        h.Open(path);
        h.ui.answerDialogs({h.Folder() + "/p.tif"});
        ASSERT_EQ(h.formats.LoadTqmProduct(path, c.mode), 1) << c.status;
        EXPECT_EQ(h.progress.calls,
                  (std::vector<std::string>{"Caption:Progress Monitor", "Create", "Status:" + c.status,
                                            "Range:0," + std::to_string(c.range), "SetStep:1", "Hide", "Destroy"}));
        ASSERT_FALSE(h.progress.positions.empty()) << c.status;
        EXPECT_EQ(h.progress.positions.back(), c.range) << c.status;
    }
}

// ---- Faults

TEST(TqmFaults, HeaderRefusalsEndBothRoadsBeforeAnythingIsAsked) {
    // make builds whatever the case needs and returns the path to open.
    struct Case {
        const char* name;
        std::function<std::string(Harness&)> make;  // returns the path to open
        std::string message;
    };
    const Case cases[] = {
        {"missing one-file tqm", [](Harness& h) { return h.Folder() + "/imagery.tqm"; },
         "not open / shared by another program"},
        {"missing one-file avh",
         [](Harness& h) {
             // The leader exists but the imagery file does not.
             fx::WriteFile(h.Folder() + "/leader.avh", fx::NoaaLeader());
             return h.Folder() + "/imagery.avh";
         },
         "Could not open file "},
        {"unknown interleave",
         [](Harness& h) {
             fx::Scene s = wordScene(kTqm);
             // An interleaving the loader does not know.
             s.interleave = "BIP";
             return writeProduct(h.Folder(), s, kTqm, Layout::OneFile);
         },
         "Unknown band interleaving : \"BIP\""},
        {"avh of six bands in one file",
         [](Harness& h) {
             fx::Scene s = wordScene(kAvh);
             // An avh file written with six bands.
             s.bands = 6;
             return writeProduct(h.Folder(), s, kAvh, Layout::OneFile);
         },
         "Invalid No of bands : 6"},
        {"avh band files declaring six bands",
         [](Harness& h) {
             fx::Scene s = wordScene(kAvh);
             // Five band files, but a header that declares six bands.
             s.bandsText = "6";
             return writeProduct(h.Folder(), s, kAvh, Layout::BandFiles);
         },
         "Invalid No of bands : 6"},
    };
    for (const Case& c : cases) {
        // In both modes a refusal must come before the save dialog, before the progress window is
        // created, and before any output file exists.
        for (int mode : {0, 1}) {
            Harness h;
            std::string path = c.make(h);
            h.Open(path);
            h.ui.answerDialogs({h.Folder() + "/out.tif"});
            EXPECT_EQ(h.formats.LoadTqmProduct(path, mode), -1) << c.name << " " << mode;
            EXPECT_EQ(h.ui.lastText(), c.message) << c.name << " " << mode;
            EXPECT_TRUE(h.ui.dialogs.empty()) << c.name;
            EXPECT_EQ(h.progress.created, 0) << c.name;
            EXPECT_FALSE(fs::exists(h.Folder() + "/out.tif")) << c.name;
        }
    }
}

// tqm band files are numbered 1-8, so imagery N holds band N - 1. Removing a shown band's file
// stops the load with -1; removing any other only warns, and the load returns 1.
TEST(TqmFaults, MissingBandFiles) {
    const std::string missing = "  is not present";
    const std::string stop = "Some of the bands data is not available.\n Unable to continue ";
    struct Case {
        const char* name;
        int mode;
        const char* removed;  // band file taken away
        int red, green, blue;
        int result;
        bool stops;
    };
    // Shown bands in order: band 2 of 0, 2, 4 is missing; band 7 is not among 6, 5, 0; band 1 of
    // 0, 1, 2 is missing; band 4 is not among 0, 1, 2.
    const Case cases[] = {
        {"shown band, display", 0, "imagery3.tqm", 0, 2, 4, -1, true},
        {"other band, display", 0, "imagery8.tqm", 6, 5, 0, 1, false},
        // The conversion checks the bands the document shows, though it writes them all.
        {"shown band, conversion", 1, "imagery2.tqm", 0, 1, 2, -1, true},
        {"other band, conversion", 1, "imagery5.tqm", 0, 1, 2, 1, false},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = wordScene(kTqm);
        std::string path = writeProduct(h.Folder(), s, kTqm, Layout::BandFiles);
        fs::remove(h.Folder() + "/" + c.removed);
        h.Open(path);
        h.doc->m_redBand = c.red, h.doc->m_greenBand = c.green, h.doc->m_blueBand = c.blue;
        const std::string out = h.Folder() + "/out/scene.tif";
        fs::create_directories(h.Folder() + "/out");
        h.ui.answerDialogs({out});
        EXPECT_EQ(h.formats.LoadTqmProduct(path, c.mode), c.result) << c.name;
        // A warning for the removed file, with the path and the text joined as they stand; a
        // stopping case adds the stop message.
        std::vector<std::string> texts{h.Folder() + "/" + c.removed + missing};
        if (c.stops) texts.push_back(stop);
        EXPECT_EQ(h.ui.texts(), texts) << c.name;
        // A stopped conversion leaves no output, and a completed one writes it.
        if (c.mode == 1) EXPECT_EQ(fs::exists(out), !c.stops) << c.name << ": an output left behind";
        // With band 7 missing but unshown, band 6 is still displayed in red.
        if (c.name == std::string("other band, display")) EXPECT_EQ(h.doc->m_ppFloatRows[3][3 * 2], s.word(6, 3, 2));
        if (c.name == std::string("other band, conversion")) {
            // The band without its file is written as zeros, the others as they are.
            Tiff16 t = readTiff16(out);
            ASSERT_EQ(t.bands, 8);
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 9; ++col) {
                    // Band 4, whose file imagery5.tqm was removed, is all zeros; its neighbour
                    // band 5 is intact.
                    ASSERT_EQ(t.at(4, r, col), 0) << r << "," << col;
                    ASSERT_EQ(t.at(5, r, col), s.word(5, r, col)) << r << "," << col;
                }
        }
    }
}

TEST(TqmFaults, ShortFileGivesZerosAndOneWarning) {
    for (Layout layout : {Layout::OneFile, Layout::BandFiles}) {
        for (int mode : {0, 1}) {
            Harness h;
            fx::Scene s = wordScene(kYeq, 6, 5);
            std::string path = writeProduct(h.Folder(), s, kYeq, layout);
            // Every imagery file ends inside line 3.
            const long long line = static_cast<long long>(s.RecordLength()) * (layout == Layout::OneFile ? 4 : 1);
            // Only files whose name starts with "imagery" are cut, so the leader and the other
            // side files stay whole.
            for (const auto& e : fs::directory_iterator(h.Folder()))
                if (e.path().filename().string().rfind("imagery", 0) == 0)
                    fs::resize_file(e.path(), static_cast<std::uintmax_t>(firstLine(s) + 3 * line + 5));
            h.Open(path);
            // Blue shows band 3, so its samples are at offset 2 within each display pixel.
            h.doc->m_redBand = 0, h.doc->m_greenBand = 1, h.doc->m_blueBand = 3;
            h.ui.answerDialogs({h.Folder() + "/short.tif"});
            ASSERT_EQ(h.formats.LoadTqmProduct(path, mode), 1) << h.ui.lastText();
            // One warning for the whole load, however many files end early.
            EXPECT_EQ(h.ui.texts(), std::vector<std::string>{
                                        "The imagery file ends before its last line; the missing samples are shown as 0"});
            // Beside it, each file that ends early and where, one a line.
            const std::string& detail = h.ui.messages.back().detail;
            // The detail begins with the path of an imagery file and says how many whole lines it
            // holds.
            EXPECT_EQ(detail.rfind(h.Folder() + "/imagery", 0), 0u) << detail;
            EXPECT_NE(detail.find(": the file ends after 3 whole lines"), std::string::npos) << detail;
            for (int c = 0; c < 6; ++c) {
                if (mode == 0) {
                    EXPECT_EQ(h.doc->m_ppFloatRows[2][3 * c + 2], s.word(3, 2, c));
                    EXPECT_EQ(h.doc->m_ppFloatRows[4][3 * c + 2], 0.0f);
                } else {
                    Tiff16 t = readTiff16(h.Folder() + "/short.tif");
                    EXPECT_EQ(t.at(3, 2, c), s.word(3, 2, c));
                    EXPECT_EQ(t.at(3, 4, c), 0);
                }
            }
        }
    }
}

// An avh file written with three bands while blue shows band 4; the check is made against the
// bands the file actually holds.
TEST(TqmFaults, ShownBandOutsideAOneFileSceneIsRefused) {
    Harness h;
    fx::Scene s = wordScene(kAvh);
    s.bands = 3;
    std::string path = writeProduct(h.Folder(), s, kAvh, Layout::OneFile);
    h.Open(path);
    h.doc->m_blueBand = 4;  // the Load Tool offers five bands for every avh scene
    EXPECT_EQ(h.formats.LoadTqmProduct(path, 0), -1);
    EXPECT_EQ(h.ui.lastText(), "Channel does not Exist");
}

// A 2000 x 30 four-band 16-bit output (about 480000 bytes of samples) cannot fit under the
// 50000-byte limit, so the write fails with "File too large". The two roads word the message
// differently, but both remove the partial output and destroy the progress window.
TEST(TqmFaults, FailedWriteRemovesTheOutput) {
    struct Case {
        Layout layout;
        const char* message;
    };
    for (const Case& c : {Case{Layout::OneFile, "Problem writing"}, Case{Layout::BandFiles, "Unable to Write to Disk"}}) {
        Harness h;
        fx::Scene s = wordScene(kYeq, 2000, 30);
        std::string path = writeProduct(h.Folder(), s, kYeq, c.layout);
        h.Open(path);
        const std::string out = h.Folder() + "/full.tif";
        h.ui.answerDialogs({out});
        int result = 0;
        {
            // The limit is scoped to the load alone, so the checks that follow run without it.
            FileSizeLimit limit(50000);
            result = h.formats.LoadTqmProduct(path, 1);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(h.ui.lastText(), c.message);
        EXPECT_EQ(h.ui.messages.back().detail, out + ": writing failed: File too large");
        EXPECT_FALSE(fs::exists(out)) << "the partial output stays";
        EXPECT_EQ(h.progress.calls.back(), "Destroy");
    }
}

// An empty dialog answer counts as cancel: -1, no progress window, and no TQM_ output or side file
// in the folder.
TEST(TqmFaults, CancelledSaveDialogWritesNothing) {
    Harness h;
    fx::Scene s = wordScene(kTqm);
    std::string path = writeProduct(h.Folder(), s, kTqm, Layout::OneFile);
    h.Open(path);
    h.ui.answerDialogs({""});
    EXPECT_EQ(h.formats.LoadTqmProduct(path, 1), -1);
    EXPECT_EQ(h.progress.created, 0);
    for (const auto& e : fs::directory_iterator(h.Folder()))
        EXPECT_EQ(e.path().filename().string().rfind("TQM_", 0), std::string::npos) << e.path();
}

// ---- Output names, side files and the crop

TEST(TqmConversion, ProposedNameAndSideFiles) {
    struct Case {
        const char* name;
        Family family;
        bool leader;
        std::string proposed;
        std::vector<std::string> messages;  // besides the header reader's
    };
    // A tqm with its leader proposes the product name from the leader; without it, and for the
    // other families, the imagery file's own name is proposed.
    const Case cases[] = {
        {"tqm", kTqm, true, "TQM_10_12_5_JAN_2005.tif", {}},
        // Without a product name the imagery file names the output, never a bare ".tif".
        {"tqm without leader", kTqm, false, "imagery.tif", {"Unable to open file for reading"}},
        {"yeq", kYeq, true, "imagery.tif", {}},
        {"avh", kAvh, true, "imagery.tif", {}},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = wordScene(c.family);
        std::string path = writeProduct(h.Folder(), s, c.family, Layout::OneFile);
        // Removing Leader.tqm leaves no product name, and the header reader reports that it could
        // not open the leader.
        if (!c.leader) fs::remove(h.Folder() + "/Leader.tqm");
        h.Open(path);
        fs::create_directories(h.Folder() + "/out");
        // The typed name has no extension, and ".tif" is added to it.
        h.ui.answerDialogs({h.Folder() + "/out/typed"});
        ASSERT_EQ(h.formats.LoadTqmProduct(path, 1), 1) << c.name << ": " << h.ui.lastText();
        ASSERT_EQ(h.ui.dialogs.size(), 1u);
        EXPECT_EQ(h.ui.dialogs[0].initialName, c.proposed) << c.name;
        std::vector<std::string> sideFiles;
        for (const auto& e : fs::directory_iterator(h.Folder() + "/out")) sideFiles.push_back(e.path().filename().string());
        std::sort(sideFiles.begin(), sideFiles.end());
        // Only a tqm with its leader writes the four side files, and they carry the product name,
        // not the typed one.
        const std::vector<std::string> expected =
            c.family.ext == std::string("tqm") && c.leader
                ? std::vector<std::string>{"TQM_10_12_5_JAN_2005.gcp", "TQM_10_12_5_JAN_2005.hdr", "TQM_10_12_5_JAN_2005.hgcp",
                                           "TQM_10_12_5_JAN_2005.inp", "typed.tif"}
                : std::vector<std::string>{"typed.tif"};
        EXPECT_EQ(sideFiles, expected) << c.name;
        if (!c.leader) {
            bool told = false;
            for (const std::string& t : h.ui.texts())
                told = told || t == "Unable to open file for reading" + h.Folder() + "/Leader.tqm";
            EXPECT_TRUE(told) << c.name;
        }
    }
    // The grid file names the GeoTIFF actually written.
    Harness h;
    std::string path = writeProduct(h.Folder(), wordScene(kTqm), kTqm, Layout::OneFile);
    h.Open(path);
    h.ui.answerDialogs({h.Folder() + "/named"});
    ASSERT_EQ(h.formats.LoadTqmProduct(path, 1), 1);
    // The first line of the grid file is the path of the written GeoTIFF, with ".tif" added to
    // what was typed.
    std::ifstream grid(h.Folder() + "/TQM_10_12_5_JAN_2005.hgcp");
    std::string first;
    std::getline(grid, first);
    EXPECT_EQ(first, h.Folder() + "/named.tif");
}

TEST(TqmConversion, OutputNames) {
    struct Case {
        std::string typed, written;
    };
    // ".tif" is added unless the name already ends in it (in either case); ".img" does not count,
    // and neither does a dot in a folder name.
    const Case cases[] = {
        {"scene", "scene.tif"},
        {"scene.tif", "scene.tif"},
        {"scene.TIF", "scene.TIF"},
        {"scene.img", "scene.img.tif"},
        {"my.folder/scene", "my.folder/scene.tif"},
        {"my.folder/scene.tif", "my.folder/scene.tif"},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = wordScene(kYeq);
        std::string path = writeProduct(h.Folder(), s, kYeq, Layout::BandFiles);
        h.Open(path);
        // The folder must exist for the dotted-folder cases to be written.
        fs::create_directories(h.Folder() + "/my.folder");
        h.ui.answerDialogs({h.Folder() + "/" + c.typed});
        ASSERT_EQ(h.formats.LoadTqmProduct(path, 1), 1) << c.typed << ": " << h.ui.lastText();
        EXPECT_EQ(h.doc->m_strOutputPath, h.Folder() + "/" + c.written);
        EXPECT_EQ(readTiff16(h.doc->m_strOutputPath).width, 9u) << c.typed;
    }
}

TEST(TqmConversion, CropWritesTheAreaOfInterest) {
    struct Case {
        const char* name;
        Family family;
        Layout layout;
        platform::CRect rect;
        int left, top, width, height;
        std::uint16_t firstSample;  // band 0 at the area's top-left, by hand
    };
    // DefaultWord: (band x 1000 + line x 31 + column x 5) & 0x3FF.
    const Case cases[] = {
        {"band-file yeq", kYeq, Layout::BandFiles, {10, 5, 30, 15}, 10, 5, 20, 10, 205},
        {"one-file tqm", kTqm, Layout::OneFile, {10, 5, 30, 15}, 10, 5, 20, 10, 205},
        {"clipped to the image", kYeq, Layout::OneFile, {30, 20, 99, 99}, 30, 20, 10, 10, 770},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = wordScene(c.family, 40, 30);
        std::string path = writeProduct(h.Folder(), s, c.family, c.layout);
        h.Open(path);
        // In AOI mode the conversion writes only m_productRect, clipped to the image.
        h.doc->m_bAoiMode = 1;
        h.doc->m_productRect = c.rect;
        const std::string out = h.Folder() + "/crop.tif";
        h.ui.answerDialogs({out});
        ASSERT_EQ(h.formats.LoadTqmProduct(path, 1), 1) << c.name << ": " << h.ui.lastText();
        Tiff16 t = readTiff16(out);
        ASSERT_EQ(t.width, static_cast<std::uint32_t>(c.width)) << c.name;
        ASSERT_EQ(t.height, static_cast<std::uint32_t>(c.height)) << c.name;
        EXPECT_EQ(t.bands, c.family.bands);
        EXPECT_EQ(t.at(0, 0, 0), c.firstSample) << c.name;
        expectScene(t, s, c.left, c.top);
        // The crop's left and top appear as model X and Y in the tie point.
        EXPECT_EQ(t.tie, (std::vector<double>{0, 0, 0, double(c.left), double(c.top), 0})) << c.name;
    }
}

TEST(TqmConversion, CropOutsideTheImageIsRefused) {
    Harness h;
    std::string path = writeProduct(h.Folder(), wordScene(kYeq), kYeq, Layout::OneFile);
    h.Open(path);
    h.doc->m_bAoiMode = 1;
    // The scene is 9 x 7, so this rectangle is wholly outside it; the refusal comes before the
    // save dialog.
    h.doc->m_productRect = {50, 50, 60, 60};
    h.ui.answerDialogs({h.Folder() + "/crop.tif"});
    EXPECT_EQ(h.formats.LoadTqmProduct(path, 1), -1);
    EXPECT_EQ(h.ui.lastText(), "The area of interest lies outside the image");
    EXPECT_TRUE(h.ui.dialogs.empty());
}

// ---- GDAL reads the same pixels from the product files

bool haveGdal() { return std::system("gdal_translate --version > /dev/null 2>&1") == 0; }


// Collects everything the shell command prints on standard output; if popen fails it returns an
// empty string. pclose is the deleter, so the pipe is closed on every return.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

// A raw VRT over the product files, placed by hand from the fixture's layout.
std::string rawVrt(const std::string& folder, const fx::Scene& s, const Family& f, Layout layout) {
    // Each band is a raw band of two-byte little-endian words, placed by hand from the fixture's
    // layout.
    std::string v = "<VRTDataset rasterXSize=\"" + std::to_string(s.pixels) + "\" rasterYSize=\"" +
                    std::to_string(s.lines) + "\">\n";
    for (int b = 0; b < s.bands; ++b) {
        const bool one = layout == Layout::OneFile;
        const std::string file =
            folder + "/imagery" + (one ? std::string() : std::to_string(f.numbers[static_cast<std::size_t>(b)])) + "." + s.ext;
        // In one file, a line holds one record per band, so band b starts b records after the
        // first line; in a band file it starts at the first line. Both skip the record prefix.
        const long long offset = firstLine(s) + (one ? static_cast<long long>(b) * s.RecordLength() : 0) + s.prefix;
        // The line stride is one record for a band file and one record per band for the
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

// For each case our conversion and gdal_translate of the raw VRT must give identical samples.
// gdalinfo must then report the size, every band with full-width blocks, UInt16, the origin from
// the tie point and no coordinate system.
TEST(TqmGdal, ConversionEqualsGdalTranslateOfTheRawFiles) {
    if (!haveGdal()) GTEST_SKIP() << "GDAL tools are not installed";
    struct Case {
        Family family;
        Layout layout;
        bool crop;
    };
    const Case cases[] = {
        {kTqm, Layout::OneFile, false},
        {kYeq, Layout::BandFiles, true},
        {kAvh, Layout::OneFile, true},
        {kAvh, Layout::BandFiles, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.family.ext) + layoutName(c.layout) + (c.crop ? " crop" : "");
        Harness h;
        fx::Scene s = wordScene(c.family, 23, 13);
        // The mask keeps the full 16-bit range, so the high byte matters and a wrong byte order
        // would show.
        s.word = [](int b, int r, int col) { return static_cast<std::uint16_t>((b * 7919 + r * 613 + col * 97) & 0xFFFF); };
        std::string path = writeProduct(h.Folder(), s, c.family, c.layout);
        h.Open(path);
        if (c.crop) {
            h.doc->m_bAoiMode = 1;
            h.doc->m_productRect = {4, 3, 19, 11};
        }
        const std::string ours = h.Folder() + "/ours.tif";
        h.ui.answerDialogs({ours});
        ASSERT_EQ(h.formats.LoadTqmProduct(path, 1), 1) << name << ": " << h.ui.lastText();

        const std::string vrt = h.Folder() + "/raw.vrt", theirs = h.Folder() + "/gdal.tif";
        std::ofstream(vrt) << rawVrt(h.Folder(), s, c.family, c.layout);
        // The -srcwin arguments are x, y, width and height, so 4 3 15 8 is the rectangle {4, 3,
        // 19, 11}.
        const std::string window = c.crop ? " -srcwin 4 3 15 8" : "";
        // The pixel-interleaved output is laid out like ours; readTiff16 reads either layout
        // anyway.
        run("gdal_translate -q -of GTiff -co INTERLEAVE=PIXEL" + window + " '" + vrt + "' '" + theirs + "' 2>&1");
        const Tiff16 a = readTiff16(ours), b = readTiff16(theirs);
        ASSERT_EQ(b.width, c.crop ? 15u : 23u) << name;
        ASSERT_EQ(a.width, b.width) << name;
        ASSERT_EQ(a.height, b.height) << name;
        ASSERT_EQ(a.bands, b.bands) << name;
        EXPECT_EQ(a.data, b.data) << name;

        const std::string info = run("gdalinfo '" + ours + "' 2>&1");
        EXPECT_NE(info.find("Size is " + std::to_string(a.width) + ", " + std::to_string(a.height)), std::string::npos) << info;
        EXPECT_NE(info.find("Band " + std::to_string(c.family.bands) + " Block=" + std::to_string(a.width) + "x"),
                  std::string::npos)
            << info;
        // No band past the family's count, so no extra band is written.
        EXPECT_EQ(info.find("Band " + std::to_string(c.family.bands + 1) + " "), std::string::npos) << info;
        EXPECT_NE(info.find("Type=UInt16"), std::string::npos) << info;
        EXPECT_NE(info.find(c.crop ? "Origin = (4.000000000000000,3.000000000000000)" : "Origin = (0.000000000000000,0.000000000000000)"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("Pixel Size = ("), std::string::npos) << info;
        // No GeoKeys are written, so gdalinfo must print no coordinate system.
        EXPECT_EQ(info.find("Coordinate System is:\n"), std::string::npos) << "no GeoKeys: " << info;
    }
}

}  // namespace
