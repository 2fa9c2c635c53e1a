/*
 * Tests for the BMP loader and the BMP export of an 8-bit ".mrz" image. makePicture patches a
 * 24-bit header from FormatBmp24Header into 8-bit or top-down variants, with pixel colours set by
 * formulas, so every display pixel can be checked. Refusal cases corrupt single header bytes and
 * check the message and the detail naming the file. The export tests write a ".mrz" file of spaces
 * plus samples, describe it directly in the document's CImageInfo, and compare the output byte for
 * byte with expectedPicture.
 */
#include "raster/core/BmpCodec.h"
#include "raster/core/ImageInfo.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

using sky::testing::readFile;
using sky::testing::writeFile;

// Image pixel (x, y), y counted from the top: blue, green, red bytes.
std::uint8_t blueOf(int x, int y) { return static_cast<std::uint8_t>(10 * y + x); }
// Each channel differs per pixel, so a wrong row, column or channel order changes the values
// compared.
std::uint8_t greenOf(int x, int y) { return static_cast<std::uint8_t>(100 + 10 * y + x); }
std::uint8_t redOf(int x, int y) { return static_cast<std::uint8_t>(200 + x - y); }

// A picture of the image above, stored bottom row first, or top row first when topDown.
std::string makePicture(int width, int height, unsigned bits, bool topDown = false) {
    // An 8-bit picture carries a palette of 256 four-byte entries. It is filled with 0x01 bytes,
    // yet the test expects the index byte itself in all three channels.
    const std::uint32_t palette = bits == 8 ? 1024 : 0;
    auto header = FormatBmp24Header(width, height);
    std::string out(reinterpret_cast<const char*>(header.data()), header.size());
    auto put32 = [&out](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>(v >> (8 * k));
    };
    // The pixel-data offset at byte 10 moves past the palette.
    put32(10, 54 + palette);
    // A negative height marks rows stored top first; the cast keeps its two's-complement bits.
    put32(22, static_cast<std::uint32_t>(topDown ? -height : height));
    out[28] = static_cast<char>(bits);
    out.append(palette, '\x01');
    // Rows are padded to BmpRowStride: 5 pixels of 24 bits take 15 bytes padded to 16. The padding
    // is 0xEE, so a loader that read it would show wrong pixels.
    const std::size_t stride = BmpRowStride(width, bits);
    for (int s = 0; s < height; ++s) {
        const int y = topDown ? s : height - 1 - s;
        std::string row(stride, '\xEE');
        for (int x = 0; x < width; ++x) {
            if (bits == 8) {
                row[x] = static_cast<char>(blueOf(x, y));
            } else {
                row[3 * x] = static_cast<char>(blueOf(x, y));
                row[3 * x + 1] = static_cast<char>(greenOf(x, y));
                row[3 * x + 2] = static_cast<char>(redOf(x, y));
            }
        }
        out += row;
    }
    // The file size at byte 2 is set last, once every row is appended.
    put32(2, static_cast<std::uint32_t>(out.size()));
    return out;
}

class BmpLoad : public fixture::FormatsTest {
protected:
    std::int32_t load(const std::string& bytes) {
        writeFile(dir.file("p.bmp"), bytes);
        return ff->LoadBmp(dir.file("p.bmp"));
    }
};

TEST_F(BmpLoad, FullSizePicturesOfWidthFiveInBothDepthsAndOrders) {
    struct Case { unsigned bits; bool topDown; };
    for (const Case c : {Case{24, false}, Case{24, true}, Case{8, false}, Case{8, true}}) {
        // Reset for each case, because a load shrinks the display height to the picture's 3 rows.
        doc->m_displayHeight = 600;
        ASSERT_EQ(load(makePicture(5, 3, c.bits, c.topDown)), 1) << c.bits << c.topDown;
        EXPECT_EQ(doc->m_display.cols, 5u);
        EXPECT_EQ(doc->m_display.rows, 3u);
        ASSERT_EQ(doc->m_displayWidth, 5);
        ASSERT_EQ(doc->m_displayHeight, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint8_t* p = pixel(x, y);
                if (c.bits == 24) {
                    EXPECT_EQ(p[0], redOf(x, y));
                    EXPECT_EQ(p[1], greenOf(x, y));
                    EXPECT_EQ(p[2], blueOf(x, y));
                } else {
                    EXPECT_EQ(p[0], blueOf(x, y));
                    EXPECT_EQ(p[1], blueOf(x, y));
                    EXPECT_EQ(p[2], blueOf(x, y));
                }
            }
    }
    EXPECT_EQ(doc->GetTitle(), dir.file("p.bmp"));
    EXPECT_TRUE(ui.messages.empty());
    // A BMP load opens no progress window.
    EXPECT_EQ(progress.created, 0);
}

