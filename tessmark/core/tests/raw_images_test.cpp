// ".z9" and ".pct" images: their size headers, the reduced image and the overview of
// ramps, the band choice, overview edges and files shorter than their header says.
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/OverviewGeometry.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/SaveAsMrz.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <filesystem>
#include <functional>

namespace {

using fixture::BilRaster;
using fixture::Ramp;
using fixture::SizeHeader;
using tessmark::CPctImages;
using tessmark::CZ9Images;

// Z9 samples whose high byte is the ramp and whose low byte is noise.
unsigned Z9Sample(int band, int line, int col) { return (Ramp(band, line, col) << 8) | ((line * 13 + col) & 0xFF); }

// Each helper writes a size header and then a band-interleaved raster. Z9 uses 8 bands of 2-byte
// samples; pct uses 3 bands of one byte.
class RawImages : public fixture::ImageTest {
protected:
    std::string Z9(int rows, int cols) {
        return Write("scene.z9", SizeHeader(rows, cols) + BilRaster(rows, cols, 8, 2, Z9Sample));
    }
    std::string Pct(int rows, int cols) {
        return Write("scene.pct", SizeHeader(rows, cols) + BilRaster(rows, cols, 3, 1, Ramp));
    }
};

TEST(SizeField, DigitsUpToTheFirstNul) {
    const struct {
        std::string bytes;
        int value;
    } cases[] = {{"00512", 512}, {"01024", 1024}, {std::string("0\0\0\0\0", 5), 0}, {std::string("12\0" "99", 5), 12},
                 {"99999", 99999}, {" 42  ", 42}, {"abcde", 0}, {"12a34", 12}, {"-5000", 0}};
    for (const auto& c : cases) EXPECT_EQ(tessmark::ParseSizeField(c.bytes.data(), 5), c.value) << c.bytes;
}

TEST_F(RawImages, HeadersGiveTheSizeOrAreRefused) {
    const struct {
        const char* name;
        std::string rows, cols;
        bool accepted;
        int expectRows, expectCols;
    } cases[] = {
        {"padded digits", "00512", "01024", true, 512, 1024},
        {"short numbers", std::string("7\0\0\0\0", 5), std::string("3\0\0\0\0", 5), true, 7, 3},
        {"zero lines", std::string("0\0\0\0\0", 5), "00010", false, 0, 10},
        {"no digits", "lines", "cols ", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int kind = 0; kind < 2; ++kind) {
            const int bands = kind == 0 ? 8 : 3, bytes = kind == 0 ? 2 : 1;
            const std::string path = Write(kind == 0 ? "h.z9" : "h.pct", SizeHeader(c.rows, c.cols));
            // A sparse raster of the promised size.
            std::filesystem::resize_file(path, 5000 + std::uintmax_t(c.expectRows) * c.expectCols * bands * bytes);
            std::unique_ptr<tessmark::IImageFile> image;
            if (kind == 0) image = Open<CZ9Images>(path, c.accepted);
            else image = Open<CPctImages>(path, c.accepted);
            EXPECT_EQ(image->GetRows(), c.expectRows);
            EXPECT_EQ(image->GetCols(), c.expectCols);
        }
    }
    // Refused headers must not raise any message through the UI.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RawImages, FilesShorterThanTheirRasterAreRefused) {
    std::string z9 = SizeHeader(4, 5) + BilRaster(4, 5, 8, 2, Z9Sample);
    std::string pct = SizeHeader(4, 5) + BilRaster(4, 5, 3, 1, Ramp);
    Open<CZ9Images>(Write("a.z9", z9), true);
    // One byte short of header plus raster is enough to refuse the file, as is a file that holds
    // only part of a header.
    Open<CZ9Images>(Write("b.z9", z9.substr(0, z9.size() - 1)), false);
    Open<CPctImages>(Write("a.pct", pct), true);
    Open<CPctImages>(Write("b.pct", pct.substr(0, pct.size() - 1)), false);
    Open<CZ9Images>(Write("c.z9", "00004"), false);
}

// A named pipe is refused at once wherever the raw reader opens a file: the image
// itself, the master registration writes into, the ".z9" that Save As copies and the
// "file.pct" the forward registration fills.
TEST_F(RawImages, NamedPipesAreRefusedWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<bool(const std::string& pipe)> refused;
    };
    const Case cases[] = {
        {"image.z9", [&](const std::string& p) { return !CZ9Images(state).OpenImageFile(p); }},
        {"image.mrz", [&](const std::string& p) { return !tessmark::CMrzImages(state).OpenImageFile(p); }},
        {"image.tif", [&](const std::string& p) { return !tessmark::CTiffImages(state).OpenImageFile(p); }},
        {"master.mrz", [&](const std::string& p) { return !tessmark::OpenMaster(p, 1); }},
        {"source.z9", [&](const std::string& p) { return tessmark::SaveZ9AsMrz(p, dir.file("copy.mrz")) == 0; }},
        {"file.pct", [&](const std::string&) {
             auto image = Open<CPctImages>(Pct(4, 5));
             state.workingFolder = dir.path().string();
             return !image->RegisterImage(4, 5, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::NamedPipe pipe(dir.file(c.name));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(c.refused(pipe.Path()));
        // Staying under a second shows that no open blocked waiting for a writer on the pipe.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    tessmark::RawFile file;
    fixture::NamedPipe pipe(dir.file("why.mrz"));
    EXPECT_FALSE(file.Open(pipe.Path()));
    // A pipe gets RawFile's own reason, while a missing file gets the system's error text.
    EXPECT_EQ(file.Error(), "not a regular file");
    EXPECT_FALSE(file.Open(dir.file("missing.mrz")));
    EXPECT_EQ(file.Error(), "No such file or directory");
}

TEST_F(RawImages, Z9ImageShowsTheHighBytesOfTheChosenBands) {
    state.mainViewWidth = 8;
    auto image = Open<CZ9Images>(Z9(12, 20));
    EXPECT_EQ(image->m_bands, 8);
    EXPECT_EQ(image->GetHeaderSize(), 5000);
    // Bands are chosen from 1, so red 5, green 8 and blue 1 read ramp bands 4, 7 and 0.
    image->m_redBand = 5;
    image->m_greenBand = 8;
    image->m_blueBand = 1;
    ASSERT_TRUE(image->StoreImage());
    // 20 columns exceed 8: step 3, 8 x 8 buffer, 4 lines of 7 columns stored.
    EXPECT_EQ(image->m_colStep, 3);
    EXPECT_EQ(image->m_rowStep, 3);
    EXPECT_EQ(image->m_viewRows, 8);
    EXPECT_EQ(image->GetViewRows(), 4);
    EXPECT_EQ(image->GetViewCols(), 7);
    // Sampling every third line and column, rows 0, 3, 6, 9 and columns 0 to 18 fill the 4 by 7
    // stored part.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c) {
            const auto px = image->ImagePixel(r, c);
            EXPECT_EQ(px[0], Ramp(4, 3 * r, 3 * c));
            EXPECT_EQ(px[1], Ramp(7, 3 * r, 3 * c));
            EXPECT_EQ(px[2], Ramp(0, 3 * r, 3 * c));
        }
    EXPECT_EQ(progress.created, 1);
    EXPECT_EQ(image->m_progress.m_percent, 5);  // 1, then every line (interval 12 / 135 = 0)
}

TEST_F(RawImages, Z9OverviewIsAFullResolutionWindowFromLineTop) {
    state.mainViewWidth = 8;
    state.childViewWidth = 4;
    auto image = Open<CZ9Images>(Z9(12, 20));
    ASSERT_TRUE(image->StoreImage());
    // The view point is in reduced pixels; at step 3 it is the full-resolution centre (6, 6).
    image->m_viewPoint = {2, 2};  // centre (6, 6)
    ASSERT_TRUE(image->StoreView());
    // A 4-pixel-wide overview around (6, 6) spans lines and columns 4 to 7 at full resolution,
    // unclipped.
    EXPECT_EQ(image->m_overviewRect, (platform::CRect{4, 4, 8, 8}));
    EXPECT_EQ(image->m_overviewClipped, 0);
    EXPECT_EQ(image->m_firstOverview, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(image->OverviewPixel(r, c)[0], Ramp(0, 4 + r, 4 + c));
}

TEST_F(RawImages, SampleOf0x1234ShowsAs0x12InImageAndOverview) {
    const std::string path = Write("one.z9", SizeHeader(10, 10) + BilRaster(10, 10, 8, 2, [](int, int, int) { return 0x1234u; }));
    auto image = Open<CZ9Images>(path);
    ASSERT_TRUE(image->StoreImage());
    ASSERT_TRUE(image->StoreView());
    // Only the high byte reaches the display, both in the reduced image and in the overview.
    EXPECT_EQ(image->ImagePixel(5, 5), (std::array<std::uint8_t, 3>{0x12, 0x12, 0x12}));
    EXPECT_EQ(image->OverviewPixel(5, 5), (std::array<std::uint8_t, 3>{0x12, 0x12, 0x12}));
}

TEST_F(RawImages, OverviewsAtTheEdgesReadNothingOutsideTheFile) {
    // Overviews as large as the file: near the top-left corner left and top become 1,
    // so the window reaches one line and one column past the last.
    const struct {
        platform::CPoint viewPoint;
        int firstLine, firstCol;
    } cases[] = {{{0, 0}, 1, 1}, {{3, 9}, 0, 0}, {{6, 0}, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewPoint.x << "," << c.viewPoint.y);
        for (int kind = 0; kind < 2; ++kind) {
            std::unique_ptr<tessmark::IImageFile> image;
            if (kind == 0) image = Open<CZ9Images>(Z9(10, 6));
            else image = Open<CPctImages>(Pct(10, 6));
            ASSERT_TRUE(image->StoreImage());
            image->m_viewPoint = c.viewPoint;
            ASSERT_TRUE(image->StoreView());
            ASSERT_EQ(image->m_overviewRows, 10);
            ASSERT_EQ(image->m_overviewCols, 6);
            for (int r = 0; r < 10; ++r)
                for (int col = 0; col < 6; ++col) {
                    const int line = c.firstLine + r, column = c.firstCol + col;
                    const bool inside = line < 10 && column < 6;
                    const unsigned expected = inside ? Ramp(0, line, column) : 0;
                    EXPECT_EQ(image->OverviewPixel(r, col)[0], expected) << r << "," << col;
                }
        }
    }
}

// A GCP picked by eye lands on the feature seen: the overview's pixel (r, c) is the
// file's pixel that a click there records, in every raw format (as in GeoTIFF).
TEST_F(RawImages, OverviewShowsThePixelAClickRecords) {
    state.mainViewWidth = 10;
    state.childViewWidth = 8;
    const int rows = 30, cols = 24;
    const std::string mrz = Write("scene.mrz", fixture::MrzHeader(rows, cols, 1, 1, 8) + BilRaster(rows, cols, 1, 1, Ramp));
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<tessmark::IImageFile> image;
        switch (kind) {
        case 0: image = Open<CZ9Images>(Z9(rows, cols)); break;
        case 1: image = Open<CPctImages>(Pct(rows, cols)); break;
        default: image = Open<tessmark::CMrzImages>(mrz); break;
        }
        ASSERT_TRUE(image->StoreImage());
        // The middle, and beside the top-left corner where the window is moved inside.
        for (const platform::CPoint at : {platform::CPoint{4, 5}, platform::CPoint{0, 0}}) {
            image->m_viewPoint = at;
            ASSERT_TRUE(image->StoreView());
            for (int r = 0; r < image->m_overviewRows; r += 3)
                for (int c = 0; c < image->m_overviewCols; c += 3) {
                    // The overview's own pixel is mapped through its rect with a default zoom, the
                    // same way a click is, and then compared with the file. Points past the file's
                    // last line or column are skipped.
                    const platform::CPoint full = tessmark::OverviewToImage({c, r}, {}, image->m_overviewRect);
                    if (full.x >= cols || full.y >= rows) continue;
                    EXPECT_EQ(image->OverviewPixel(r, c)[0], Ramp(0, full.y, full.x)) << r << "," << c;
                }
        }
    }
}

TEST_F(RawImages, PctStepsAreIndependentPerSide) {
    state.mainViewWidth = 400;
    const std::string path = Write("tall.pct", SizeHeader(1000, 300));
    // Sparse again: the header plus 1000 * 3 * 300 one-byte samples.
    std::filesystem::resize_file(path, 5000 + 1000 * 3 * 300);
    auto image = Open<CPctImages>(path);
    ASSERT_TRUE(image->StoreImage());
    // 1000 rows exceed the view width of 400 and take step 3, while 300 columns fit and keep step
    // 1.
    EXPECT_EQ(image->m_rowStep, 3);
    EXPECT_EQ(image->m_colStep, 1);
    EXPECT_EQ(image->GetViewRows(), 333);
    EXPECT_EQ(image->GetViewCols(), 300);
}

TEST_F(RawImages, PctShowsItsThreeBandsAsRedGreenBlue) {
    state.mainViewWidth = 3;
    auto image = Open<CPctImages>(Pct(10, 4));
    // Pct always shows bands 0, 1 and 2 as red, green and blue, so this choice changes nothing
    // below.
    image->m_redBand = 3;  // the choice is not used
    ASSERT_TRUE(image->StoreImage());
    // With a view width of 3, the 10 rows take step 4 and the 4 columns step 2, leaving a 2 by 2
    // view.
    EXPECT_EQ(image->m_rowStep, 4);
    EXPECT_EQ(image->m_colStep, 2);
    EXPECT_EQ(image->GetViewRows(), 2);
    EXPECT_EQ(image->GetViewCols(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(image->ImagePixel(r, c),
                      (std::array<std::uint8_t, 3>{std::uint8_t(Ramp(0, 4 * r, 2 * c)), std::uint8_t(Ramp(1, 4 * r, 2 * c)),
                                                   std::uint8_t(Ramp(2, 4 * r, 2 * c))}));
}

TEST_F(RawImages, ImagesLeaveTheGcpListAlone) {
    state.gcpList.push_back({});
    {
        // Opening and destroying both kinds within this scope must leave the one GCP already
        // listed.
        auto z9 = Open<CZ9Images>(Z9(10, 10));
        auto pct = Open<CPctImages>(Pct(10, 10));
    }
    EXPECT_EQ(state.gcpList.size(), 1u);
}

TEST_F(RawImages, DeletingTwiceFreesNothingTheSecondTime) {
    auto image = Open<CZ9Images>(Z9(10, 10));
    ASSERT_TRUE(image->StoreImage());
    ASSERT_TRUE(image->StoreView());
    image->DeleteImage();
    // Second deletions must find nothing to free. A pixel read afterwards returns black.
    image->DeleteImage();
    image->DeleteOverview();
    image->DeleteOverview();
    EXPECT_TRUE(image->m_imageBytes.empty());
    EXPECT_TRUE(image->m_overviewBytes.empty());
    EXPECT_EQ(image->ImagePixel(0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(RawImages, ProgressWindowIsTheLoadingImageWindow) {
    auto image = Open<CPctImages>(Pct(10, 10));
    ASSERT_TRUE(image->StoreImage());
    ASSERT_GE(progress.calls.size(), 3u);
    // The progress window receives its caption, then its 0 to 100 range, then Create, in that
    // order.
    EXPECT_EQ(progress.calls[0], "Caption:Loading Image...");
    EXPECT_EQ(progress.calls[1], "Range:0,100");
    EXPECT_EQ(progress.calls[2], "Create");
    image->m_progress.m_percent = 99;
    image->m_progress.Advance();
    // Advancing from 99 twice ends at 100, so the percentage does not pass the range's top.
    image->m_progress.Advance();
    EXPECT_EQ(image->m_progress.m_percent, 100);
    image->m_progress.DestroyWindow();
    EXPECT_EQ(progress.calls.back(), "Destroy");
}

}  // namespace
