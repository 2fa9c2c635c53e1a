// GeoTIFF images in Tessmark: every layout through the one row walker, 8-, 16- and
// 32-bit samples with their scaling rules, the band choice, the georeference and the
// last GeoTIFF origin, and overviews at the file's edges.
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include "platform/testing/PeakMemory.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStriles.h"
#include "raster/tests/FillFixture.h"
#include "raster/tests/SmallerJpegFixture.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

using fixture::TiffRecipe;
using tessmark::CTiffImages;

class TiffImages : public fixture::ImageTest {
protected:
    // Writes the recipe under the given name in the fixture's temporary folder and returns the
    // path even when writing fails; the failed expectation is recorded and the test goes on to
    // fail at opening.
    std::string Tiff(const TiffRecipe& recipe, const std::string& name = "scene.tif") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
};

// A ramp per band, 0 .. 255 scaled into the sample type's range.
TiffRecipe Ramp(std::uint32_t rows, std::uint32_t cols, std::uint16_t bands, std::uint16_t bits, std::uint16_t format) {
    // Every band follows (b * 40 + r * 3 + c) % 200, so samples run from 0 to 199 and each band is
    // offset from the last: band 1, row 2, column 5 gives 40 + 6 + 5 = 51.
    TiffRecipe s;
    s.rows = rows;
    s.cols = cols;
    s.bands = bands;
    s.bits = bits;
    s.format = format;
    // Tests that change only the scale or the band choice keep this formula; RampValue must stay
    // equal to it, as the expected samples are computed from RampValue.
    s.value = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 40 + r * 3 + c) % 200); };
    return s;
}

// The ramp's formula with int indices, used to predict the stored samples; band, row and column
// are zero-based here.
double RampValue(int b, int r, int c) { return double((b * 40 + r * 3 + c) % 200); }

// Nine layouts, covering sample sizes, pixel-interleaved or planar storage and strips or tiles,
// must all give the same stored values and display levels for the same band choice.
TEST_F(TiffImages, EveryLayoutShowsTheChosenBands) {
    const struct {
        const char* name;
        std::uint16_t bands, bits, format, planar;
        bool tiled;
        // The factor the case multiplies the ramp by, so 16-bit samples reach 1990 and floats
        // carry halves such as 99.5.
        double scale;  // sample = ramp x scale
    } cases[] = {
        {"8-bit, one band", 1, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, false, 1},
        {"8-bit, four bands", 4, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, false, 1},
        {"8-bit, planes", 4, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, false, 1},
        {"8-bit, tiles", 3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, true, 1},
        {"8-bit, tiled planes", 3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, true, 1},
        {"16-bit, two bands", 2, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, false, 10},
        {"16-bit, planes", 3, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, false, 10},
        {"float, three bands", 3, 32, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_CONTIG, false, 0.5},
        {"float, tiled planes", 3, 32, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_SEPARATE, true, 0.5},
    };
    // Each case writes and opens its own scene.tif, so nothing carries over between layouts except
    // the fixture's state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffRecipe s = Ramp(30, 40, c.bands, c.bits, c.format);
        s.planar = c.planar;
        s.tiled = c.tiled;
        const double scale = c.scale;
        // This replaces the recipe's value function, and the scale is captured by value because
        // the lambda outlives this loop iteration inside the recipe.
        s.value = [scale](int b, std::uint32_t r, std::uint32_t col) { return RampValue(b, int(r), int(col)) * scale; };
        // With a view 20 wide, the 40 columns are taken every second column, and the rows follow
        // the same step, which gives 15 stored rows from 30.
        state.mainViewWidth = 20;
        auto image = Open<CTiffImages>(Tiff(s));
        EXPECT_EQ(image->GetRows(), 30);
        EXPECT_EQ(image->GetCols(), 40);
        EXPECT_EQ(image->m_bands, c.bands);
        // Display bands are 1-based: red is the last band, green the first, and blue the second,
        // or the first again when the file has one band.
        image->m_redBand = c.bands;
        image->m_greenBand = 1;
        image->m_blueBand = c.bands > 1 ? 2 : 1;
        ASSERT_TRUE(image->StoreImage()) << ui.lastText();
        // 40 columns in 20: step 2; 20 x 15 stored.
        EXPECT_EQ(image->m_colStep, 2);
        EXPECT_EQ(image->GetViewRows(), 15);
        EXPECT_EQ(image->GetViewCols(), 20);
        // The same choice made zero-based, in the red, green, blue order of the stored channels.
        const int bands[3] = {c.bands - 1, 0, c.bands > 1 ? 1 : 0};
        for (int r : {0, 6, 14})
            for (int col : {0, 11, 19})
                for (int k = 0; k < 3; ++k) {
                    // Stored row r and column col come from source row 2r and column 2col because
                    // of the step of 2; for example, stored (6, 11) of band 0 reads source (12,
                    // 22): (36 + 22) % 200 = 58.
                    const double v = RampValue(bands[k], 2 * r, 2 * col) * c.scale;
                    EXPECT_EQ(image->m_imageValues[r][3 * col + k], float(v)) << r << "," << col << "," << k;
                    // Integer bands from 0 to their largest value, reals from smallest to largest.
                    const double lo = c.bits == 32 ? image->m_imageMin[bands[k]] : 0.0;
                    const double range = image->m_imageMax[bands[k]] - lo;
                    // The level truncates through the uint8_t cast: a value of 51 over a range of
                    // 199 gives 51 × 255 / 199 = 65.35, shown as 65.
                    EXPECT_EQ(image->ImagePixel(r, col)[k], std::uint8_t((v - lo) * 255.0 / float(range)));
                }
        // A layout that needed any warning or error would leave a message here, so every layout
        // must store silently.
        EXPECT_TRUE(ui.messages.empty());
    }
}

