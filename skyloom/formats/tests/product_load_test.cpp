/*
 * Tests the product loader on scenes written by the fixture, both for the display (mode 0) and for
 * conversion to a GeoTIFF (mode 1), over band-interleaved files and per-band files alike. Tests
 * build a Harness with its own folder, write a scene, open it, set document fields, call
 * LoadProduct and check its result (1 loaded, -1 refused), the UI texts and dialogs, the progress
 * calls and the document's display rows. Converted files are read back with libtiff through
 * readTiff and compared sample by sample with the scene's generator, and one test also asks
 * gdalinfo about them. Truncated, missing or ill-declared imagery checks that failures report
 * themselves and leave no output file behind.
 */
#include "skyloom/products/tests/ProductFixture.h"
#include "ProductTestSupport.h"
#include "raster/tests/BigTiffCheck.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using products::testing::Harness;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// Samples of a GeoTIFF as [band][row][col], whatever its planar configuration.
struct TiffPixels {
    std::uint32_t width = 0, height = 0;
    // All stay zero until readTiff fills them; photometric is read without a default, so it stays
    // 0 when the tag is absent.
    std::uint16_t bands = 0, bits = 0, planar = 0, photometric = 0, compression = 0;
    // Filled only when the file carries the matching double-array tag, so an empty vector means
    // the tag was not found.
    std::vector<double> tie, scale;
    // One byte per sample, band-major, sized bands × width × height.
    std::vector<std::uint8_t> data;
    // Index is (b × height + r) × width + c: band 1, row 2, column 3 of a 9 × 7 image is (7 + 2) ×
    // 9 + 3 = 84.
    std::uint8_t at(int b, int r, int c) const { return data[(static_cast<std::size_t>(b) * height + r) * width + c]; }
};

// Opens the file, reads the size and layout tags, then unpacks every scanline into the band-major
// data vector. The copy is byte by byte, one byte per sample.
TiffPixels readTiff(const std::string& path) {
    TiffPixels t;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // A file that won't open yields all-zero sizes, so the callers' width and height assertions
    // fail instead of reading anything.
    if (!tif) return t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    // The Defaulted calls return libtiff's default when the tag is missing instead of leaving the
    // field at 0.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.bands);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t.compression);
    t.data.resize(static_cast<std::size_t>(t.bands) * t.width * t.height);
    // One scanline buffer: for contiguous data it holds width × bands samples, for separate planes
    // one band's width samples.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (std::uint32_t r = 0; r < t.height; ++r) {
        // Each band is its own plane, so row r is read once per band with the band as the sample
        // index.
        if (t.planar == PLANARCONFIG_SEPARATE) {
            for (std::uint16_t b = 0; b < t.bands; ++b) {
                TIFFReadScanline(tif, line.data(), r, b);
                for (std::uint32_t c = 0; c < t.width; ++c) t.data[(static_cast<std::size_t>(b) * t.height + r) * t.width + c] = line[c];
            }
        } else {
            // Contiguous rows hold all bands per column: band b of column c is byte c × bands + b,
            // e.g. column 2, band 1 of a 3-band row is byte 7.
            TIFFReadScanline(tif, line.data(), r, 0);
            for (std::uint32_t c = 0; c < t.width; ++c)
                for (std::uint16_t b = 0; b < t.bands; ++b)
                    t.data[(static_cast<std::size_t>(b) * t.height + r) * t.width + c] = line[c * t.bands + b];
        }
    }
    // The tag reads hand back a count and a pointer; assign copies the values into the vectors
    // before TIFFClose.
    std::uint16_t n = 0;
    double* v = nullptr;
    if (TIFFGetField(tif, 33922, &n, &v)) t.tie.assign(v, v + n);
    if (TIFFGetField(tif, 33550, &n, &v)) t.scale.assign(v, v + n);
    TIFFClose(tif);
    return t;
}

// Compares every sample of the read-back TIFF with the generator, offset by left and top, so a
// crop's row 0, column 0 is checked against scene line top, pixel left. ASSERT_EQ returns from
// this helper at the first mismatch, so a wrong image reports one sample rather than thousands. It
// walks the scene's band count, so the TIFF must hold at least that many bands.
void expectScenePixels(const TiffPixels& t, const fx::Scene& s, int left = 0, int top = 0) {
    for (int b = 0; b < s.bands; ++b)
        for (std::uint32_t r = 0; r < t.height; ++r)
            for (std::uint32_t c = 0; c < t.width; ++c)
                ASSERT_EQ(t.at(b, static_cast<int>(r), static_cast<int>(c)), s.pixel(b, top + static_cast<int>(r), left + static_cast<int>(c)))
                    << "band " << b << " row " << r << " col " << c;
}

// A band-interleaved and a band-sequential scene of the same pixels.
enum class Layout { Interleaved, Sequential };

