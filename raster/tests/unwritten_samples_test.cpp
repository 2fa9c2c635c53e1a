// Samples that no decode writes (a JPEG block holding a smaller picture than the block)
// read as 0, as GDAL reads them, through every reader of the rows, whatever the heap
// held before: fresh blocks are filled with another byte for the whole run. Strips a
// codec decodes differently a row at a time and whole read alike everywhere too.
#include "SmallerJpegFixture.h"
#include "TiffBytes.h"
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

// Every pixel's samples together, row after row, as GDAL's BIP copy holds them: each
// sample in the host's byte order.
using Samples = std::vector<std::uint8_t>;

// What the reads below know of an image.
struct Shape {
    std::uint32_t cols, rows;
    std::uint16_t bands;
    std::size_t sampleBytes = 1;
};

Shape ShapeOf(const SmallerPictures& s) { return {s.cols, s.rows, s.bands, 1}; }

struct Opened {
    raster::TiffPtr tif;
    raster::TiffLayout layout;
    std::size_t sampleBytes = 0, pixelBytes = 0, rowBytes = 0;
};

Opened Open(const std::string& path) {
    Opened o;
    o.tif = raster::OpenTiff(path, "r");
    if (!o.tif) return o;
    o.layout = raster::TiffLayout::Read(o.tif.get());
    o.sampleBytes = o.layout.kind ? std::size_t(raster::BytesOf(*o.layout.kind)) : 1;
    o.pixelBytes = o.sampleBytes * o.layout.bands;
    o.rowBytes = std::size_t(o.layout.cols) * o.pixelBytes;
    return o;
}

// A row of one plane's samples (the one plane of a file whose pixels hold their samples
// together) put in its place among every pixel's samples.
void PutPlaneRow(const Opened& o, Samples& all, int plane, std::uint32_t r, const std::uint8_t* samples) {
    std::uint8_t* row = all.data() + r * o.rowBytes;
    if (!o.layout.Separate()) {
        std::memcpy(row, samples, o.rowBytes);
        return;
    }
    for (std::uint32_t c = 0; c < o.layout.cols; ++c)
        std::memcpy(row + c * o.pixelBytes + std::size_t(plane) * o.sampleBytes, samples + c * o.sampleBytes,
                    o.sampleBytes);
}

