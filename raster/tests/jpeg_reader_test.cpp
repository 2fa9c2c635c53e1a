/*
 * Tests CJpegReader, which is set up through public fields and driven by Read in two modes.
 * ReadParams opens jpgFile and fills in the picture's width, height and channels. ReadRoi decodes
 * the rectangle roi into a caller's buffer described by the dib fields. Init must come before
 * Read; failures come back as result codes, and ErrorText gives the decoding library's message.
 * Fixtures write the test pictures and decode them whole to give reference bytes.
 */
#include "raster/core/JpegReader.h"
#include "raster/tests/JpegFixtures.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sky::testing::TempDir;
using namespace sky::testing::jpeg;

struct Picture {
    int width, height, channels;
};

// Reads rows of the picture through the reader, one region each.
std::vector<std::uint8_t> readRows(CJpegReader& r, const std::vector<int>& rows, int color, int channels) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(r.jpgWidth) * channels);
    for (int y : rows) {
        r.dibBytes = line.data();
        r.dibSize = line.size();
        r.dibWidth = r.jpgWidth;
        r.dibHeight = 1;
        r.dibChannels = channels;
        r.dibColor = color;
        r.roi = {0, y, r.jpgWidth, y + 1};
        // On failure the message shown is the text for JPEG_BAD_DATA.
        EXPECT_EQ(r.Read(JpegIo::ReadRoi), JPEG_ROI_OK) << r.ErrorText(JPEG_BAD_DATA);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

TEST(JpegReader, ParametersOfGreyRgbAndCmykPictures) {
    TempDir dir;
    // Odd sizes for grey, RGB and four-channel pictures.
    const Picture pictures[] = {{7, 5, 1}, {33, 17, 3}, {9, 9, 4}};
    for (const auto& p : pictures) {
        std::string path = dir.file("p.jpg");
        writeJpeg(path, p.width, p.height, p.channels);
        CJpegReader r;
        ASSERT_EQ(r.Init(), JPEG_OK);
        r.jpgFile = path;
        ASSERT_EQ(r.Read(JpegIo::ReadParams), JPEG_OK);
        EXPECT_EQ(r.jpgWidth, p.width);
        EXPECT_EQ(r.jpgHeight, p.height);
        EXPECT_EQ(r.jpgChannels, p.channels);
        r.Free();
    }
}

// Rows read one at a time, in any order and with gaps, equal a plain full decode.
TEST(JpegReader, SingleRowRegionsEqualAFullDecode) {
    TempDir dir;
    struct Case { int width, height, channels, hsamp; };
    // The cases vary the fixture's hsamp argument and include a one-channel picture.
    const Case cases[] = {{40, 37, 3, 2}, {40, 37, 3, 1}, {21, 50, 1, 1}};
    for (const auto& c : cases) {
        std::string path = dir.file("p.jpg");
        writeJpeg(path, c.width, c.height, c.channels, c.hsamp);
        auto full = decodeAll(path, c.channels);
        CJpegReader r;
        r.Init();
        r.jpgFile = path;
        ASSERT_EQ(r.Read(JpegIo::ReadParams), JPEG_OK);
        int color = c.channels == 1 ? JPEG_COLOR_GRAY : JPEG_COLOR_RGB;
        // Rows go forward with gaps, then back to 3, 0 and 16 after row 36, and row 0 is read
        // twice.
        std::vector<int> rows = {0, 2, 4, 19, 20, 36, 3, 0, 16};
        auto got = readRows(r, rows, color, c.channels);
        std::size_t stride = static_cast<std::size_t>(c.width) * c.channels;
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t x = 0; x < stride; ++x)
                ASSERT_EQ(got[i * stride + x], full[rows[i] * stride + x]) << "row " << rows[i] << " byte " << x;
    }
}

TEST(JpegReader, SamplesKeepTheirColourOrder) {
    TempDir dir;
    std::string path = dir.file("rgb.jpg");
    writeJpeg(path, 16, 16, 3);  // red ramps with x, green with y, blue constant
    CJpegReader r;
    r.Init();
    r.jpgFile = path;
    ASSERT_EQ(r.Read(JpegIo::ReadParams), JPEG_OK);
    auto row = readRows(r, {8}, JPEG_COLOR_RGB, 3);
    for (int x = 0; x < 16; ++x) {
        // The tolerance of 6 absorbs lossy compression; only the channel order is being checked.
        EXPECT_NEAR(row[3 * x + 0], sampleOf(x, 8, 0), 6) << x;
        EXPECT_NEAR(row[3 * x + 1], sampleOf(x, 8, 1), 6) << x;
        EXPECT_NEAR(row[3 * x + 2], sampleOf(x, 8, 2), 6) << x;
    }
}

