/*
 * Exercises the BMP codec: row stride padding, the 54-byte 24-bit header writer, header checks
 * against the real file size with the status and message they give, and CBmpFile reading rows
 * counted from the bottom. makeBmp builds every test file from FormatBmp24Header by patching the
 * pixel offset, the signed height and the bit depth, so 8-bit, top-down and broken files all share
 * one header layout.
 */
#include "raster/core/BmpCodec.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using sky::testing::TempDir;

// A BMP of the given size and depth: header, 256-entry palette for 8 bits, then rows
// in storage order; pixel (x, stored row s) holds bytes derived from x and s.
std::string makeBmp(std::int32_t width, std::int32_t height, unsigned bits) {
    // A negative height marks rows stored top-down; the number of stored rows is its magnitude.
    std::uint32_t rows = height < 0 ? -height : height;
    // An 8-bit picture carries 256 palette entries of four bytes each before its pixels.
    std::uint32_t palette = bits == 8 ? 1024 : 0;
    std::uint64_t stride = BmpRowStride(width, bits);
    auto header = FormatBmp24Header(width, rows);
    std::string out(reinterpret_cast<const char*>(header.data()), header.size());
    auto put32 = [&out](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>(v >> (8 * k));
    };
    // Byte 10 holds where pixel data starts: 54 for 24 bits, 1078 with the palette.
    put32(10, 54 + palette);
    put32(22, static_cast<std::uint32_t>(height));
    out[28] = static_cast<char>(bits);
    out.append(palette, '\x7f');
    for (std::uint32_t s = 0; s < rows; ++s) {
        // Each stored row is BmpRowStride bytes: for width 5 at 24 bits that is 16, 15 of pixels
        // and one of padding.
        std::string row(stride, '\xEE');  // padding that must never show
        for (std::int32_t x = 0; x < width * static_cast<std::int32_t>(bits / 8); ++x)
            row[x] = static_cast<char>(s * 16 + x);
        out += row;
    }
    put32(2, static_cast<std::uint32_t>(out.size()));
    return out;
}

BmpStatus checkBytes(const std::string& bytes) {
    // The real length goes in beside the parsed header so the check can refuse files whose header
    // claims more than they hold.
    return CheckBmpHeader(ParseBmpHeader(reinterpret_cast<const std::uint8_t*>(bytes.data())), bytes.size());
}