// Writes the same scene in either layout and returns the path given to LoadProduct. The sequential
// layout numbers band files from 2, so band index b lives in file b + 2, e.g. band 2 of four is
// imagery4.
std::string writeProduct(Harness& h, fx::Scene& s, Layout layout) {
    if (layout == Layout::Interleaved) return fx::WriteInterleavedProduct(h.Folder(), s);
    std::vector<int> numbers;
    for (int b = 0; b < s.bands; ++b) numbers.push_back(b + 2);  // t-3: imagery2 .. imagery5
    return fx::WriteBandProduct(h.Folder(), s, numbers);
}

// Every TEST_P below runs once per Layout through the instantiation that follows them, so both
// loaders must meet the same expectations.
class ProductLoad : public ::testing::TestWithParam<Layout> {};

TEST_P(ProductLoad, DisplayShowsTheGeneratorsPixels) {
    Harness h;
    fx::Scene s;
    // 9 × 7 with 4 bands; the checks read display row r from scene line r, so topBorder must not
    // shift the lines shown.
    s.pixels = 9, s.lines = 7, s.bands = 4, s.topBorder = 2;
    std::string path = writeProduct(h, s, GetParam());
    h.Open(path);
    // Red from band 3, green and blue both from band 1: one band may feed two channels.
    h.doc->m_redBand = 3, h.doc->m_greenBand = 1, h.doc->m_blueBand = 1;
    ASSERT_EQ(h.formats.LoadProduct(path, 0), 1) << h.ui.lastText();
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    ASSERT_EQ(h.doc->m_displayWidth, 9);
    ASSERT_EQ(h.doc->m_displayHeight, 7);
    EXPECT_EQ(h.doc->m_display.bits, 8);
    // Channel k of column c sits at 3 × c + k in a display row, e.g. column 4 green is entry 13.
    const int bands[3] = {3, 1, 1};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 9; ++c)
            for (int k = 0; k < 3; ++k) {
                const auto expected = s.pixel(bands[k], r, c);
                EXPECT_EQ(h.doc->m_ppFloatRows[r][3 * c + k], expected) << r << "," << c << "," << k;
                // Only the interleaved loader fills the display bytes.
                if (GetParam() == Layout::Interleaved) {
                    EXPECT_EQ(h.doc->m_ppRgbRows[r][3 * c + k], expected);
                }
            }
    // Recomputes band 3's range over the whole 9 × 7 image to compare with the statistics the
    // loader keeps for that band.
    std::uint8_t lo = 255, hi = 0;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 9; ++c) lo = std::min(lo, s.pixel(3, r, c)), hi = std::max(hi, s.pixel(3, r, c));
    EXPECT_EQ(h.doc->m_display.minValue[3], lo);
    EXPECT_EQ(h.doc->m_display.maxValue[3], hi);
    // Band 0 feeds no channel, so it keeps the no-maximum marker instead of a computed value.
    EXPECT_EQ(h.doc->m_display.maxValue[0], DOC_NO_MAXIMUM);
}

TEST_P(ProductLoad, DisplaySamplesEveryStepThLineAndColumn) {
    Harness h;
    // A 4-column window over 10 pixels makes the loader step by 3; with the height preset to 3 the
    // display holds 3 columns and 3 lines.
    h.window.m_width = 4;
    h.doc->m_displayHeight = 3;
    fx::Scene s;
    s.pixels = 10, s.lines = 10, s.bands = 3;
    std::string path = writeProduct(h, s, GetParam());
    h.Open(path);
    ASSERT_EQ(h.formats.LoadProduct(path, 0), 1) << h.ui.lastText();
    ASSERT_EQ(h.doc->m_display.stepX, 3);
    ASSERT_EQ(h.doc->m_displayWidth, 3);
    ASSERT_EQ(h.doc->m_displayHeight, 3);
    // Display entry (d, e) holds scene sample (3d, 3e); index 3e + 2 is the blue channel, which
    // shows band 2 here.
    for (int d = 0; d < 3; ++d)
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(h.doc->m_ppFloatRows[d][3 * e + 2], s.pixel(2, 3 * d, 3 * e)) << d << "," << e;
    // The progress window moves at the lines read, over a range of every line (of
    // every band file of a band-sequential scene).
    EXPECT_EQ(h.progress.steps, 0);
    const std::vector<int> read = {1, 4, 7, 10};
    const std::vector<int> bandFiles = {1, 4, 7, 10, 11, 14, 17, 20, 21, 24, 27, 30};
    EXPECT_EQ(h.progress.positions, GetParam() == Layout::Interleaved ? read : bandFiles);
}

