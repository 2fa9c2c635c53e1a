#include "TiffBytes.h"
#include "TiffFixture.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"
#include "raster/core/TiffStriles.h"

#include <gtest/gtest.h>
#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include <tiffio.h>

namespace {

// Bytes this process has read from files so far (the kernel's count), when it is told.
std::optional<std::uint64_t> BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return std::nullopt;
}

// Rows asked for bottom to top come out with each pixel's samples together, whatever
// the file's organisation.
TEST(TiffRowInAnyOrder, EveryLayoutBottomToTop) {
    sky::testing::TempDir dir;
    for (const fixture::Layout& l : fixture::kLayouts) {
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
        fixture::applyLayout(s, l);
        s.cols = 37;
        s.rows = 21;
        s.bands = 3;
        const std::string path = dir.file("image.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s)) << l.name;
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        std::vector<std::uint8_t> row(std::size_t(s.cols) * s.bands * 2);
        for (std::uint32_t r = s.rows; r-- > 0;) {
            ASSERT_TRUE(raster::ReadTiffRow(tif.get(), layout, r, row.data())) << l.name << " row " << r;
            for (std::uint32_t c = 0; c < s.cols; ++c)
                for (int b = 0; b < s.bands; ++b)
                    ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), c * s.bands + b), s.value(b, r, c))
                        << l.name << " row " << r << " column " << c << " band " << b;
        }
        EXPECT_FALSE(raster::ReadTiffRow(tif.get(), layout, s.rows, row.data())) << l.name;
    }
}

// Orders a caller may ask rows in: down, up, and jumping back and forth across strips.
std::vector<std::uint32_t> RowOrder(int order, std::uint32_t rows) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < rows; ++i) out.push_back(order == 1 ? rows - 1 - i : i);
    if (order == 2)
        for (std::uint32_t i = 0; i < rows; ++i) out[i] = (i * 7 + 3) % rows;  // 7 and 41 share no factor
    return out;
}

// A kept reader gives the same rows as the file holds in every layout and order,
// including compressed strips of several rows read backwards and with the strips
// kept or not.
TEST(TiffRowReader, EveryLayoutEveryOrder) {
    sky::testing::TempDir dir;
    for (const fixture::Layout& l : fixture::kLayouts)
        for (int order = 0; order < 3; ++order)
            for (raster::ReadOrder told : {raster::ReadOrder::Forward, raster::ReadOrder::Any}) {
                fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
                fixture::applyLayout(s, l);
                s.cols = 37;
                s.rows = 41;
                s.bands = 3;
                const std::string path = dir.file("image.tif");
                ASSERT_TRUE(fixture::writeTiff(path, s)) << l.name;
                raster::TiffPtr tif = raster::OpenTiff(path, "r");
                raster::CTiffRowReader reader(tif.get(), raster::TiffLayout::Read(tif.get()), told);
                ASSERT_TRUE(reader.Usable()) << l.name;
                std::vector<std::uint8_t> row(std::size_t(s.cols) * s.bands * 2);
                for (std::uint32_t r : RowOrder(order, s.rows)) {
                    ASSERT_TRUE(reader.Read(r, row.data())) << l.name << " order " << order << " row " << r;
                    for (std::uint32_t c = 0; c < s.cols; ++c)
                        for (int b = 0; b < s.bands; ++b)
                            ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), c * s.bands + b), s.value(b, r, c))
                                << l.name << " order " << order << " told any " << (told == raster::ReadOrder::Any)
                                << " row " << r;
                }
                EXPECT_FALSE(reader.Read(s.rows, row.data())) << l.name;
            }
}

// Rows of uncompressed strips are read at their place in the file: in any order and
// either byte order they are what libtiff's own scanline read gives, samples of a pixel
// together or in planes, and so is any part of a row; a row past a strip's stored
// bytes fails, naming the strip, and so does any part of it, while the rows before it
// read.
TEST(TiffStriles, RowsOfUncompressedStripsAsLibtiffReadsThem) {
    sky::testing::TempDir dir;
    for (const fixture::Kind& kind : fixture::kKinds)
        for (bool bigEndian : {false, true})
            for (std::uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
                SCOPED_TRACE(std::string(kind.name) + (bigEndian ? ", big-endian" : ", little-endian") +
                             (planar == PLANARCONFIG_SEPARATE ? ", planes" : ", together"));
                fixture::TiffRecipe s = fixture::recipeOf(kind);
                s.cols = 13;
                s.rows = 23;
                s.bands = 3;
                s.planar = planar;
                s.bigEndian = bigEndian;
                s.rowsPerStrip = 5;
                const std::string path = dir.file("plain.tif");
                ASSERT_TRUE(fixture::writeTiff(path, s));
                raster::TiffPtr tif = raster::OpenTiff(path, "r");
                TIFF* libtiff = TIFFOpen(path.c_str(), "r");
                ASSERT_TRUE(tif && libtiff);
                raster::CTiffStriles striles(tif.get());
                const std::size_t bytes = std::size_t(TIFFScanlineSize(libtiff));
                std::vector<std::uint8_t> ours(bytes), theirs(bytes);
                const std::uint16_t planes = planar == PLANARCONFIG_SEPARATE ? 3 : 1;
                for (std::uint32_t i = 0; i < s.rows * planes; ++i) {
                    const std::uint32_t r = (i * 7 + 3) % s.rows;
                    const auto p = std::uint16_t(i % planes);
                    ASSERT_TRUE(striles.ReadScanline(ours.data(), r, p)) << "row " << r;
                    ASSERT_EQ(TIFFReadScanline(libtiff, theirs.data(), r, p), 1);
                    ASSERT_EQ(ours, theirs) << "row " << r << " plane " << p;
                    // Columns 4 .. 9 alone.
                    const std::size_t column = bytes / s.cols, first = 4 * column, part = 6 * column;
                    std::vector<std::uint8_t> piece(part);
                    ASSERT_TRUE(striles.ReadRowPart(piece.data(), r, p, first, part)) << "row " << r;
                    ASSERT_TRUE(std::equal(piece.begin(), piece.end(), theirs.begin() + std::ptrdiff_t(first)));
                }
                TIFFClose(libtiff);
            }
    // Two strips of 4 rows of 10 16-bit samples; the second's 30 bytes stop inside
    // its second row.
    std::string data;
    for (std::uint32_t r = 0; r < 8; ++r)
        for (std::uint32_t c = 0; c < 10; ++c) data += {char(r * 10 + c), char(r)};
    data.resize(110);
    const std::string path = dir.file("short.tif");
    sky::testing::writeFile(path, fixture::BuildTiff({{256, 4, {10}}, {257, 4, {8}}, {258, 3, {16}}, {259, 3, {1}},
                                                      {262, 3, {1}}, {273, 4, {0, 80}}, {277, 3, {1}}, {278, 4, {4}},
                                                      {279, 4, {80, 30}}},
                                                     data));
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    raster::CTiffStriles striles(tif.get());
    std::vector<std::uint8_t> row(20);
    EXPECT_TRUE(striles.ReadScanline(row.data(), 4, 0));
    EXPECT_EQ(raster::LoadSample<std::uint16_t>(row.data(), 9), 4 * 256 + 49);
    EXPECT_FALSE(striles.ReadScanline(row.data(), 5, 0));
    EXPECT_EQ(raster::LastTiffMessage(), path + ": strip 1 (rows 5 to 8) stores 30 bytes, too few for row 6, which "
                                                "ends 40 bytes into it");
    // A part of row 6 fails as the row does, though its bytes lie within the stored ones.
    EXPECT_TRUE(striles.ReadRowPart(row.data(), 4, 0, 2, 4));
    EXPECT_EQ(raster::LoadSample<std::uint16_t>(row.data(), 0), 4 * 256 + 41);
    EXPECT_FALSE(striles.ReadRowPart(row.data(), 5, 0, 0, 4));
    EXPECT_TRUE(striles.ReadScanline(row.data(), 3, 0));
}