// Each case puts one large value at the last pixel and 100 everywhere else, and checks the level
// that pixel shows; the 16-bit cases with 3000, 4096 and 5000 are expected to differ, 5000 alone
// giving 19.
TEST_F(TiffImages, DisplayScalingFollowsTheLargestValue) {
    const struct {
        const char* name;
        std::uint16_t bits, format;
        double largest, shown;
    } cases[] = {
        {"8-bit largest 200", 8, SAMPLEFORMAT_UINT, 200, 255},
        {"16-bit largest 3000", 16, SAMPLEFORMAT_UINT, 3000, 255},
        {"16-bit largest 5000", 16, SAMPLEFORMAT_UINT, 5000, 19},
        {"16-bit largest 4096", 16, SAMPLEFORMAT_UINT, 4096, 255},
        {"float largest 5000", 32, SAMPLEFORMAT_IEEEFP, 5000, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffRecipe s = Ramp(4, 5, 1, c.bits, c.format);
        const double largest = c.largest;
        // Only row 3, column 4 of the 4 × 5 image holds the largest value.
        s.value = [largest](int, std::uint32_t r, std::uint32_t col) { return r == 3 && col == 4 ? largest : 100.0; };
        auto image = Open<CTiffImages>(Tiff(s));
        // Green and blue both read band 1, the file's only band, so channels 0 and 2 checked below
        // come from the same samples.
        image->m_greenBand = image->m_blueBand = 1;
        ASSERT_TRUE(image->StoreImage());
        EXPECT_EQ(image->ImagePixel(3, 4)[0], c.shown);
        EXPECT_EQ(image->ImagePixel(3, 4)[2], c.shown);
    }
}

// Signed samples show by their value over the range their band holds: a ramp that
// crosses 0 or lies wholly below it rises from black to white in the image and the
// overview, in either layout, without wrapping and without stopping at 0.
TEST_F(TiffImages, SignedRampsRiseOverTheirWholeRange) {
    // Signed 16- and 32-bit samples, with ranges that straddle 0 or lie wholly below it, including
    // one wider than 4096 each way.
    const struct {
        const char* name;
        std::uint16_t bits, planar;
        double lo, hi;
    } cases[] = {
        {"int16 across 0", 16, PLANARCONFIG_CONTIG, -400, 400},
        {"int16 below 0", 16, PLANARCONFIG_SEPARATE, -910, -20},
        {"int16 across 0, beyond 4096", 16, PLANARCONFIG_CONTIG, -12000, 14400},
        {"int32 across 0", 32, PLANARCONFIG_SEPARATE, -2000000, 3000000},
        {"int32 below 0", 32, PLANARCONFIG_CONTIG, -2000000000, -1000},
    };
    // 200 columns are kept without a step, which the assertion on GetViewCols below confirms
    // before any level is compared.
    constexpr std::uint32_t kCols = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffRecipe s = Ramp(4, kCols, 2, c.bits, SAMPLEFORMAT_INT);
        s.planar = c.planar;
        const double lo = c.lo, hi = c.hi;
        // Band 2 runs the ramp; band 1 the other way, so a band mix-up shows.
        s.value = [lo, hi](int b, std::uint32_t, std::uint32_t col) {
            // t runs from 0 at column 0 to 1 at column 199 for the second band (index 1) and the
            // reverse for the first; with -400 .. 400, column 100 gives round(-400 + 800 × 100 /
            // 199) = 2.
            const double t = double(b == 1 ? col : kCols - 1 - col) / (kCols - 1);
            return std::round(lo + (hi - lo) * t);
        };
        auto image = Open<CTiffImages>(Tiff(s));
        // All three channels show display band 2, the rising one, so channel 0 alone is enough to
        // check the rise.
        image->m_redBand = image->m_greenBand = image->m_blueBand = 2;
        ASSERT_TRUE(image->StoreImage()) << ui.lastText();
        ASSERT_EQ(image->GetViewCols(), int(kCols));
        // The stored values are the raw signed samples, so the left end holds lo and the right end
        // hi exactly.
        EXPECT_EQ(image->m_imageValues[1][0], float(lo));
        EXPECT_EQ(image->m_imageValues[1][3 * (kCols - 1)], float(hi));
        // The overview is centred on column 100 of row 2, and the assertion after storing it
        // requires it to span all 200 columns.
        image->m_viewPoint = {int(kCols) / 2, 2};
        ASSERT_TRUE(image->StoreView()) << ui.lastText();
        ASSERT_EQ(image->m_overviewCols, int(kCols));
        // Row 1 of both the image and the overview must start black, end white, never fall, and
        // keep more than 150 distinct levels across 200 columns, so a stretch that clamps or wraps
        // fails here.
        for (bool overview : {false, true}) {
            SCOPED_TRACE(overview ? "overview" : "image");
            std::vector<int> levels;
            for (int col = 0; col < int(kCols); ++col)
                levels.push_back((overview ? image->OverviewPixel(1, col) : image->ImagePixel(1, col))[0]);
            EXPECT_EQ(levels.front(), 0);
            EXPECT_EQ(levels.back(), 255);
            EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
            EXPECT_GT(std::set<int>(levels.begin(), levels.end()).size(), 150u);
        }
        EXPECT_TRUE(ui.messages.empty());
    }
}

