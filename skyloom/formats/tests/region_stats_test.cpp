// Region statistics of product bands: the mean of the three displayed bands over a
// region of image pixels, read from the product's one file or band files.
#include "skyloom/products/tests/ProductFixture.h"
#include "ProductTestSupport.h"

#include "skyloom/products/ImageRegion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using products::ImageRegion;
using products::testing::Harness;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// Bands 0, 1, 2 hold 30, 60, 90 inside the block (columns 4-13, lines 3-12) and
// other values around it; band 3 holds 200 everywhere.
std::uint8_t blockPixel(int b, int r, int c) {
    const bool inside = c >= 4 && c < 14 && r >= 3 && r < 13;
    if (b == 3) return 200;
    return static_cast<std::uint8_t>(inside ? 30 * (b + 1) : 7 + b * 11 + r + c);
}

// A 20 x 16 scene of four bands with 6 prefix and 2 suffix bytes around each record and one
// top-border record, so the reader has to skip all of these to reach the pixels; kLayouts passes
// shift 1 and header 2520 for the t-1 and t2b families.
fx::Scene blockScene(const char* ext, int shift = 0, int header = 540) {
    fx::Scene s;
    s.ext = ext;
    s.shift = shift;
    s.header = header;
    s.bands = 4;
    s.pixels = 20, s.lines = 16;
    s.prefix = 6, s.suffix = 2, s.topBorder = 1;
    s.pixel = blockPixel;
    return s;
}

// Right and bottom are exclusive, as RectangleHoldsItsPixelsOnly shows, so {4, 3, 14, 13} covers
// exactly the 10 x 10 block of blockPixel.
const platform::CRect kBlock{4, 3, 14, 13};

// A rectangle contains the half-open range of its columns and lines; a zero-width rectangle and a
// default region both have empty bounds.
TEST(ImageRegionRule, RectangleHoldsItsPixelsOnly) {
    const ImageRegion r = ImageRegion::Rectangle({2, 1, 5, 3});
    EXPECT_EQ(r.Bounds(), (platform::CRect{2, 1, 5, 3}));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(r.Contains(x, y), x >= 2 && x < 5 && y >= 1 && y < 3) << x << "," << y;
    EXPECT_TRUE(ImageRegion::Rectangle({3, 3, 3, 8}).Bounds().IsRectEmpty());
    EXPECT_TRUE(ImageRegion().Bounds().IsRectEmpty());
    // A triangle's bounds: the first whole pixel column and row to the last begun.
    const ImageRegion tri({platform::Ring{{0.5, 0.5}, {6.5, 0.5}, {0.5, 4.2}}});
    // Traced: left is ceil(0.5) = 1 and top is ceil(0.5) = 1; x 6.5 begins pixel 6, so right is 7;
    // y 4.2 begins pixel 4, so bottom is 5.
    EXPECT_EQ(tri.Bounds(), (platform::CRect{1, 1, 7, 5}));
}

// numbers chooses the writer: empty goes to WriteInterleavedProduct, otherwise WriteBandProduct
// with these band-file numbers.
struct Layout {
    const char* name;
    const char* ext;
    std::vector<int> numbers;  // band files; empty: one file
    int shift, header;
};

// Two one-file and two band-file families; the last two are written with shift 1 and header 2520.
const Layout kLayouts[] = {
    {"t-3 one file", "t-3", {}, 0, 540},
    {"t-4 band files", "t-4", {2, 3, 4, 5}, 0, 540},
    {"t-1 one file", "t-1", {}, 1, 2520},
    {"t2b band files", "t2b", {1, 2, 3, 4}, 1, 2520},
};

// Writes the product, opens it and reads its header (which must return 1). The header messages are
// then cleared, so a test sees only what ComputeRegionStats reports.
std::string writeLayout(Harness& h, const Layout& l, const fx::Scene& s) {
    const std::string path = l.numbers.empty() ? fx::WriteInterleavedProduct(h.Folder(), s)
                                               : fx::WriteBandProduct(h.Folder(), s, l.numbers);
    h.Open(path);
    // What the view's opening did before any region is measured.
    EXPECT_EQ(h.formats.ReadProductHeader(path), 1) << l.name << ": " << h.ui.lastText();
    h.ui.messages.clear();
    return path;
}

