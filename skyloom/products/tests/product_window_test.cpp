/*
 * Tests the product window readers by writing a fixture product into a temporary folder, reading a
 * window of it into a View, and checking the window pixel by pixel against the fixture's own
 * sample accessors. Each test follows the same order: write the product, build the View, build a
 * request with requestFor, choose the red, green and blue bands, call the reader, then check the
 * return code and what landed in the buffers. The return codes the tests rely on are 1 when the
 * reader handles the product, -1 when it refuses it and 0 when the extension is not its own. Some
 * tests also check the band ranges and the messages that ScriptedUi records.
 */
#include "ProductFixture.h"

#include "skyloom/products/ProductWindowReaders.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace products;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// The view's buffers: raw rows of `size` x `size` pixels and 500 band ranges.
struct View {
    // Each row holds 3 * size floats, three channels per pixel side by side. The pointers point
    // into the rows' data, which is only valid because the rows are never resized afterwards. The
    // -7 fill lets a test tell untouched pixels from read ones. The range arrays start at 1e16 and
    // -1e16, so the first folded sample replaces them and an unshown band keeps them.
    explicit View(int size) : size(size), rows(static_cast<std::size_t>(size)), pointers(static_cast<std::size_t>(size)) {
        for (int j = 0; j < size; ++j) {
            rows[static_cast<std::size_t>(j)].assign(static_cast<std::size_t>(3 * size), -7.0f);  // stale values
            pointers[static_cast<std::size_t>(j)] = rows[static_cast<std::size_t>(j)].data();
        }
        std::fill(std::begin(bandMin), std::end(bandMin), 1e16);
        std::fill(std::begin(bandMax), std::end(bandMax), -1e16);
    }
    ProductWindowTarget Target() { return {pointers.data(), bandMin, bandMax}; }
    // Channel values are interleaved by pixel: for example, pixel 2, channel 1 is element 3 * 2 +
    // 1 = 7 of the row.
    float at(int j, int i, int channel) const { return rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(3 * i + channel)]; }

    int size;
    std::vector<std::vector<float>> rows;
    std::vector<float*> pointers;
    double bandMin[500];
    double bandMax[500];
};

// Copies the scene's layout into the request. The interleave text is copied with snprintf, so it
// is cut to fit the request's buffer. The prefix and suffix byte counts are narrowed to 16 bits.
ProductWindowRequest requestFor(const std::string& path, const fx::Scene& s, int bands, platform::CRect window, int size) {
    ProductWindowRequest q;
    q.path = path;
    q.extension = s.ext;
    std::snprintf(q.product.interleave, sizeof q.product.interleave, "%s", s.interleave.c_str());
    q.product.recordLength = s.RecordLength();
    q.product.leadRecords = s.topBorder;
    q.product.prefixBytes = static_cast<std::uint16_t>(s.prefix);
    q.product.suffixBytes = static_cast<std::uint16_t>(s.suffix);
    q.cols = s.pixels;
    q.rows = s.lines;
    q.bands = bands;
    q.bits = s.bits;
    q.window = window;
    q.size = size;
    return q;
}

using Value = double (*)(const fx::Scene&, int band, int line, int col);
double byteOf(const fx::Scene& s, int b, int r, int c) { return s.pixel(b, r, c); }
double wordOf(const fx::Scene& s, int b, int r, int c) { return s.word(b, r, c); }