// A band whose samples are all 0 has a range of 0, in both 8-bit and float files, and must show
// black in every channel.
TEST_F(TiffImages, BandWithoutRangeShowsZero) {
    for (std::uint16_t bits : {8, 32}) {
        TiffRecipe s = Ramp(4, 5, 1, bits, bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
        s.value = [](int, std::uint32_t, std::uint32_t) { return 0.0; };
        auto image = Open<CTiffImages>(Tiff(s));
        image->m_greenBand = image->m_blueBand = 1;
        ASSERT_TRUE(image->StoreImage());
        EXPECT_EQ(image->m_imageRange[0], 0.0);
        EXPECT_EQ(image->ImagePixel(2, 2), (std::array<std::uint8_t, 3>{0, 0, 0}));
    }
}

// Tie points and pixel scale set the georeference and the state's last GeoTIFF origin; a file
// without them leaves that origin alone.
TEST_F(TiffImages, GeoreferenceAndTheLastOrigin) {
    // Sentinel origins that no opening below would write by chance, so an unwanted overwrite
    // shows.
    state.tiffOriginX = -1;
    state.tiffOriginY = -2;
    TiffRecipe plain = Ramp(4, 5, 1, 8, SAMPLEFORMAT_UINT);
    // Without tie points the image falls back to an upper left of 0 and pixels of 1 × 1.
    plain.tiePoints.clear();
    auto without = Open<CTiffImages>(Tiff(plain, "plain.tif"));
    EXPECT_EQ(without->m_upperLeftX, 0.0);
    EXPECT_EQ(without->m_pixelSizeX, 1.0);
    EXPECT_EQ(without->m_pixelSizeY, 1.0);
    EXPECT_EQ(state.tiffOriginX, -1);  // unchanged
    EXPECT_EQ(state.tiffOriginY, -2);

    TiffRecipe geo = Ramp(4, 5, 1, 8, SAMPLEFORMAT_UINT);
    // The tie point joins raster (2, 3) to model (500000, 4000000); the test expects those model
    // coordinates as the upper left, with no shift for the raster offset.
    geo.tiePoints = {2, 3, 0, 500000.0, 4000000.0, 0};
    geo.pixelScale = {30, 20, 0};
    auto with = Open<CTiffImages>(Tiff(geo, "geo.tif"));
    EXPECT_EQ(with->m_upperLeftX, 500000.0);
    EXPECT_EQ(with->m_upperLeftY, 4000000.0);
    EXPECT_EQ(with->m_pixelSizeX, 30.0);
    EXPECT_EQ(with->m_pixelSizeY, 20.0);
    // The lower right is not derived from the tie point and scale; it stays 0.
    EXPECT_EQ(with->m_lowerRightX, 0.0);
    EXPECT_EQ(state.tiffOriginX, 500000.0);
    EXPECT_EQ(state.tiffOriginY, 4000000.0);

    // A zero x scale makes both pixel sizes fall back to 1, although the y scale is 20.
    geo.pixelScale = {0, 20, 0};
    auto zeroScale = Open<CTiffImages>(Tiff(geo, "zero.tif"));
    EXPECT_EQ(zeroScale->m_pixelSizeX, 1.0);
    EXPECT_EQ(zeroScale->m_pixelSizeY, 1.0);
}

// A 6 × 6 overview of a 10-column, 12-row file, placed inside, at the top left and at the bottom
// right, in strips, planes and tiles.
TEST_F(TiffImages, OverviewAtTheEdgesReadsOnlyTheFile) {
    TiffRecipe s = Ramp(12, 10, 2, 8, SAMPLEFORMAT_UINT);
    const struct {
        const char* name;
        bool tiled;
        std::uint16_t planar;
        platform::CPoint viewPoint;
        platform::CRect rect;
    } cases[] = {
        {"inside", false, PLANARCONFIG_CONTIG, {5, 6}, {2, 3, 8, 9}},
        {"top left", false, PLANARCONFIG_SEPARATE, {0, 0}, {1, 1, 3, 3}},
        {"bottom right", true, PLANARCONFIG_CONTIG, {9, 11}, {4, 6, 10, 12}},
    };
    // childViewWidth sets the 6 × 6 overview that each case's rectangle is measured against.
    state.childViewWidth = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.tiled = c.tiled;
        s.planar = c.planar;
        // Tiles of 16 exceed the 10 × 12 image, so the tiled case's single tile holds padding past
        // the file's edges that must not show.
        s.tileWidth = s.tileLength = 16;
        auto image = Open<CTiffImages>(Tiff(s));
        // The recipe has two bands; the values checked below are channel 1 against the ramp's
        // second band (index 1).
        image->m_blueBand = 1;
        ASSERT_TRUE(image->StoreImage());
        image->m_viewPoint = c.viewPoint;
        ASSERT_TRUE(image->StoreView());
        // The rectangle is given as left, top, right, bottom; the bottom-right case ends at column
        // 10 and row 12, the file's own width and height.
        EXPECT_EQ(image->m_overviewRect, c.rect);
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 6; ++col) {
                // Each overview cell maps to file row rect.top + r and column rect.left + col.
                const int line = c.rect.top + r, column = c.rect.left + col;
                // Cells past row 11 or column 9 lie outside the file and must hold 0.
                const bool inside = line < 12 && column < 10;
                EXPECT_EQ(image->m_overviewValues[r][3 * col + 1], inside ? float(RampValue(1, line, column)) : 0.0f)
                    << r << "," << col;
            }
    }
}

// Each refusal must fail its call and leave exactly the expected message texts.
TEST_F(TiffImages, RefusedFilesAndOperations) {
    // No file: every operation says so.
    CTiffImages none(state);
    EXPECT_FALSE(none.ReadHeader());
    EXPECT_FALSE(none.StoreImage());
    EXPECT_FALSE(none.StoreView());
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"failure in makegeo\n", "failure in makegeo\n",
                                                     "failure in makegeo : StoreView\n"}));
    ui.messages.clear();
    // 64-bit reals are no sample type of ours.
    TiffRecipe wide = Ramp(4, 5, 1, 64, SAMPLEFORMAT_IEEEFP);
    auto image = Open<CTiffImages>(Tiff(wide, "wide.tif"));
    EXPECT_FALSE(image->StoreImage());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unsupported Data type"});
    ui.messages.clear();
    // A band the file does not have.
    auto two = Open<CTiffImages>(Tiff(Ramp(4, 5, 2, 8, SAMPLEFORMAT_UINT), "two.tif"));
    EXPECT_FALSE(two->StoreImage());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"TIFF for main "});
    // A file that is not a TIFF.
    ui.messages.clear();
    // Bytes that start like a TIFF but hold no directory fail while opening.
    auto text = Open<CTiffImages>(Write("text.tif", "II*\0not a tiff at all"), false);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"failure in makegeo\n"});
}

