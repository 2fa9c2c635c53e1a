// GeoTIFFs as GDAL writes them read here with the values GDAL reads: every codec this
// libtiff decodes, sparse files whose empty strips and tiles are not stored, and
// images far larger than any ratio of their file. Damaged ones still fail soundly.
#include "GdalFiles.h"
#include "TiffFixture.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tiffio.h>

namespace {

using sky::testing::TempDir;

// One sample type named both ways: bits and format for libtiff, gdalType for the GDAL type that
// PatchOnCanvas is given.
struct Kind {
    const char* name;
    std::uint16_t bits, format;
    const char* gdalType;
};
const Kind kU8{"byte", 8, SAMPLEFORMAT_UINT, "Byte"};
const Kind kU16{"16-bit", 16, SAMPLEFORMAT_UINT, "UInt16"};
const Kind kF32{"float", 32, SAMPLEFORMAT_IEEEFP, "Float32"};

// Builds a one-row-per-strip source whose every sample differs by band, row and column, so any
// misplaced sample shows up in a comparison.
fixture::TiffRecipe Source(const Kind& k, std::uint32_t cols, std::uint32_t rows, std::uint16_t bands) {
    fixture::TiffRecipe s;
    s.bits = k.bits;
    s.format = k.format;
    s.cols = cols;
    s.rows = rows;
    s.bands = bands;
    s.rowsPerStrip = 1;
    const bool real = k.format == SAMPLEFORMAT_IEEEFP;
    const int top = k.bits == 8 ? 256 : 60000;
    s.value = [real, top](int b, std::uint32_t r, std::uint32_t c) {
        // Band 1, row 1, column 2 gives 97 + 31 + 14 = 142, plus 1 is 143. Float samples become
        // 143 / 8 - 100 = -82.125.
        const double v = double((b * 97 + r * 31 + c * 7) % top) + 1;
        return real ? v / 8.0 - 100.0 : v;
    };
    return s;
}

// Returns 0 when stat fails, the same as an empty file.
std::uint64_t FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

// The three ways the suite reads rows, each gathered into one buffer of every pixel's
// samples together, row after row, as GDAL's BIP copy holds them.
struct ReadAll {
    std::vector<std::uint8_t> walk, reader, planes;
};

// Opens the file separately for each reading path, so no reader's state carries over into another.
// A reader that fails leaves its buffer empty, which can never equal GDAL's samples.
ReadAll ReadEveryRow(const std::string& path) {
    ReadAll all;
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) return all;
    const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
    if (!l.kind) return all;
    const std::size_t bytes = raster::BytesOf(*l.kind);
    const std::size_t pixelRow = std::size_t(l.cols) * l.bands * bytes;
    // With pixel-interleaved samples a row is copied whole. With separate planes each sample goes
    // to slot c * bands + plane, giving the same pixel-interleaved layout GDAL's copy has.
    const auto place = [&](std::vector<std::uint8_t>& out, int plane, std::uint32_t r, const std::uint8_t* samples) {
        if (!l.Separate()) {
            std::memcpy(out.data() + r * pixelRow, samples, pixelRow);
            return;
        }
        for (std::uint32_t c = 0; c < l.cols; ++c)
            std::memcpy(out.data() + r * pixelRow + (std::size_t(c) * l.bands + plane) * bytes, samples + c * bytes, bytes);
    };
    // The buffer is filled with 0xEE, so a row the walk never delivers stays visibly wrong instead
    // of matching zeros.
    all.walk.assign(pixelRow * l.rows, 0xEE);
    const auto result = raster::VisitTiffRows(tif.get(), l, nullptr, [&](int p, std::uint32_t r, const std::uint8_t* s) {
        place(all.walk, p, r, s);
        return true;
    }, true);
    if (result != raster::RowsResult::Done) all.walk.clear();