Samples ByWalk(const std::string& path) {
    Opened o = Open(path);
    Samples all(o.rowBytes * o.layout.rows, 0xEE);
    const auto result = raster::VisitTiffRows(o.tif.get(), o.layout, nullptr, [&](int p, std::uint32_t r, const std::uint8_t* s) {
        PutPlaneRow(o, all, p, r, s);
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

// Every plane of a row before the next row, as the tools read their bands.
Samples ByPlaneRows(const std::string& path) {
    Opened o = Open(path);
    raster::CTiffPlaneRows rows(o.tif.get(), path);
    Samples all(o.rowBytes * o.layout.rows, 0xEE), plane(rows.RowBytes());
    for (std::uint32_t r = 0; r < o.layout.rows; ++r)
        for (int p = 0; p < o.layout.Planes(); ++p) {
            if (!rows.Read(p, r, plane.data())) return {};
            PutPlaneRow(o, all, p, r, plane.data());
        }
    return all;
}

// Segments of 7 columns, as Alignor's windows read them, each row right to left.
Samples BySegments(const std::string& path) {
    Opened o = Open(path);
    raster::CTiffSegmentReader segments(o.tif.get(), o.layout);
    if (!segments.Usable()) return {};
    Samples all(o.rowBytes * o.layout.rows, 0xEE);
    const std::size_t unit = o.layout.Separate() ? o.sampleBytes : o.pixelBytes;
    Samples plane(o.layout.cols * unit);
    for (int p = 0; p < o.layout.Planes(); ++p)
        for (std::uint32_t r = 0; r < o.layout.rows; ++r) {
            for (std::uint32_t x = (o.layout.cols - 1) / 7 * 7;; x -= 7) {
                const std::uint32_t width = std::min<std::uint32_t>(7, o.layout.cols - x);
                if (!segments.Read(r, x, width, p, plane.data() + x * unit)) return {};
                if (x == 0) break;
            }
            PutPlaneRow(o, all, p, r, plane.data());
        }
    return all;
}

// The full-resolution window over the whole image, its first three bands (or its one
// band three times) shown.
Samples ByFullResWindow(const std::string& path, const Shape& s) {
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
            for (int b = 0; b < s.bands; ++b) {
                const auto value = std::uint32_t(raw[r][3 * c + b]);
                for (std::size_t k = 0; k < s.sampleBytes; ++k) all.push_back(std::uint8_t(value >> (8 * k)));
            }
    return all;
}

// Where two reads differ first, for the message.
std::string FirstDifference(const Samples& got, const Samples& expected, const Shape& s) {
    if (got.size() != expected.size()) return "read " + std::to_string(got.size()) + " bytes";
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) {
            const std::size_t sample = i / s.sampleBytes, pixel = sample / s.bands;
            return "row " + std::to_string(pixel / s.cols) + " column " + std::to_string(pixel % s.cols) + " band " +
                   std::to_string(sample % s.bands) + " byte " + std::to_string(i % s.sampleBytes) + " reads " +
                   std::to_string(got[i]) + ", not " + std::to_string(expected[i]);
        }
    return "";
}

// What every reader of the rows makes of a file.
struct Read {
    const char* reader;
    Samples samples;
};

std::vector<Read> ByEveryReader(const std::string& path, const Shape& s) {
    return {
        {"the walk of the rows", ByWalk(path)},
        {"rows top down", ByRowReader(path, false, raster::ReadOrder::Forward)},
        {"rows bottom up, told so", ByRowReader(path, true, raster::ReadOrder::Any)},
        {"rows bottom up, untold", ByRowReader(path, true, raster::ReadOrder::Forward)},
        {"one row a call", BySingleRows(path)},
        {"rows plane by plane", ByPlaneRows(path)},
        {"segments of rows", BySegments(path)},
        {"the full-resolution window", ByFullResWindow(path, s)},
    };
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

        const std::vector<Read> reads = ByEveryReader(path, ShapeOf(s));
        if (!fixture::gdal::Have()) {
            for (const auto& read : reads)
                EXPECT_EQ(FirstDifference(read.samples, walked, ShapeOf(s)), "") << name << ", " << read.reader;
            continue;
        }
        const auto gdal = fixture::GdalPictures(path, dir.file("smaller.bip"), s);
        ASSERT_TRUE(gdal) << name << ": GDAL cannot read it";
        for (const auto& read : reads)
            EXPECT_EQ(FirstDifference(read.samples, *gdal, ShapeOf(s)), "") << name << ", " << read.reader;
    }
}

// A JBIG stream claiming a larger image than its strip is refused before libjbig
// decodes what it claims (which took longer than the fuzzer's time-out), naming the
// strip and the size, through every reader. The header is read in the bit order
// libjbig sees: libtiff reverses a strip of the default fill order before it decodes,
// and read unreversed the second file's 8388608 x 254 pixels look like 65536 x 127,
// which its 1024 x 1024 strip could hold.
TEST_F(UnwrittenSamples, AJbigStreamClaimingMoreThanItsStripIsNotDecoded) {
    const struct {
        const char* file;
        const char* claim;
    } files[] = {{"jbig_stream_claiming_more_than_its_strip.tif", "a JBIG image of 973078592 x 16 pixels"},
                 {"jbig_default_fill_order_claiming_8388608x254.tif",
                  "strip 0 (rows 1 to 1024) holds a JBIG image of 8388608 x 254 pixels, 266338304 bytes decoded, more "
                  "than the 1048576 bytes its samples take"}};
    for (const auto& f : files) {
        const std::string path = sky::testing::sourcePath(std::string("tests/fuzz/regressions/geotiff/") + f.file);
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
            EXPECT_TRUE(read.read().empty()) << f.file << ", " << read.reader;
            EXPECT_NE(raster::LastTiffMessage().find(f.claim), std::string::npos)
                << f.file << ", " << read.reader << ": " << raster::LastTiffMessage();
        }
    }
}