TEST_P(ProductLoad, ConversionWritesEveryBandOfTheScene) {
    Harness h;
    fx::Scene s;
    s.pixels = 11, s.lines = 5, s.bands = 3;
    std::string path = writeProduct(h, s, GetParam());
    h.Open(path);
    // Typed without an extension; the loader appends .tif.
    std::string out = h.Folder() + "/scene";
    h.ui.answerDialogs({out});
    ASSERT_EQ(h.formats.LoadProduct(path, 1), 1) << h.ui.lastText();
    EXPECT_EQ(h.doc->m_strOutputPath, out + ".tif");
    ASSERT_EQ(h.ui.dialogs.size(), 1u);
    // The dialog gets a .tif filter and an empty default extension, so appending .tif is left to
    // the loader.
    EXPECT_EQ(h.ui.dialogs[0].filter, "(*.tif)|*.tif|");
    EXPECT_EQ(h.ui.dialogs[0].initialName, "*.tif");
    EXPECT_EQ(h.ui.dialogs[0].defaultExt, "");
    TiffPixels t = readTiff(out + ".tif");
    ASSERT_EQ(t.width, 11u);
    ASSERT_EQ(t.height, 5u);
    EXPECT_EQ(t.bands, 3);
    EXPECT_EQ(t.bits, 8);
    EXPECT_EQ(t.compression, COMPRESSION_NONE);
    EXPECT_EQ(t.photometric, PHOTOMETRIC_MINISBLACK);
    // The planar layout follows the source: contiguous for BIL, one plane per band for BSQ.
    EXPECT_EQ(t.planar, GetParam() == Layout::Interleaved ? PLANARCONFIG_CONTIG : PLANARCONFIG_SEPARATE);
    expectScenePixels(t, s);
    // Without a crop the tie values are all zero; the scale's 23.5 and 24.5 reappear as the pixel
    // size in the gdalinfo test.
    EXPECT_EQ(t.tie, (std::vector<double>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.scale, (std::vector<double>{23.5, 24.5, 0}));
}

// A conversion whose samples pass the classic limit is written as BigTIFF.
TEST_P(ProductLoad, ConversionPastTheClassicLimitIsBigTiff) {
    // A separate temporary folder, so the output path exists before the callback builds its
    // Harness.
    sky::testing::TempDir outputs;
    const std::string out = outputs.file("scene.tif");
    std::string said;
    // BigTiffProblem runs the callback and returns an empty string when it finds nothing wrong;
    // said is filled inside the callback so a failure prints the loader's last message.
    EXPECT_EQ(fixture::BigTiffProblem(out,
                                      [&] {
                                          Harness h;
                                          fx::Scene s;
                                          s.pixels = 11, s.lines = 5, s.bands = 3;
                                          const std::string path = writeProduct(h, s, GetParam());
                                          h.Open(path);
                                          h.ui.answerDialogs({out});
                                          // The conversion counts as done only when LoadProduct
                                          // returns 1.
                                          const bool converted = h.formats.LoadProduct(path, 1) == 1;
                                          said = h.ui.lastText();
                                          return converted;
                                      }),
              "")
        << said;
}

// A conversion reads every line into the GeoTIFF and nothing into the display, and
// declares the bands beyond the first as extra samples.
TEST_P(ProductLoad, ConversionFillsNoDisplayAndDeclaresItsExtraBands) {
    Harness h;
    fx::Scene s;
    // Four bands, so three beyond the first must be declared as extra samples.
    s.pixels = 9, s.lines = 4, s.bands = 4;
    std::string path = writeProduct(h, s, GetParam());
    h.Open(path);
    h.ui.answerDialogs({h.Folder() + "/out.tif"});
    ASSERT_EQ(h.formats.LoadProduct(path, 1), 1) << h.ui.lastText();
    // A conversion leaves both display buffers empty.
    EXPECT_TRUE(h.doc->m_ppRgbRows.IsEmpty());
    EXPECT_TRUE(h.doc->m_ppFloatRows.IsEmpty());
    TIFF* tif = TIFFOpen((h.Folder() + "/out.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t count = 0, *kinds = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds));
    // Three unspecified extra samples, one per band beyond the first.
    EXPECT_EQ(std::vector<std::uint16_t>(kinds, kinds + count), std::vector<std::uint16_t>(3, EXTRASAMPLE_UNSPECIFIED));
    TIFFClose(tif);
}

// Imagery that holds none of the lines its descriptor declares is refused before the
// save dialog, however many lines that is; no file is written.
TEST_P(ProductLoad, ImageryWithoutItsLinesIsNotConverted) {
    // Declared counts from small to huge; each imagery file is cut to 540 bytes, which leaves 0
    // whole lines, so the message's held count is 0 in every case.
    for (const char* lines : {"6", "20000000", "99999999"}) {
        Harness h;
        fx::Scene s;
        s.linesText = lines;  // what the descriptor declares; the files are cut to it anyway
        std::string path = writeProduct(h, s, GetParam());
        for (const auto& entry : fs::directory_iterator(h.Folder()))
            if (entry.path().filename().string().rfind("imagery", 0) == 0) fs::resize_file(entry.path(), 540);
        h.Open(path);
        h.ui.answerDialogs({h.Folder() + "/none.tif"});
        // -1 with no save dialog, no output file and no display rows: the refusal comes before any
        // of them.
        EXPECT_EQ(h.formats.LoadProduct(path, 1), -1) << lines;
        EXPECT_EQ(h.ui.texts(), std::vector<std::string>{"The imagery holds 0 of the " + std::string(lines) +
                                                          " lines to convert; nothing was converted"})
            << lines;
        EXPECT_TRUE(h.ui.dialogs.empty()) << lines;
        EXPECT_FALSE(fs::exists(h.Folder() + "/none.tif")) << lines;
        EXPECT_TRUE(h.doc->m_ppRgbRows.IsEmpty()) << lines;
    }
}

// Imagery that ends before its last line is shown with the missing lines as 0 after
// one warning, unless the display rows it cannot fill would be many: a descriptor
// declaring millions of lines over a file of six is refused before any row exists.
TEST_P(ProductLoad, ShortImageryIsShownUnlessItsEmptyRowsWouldBeMany) {
    struct Case {
        const char* name;
        const char* declared;  // lines the descriptor declares
        int keptLines;         // whole lines left in each file, then 5 bytes of the next
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"cut in line 3", "", 3, 1, "The imagery file ends before its last line; the missing samples are shown as 0"},
        {"20,000,000 declared", "20000000", 6, -1, "The imagery holds 6 of the 20000000 lines of the image; nothing was loaded"},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s;
        s.pixels = 2, s.lines = 6, s.bands = 3;
        s.linesText = c.declared;
        std::string path = writeProduct(h, s, GetParam());
        // In BIL one line holds all 3 bands, so it spans 3 records; in a BSQ band file a line is
        // one record.
        const auto lineBytes = static_cast<std::uintmax_t>(s.RecordLength()) * (GetParam() == Layout::Interleaved ? 3 : 1);
        for (const auto& entry : fs::directory_iterator(h.Folder()))
            if (entry.path().filename().string().rfind("imagery", 0) == 0 && c.keptLines < s.lines)
                fs::resize_file(entry.path(), 540 + s.RecordLength() + c.keptLines * lineBytes + 5);
        h.Open(path);
        ASSERT_EQ(h.formats.LoadProduct(path, 0), c.result) << c.name;
        EXPECT_EQ(h.ui.texts(), std::vector<std::string>{c.message}) << c.name;
        // Beside it: which file ends early, and where.
        const std::string& detail = h.ui.messages.back().detail;
        EXPECT_EQ(detail.rfind(h.Folder() + "/imagery", 0), 0u) << detail;
        EXPECT_NE(detail.find(": the file ends after " + std::to_string(c.keptLines) + " whole lines"), std::string::npos)
            << detail;
        // On refusal no display rows are allocated.
        if (c.result != 1) {
            EXPECT_TRUE(h.doc->m_ppFloatRows.IsEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(h.doc->m_displayHeight, 6) << c.name;
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 2; ++col)
                EXPECT_EQ(h.doc->m_ppFloatRows[r][3 * col], r < 3 || (r == 3 && col == 0) ? s.pixel(0, r, col) : 0)
                    << c.name << " " << r;  // the cut line keeps the one sample it has
    }
}

TEST_P(ProductLoad, CropWritesTheRectangleClippedToTheImage) {
    Harness h;
    fx::Scene s;
    s.pixels = 12, s.lines = 9, s.bands = 2;
    std::string path = writeProduct(h, s, GetParam());
    h.Open(path);
    h.doc->m_bAoiMode = 1;
    // Read as {left, top, right, bottom}: right clips to the 12-pixel width, giving 12 − 3 = 9
    // columns and 6 − 2 = 4 lines.
    h.doc->m_productRect = {3, 2, 40, 6};  // right reaches past the image
    std::string out = h.Folder() + "/crop.tif";
    h.ui.answerDialogs({out});
    ASSERT_EQ(h.formats.LoadProduct(path, 1), 1) << h.ui.lastText();
    TiffPixels t = readTiff(out);
    ASSERT_EQ(t.width, 9u);
    ASSERT_EQ(t.height, 4u);
    expectScenePixels(t, s, 3, 2);
    // The crop's left and top, 3 and 2, appear as the fourth and fifth tie values.
    EXPECT_EQ(t.tie, (std::vector<double>{0, 0, 0, 3, 2, 0}));
}

TEST_P(ProductLoad, CropOutsideTheImageIsRefused) {
    Harness h;
    fx::Scene s;
    std::string path = writeProduct(h, s, GetParam());
    h.Open(path);
    h.doc->m_bAoiMode = 1;
    // A rectangle starting at 50, 50 lies past the scene; the conversion is refused with no file
    // written.
    h.doc->m_productRect = {50, 50, 60, 60};
    h.ui.answerDialogs({h.Folder() + "/crop.tif"});
    EXPECT_EQ(h.formats.LoadProduct(path, 1), -1);
    EXPECT_EQ(h.ui.lastText(), "The area of interest lies outside the image");
    EXPECT_FALSE(fs::exists(h.Folder() + "/crop.tif"));
}

TEST_P(ProductLoad, OutputNames) {
    struct Case {
        std::string typed, written;
    };
    // Only a .tif extension, in either case, is kept; any other extension gets .tif appended, and
    // a dot in a folder name is not taken as an extension.
    const Case cases[] = {
        {"scene", "scene.tif"},
        {"scene.tif", "scene.tif"},
        {"scene.TIF", "scene.TIF"},
        {"scene.img", "scene.img.tif"},
        {"my.folder/scene", "my.folder/scene.tif"},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s;
        std::string path = writeProduct(h, s, GetParam());
        h.Open(path);
        // Made so the my.folder case has somewhere to write.
        fs::create_directories(h.Folder() + "/my.folder");
        h.ui.answerDialogs({h.Folder() + "/" + c.typed});
        ASSERT_EQ(h.formats.LoadProduct(path, 1), 1) << c.typed << ": " << h.ui.lastText();
        EXPECT_EQ(h.doc->m_strOutputPath, h.Folder() + "/" + c.written);
        // 8 is the default scene's width; reading it back proves the file exists under the
        // expected name.
        EXPECT_EQ(readTiff(h.doc->m_strOutputPath).width, 8u) << c.typed;
    }
}

TEST_P(ProductLoad, CancelledSaveDialogWritesNothing) {
    Harness h;
    fx::Scene s;
    std::string path = writeProduct(h, s, GetParam());
    h.Open(path);
    // An empty answer cancels the dialog.
    h.ui.answerDialogs({""});
    EXPECT_EQ(h.formats.LoadProduct(path, 1), -1);
    // After a cancel the display keeps 8 bits and no progress window was ever created.
    EXPECT_EQ(h.doc->m_display.bits, 8);
    EXPECT_EQ(h.progress.created, 0);
}

TEST_P(ProductLoad, ShortFileIsNotConverted) {
    Harness h;
    fx::Scene s;
    s.pixels = 6, s.lines = 5, s.bands = 3;
    std::string path = writeProduct(h, s, GetParam());
    // Cut every imagery file inside line 3.
    const long long lineBytes = static_cast<long long>(s.RecordLength()) * (GetParam() == Layout::Interleaved ? 3 : 1);
    for (const auto& entry : fs::directory_iterator(h.Folder()))
        if (entry.path().filename().string().rfind("imagery", 0) == 0)
            fs::resize_file(entry.path(), static_cast<std::uintmax_t>(540 + s.RecordLength() + 3 * lineBytes + 5));
    h.Open(path);
    h.ui.answerDialogs({h.Folder() + "/short.tif"});
    EXPECT_EQ(h.formats.LoadProduct(path, 1), -1);
    EXPECT_EQ(h.ui.texts(), std::vector<std::string>{"The imagery holds 3 of the 5 lines to convert; nothing was converted"});
    EXPECT_TRUE(h.ui.dialogs.empty());
    EXPECT_FALSE(fs::exists(h.Folder() + "/short.tif"));
    // A crop of the lines the file holds is converted.
    h.doc->m_bAoiMode = 1;
    h.doc->m_productRect = {0, 1, 6, 3};
    ASSERT_EQ(h.formats.LoadProduct(path, 1), 1) << h.ui.lastText();
    TiffPixels t = readTiff(h.Folder() + "/short.tif");
    ASSERT_EQ(t.height, 2u);
    expectScenePixels(t, s, 0, 1);
}

// Names the two instantiations BIL and BSQ in test output.
INSTANTIATE_TEST_SUITE_P(BothLayouts, ProductLoad, ::testing::Values(Layout::Interleaved, Layout::Sequential),
                         [](const auto& info) { return info.param == Layout::Interleaved ? "BIL" : "BSQ"; });

TEST(ProductLoadInterleaved, LongHeaderFamiliesAndTheShift) {
    // Per extension: shift is 0 only for ta1, and header is 540 only for ta2 and tb1, otherwise
    // 2520.
    for (const char* ext : {"ta1", "t2b", "t-1", "ta2", "tb1"}) {
        Harness h;
        fx::Scene s;
        s.ext = ext;
        s.shift = std::string(ext) == "ta1" ? 0 : 1;
        s.header = (std::string(ext) == "ta2" || std::string(ext) == "tb1") ? 540 : 2520;
        s.bands = 4;
        std::string path = fx::WriteInterleavedProduct(h.Folder(), s);
        h.Open(path);
        h.doc->m_redBand = 3;
        ASSERT_EQ(h.formats.LoadProduct(path, 0), 1) << ext << ": " << h.ui.lastText();
        EXPECT_EQ(h.doc->m_ppFloatRows[5][3 * 7], s.pixel(3, 5, 7)) << ext;
    }
}

TEST(ProductLoadInterleaved, PanIsReadInPlaceWhateverItsInterleaveSays) {
    Harness h;
    fx::Scene s;
    // An interleave value the loader doesn't know is ignored for pan, unlike BIP in
    // UnknownInterleave.
    s.ext = "pan", s.bands = 1, s.interleave = "XYZ";
    std::string path = fx::WriteInterleavedProduct(h.Folder(), s);
    h.Open(path);
    h.doc->m_redBand = h.doc->m_greenBand = h.doc->m_blueBand = 0;
    ASSERT_EQ(h.formats.LoadProduct(path, 0), 1) << h.ui.lastText();
    EXPECT_EQ(h.doc->m_ppFloatRows[4][3 * 6 + 1], s.pixel(0, 4, 6));
}

TEST(ProductLoadSequential, BandFilesOfTheFamilies) {
    struct Case {
        const char* ext;
        int bands, header, shift;
        std::vector<int> numbers;
    };
    // numbers lists each family's band file numbers; pan gets none, so its one band file carries
    // no number.
    const Case cases[] = {
        {"t-4", 1, 540, 0, {3}},
        {"zeq", 2, 540, 0, {3, 4}},
        {"t-1", 4, 2520, 1, {1, 2, 3, 4}},
        {"tb1", 4, 2520, 1, {1, 2, 3, 4}},
        {"pan", 1, 540, 0, {}},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s;
        s.ext = c.ext, s.bands = c.bands, s.header = c.header, s.shift = c.shift;
        fx::SceneText t;
        t.bands = c.bands;
        std::string path = fx::WriteBandProduct(h.Folder(), s, c.numbers, t);
        h.Open(path);
        // Red shows the last band and green the first, so each case checks both ends of the band
        // list.
        h.doc->m_redBand = c.bands - 1, h.doc->m_greenBand = 0, h.doc->m_blueBand = 0;
        ASSERT_EQ(h.formats.LoadProduct(path, 0), 1) << c.ext << ": " << h.ui.lastText();
        EXPECT_TRUE(h.ui.messages.empty()) << c.ext << ": " << h.ui.lastText();
        EXPECT_EQ(h.doc->m_ppFloatRows[5][3 * 7], s.pixel(c.bands - 1, 5, 7)) << c.ext;
        EXPECT_EQ(h.doc->m_ppFloatRows[5][3 * 7 + 1], s.pixel(0, 5, 7)) << c.ext;
    }
}

TEST(ProductLoadSequential, UpperCaseBandFilesAreFound) {
    Harness h;
    fx::Scene s;
    s.bands = 4;
    // true makes the fixture write upper-case names, which the loader must still find.
    std::string path = fx::WriteBandProduct(h.Folder(), s, {2, 3, 4, 5}, {}, true);
    ASSERT_NE(path.find("IMAGERY2.T-3"), std::string::npos);
    h.Open(path);
    h.ui.answerDialogs({h.Folder() + "/upper.tif"});
    ASSERT_EQ(h.formats.LoadProduct(path, 1), 1) << h.ui.lastText();
    expectScenePixels(readTiff(h.Folder() + "/upper.tif"), s);
}

// Faults that once left an empty display or an empty GeoTIFF behind.
TEST(ProductLoadFaults, MissingImageryFile) {
    Harness h;
    // Nothing is written, so the opened imagery file doesn't exist.
    std::string path = h.Folder() + "/imagery.t-3";
    h.Open(path);
    EXPECT_EQ(h.formats.LoadProduct(path, 0), -1);
    EXPECT_EQ(h.ui.texts(), std::vector<std::string>{"not open / shared by another program"});
    // The detail carries the system error text after the path.
    EXPECT_EQ(h.ui.messages.back().detail, path + ": reading failed: No such file or directory");
}

TEST(ProductLoadFaults, MissingBandFile) {
    for (int mode : {0, 1}) {
        Harness h;
        fx::Scene s;
        s.bands = 4;
        // Files 2 to 5; removing imagery4 drops band index 2, the one red is set to.
        std::string path = fx::WriteBandProduct(h.Folder(), s, {2, 3, 4, 5});
        fs::remove(h.Folder() + "/imagery4.t-3");
        h.Open(path);
        h.doc->m_redBand = 2;  // the missing band
        std::string out = h.Folder() + "/out.tif";
        h.ui.answerDialogs({out});
        EXPECT_EQ(h.formats.LoadProduct(path, mode), -1) << mode;
        // The path and "is not present" are joined with no space between them.
        EXPECT_EQ(h.ui.texts(), std::vector<std::string>{h.Folder() + "/imagery4.t-3is not present"}) << mode;
        EXPECT_FALSE(fs::exists(out)) << mode;
        // Neither mode opens the save dialog when a shown band's file is missing.
        EXPECT_TRUE(h.ui.dialogs.empty()) << "no save dialog for a scene that cannot be converted";
    }
}

TEST(ProductLoadFaults, MissingBandFileThatIsNotShownIsReportedAndTheRestLoads) {
    Harness h;
    fx::Scene s;
    s.bands = 4;
    std::string path = fx::WriteBandProduct(h.Folder(), s, {2, 3, 4, 5});
    // imagery5 holds band 3, which no display channel uses here, so the load succeeds after one
    // message.
    fs::remove(h.Folder() + "/imagery5.t-3");
    h.Open(path);
    EXPECT_EQ(h.formats.LoadProduct(path, 0), 1);
    EXPECT_EQ(h.ui.texts(), std::vector<std::string>{h.Folder() + "/imagery5.t-3is not present"});
    // Entry 3 of row 1 is red at column 1, here read from band 0.
    EXPECT_EQ(h.doc->m_ppFloatRows[1][3], s.pixel(0, 1, 1));
}

TEST(ProductLoadFaults, MissingPanFileMessageHasItsBlank) {
    Harness h;
    fx::Scene s;
    s.ext = "pan", s.bands = 1;
    // With no numbers the band file is written unnumbered.
    std::string single = fx::WriteBandProduct(h.Folder(), s, {});
    // Opened under another name, the scene's one band file is missing.
    std::string path = h.Folder() + "/imagery2.pan";
    fs::rename(single, path);
    h.Open(path);
    h.doc->m_redBand = h.doc->m_greenBand = h.doc->m_blueBand = 0;
    EXPECT_EQ(h.formats.LoadProduct(path, 0), -1);
    EXPECT_EQ(h.ui.texts(), std::vector<std::string>{h.Folder() + "/imagery.pan is not present"});
}

TEST(ProductLoadFaults, UnknownInterleave) {
    for (int mode : {0, 1}) {
        Harness h;
        fx::Scene s;
        // BIP is refused in both modes before any output is created.
        s.interleave = "BIP";
        std::string path = fx::WriteInterleavedProduct(h.Folder(), s);
        h.Open(path);
        h.ui.answerDialogs({h.Folder() + "/out.tif"});
        EXPECT_EQ(h.formats.LoadProduct(path, mode), -1);
        EXPECT_EQ(h.ui.lastText(), "Unknown band interleaving : \"BIP\"");
        EXPECT_FALSE(fs::exists(h.Folder() + "/out.tif"));
    }
}

TEST(ProductLoadFaults, MoreBandsThanTheFamilyHasBandFiles) {
    struct Case {
        const char* ext;
        int bands;
    };
    // zeq with 3 and t-3 with 5 are one past the 2 and 4 bands those families load elsewhere in
    // this file.
    for (const Case& c : {Case{"zeq", 3}, Case{"t-3", 5}, Case{"tm", 2}}) {
        Harness h;
        fx::Scene s;
        s.ext = c.ext, s.bands = c.bands;
        std::vector<int> numbers;
        for (int b = 0; b < c.bands; ++b) numbers.push_back(b + 1);
        std::string path = fx::WriteBandProduct(h.Folder(), s, numbers);
        h.Open(path);
        EXPECT_EQ(h.formats.LoadProduct(path, 0), -1) << c.ext;
        EXPECT_EQ(h.ui.lastText(), "Invalid No of bands : " + std::to_string(c.bands)) << c.ext;
    }
}

TEST(ProductLoadFaults, ChosenBandOutsideTheScene) {
    for (Layout layout : {Layout::Interleaved, Layout::Sequential}) {
        Harness h;
        fx::Scene s;
        std::string path = writeProduct(h, s, layout);
        h.Open(path);
        // Blue set to band 3, which the default scene lacks, in both layouts.
        h.doc->m_blueBand = 3;
        EXPECT_EQ(h.formats.LoadProduct(path, 0), -1);
        EXPECT_EQ(h.ui.lastText(), "Channel does not Exist");
    }
}

TEST(ProductLoadFaults, UnwritableOutput) {
    Harness h;
    fx::Scene s;
    std::string path = writeProduct(h, s, Layout::Interleaved);
    h.Open(path);
    // The folder doesn't exist, so opening the output fails; the message ends with a newline.
    h.ui.answerDialogs({h.Folder() + "/no/such/folder/out.tif"});
    EXPECT_EQ(h.formats.LoadProduct(path, 1), -1);
    EXPECT_EQ(h.ui.lastText(), "Error Opening File / Unable to write to disk\n");
}

using products::testing::FileSizeLimit;

TEST(ProductLoadFaults, FailedConversionRemovesItsOutput) {
    for (Layout layout : {Layout::Interleaved, Layout::Sequential}) {
        Harness h;
        fx::Scene s;
        // 2000 × 40 × 3 = 240,000 samples, far past the 50,000-byte limit below, so writing fails
        // partway.
        s.pixels = 2000, s.lines = 40, s.bands = 3;
        std::string path = writeProduct(h, s, layout);
        h.Open(path);
        std::string out = h.Folder() + "/full.tif";
        h.ui.answerDialogs({out});
        int result = 0;
        {
            // The limit holds only inside this block, so the checks after it run without it.
            FileSizeLimit limit(50000);
            result = h.formats.LoadProduct(path, 1);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(h.ui.lastText(), "Unable to Write to Disk");
        EXPECT_EQ(h.ui.messages.back().detail, out + ": writing failed: File too large");
        // The failed output is removed, and the progress window's last call is Destroy.
        EXPECT_FALSE(fs::exists(out)) << "the partial output stays";
        EXPECT_EQ(h.progress.calls.back(), "Destroy");
    }
}

// The GeoTIFF is streamed to disk strip by strip, not kept whole in memory until it closes.
TEST(ProductLoad, ConversionWritesManyStrips) {
    Harness h;
    fx::Scene s;
    // 3000 × 20 × 3 = 180,000 bytes, enough that writing strip by strip yields more than one
    // strip.
    s.pixels = 3000, s.lines = 20, s.bands = 3;
    std::string path = writeProduct(h, s, Layout::Interleaved);
    h.Open(path);
    h.ui.answerDialogs({h.Folder() + "/strips.tif"});
    ASSERT_EQ(h.formats.LoadProduct(path, 1), 1);
    TIFF* tif = TIFFOpen((h.Folder() + "/strips.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_GT(TIFFNumberOfStrips(tif), 1u);
    TIFFClose(tif);
}

TEST(ProductLoad, ProgressWindowInItsFixedOrder) {
    Harness h;
    fx::Scene s;
    s.lines = 3;
    std::string path = writeProduct(h, s, Layout::Interleaved);
    h.Open(path);
    ASSERT_EQ(h.formats.LoadProduct(path, 0), 1);
    // Three lines give Range 0,3 and positions 1, 2, 3, followed by one more 3.
    EXPECT_EQ(h.progress.calls, (std::vector<std::string>{"Caption:Progress Monitor", "Create", "Status:Loading Image t-3 ...",
                                                          "Range:0,3", "SetStep:1", "Hide", "Destroy"}));
    EXPECT_EQ(h.progress.positions, (std::vector<int>{1, 2, 3, 3}));
}

// system returns 0 only when gdalinfo runs and exits with status 0; its output is discarded.
bool haveGdalInfo() { return std::system("gdalinfo --version > /dev/null 2>&1") == 0; }

// Runs a shell command and returns what it printed to standard output, or an empty string if the
// pipe can't be opened. The unique_ptr closes the pipe with pclose on every return path.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

TEST(ProductLoadGdal, ConvertedFileCarriesTiePointAndPixelScale) {
    // Skips instead of failing where gdalinfo is absent.
    if (!haveGdalInfo()) GTEST_SKIP() << "gdalinfo is not installed";
    for (Layout layout : {Layout::Interleaved, Layout::Sequential}) {
        Harness h;
        fx::Scene s;
        s.pixels = 16, s.lines = 10, s.bands = 3;
        std::string path = writeProduct(h, s, layout);
        h.Open(path);
        // Origins set on the display state become the origin gdalinfo reports.
        h.doc->m_display.originX = 500000.0;
        h.doc->m_display.originY = 2000000.0;
        std::string out = h.Folder() + "/gdal.tif";
        h.ui.answerDialogs({out});
        ASSERT_EQ(h.formats.LoadProduct(path, 1), 1) << h.ui.lastText();
        // 2>&1 folds GDAL's warnings into the captured text so the Warning check can see them.
        std::string info = run("gdalinfo -mdd all '" + out + "' 2>&1");
        // The bands after the first are declared, so GDAL has nothing to warn about.
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_NE(info.find("Size is 16, 10"), std::string::npos) << info;
        EXPECT_NE(info.find("Band 3 Block="), std::string::npos) << info;
        EXPECT_NE(info.find("Origin = (500000.000000000000000,2000000.000000000000000)"), std::string::npos) << info;
        // The 24.5 scale written earlier shows up here as -24.5.
        EXPECT_NE(info.find("Pixel Size = (23.500000000000000,-24.500000000000000)"), std::string::npos) << info;
        // INTERLEAVE follows the planar layout: PIXEL for BIL, BAND for BSQ.
        EXPECT_NE(info.find(layout == Layout::Interleaved ? "INTERLEAVE=PIXEL" : "INTERLEAVE=BAND"), std::string::npos) << info;
    }
}

}  // namespace