// A small file whose tags claim one tile of 16384 x 16384 pixels of three bands, more
// than the row walker holds at once.
std::string HugeTiles(const std::string& path) {
    // The tags describe one 16384 × 16384 tile of three 8-bit bands, yet only 16 raw bytes are
    // written, so the file on disk stays tiny.
    TiffRecipe r = Ramp(16384, 16384, 3, 8, SAMPLEFORMAT_UINT);
    r.tiled = true;
    r.tileWidth = r.tileLength = 16384;
    // The tags and raw tile are written straight through libtiff and libgeotiff rather than
    // writeTiff, so that a tile whose bytes fall far short of its size can be made.
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    fixture::setTags(tif, r);
    std::uint8_t bytes[16] = {};
    TIFFWriteRawTile(tif, 0, bytes, sizeof bytes);
    XTIFFClose(tif);
    return path;
}

// The texts name neither the file nor the reason: both go under them.
TEST_F(TiffImages, FailuresNameTheFileAndTheReason) {
    // Sets the limit on what reading one file may hold to 512 MB (512 << 20 bytes); a row of the
    // huge tiles, 16384 × 16384 × 3 = 805306368 bytes = 768 MB, exceeds it.
    const raster::ScopedBlockBudget budget(std::uint64_t(512) << 20);
    const std::string twoBands = Tiff(Ramp(4, 5, 2, 8, SAMPLEFORMAT_UINT), "two.tif");
    const std::string text = Write("text.tif", "II*\0not a tiff at all");
    const std::string huge = HugeTiles(dir.file("huge.tif"));
    // Two uncompressed rows of 100 MB in a few bytes: the reader refuses them, and says why.
    const std::string wide = Write("wide.tif", fixture::BuildTiff({{256, 4, {100000000}}, {257, 4, {2}}, {258, 3, {8}},
                                                                   {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}},
                                                                   {278, 4, {1}}, {273, 4, {0, 8}}, {279, 4, {8, 8}}},
                                                                  std::string(16, 'x')));
    // 3 bands in planes of 2 strips each, with byte counts for 3 of the 6 strips.
    const std::string counts =
        Write("counts.tif", fixture::BuildTiff({{256, 4, {5}}, {257, 4, {4}}, {258, 3, {8, 8, 8}}, {259, 3, {1}},
                                                {262, 3, {1}}, {273, 4, {0, 10, 20, 30, 40, 50}}, {277, 3, {3}},
                                                {278, 4, {2}}, {279, 4, {10, 10, 10}}, {284, 3, {2}}},
                                               std::string(60, 'x')));
    // run performs the failing action; message is the exact text shown, detailStart the detail's
    // required prefix, and detailHas a required substring, where an empty substring always
    // matches.
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string message, detailStart, detailHas;
    };
    const Case cases[] = {
        {"not a TIFF", [&] { Open<CTiffImages>(text, false); }, "failure in makegeo\n", text + ": ", ""},
        {"a band the file lacks",
         [&] {
             auto two = Open<CTiffImages>(twoBands);
             two->StoreImage();
         },
         "TIFF for main ", twoBands + ": ", "band 3 is not in this image of 2 bands"},
        {"no file open", [&] { CTiffImages(state).StoreImage(); }, "failure in makegeo\n", "no file: ",
         "no longer open"},
        {"tiles too large to hold",
         [&] {
             auto image = Open<CTiffImages>(huge);
             EXPECT_FALSE(image->StoreImage());
         },
         "Irregular file size or format", huge + ": ", "a row of its 16384 x 16384 tiles takes 768 MB, more than the 512 MB that reading one file may hold"},
        {"rows the file cannot hold",
         [&] {
             auto image = Open<CTiffImages>(wide);
             image->m_redBand = image->m_greenBand = image->m_blueBand = 1;
             EXPECT_FALSE(image->StoreImage());
         },
         "Irregular file size or format", wide + ": ",
         "its tags claim rows of 100000000 pixels of 1 band of 8 bits (100000000 bytes each), more than its"},
        {"byte counts short of the image",
         [&] {
             auto image = Open<CTiffImages>(counts);
             image->m_redBand = 1;
             image->m_greenBand = 2;
             image->m_blueBand = 3;
             EXPECT_FALSE(image->StoreImage());
         },
         "Irregular file size or format", counts + ": ", "its tags list 3 strip byte counts where its 3 bands, stored apart, need 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        c.run();
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, c.message);
        // rfind(x, 0) == 0 holds only when the detail begins with x, so the file name must come
        // first.
        EXPECT_EQ(ui.messages.back().detail.rfind(c.detailStart, 0), 0u) << ui.messages.back().detail;
        EXPECT_NE(ui.messages.back().detail.find(c.detailHas), std::string::npos) << ui.messages.back().detail;
    }
}

