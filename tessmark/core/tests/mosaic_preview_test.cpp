// The mosaic preview of the three classes: inside the registration area the pixels
// registration writes (compared with a real registration), elsewhere the master's own
// display; the look-up tables; the overview target; the GeoTIFF scaling with its
// saturation and empty ranges.
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/MosaicPreview.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <algorithm>
#include <cmath>

namespace {

using fixture::BilRaster;
using tessmark::ByteRows;

// The scene is kRows by kCols and the master kMasterRows by kMasterCols. Under the transform set
// in the constructor, the scene lands at columns 4 to 15 and rows 3 to 12 of the master.
constexpr int kRows = 10, kCols = 12;  // uncorrected
constexpr int kMasterRows = 16, kMasterCols = 20;
constexpr int kDx = 4, kDy = 3;

// Scene values are reduced modulo 199, so they stay below 199. For example, Sample(1, 2, 3) = 60 +
// 22 + 3 = 85. MasterValue never goes below 200, so any byte under 200 in a master pixel came from
// the scene.
unsigned Sample(int band, int line, int col) { return static_cast<unsigned>(band * 60 + line * 11 + col) % 199; }
// For the eight bands used here this ranges from 200 up to 200 + 35 + 14 = 249, so it still fits
// in one byte.
unsigned MasterValue(int band, int line, int col) { return static_cast<unsigned>(200 + band * 5 + (line + col) % 15); }

class Preview : public fixture::ImageTest {
protected:
    // The first coefficient is the constant term, the second multiplies x and the third multiplies
    // y. The inverse maps master to scene as x - 4, y - 3, and the forward pair undoes it with x +
    // 4, y + 3.
    Preview() {
        // Master (x, y) shows uncorrected (x - 4, y - 3); the forward pair says the same.
        state.inverseCoefX = {float(-kDx), 1, 0, 0, 0, 0};
        state.inverseCoefY = {float(-kDy), 0, 1, 0, 0, 0};
        state.forwardCoefX = {float(kDx), 1, 0, 0, 0, 0};
        state.forwardCoefY = {float(kDy), 0, 1, 0, 0, 0};
        state.firstOrder = true;
        // The quadrilateral covers only part of the scene's footprint, so some mapped pixels still
        // fall outside the area.
        Polygon({{2, 1}, {17, 4}, {12, 15}, {3, 10}});
        // Any band-map request is answered by this callback, so no test ever waits for a choice.
        state.askBandMap = [](const tessmark::BandMapRequest&) { return std::vector<std::string>{"", "", ""}; };
    }
    // The first point is repeated after the last to close the ring, and mosaicLast holds the
    // vertex count. With four points they fill indices 0 to 3, the copy goes to index 4, and
    // mosaicLast is 4.
    void Polygon(const std::vector<platform::CPoint>& points) {
        for (std::size_t i = 0; i < points.size(); ++i) state.mosaicMasterPts[i] = points[i];
        state.mosaicMasterPts[points.size()] = points[0];
        state.mosaicLast = int(points.size());
        state.mosaicDefined = true;
    }
    template <class Image>
    std::unique_ptr<Image> Master(const std::string& header, int bands, int bytes, const std::string& name) {
        // The path is stored in state.correctedPath, which is where Register later writes. For
        // 2-byte samples MasterValue is shifted into the high byte, so its high byte reads the
        // same as a 1-byte master.
        state.correctedPath = Write(name, header + BilRaster(kMasterRows, kMasterCols, bands, bytes, [&](int b, int l, int c) {
                                            return bytes == 1 ? MasterValue(b, l, c) : MasterValue(b, l, c) << 8;
                                        }));
        auto image = Open<Image>(state.correctedPath);
        // Every caller works on a master whose image is already stored, so a failed store is
        // reported here.
        EXPECT_TRUE(image->StoreImage());
        return image;
    }
    // Registers the uncorrected image and reads sample (band, line, col) of the master.
    std::string Register(tessmark::IImageFile& uncorrected) {
        // The box is the forward-mapped bounding box of the scene's corners in master coordinates.
        // Its size and origin tell RegisterImage where to write.
        const auto box = tessmark::MapCorners(tessmark::Polynomial::Forward(state), kRows, kCols);
        // The progress object is created before registration runs.
        uncorrected.m_progress.Create();
        EXPECT_TRUE(uncorrected.RegisterImage(box.Height(), box.Width(), box.Origin().x, box.Origin().y));
        // The whole corrected file is returned after registration has written into it, header
        // included.
        return sky::testing::readFile(state.correctedPath);
    }
    static unsigned FileSample(const std::string& bytes, int bands, int sampleBytes, int band, int line, int col) {
        const std::size_t at = 5000 + ((std::size_t(line) * bands + band) * kMasterCols + col) * sampleBytes;
        // The last byte of a sample is taken as its high byte. With one-byte samples that is the
        // sample itself.
        return static_cast<unsigned char>(bytes[at + std::size_t(sampleBytes - 1)]);  // high byte
    }
};

TEST_F(Preview, MrzPreviewShowsWhatRegistrationWrites) {
    auto master = Master<tessmark::CMrzImages>(fixture::MrzHeader(kMasterRows, kMasterCols, 3, 1, 8), 3, 1, "master.mrz");
    auto scene = Open<tessmark::CMrzImages>(
        Write("scene.mrz", fixture::MrzHeader(kRows, kCols, 3, 1, 8) + BilRaster(kRows, kCols, 3, 1, Sample)));
    ByteRows canvas;
    // The preview is made before registration, so registration cannot change what the preview
    // reads. The canvas holds one row per master line with three bytes per pixel.
    ASSERT_TRUE(master->PreviewMosaic(tessmark::PREVIEW_IMAGE, *scene, false, canvas));
    ASSERT_EQ(canvas.size(), std::size_t(kMasterRows));
    // The registered file is the reference for every pixel, both inside and outside the area.
    const std::string registered = Register(*scene);
    int inside = 0;
    for (int y = 0; y < kMasterRows; ++y)
        for (int x = 0; x < kMasterCols; ++x) {
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(canvas[std::size_t(y)][std::size_t(3 * x + b)], FileSample(registered, 3, 1, b, y, x))
                    << x << "," << y << " band " << b;
            // A band-0 byte under 200 can only be a scene sample, so this counts the pixels the
            // scene filled.
            inside += FileSample(registered, 3, 1, 0, y, x) < 200;
        }
    // The count must be above 50, which shows that a real part of the polygon was filled from the
    // scene.
    EXPECT_GT(inside, 50);
}

TEST_F(Preview, AnIdentityWithTheFitsNoiseShowsLineAndColumnZero) {
    state.inverseCoefX = state.forwardCoefX = {-2.2e-16f, 1, 0, 0, 0, 0};
    state.inverseCoefY = state.forwardCoefY = {-2.2e-16f, 0, 1, 0, 0, 0};
    // The polygon spans the whole master, so every pixel of the scene block lies inside the area.
    Polygon({{0, 0}, {kMasterCols, 0}, {kMasterCols, kMasterRows}, {0, kMasterRows}});
    auto master = Master<tessmark::CMrzImages>(fixture::MrzHeader(kMasterRows, kMasterCols, 3, 1, 8), 3, 1, "master.mrz");
    auto scene = Open<tessmark::CMrzImages>(
        Write("scene.mrz", fixture::MrzHeader(kRows, kCols, 3, 1, 8) + BilRaster(kRows, kCols, 3, 1, Sample)));
    ByteRows canvas;
    ASSERT_TRUE(master->PreviewMosaic(tessmark::PREVIEW_IMAGE, *scene, false, canvas));
    // Only the scene's own 10 by 12 block is checked, since the rest of the master has no scene
    // pixel to show.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x)
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(canvas[std::size_t(y)][std::size_t(3 * x + b)], Sample(b, y, x)) << x << "," << y;
}

TEST_F(Preview, Z9PreviewShowsTheMastersBandsByTheirHighByte) {
    const std::string header = fixture::SizeHeader(kMasterRows, kMasterCols);
    // This master has eight 2-byte bands.
    auto master = Master<tessmark::CZ9Images>(header, 8, 2, "master.z9");
    // The band choices are 1-based. The matching file bands are indexed 4, 1 and 7 below.
    master->m_redBand = 5;
    master->m_greenBand = 2;
    master->m_blueBand = 8;
    auto scene = Open<tessmark::CZ9Images>(Write(
        "scene.z9", fixture::SizeHeader(kRows, kCols) +
                        BilRaster(kRows, kCols, 8, 2, [](int b, int l, int c) { return Sample(b, l, c) << 8 | 0x7F; })));
    ByteRows canvas;
    ASSERT_TRUE(master->PreviewMosaic(tessmark::PREVIEW_IMAGE, *scene, false, canvas));
    const std::string registered = Register(*scene);
    const int bands[3] = {4, 1, 7};
    for (int y = 0; y < kMasterRows; ++y)
        for (int x = 0; x < kMasterCols; ++x) {
            // Outside the area the master shows its own display bands 1, 2 and 3 as stored
            // before (band choice applies at the next store); inside the registered bands.
            const tessmark::RegisterArea area(state, kRows, kCols);
            // This is the scene's footprint in master coordinates. A pixel is compared only if it
            // lies in both this footprint and the polygon.
            const bool mapped = x >= kDx && y >= kDy && x < kDx + kCols && y < kDy + kRows;
            if (!area.Contains(x, y) || !mapped) continue;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(canvas[std::size_t(y)][std::size_t(3 * x + k)], FileSample(registered, 8, 2, bands[k], y, x))
                    << x << "," << y;
        }
}

TEST_F(Preview, OverviewTargetLutAndNoArea) {
    auto master = Master<tessmark::CMrzImages>(fixture::MrzHeader(kMasterRows, kMasterCols, 3, 1, 8), 3, 1, "master.mrz");
    auto scene = Open<tessmark::CMrzImages>(
        Write("scene.mrz", fixture::MrzHeader(kRows, kCols, 3, 1, 8) + BilRaster(kRows, kCols, 3, 1, Sample)));
    // StoreView builds the overview around this point, and m_overviewRect records where that
    // overview sits in master coordinates.
    master->m_viewPoint = {10, 8};
    ASSERT_TRUE(master->StoreView());
    const platform::CRect rect = master->m_overviewRect;
    for (int v = 0; v < 256; ++v)
        state.lutRed[std::size_t(v)] = state.lutGreen[std::size_t(v)] = state.lutBlue[std::size_t(v)] = std::uint8_t(255 - v);
    ByteRows canvas;
    // With the last argument true, both scene pixels and master pixels are expected to pass
    // through the tables, as the 255 - raw check below shows.
    ASSERT_TRUE(master->PreviewMosaic(tessmark::PREVIEW_OVERVIEW, *scene, true, canvas));
    ASSERT_EQ(int(canvas.size()), master->m_overviewRows);
    const tessmark::RegisterArea area(state, kRows, kCols);
    for (int r = 0; r < master->m_overviewRows; ++r)
        for (int c = 0; c < master->m_overviewCols; ++c) {
            // The canvas row and column are moved by the overview's top-left corner to get master
            // coordinates.
            const int x = rect.left + c, y = rect.top + r;
            const auto own = master->OverviewPixel(r, c);
            for (int k = 0; k < 3; ++k) {
                // Scene pixels are found by the inverse shift (y - 3, x - 4). Every other pixel is
                // the overview's own value.
                const unsigned raw = area.Contains(x, y) && x >= kDx && y >= kDy && x < kDx + kCols && y < kDy + kRows
                                         ? Sample(k, y - kDy, x - kDx)
                                         : own[std::size_t(k)];
                ASSERT_EQ(canvas[std::size_t(r)][std::size_t(3 * c + k)], 255 - raw) << c << "," << r;
            }
        }
    // Without a defined area the master's own display.
    state.mosaicDefined = false;
    ASSERT_TRUE(master->PreviewMosaic(tessmark::PREVIEW_IMAGE, *scene, false, canvas));
    for (int y = 0; y < kMasterRows; ++y)
        for (int x = 0; x < kMasterCols; ++x)
            ASSERT_EQ(canvas[std::size_t(y)][std::size_t(3 * x)], master->ImagePixel(y, x)[0]);
}

TEST_F(Preview, GeoTiffFillsItsMosaicBuffersScaledAndSaturated) {
    fixture::TiffRecipe m;
    m.cols = kMasterCols;
    m.rows = kMasterRows;
    m.bands = 3;
    // Every master sample is 9.
    m.value = [](int, std::uint32_t, std::uint32_t) { return 9.0; };
    ASSERT_TRUE(fixture::writeTiff(dir.file("master.tif"), m));
    auto master = Open<tessmark::CTiffImages>(dir.file("master.tif"));
    ASSERT_TRUE(master->StoreImage());
    fixture::TiffRecipe u;
    u.cols = kCols;
    u.rows = kRows;
    u.bands = 3;
    u.bits = 32;
    // The scene holds 32-bit floating-point samples.
    u.format = SAMPLEFORMAT_IEEEFP;
    // Reals are shown from their smallest to their largest value; band 2 has no range.
    u.value = [](int b, std::uint32_t r, std::uint32_t c) {
        // Bands 0 and 2 are 0 at row 0, column 0, so a pixel's offset from the smallest value
        // equals the value itself. Band 1 is constant, so its range is empty.
        return b == 0 ? double(r * 300 + c) : b == 1 ? 700.0 : double(r * 500 + c);
    };
    ASSERT_TRUE(fixture::writeTiff(dir.file("scene.tif"), u));
    auto scene = Open<tessmark::CTiffImages>(dir.file("scene.tif"));
    ASSERT_TRUE(scene->StoreImage());
    ByteRows unused;
    // The canvas argument is not read here; the test inspects the master's own mosaic buffer
    // instead.
    ASSERT_TRUE(master->PreviewMosaic(tessmark::PREVIEW_IMAGE, *scene, false, unused));
    // Master (8, 6) maps to uncorrected (4, 3), inside the polygon.
    const auto& px = master->m_imageMosaic[6];
    const double range0 = scene->m_imageRange[0], range2 = scene->m_imageRange[2];
    // Master (8, 6) maps to scene column 4, row 3, where band 0 holds 3 * 300 + 4 = 904. The
    // expected byte is 904 * 255 / range0, cut to an integer.
    EXPECT_EQ(px[3 * 8], std::uint8_t((3 * 300 + 4) * 255.0 / range0));
    EXPECT_EQ(px[3 * 8 + 1], 0);  // range 0
    EXPECT_EQ(px[3 * 8 + 2], std::uint8_t((3 * 500 + 4) * 255.0 / range2));
    // Outside the polygon the master's own pixel.
    EXPECT_EQ(master->m_imageMosaic[0][0], master->m_imageBytes[0][0]);
    // An uncorrected image of another class cannot be read this way.
    auto mrz = Open<tessmark::CMrzImages>(
        Write("scene.mrz", fixture::MrzHeader(kRows, kCols, 3, 1, 8) + BilRaster(kRows, kCols, 3, 1, Sample)));
    // A TIFF master given a scene of another class must refuse the preview.
    EXPECT_FALSE(master->PreviewMosaic(tessmark::PREVIEW_IMAGE, *mrz, false, unused));
}

// Signed samples are previewed as the uncorrected image's own display shows them,
// over their whole range, in either layout.
TEST_F(Preview, GeoTiffSignedSamplesShowAsTheirDisplayDoes) {
    fixture::TiffRecipe m;
    m.cols = kMasterCols;
    m.rows = kMasterRows;
    m.bands = 3;
    // The master keeps the recipe's default sample values.
    ASSERT_TRUE(fixture::writeTiff(dir.file("master.tif"), m));
    auto master = Open<tessmark::CTiffImages>(dir.file("master.tif"));
    ASSERT_TRUE(master->StoreImage());
    const struct {
        const char* name;
        std::uint16_t bits, planar;
        double lo, hi;
    } cases[] = {
        {"int16 planes, below 0", 16, PLANARCONFIG_SEPARATE, -910, -20},
        {"int16 together, across 0", 16, PLANARCONFIG_CONTIG, -400, 400},
        {"int32 planes, across 0", 32, PLANARCONFIG_SEPARATE, -12000, 14400},
    };
    // The counter gives each case its own scene file.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TiffRecipe u;
        u.cols = kCols;
        u.rows = kRows;
        u.bands = 3;
        u.bits = c.bits;
        u.format = SAMPLEFORMAT_INT;
        u.planar = c.planar;
        const double lo = c.lo, hi = c.hi;
        // The band's pixels are spread evenly from lo to hi over the 120 pixel indices, with band
        // b shifted by 7 * b. For example, index 0 gives lo and index 119 gives hi.
        u.value = [lo, hi](int b, std::uint32_t r, std::uint32_t col) {
            return std::round(lo + (hi - lo) * double((r * kCols + col + b * 7) % (kRows * kCols)) / (kRows * kCols - 1));
        };
        const std::string path = dir.file("scene" + std::to_string(n++) + ".tif");
        ASSERT_TRUE(fixture::writeTiff(path, u));
        auto scene = Open<tessmark::CTiffImages>(path);
        ASSERT_TRUE(scene->StoreImage());
        ByteRows unused;
        ASSERT_TRUE(master->PreviewMosaic(tessmark::PREVIEW_IMAGE, *scene, false, unused));
        const tessmark::RegisterArea area(state, kRows, kCols);
        int lowest = 255, highest = 0, compared = 0;
        // Only the scene's footprint is walked, and within it only pixels inside the polygon are
        // compared.
        for (int y = kDy; y < kDy + kRows; ++y)
            for (int x = kDx; x < kDx + kCols; ++x) {
                if (!area.Contains(x, y)) continue;
                // The scene's own display pixel is read at scene coordinates, and the preview must
                // match it byte for byte.
                const auto own = scene->ImagePixel(y - kDy, x - kDx);
                for (int k = 0; k < 3; ++k) {
                    const int shown = master->m_imageMosaic[std::size_t(y)][std::size_t(3 * x + k)];
                    ASSERT_EQ(shown, own[std::size_t(k)]) << x << "," << y << " band " << k;
                    lowest = std::min(lowest, shown);
                    highest = std::max(highest, shown);
                }
                ++compared;
            }
        EXPECT_GT(compared, 50);
        // These thresholds are loose because the polygon can leave out the pixels holding the
        // exact extremes. Still, the shown bytes must span nearly 0 to 255, not pile up at one
        // end.
        EXPECT_LT(lowest, 40);
        EXPECT_GT(highest, 215);
    }
}

}  // namespace
