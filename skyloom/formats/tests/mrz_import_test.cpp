// Import of t-3, t-4, t-1, zeq and pan products: to a ".mrz" file with its statistics
// file, and into the display rows.
#include "skyloom/products/tests/ProductFixture.h"
#include "ProductTestSupport.h"

#include "raster/core/ImageInfo.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using products::testing::FileSizeLimit;
using products::testing::Harness;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// One product layout: its extension, whether its samples sit in one file per band, its band count,
// the numbers of its band files, and the shift and header that productScene copies unchanged into
// the scene. A band-files entry with no numbers is written by writeProduct as one band-sequential
// file.
struct Product {
    const char* ext;
    bool bandFiles;
    int bands;
    std::vector<int> numbers;  // band files, band 0 first
    int shift, header;
};

// Tags failure output so that a looped test names its product, e.g. "t-3 band files".
std::string productName(const Product& p) { return std::string(p.ext) + (p.bandFiles ? " band files" : " one file"); }

// Several tests take kProducts[0], [1] and [2] by index, so reordering this table changes which
// product those tests exercise.
const Product kProducts[] = {
    {"t-3", false, 4, {}, 0, 540},
    {"t-3", true, 4, {2, 3, 4, 5}, 0, 540},
    {"t-4", true, 4, {2, 3, 4, 5}, 0, 540},
    {"t-4", false, 3, {}, 0, 540},
    {"zeq", true, 2, {3, 4}, 0, 540},
    {"zeq", false, 2, {}, 0, 540},
    {"pan", false, 1, {}, 0, 540},
    {"pan", true, 1, {}, 0, 540},  // one file, whatever its descriptor says
    {"t-1", false, 4, {}, 1, 2520},
    {"t-1", true, 4, {1, 2, 3, 4}, 1, 2520},
};

// The prefix, suffix and top border are nonzero, so the reader must skip bytes around each record
// and records before the first line, as the short-file test's offset arithmetic shows.
fx::Scene productScene(const Product& p, int pixels = 9, int lines = 6) {
    fx::Scene s;
    s.ext = p.ext;
    s.bands = p.bands;
    s.shift = p.shift;
    s.header = p.header;
    s.pixels = pixels, s.lines = lines;
    s.prefix = 5, s.suffix = 3, s.topBorder = 2;
    // Each band, row and column gets its own byte. For example, band 1, row 2, column 3 gives 61 +
    // 34 + 15 + 3 = 113; the & 0xFF keeps larger sums in 0..255.
    s.pixel = [](int b, int r, int c) { return static_cast<std::uint8_t>((b * 61 + r * 17 + c * 5 + 3) & 0xFF); };
    return s;
}

// Returns the path of the file the test opens and imports; the callers treat an empty path as a
// failed write.
std::string writeProduct(const std::string& folder, const fx::Scene& s, const Product& p) {
    if (!p.bandFiles) return fx::WriteInterleavedProduct(folder, s);
    if (p.numbers.empty()) {
        // A pan scene whose descriptor says band-sequential: still the one imagery file.
        fx::Scene bsq = s;
        bsq.interleave = "BSQ";
        return fx::WriteInterleavedProduct(folder, bsq);
    }
    return fx::WriteBandProduct(folder, s, p.numbers);
}