// Uncompressed samples stored with each byte's bits reversed (fill order LSB2MSB), in
// strips or tiles, in planes, either byte order: every reader that reads them in place
// gives what libtiff gives, the values written.
TEST(TiffStriles, BitsStoredReversedReadAsWritten) {
    sky::testing::TempDir dir;
    const std::uint32_t cols = 40, rows = 20;
    const auto value = [](int p, std::uint32_t r, std::uint32_t c) { return std::uint16_t(p * 10000 + r * 100 + c); };
    for (const char* mode : {"wl", "wb"})
        for (bool tiled : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (tiled ? ", tiles" : ", strips"));
            const std::string path = dir.file("reversed.tif");
            TIFF* out = TIFFOpen(path.c_str(), mode);
            ASSERT_TRUE(out);
            TIFFSetField(out, TIFFTAG_IMAGEWIDTH, cols);
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, rows);
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 16);
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
            if (tiled) {
                TIFFSetField(out, TIFFTAG_TILEWIDTH, 16);
                TIFFSetField(out, TIFFTAG_TILELENGTH, 16);
                std::vector<std::uint16_t> tile(16 * 16);
                for (int p = 0; p < 3; ++p)
                    for (std::uint32_t y = 0; y < rows; y += 16)
                        for (std::uint32_t x = 0; x < cols; x += 16) {
                            for (std::uint32_t i = 0; i < tile.size(); ++i) tile[i] = value(p, y + i / 16, x + i % 16);
                            ASSERT_GE(TIFFWriteTile(out, tile.data(), x, y, 0, std::uint16_t(p)), 0);
                        }
            } else {
                TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows);
                std::vector<std::uint16_t> line(cols);
                for (int p = 0; p < 3; ++p)
                    for (std::uint32_t r = 0; r < rows; ++r) {
                        for (std::uint32_t c = 0; c < cols; ++c) line[c] = value(p, r, c);
                        ASSERT_EQ(TIFFWriteScanline(out, line.data(), r, std::uint16_t(p)), 1);
                    }
            }
            TIFFClose(out);
            raster::TiffPtr tif = raster::OpenTiff(path, "r");
            const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
            raster::CTiffPlaneRows planes(tif.get(), path);
            raster::CTiffSegmentReader segments(tif.get(), layout);
            raster::CTiffStriles striles(tif.get());
            ASSERT_TRUE(planes.Usable() && segments.Usable());
            std::vector<std::uint8_t> row(cols * 2);
            const std::optional<std::uint64_t> before = BytesRead();
            for (std::uint32_t r = rows; r-- > 0;)
                for (int p = 0; p < 3; ++p) {
                    const auto check = [&](const char* reader) {
                        for (std::uint32_t c = 0; c < cols; ++c)
                            ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), c), value(p, r, c))
                                << reader << " plane " << p << " row " << r << " column " << c;
                    };
                    ASSERT_TRUE(planes.Read(p, r, row.data()));
                    check("plane rows");
                    ASSERT_TRUE(segments.Read(r, 0, cols, p, row.data()));
                    check("segments");
                    if (tiled) continue;
                    ASSERT_TRUE(striles.ReadScanline(row.data(), r, std::uint16_t(p)));
                    check("scanlines");
                }
            // Each of the three readers reads the samples once, planes taking turns.
            if (before) EXPECT_LE(*BytesRead() - *before, 4 * std::filesystem::file_size(path));
        }
}

// Uncompressed tiles are read a row's pieces at a time, straight from the file: the
// samples come out in the host's order whatever the file's, and a tile whose stored
// bytes do not reach the row is refused.
TEST(TiffRowReader, PiecesOfUncompressedTilesInEitherByteOrder) {
    sky::testing::TempDir dir;
    for (const char* mode : {"wl", "wb"}) {
        const std::string path = dir.file("tiles.tif");
        TIFF* out = TIFFOpen(path.c_str(), mode);
        ASSERT_TRUE(out);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 40);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, 20);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(out, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint16_t> tile(16 * 16);
        for (std::uint32_t y = 0; y < 20; y += 16)
            for (std::uint32_t x = 0; x < 40; x += 16) {
                for (std::uint32_t i = 0; i < tile.size(); ++i) tile[i] = std::uint16_t((y + i / 16) * 1000 + x + i % 16);
                ASSERT_GE(TIFFWriteTile(out, tile.data(), x, y, 0, 0), 0);
            }
        TIFFClose(out);
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        raster::CTiffRowReader reader(tif.get(), raster::TiffLayout::Read(tif.get()));
        std::vector<std::uint8_t> row(40 * 2);
        for (std::uint32_t r : {19u, 0u, 17u, 5u}) {
            ASSERT_TRUE(reader.Read(r, row.data())) << mode << " row " << r;
            for (std::uint32_t c = 0; c < 40; ++c)
                ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), c), r * 1000 + c) << mode << " " << r << "," << c;
        }
    }
}

// Heap bytes in use, where the sanitizer counts them.
std::optional<std::uint64_t> HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
    return __sanitizer_get_current_allocated_bytes();
#else
    return std::nullopt;
#endif
}

