// Samples that no decode writes (a JPEG block holding a smaller picture than the block)
// read as 0, as GDAL reads them, through every reader of the rows, whatever the heap
// held before: fresh blocks are filled with another byte for the whole run.
#include "SmallerJpegFixture.h"
#include "TiffFixture.h"

#include "platform/testing/TempDir.h"
#include "raster/core/FullResReaders.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using fixture::SmallerPictures;
using sky::testing::TempDir;

// Every pixel's samples together, row after row, as GDAL's BIP copy holds them.
using Samples = std::vector<std::uint8_t>;

struct Opened {
    raster::TiffPtr tif;
    raster::TiffLayout layout;
    std::size_t rowBytes = 0;
};

Opened Open(const std::string& path) {
    Opened o;
    o.tif = raster::OpenTiff(path, "r");
    if (!o.tif) return o;
    o.layout = raster::TiffLayout::Read(o.tif.get());
    o.rowBytes = std::size_t(o.layout.cols) * o.layout.bands;
    return o;
}

Samples ByWalk(const std::string& path) {
    Opened o = Open(path);
    Samples all(o.rowBytes * o.layout.rows, 0xEE);
    const auto result = raster::VisitTiffRows(o.tif.get(), o.layout, nullptr, [&](int, std::uint32_t r, const std::uint8_t* s) {
        std::memcpy(all.data() + r * o.rowBytes, s, o.rowBytes);
        return true;
    }, true);
    return result == raster::RowsResult::Done ? all : Samples();
}

// Rows one at a time, top down and bottom up (every block then decoded afresh into a
// buffer that held the block below), through a reader told the order is forward and
// through one told it is any.
Samples ByRowReader(const std::string& path, bool upwards, raster::ReadOrder order) {
    Opened o = Open(path);
    raster::CTiffRowReader reader(o.tif.get(), o.layout, order);
    Samples all(o.rowBytes * o.layout.rows, 0xEE);
    for (std::uint32_t i = 0; i < o.layout.rows; ++i) {
        const std::uint32_t r = upwards ? o.layout.rows - 1 - i : i;
        if (!reader.Read(r, all.data() + r * o.rowBytes)) return {};
    }
    return all;
}

Samples BySingleRows(const std::string& path) {
    Opened o = Open(path);
    Samples all(o.rowBytes * o.layout.rows, 0xEE);
    for (std::uint32_t r = 0; r < o.layout.rows; ++r)
        if (!raster::ReadTiffRow(o.tif.get(), o.layout, r, all.data() + r * o.rowBytes)) return {};
    return all;
}

Samples ByPlaneRows(const std::string& path) {
    Opened o = Open(path);
    raster::CTiffPlaneRows rows(o.tif.get(), path);
    Samples all(o.rowBytes * o.layout.rows, 0xEE);
    for (std::uint32_t r = 0; r < o.layout.rows; ++r)
        if (!rows.Read(0, r, all.data() + r * o.rowBytes)) return {};
    return all;
}

// Segments of 7 columns, as Alignor's windows read them, each row right to left.
Samples BySegments(const std::string& path) {
    Opened o = Open(path);
    raster::CTiffSegmentReader segments(o.tif.get(), o.layout);
    if (!segments.Usable()) return {};
    Samples all(o.rowBytes * o.layout.rows, 0xEE);
    const std::uint32_t bands = o.layout.bands;
    for (std::uint32_t r = 0; r < o.layout.rows; ++r)
        for (std::uint32_t x = (o.layout.cols - 1) / 7 * 7;; x -= 7) {
            const std::uint32_t width = std::min<std::uint32_t>(7, o.layout.cols - x);
            if (!segments.Read(r, x, width, 0, all.data() + (std::size_t(r) * o.layout.cols + x) * bands)) return {};
            if (x == 0) break;
        }
    return all;
}