    raster::TiffPtr again = raster::OpenTiff(path, "r");
    raster::CTiffRowReader reader(again.get(), l);
    all.reader.assign(pixelRow * l.rows, 0xEE);
    bool read = true;
    for (std::uint32_t r = l.rows; read && r-- > 0;)  // bottom to top: every strip starts afresh
        read = reader.Read(r, all.reader.data() + r * pixelRow);
    if (!read) all.reader.clear();

    raster::TiffPtr third = raster::OpenTiff(path, "r");
    // CTiffPlaneRows is built from the handle and the path and reads one plane of one row per
    // call. Usable gates the whole loop.
    raster::CTiffPlaneRows rows(third.get(), path);
    all.planes.assign(pixelRow * l.rows, 0xEE);
    std::vector<std::uint8_t> row(rows.RowBytes());
    read = rows.Usable();
    for (std::uint32_t r = 0; read && r < l.rows; ++r)
        for (int p = 0; read && p < l.Planes(); ++p) {
            read = rows.Read(p, r, row.data());
            place(all.planes, p, r, row.data());
        }
    if (!read) all.planes.clear();
    return all;
}

// The GDAL copy is read first. A file that GDAL itself cannot read fails the test at once instead
// of being blamed on this reader.
void ExpectAsGdalReads(const std::string& path, const std::string& scratch, const std::string& name) {
    const auto gdal = fixture::gdal::Samples(path, scratch);
    ASSERT_TRUE(gdal) << name << ": GDAL cannot read its own file";
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    ASSERT_TRUE(tif) << name;
    const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
    // Checks that nothing about the file is refused, then that all three reading paths give bytes
    // equal to GDAL's.
    EXPECT_EQ(raster::ClaimedImageProblem(tif.get(), l), "") << name;
    EXPECT_EQ(raster::WalkRefusal(tif.get(), l), "") << name;
    const ReadAll all = ReadEveryRow(path);
    EXPECT_TRUE(all.walk == *gdal) << name << ": the walk of the rows";
    EXPECT_TRUE(all.reader == *gdal) << name << ": rows one at a time";
    EXPECT_TRUE(all.planes == *gdal) << name << ": rows plane by plane";
}

// Skips every test of the fixture when gdal-bin is missing. Each test gets a fresh TempDir.
class GdalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    }
    TempDir dir;
};