// Each compressed strip is decoded at most once a pass, in every reader and every order
// a program reads in: down (twice, as K-means and principal components read), up, rows
// jumping within a strip, planes taking turns on one handle. Counted in scanlines and
// whole blocks decoded, one band or three in planes, one strip or strips of 40 rows.
// A reader told the rows come forward decodes a strip once more, at most, when they do
// not; one told any order decodes none twice. Forward passes keep nothing.
TEST(TiffRowOrder, EachStripIsDecodedOnceAPassInEveryReaderAndOrder) {
    sky::testing::TempDir dir;
    const std::uint32_t rows = 120;
    struct Order {
        const char* name;
        int passes;
        bool forward;
        bool planesInTurn;  // every plane's row before the next row
        std::function<std::uint32_t(std::uint32_t i, std::uint32_t strip)> row;  // the i-th row asked
    };
    const Order orders[] = {
        {"downwards twice", 2, true, false, [&](std::uint32_t i, std::uint32_t) { return i % rows; }},
        {"upwards", 1, false, false, [&](std::uint32_t i, std::uint32_t) { return rows - 1 - i; }},
        {"jumping within strips", 1, false, false,
         [&](std::uint32_t i, std::uint32_t strip) { return i - i % strip + (i % strip * 7 + 3) % strip; }},
        {"planes in turn", 1, true, true, [&](std::uint32_t i, std::uint32_t) { return i; }},
        {"planes in turn upwards", 1, false, true, [&](std::uint32_t i, std::uint32_t) { return rows - 1 - i; }},
    };
    for (std::uint16_t bands : {1, 3})
        for (std::uint32_t rowsPerStrip : {rows, 40u}) {
            fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
            s.cols = 33;
            s.rows = rows;
            s.bands = bands;
            s.planar = PLANARCONFIG_SEPARATE;
            s.compression = COMPRESSION_ADOBE_DEFLATE;
            s.rowsPerStrip = rowsPerStrip;
            const std::string path = dir.file("strips.tif");
            ASSERT_TRUE(fixture::writeTiff(path, s));
            const std::uint64_t strips = std::uint64_t(bands) * ((rows + rowsPerStrip - 1) / rowsPerStrip);
            // Each reader reads plane p of row r into a row of one plane; false on failure.
            using PlaneRead = std::function<bool(int p, std::uint32_t r, std::uint8_t* out)>;
            struct Reader {
                const char* name;
                std::function<PlaneRead(TIFF*, raster::ReadOrder)> make;
                bool wholeRows;  // reads every plane of a row at once
                // The planes take turns on one handle: every reader's, as these strips are
                // smaller than a handle of their own would cost.
                bool oneHandle;
            };
            const Reader readers[] = {
                {"scanlines", [&](TIFF* tif, raster::ReadOrder order) -> PlaneRead {
                     auto striles = std::make_shared<raster::CTiffStriles>(tif);
                     striles->SetOrder(order);
                     return [striles](int p, std::uint32_t r, std::uint8_t* out) {
                         return striles->ReadScanline(out, r, std::uint16_t(p));
                     };
                 }, false, true},
                {"row reader", [&](TIFF* tif, raster::ReadOrder order) -> PlaneRead {
                     auto reader = std::make_shared<raster::CTiffRowReader>(tif, raster::TiffLayout::Read(tif), order, path);
                     auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(s.cols) * bands * 2);
                     return [reader, pixels, bands](int p, std::uint32_t r, std::uint8_t* out) {
                         if (p == 0 && !reader->Read(r, pixels->data())) return false;
                         for (std::size_t c = 0; c < pixels->size() / 2 / bands; ++c)
                             std::memcpy(out + 2 * c, pixels->data() + 2 * (c * bands + std::size_t(p)), 2);
                         return true;
                     };
                 }, true, true},
                {"plane rows", [&](TIFF* tif, raster::ReadOrder order) -> PlaneRead {
                     auto planes = std::make_shared<raster::CTiffPlaneRows>(tif, path, order);
                     return [planes](int p, std::uint32_t r, std::uint8_t* out) { return planes->Read(p, r, out); };
                 }, false, true},
                {"plane rows on one handle", [&](TIFF* tif, raster::ReadOrder order) -> PlaneRead {
                     auto planes = std::make_shared<raster::CTiffPlaneRows>(tif, std::string(), order);
                     return [planes](int p, std::uint32_t r, std::uint8_t* out) { return planes->Read(p, r, out); };
                 }, false, true},
                {"segment reader", [&](TIFF* tif, raster::ReadOrder) -> PlaneRead {
                     auto segments = std::make_shared<raster::CTiffSegmentReader>(tif, raster::TiffLayout::Read(tif));
                     const std::uint32_t cols = s.cols;
                     return [segments, cols](int p, std::uint32_t r, std::uint8_t* out) {
                         return segments->Read(r, 0, cols, p, out);
                     };
                 }, false, true},
            };
            for (const Reader& reader : readers)
                for (const Order& order : orders)
                    for (raster::ReadOrder told : {raster::ReadOrder::Forward, raster::ReadOrder::Any}) {
                        SCOPED_TRACE(std::string(reader.name) + ", " + order.name + ", told " +
                                     (told == raster::ReadOrder::Any ? "any order" : "forward") + ", " +
                                     std::to_string(bands) + " bands in strips of " + std::to_string(rowsPerStrip) +
                                     " rows");
                        raster::TiffPtr tif = raster::OpenTiff(path, "r");
                        const PlaneRead read = reader.make(tif.get(), told);
                        std::vector<std::uint8_t> row(std::size_t(s.cols) * 2);
                        const std::uint64_t scanlines = raster::ScanlinesDecoded(), blocks = raster::BlocksDecoded();
                        const bool inTurn = order.planesInTurn || reader.wholeRows;
                        const auto check = [&](int q, std::uint32_t r) {
                            if (!read(q, r, row.data())) return ::testing::AssertionFailure() << "plane " << q << " row " << r;
                            for (std::uint32_t c = 0; c < s.cols; ++c)
                                if (raster::LoadSample<std::uint16_t>(row.data(), c) != s.value(q, r, c))
                                    return ::testing::AssertionFailure() << "plane " << q << " row " << r << " column " << c;
                            return ::testing::AssertionSuccess();
                        };
                        for (int p = 0; p < (inTurn ? 1 : bands); ++p)
                            for (std::uint32_t i = 0; i < rows * std::uint32_t(order.passes); ++i)
                                for (int q = inTurn ? 0 : p; q < (inTurn ? bands : p + 1); ++q)
                                    ASSERT_TRUE(check(q, order.row(i % rows, rowsPerStrip)));
                        const std::uint64_t decoded = raster::ScanlinesDecoded() - scanlines +
                                                      (raster::BlocksDecoded() - blocks) * rowsPerStrip;
                        // Once a pass. A reader told the rows come forward may decode a
                        // strip once more before it sees they do not, or that planes take
                        // turns on its handle.
                        const bool untold = told == raster::ReadOrder::Forward &&
                                            (!order.forward || (inTurn && reader.oneHandle && bands > 1));
                        EXPECT_LE(decoded, std::uint64_t(rows) * bands * order.passes + (untold ? strips * rowsPerStrip : 0));
                    }
        }
}