// The full-resolution window over the whole image, its first three bands (or its one
// band three times) shown.
Samples ByFullResWindow(const std::string& path, const SmallerPictures& s) {
    const int side = int(std::max(s.cols, s.rows));
    std::vector<std::vector<std::uint8_t>> rgb(side, std::vector<std::uint8_t>(3 * side));
    std::vector<std::vector<float>> raw(side, std::vector<float>(3 * side, -1.0f));
    std::vector<std::uint8_t*> rgbRows;
    std::vector<float*> rawRows;
    for (auto& r : rgb) rgbRows.push_back(r.data());
    for (auto& r : raw) rawRows.push_back(r.data());
    std::vector<double> low(fullres::kMaxBands, fullres::kNoMinimum), high(fullres::kMaxBands, fullres::kNoMaximum);
    fullres::Source src;
    src.path = path;
    src.extension = "tif";
    src.cols = int(s.cols);
    src.rows = int(s.rows);
    src.bands = s.bands;
    if (s.bands == 1) src.redBand = src.greenBand = src.blueBand = 0;
    fullres::Target dst;
    dst.window = {0, 0, int(s.cols), int(s.rows)};
    dst.size = side;
    dst.rgbRows = rgbRows.data();
    dst.rawRows = rawRows.data();
    dst.ranges.min = low.data();
    dst.ranges.max = high.data();
    if (fullres::ReadGeoTiff(src, dst) != 1) return {};
    Samples all;
    for (std::uint32_t r = 0; r < s.rows; ++r)
        for (std::uint32_t c = 0; c < s.cols; ++c)
            for (int b = 0; b < s.bands; ++b) all.push_back(std::uint8_t(raw[r][3 * c + b]));
    return all;
}

// Where two reads differ first, for the message.
std::string FirstDifference(const Samples& got, const Samples& expected, const SmallerPictures& s) {
    if (got.size() != expected.size()) return "read " + std::to_string(got.size()) + " samples";
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) {
            const std::size_t pixel = i / s.bands;
            return "row " + std::to_string(pixel / s.cols) + " column " + std::to_string(pixel % s.cols) + " band " +
                   std::to_string(i % s.bands) + " reads " + std::to_string(got[i]) + ", not " +
                   std::to_string(expected[i]);
        }
    return "";
}

class UnwrittenSamples : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fill.Active()) << "fresh heap blocks would read as 0 anyway"; }
    fixture::FreshHeapFill fill;
    TempDir dir;
};

TEST_F(UnwrittenSamples, ReadAsZeroThroughEveryReaderAsGdalReadsThem) {
    struct Case {
        const SmallerPictures& s;
        const char* regression;  // the fuzz regression of this layout, read as it is; or made here
    };
    // JBIG decodes what its stream holds, an eighth of the strip here (42 2/3 pixels),
    // warns and reports success.
    static const SmallerPictures jbig = {"64 x 16 colour JBIG strip", 64, 16, 3, false, 64, 16, 43, 1};
    std::vector<Case> cases = {{fixture::kSmallerPictures[0], "jpeg_tiles_smaller_picture_37x19.tif"},
                               {fixture::kSmallerPictures[1], "jpeg_strip_narrower_picture_37x19.tif"},
                               {fixture::kSmallerPictures[4], "jpeg_strip_of_19_rows_holding_1.tif"},
                               {jbig, "jbig_strip_decodes_an_eighth_3band.tif"}};
    for (const SmallerPictures& s : fixture::kSmallerPictures) cases.push_back({s, nullptr});
    for (const Case& c : cases) {
        const SmallerPictures& s = c.s;
        const std::string name = c.regression ? c.regression : s.name;
        const std::string path =
            c.regression ? sky::testing::sourcePath(std::string("tests/fuzz/regressions/geotiff/") + c.regression)
                         : dir.file("smaller.tif");
        if (!c.regression) ASSERT_TRUE(fixture::WriteSmallerPictures(path, s)) << name;

        // What the file holds: pictures that cover only part of their blocks.
        const Samples walked = ByWalk(path);
        ASSERT_EQ(walked.size(), std::size_t(s.cols) * s.rows * s.bands) << name;
        std::size_t outside = 0, nonZeroOutside = 0, nonZeroInside = 0;
        for (std::size_t i = 0; i < walked.size(); ++i) {
            const std::size_t pixel = i / s.bands;
            if (fixture::InPicture(s, std::uint32_t(pixel / s.cols), std::uint32_t(pixel % s.cols))) {
                nonZeroInside += walked[i] != 0;
            } else {
                ++outside;
                nonZeroOutside += walked[i] != 0;
            }
        }
        ASSERT_GT(outside, 0u) << name;
        ASSERT_GT(nonZeroInside, 0u) << name << ": the pictures did not decode";
        EXPECT_EQ(nonZeroOutside, 0u) << name << ": of the " << outside << " samples outside the pictures";

        const struct {
            const char* reader;
            Samples samples;
        } reads[] = {
            {"the walk of the rows", walked},
            {"rows top down", ByRowReader(path, false, raster::ReadOrder::Forward)},
            {"rows bottom up, told so", ByRowReader(path, true, raster::ReadOrder::Any)},
            {"rows bottom up, untold", ByRowReader(path, true, raster::ReadOrder::Forward)},
            {"one row a call", BySingleRows(path)},
            {"rows plane by plane", ByPlaneRows(path)},
            {"segments of rows", BySegments(path)},
            {"the full-resolution window", ByFullResWindow(path, s)},
        };
        if (!fixture::gdal::Have()) {
            for (const auto& read : reads)
                EXPECT_EQ(FirstDifference(read.samples, walked, s), "") << name << ", " << read.reader;
            continue;
        }
        const auto gdal = fixture::GdalPictures(path, dir.file("smaller.bip"), s);
        ASSERT_TRUE(gdal) << name << ": GDAL cannot read it";
        for (const auto& read : reads)
            EXPECT_EQ(FirstDifference(read.samples, *gdal, s), "") << name << ", " << read.reader;
    }
}