// A GeoKey directory GDAL warns about: the image opens and shows, read without its
// GeoKeys, after a warning that names the file and the reason.
TEST_F(TiffImages, KeysThatCannotBeReadAreLeftOut) {
    // Each way the fixture spoils the GeoKey directory must give the same warning and still open.
    for (const auto how : {fixture::SpoiledKeys::Count, fixture::SpoiledKeys::Index}) {
        const std::string path = Tiff(Ramp(6, 8, 3, 8, SAMPLEFORMAT_UINT), "keys.tif");
        ASSERT_TRUE(fixture::SpoilGeoKeyDirectory(path, how));
        ui.messages.clear();
        auto image = Open<CTiffImages>(path);
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"failed in GTIFNew\n"});
        const std::string& detail = ui.messages.back().detail;
        EXPECT_EQ(detail.rfind(path + ": ", 0), 0u) << detail;
        EXPECT_NE(detail.find("read without its GeoKeys"), std::string::npos) << detail;
        // 500000 comes from the recipe's default tie points, which the georeference test clears
        // for its plain file.
        EXPECT_EQ(image->m_upperLeftX, 500000.0);
        // The comma operator sets all three bands in one statement.
        image->m_redBand = 1, image->m_greenBand = 2, image->m_blueBand = 3;
        ASSERT_TRUE(image->StoreImage()) << ui.lastText();
        // Row 5, column 7, blue is band 3 (index 2): (80 + 15 + 7) % 200 = 102.
        EXPECT_EQ(image->m_imageValues[5][3 * 7 + 2], float(RampValue(2, 5, 7)));
    }
}