// A forward pass keeps nothing of a strip, the first or a second (as K-means and
// principal components read their input twice): one 4 MB deflated strip, one band
// or two in planes.
TEST(TiffRowOrder, ForwardPassesKeepNoStrip) {
    if (!HeapInUse()) GTEST_SKIP() << "the heap is counted in the sanitized build only";
    sky::testing::TempDir dir;
    for (std::uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
        s.cols = 1000;
        s.rows = 2000;
        s.bands = 2;
        s.planar = planar;
        s.compression = COMPRESSION_ADOBE_DEFLATE;
        s.rowsPerStrip = s.rows;
        const std::string path = dir.file("strip.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        raster::CTiffPlaneRows planes(tif.get(), path);
        raster::TiffPtr again = raster::OpenTiff(path, "r");
        raster::CTiffRowReader reader(again.get(), layout, raster::ReadOrder::Forward, path);
        std::vector<std::uint8_t> row(std::size_t(s.cols) * s.bands * 2);
        const std::uint64_t before = *HeapInUse();
        for (int pass = 0; pass < 2; ++pass)
            for (std::uint32_t r = 0; r < s.rows; ++r) {
                for (int p = 0; p < layout.Planes(); ++p) ASSERT_TRUE(planes.Read(p, r, row.data()));
                ASSERT_TRUE(reader.Read(r, row.data()));
            }
        const std::uint64_t strip = std::uint64_t(s.rows) * s.cols * 2;
        EXPECT_LT(*HeapInUse(), before + strip / 4) << "planar " << planar;
    }
}

// Every libtiff handle holds the tables of every strip of every plane: a handle a plane
// cost the square of the band count (a 224-band cube of one-row strips took 1.6 GB). A
// many-band file of small strips is read on the caller's handle alone, each plane's
// strip kept; planes of strips larger than a handle get handles of their own, opened
// when the plane is first read, and keep nothing.
TEST(TiffPlaneRows, HandlesDoNotGrowWithTheSquareOfTheBands) {
    if (!HeapInUse()) GTEST_SKIP() << "the heap is counted in the sanitized build only";
    sky::testing::TempDir dir;
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    struct Case {
        const char* name;
        std::uint16_t bands;
        std::uint32_t cols, rows, rowsPerStrip;
        int handles;  // opened besides the caller's, all planes read
        std::uint64_t most;  // bytes of heap the reader may hold
    };
    const Case cases[] = {
        {"96 bands of one-row strips", 96, 8, 400, 1, 0, std::uint64_t(4) << 20},
        {"3 bands of one 2 MB strip each", 3, 1000, 1000, 1000, 2, std::uint64_t(2) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
        s.cols = c.cols;
        s.rows = c.rows;
        s.bands = c.bands;
        s.planar = PLANARCONFIG_SEPARATE;
        s.compression = COMPRESSION_ADOBE_DEFLATE;
        s.rowsPerStrip = c.rowsPerStrip;
        const std::string path = dir.file("cube.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        const auto files = openFiles();
        const std::uint64_t before = *HeapInUse();
        raster::CTiffRowReader reader(tif.get(), layout, raster::ReadOrder::Forward, path);
        std::vector<std::uint8_t> row(std::size_t(s.cols) * s.bands * 2);
        for (std::uint32_t r = 0; r < s.rows; ++r) {
            ASSERT_TRUE(reader.Read(r, row.data()));
            ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), std::size_t(s.cols - 1) * s.bands + s.bands - 1),
                      s.value(s.bands - 1, r, s.cols - 1));
        }
        EXPECT_EQ(openFiles() - files, c.handles);
        EXPECT_LT(*HeapInUse() - before, c.most);
    }
}

// The two band-separate layouts that once cost the square of the image when the planes
// take turns, as the tools read them: uncompressed strips (libtiff read a strip's bytes
// again from its start at each change of plane) and deflated tiles in rows several
// tiles wide (the rows of tiles of every plane did not all fit and pushed each other
// out). Each byte of the plain file is read about once, each tile decoded once a pass,
// in every reader and order; what the planes hold together is weighed against the
// budget before anything is read, and refused with the layout, the need and the budget.
TEST(TiffRowOrder, BandSeparateLayoutsReadOnceWhateverThePlanesDo) {
    if (!BytesRead()) GTEST_SKIP() << "this system does not count the bytes a process reads";
    sky::testing::TempDir dir;
    struct Layout {
        const char* name;
        std::uint16_t compression;
        bool tiled;
        std::uint32_t rowsPerStrip;
    };
    const Layout layouts[] = {{"plain, one strip a band", COMPRESSION_NONE, false, 0},
                              {"plain, strips of 40 rows", COMPRESSION_NONE, false, 40},
                              {"deflated tiles, four across", COMPRESSION_ADOBE_DEFLATE, true, 0}};
    struct Order {
        const char* name;
        raster::ReadOrder told;
        bool upwards;
    };
    const Order orders[] = {{"planes in turn, down", raster::ReadOrder::Forward, false},
                            {"planes in turn, up", raster::ReadOrder::Any, true}};
    const std::uint16_t bands = 4;
    const std::uint32_t rows = 160, cols = 250;
    for (const Layout& l : layouts) {
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
        s.cols = cols;
        s.rows = rows;
        s.bands = bands;
        s.planar = PLANARCONFIG_SEPARATE;
        s.compression = l.compression;
        s.tiled = l.tiled;
        s.tileWidth = 64;
        s.tileLength = 32;
        s.rowsPerStrip = l.rowsPerStrip ? l.rowsPerStrip : rows;
        const std::string path = dir.file("planes.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s));
        const std::uint64_t fileBytes = std::filesystem::file_size(path);
        const std::uint64_t tiles = l.tiled ? std::uint64_t(bands) * 4 * (rows / 32) : 0;
        for (const Order& order : orders)
            for (const char* reader : {"plane rows", "plane rows on one handle", "row reader"}) {
                SCOPED_TRACE(std::string(l.name) + ", " + order.name + ", " + reader);
                raster::TiffPtr tif = raster::OpenTiff(path, "r");
                const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
                const bool byRows = std::string(reader) == "row reader";
                const bool oneHandle = std::string(reader) == "plane rows on one handle";
                raster::CTiffPlaneRows planes(tif.get(), oneHandle ? std::string() : path, order.told);
                raster::CTiffRowReader pixels(tif.get(), layout, order.told, path);
                ASSERT_TRUE(byRows ? pixels.Usable() : planes.Usable()) << planes.Problem() << pixels.Problem();
                std::vector<std::uint8_t> row(std::size_t(cols) * bands * 2);
                const std::uint64_t read = *BytesRead(), blocks = raster::BlocksDecoded();
                for (std::uint32_t i = 0; i < rows; ++i) {
                    const std::uint32_t r = order.upwards ? rows - 1 - i : i;
                    if (byRows) {
                        ASSERT_TRUE(pixels.Read(r, row.data()));
                        for (int b = 0; b < bands; ++b)
                            ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), std::size_t(cols - 1) * bands + b),
                                      s.value(b, r, cols - 1));
                        continue;
                    }
                    for (int b = 0; b < bands; ++b) {
                        ASSERT_TRUE(planes.Read(b, r, row.data()));
                        ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), cols - 1), s.value(b, r, cols - 1));
                    }
                }
                if (l.compression == COMPRESSION_NONE) EXPECT_LE(*BytesRead() - read, 2 * fileBytes);
                EXPECT_LE(raster::BlocksDecoded() - blocks, tiles);
            }
    }
    // Four planes of ZSTD tiles of 1024 x 512, four across: 4 MB a row of tiles of a
    // plane, 16 MB of all four. Under a budget of 8 MB the file is refused before any
    // read, saying what it is and what it needs; read one row at a time it is too.
    std::vector<std::uint32_t> offsets, counts(16, 16);
    for (std::uint32_t t = 0; t < 16; ++t) offsets.push_back(t * 16);
    const std::string path = dir.file("wide.tif");
    sky::testing::writeFile(path, fixture::BuildTiff({{256, 4, {4096}}, {257, 4, {512}}, {258, 3, {16, 16, 16, 16}},
                                                      {259, 3, {COMPRESSION_ZSTD}}, {262, 3, {1}}, {277, 3, {4}},
                                                      {284, 3, {2}}, {322, 4, {1024}}, {323, 4, {512}},
                                                      {324, 4, offsets}, {325, 4, counts}},
                                                     std::string(256, '\x11')));
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    const raster::ScopedBlockBudget budget(8 << 20);
    const std::string said = "it stores its 4 bands apart, each in ZSTD tiles of 1024 x 512 pixels, 4 across; read as "
                             "this program reads it, a row of tiles of every band is held decoded at once, 16 MB, more "
                             "than the 8 MB that reading one file may hold";
    raster::CTiffPlaneRows planes(tif.get(), path);
    EXPECT_FALSE(planes.Usable());
    EXPECT_EQ(planes.Problem(), said);
    raster::CTiffRowReader pixels(tif.get(), raster::TiffLayout::Read(tif.get()));
    EXPECT_FALSE(pixels.Usable());
    EXPECT_EQ(pixels.Problem(), said);
    const raster::ScopedBlockBudget enough(16 << 20);
    EXPECT_TRUE(raster::CTiffPlaneRows(tif.get(), path).Usable());
}