// Step 2: file rows 0, 2, 4 from the bottom fill the display upwards; columns 0, 2, 4.
TEST_F(BmpLoad, SampledRowsAndColumnsStayInsideTheDisplay) {
    // A window 4 wide makes 7 columns load with stepX 2.
    fixture::FixedWindow window(4);
    doc->m_pDisplayWnd = &window;
    doc->m_displayHeight = 4;
    ASSERT_EQ(load(makePicture(7, 6, 24)), 1);
    ASSERT_EQ(doc->m_display.stepX, 2);
    ASSERT_EQ(doc->m_displayWidth, 3);
    ASSERT_EQ(doc->m_displayHeight, 3);
    for (int v = 0; v < 3; ++v) {
        // v = 2 gives image row 5 (file row 0), v = 1 gives row 3, and v = 0 gives row 1.
        const int y = 6 - 1 - (2 - v) * 2;  // image row of display row v
        for (int u = 0; u < 3; ++u) EXPECT_EQ(pixel(u, v)[0], redOf(2 * u, y)) << u << "," << v;
    }
}

TEST_F(BmpLoad, RefusedPicturesSayWhy) {
    std::string rle = makePicture(5, 3, 8);
    // Byte 30 is the compression field; 1 marks run-length pixels.
    rle[30] = 1;
    std::string deep = makePicture(5, 3, 24);
    deep[28] = 16;
    std::string cut = makePicture(5, 3, 24);
    // A full picture is 54 + 3 x 16 = 102 bytes, and 4 are cut to leave 98.
    cut.resize(cut.size() - 4);
    std::string huge = makePicture(5, 3, 24);
    // Byte 25 is the top byte of the height, which becomes 0x7F000003 = 2130706435 rows. At 16
    // bytes a row that is 34091302960 bytes.
    huge[25] = 0x7F;  // height near 2^31
    std::string shortInfo = makePicture(5, 3, 24);
    // Byte 14 is the information header's size.
    shortInfo[14] = 12;  // an OS/2 header
    // The detail after the file's name.
    struct Case { const char* what; std::string bytes; const char* message; std::string why; };
    const Case cases[] = {
        {"RLE", rle, "Compression not supported", "its pixels are compressed (method 1)"},
        {"16 bits", deep, "Unsupported no of bits", "its pixels are of 16 bits; pictures of 8 and 24 bits are read"},
        {"truncated", cut, "Irregular file", "its 3 rows of 5 pixels take 48 bytes from byte 54; the file holds 98 bytes"},
        {"absurd height", huge, "Irregular file",
         "its 2130706435 rows of 5 pixels take 34091302960 bytes from byte 54; the file holds 102 bytes"},
        {"OS/2 header", shortInfo, "Irregular file", "its information header has 12 bytes, fewer than 40"},
        {"not a BMP", "GIF89a and some more bytes of a picture that is none of ours......", "Irregular file",
         "it does not begin with \"BM\": it is not a BMP file"},
        {"shorter than a header", "BM and no more", "Irregular file", "it is shorter than the 54 bytes of a BMP header"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        EXPECT_EQ(load(c.bytes), -1) << c.what;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(ui.messages.back().detail, dir.file("p.bmp") + ": " + c.why) << c.what;
    }
}

TEST_F(BmpLoad, MissingFileAndEmptyPath) {
    // An empty path fails without a message; a missing file shows the errno text in the detail.
    EXPECT_EQ(ff->LoadBmp(""), -1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ff->LoadBmp(dir.file("none.bmp")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Could not open file"});
    EXPECT_EQ(ui.messages.back().detail, dir.file("none.bmp") + ": reading failed: No such file or directory");
}

// ---- Export of an 8-bit ".mrz" image

class BmpExport : public BmpLoad {
protected:
    // rows x cols x bands samples after the 5000-byte header; sample value from its place.
    static std::uint8_t sample(int y, int x, int b) { return static_cast<std::uint8_t>(50 * b + 10 * y + x); }
    // With interleave 1 a row holds all columns of band 0, then band 1, and so on. Otherwise the
    // bands of each pixel lie together. The header is spaces, so only the CImageInfo set below
    // describes the file.
    void makeMrz(int rows, int cols, int bands, int interleave, const std::string& trailer = "") {
        std::string bytes(MRZ_HEADER_LENGTH, ' ');
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < cols * bands; ++i) {
                const int x = interleave == 1 ? i % cols : i / bands;
                const int b = interleave == 1 ? i / cols : i % bands;
                bytes += static_cast<char>(sample(y, x, b));
            }
        writeFile(dir.file("img.mrz"), bytes + trailer);
        CImageInfo& info = doc->m_image[0];
        info.m_rows = rows;
        info.m_cols = cols;
        info.m_bands = bands;
        info.m_interleave = interleave;
        info.m_dataType = MRZ_TYPE_UINT8;
        doc->m_strImagePath = dir.file("img.mrz");
    }
    // The picture expected from bands 1 to 3 of the image above.
    static std::string expectedPicture(int rows, int cols) {
        // The expected picture is bottom row first, blue, green and red taken from bands 2, 1 and
        // 0, with zero padding.
        auto header = FormatBmp24Header(cols, rows);
        std::string out(reinterpret_cast<const char*>(header.data()), header.size());
        const std::size_t pad = BmpRowStride(cols, 24) - 3 * cols;
        for (int y = rows - 1; y >= 0; --y) {
            for (int x = 0; x < cols; ++x)
                for (int b : {2, 1, 0}) out += static_cast<char>(sample(y, x, b));
            out.append(pad, '\0');
        }
        return out;
    }
};

TEST_F(BmpExport, ThreeBandsOfFiveColumnsInEitherInterleave) {
    for (int interleave : {1, 0}) {
        makeMrz(4, 5, 3, interleave);
        ui.messages.clear();
        ASSERT_EQ(ff->ExportBmp(dir.file("out.bmp")), 1);
        const std::string got = readFile(dir.file("out.bmp"));
        EXPECT_EQ(got, expectedPicture(4, 5)) << interleave;
        // 54 header bytes plus 4 rows of 15 bytes padded to 16.
        EXPECT_EQ(got.size(), 54u + 4 * 16);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{dir.file("out.bmp") + " Prepared"});
    }
}

// Rows are found from the header, not from the end of the file, and only bands 1 to 3 are used.
TEST_F(BmpExport, MoreBandsAndTrailingBytes) {
    // Five bands with trailing bytes: only bands 0 to 2 and the rows the header gives are
    // exported.
    makeMrz(3, 6, 5, 1, "trailing class table bytes");
    ASSERT_EQ(ff->ExportBmp(dir.file("out.bmp")), 1);
    EXPECT_EQ(readFile(dir.file("out.bmp")), expectedPicture(3, 6));
    makeMrz(3, 6, 5, 0, "trailing");
    ASSERT_EQ(ff->ExportBmp(dir.file("out.bmp")), 1);
    EXPECT_EQ(readFile(dir.file("out.bmp")), expectedPicture(3, 6));
}

TEST_F(BmpExport, ProgressWindowRunsOncePerRow) {
    makeMrz(4, 5, 3, 1);
    ASSERT_EQ(ff->ExportBmp(dir.file("out.bmp")), 1);
    // The range equals the 4 rows, and each row steps the bar once.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"Caption:Exporting to BMP file....", "Create", "Range:0,4",
                                                        "SetStep:1", "Hide", "Destroy"}));
    EXPECT_EQ(progress.steps, 4);
}