// JPEG-in-TIFF with subsampled YCbCr colour, as GDAL writes it: shown with the red,
// green and blue GDAL decodes, not refused as an unknown data type.
TEST_F(TiffImages, YCbCrJpegShowsAsGdalDecodesIt) {
    // The RGB ramp is turned into YCbCr JPEG-in-TIFF by gdal_translate; if that command fails, the
    // test is skipped rather than failed.
    const std::string src = Tiff(Ramp(16, 24, 3, 8, SAMPLEFORMAT_UINT), "rgb.tif");
    const std::string ycbcr = dir.file("ycbcr.tif"), decoded = dir.file("decoded.tif");
    const std::string make = "gdal_translate -q -co COMPRESS=JPEG -co PHOTOMETRIC=YCBCR " + src + " " + ycbcr;
    if (std::system((make + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no GDAL that writes JPEG in TIFF";
    // GDAL decodes the YCbCr file into a plain one, whose samples are the expected red, green and
    // blue.
    ASSERT_EQ(std::system(("gdal_translate -q " + ycbcr + " " + decoded).c_str()), 0);
    const std::optional<fixture::Image> expected = fixture::readImage(decoded);
    ASSERT_TRUE(expected);
    // A view 24 wide matches the 24 columns, so the column step is 1, as asserted below.
    state.mainViewWidth = 24;
    auto image = Open<CTiffImages>(ycbcr);
    image->m_redBand = 1, image->m_greenBand = 2, image->m_blueBand = 3;
    ASSERT_TRUE(image->StoreImage()) << ui.lastText();
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    ASSERT_EQ(image->m_colStep, 1);
    for (int r = 0; r < image->GetViewRows(); ++r)
        for (int c = 0; c < 24; ++c)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(image->m_imageValues[r][3 * c + k], float(expected->at(k, r * image->m_rowStep, c))) << r << "," << c << "," << k;
}

// JPEG blocks holding smaller pictures: what no decode wrote shows as 0, as GDAL reads
// it, never as what the heap held.
TEST_F(TiffImages, SamplesNoDecodeWroteShowAsZeros) {
    // Fresh heap blocks are filled with nonzero bytes, so a sample left unwritten by any decode
    // would differ from GDAL's 0.
    const fixture::FreshHeapFill fill;
    ASSERT_TRUE(fill.Active()) << "fresh heap blocks would read as 0 anyway";
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    // Every fixture picture is checked in turn against GDAL's reading of the same file.
    for (const fixture::SmallerPictures& s : fixture::kSmallerPictures) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.file("smaller.tif");
        ASSERT_TRUE(fixture::WriteSmallerPictures(path, s));
        const auto gdal = fixture::GdalPictures(path, dir.file("gdal.bip"), s);
        ASSERT_TRUE(gdal);
        state.mainViewWidth = int(s.cols);
        auto image = Open<CTiffImages>(path);
        image->m_redBand = 1;
        // Single-band pictures show band 1 in all three channels.
        image->m_greenBand = s.bands > 1 ? 2 : 1;
        image->m_blueBand = s.bands > 1 ? 3 : 1;
        ASSERT_TRUE(image->StoreImage()) << ui.lastText();
        ASSERT_EQ(image->m_colStep, 1);
        ASSERT_EQ(image->m_rowStep, 1);
        std::size_t differ = 0;
        for (std::uint32_t r = 0; r < s.rows; ++r)
            for (std::uint32_t c = 0; c < s.cols; ++c)
                for (int k = 0; k < 3; ++k)
                    differ += image->m_imageValues[r][3 * c + k] !=
                              float((*gdal)[(std::size_t(r) * s.cols + c) * s.bands + (s.bands > 1 ? k : 0)]);
        EXPECT_EQ(differ, 0u) << "samples shown otherwise than GDAL reads them";
    }
}

// Rectification reads a tile as large as the image in blocks of a few of its lines,
// as it reads a tall strip: a block of the whole tile would hold all of it, here a
// tile a sparse file leaves out that costs nothing to read.
TEST_F(TiffImages, TallTilesReachTheWalkInBlocksOfLines) {
    // An 8192 × 8192 image in one tile that the sparse file leaves out; at one byte a sample such
    // a tile alone is 64 MiB.
    const std::uint32_t side = 8192;
    const std::string path = dir.file("sparse.tif");
    std::ofstream(path, std::ios::binary) << fixture::OneTileLeftOut(side);
    state.mainViewWidth = 512;
    auto image = Open<CTiffImages>(path);
    tessmark::RegisterSource s;
    ASSERT_TRUE(image->RegistrationSource(s));
    // A block spans the whole width of the tile, while its lines are limited.
    ASSERT_EQ(s.source.blockCols, int(side));
    const std::size_t blockBytes = std::size_t(s.source.blockLines) * s.source.Stride(s.source.blockCols);
    // A block of lines times the row stride must stay within 2 MiB.
    EXPECT_LE(blockBytes, std::size_t(2) << 20);
    const tessmark::SourceRect last = s.source.Block(s.source.BlockRows() - 1, 0);
    // Lines are prefilled with 0xEE so the zeros read back are proven written, and the read flags
    // start at 0.
    std::vector<std::uint8_t> lines(blockBytes, 0xEE), read(std::size_t(last.lines), 0);
    // The peak heap growth during reading the last block must stay under 64 MiB, below holding the
    // whole tile even at one byte a sample.
    const std::uint64_t growth = sky::testing::PeakGrowthBytes([&] {
        ASSERT_TRUE(s.source.read(last, lines.data(), s.source.Stride(last.cols), read.data()));
    });
    EXPECT_LT(growth, std::uint64_t(64) << 20);
    // Every line of the last block reports as read, its flag set to 1.
    EXPECT_EQ(std::count(read.begin(), read.end(), 1), last.lines);
    // The first 8192 bytes of each line must be 0, which is what the left-out tile reads as.
    for (int j = 0; j < last.lines; ++j)
        EXPECT_EQ(std::count(lines.begin() + std::ptrdiff_t(std::size_t(j) * s.source.Stride(last.cols)),
                             lines.begin() + std::ptrdiff_t(std::size_t(j) * s.source.Stride(last.cols) + side), 0),
                  std::ptrdiff_t(side));
}

// Rectification decodes strips of a few rows whole; one that cannot be decoded whole is
// read a row at a time, as every reader reads it: its rows before the damage serve the
// same samples, those from it fail, and only what that reading tells is told.
TEST_F(TiffImages, AStripDamagedInItsMiddleServesItsRowsBeforeTheDamage) {
    // 48 rows, 300 columns, 2 bands and deflate in strips of 16 rows, so there are 3 strips, rows
    // 0–15, 16–31 and 32–47.
    TiffRecipe recipe = Ramp(48, 300, 2, 8, SAMPLEFORMAT_UINT);
    recipe.compression = COMPRESSION_ADOBE_DEFLATE;
    recipe.rowsPerStrip = 16;
    recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 7 + r * r * 13 + c * c * 7) % 251); };
    const std::string path = Tiff(recipe);
    // Strip 1 told to hold half its bytes: its stream ends half way.
    std::string bytes = sky::testing::readFile(path);
    // Reads n bytes at an offset as a little-endian number; the patch below writes its count back
    // in the same order.
    const auto number = [&bytes](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k) v = v << 8 | std::uint8_t(bytes[at + std::size_t(k)]);
        return v;
    };
    // The first directory's offset is the 4-byte value at byte 4.
    const std::size_t directory = number(4, 4);
    // A 2-byte entry count, then entries of 12 bytes from directory + 2.
    for (std::size_t e = 0; e < number(directory, 2); ++e) {
        const std::size_t entry = directory + 2 + 12 * e;
        if (number(entry, 2) != TIFFTAG_STRIPBYTECOUNTS) continue;
        // The byte counts must be 4-byte LONGs, so that the second count sits 4 bytes into the
        // array.
        ASSERT_EQ(number(entry + 2, 2), std::uint32_t(TIFF_LONG));
        // With 3 counts the array does not fit in the entry, so bytes 8–11 hold its offset; adding
        // 4 moves to strip 1's count.
        const std::size_t second = number(entry + 8, 4) + 4;
        // Strip 1 is told to hold half its bytes: a count of 5000 becomes 2500.
        const std::uint32_t half = number(second, 4) / 2;
        for (int k = 0; k < 4; ++k) bytes[second + std::size_t(k)] = char((half >> (8 * k)) & 0xFF);
    }
    sky::testing::writeFile(path, bytes);
    // The rows as the row reader serves them, and what it tells.
    const std::size_t lineBytes = 300 * 2;
    std::vector<std::uint8_t> expected(48 * lineBytes);
    std::vector<bool> served;
    // libtiff's error count before the row reader runs, so only its own reports are counted.
    unsigned told = raster::TiffErrorCount();
    {
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        raster::CTiffPlaneRows rows(tif.get());
        // Row by row through plane 0, recording which rows the reader serves and their bytes.
        for (std::uint32_t r = 0; r < 48; ++r) served.push_back(rows.Read(0, r, &expected[r * lineBytes]));
    }
    told = raster::TiffErrorCount() - told;
    // Row 16, the first of the shortened strip, must still decode, and row 31, its last, must
    // fail, or the damage was not made.
    ASSERT_TRUE(served[16] && !served[31]) << "the fixture shows no fault";
    auto image = Open<CTiffImages>(path);
    tessmark::RegisterSource s;
    ASSERT_TRUE(image->RegistrationSource(s));
    // Blocks of whole strips, so no strip is split between blocks.
    ASSERT_EQ(s.source.blockLines % 16, 0);
    const tessmark::SourceRect block = s.source.Block(0, 0);
    // The first block must hold all 48 rows, so one read meets all three strips.
    ASSERT_EQ(block.lines, 48);
    const std::size_t stride = s.source.Stride(block.cols);
    std::vector<std::uint8_t> lines(48 * stride), read(48);
    const unsigned before = raster::TiffErrorCount();
    // Some rows fail, so the block read reports failure.
    EXPECT_FALSE(s.source.read(block, lines.data(), stride, read.data()));
    // The block read must report as many libtiff errors as the row reader did, no more.
    EXPECT_EQ(raster::TiffErrorCount() - before, told);
    for (std::size_t r = 0; r < 48; ++r) {
        // Each row's read flag matches the row reader's, and every row served holds the same 600
        // bytes.
        EXPECT_EQ(bool(read[r]), served[r]) << r;
        if (served[r]) EXPECT_EQ(std::memcmp(&lines[r * stride], &expected[r * lineBytes], lineBytes), 0) << r;
    }
}