// A JPEG strip whose picture covers it decodes a scanline at a time, kept by no reader
// read forward; one holding a smaller picture is decoded whole (see the unwritten
// samples' tests). The rows are libtiff's own decode of the strip.
TEST(TiffRowOrder, JpegStripsThatHoldTheirPictureAreStreamed) {
    sky::testing::TempDir dir;
    fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);  // u8
    s.cols = 64;
    s.rows = 300;
    s.rowsPerStrip = 128;
    s.compression = COMPRESSION_JPEG;
    const std::string path = dir.file("jpeg.tif");
    ASSERT_TRUE(fixture::writeTiff(path, s));
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    std::vector<std::uint8_t> whole;
    for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tif.get()); ++strip) {
        std::vector<std::uint8_t> bytes(std::size_t(TIFFStripSize(tif.get())));
        const tmsize_t got = TIFFReadEncodedStrip(tif.get(), strip, bytes.data(), tmsize_t(bytes.size()));
        ASSERT_GT(got, 0);
        whole.insert(whole.end(), bytes.begin(), bytes.begin() + got);
    }
    raster::TiffPtr again = raster::OpenTiff(path, "r");
    raster::CTiffPlaneRows rows(again.get(), path);
    ASSERT_TRUE(rows.Usable()) << rows.Problem();
    const std::uint64_t scanlines = raster::ScanlinesDecoded(), blocks = raster::BlocksDecoded();
    std::vector<std::uint8_t> row(s.cols);
    for (std::uint32_t r = 0; r < s.rows; ++r) {
        ASSERT_TRUE(rows.Read(0, r, row.data())) << "row " << r;
        ASSERT_TRUE(std::equal(row.begin(), row.end(), whole.begin() + std::ptrdiff_t(r) * s.cols)) << "row " << r;
    }
    EXPECT_EQ(raster::BlocksDecoded(), blocks);
    EXPECT_EQ(raster::ScanlinesDecoded() - scanlines, s.rows);
    // Upwards, untold: a strip is decoded once more at most, not once a row.
    raster::TiffPtr third = raster::OpenTiff(path, "r");
    raster::CTiffPlaneRows upwards(third.get(), path);
    const std::uint64_t before = raster::ScanlinesDecoded() + raster::BlocksDecoded() * s.rowsPerStrip;
    for (std::uint32_t r = s.rows; r-- > 0;) {
        ASSERT_TRUE(upwards.Read(0, r, row.data())) << "row " << r;
        ASSERT_TRUE(std::equal(row.begin(), row.end(), whole.begin() + std::ptrdiff_t(r) * s.cols)) << "row " << r;
    }
    EXPECT_LE(raster::ScanlinesDecoded() + raster::BlocksDecoded() * s.rowsPerStrip - before, 2u * s.rows);
}

// A tile as wide as the image that the file leaves out reads as its fill through a row,
// not through a buffer of the tile whose every page its rows would bring in.
TEST(TiffRowOrder, ATileLeftOutTakesNoBuffer) {
    if (!HeapInUse()) GTEST_SKIP() << "the heap is counted in the sanitized build only";
    sky::testing::TempDir dir;
    const std::uint32_t side = 4096;
    const std::string path = dir.file("sparse.tif");
    std::ofstream(path, std::ios::binary) << fixture::OneTileLeftOut(side);
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    raster::CTiffPlaneRows rows(tif.get(), path);
    ASSERT_TRUE(rows.Usable()) << rows.Problem();
    std::vector<std::uint8_t> row(side, 0xEE);
    const std::uint64_t before = *HeapInUse();
    for (std::uint32_t r = 0; r < side; r += 97) {
        ASSERT_TRUE(rows.Read(0, r, row.data()));
        ASSERT_EQ(std::count(row.begin(), row.end(), 0), std::ptrdiff_t(side)) << "row " << r;
    }
    EXPECT_LT(*HeapInUse(), before + std::uint64_t(side) * side / 16);
}

// A walk over a span visits exactly the rows of the span (that the filter wants).
TEST(TiffRowSpan, VisitsOnlyTheSpan) {
    sky::testing::TempDir dir;
    struct Case {
        raster::RowSpan span;
        std::uint32_t first, end;
    };
    const Case cases[] = {{{5, 9}, 5, 9}, {{0, 1}, 0, 1}, {{38, UINT32_MAX}, 38, 41}, {{17, 17}, 17, 17}, {{50, 60}, 0, 0}};
    for (const fixture::Layout& l : fixture::kLayouts) {
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);
        fixture::applyLayout(s, l);
        s.cols = 9;
        s.rows = 41;
        s.bands = 2;
        const std::string path = dir.file("image.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s)) << l.name;
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        for (const Case& c : cases) {
            std::vector<std::uint32_t> seen;
            const auto result = raster::VisitTiffRows(
                tif.get(), layout, c.span, nullptr,
                [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
                    if (plane == 0) seen.push_back(r);
                    EXPECT_EQ(double(samples[0]), s.value(plane, r, 0)) << l.name << " row " << r;
                    return true;
                },
                true);
            EXPECT_EQ(result, raster::RowsResult::Done) << l.name;
            std::vector<std::uint32_t> want;
            for (std::uint32_t r = c.first; r < c.end; ++r) want.push_back(r);
            EXPECT_EQ(seen, want) << l.name << " span " << c.span.first;
        }
    }
}

// Every row of a tall narrow file, one call a row, as the radar stack and the panoramic
// correction read them: each row costs the same wherever it lies, so 200,000 rows in
// one strip (plain or deflated) are read in a moment rather than in the square of the
// row count.
TEST(TiffRowInAnyOrder, TallSingleStripFilesReadInLinearTime) {
    sky::testing::TempDir dir;
    for (std::uint16_t compression : {std::uint16_t(COMPRESSION_NONE), std::uint16_t(COMPRESSION_ADOBE_DEFLATE)}) {
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);  // u8
        s.cols = 8;
        s.rows = 200000;
        s.rowsPerStrip = s.rows;
        s.compression = compression;
        s.value = [](int, std::uint32_t r, std::uint32_t c) { return double((r / 3 + c) % 251); };
        const std::string path = dir.file("tall.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        std::vector<std::uint8_t> row(s.cols);
        for (std::uint32_t r = 0; r < s.rows; ++r) {
            ASSERT_TRUE(raster::ReadTiffRow(tif.get(), layout, r, row.data())) << compression << " row " << r;
            ASSERT_EQ(row[5], (r / 3 + 5) % 251) << compression << " row " << r;
        }
    }
}