TEST_F(BmpExport, EmptyNameWritesExpBmpInTheCurrentFolder) {
    makeMrz(2, 5, 3, 1);
    // The current folder changes so the default name lands in the temporary folder. It is restored
    // before the ASSERT, which would otherwise return with the folder still changed.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::int32_t result = ff->ExportBmp("");
    std::filesystem::current_path(previous);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(readFile(dir.file("exp.bmp")), expectedPicture(2, 5));
    EXPECT_EQ(ui.lastText(), "exp.bmp Prepared");
}

TEST_F(BmpExport, RefusedSources) {
    // detail: the whole detail, the file's name given as {}
    struct Case {
        const char* what; int bands, dataType, interleave; bool cut; std::string out; const char* message;
        std::string detail;
    };
    // The short source is 2 x 5 x 3 = 30 samples after the 5000-byte header, 5030 bytes in all,
    // cut to 5010.
    const Case cases[] = {
        {"16-bit", 3, MRZ_TYPE_UINT16, 1, false, "out.bmp", "Datatype not compatible", ""},
        {"two bands", 2, MRZ_TYPE_UINT8, 1, false, "out.bmp", "Invalid No of bands : 2", ""},
        {"short source", 3, MRZ_TYPE_UINT8, 1, true, "out.bmp", "Irregular file",
         dir.file("img.mrz") + ": the header claims 2 rows of 5 columns and 3 bands of 1-byte samples (5030 bytes "
                               "with the header); the file holds 5010 bytes"},
        {"no output folder", 3, MRZ_TYPE_UINT8, 1, false, "missing/out.bmp", "Could not open file",
         dir.file("missing/out.bmp") + ": writing failed: No such file or directory"},
    };
    for (const auto& c : cases) {
        makeMrz(2, 5, c.bands, c.interleave);
        if (c.cut) writeFile(dir.file("img.mrz"), readFile(dir.file("img.mrz")).substr(0, 5010));
        doc->m_image[0].m_dataType = c.dataType;
        ui.messages.clear();
        EXPECT_EQ(ff->ExportBmp(dir.file(c.out)), -1) << c.what;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(ui.messages.back().detail, c.detail) << c.what;
    }
    // Every refusal comes before the progress window is created.
    EXPECT_EQ(progress.created, 0);
    // A source file that does not exist fails with the reading errno.
    doc->m_strImagePath = dir.file("none.mrz");
    doc->m_image[0].m_dataType = MRZ_TYPE_UINT8;
    EXPECT_EQ(ff->ExportBmp(dir.file("out.bmp")), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file");
    EXPECT_EQ(ui.messages.back().detail, dir.file("none.mrz") + ": reading failed: No such file or directory");
}

}  // namespace
