// ".grd" grids of the fixed size: a sparse full-size file with a few rows written and
// a file cut short, which reads 0 past its end.
#include "tessmark/core/AsciiImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <filesystem>
#include <fstream>

namespace {

using tessmark::CASCIIImages;

// One file row is three band lines of kCols two-byte samples; row r starts at byte r * kRowBytes,
// with no header before row 0.
constexpr std::uint64_t kRowBytes = 3ull * CASCIIImages::kCols * 2;

// One file row: three band lines of big-endian samples.
std::string GridRow(int row) {
    // Band b at (row, col) holds (b+1)<<12 | ((row+col)%256)<<4 | 0xF, stored big-endian, so band,
    // row and column all show in the high byte: band 2, row 0, col 0 gives 0x300F, whose high byte
    // is 0x30.
    return fixture::BilRaster(1, CASCIIImages::kCols, 3, 2,
                              [row](int band, int, int col) { return unsigned((band + 1) << 12 | ((row + col) % 256) << 4 | 0xF); },
                              true);
}

// The display byte expected for a GridRow sample: its upper 8 bits. The formula must stay in step
// with GridRow.
unsigned HighByte(int band, int row, int col) { return (((band + 1) << 12 | ((row + col) % 256) << 4 | 0xF) >> 8) & 0xFF; }

class AsciiGrid : public fixture::ImageTest {
protected:
    // The given rows written into a file of `length` bytes.
    std::string Grid(std::uint64_t length, std::initializer_list<int> rows) {
        const std::string path = dir.file("scene.grd");
        { std::ofstream(path, std::ios::binary); }
        std::filesystem::resize_file(path, length);
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        for (int r : rows) {
            // Each listed row lands at its own offset; a row past `length` would lengthen the
            // file.
            f.seekp(static_cast<std::streamoff>(r * kRowBytes));
            const std::string bytes = GridRow(r);
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        return path;
    }
};

TEST_F(AsciiGrid, HeaderIsTheFixedSize) {
    auto image = Open<CASCIIImages>(Grid(10, {}));
    EXPECT_EQ(image->GetRows(), 10046);
    EXPECT_EQ(image->GetCols(), 10660);
    EXPECT_EQ(image->GetHeaderSize(), 0);
}

// Only file rows 0, 26 and 10036 hold data, and the expected steps of 26 rows and 27 columns
// sample them as view rows 0, 1 and 386; view row 2 (file row 52) stays 0.
TEST_F(AsciiGrid, FullSizeGridShowsTheThirdBandAsRed) {
    const std::uint64_t full = kRowBytes * CASCIIImages::kRows;
    const std::string path = Grid(full, {0, 26, 10036});
    auto image = Open<CASCIIImages>(path);
    ASSERT_TRUE(image->StoreImage());
    EXPECT_EQ(image->m_rowStep, 26);
    EXPECT_EQ(image->m_colStep, 27);
    EXPECT_EQ(image->GetViewRows(), 386);
    EXPECT_EQ(image->GetViewCols(), 394);
    EXPECT_EQ(image->m_overviewRows, 300);
    // The buffer holds every sampled row, one more than shown.
    EXPECT_EQ(image->m_imageBytes.size(), 3u * 400);
    // Column 394 is one past GetViewCols yet is still read, from file column 394 * 27. Byte 0
    // comes from band 2 and byte 2 from band 0.
    for (int col : {0, 5, 393, 394}) {
        const auto first = image->ImagePixel(0, col);
        EXPECT_EQ(first[0], HighByte(2, 0, col * 27));
        EXPECT_EQ(first[1], HighByte(1, 0, col * 27));
        EXPECT_EQ(first[2], HighByte(0, 0, col * 27));
    }
    EXPECT_EQ(image->ImagePixel(1, 3)[0], HighByte(2, 26, 81));
    EXPECT_EQ(image->ImagePixel(386, 3)[0], HighByte(2, 10036, 81));
    EXPECT_EQ(image->ImagePixel(2, 3), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AsciiGrid, ShortGridReadsZeroPastItsEnd) {
    // A file of 30 rows and 1001 more bytes: file row 52 behind view row 2, and the far corner,
    // lie past its end and must read 0 without a message.
    auto image = Open<CASCIIImages>(Grid(kRowBytes * 30 + 1001, {0, 26}));
    ASSERT_TRUE(image->StoreImage());
    EXPECT_EQ(image->ImagePixel(1, 0)[0], HighByte(2, 26, 0));
    EXPECT_EQ(image->ImagePixel(2, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(image->ImagePixel(385, 393), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AsciiGrid, OverviewAtTheCornerStartsAtRowOneAndColumnOne) {
    auto image = Open<CASCIIImages>(Grid(kRowBytes * 310, {1, 2, 300}));
    ASSERT_TRUE(image->StoreImage());
    // With the view point at the origin the overview starts at file row 1, column 1 and keeps full
    // resolution: overview pixel (r, c) is file pixel (r + 1, c + 1), so rows 0, 1 and 299 hit the
    // written rows 1, 2 and 300.
    image->m_viewPoint = {0, 0};
    ASSERT_TRUE(image->StoreView());
    EXPECT_EQ(image->m_overviewRect.left, 1);
    EXPECT_EQ(image->m_overviewRect.top, 1);
    EXPECT_EQ(image->m_overviewClipped, 0);  // grids record no clip distances
    for (int r : {0, 1, 299})
        for (int c : {0, 150, 299}) {
            const auto px = image->OverviewPixel(r, c);
            EXPECT_EQ(px[0], HighByte(2, r + 1, c + 1));
            EXPECT_EQ(px[2], HighByte(0, r + 1, c + 1));
        }
    EXPECT_EQ(image->m_firstOverview, 0);
}

TEST_F(AsciiGrid, SampleOf0x1234ShowsAs0x12) {
    const std::string path = dir.file("const.grd");
    // One row of the constant 0x1234, written big-endian as 0x12 then 0x34; every channel must
    // show 0x12.
    sky::testing::writeFile(path, fixture::BilRaster(1, CASCIIImages::kCols, 3, 2, [](int, int, int) { return 0x1234u; }, true));
    auto image = Open<CASCIIImages>(path);
    ASSERT_TRUE(image->StoreImage());
    EXPECT_EQ(image->ImagePixel(0, 7), (std::array<std::uint8_t, 3>{0x12, 0x12, 0x12}));
}

TEST_F(AsciiGrid, ImageBeforeTheFileIsOpenReportsTheRowReached) {
    // Without OpenImageFile the header still reads, and StoreImage returns true but tells one
    // message giving row and column 0 and the view size 386, 394.
    CASCIIImages image(state);
    ASSERT_TRUE(image.ReadHeader());
    EXPECT_TRUE(image.StoreImage());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"nRow = 0, nCol = 0 \n 386, 394"});
}

}  // namespace