// What a file's tags claim is refused before any buffer is sized by it when no file
// could hold it: a sample layout that cannot be, or a strip's row or a tile larger than
// the file can back, by what its codec can do: stored as it is, it lies in the file;
// PackBits, LZW, deflate and JPEG expand at most a few thousand times; any other codec
// has the cap of any buffer. The image as a whole is never weighed against the file.
TEST(TiffClaimCheck, ImpossibleLayoutsAndBuffersBeyondTheFileAreRefused) {
    const raster::ScopedBlockBudget budget(std::uint64_t(512) << 20);
    sky::testing::TempDir dir;
    using fixture::TiffEntry;
    // One strip of every row, or strips of one row each, all stored in the same bytes.
    const auto strip = [](std::uint32_t cols, std::uint32_t rows, std::uint32_t bits, std::uint32_t compression,
                          std::uint32_t bytes) {
        return fixture::BuildTiff({{256, 4, {cols}}, {257, 4, {rows}}, {258, 3, {bits}}, {259, 3, {compression}},
                                   {262, 3, {1}}, {273, 4, {0}}, {277, 3, {1}}, {278, 4, {rows}}, {279, 4, {bytes}}},
                                  std::string(bytes, '\x11'));
    };
    const auto strips = [](std::uint32_t cols, std::uint32_t rows, std::uint32_t bits, std::uint32_t compression,
                           std::uint32_t bytes) {
        return fixture::BuildTiff({{256, 4, {cols}}, {257, 4, {rows}}, {258, 3, {bits}}, {259, 3, {compression}},
                                   {262, 3, {1}}, {273, 4, std::vector<std::uint32_t>(rows, 0)}, {277, 3, {1}},
                                   {278, 4, {1}}, {279, 4, std::vector<std::uint32_t>(rows, bytes)}},
                                  std::string(bytes, '\x11'));
    };
    const struct {
        const char* name;
        std::string bytes;
        std::string problem;  // "" when the claim stands
    } cases[] = {
        {"1-bit tiles of 65536 x 419495936 in a few bytes",
         fixture::BuildTiff({{256, 4, {65536}}, {257, 4, {419495936}}, {259, 3, {8}}, {262, 3, {1}}, {277, 3, {1}},
                             {322, 4, {65536}}, {323, 4, {65536}}, {324, 4, {0}}, {325, 4, {16}}},
                            std::string(16, '\x11')),
         "its tags claim tiles of 65536 x 65536 pixels of 1 band of 1 bit (536870912 bytes each), more than its "},
        {"JPEG data of 16 bits", strips(8, 8, 16, COMPRESSION_JPEG, 64),
         "its tags claim JPEG data of 16 bits a sample; JPEG data have 8 or 12"},
        {"47288 bits a sample", strips(8, 8, 47288, COMPRESSION_NONE, 64),
         "its tags claim 47288 bits a sample; a sample has 1 to 64"},
        {"deflated rows of 80 MB in a few bytes", strips(80u << 20, 1, 8, COMPRESSION_ADOBE_DEFLATE, 64),
         "its tags claim rows of 83886080 pixels of 1 band of 8 bits (83886080 bytes each), more than its "},
        {"stored rows of 80 MB in a few bytes", strips(80u << 20, 1, 8, COMPRESSION_NONE, 64),
         "its tags claim rows of 83886080 pixels of 1 band of 8 bits (83886080 bytes each), more than its "},
        {"ZSTD rows of 80 MB in a few bytes", strips(80u << 20, 1, 8, COMPRESSION_ZSTD, 64), ""},
        {"LERC rows of 600 MB", strips(600u << 20, 1, 8, COMPRESSION_LERC, 64),
         "its tags claim rows of 629145600 pixels of 1 band of 8 bits (600 MB each), more than the 512 MB that a "
         "strip or tile may take"},
        {"a deflated strip with too few bytes for its rows", strip(4096, 2048, 8, COMPRESSION_ADOBE_DEFLATE, 1024),
         "its strip 0 stores 1024 bytes, too few for the 8388608 bytes of samples it must hold with deflate"},
        {"a sparse deflated image of 4 GB in a few kilobytes",
         fixture::BuildTiff({{256, 4, {65536}}, {257, 4, {65536}}, {258, 3, {8}}, {259, 3, {COMPRESSION_ADOBE_DEFLATE}},
                             {262, 3, {1}}, {277, 3, {1}}, {322, 4, {4096}}, {323, 4, {4096}},
                             {324, 4, [] { std::vector<std::uint32_t> v(256, 0); return v; }()},
                             {325, 4, [] { std::vector<std::uint32_t> v(256, 0); v[0] = 4096; return v; }()}},
                            std::string(4096, '\x11')),
         ""},
        {"a ZSTD image of 4 GB in a few bytes, in strips of a row", strips(65536, 65536, 8, COMPRESSION_ZSTD, 16), ""},
        {"a ZSTD strip of 4 GB", strip(65536, 65536, 8, COMPRESSION_ZSTD, 16),
         "its tags claim strips of 65536 rows of 65536 pixels of 1 band of 8 bits (4096 MB each), more than the "
         "512 MB that a strip or tile may take"},
        {"a table of one strip where the image needs 60000",
         fixture::BuildTiff({{256, 4, {8}}, {257, 4, {60000}}, {258, 3, {8}}, {259, 3, {COMPRESSION_ZSTD}}, {262, 3, {1}},
                             {273, 4, {0}}, {277, 3, {1}}, {278, 4, {1}}, {279, 4, {16}}},
                            std::string(16, '\x11')),
         "its tags list 1 strip where its size needs 60000"},
        {"JPEG data of 12 bits", strips(8, 8, 12, COMPRESSION_JPEG, 64), ""},
        // A row of tiles is held with the tile copied into it; a tile as wide as the
        // image is its own row of tiles.
        {"a row of ZSTD tiles of 512 MB beside a tile of 64 MB",
         fixture::BuildTiff({{256, 4, {65536}}, {257, 4, {8192}}, {258, 3, {8}}, {259, 3, {COMPRESSION_ZSTD}},
                             {262, 3, {1}}, {277, 3, {1}}, {322, 4, {8192}}, {323, 4, {8192}},
                             {324, 4, {0, 16, 32, 48, 64, 80, 96, 112}}, {325, 4, std::vector<std::uint32_t>(8, 16)}},
                            std::string(128, '\x11')),
         "its tags claim rows of 65536 pixels in tiles 8192 rows high; a row of tiles with a tile beside it takes "
         "576 MB, more than the 512 MB that a row of tiles may take"},
        {"one LERC tile of 512 MB as wide as the image",
         fixture::BuildTiff({{256, 4, {16384}}, {257, 4, {16384}}, {258, 3, {16}}, {259, 3, {COMPRESSION_LERC}},
                             {262, 3, {1}}, {277, 3, {1}}, {322, 4, {16384}}, {323, 4, {16384}}, {324, 4, {0}},
                             {325, 4, {200}}},
                            std::string(200, '\x5A')),
         ""},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("claim.tif");
        sky::testing::writeFile(path, c.bytes);
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif) << c.name << ": " << raster::LastTiffMessage();
        const std::string problem = raster::ClaimedImageProblem(tif.get(), raster::TiffLayout::Read(tif.get()));
        if (c.problem.empty())
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
    }
}

