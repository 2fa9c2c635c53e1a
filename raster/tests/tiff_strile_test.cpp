#include "TiffBytes.h"
#include "TiffFixture.h"

#include "platform/testing/PeakMemory.h"
#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <tiffio.h>

namespace {

using sky::testing::PeakGrowthBytes;

// What each reader of the core makes of one row: true when it was read.
struct Readers {
    explicit Readers(const std::string& path) : m_path(path) {}

    bool Walked(std::uint32_t row, std::vector<std::uint8_t>& out) {
        raster::TiffPtr tif = raster::OpenTiff(m_path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        bool seen = false;
        const auto result = raster::VisitTiffRows(
            tif.get(), layout, raster::RowSpan{row, row + 1}, nullptr,
            [&](int, std::uint32_t, const std::uint8_t* samples) {
                out.assign(samples, samples + out.size());
                seen = true;
                return true;
            },
            false);
        return seen && result == raster::RowsResult::Done;
    }
    bool RowReader(std::uint32_t row, std::vector<std::uint8_t>& out) {
        raster::TiffPtr tif = raster::OpenTiff(m_path, "r");
        raster::CTiffRowReader reader(tif.get(), raster::TiffLayout::Read(tif.get()));
        return reader.Read(row, out.data());
    }
    bool PlaneRows(std::uint32_t row, std::vector<std::uint8_t>& out) {
        raster::TiffPtr tif = raster::OpenTiff(m_path, "r");
        raster::CTiffPlaneRows rows(tif.get(), m_path);
        return rows.Read(0, row, out.data());
    }
    bool Segments(std::uint32_t row, std::vector<std::uint8_t>& out) {
        raster::TiffPtr tif = raster::OpenTiff(m_path, "r");
        raster::CTiffSegmentReader reader(tif.get(), raster::TiffLayout::Read(tif.get()));
        return reader.Read(row, 0, std::uint32_t(out.size()), 0, out.data());
    }

    using Read = bool (Readers::*)(std::uint32_t, std::vector<std::uint8_t>&);
    static constexpr std::pair<const char*, Read> kAll[] = {{"the row walk", &Readers::Walked},
                                                             {"the row reader", &Readers::RowReader},
                                                             {"the plane rows", &Readers::PlaneRows},
                                                             {"the segment reader", &Readers::Segments}};

private:
    std::string m_path;
};

// A BigTIFF whose second strip or tile lies at an offset near 2^63 or 2^64: no reader
// hands it to libtiff (whose sums of such an offset wrapped and wrote before its
// buffer); its rows fail with a message naming it, its rows, its offset and bytes and
// the file's size, and the rest of the image reads as written.
TEST(TiffStrileInFile, AStripOrTileBeyondTheFileIsNeverDecoded) {
    sky::testing::TempDir dir;
    const std::uint64_t near63 = (std::uint64_t(1) << 63) - 16, near64 = ~std::uint64_t(0) - 15;
    const struct {
        const char* name;
        bool tiled;
        std::uint16_t compression;
        std::uint64_t offset;
        std::uint32_t badRow, goodRow;
        const char* named;
    } cases[] = {
        {"plain strips", false, COMPRESSION_NONE, near63, 20, 40, "strip 1 (rows 17 to 32)"},
        {"deflated strips", false, COMPRESSION_ADOBE_DEFLATE, near63, 31, 15, "strip 1 (rows 17 to 32)"},
        {"deflated strips, an offset whose sum wraps", false, COMPRESSION_ADOBE_DEFLATE, near64, 16, 32,
         "strip 1 (rows 17 to 32)"},
        {"deflated tiles", true, COMPRESSION_ADOBE_DEFLATE, near63, 5, 50, "tile 1 (rows 1 to 32, columns 33 to 64)"},
        {"plain tiles", true, COMPRESSION_NONE, near63, 31, 32, "tile 1 (rows 1 to 32, columns 33 to 64)"},
        {"plain tiles, an offset whose sum wraps", true, COMPRESSION_NONE, near64, 0, 63,
         "tile 1 (rows 1 to 32, columns 33 to 64)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);  // u8
        s.cols = s.rows = 64;
        s.bigTiff = true;
        s.compression = c.compression;
        s.tiled = c.tiled;
        s.tileWidth = s.tileLength = 32;
        s.rowsPerStrip = 16;
        const std::string path = dir.file("beyond.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s));
        std::uint64_t bytes = 0;
        {
            raster::TiffPtr tif = raster::OpenTiff(path, "r");
            bytes = TIFFGetStrileByteCount(tif.get(), 1);
        }
        ASSERT_TRUE(fixture::SetStrileOffset(path, 1, c.offset));
        const std::string said = path + ": " + c.named + " lies beyond the end of the file: " + std::to_string(bytes) +
                                 " bytes at offset " + std::to_string(c.offset) + ", in a file of " +
                                 std::to_string(std::filesystem::file_size(path)) + " bytes";
        Readers readers(path);
        for (const auto& each : Readers::kAll) {
        const char* reader = each.first;
        const Readers::Read read = each.second;
            SCOPED_TRACE(reader);
            std::vector<std::uint8_t> row(s.cols, 0xAB);
            const unsigned errors = raster::TiffErrorCount();
            EXPECT_FALSE((readers.*read)(c.badRow, row));
            EXPECT_NE(raster::TiffErrorCount(), errors);
            EXPECT_EQ(raster::LastTiffMessage(), said);
            // Beside a tile that failed, a row holds its other tiles' samples and zeros.
            if (c.tiled && read != &Readers::Segments)
                for (std::uint32_t col = 0; col < s.cols; ++col)
                    ASSERT_EQ(row[col], col < 32 ? s.value(0, c.badRow, col) : 0) << "column " << col;
            ASSERT_TRUE((readers.*read)(c.goodRow, row));
            for (std::uint32_t col = 0; col < s.cols; ++col)
                ASSERT_EQ(row[col], s.value(0, c.goodRow, col)) << "column " << col;
        }
        // The same checks keep such a file from the tools: the rows lost are named, and
        // only those.
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        EXPECT_EQ(raster::MissingRowsText(tif.get(), raster::TiffLayout::Read(tif.get())),
                  c.tiled ? "rows 1 to 32" : "rows 17 to 32");
    }
}

// libtiff lengthens a table of offsets or of byte counts shorter than the image with
// entries of nothing, which would read as empty blocks: every reader refuses such a
// file, naming both numbers, and a strip beyond the shorter table is never read as
// no-data. Full tables with empty blocks (a sparse file) are read.
TEST(TiffStrileTables, ATableShorterThanTheImageIsRefused) {
    sky::testing::TempDir dir;
    // 3 bands in planes of 5 x 4 pixels in strips of 2 rows (6 strips of 10 bytes), or
    // 1 band of 32 x 32 in tiles of 16 x 16 (4 tiles of 256 bytes).
    const auto planes = [](std::vector<std::uint32_t> offsets, std::vector<std::uint32_t> bytes) {
        return fixture::BuildTiff({{256, 4, {5}}, {257, 4, {4}}, {258, 3, {8, 8, 8}}, {259, 3, {1}}, {262, 3, {1}},
                                   {273, 4, std::move(offsets)}, {277, 3, {3}}, {278, 4, {2}},
                                   {279, 4, std::move(bytes)}, {284, 3, {2}}},
                                  std::string(60, '\x11'));
    };
    const auto tiles = [](std::vector<std::uint32_t> offsets, std::vector<std::uint32_t> bytes) {
        return fixture::BuildTiff({{256, 4, {32}}, {257, 4, {32}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
                                   {277, 3, {1}}, {322, 4, {16}}, {323, 4, {16}}, {324, 4, std::move(offsets)},
                                   {325, 4, std::move(bytes)}},
                                  std::string(1024, '\x11'));
    };
    // 4 bands in planes of one strip each, one strip listed: libtiff cuts no strip of
    // planes into strips of its own, whatever the codec.
    const auto planesInOneStrip = [](std::uint16_t compression) {
        return fixture::BuildTiff({{256, 4, {5}}, {257, 4, {4}}, {258, 3, {8}}, {259, 3, {compression}},
                                   {262, 3, {1}}, {273, 4, {0}}, {277, 3, {4}}, {278, 4, {4}}, {279, 4, {20}},
                                   {284, 3, {2}}},
                                  std::string(20, '\x11'));
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;  // "" when the file is read
        std::uint32_t beyond;  // a strip or tile beyond the shorter table
    } cases[] = {
        {"3 strip byte counts of 6", planes({0, 10, 20, 30, 40, 50}, {10, 10, 10}),
         "its tags list 3 strip byte counts where its 3 bands, stored apart, need 6", 3},
        {"1 strip byte count of 6", planes({0, 10, 20, 30, 40, 50}, {10}),
         "its tags list 1 strip byte count where its 3 bands, stored apart, need 6", 1},
        {"2 strip offsets of 6", planes({0, 10}, {10, 10, 10, 10, 10, 10}),
         "its tags list 2 strips where its 3 bands, stored apart, need 6", 2},
        {"1 tile byte count of 4", tiles({0, 256, 512, 768}, {256}),
         "its tags list 1 tile byte count where its size needs 4", 1},
        {"3 tile offsets of 4", tiles({0, 256, 512}, {256, 256, 256, 256}),
         "its tags list 3 tiles where its size needs 4", 3},
        {"1 plain strip listed for 4 planes", planesInOneStrip(COMPRESSION_NONE),
         "its tags list 1 strip where its 4 bands, stored apart, need 4", 1},
        {"1 deflate strip listed for 4 planes", planesInOneStrip(COMPRESSION_ADOBE_DEFLATE),
         "its tags list 1 strip where its 4 bands, stored apart, need 4", 1},
        {"a sparse file: full tables, the last strip empty",
         planes({0, 10, 20, 30, 40, fixture::kNowhere}, {10, 10, 10, 10, 10, 0}), "", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("short.tif");
        sky::testing::writeFile(path, c.bytes);
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif) << raster::LastTiffMessage();
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        EXPECT_EQ(raster::ClaimedImageProblem(tif.get(), layout), c.problem);
        EXPECT_EQ(raster::WalkRefusal(tif.get(), layout), c.problem);
        const bool refused = *c.problem != '\0';
        Readers readers(path);
        for (const auto& [reader, read] : Readers::kAll) {
            SCOPED_TRACE(reader);
            // The row reader gathers the bands of a pixel; the others read one plane.
            std::vector<std::uint8_t> row(std::size_t(layout.cols) * (read == &Readers::RowReader ? layout.bands : 1));
            EXPECT_EQ((readers.*read)(0, row), !refused);
        }
        if (!refused) continue;
        // Readers that take the file without these checks fail at the strip or tile
        // beyond the table, never reading it as an empty block.
        raster::CTiffStriles striles(tif.get());
        std::vector<std::uint8_t> unit(1024, 0xAB);
        const unsigned errors = raster::TiffErrorCount();
        EXPECT_EQ(striles.ReadEncoded(c.beyond, unit.data(), std::int64_t(unit.size())), -1);
        EXPECT_NE(raster::TiffErrorCount(), errors);
        EXPECT_NE(raster::LastTiffMessage().find("is not in the file's table of"), std::string::npos)
            << raster::LastTiffMessage();
        EXPECT_NE(raster::MissingRowsText(tif.get(), layout), "");
    }
}

// A strip of the second band of a band-separate file is named with its band.
TEST(TiffStrileInFile, AStripOfABandIsNamedWithItsBand) {
    sky::testing::TempDir dir;
    fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);
    s.cols = s.rows = 64;
    s.bands = 2;
    s.planar = PLANARCONFIG_SEPARATE;
    s.bigTiff = true;
    s.rowsPerStrip = 32;
    const std::string path = dir.file("bands.tif");
    ASSERT_TRUE(fixture::writeTiff(path, s));
    ASSERT_TRUE(fixture::SetStrileOffset(path, 3, std::uint64_t(1) << 62));
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    raster::CTiffPlaneRows rows(tif.get(), path);
    std::vector<std::uint8_t> row(s.cols);
    EXPECT_TRUE(rows.Read(1, 31, row.data()));
    EXPECT_FALSE(rows.Read(1, 32, row.data()));
    const std::string said = raster::LastTiffMessage();
    EXPECT_EQ(said.rfind(path + ": strip 3 (rows 33 to 64 of band 2) lies beyond the end of the file: ", 0), 0u)
        << said;
    EXPECT_EQ(raster::MissingRowsText(tif.get(), rows.Layout()), "rows 33 to 64 of band 2");
}

// A file cut short after it was opened: libtiff's read error names no place of its
// own (its "scanline 4294967295" is left out); the strip is named with its true rows.
TEST(TiffStrileInFile, AReadErrorNamesTheTrueRows) {
    sky::testing::TempDir dir;
    fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);
    s.cols = s.rows = 64;
    s.rowsPerStrip = 16;
    s.tiled = false;
    const std::string path = dir.file("shrinking.tif");
    ASSERT_TRUE(fixture::writeTiff(path, s));
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    raster::CTiffRowReader reader(tif.get(), raster::TiffLayout::Read(tif.get()));
    ASSERT_TRUE(reader.Usable());
    std::filesystem::resize_file(path, TIFFGetStrileOffset(tif.get(), 2) + 10);
    std::vector<std::uint8_t> row(s.cols);
    EXPECT_FALSE(reader.Read(40, row.data()));
    const std::string said = raster::LastTiffMessage();
    EXPECT_EQ(said.find("4294967295"), std::string::npos) << said;
    EXPECT_NE(said.find("strip 2 (rows 33 to 48)"), std::string::npos) << said;
}

// 200 bytes claiming one LERC tile of 16384 x 16384 16-bit samples (512 MB): every
// reader fails at once with libtiff's reason, and none takes memory for the tile or
// its rows before a decode writes them (they took 1 GB, each zeroed, before).
TEST(TiffTileMemory, AJunkTileCostsLittleUntilItDecodes) {
    if (!TIFFIsCODECConfigured(COMPRESSION_LERC)) GTEST_SKIP() << "this libtiff has no LERC";
    sky::testing::TempDir dir;
    const std::string path = dir.file("lerc.tif");
    sky::testing::writeFile(path, fixture::BuildTiff({{256, 4, {16384}}, {257, 4, {16384}}, {258, 3, {16}},
                                                      {259, 3, {COMPRESSION_LERC}}, {262, 3, {1}}, {277, 3, {1}},
                                                      {322, 4, {16384}}, {323, 4, {16384}}, {324, 4, {0}},
                                                      {325, 4, {200}}},
                                                     std::string(200, '\x5A')));
    Readers readers(path);
    for (const auto& each : Readers::kAll) {
        const char* reader = each.first;
        const Readers::Read read = each.second;
        SCOPED_TRACE(reader);
        std::vector<std::uint8_t> row(16384 * 2, 0xAB);
        bool got = true;
        const std::uint64_t growth = PeakGrowthBytes([&] { got = (readers.*read)(16383, row); });
        EXPECT_FALSE(got);
        EXPECT_NE(raster::LastTiffMessage().find("lerc_getBlobInfo() failed"), std::string::npos)
            << raster::LastTiffMessage();
        EXPECT_LT(growth, std::uint64_t(200) << 20);
        if (read != &Readers::Segments) EXPECT_EQ(row, std::vector<std::uint8_t>(row.size(), 0));
    }
}

// A deflated strip of 60 MB claimed by 16 KB of junk, one band or three in planes,
// read from its last row up as a pass read bottom to top: the rows kept for the reads
// above take memory only as they are decoded, and none decodes.
TEST(TiffStripMemory, RowsKeptForReadsUpwardsCostOnlyWhatDecodes) {
    sky::testing::TempDir dir;
    for (std::uint16_t bands : {1, 3}) {
        SCOPED_TRACE(std::to_string(bands) + " bands");
        const std::uint32_t cols = 4096, rows = 15000;
        std::vector<std::uint32_t> offsets, bytes;
        for (std::uint32_t b = 0; b < bands; ++b) {
            offsets.push_back(b * 16384);
            bytes.push_back(16384);
        }
        const std::string path = dir.file("junk.tif");
        sky::testing::writeFile(
            path, fixture::BuildTiff({{256, 4, {cols}}, {257, 4, {rows}}, {258, 3, std::vector<std::uint32_t>(bands, 8)},
                                      {259, 3, {COMPRESSION_ADOBE_DEFLATE}}, {262, 3, {1}}, {273, 4, offsets},
                                      {277, 3, {bands}}, {278, 4, {rows}}, {279, 4, bytes}, {284, 3, {2}}},
                                     std::string(16384 * bands, '\x11')));
        Readers readers(path);
        for (const auto& each : Readers::kAll) {
            SCOPED_TRACE(each.first);
            const Readers::Read read = each.second;
            std::vector<std::uint8_t> row(std::size_t(cols) * (read == &Readers::RowReader ? bands : 1));
            bool got = true;
            const std::uint64_t growth = PeakGrowthBytes([&] {
                for (std::uint32_t r = rows; r-- > rows - 3;) got = got && (readers.*read)(r, row);
            });
            EXPECT_FALSE(got);
            EXPECT_LT(growth, std::uint64_t(16) << 20);
        }
    }
}

// A file open for reading is asked its size once, with its handle: readers made row
// by row no longer cost a stat a row. One open for update is asked each time, as it
// may grow.
TEST(TiffFileSize, TakenOncePerFileOpenForReading) {
    sky::testing::TempDir dir;
    const std::string path = dir.file("plain.tif");
    const std::string bytes = fixture::BuildPlainTiff(fixture::PlainImage{});
    sky::testing::writeFile(path, bytes);
    const auto grow = [&] { std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'x'); };
    raster::TiffPtr reading = raster::OpenTiff(path, "r");
    raster::TiffPtr updating = raster::OpenTiff(path, "r+");
    ASSERT_TRUE(reading && updating);
    EXPECT_EQ(raster::TiffFileBytes(reading.get()), bytes.size());
    EXPECT_EQ(raster::TiffFileBytes(updating.get()), bytes.size());
    grow();
    EXPECT_EQ(raster::TiffFileBytes(reading.get()), bytes.size());
    EXPECT_EQ(raster::TiffFileBytes(updating.get()), bytes.size() + 100);
    EXPECT_EQ(raster::TiffFileBytes(raster::OpenTiff(path, "r").get()), bytes.size() + 100);
}

// A sparse file of 170 bytes whose one ZSTD tile of 23168 x 23168 bytes is left out:
// its rows read as zeros without the tile's 512 MB being written.
TEST(TiffTileMemory, AnAbsentTileOfZerosCostsLittle) {
    sky::testing::TempDir dir;
    const std::string path = dir.file("sparse.tif");
    sky::testing::writeFile(path, fixture::BuildTiff({{256, 4, {23168}}, {257, 4, {23168}}, {258, 3, {8}},
                                                      {259, 3, {COMPRESSION_ZSTD}}, {262, 3, {1}}, {277, 3, {1}},
                                                      {322, 4, {23168}}, {323, 4, {23168}}, {324, 4, {fixture::kNowhere}},
                                                      {325, 4, {0}}},
                                                     ""));
    Readers readers(path);
    for (const auto& each : Readers::kAll) {
        SCOPED_TRACE(each.first);
        std::vector<std::uint8_t> row(23168, 0xAB);
        bool got = false;
        const std::uint64_t growth = PeakGrowthBytes([&] { got = (readers.*each.second)(23000, row); });
        EXPECT_TRUE(got) << raster::LastTiffMessage();
        EXPECT_EQ(row, std::vector<std::uint8_t>(row.size(), 0));
        EXPECT_LT(growth, std::uint64_t(100) << 20);
    }
}

// One ZSTD tile as wide as the image is decoded straight into the rows served: its
// rows read as written while the memory held stays near the tile's own size, not
// twice it.
TEST(TiffTileMemory, ATileAsWideAsTheImageIsDecodedOnce) {
    if (!TIFFIsCODECConfigured(COMPRESSION_ZSTD)) GTEST_SKIP() << "this libtiff has no ZSTD";
    sky::testing::TempDir dir;
    const std::uint32_t side = 8192;  // 64 MB in one tile
    const auto value = [](std::uint32_t r, std::uint32_t c) { return std::uint8_t((r / 3 + c) % 253); };
    const std::string path = dir.file("zstd.tif");
    {
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);
        s.cols = s.rows = s.tileWidth = s.tileLength = side;
        s.tiled = true;
        s.compression = COMPRESSION_ZSTD;
        raster::TiffPtr tif = raster::OpenTiff(path, "w");
        fixture::setTags(tif.get(), s);
        std::vector<std::uint8_t> tile(std::size_t(side) * side);
        for (std::uint32_t r = 0; r < side; ++r)
            for (std::uint32_t c = 0; c < side; ++c) tile[std::size_t(r) * side + c] = value(r, c);
        ASSERT_EQ(TIFFWriteEncodedTile(tif.get(), 0, tile.data(), tmsize_t(tile.size())), tmsize_t(tile.size()));
    }
    Readers readers(path);
    for (const auto& each : Readers::kAll) {
        const char* reader = each.first;
        const Readers::Read read = each.second;
        if (read == &Readers::Segments) continue;  // it keeps the tile itself, not rows
        SCOPED_TRACE(reader);
        std::vector<std::uint8_t> row(side);
        bool got = false;
        const std::uint64_t growth = PeakGrowthBytes([&] { got = (readers.*read)(5000, row); });
        ASSERT_TRUE(got);
        for (std::uint32_t col = 0; col < side; ++col) ASSERT_EQ(row[col], value(5000, col)) << col;
        EXPECT_LT(growth, std::uint64_t(96) << 20);
    }
}

}  // namespace