// LZW strips of 8 rows; the header is read first, and the bytes are damaged only afterwards.
TEST_F(TiffImages, DamagedStripsFailTheStoreAndCloseTheFile) {
    TiffRecipe s = Ramp(40, 40, 1, 8, SAMPLEFORMAT_UINT);
    s.compression = COMPRESSION_LZW;
    s.rowsPerStrip = 8;
    const std::string path = Tiff(s);
    std::string bytes = sky::testing::readFile(path);
    // Cut the file inside its strips.
    auto image = std::make_unique<CTiffImages>(state);
    ASSERT_TRUE(image->OpenImageFile(path));
    ASSERT_TRUE(image->ReadHeader());
    std::string damaged = bytes;
    // Bytes 8 to 399, or fewer in a smaller file, are overwritten with 0xFF.
    for (std::size_t i = 8; i < 400 && i < damaged.size(); ++i) damaged[i] = char(0xFF);
    sky::testing::writeFile(path, damaged);
    image->m_greenBand = image->m_blueBand = 1;
    EXPECT_FALSE(image->StoreImage());
    // The shown text is the general one; what went wrong goes in the detail.
    EXPECT_EQ(ui.lastText(), "TIFF for main ");
    // The decoder's word beneath it, the file named once.
    const std::string& detail = ui.messages.back().detail;
    EXPECT_EQ(detail.rfind(path + ": ", 0), 0u) << detail;
    // The path appears at the start of the detail and nowhere after.
    EXPECT_EQ(detail.find(path, 1), std::string::npos) << detail;
    // Something beyond "path: " must follow, the decoder's own report.
    EXPECT_GT(detail.size(), path.size() + 2) << detail;
    // A failed store leaves the TIFF closed, so a later StoreView fails too.
    EXPECT_FALSE(image->IsOpen());
    EXPECT_FALSE(image->StoreView());
}

// Float samples r × 8 + c − 10 span −10 to 53 over the 8 × 8 image.
TEST_F(TiffImages, StatisticsWidenOverEveryStore) {
    TiffRecipe s = Ramp(8, 8, 1, 32, SAMPLEFORMAT_IEEEFP);
    s.value = [](int, std::uint32_t r, std::uint32_t c) { return double(r * 8 + c) - 10.0; };
    state.childViewWidth = 2;
    auto image = Open<CTiffImages>(Tiff(s));
    image->m_greenBand = image->m_blueBand = 1;
    // Before any store the extremes start at −1e16 and 1e16, so the first sample seen replaces
    // them.
    EXPECT_EQ(image->m_imageMax[0], -1e16);
    EXPECT_EQ(image->m_overviewMin[0], 1e16);
    ASSERT_TRUE(image->StoreImage());
    EXPECT_EQ(image->m_imageMin[0], -10.0);
    EXPECT_EQ(image->m_imageMax[0], 53.0);
    // A view 2 wide at (1, 1) covers rows and columns 0 and 1: −10, −9, −2 and −1.
    image->m_viewPoint = {1, 1};
    ASSERT_TRUE(image->StoreView());
    EXPECT_EQ(image->m_overviewMin[0], -10.0);  // rows and columns 0 .. 1
    EXPECT_EQ(image->m_overviewMax[0], -1.0);
    // At (6, 6) rows and columns 5 and 6 give 35 to 44; the minimum is not reset and keeps −10
    // from the earlier window.
    image->m_viewPoint = {6, 6};
    ASSERT_TRUE(image->StoreView());
    EXPECT_EQ(image->m_overviewMin[0], -10.0);  // still the earlier window's smallest
    EXPECT_EQ(image->m_overviewMax[0], 44.0);   // rows and columns 5 .. 6
}

// A step (the image and its views) decodes each tile it needs once and shows what
// plain strips show; the next step decodes afresh, as what the step held was given
// back. Strips stream a scanline at a time and hold nothing, so each walk decodes its
// rows again. A plane no display band lies in is never decoded.
TEST_F(TiffImages, AStepDecodesEachTileOnce) {
    // Per case, the tiles decoded in one step and again after EndStep, and the scanlines decoded
    // in the step and in the next view.
    const struct {
        const char* name;
        std::uint16_t bands, planar;
        bool tiled;
        std::uint64_t tiles;  // the step's, and the next step's
        std::uint64_t scanlines, nextScanlines;
    } cases[] = {
        {"one deflate tile as large as the image", 3, PLANARCONFIG_CONTIG, true, 1, 0, 0},
        {"bands apart, one deflate tile each", 4, PLANARCONFIG_SEPARATE, true, 3, 0, 0},
        // Rows 0 to 28 for the image, 0 to 29 for each view.
        {"one deflate strip", 3, PLANARCONFIG_CONTIG, false, 0, 29 + 3 * 30, 30},
        {"bands apart, one deflate strip each", 4, PLANARCONFIG_SEPARATE, false, 0, 3 * (29 + 3 * 30), 3 * 30},
    };
    // A view 20 wide gives a step of 2 over the 40 columns.
    state.mainViewWidth = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffRecipe s = Ramp(30, 40, c.bands, 16, SAMPLEFORMAT_UINT);
        // The reference is written before planar, compression and tiling are set, so it is the
        // same ramp in plain strips.
        const std::string plain = Tiff(s, "plain.tif");
        s.planar = c.planar;
        s.compression = COMPRESSION_ADOBE_DEFLATE;
        s.tiled = c.tiled;
        // A 48 × 32 tile covers the 40 × 30 image, so each plane is a single tile, and 30 rows a
        // strip make a single strip.
        s.tileWidth = 48;
        s.tileLength = 32;
        s.rowsPerStrip = 30;
        auto image = Open<CTiffImages>(Tiff(s));
        auto reference = Open<CTiffImages>(plain);
        for (CTiffImages* i : {image.get(), reference.get()}) {
            i->m_redBand = c.bands;
            i->m_greenBand = 1;
            i->m_blueBand = 2;
            i->m_viewPoint = {10, 8};
        }
        // The raster library's decode counters are global, so only the difference over the step
        // counts.
        std::uint64_t tiles = raster::BlocksDecoded(), scanlines = raster::ScanlinesDecoded();
        ASSERT_TRUE(image->StoreImage()) << ui.lastText();
        for (int view = 0; view < 3; ++view) ASSERT_TRUE(image->StoreView()) << ui.lastText();
        EXPECT_EQ(raster::BlocksDecoded() - tiles, c.tiles);
        EXPECT_EQ(raster::ScanlinesDecoded() - scanlines, c.scanlines);
        // Ends the step and gives back what it held, so the next view decodes its tiles again.
        image->EndStep();
        tiles = raster::BlocksDecoded(), scanlines = raster::ScanlinesDecoded();
        ASSERT_TRUE(image->StoreView()) << ui.lastText();
        EXPECT_EQ(raster::BlocksDecoded() - tiles, c.tiles);
        EXPECT_EQ(raster::ScanlinesDecoded() - scanlines, c.nextScanlines);
        ASSERT_TRUE(reference->StoreImage());
        ASSERT_TRUE(reference->StoreView());
        // The compressed file must store exactly what the plain reference stores.
        EXPECT_EQ(image->m_imageValues, reference->m_imageValues);
        EXPECT_EQ(image->m_overviewValues, reference->m_overviewValues);
        EXPECT_EQ(image->m_imageBytes, reference->m_imageBytes);
        EXPECT_EQ(image->m_overviewBytes, reference->m_overviewBytes);
        EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    }
}