// What is weighed against the budget is told in its unit, rounded up, so "more than"
// never shows two equal figures; the machine's budget says what it is in brackets,
// so that the sentence around it still reads.
TEST(TiffBudget, RefusalsTellOneUnitInASentence) {
    {
        const raster::ScopedBlockBudget budget((std::uint64_t(512) << 20) + 1);
        EXPECT_EQ(raster::BlockBudgetText(), "512 MB");
        EXPECT_EQ(raster::MegabytesText((std::uint64_t(512) << 20) + 2), "513 MB");
        EXPECT_EQ(raster::MegabytesText(1), "1 MB");
        EXPECT_EQ(raster::MegabytesText(UINT64_MAX), "17592186044416 MB");
        EXPECT_EQ(raster::OverBudgetText((std::uint64_t(512) << 20) + 2, "reading one file may hold"),
                  "513 MB, more than the 512 MB that reading one file may hold");
    }
    const std::string machine = raster::BlockBudgetText();
    const std::string figure = std::to_string(raster::BlockBudget() >> 20) + " MB";
    if (raster::BlockBudget() > (std::uint64_t(512) << 20))
        EXPECT_EQ(machine, figure + " (a quarter of this machine's memory)");
    else
        EXPECT_EQ(machine, figure);
    EXPECT_EQ(raster::OverBudgetText(UINT64_MAX, "a strip or tile may take"),
              "17592186044416 MB, more than the " + machine + " that a strip or tile may take");
}

// A strip whose stored bytes are too few for its codec to expand to its rows is not
// decoded: its rows fail at once, naming the strip, and are told again when asked for
// again. Stored bytes that could hold the strip are decoded (and this junk fails).
TEST(TiffStripBound, AStripTooSmallForItsRowsFailsWithoutADecode) {
    sky::testing::TempDir dir;
    // Two strips of 1024 rows: 4096 bytes that could hold one, then 16 that cannot;
    // the file is large enough that the image as a whole could come from it.
    const std::string path = dir.file("strips.tif");
    sky::testing::writeFile(
        path, fixture::BuildTiff({{256, 4, {4096}}, {257, 4, {2048}}, {258, 3, {8}}, {259, 3, {COMPRESSION_ADOBE_DEFLATE}},
                                  {262, 3, {1}}, {273, 4, {0, 4096}}, {277, 3, {1}}, {278, 4, {1024}},
                                  {279, 4, {4096, 16}}},
                                 std::string(4096 + 16 + 8192, '\x11')));
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
    raster::CTiffRowReader reader(tif.get(), layout);
    ASSERT_TRUE(reader.Usable()) << raster::WalkRefusal(tif.get(), layout);
    std::vector<std::uint8_t> row(4096);
    const struct {
        std::uint32_t row;
        const char* said;  // "" for libtiff's own reason
    } cases[] = {
        {1500, "strip 1 stores 16 bytes, too few for the 4194304 bytes of samples it must hold"},
        {2047, "strip 1 stores 16 bytes, too few for the 4194304 bytes of samples it must hold"},
        {0, ""},
    };
    for (const auto& c : cases) {
        const unsigned errors = raster::TiffErrorCount();
        EXPECT_FALSE(reader.Read(c.row, row.data())) << c.row;
        EXPECT_NE(raster::TiffErrorCount(), errors) << c.row;
        const std::string said = raster::LastTiffMessage();
        if (*c.said)
            EXPECT_EQ(said, path + ": " + c.said) << c.row;
        else
            EXPECT_EQ(said.find("too few"), std::string::npos) << said;
    }
}

// A tall deflated strip damaged near its end, read a row at a time by every reader:
// the rows before the damage read, and each row past it fails at once, as often as it
// is asked for, rather than after decoding the strip up to it again (which made such a
// file take the square of its rows).
TEST(TiffStripBound, RowsPastTheDamageOfAStripFailAtOnce) {
    sky::testing::TempDir dir;
    fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[0]);  // u8
    s.cols = 8;
    s.rows = 200000;
    s.rowsPerStrip = s.rows;
    s.compression = COMPRESSION_ADOBE_DEFLATE;
    s.value = [](int, std::uint32_t r, std::uint32_t c) { return double((r * 7 + c * r / 5) % 251); };
    const std::string path = dir.file("tall.tif");
    ASSERT_TRUE(fixture::writeTiff(path, s));
    std::uint64_t offset = 0, count = 0;
    {
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        offset = TIFFGetStrileOffset(tif.get(), 0);
        count = TIFFGetStrileByteCount(tif.get(), 0);
    }
    std::string bytes = sky::testing::readFile(path);
    ASSERT_GT(count, 1000u);
    std::fill_n(bytes.begin() + std::ptrdiff_t(offset + count * 9 / 10), 64, '\xFF');
    sky::testing::writeFile(path, bytes);

    const auto expectFailsFromOneRowOn = [&](const char* name, const std::function<bool(std::uint32_t, std::uint8_t*)>& read) {
        std::vector<std::uint8_t> row(s.cols);
        std::optional<std::uint32_t> first;
        for (std::uint32_t r = 0; r < s.rows; ++r) {
            const bool ok = read(r, row.data());
            if (!ok && !first) first = r;
            ASSERT_EQ(ok, !first) << name << " row " << r;
            // Damaged data may decode to other values a little before the decoder notices.
            if (r < s.rows / 2) ASSERT_EQ(row[5], s.value(0, r, 5)) << name << " row " << r;
        }
        ASSERT_TRUE(first) << name;
        EXPECT_GT(*first, s.rows / 2) << name;
        EXPECT_FALSE(read(s.rows - 1, row.data())) << name;  // asked for again
        EXPECT_TRUE(read(*first - 1, row.data())) << name;   // before the damage, again
    };
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
    raster::CTiffRowReader scanning(tif.get(), layout);
    expectFailsFromOneRowOn("rows decoded one by one", [&](std::uint32_t r, std::uint8_t* out) { return scanning.Read(r, out); });
    raster::TiffPtr again = raster::OpenTiff(path, "r");
    raster::CTiffRowReader keeping(again.get(), layout, raster::ReadOrder::Any);
    expectFailsFromOneRowOn("the strip kept", [&](std::uint32_t r, std::uint8_t* out) { return keeping.Read(r, out); });
    raster::TiffPtr third = raster::OpenTiff(path, "r");
    raster::CTiffPlaneRows planes(third.get(), path);
    expectFailsFromOneRowOn("rows of a plane", [&](std::uint32_t r, std::uint8_t* out) { return planes.Read(0, r, out); });
}