// A plain 37 x 19 8-bit strip as libtiff writes JBIG (one bit a pixel of the image's
// width and height: libjbig decodes 95 of its 703 bytes) is decoded, not refused: the
// bytes it decodes read as GDAL reads them, the rest 0 through every reader.
TEST_F(UnwrittenSamples, APlainJbigStripDecodesWhatItHolds) {
    const std::string path = sky::testing::sourcePath("tests/fuzz/regressions/geotiff/jbig_plain_37x19.tif");
    const Shape shape{37, 19, 1};
    const Samples walked = ByWalk(path);
    ASSERT_EQ(walked.size(), 703u) << raster::LastTiffMessage();
    EXPECT_TRUE(std::any_of(walked.begin(), walked.begin() + 95, [](std::uint8_t v) { return v != 0; }));
    EXPECT_TRUE(std::all_of(walked.begin() + 95, walked.end(), [](std::uint8_t v) { return v == 0; }));
    for (const Read& read : ByEveryReader(path, shape)) EXPECT_EQ(FirstDifference(read.samples, walked, shape), "") << read.reader;
    if (!fixture::gdal::Have()) return;
    const auto gdal = fixture::gdal::Samples(path, dir.file("plain.bip"));
    ASSERT_TRUE(gdal && gdal->size() == 703u);
    EXPECT_TRUE(std::equal(walked.begin(), walked.begin() + 95, gdal->begin()));
}

// PackBits runs that cross the end of a row (damaged: libtiff's scanline decode warns
// "Discarding ... bytes" and goes on differently from a decode of the whole strip)
// read alike through every reader, as GDAL reads them: the whole strip's decode.
TEST_F(UnwrittenSamples, ADamagedPackBitsStripReadsAlikeThroughEveryReader) {
    const struct {
        const char* name;
        Shape shape;
        std::uint16_t planar, photometric;
    } cases[] = {
        {"8-bit grey", {7, 9, 1, 1}, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK},
        {"16-bit grey", {7, 9, 1, 2}, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK},
        {"8-bit RGB", {7, 9, 3, 1}, PLANARCONFIG_CONTIG, PHOTOMETRIC_RGB},
        {"8-bit RGB in planes", {7, 9, 3, 1}, PLANARCONFIG_SEPARATE, PHOTOMETRIC_RGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shape& s = c.shape;
        const std::uint32_t planes = c.planar == PLANARCONFIG_SEPARATE ? s.bands : 1;
        const std::size_t stripBytes = std::size_t(s.cols) * s.rows * s.sampleBytes * (s.bands / planes);
        // Runs of five of a byte and three bytes as they are, whatever the rows: the
        // plane's bytes are what a decode of the whole strip gives.
        std::string data;
        std::vector<std::uint32_t> offsets, counts;
        std::vector<Samples> planeBytes(planes);
        for (std::uint32_t p = 0; p < planes; ++p) {
            offsets.push_back(std::uint32_t(data.size()));
            for (std::size_t run = 0; planeBytes[p].size() < stripBytes; ++run) {
                const std::size_t length = std::min<std::size_t>(run % 2 ? 3 : 5, stripBytes - planeBytes[p].size());
                const auto value = std::uint8_t(17 + 29 * run + 61 * p);
                if (run % 2 == 0) {
                    data += char(1 - int(length));
                    data += char(value);
                    planeBytes[p].insert(planeBytes[p].end(), length, value);
                } else {
                    data += char(length - 1);
                    for (std::size_t k = 0; k < length; ++k) {
                        data += char(value + k);
                        planeBytes[p].push_back(std::uint8_t(value + k));
                    }
                }
            }
            counts.push_back(std::uint32_t(data.size()) - offsets.back());
        }
        Samples expected(stripBytes * planes);
        for (std::size_t i = 0; i < stripBytes; ++i)
            for (std::uint32_t p = 0; p < planes; ++p) {
                const std::size_t sample = i / s.sampleBytes;
                expected[(sample * planes + p) * s.sampleBytes + i % s.sampleBytes] = planeBytes[p][i];
            }
        const std::string path = dir.file("damaged.tif");
        sky::testing::writeFile(path, fixture::BuildTiff({{256, 4, {s.cols}}, {257, 4, {s.rows}},
                                                          {258, 3, std::vector<std::uint32_t>(s.bands, 8 * s.sampleBytes)},
                                                          {259, 3, {COMPRESSION_PACKBITS}}, {262, 3, {c.photometric}},
                                                          {273, 4, offsets}, {277, 3, {s.bands}}, {278, 4, {s.rows}},
                                                          {279, 4, counts}, {284, 3, {c.planar}}},
                                                         data));
        for (const Read& read : ByEveryReader(path, s)) EXPECT_EQ(FirstDifference(read.samples, expected, s), "") << read.reader;
        if (!fixture::gdal::Have()) continue;
        const auto gdal = fixture::gdal::Samples(path, dir.file("damaged.bip"));
        ASSERT_TRUE(gdal);
        EXPECT_EQ(FirstDifference(*gdal, expected, s), "") << "GDAL";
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