// A JBIG stream claiming a larger image than its strip is refused before libjbig
// decodes what it claims (which took longer than the fuzzer's time-out), naming the
// strip and the size, through every reader.
TEST_F(UnwrittenSamples, AJbigStreamClaimingMoreThanItsStripIsNotDecoded) {
    const std::string path =
        sky::testing::sourcePath("tests/fuzz/regressions/geotiff/jbig_stream_claiming_more_than_its_strip.tif");
    const struct {
        const char* reader;
        std::function<Samples()> read;
    } reads[] = {
        {"the walk of the rows", [&] { return ByWalk(path); }},
        {"rows bottom up", [&] { return ByRowReader(path, true, raster::ReadOrder::Any); }},
        {"rows plane by plane", [&] { return ByPlaneRows(path); }},
        {"segments of rows", [&] { return BySegments(path); }},
    };
    for (const auto& read : reads) {
        EXPECT_TRUE(read.read().empty()) << read.reader;
        EXPECT_NE(raster::LastTiffMessage().find("holds a JBIG image of"), std::string::npos)
            << read.reader << ": " << raster::LastTiffMessage();
    }
}

// The codecs read without a clear before they decode, handed a whole stream of a smaller
// block, fail rather than leave part of the block unwritten; JPEG does not.
TEST_F(UnwrittenSamples, EveryOtherCodecFillsItsBlockOrFails) {
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    fixture::TiffRecipe recipe;
    recipe.cols = recipe.rows = 64;
    recipe.bands = 3;
    recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 40 + r * 3 + c * 5) % 256); };
    const std::string source = dir.file("source.tif");
    ASSERT_TRUE(fixture::writeTiff(source, recipe));
    for (const char* codec : {"DEFLATE", "ZSTD", "LZMA", "LZW", "PACKBITS", "LERC", "WEBP", "JPEG"}) {
        SCOPED_TRACE(codec);
        const auto tiled = [&](const std::string& name, int side) {
            const std::string path = dir.file(name);
            ::remove(path.c_str());
            const std::string size = std::to_string(side);
            EXPECT_TRUE(fixture::gdal::Translate(source, path, {"-co", std::string("COMPRESS=") + codec, "-co", "TILED=YES",
                                                                "-co", "BLOCKXSIZE=" + size, "-co", "BLOCKYSIZE=" + size}));
            return raster::OpenTiff(path, "r");
        };
        raster::TiffPtr small = tiled("small.tif", 16), large = tiled("large.tif", 32);
        ASSERT_TRUE(small && large);
        std::vector<std::uint8_t> stream(std::size_t(TIFFGetStrileByteCount(small.get(), 0)));
        ASSERT_EQ(TIFFReadRawTile(small.get(), 0, stream.data(), tmsize_t(stream.size())), tmsize_t(stream.size()));
        // Decoded twice, into buffers holding different bytes: what differs was not written.
        const std::size_t bytes = std::size_t(TIFFTileSize(large.get()));
        std::vector<std::uint8_t> first(bytes, 0xBE), second(bytes, 0x41), again = stream;
        const int decoded = TIFFReadFromUserBuffer(large.get(), 0, stream.data(), tmsize_t(stream.size()), first.data(),
                                                   tmsize_t(bytes));
        TIFFReadFromUserBuffer(large.get(), 0, again.data(), tmsize_t(again.size()), second.data(), tmsize_t(bytes));
        const bool unwritten = first != second;
        if (std::string(codec) == "JPEG")
            EXPECT_TRUE(decoded && unwritten) << "JPEG no longer leaves a smaller picture's block partly unwritten";
        else
            EXPECT_FALSE(decoded && unwritten);
    }
}

}  // namespace