// Checks Height x Width pixels of the window. Channel k comes from band bands[k] at source line
// window.top + j and column window.left + i. ASSERT stops at the first mismatch, and the message
// gives its j, i and k.
void expectWindow(const View& v, const fx::Scene& s, const ProductWindowRequest& q, Value value) {
    const int bands[3] = {q.red, q.green, q.blue};
    for (int j = 0; j < q.window.Height(); ++j)
        for (int i = 0; i < q.window.Width(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_FLOAT_EQ(v.at(j, i, k), value(s, bands[k], q.window.top + j, q.window.left + i)) << j << "," << i << "," << k;
}

TEST(ProductWindow, InterleavedWindowOfTheLinearImagingFamilies) {
    struct Case {
        const char* ext;
        int header, shift;
    };
    // ta2 keeps 540 bytes before an interleaved image, as the loader reads it.
    for (const Case& c : {Case{"t-3", 540, 0}, Case{"t-1", 2520, 1}, Case{"ta2", 540, 1}, Case{"zeq", 540, 0}}) {
        TempDir dir;
        fx::Scene s;
        s.ext = c.ext, s.header = c.header, s.pixels = 12, s.lines = 10, s.bands = 4, s.topBorder = 3;
        std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
        View v(4);
        ProductWindowRequest q = requestFor(path, s, 4, {5, 3, 9, 7}, 4);
        // Red and blue both name band 3, so one band may feed two channels.
        q.red = 3, q.green = 0, q.blue = 3;
        ASSERT_EQ(ReadProductWindow(q, v.Target()), 1) << c.ext;
        expectWindow(v, s, q, byteOf);
    }
}

TEST(ProductWindow, WindowStartingAtTheTopShowsTheFirstLine) {
    TempDir dir;
    fx::Scene s;
    std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    View v(3);
    ProductWindowRequest q = requestFor(path, s, 3, {0, 0, 3, 3}, 3);
    ASSERT_EQ(ReadProductBands(q, v.Target()), 1);
    EXPECT_EQ(v.at(0, 0, 0), s.pixel(0, 0, 0));
    EXPECT_EQ(v.at(0, 2, 2), s.pixel(2, 0, 2));
}

TEST(ProductWindow, BandFilesFoldOnlyTheirOwnSamples) {
    TempDir dir;
    fx::Scene s;
    s.ext = "t-4", s.bands = 4, s.pixels = 9, s.lines = 8;
    // The numbers name the band files in band order, so band 0 is file 2 and band 3 is file 5.
    std::string path = fx::WriteBandProduct(dir.path().string(), s, {2, 3, 4, 5});
    View v(5);
    ProductWindowRequest q = requestFor(path, s, 4, {2, 1, 7, 6}, 5);
    std::snprintf(q.product.interleave, sizeof q.product.interleave, "BSQ");
    q.red = 2, q.green = 1, q.blue = 0;
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    expectWindow(v, s, q, byteOf);
    for (int b = 0; b < 3; ++b) {
        double lo = 1e9, hi = -1e9;
        for (int r = 1; r < 6; ++r)
            for (int c = 2; c < 7; ++c) lo = std::min<double>(lo, s.pixel(b, r, c)), hi = std::max<double>(hi, s.pixel(b, r, c));
        // Ranges are indexed by band, not by channel, and only the shown bands 0 to 2 are folded.
        EXPECT_EQ(v.bandMin[b], lo) << b;
        EXPECT_EQ(v.bandMax[b], hi) << b;
    }
    EXPECT_EQ(v.bandMax[3], -1e16) << "band 3 is not shown";
}

TEST(ProductWindow, LongHeaderBandFiles) {
    for (const char* ext : {"t-1", "tb1", "ta1"}) {
        TempDir dir;
        fx::Scene s;
        s.ext = ext, s.header = 2520, s.shift = 1, s.bands = 4;
        std::string path = fx::WriteBandProduct(dir.path().string(), s, {1, 2, 3, 4});
        View v(4);
        ProductWindowRequest q = requestFor(path, s, 4, {1, 1, 5, 5}, 4);
        std::snprintf(q.product.interleave, sizeof q.product.interleave, "BSQ");
        q.red = 3, q.green = 2, q.blue = 1;
        ASSERT_EQ(ReadProductWindow(q, v.Target()), 1) << ext;
        expectWindow(v, s, q, byteOf);
    }
}

TEST(ProductWindow, OneBandT4ProductReadsImagery3) {
    TempDir dir;
    fx::Scene s;
    s.ext = "t-4", s.bands = 1;
    std::string path = fx::WriteBandProduct(dir.path().string(), s, {3});
    // Only file 3 exists, so the read can only succeed if the reader opens the file numbered by
    // the product rather than imagery2.
    ASSERT_FALSE(fs::exists(dir.file("imagery2.t-4")));
    View v(4);
    ProductWindowRequest q = requestFor(path, s, 1, {0, 0, 4, 4}, 4);
    std::snprintf(q.product.interleave, sizeof q.product.interleave, "BSQ");
    q.red = q.green = q.blue = 0;
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    expectWindow(v, s, q, byteOf);
}

TEST(ProductWindow, MissingBandFileRefusesTheWindow) {
    ScriptedUi ui;
    TempDir dir;
    fx::Scene s;
    s.bands = 4;
    std::string path = fx::WriteBandProduct(dir.path().string(), s, {2, 3, 4, 5});
    // Removes the fourth band file, so the request reports a missing file.
    fs::remove(dir.file("imagery5.t-3"));
    View v(4);
    ProductWindowRequest q = requestFor(path, s, 4, {0, 0, 4, 4}, 4);
    std::snprintf(q.product.interleave, sizeof q.product.interleave, "BSQ");
    EXPECT_EQ(ReadProductWindow(q, v.Target()), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"File not present"});
    // The detail joins the missing file's path with the system's error text.
    EXPECT_EQ(ui.messages.back().detail, dir.file("imagery5.t-3") + ": No such file or directory");
}

TEST(ProductWindow, PanShowsItsOneBandInGrey) {
    TempDir dir;
    fx::Scene s;
    s.ext = "pan", s.bands = 1, s.interleave = "BSQ";
    std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    View v(4);
    ProductWindowRequest q = requestFor(path, s, 1, {2, 1, 6, 5}, 4);
    q.red = 2, q.green = 1, q.blue = 0;
    // For pan, the reader resets the request's three bands to 0, so all three channels show band 0
    // as grey.
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    EXPECT_EQ(q.red, 0);
    EXPECT_EQ(q.green, 0);
    EXPECT_EQ(q.blue, 0);
    expectWindow(v, s, q, byteOf);
}

TEST(ProductWindow, MissingImageryFileShowsBlack) {
    TempDir dir;
    fx::Scene s;
    View v(3);
    // No product is written at this path, yet the reader returns 1 and writes zeros over every
    // stale -7.
    ProductWindowRequest q = requestFor(dir.file("imagery.t-3"), s, 3, {0, 0, 3, 3}, 3);
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(v.rows[j][i], 0.0f);
}

TEST(ProductWindow, WindowIsClippedToTheImage) {
    TempDir dir;
    fx::Scene s;
    s.pixels = 6, s.lines = 5;
    std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    View v(4);
    ProductWindowRequest q = requestFor(path, s, 3, {4, 3, 8, 7}, 4);  // two columns and lines past the image
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    EXPECT_EQ(v.at(1, 1, 0), s.pixel(0, 4, 5));
    EXPECT_EQ(v.at(1, 2, 0), 0.0f) << "outside the image";
    EXPECT_EQ(v.at(2, 0, 0), 0.0f) << "outside the image";
}

TEST(ProductWindow, RefusedProducts) {
    TempDir dir;
    fx::Scene s;
    std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    View v(3);
    ProductWindowRequest q = requestFor(path, s, 3, {0, 0, 3, 3}, 3);
    // The steps below share q: each one undoes the previous change before making the next.
    q.blue = 3;
    EXPECT_EQ(ReadProductWindow(q, v.Target()), -1) << "band past the scene";
    q.blue = 2;
    q.product.recordLength = 5;
    EXPECT_EQ(ReadProductWindow(q, v.Target()), -1) << "record shorter than its samples";
    q.product.recordLength = s.RecordLength();
    std::snprintf(q.product.interleave, sizeof q.product.interleave, "BIP");
    // A BIP interleave is accepted but nothing is read, so the stale -7 stays.
    EXPECT_EQ(ReadProductWindow(q, v.Target()), 1) << "nothing read";
    EXPECT_EQ(v.at(0, 0, 0), -7.0f);
    q.extension = "tm";
    // Extensions that this reader does not handle return 0 rather than -1.
    EXPECT_EQ(ReadProductWindow(q, v.Target()), 0);
    q.extension = "tif";
    EXPECT_EQ(ReadProductWindow(q, v.Target()), 0);
    q.extension = "t-3";
    EXPECT_EQ(ReadTqm(q, v.Target()), -1);
    EXPECT_EQ(ReadAvh(q, v.Target()), -1);
}

// Two-byte samples holding 10 significant bits in a 7 x 6 scene.
fx::Scene wordScene(const char* ext) {
    fx::Scene s;
    s.ext = ext, s.sampleBytes = 2, s.bits = 10, s.pixels = 7, s.lines = 6;
    return s;
}

TEST(ProductWindow, OceanColourSamplesAreLittleEndianWords) {
    TempDir dir;
    fx::Scene s = wordScene("tqm");
    s.bands = 8;
    std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    View v(4);
    ProductWindowRequest q = requestFor(path, s, 8, {1, 1, 5, 5}, 4);
    q.red = 7, q.green = 4, q.blue = 0;
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    // Ocean-colour words are compared as read, with no scaling.
    expectWindow(v, s, q, wordOf);
}

TEST(ProductWindow, OceanColourBandFileMissingIsLeftOutSilently) {
    ScriptedUi ui;
    TempDir dir;
    fx::Scene s = wordScene("yeq");
    s.bands = 4;
    std::string path = fx::WriteBandProduct(dir.path().string(), s, {2, 3, 4, 5});
    // File 3 holds band 1, which the green channel shows.
    fs::remove(dir.file("imagery3.yeq"));
    View v(4);
    ProductWindowRequest q = requestFor(path, s, 4, {0, 0, 4, 4}, 4);
    std::snprintf(q.product.interleave, sizeof q.product.interleave, "BSQ");
    q.red = 3, q.green = 1, q.blue = 0;
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    // A missing ocean-colour band file produces no message; its channel is read as 0 and the
    // others are read normally.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FLOAT_EQ(v.at(2, 3, 0), s.word(3, 2, 3));
    EXPECT_FLOAT_EQ(v.at(2, 3, 1), 0.0f) << "band 1 is missing";
    EXPECT_FLOAT_EQ(v.at(2, 3, 2), s.word(0, 2, 3));
}

TEST(ProductWindow, NoaaInterleavedScalesByTheBits) {
    TempDir dir;
    fx::Scene s = wordScene("avh");
    s.bands = 5, s.header = 6210;
    std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    View v(3);
    ProductWindowRequest q = requestFor(path, s, 5, {2, 2, 5, 5}, 3);
    q.red = 4, q.green = 2, q.blue = 0;
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    // Interleaved NOAA samples are scaled to 255 / 1024 and kept as fractions: for example, word
    // 512 gives 127.5.
    expectWindow(v, s, q, [](const fx::Scene& sc, int b, int r, int c) { return sc.word(b, r, c) * 255.0 / 1024.0; });
}

TEST(ProductWindow, NoaaBandFiles) {
    TempDir dir;
    fx::Scene s = wordScene("avh");
    s.bands = 5, s.header = 6210;
    std::string path = fx::WriteBandProduct(dir.path().string(), s, {1, 2, 3, 4, 5});
    View v(3);
    ProductWindowRequest q = requestFor(path, s, 5, {1, 0, 4, 3}, 3);
    std::snprintf(q.product.interleave, sizeof q.product.interleave, "BSQ");
    q.red = 4, q.green = 3, q.blue = 3;
    ASSERT_EQ(ReadProductWindow(q, v.Target()), 1);
    expectWindow(v, s, q, [](const fx::Scene& sc, int b, int r, int c) {
        // Band-file NOAA samples are scaled, truncated and kept to the low byte: for example, 512
        // gives 127.5 and then 127. A 10-bit word tops out at 1023, which gives 254.
        return static_cast<double>(static_cast<long long>(sc.word(b, r, c) * 255.0 / 1024.0) & 0xFF);
    });
    // Created after the first read, so it records only the failure below.
    ScriptedUi ui;
    fs::remove(dir.file("imagery5.avh"));
    EXPECT_EQ(ReadProductWindow(q, v.Target()), -1);
    // The file name and the text are joined with no separator.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"imagery5.avhFile not present"});
}

// Uses the full-resolution overload, where the source, the target buffers and the product layout
// are passed separately and the target reports what it filled.
TEST(ProductWindow, ThroughTheFullResolutionRecords) {
    TempDir dir;
    fx::Scene s;
    s.pixels = 10, s.lines = 9, s.bands = 4;
    std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    View v(4);
    fullres::Source source;
    source.path = path, source.extension = "t-3", source.cols = 10, source.rows = 9, source.bands = 4;
    source.redBand = 3, source.greenBand = 2, source.blueBand = 1;
    fullres::Target target;
    target.window = {6, 5, 10, 9};
    target.size = 4;
    target.rawRows = v.pointers.data();
    target.ranges = {v.bandMin, v.bandMax};
    CProductInfo product;
    std::snprintf(product.interleave, sizeof product.interleave, "BIL");
    product.recordLength = s.RecordLength(), product.leadRecords = s.topBorder;
    product.prefixBytes = static_cast<std::uint16_t>(s.prefix), product.suffixBytes = static_cast<std::uint16_t>(s.suffix);
    ASSERT_EQ(ReadProductWindow(source, target, product), 1);
    EXPECT_TRUE(target.valueRows);
    EXPECT_TRUE(target.rangesGathered);
    EXPECT_EQ(v.at(3, 3, 0), s.pixel(3, 8, 9));
    EXPECT_EQ(v.at(0, 0, 2), s.pixel(1, 5, 6));
    source.extension = "mrz";
    EXPECT_EQ(ReadProductWindow(source, target, product), 0);
}

}  // namespace