// Every codec GDAL writes with this libtiff, strips and tiles, samples of a pixel
// together or band by band, read as GDAL reads them.
TEST_F(GdalFiles, EveryCodecReadsAsGdalReadsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"ZSTD tiles", {"-co", "COMPRESS=ZSTD", "-co", "TILED=YES", "-co", "BLOCKXSIZE=32", "-co", "BLOCKYSIZE=16"}},
        {"ZSTD band planes with a predictor", {"-co", "COMPRESS=ZSTD", "-co", "PREDICTOR=2", "-co", "INTERLEAVE=BAND"}},
        {"LZMA strips", {"-co", "COMPRESS=LZMA", "-co", "BLOCKYSIZE=7"}},
        {"LERC tiles", {"-co", "COMPRESS=LERC", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16"}},
        {"LERC and ZSTD band tiles",
         {"-co", "COMPRESS=LERC_ZSTD", "-co", "TILED=YES", "-co", "INTERLEAVE=BAND", "-co", "BLOCKXSIZE=16",
          "-co", "BLOCKYSIZE=32"}},
        {"deflate strips", {"-co", "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=5"}},
        {"deflate band tiles", {"-co", "COMPRESS=DEFLATE", "-co", "TILED=YES", "-co", "INTERLEAVE=BAND"}},
        {"LZW strips", {"-co", "COMPRESS=LZW"}},
        {"PackBits tiles", {"-co", "COMPRESS=PACKBITS", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16"}},
    };
    // Every codec case runs for each of the three kinds on a 53 x 37 image with 2 bands, so edge
    // strips and tiles are only partly filled.
    for (const Kind& k : {kU8, kU16, kF32}) {
        const std::string source = dir.file(std::string(k.name) + ".tif");
        ASSERT_TRUE(fixture::writeTiff(source, Source(k, 53, 37, 2)));
        for (const Case& c : cases) {
            std::vector<std::string> options = c.options;
            // options[3] is the "PREDICTOR=2" entry of the predictor case. Float samples are given
            // "PREDICTOR=3" there instead.
            if (k.format == SAMPLEFORMAT_IEEEFP && std::string(c.name).find("predictor") != std::string::npos)
                options[3] = "PREDICTOR=3";
            const std::string name = std::string(c.name) + ", " + k.name;
            const std::string path = dir.file("gdal.tif");
            ::remove(path.c_str());
            ASSERT_TRUE(fixture::gdal::Translate(source, path, options)) << name;
            ExpectAsGdalReads(path, dir.file("gdal.bip"), name);
        }
    }
}

// GDAL's sparse files leave out the strips and tiles that hold only the no-data value
// (0 where none is declared): they read as that value, silently, as GDAL reads them.
TEST_F(GdalFiles, StripsAndTilesASparseFileLeavesOutReadAsNoData) {
    struct Case {
        const char* name;
        const Kind& kind;
        std::vector<std::string> options;
        const char* noData;  // of the canvas around the patch; "" for none
    };
    const Case cases[] = {
        {"tiles, no data declared", kU8, {"-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16"}, ""},
        {"strips, no data declared", kU16, {"-co", "BLOCKYSIZE=4"}, ""},
        {"deflate tiles, no data 7", kU8,
         {"-co", "COMPRESS=DEFLATE", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16"}, "7"},
        {"ZSTD band tiles, no data -9999.5", kF32,
         {"-co", "COMPRESS=ZSTD", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16"}, "-9999.5"},
        {"LZW strips, no data 65000", kU16, {"-co", "COMPRESS=LZW", "-co", "BLOCKYSIZE=3"}, "65000"},
    };
    for (const Case& c : cases) {
        const std::string patch = dir.file("patch.tif");
        ASSERT_TRUE(fixture::writeTiff(patch, Source(c.kind, 21, 13, 1)));
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-co", "SPARSE_OK=TRUE"});
        const std::string path = dir.file("sparse.tif");
        ASSERT_TRUE(fixture::gdal::PatchOnCanvas(patch, c.kind.gdalType, 21, 13, 97, 61, 40, 30, path, options, c.noData))
            << c.name;
        {
            raster::TiffPtr tif = raster::OpenTiff(path, "r");
            ASSERT_TRUE(tif) << c.name;
            const std::uint32_t count = TIFFIsTiled(tif.get()) ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
            std::uint32_t absent = 0;
            // A byte count of 0 marks a strip or tile that is not stored. The file must have some
            // missing and some stored for the case to test anything.
            for (std::uint32_t s = 0; s < count; ++s) absent += TIFFGetStrileByteCount(tif.get(), s) == 0;
            ASSERT_GT(absent, 0u) << c.name << ": GDAL stored every strip or tile";
            ASSERT_LT(absent, count) << c.name;
        }
        ExpectAsGdalReads(path, dir.file("sparse.bip"), c.name);
        // Segments of rows, as the display's windows read them.
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
        raster::CTiffSegmentReader segments(tif.get(), l);
        ASSERT_TRUE(segments.Usable()) << c.name;
        const auto gdal = fixture::gdal::Samples(path, dir.file("sparse.bip"));
        const std::size_t bytes = raster::BytesOf(*l.kind);
        std::vector<std::uint8_t> slice(10 * bytes);
        // The patch covers rows 30 to 42 and columns 40 to 60. Row 35, columns 35 to 44, crosses
        // from canvas into patch, while rows 0, 29 and 60 read only canvas from strips or tiles
        // that may be missing.
        for (std::uint32_t r : {0u, 29u, 35u, 60u}) {
            ASSERT_TRUE(segments.Read(r, 35, 10, 0, slice.data())) << c.name << " row " << r;
            // The image has one band, so row r, column 35 lies at (r * cols + 35) * bytes in
            // GDAL's copy.
            EXPECT_EQ(0, std::memcmp(slice.data(), gdal->data() + (std::size_t(r) * l.cols + 35) * bytes, slice.size()))
                << c.name << " row " << r;
        }
    }
}

// ZSTD packs an empty block into a few bytes: a mask of 20000 x 20000 pixels takes
// less than a 4096th of its image, and must open and read like any other.
TEST_F(GdalFiles, ImagesFarBeyondAnyRatioOfTheirFileOpenAndRead) {
    struct Case {
        const Kind& kind;
        std::uint32_t side;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {kU8, 20000, {"-co", "COMPRESS=ZSTD", "-co", "TILED=YES", "-co", "BLOCKXSIZE=1024", "-co", "BLOCKYSIZE=1024"}},
        {kF32, 10000, {"-co", "COMPRESS=ZSTD", "-co", "TILED=YES", "-co", "BLOCKXSIZE=1024", "-co", "BLOCKYSIZE=1024"}},
        {kU16, 12000, {"-co", "COMPRESS=LERC", "-co", "BLOCKYSIZE=50"}},
    };
    // Rows y - 1 and y + 100, and columns x - 1 and x + 100, lie just outside the 100 x 100 patch;
    // the others lie inside it.
    const std::uint32_t x = 3000, y = 7000;  // where the patch lies
    for (const Case& c : cases) {
        const std::string name = std::string(c.kind.name) + " " + std::to_string(c.side) + " " + c.options[1];
        const fixture::TiffRecipe recipe = Source(c.kind, 100, 100, 1);
        const std::string patch = dir.file("patch.tif");
        ASSERT_TRUE(fixture::writeTiff(patch, recipe));
        const std::string path = dir.file("mask.tif");
        ASSERT_TRUE(fixture::gdal::PatchOnCanvas(patch, c.kind.gdalType, 100, 100, c.side, c.side, x, y, path, c.options))
            << name;
        const std::uint64_t image = std::uint64_t(c.side) * c.side * (c.kind.bits / 8);
        // For the byte case the image is 20000 * 20000 = 400,000,000 bytes, so the file must stay
        // under about 97,656 bytes to pass this check.
        ASSERT_GT(image / FileBytes(path), 4096u) << name << ": the file is not small enough to show the fault";

        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif) << name;
        const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
        EXPECT_EQ(raster::ClaimedImageProblem(tif.get(), l), "") << name;
        EXPECT_EQ(raster::WalkRefusal(tif.get(), l), "") << name;
        raster::CTiffRowReader reader(tif.get(), l);
        ASSERT_TRUE(reader.Usable()) << name;
        raster::TiffPtr again = raster::OpenTiff(path, "r");
        raster::CTiffPlaneRows planes(again.get(), path);
        ASSERT_TRUE(planes.Usable()) << name;
        const std::size_t bytes = c.kind.bits / 8;
        std::vector<std::uint8_t> row(std::size_t(c.side) * bytes), other(row.size());
        // Both readers must return the same full row, including the rows just above and below the
        // patch.
        for (std::uint32_t r : {y - 1, y, y + 50, y + 99, y + 100}) {
            ASSERT_TRUE(reader.Read(r, row.data())) << name << " row " << r;
            ASSERT_TRUE(planes.Read(0, r, other.data())) << name << " row " << r;
            EXPECT_TRUE(row == other) << name << " row " << r;
            for (std::uint32_t col : {x - 1, x, x + 37, x + 99, x + 100}) {
                const bool inPatch = r >= y && r < y + 100 && col >= x && col < x + 100;
                // No no-data value is declared here, so everything outside the patch must read 0.
                const double expected = inPatch ? recipe.value(0, r - y, col - x) : 0.0;
                EXPECT_EQ(fixture::load(row.data() + col * bytes, c.kind.bits, c.kind.format), expected)
                    << name << " row " << r << " column " << col;
            }
        }
    }
}

}  // namespace