// Rows of one plane at a time, asked for as a program asks for them: planes taking
// turns row by row, then bottom to top, then at random; every layout gives what
// libtiff itself reads.
TEST(TiffPlaneRows, AnyPlaneAndRowInAnyOrderInEveryLayout) {
    sky::testing::TempDir dir;
    for (const fixture::Layout& l : fixture::kLayouts)
        for (bool ownHandles : {false, true}) {
            SCOPED_TRACE(::testing::Message() << l.name << (ownHandles ? ", a handle a plane" : ", one handle"));
            fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
            fixture::applyLayout(s, l);
            s.cols = 37;
            s.rows = 21;
            s.bands = 3;
            const std::string path = dir.file("image.tif");
            ASSERT_TRUE(fixture::writeTiff(path, s));
            raster::TiffPtr tif = raster::OpenTiff(path, "r");
            raster::CTiffPlaneRows rows(tif.get(), ownHandles ? path : std::string());
            ASSERT_TRUE(rows.Usable());
            const int planes = rows.Layout().Planes();
            const int perRow = planes == 1 ? s.bands : 1;
            ASSERT_EQ(rows.RowBytes(), std::size_t(s.cols) * perRow * 2);
            std::vector<std::uint8_t> row(rows.RowBytes());
            auto check = [&](int p, std::uint32_t r) {
                ASSERT_TRUE(rows.Read(p, r, row.data())) << "plane " << p << " row " << r;
                for (std::uint32_t c = 0; c < s.cols; ++c)
                    for (int k = 0; k < perRow; ++k)
                        ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), c * perRow + k),
                                  s.value(planes == 1 ? k : p, r, c))
                            << "plane " << p << " row " << r << " column " << c;
            };
            for (std::uint32_t r = 0; r < s.rows; ++r)
                for (int p = 0; p < planes; ++p) check(p, r);
            for (std::uint32_t r = s.rows; r-- > 0;) check(planes - 1, r);
            std::mt19937 random(7);
            for (int i = 0; i < 60; ++i) check(int(random() % planes), random() % s.rows);
            EXPECT_FALSE(rows.Read(0, s.rows, row.data()));
            EXPECT_FALSE(rows.Read(planes, 0, row.data()));
        }
}

// The tags of a few hundred bytes claim tiles or rows no file of that size can hold:
// nothing is allocated for them and nothing is read.
TEST(TiffPlaneRows, RefusesWhatTheFileCannotBack) {
    sky::testing::TempDir dir;
    struct Case {
        const char* name;
        std::vector<fixture::TiffEntry> entries;
    };
    const Case cases[] = {
        {"37 x 7 in tiles of 65536 x 16384",
         {{256, 4, {37}}, {257, 4, {7}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}}, {284, 3, {1}},
          {322, 4, {65536}}, {323, 4, {16384}}, {324, 4, {0}}, {325, 4, {64}}}},
        {"one row of 100,000,000 pixels",
         {{256, 4, {100000000}}, {257, 4, {2}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}},
          {273, 4, {0, 0}}, {278, 4, {1}}, {279, 4, {64, 64}}}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("claims.tif");
        sky::testing::writeFile(path, fixture::BuildTiff(c.entries, std::string(64, '\x11')));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif) << c.name;
        raster::CTiffPlaneRows rows(tif.get(), path);
        EXPECT_FALSE(rows.Usable()) << c.name;
        std::uint8_t row[64] = {};
        EXPECT_FALSE(rows.Read(0, 0, row)) << c.name;
    }
}

// A file cut short: the rows whose strips or tiles lie beyond its end are found from
// the directory alone, and reading them fails with zeros instead of old samples.
TEST(TiffPlaneRows, AFileCutShortTellsItsFirstMissingRow) {
    sky::testing::TempDir dir;
    struct Case {
        const char* name;
        fixture::PlainImage image;
        std::size_t keptData;  // bytes of image data left
        std::optional<std::uint32_t> firstMissing;
    };
    fixture::PlainImage strips;  // 20 x 12, one row a strip: 20 bytes a row
    fixture::PlainImage fourRows = strips;
    fourRows.rowsPerStrip = 4;
    fourRows.bits = 16;  // 160 bytes a strip
    fixture::PlainImage tiles = strips;
    tiles.tileSize = 16;  // 2 x 1 tiles of 256 bytes
    const Case cases[] = {
        {"whole", strips, 240, std::nullopt},
        {"rows of 1, cut in row 7", strips, 150, 7u},
        {"rows of 4, cut in the second strip", fourRows, 200, 4u},
        {"tiles, the second tile cut", tiles, 300, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = fixture::BuildPlainTiff(c.image);
        const std::size_t dataBytes = std::size_t(c.image.cols) * c.image.rows * c.image.bits / 8;
        const std::size_t padded = c.image.tileSize ? 2 * 256 : dataBytes;
        const std::string path = dir.file("cut.tif");
        sky::testing::writeFile(path, whole.substr(0, whole.size() - padded + c.keptData));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif);
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        EXPECT_EQ(raster::FirstMissingRow(tif.get(), layout), c.firstMissing);
        raster::CTiffPlaneRows rows(tif.get(), path);
        ASSERT_TRUE(rows.Usable());
        std::vector<std::uint8_t> row(rows.RowBytes(), 0xEE);
        const std::uint32_t good = c.firstMissing.value_or(c.image.rows);
        for (std::uint32_t r = 0; r < good; ++r) {
            ASSERT_TRUE(rows.Read(0, r, row.data())) << "row " << r;
            EXPECT_EQ(row[3], fixture::PlainImage::Sample(0, r, c.image.bits == 16 ? 1 : 3, 8) & 0xFF) << "row " << r;
        }
        for (std::uint32_t r = good; r < c.image.rows; ++r) {
            std::fill(row.begin(), row.end(), 0xEE);
            EXPECT_FALSE(rows.Read(0, r, row.data())) << "row " << r;
            if (!c.image.tileSize) EXPECT_EQ(row, std::vector<std::uint8_t>(rows.RowBytes(), 0)) << "row " << r;
        }
    }
}

// A band-sequential file cut short names the bands it lost and their rows, not rows
// of the image as a whole while the first bands are whole.
TEST(TiffPlaneRows, AFileCutShortNamesTheBandsItLost) {
    sky::testing::TempDir dir;
    fixture::PlainImage one;  // 20 x 12, one row a strip: 20 bytes a row, 240 a band
    fixture::PlainImage three = one;
    three.bands = 3;
    three.separate = true;
    fixture::PlainImage four = three;
    four.bands = 4;
    fixture::PlainImage together = three;
    together.separate = false;
    const struct {
        const char* name;
        fixture::PlainImage image;
        std::size_t keptData;
        std::string text;
    } cases[] = {
        {"one band, whole", one, 240, ""},
        {"one band, cut in row 8", one, 150, "rows 8 to 12"},
        {"bands 1 and 2 whole", three, 480, "rows 1 to 12 of band 3"},
        {"band 2 cut in row 4", three, 300, "rows 4 to 12 of band 2 and rows 1 to 12 of band 3"},
        {"band 1 whole", four, 240, "rows 1 to 12 of bands 2 to 4"},
        {"bands sequential, whole", four, 960, ""},
        {"samples together, cut in row 5", together, 4 * 60 + 10, "rows 5 to 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = fixture::BuildPlainTiff(c.image);
        const std::size_t dataBytes = std::size_t(c.image.cols) * c.image.rows * c.image.bands;
        const std::string path = dir.file("cut.tif");
        sky::testing::writeFile(path, whole.substr(0, whole.size() - dataBytes + c.keptData));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif);
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        EXPECT_EQ(raster::MissingRowsText(tif.get(), layout), c.text);
        if (c.image.separate && !c.text.empty()) {
            // The whole bands still read.
            raster::CTiffPlaneRows rows(tif.get(), path);
            std::vector<std::uint8_t> row(rows.RowBytes());
            EXPECT_TRUE(rows.Read(0, c.image.rows - 1, row.data()));
        }
    }
}

}  // namespace