TEST(BmpHeader, RowStrideIsPaddedToFourBytes) {
    struct Case { std::uint64_t width; unsigned bits; std::uint64_t stride; };
    // Width times bits is rounded up to whole bytes, then to a multiple of four: 5 x 24 bits is 15
    // bytes, padded to 16; 33 one-bit pixels take 5 bytes, padded to 8.
    const Case cases[] = {{5, 24, 16}, {5, 8, 8}, {4, 24, 12}, {4, 8, 4}, {1, 24, 4}, {3, 1, 4}, {33, 1, 8}};
    for (const auto& c : cases) EXPECT_EQ(BmpRowStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
}

TEST(BmpHeader, ExportHeaderBytesForThreeBandsOfFiveColumns) {
    auto h = FormatBmp24Header(5, 7);
    // Bytes 34 to 37 hold the pixel data size, 112 = 7 rows of 16 bytes.
    const std::uint8_t expected[54] = {
        'B', 'M', 0xA6, 0, 0, 0,  0, 0, 0, 0,  54, 0, 0, 0,  // 54 + 7 x 16 = 166
        40, 0, 0, 0,  5, 0, 0, 0,  7, 0, 0, 0,  1, 0,  24, 0,  0, 0, 0, 0,
        112, 0, 0, 0,  5, 0, 0, 0,  7, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(h.data(), expected, 54), 0);
    BmpHeader parsed = ParseBmpHeader(h.data());
    EXPECT_EQ(parsed.fileSize, 166u);
    EXPECT_EQ(parsed.rowStride(), 16u);
}

TEST(BmpHeader, ChecksAgainstTheFile) {
    struct Case { const char* what; std::string bytes; BmpStatus status; };
    std::string good24 = makeBmp(5, 3, 24);
    // with copies the file and overwrites n little-endian bytes at the given offset, so each case
    // breaks one field of a good file.
    auto with = [](std::string b, std::size_t at, std::uint32_t v, int n = 4) {
        for (int k = 0; k < n; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
        return b;
    };
    // A core header size of 12, zero, negative or huge sizes, offsets outside the file or inside
    // the header, and one missing byte are irregular; RLE8 and bit fields at 32 bits report
    // compression; 1, 4 and 16 bits are refused as depths.
    const Case cases[] = {
        {"24-bit width 5", good24, BmpStatus::Ok},
        {"8-bit width 5", makeBmp(5, 3, 8), BmpStatus::Ok},
        {"top-down", makeBmp(5, -3, 24), BmpStatus::Ok},
        {"signature", with(good24, 0, 'X' | 'M' << 8, 2), BmpStatus::Irregular},
        {"core header", with(good24, 14, 12), BmpStatus::Irregular},
        {"width 0", with(good24, 18, 0), BmpStatus::Irregular},
        {"negative width", with(good24, 18, 0xFFFFFFFB), BmpStatus::Irregular},
        {"height 0", with(good24, 22, 0), BmpStatus::Irregular},
        {"height INT32_MIN", with(good24, 22, 0x80000000u), BmpStatus::Irregular},
        {"absurd width", with(good24, 18, 0x7FFFFFFF), BmpStatus::Irregular},
        {"absurd height", with(good24, 22, 0x7FFFFFFF), BmpStatus::Irregular},
        {"offset past the end", with(good24, 10, 0xFFFFFF00u), BmpStatus::Irregular},
        {"offset inside the header", with(good24, 10, 20), BmpStatus::Irregular},
        {"truncated", good24.substr(0, good24.size() - 1), BmpStatus::Irregular},
        {"RLE8", with(makeBmp(5, 3, 8), 30, 1), BmpStatus::Compressed},
        {"bit fields", with(with(good24, 28, 32, 2), 30, 3), BmpStatus::Compressed},
        {"4 bits", with(good24, 28, 4, 2), BmpStatus::UnsupportedDepth},
        {"16 bits", with(good24, 28, 16, 2), BmpStatus::UnsupportedDepth},
        {"1 bit", with(good24, 28, 1, 2), BmpStatus::UnsupportedDepth},
    };
    for (const auto& c : cases) EXPECT_EQ(checkBytes(c.bytes), c.status) << c.what;
}

TEST(BmpHeader, Messages) {
    EXPECT_EQ(BmpStatusMessage(BmpStatus::Ok), "");
    EXPECT_EQ(BmpStatusMessage(BmpStatus::Irregular), "Irregular file");
    EXPECT_EQ(BmpStatusMessage(BmpStatus::Compressed), "Compression not supported");
    EXPECT_EQ(BmpStatusMessage(BmpStatus::UnsupportedDepth), "Unsupported no of bits");
}

TEST(BmpFile, RowsFromTheBottomWithoutDriftInEitherStorageOrder) {
    TempDir dir;
    struct Case { std::int32_t height; unsigned bits; };
    for (const Case c : {Case{3, 24}, Case{-3, 24}, Case{3, 8}, Case{-3, 8}}) {
        std::string path = dir.file("p.bmp");
        sky::testing::writeFile(path, makeBmp(5, c.height, c.bits));
        CBmpFile bmp;
        ASSERT_EQ(bmp.Open(path), BmpStatus::Ok);
        // Five pixels take 15 bytes at 24 bits and 5 at 8; rowBytes leaves the padding out.
        std::size_t n = 5 * c.bits / 8;
        ASSERT_EQ(bmp.header().rowBytes(), n);
        for (std::uint32_t k = 0; k < 3; ++k) {
            std::vector<std::uint8_t> row(n);
            ASSERT_TRUE(bmp.ReadRowFromBottom(k, row.data()));
            // Row k from the bottom is stored row k when the height is positive, and stored row 2
            // - k of three when it is negative.
            std::uint32_t stored = c.height < 0 ? 2 - k : k;
            for (std::size_t x = 0; x < n; ++x)
                ASSERT_EQ(row[x], static_cast<std::uint8_t>(stored * 16 + x)) << c.height << " " << c.bits;
        }
        std::vector<std::uint8_t> row(n);
        // Only rows 0 to 2 exist, so asking for row 3 fails.
        EXPECT_FALSE(bmp.ReadRowFromBottom(3, row.data()));
    }
}

TEST(BmpFile, MissingAndShortFiles) {
    TempDir dir;
    CBmpFile bmp;
    // A missing file is irregular and leaves the object unopened; a three-byte file opens, but its
    // header fails, so opened is true while the status is still irregular.
    EXPECT_EQ(bmp.Open(dir.file("none.bmp")), BmpStatus::Irregular);
    EXPECT_FALSE(bmp.opened());
    sky::testing::writeFile(dir.file("short.bmp"), "BM\x10");
    EXPECT_EQ(bmp.Open(dir.file("short.bmp")), BmpStatus::Irregular);
    EXPECT_TRUE(bmp.opened());
}

}  // namespace