// Binary mode, so the compared bytes are exactly those on disk.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// "testlut.txt" as the figures of every band of the scene would give it.
std::string expectedLut(const fx::Scene& s) {
    // Builds, for each band, its minimum and maximum as "%f" lines and then 256 per-value counts,
    // one per line. That is 258 lines per band, which the second-export test counts as 4 * 258.
    std::string out;
    char buf[64];
    for (int b = 0; b < s.bands; ++b) {
        std::vector<long> counts(256, 0);
        // Starting with lo at 255 and hi at 0 lets the first sample set both.
        int lo = 255, hi = 0;
        for (int r = 0; r < s.lines; ++r)
            for (int c = 0; c < s.pixels; ++c) {
                const int v = s.pixel(b, r, c);
                ++counts[static_cast<std::size_t>(v)];
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
        std::snprintf(buf, sizeof buf, "%f\n%f\n", double(lo), double(hi));
        out += buf;
        for (long n : counts) out += std::to_string(n) + "\n";
    }
    return out;
}

// ---- To disk

TEST(MrzImport, WritesEveryBandInterleavedByLineWithItsStatistics) {
    // A fresh Harness for each product gives an empty folder and no leftover dialogs or messages.
    for (const Product& p : kProducts) {
        Harness h;
        const fx::Scene s = productScene(p);
        const std::string path = writeProduct(h.Folder(), s, p);
        ASSERT_FALSE(path.empty()) << productName(p);
        h.Open(path);
        const std::string out = h.Folder() + "/scene.mrz";
        // Queues the name the save dialog will return; mode 1 below writes to disk and asks for
        // that name.
        h.ui.answerDialogs({out});
        ASSERT_EQ(h.formats.ImportProductToMrz(path, 1), 1) << productName(p) << ": " << h.ui.lastText();
        EXPECT_TRUE(h.ui.messages.empty()) << productName(p) << ": " << h.ui.lastText();
        ASSERT_EQ(h.ui.dialogs.size(), 1u);
        EXPECT_EQ(h.ui.dialogs[0].initialName, "*.mrz");
        EXPECT_EQ(h.ui.dialogs[0].filter, "(*.mrz)|*.mrz|(*.*)|*.*|");
        EXPECT_EQ(h.ui.dialogs[0].initialDir, h.Folder());
        EXPECT_EQ(h.doc->m_strOutputPath, out);

        const std::string bytes = readAll(out);
        // The output is a 5000-byte header followed by one byte per sample. For 4 bands of 6 lines
        // by 9 pixels that is 5000 + 216 = 5216 bytes.
        ASSERT_EQ(bytes.size(), 5000u + static_cast<std::size_t>(s.bands) * s.lines * s.pixels) << productName(p);
        CImageInfo info;
        std::string text, error;
        ASSERT_TRUE(ParseMrzHeader(bytes.data(), 5000, info, text, error)) << error;
        EXPECT_EQ(info.m_rows, s.lines);
        EXPECT_EQ(info.m_cols, s.pixels);
        EXPECT_EQ(info.m_bands, s.bands);
        EXPECT_EQ(info.m_dataType, MRZ_TYPE_UINT8);
        EXPECT_EQ(info.m_interleave, 1);
        for (int r = 0; r < s.lines; ++r)
            for (int b = 0; b < s.bands; ++b)
                for (int c = 0; c < s.pixels; ++c)
                    ASSERT_EQ(static_cast<std::uint8_t>(bytes[5000 + (static_cast<std::size_t>(r) * s.bands + b) * s.pixels + c]),
                              s.pixel(b, r, c))
                        << productName(p) << " band " << b << " line " << r << " col " << c;
        // The statistics file is written in the output's folder, here the product folder.
        EXPECT_EQ(readAll(h.Folder() + "/testlut.txt"), expectedLut(s)) << productName(p);
        // No temporary file is left beside the output.
        for (const auto& e : fs::directory_iterator(h.Folder()))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

// Two exports in one session. "first" gets ".mrz" appended, while "second.MRZ" keeps its
// upper-case extension. The statistics file must then hold one scene's figures, not the sum of
// both runs.
TEST(MrzImport, ASecondExportStartsItsStatisticsAfresh) {
    Harness h;
    const Product& p = kProducts[1];
    const fx::Scene s = productScene(p);
    const std::string path = writeProduct(h.Folder(), s, p);
    h.Open(path);
    h.ui.answerDialogs({h.Folder() + "/first", h.Folder() + "/second.MRZ"});
    ASSERT_EQ(h.formats.ImportProductToMrz(path, 1), 1);
    ASSERT_EQ(h.formats.ImportProductToMrz(path, 1), 1);
    EXPECT_TRUE(fs::exists(h.Folder() + "/first.mrz"));
    EXPECT_TRUE(fs::exists(h.Folder() + "/second.MRZ"));
    const std::string lut = readAll(h.Folder() + "/testlut.txt");
    EXPECT_EQ(lut, expectedLut(s));
    EXPECT_EQ(std::count(lut.begin(), lut.end(), '\n'), 4 * 258);
}

// Mode 0 first fills the display from bands 1, 2 and 3. Row 2's pointer and its first 27 bytes (9
// pixels of 3 bytes) are kept, so the test can check that a later disk export neither replaces nor
// rewrites them.
TEST(MrzImport, StatisticsGoBesideTheOutputAndTheDisplayStaysAsItWas) {
    Harness h;
    const Product& p = kProducts[0];
    const fx::Scene s = productScene(p);
    const std::string path = writeProduct(h.Folder(), s, p);
    h.Open(path);
    h.doc->m_redBand = 1, h.doc->m_greenBand = 2, h.doc->m_blueBand = 3;
    ASSERT_EQ(h.formats.ImportProductToMrz(path, 0), 1);
    const std::uint8_t* shownRow = h.doc->m_ppRgbRows[2];
    const std::vector<std::uint8_t> shown(shownRow, shownRow + 27);
    const int width = h.doc->m_displayWidth;
    fs::create_directories(h.Folder() + "/out");
    h.ui.answerDialogs({h.Folder() + "/out/scene.mrz"});
    ASSERT_EQ(h.formats.ImportProductToMrz(path, 1), 1) << h.ui.lastText();
    // The statistics go to the chosen output's subfolder, never the product's folder.
    EXPECT_TRUE(fs::exists(h.Folder() + "/out/testlut.txt"));
    EXPECT_FALSE(fs::exists(h.Folder() + "/testlut.txt"));
    EXPECT_EQ(h.doc->m_ppRgbRows[2], shownRow);
    EXPECT_EQ(std::vector<std::uint8_t>(shownRow, shownRow + 27), shown);
    EXPECT_EQ(h.doc->m_displayWidth, width);
}

// ---- Display

TEST(MrzImport, DisplayShowsTheChosenBandsBytes) {
    // One-band products are skipped, since the last band and band 0 would be the same. Red takes
    // the last band and green and blue take band 0, so a swapped band order would show up.
    for (const Product& p : kProducts) {
        if (p.bands < 2) continue;
        Harness h;
        const fx::Scene s = productScene(p);
        const std::string path = writeProduct(h.Folder(), s, p);
        h.Open(path);
        const int last = s.bands - 1;
        h.doc->m_redBand = last, h.doc->m_greenBand = 0, h.doc->m_blueBand = 0;
        ASSERT_EQ(h.formats.ImportProductToMrz(path, 0), 1) << productName(p) << ": " << h.ui.lastText();
        // Mode 0 only displays and asks for no file name.
        EXPECT_TRUE(h.ui.dialogs.empty());
        EXPECT_EQ(h.doc->m_display.bits, 8);
        ASSERT_EQ(h.doc->m_displayWidth, s.pixels);
        ASSERT_EQ(h.doc->m_displayHeight, s.lines);
        const int bands[3] = {last, 0, 0};
        for (int r = 0; r < s.lines; ++r)
            for (int c = 0; c < s.pixels; ++c)
                for (int k = 0; k < 3; ++k) {
                    // The byte rows and the float rows both carry the raw sample of each chosen
                    // band; no stretch is applied at this size.
                    ASSERT_EQ(h.doc->m_ppRgbRows[r][3 * c + k], s.pixel(bands[k], r, c)) << productName(p) << " " << r << "," << c;
                    ASSERT_EQ(h.doc->m_ppFloatRows[r][3 * c + k], s.pixel(bands[k], r, c));
                }
        EXPECT_EQ(h.doc->m_display.maxValue[last], DOC_NO_MAXIMUM) << "no band range is gathered";
        // The progress window is destroyed as the last call on it.
        EXPECT_EQ(h.progress.calls.back(), "Destroy");
    }
}

TEST(MrzImport, DisplayOfAShortFileShowsWhatIsThereOnce) {
    for (const Product& p : kProducts) {
        // Only one-file products with at least two bands, because the cut offset below assumes
        // that every band's record for a line follows the previous one in the same file.
        if (p.bandFiles || p.bands < 2) continue;
        Harness h;
        const fx::Scene s = productScene(p);
        const std::string path = writeProduct(h.Folder(), s, p);
        // Cut two samples into the first record (band 0) of line 3.
        const std::int64_t line3 = s.header + std::int64_t(s.RecordLength()) * (s.topBorder + 3 * s.bands);
        fs::resize_file(path, static_cast<std::uintmax_t>(line3 + s.prefix + 2));
        h.Open(path);
        const int last = s.bands - 1;
        h.doc->m_redBand = last, h.doc->m_greenBand = 0, h.doc->m_blueBand = 0;
        ASSERT_EQ(h.formats.ImportProductToMrz(path, 0), 1) << productName(p) << ": " << h.ui.lastText();
        ASSERT_EQ(h.ui.messages.size(), 1u) << productName(p);
        EXPECT_EQ(h.ui.lastText(), "The imagery file ends before its last line; the missing samples are shown as 0");
        EXPECT_EQ(h.ui.messages.back().detail, path + ": the file ends after 3 whole lines") << productName(p);
        const int bands[3] = {last, 0, 0};
        for (int r = 0; r < s.lines; ++r)
            for (int c = 0; c < s.pixels; ++c)
                for (int k = 0; k < 3; ++k) {
                    const bool there = r < 3 || (r == 3 && bands[k] == 0 && c < 2);
                    ASSERT_EQ(h.doc->m_ppRgbRows[r][3 * c + k], there ? s.pixel(bands[k], r, c) : 0)
                        << productName(p) << " " << r << "," << c << "," << k;
                }
    }
}

// ---- Refusals

TEST(MrzImport, RefusalsSayWhyAndWriteNothing) {
    // One refusal case. spoil runs after the product is opened, message is matched against the end
    // of the single message's text, and asked says whether the save dialog was shown.
    struct Case {
        const char* name;
        Product product;
        int mode;
        std::function<void(Harness&)> spoil;
        std::string message;  // end of the one message; "" none
        bool asked;           // the file name was asked for
        const char* interleave = "BIL";
    };
    const Product t3bsq = kProducts[1];
    // The cases cover files removed after opening, a band file missing, a band count above the
    // band files, an unknown interleave, extensions that are not imported, and a cancelled dialog.
    const std::vector<Case> cases = {
        {"imagery file gone", kProducts[0], 1, [](Harness& h) { fs::remove(h.Folder() + "/imagery.t-3"); },
         "not open / shared by another program", false},
        {"imagery file gone, display", kProducts[0], 0, [](Harness& h) { fs::remove(h.Folder() + "/imagery.t-3"); },
         "not open / shared by another program", false},
        {"band file missing", t3bsq, 1, [](Harness& h) { fs::remove(h.Folder() + "/imagery4.t-3"); },
         "/imagery4.t-3is not present", false},
        {"more bands than band files", {"zeq", true, 3, {3, 4, 5}, 0, 540}, 1, nullptr, "Invalid No of bands : 3", false},
        {"unknown interleave", kProducts[0], 1, nullptr, "Unknown band interleaving : \"BIP\"", false, "BIP"},
        {"not imported: t2b", {"t2b", false, 4, {}, 1, 2520}, 1, nullptr, "", false},
        {"not imported: tqm", {"tqm", false, 8, {}, 0, 540}, 1, nullptr, "", false},
        {"cancelled", kProducts[0], 1, [](Harness& h) { h.ui.answerDialogs({""}); }, "", true},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = productScene(c.product);
        s.interleave = c.interleave;
        // The tqm scene is written with two-byte samples.
        if (std::string(c.product.ext) == "tqm") s.sampleBytes = 2;
        const std::string path = writeProduct(h.Folder(), s, c.product);
        ASSERT_FALSE(path.empty()) << c.name;
        h.Open(path);
        if (c.spoil) c.spoil(h);
        h.ui.answerDialogs({h.Folder() + "/out.mrz"});
        EXPECT_EQ(h.formats.ImportProductToMrz(path, c.mode), -1) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(h.ui.messages.empty()) << c.name << ": " << h.ui.lastText();
        } else {
            ASSERT_EQ(h.ui.messages.size(), 1u) << c.name << ": " << h.ui.lastText();
            const std::string& t = h.ui.lastText();
            // Only the tail of the text is compared, as long as the expected message. std::min
            // keeps substr in range when the text is shorter.
            EXPECT_EQ(t.substr(t.size() - std::min(t.size(), c.message.size())), c.message) << c.name;
            // A file that cannot be opened is named beside the old text, with why.
            if (c.message == "not open / shared by another program")
                EXPECT_EQ(h.ui.messages.back().detail,
                          h.Folder() + "/imagery.t-3: reading failed: No such file or directory")
                    << c.name;
        }
        // Except when the dialog was cancelled, each refusal happens before a file name is asked
        // for.
        EXPECT_EQ(h.ui.dialogs.size(), c.asked ? 1u : 0u) << c.name;
        EXPECT_FALSE(fs::exists(h.Folder() + "/out.mrz")) << c.name;
        EXPECT_FALSE(fs::exists(h.Folder() + "/testlut.txt")) << c.name;
    }
}

TEST(MrzImport, AFailedWriteLeavesNoFile) {
    Harness h;
    const Product& p = kProducts[1];
    // 300 pixels by 60 lines of 4 bands gives 5000 + 72000 bytes, well past the 30000-byte limit,
    // so the write fails partway.
    const fx::Scene s = productScene(p, 300, 60);
    const std::string path = writeProduct(h.Folder(), s, p);
    h.Open(path);
    const std::string out = h.Folder() + "/big.mrz";
    h.ui.answerDialogs({out});
    {
        FileSizeLimit limit(30000);
        EXPECT_EQ(h.formats.ImportProductToMrz(path, 1), -1);
    }
    EXPECT_EQ(h.ui.lastText(), "Unable to Write to Disk");
    EXPECT_EQ(h.ui.messages.back().detail, out + ": writing failed: File too large");
    // The partly written output, its statistics and any temporary file must all be gone.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(h.Folder() + "/testlut.txt"));
    for (const auto& e : fs::directory_iterator(h.Folder()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    // An output whose folder is gone cannot even be begun: the file and why.
    h.ui.messages.clear();
    // A name inside a folder that does not exist fails when the output is opened, before any
    // sample is written.
    h.ui.answerDialogs({h.Folder() + "/gone/out.mrz"});
    EXPECT_EQ(h.formats.ImportProductToMrz(path, 1), -1);
    EXPECT_EQ(h.ui.texts(), std::vector<std::string>{"ERROR: Opening file for Writing \n Check Write Permission "});
    EXPECT_EQ(h.ui.messages.back().detail, h.Folder() + "/gone/out.mrz: writing failed: No such file or directory");
}

// ---- GDAL reads the product's samples from the ".mrz"

std::string run(const std::string& command) {
    // Runs a shell command and returns what it printed. pclose is the deleter, so the pipe is
    // closed on every return, and a failed popen yields an empty string.
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

TEST(MrzImportGdal, ARawVrtOfTheMrzGivesTheProductsSamples) {
    // Skipped where the GDAL command-line tools cannot be run.
    if (std::system("gdal_translate --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "GDAL tools are not installed";
    Harness h;
    const Product& p = kProducts[2];  // band files: written line by line
    const fx::Scene s = productScene(p, 17, 11);
    const std::string path = writeProduct(h.Folder(), s, p);
    h.Open(path);
    const std::string mrz = h.Folder() + "/scene.mrz";
    h.ui.answerDialogs({mrz});
    ASSERT_EQ(h.formats.ImportProductToMrz(path, 1), 1) << h.ui.lastText();
    // A raw VRT that describes the same layout the import test checks: band b starts at 5000 + 17
    // * b, and each line advances 17 * bands bytes. With 4 bands, band 2 starts at 5034 and lines
    // are 68 bytes apart.
    std::string v = "<VRTDataset rasterXSize=\"17\" rasterYSize=\"11\">\n";
    for (int b = 0; b < s.bands; ++b)
        v += "  <VRTRasterBand dataType=\"Byte\" band=\"" + std::to_string(b + 1) +
             "\" subClass=\"VRTRawRasterBand\">\n    <SourceFilename relativeToVRT=\"0\">" + mrz +
             "</SourceFilename>\n    <ImageOffset>" + std::to_string(5000 + 17 * b) +
             "</ImageOffset>\n    <PixelOffset>1</PixelOffset>\n    <LineOffset>" + std::to_string(17 * s.bands) +
             "</LineOffset>\n  </VRTRasterBand>\n";
    v += "</VRTDataset>\n";
    const std::string vrt = h.Folder() + "/mrz.vrt", tif = h.Folder() + "/gdal.tif";
    std::ofstream(vrt) << v;
    // INTERLEAVE=BAND stores each band as its own plane, so the TIFFReadScanline sample argument
    // below selects band b.
    run("gdal_translate -q -of GTiff -co INTERLEAVE=BAND '" + vrt + "' '" + tif + "' 2>&1");
    TIFF* t = TIFFOpen(tif.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::vector<std::uint8_t> line(17);
    for (int b = 0; b < s.bands; ++b)
        for (int r = 0; r < 11; ++r) {
            // A negative return means the scanline could not be read.
            ASSERT_GE(TIFFReadScanline(t, line.data(), static_cast<std::uint32_t>(r), static_cast<std::uint16_t>(b)), 0);
            for (int c = 0; c < 17; ++c) ASSERT_EQ(line[static_cast<std::size_t>(c)], s.pixel(b, r, c)) << b << "," << r << "," << c;
        }
    TIFFClose(t);
}

}  // namespace