// Each case's text is the mean printed with six decimals between two spaces; the inline comments
// trace the means from the block values 30, 60, 90 and 200.
TEST(RegionStats, MeanOfTheThreeBandMeansOverTheBlock) {
    struct Case {
        int red, green, blue;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 2, " 60.000000 "},  // (30 + 60 + 90) / 3
        {1, 1, 1, " 60.000000 "},  // one band in three channels: its own mean
        {2, 2, 0, " 70.000000 "},  // (90 + 90 + 30) / 3
        {3, 0, 0, " 86.666667 "},  // (200 + 30 + 30) / 3
    };
    // A fresh Harness for every layout and band choice, so no document state or message carries
    // over between runs.
    for (const Layout& l : kLayouts)
        for (const Case& c : cases) {
            Harness h;
            writeLayout(h, l, blockScene(l.ext, l.shift, l.header));
            h.doc->m_redBand = c.red, h.doc->m_greenBand = c.green, h.doc->m_blueBand = c.blue;
            EXPECT_EQ(h.formats.ComputeRegionStats(ImageRegion::Rectangle(kBlock)), 1) << l.name;
            // Exactly one message: the result, with no warning before it.
            ASSERT_EQ(h.ui.messages.size(), 1u) << l.name;
            EXPECT_EQ(h.ui.lastText(), c.text) << l.name << " bands " << c.red << c.green << c.blue;
        }
}

TEST(RegionStats, ARegionReachingOutsideIsClippedToTheImage) {
    Harness h;
    fx::Scene s = blockScene("t-3");
    s.pixel = [](int b, int r, int c) { return static_cast<std::uint8_t>(c >= 15 && r >= 10 ? 10 * (b + 1) : 250); };
    writeLayout(h, kLayouts[0], s);
    EXPECT_EQ(h.formats.ComputeRegionStats(ImageRegion::Rectangle({15, 10, 40, 30})), 1);
    EXPECT_EQ(h.ui.lastText(), " 20.000000 ");
}

TEST(RegionStats, NothingToMeasureSaysSo) {
    // These clip to nothing: zero width; wholly right of the 20-pixel-wide image; wholly at
    // negative coordinates.
    const platform::CRect rects[] = {{5, 5, 5, 9}, {25, 2, 30, 8}, {-9, -9, -1, -1}};
    for (const auto& rect : rects) {
        Harness h;
        writeLayout(h, kLayouts[1], blockScene("t-4"));
        EXPECT_EQ(h.formats.ComputeRegionStats(ImageRegion::Rectangle(rect)), -1);
        ASSERT_EQ(h.ui.messages.size(), 1u);
        EXPECT_EQ(h.ui.lastText(), "Error in taking stats");
    }
}