TEST(JpegReader, RefusedReadsComeBackAsResults) {
    TempDir dir;
    std::string path = dir.file("p.jpg");
    writeJpeg(path, 8, 8, 3);
    std::vector<std::uint8_t> buf(8 * 3);
    CJpegReader r;
    r.jpgFile = path;
    // Before Init, Read refuses with JPEG_NOT_READY.
    EXPECT_EQ(r.Read(JpegIo::ReadParams), JPEG_NOT_READY);
    r.Init();
    ASSERT_EQ(r.Read(JpegIo::ReadParams), JPEG_OK);
    auto region = [&](JpegRoi roi, int channels, int color, std::size_t size) {
        r.dibBytes = buf.data();
        r.dibSize = size;
        r.dibWidth = roi.right - roi.left;
        r.dibHeight = roi.bottom - roi.top;
        r.dibChannels = channels;
        r.dibColor = color;
        r.roi = roi;
        return r.Read(JpegIo::ReadRoi);
    };
    // Row 8 is past the last row of an 8-row picture.
    EXPECT_EQ(region({0, 8, 8, 9}, 3, JPEG_COLOR_RGB, buf.size()), JPEG_INVALID_PARAM);   // below the picture
    EXPECT_EQ(region({0, 0, 8, 1}, 1, JPEG_COLOR_RGB, buf.size()), JPEG_INVALID_PARAM);   // channels vs colour
    // Two rows of 8 RGB pixels need 48 bytes, twice the buffer.
    EXPECT_EQ(region({0, 0, 8, 2}, 3, JPEG_COLOR_RGB, buf.size()), JPEG_BUFFER_TOO_SMALL);
    // Three grey pixels need exactly the 3 bytes given, and a colour picture may be read as grey.
    EXPECT_EQ(region({2, 3, 5, 4}, 1, JPEG_COLOR_GRAY, 3), JPEG_ROI_OK);  // grey of a colour picture
}

TEST(JpegReader, CmykPicturesAreNotDecoded) {
    TempDir dir;
    std::string path = dir.file("cmyk.jpg");
    writeJpeg(path, 8, 8, 4);
    CJpegReader r;
    r.Init();
    r.jpgFile = path;
    // The parameters of a four-channel picture read, but decoding a region of it is refused.
    ASSERT_EQ(r.Read(JpegIo::ReadParams), JPEG_OK);
    std::vector<std::uint8_t> buf(8 * 3);
    r.dibBytes = buf.data();
    r.dibSize = buf.size();
    r.dibWidth = 8;
    r.dibHeight = 1;
    r.roi = {0, 0, 8, 1};
    EXPECT_EQ(r.Read(JpegIo::ReadRoi), JPEG_UNSUPPORTED_COLOR);
}

TEST(JpegReader, BadFilesGiveTheLibraryTextAndNoExit) {
    TempDir dir;
    std::string good = dir.file("good.jpg");
    writeJpeg(good, 64, 64, 3);
    std::string bytes = sky::testing::readFile(good);
    sky::testing::writeFile(dir.file("bmp.jpg"), "BM not a jpeg at all");
    sky::testing::writeFile(dir.file("empty.jpg"), "");
    sky::testing::writeFile(dir.file("header.jpg"), bytes.substr(0, 20));
    sky::testing::writeFile(dir.file("cut.jpg"), bytes.substr(0, bytes.size() / 2));

    struct Case { const char* name; int paramsResult; };
    // A missing file fails to open; any file that opens but holds no usable header, including an
    // empty one, is invalid.
    const Case cases[] = {{"missing.jpg", JPEG_CANNOT_OPEN}, {"bmp.jpg", JPEG_INVALID_FILE},
                          {"empty.jpg", JPEG_INVALID_FILE}, {"header.jpg", JPEG_INVALID_FILE}};
    for (const auto& c : cases) {
        CJpegReader r;
        r.Init();
        r.jpgFile = dir.file(c.name);
        int rc = r.Read(JpegIo::ReadParams);
        EXPECT_EQ(rc, c.paramsResult) << c.name;
        EXPECT_FALSE(r.ErrorText(rc).empty());
    }
    CJpegReader r;
    r.Init();
    r.jpgFile = dir.file("bmp.jpg");
    // ErrorText carries the library's own wording for a file that is not a JPEG.
    EXPECT_NE(r.ErrorText(r.Read(JpegIo::ReadParams)).find("Not a JPEG file"), std::string::npos);

    // A truncated picture reads its first rows and fails on the lost ones.
    r.Init();
    r.jpgFile = dir.file("cut.jpg");
    ASSERT_EQ(r.Read(JpegIo::ReadParams), JPEG_OK);
    std::vector<std::uint8_t> line(64 * 3);
    int last = JPEG_ROI_OK;
    // The loop stops at the first result that is not JPEG_ROI_OK, which must be the lost-data
    // error.
    for (int y = 0; y < 64 && last == JPEG_ROI_OK; ++y) {
        r.dibBytes = line.data();
        r.dibSize = line.size();
        r.dibWidth = 64;
        r.dibHeight = 1;
        r.dibChannels = 3;
        r.dibColor = JPEG_COLOR_RGB;
        r.roi = {0, y, 64, y + 1};
        last = r.Read(JpegIo::ReadRoi);
        if (y == 0) {
            EXPECT_EQ(last, JPEG_ROI_OK);
        }
    }
    EXPECT_EQ(last, JPEG_BAD_DATA);
    EXPECT_NE(r.ErrorText(last).find("Premature end"), std::string::npos) << r.ErrorText(last);
}

}  // namespace