// Storing the image closes the raw file handle but not the TIFF, and deleting the image twice is
// allowed.
TEST_F(TiffImages, StoringTheImageClosesTheRawFileAndKeepsTheTiffOpen) {
    auto image = Open<CTiffImages>(Tiff(Ramp(4, 5, 3, 8, SAMPLEFORMAT_UINT)));
    EXPECT_TRUE(image->m_file.IsOpen());
    ASSERT_TRUE(image->StoreImage());
    EXPECT_FALSE(image->m_file.IsOpen());
    EXPECT_TRUE(image->IsOpen());
    EXPECT_TRUE(image->PixelInterleaved());
    // The work buffer matches the stored bytes in size.
    EXPECT_EQ(image->m_imageWork.size(), image->m_imageBytes.size());
    image->DeleteImage();
    image->DeleteImage();
    EXPECT_TRUE(image->m_imageValues.empty());
}

}  // namespace

// Declared no-data, or NaN, leaves the stretch to the relief, so every kind of sample
// shows the grey levels the 16-bit file shows, in the image and the overview; fill
// shows 0.
TEST_F(TiffImages, NoDataIsLeftOutOfTheStretch) {
    using fixture::kFillSide;
    // A 64-wide main view and an 8-wide overview; the stored size asserted below confirms there is
    // no step.
    state.mainViewWidth = 64;
    state.childViewWidth = 8;
    // The expected levels are those the fixture's relief gives for each pixel.
    std::vector<int> expected;
    for (std::uint32_t r = 0; r < kFillSide; ++r)
        for (std::uint32_t col = 0; col < kFillSide; ++col) expected.push_back(fixture::ReliefLevel(r, col));
    std::vector<std::vector<int>> overviewLevels;
    int n = 0;
    for (const fixture::FillCase& c : fixture::kFillCases) {
        SCOPED_TRACE(c.name);
        // Each fill case is written to its own numbered file, from fill0.tif on.
        auto image = Open<CTiffImages>(Tiff(fixture::FillRecipe(c), "fill" + std::to_string(n++) + ".tif"));
        image->m_greenBand = image->m_blueBand = 1;
        ASSERT_TRUE(image->StoreImage()) << ui.lastText();
        ASSERT_EQ(image->GetViewRows(), int(kFillSide));
        ASSERT_EQ(image->GetViewCols(), int(kFillSide));
        // The largest stored value is the relief's top in every case, so neither fill nor no-data
        // raises it.
        EXPECT_EQ(image->m_imageMax[0], fixture::kReliefTop);
        // For 32-bit samples the smallest is 0, so neither fill nor NaN lowers it.
        if (c.bits == 32) EXPECT_EQ(image->m_imageMin[0], 0.0);
        std::vector<int> shown, overview;
        for (std::uint32_t r = 0; r < kFillSide; ++r)
            for (std::uint32_t col = 0; col < kFillSide; ++col) shown.push_back(image->ImagePixel(int(r), int(col))[0]);
        EXPECT_EQ(shown, expected);
        // More than 200 distinct levels, so the stretch spans the relief rather than the fill.
        EXPECT_GT(std::set<int>(shown.begin(), shown.end()).size(), 200u);
        image->m_viewPoint = {0, 0};
        ASSERT_TRUE(image->StoreView()) << ui.lastText();
        for (int r = 0; r < image->m_overviewRows; ++r)
            for (int col = 0; col < image->m_overviewCols; ++col) overview.push_back(image->OverviewPixel(r, col)[0]);
        ASSERT_FALSE(overview.empty());
        // The overview from (0, 0) starts at the corner, and that corner must show 0.
        EXPECT_EQ(overview.front(), 0);  // the corner is fill
        overviewLevels.push_back(overview);
    }
    // Every case's overview must match the first case's level for level.
    for (std::size_t i = 1; i < overviewLevels.size(); ++i)
        EXPECT_EQ(overviewLevels[i], overviewLevels[0]) << fixture::kFillCases[i].name;
}