// Three families are refused with -1 and no message at all. The others give -1 with one message,
// and for a missing band file the detail is the folder followed by that file's name and the
// failing read.
TEST(RegionStats, RefusalsAndMissingFiles) {
    struct Case {
        const char* name;
        const char* ext;
        std::vector<int> numbers;
        int bands;
        std::function<void(Harness&)> spoil;
        const char* message;  // "" : none
        std::string detail = {};  // the file named beside it, after the folder
    };
    const std::vector<Case> cases = {
        {"t2a is not measured", "t2a", {}, 4, nullptr, ""},
        {"tb1 is not measured", "tb1", {}, 4, nullptr, ""},
        {"ta2 is not measured", "ta2", {}, 4, nullptr, ""},
        {"a band file missing", "t-4", {2, 3, 4, 5}, 4, [](Harness& h) { fs::remove(h.Folder() + "/imagery5.t-4"); },
         "File not present", "/imagery5.t-4: reading failed: No such file or directory"},
        {"imagery file missing", "t-3", {}, 4, [](Harness& h) { fs::remove(h.Folder() + "/imagery.t-3"); },
         "Error in taking stats"},
        {"more bands than band files", "zeq", {3, 4, 5}, 3, nullptr, "Invalid No of bands : 3"},
        {"a shown band beyond the scene", "t-3", {}, 4, [](Harness& h) { h.doc->m_blueBand = 4; }, "Channel does not Exist"},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s = blockScene(c.ext);
        // The scene's band count is overridden per case, so "zeq" can be written with three bands
        // over three band files.
        s.bands = c.bands;
        const std::string path =
            c.numbers.empty() ? fx::WriteInterleavedProduct(h.Folder(), s) : fx::WriteBandProduct(h.Folder(), s, c.numbers);
        ASSERT_FALSE(path.empty()) << c.name;
        h.Open(path);
        // The result is not checked, because some cases are built to fail before or during the
        // stats read.
        h.formats.ReadProductHeader(path);
        h.ui.messages.clear();
        // The damage is done after the header is read and the messages are cleared, so only
        // ComputeRegionStats meets it.
        if (c.spoil) c.spoil(h);
        EXPECT_EQ(h.formats.ComputeRegionStats(ImageRegion::Rectangle(kBlock)), -1) << c.name;
        // An empty message in the case means the refusal must be silent.
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(h.ui.messages.empty()) << c.name << ": " << h.ui.lastText();
        } else {
            ASSERT_EQ(h.ui.messages.size(), 1u) << c.name;
            EXPECT_EQ(h.ui.lastText(), c.message) << c.name;
            if (!c.detail.empty()) EXPECT_EQ(h.ui.messages.back().detail, h.Folder() + c.detail) << c.name;
        }
    }
}

// ---- numpy gives the same mean from the raw files

std::string run(const std::string& command) {
    // Collects everything the shell command prints on standard output; if popen fails it returns
    // an empty string. pclose is the deleter, so the pipe is closed on every return.
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

TEST(RegionStatsNumpy, SameMeanAsNumpyOverTheRawFile) {
    // numpy serves as an independent reference; without it the comparison cannot be made, so the
    // test is skipped rather than failed.
    if (std::system("/usr/bin/python3 -c 'import numpy' > /dev/null 2>&1") != 0) GTEST_SKIP() << "numpy is not installed";
    Harness h;
    fx::Scene s = blockScene("t-3");
    // A larger 37 x 29 scene with scattered values, so an offset or clipping error of a single
    // line or column changes the mean.
    s.pixels = 37, s.lines = 29;
    s.pixel = [](int b, int r, int c) { return static_cast<std::uint8_t>((b * 7919 + r * 613 + c * 97 + r * c) & 0xFF); };
    const std::string path = writeLayout(h, kLayouts[0], s);
    h.doc->m_redBand = 3, h.doc->m_greenBand = 1, h.doc->m_blueBand = 2;
    ASSERT_EQ(h.formats.ComputeRegionStats(ImageRegion::Rectangle({5, 4, 31, 22})), 1);
    char script[1024];
    // The script skips the header and top border, reshapes the rest as lines x bands x record
    // bytes, and drops each record's prefix and suffix. It then averages bands 3, 1 and 2 (the
    // red, green and blue chosen above) and prints them with the same " %f " framing. The doubled
    // %% survive snprintf as single % for Python.
    std::snprintf(script, sizeof script,
                  "import numpy as np\n"
                  "d = np.fromfile('%s', dtype=np.uint8, offset=%d).reshape(%d, %d, %d)[:, :, %d:%d]\n"
                  "a = d[4:22, :, 5:31].astype(np.float64)\n"
                  "print(' %%f ' %% ((a[:, 3].mean() + a[:, 1].mean() + a[:, 2].mean()) / 3.0))\n",
                  path.c_str(), s.header + s.topBorder * s.RecordLength(), s.lines, s.bands, s.RecordLength(), s.prefix,
                  s.prefix + s.pixels);
    const std::string file = h.Folder() + "/mean.py";
    std::FILE* fp = std::fopen(file.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs(script, fp);
    std::fclose(fp);
    std::string numpy = run("/usr/bin/python3 '" + file + "'");
    while (!numpy.empty() && numpy.back() == '\n') numpy.pop_back();
    EXPECT_EQ(h.ui.lastText(), numpy);
}

}  // namespace
