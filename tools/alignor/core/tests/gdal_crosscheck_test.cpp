// Registration beside GDAL: the same GCPs given to gdal_translate -gcp, then gdalwarp
// -order 1|2 on the engine's grid (-te/-ts), give the same image.
//
// Half-pixel convention: the GCP table's image pixel and line put the centre of pixel
// (c, r) at (c, r) (nearest rounds, bilinear and cubic interpolate between centres);
// GDAL puts it at (c + 0.5, r + 0.5). The GCPs handed to GDAL are therefore shifted by
// half a pixel; map coordinates are the same on both sides.
#include "tools/alignor/core/OutputGrid.h"
#include "tools/alignor/core/RegistrationEngine.h"
#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/TextNumbers.h"
#include "tools/alignor/core/tests/AlignorFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace alignor;
using namespace alignor::testing;

namespace {

constexpr int kCols = 90, kRows = 70;

double Smooth(int, std::uint32_t r, std::uint32_t c) {
    return std::floor(20 + 50 * (1 + std::sin(c / 6.0)) * (1 + std::cos(r / 4.5)) / 2);
}

// Map metres to image pixel and line, exactly of the model's order: the inverse fit of
// both programs is then exact.
void ToImage(int order, double x, double y, double* p, double* l) {
    const double a = (x - 600000.0) / 25.0, b = (3000000.0 - y) / 25.0;
    *p = 1.3 + a + 0.06 * b;
    *l = 0.7 + b - 0.04 * a;
    if (order == 2) {
        *p += 0.0015 * a * b - 0.001 * a * a;
        *l += 0.002 * b * b + 0.0008 * a * b;
    }
}

std::vector<Gcp> Gcps(int order) {
    std::vector<Gcp> gcps;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) {
            const double x = 600000.0 + 25.0 * (4 + 16 * i), y = 3000000.0 - 25.0 * (3 + 15 * j);
            double p, l;
            ToImage(order, x, y, &p, &l);
            gcps.push_back({int(gcps.size()) + 1, x, y, p, l});
        }
    return gcps;
}

class GdalCrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("gdal_translate") || !HaveTool("gdalwarp")) GTEST_SKIP() << "GDAL programs are not installed";
        fixture::TiffRecipe r;
        r.cols = kCols, r.rows = kRows;
        r.keys.clear();
        r.tiePoints.clear(), r.pixelScale.clear();
        r.value = Smooth;
        ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), r));
        input = TiffInput(dir.file("in.tif"), r);
    }

    // The engine's grid and image for the GCPs, then GDAL's on the same grid.
    void Register(int order, int method, fixture::Image* ours, fixture::Image* gdal, Geometry* geometry) {
        GeometryInput in;
        in.gcps = Gcps(order);
        in.order = order;
        in.inputCols = kCols, in.inputRows = kRows;
        *geometry = ComputeGeometry(in);
        ASSERT_TRUE(geometry->inverse.Computed());
        // Output pixels smaller than the input's everywhere: GDAL widens its bilinear
        // kernel where it shrinks an image, which the engine does not.
        GridValues& v = geometry->grid;
        v.sizeX = v.sizeY = "20.0000";
        v.pixels = int((v.lrx - v.ulx) / 20), v.lines = int((v.uly - v.lry) / 20);
        RegistrationJob job = PixelJob(input, dir.file("ours.tif"), method, geometry->inverse);
        job.grid.ulx = v.ulx, job.grid.uly = v.uly, job.grid.px = LeadingReal(v.sizeX), job.grid.py = LeadingReal(v.sizeY);
        job.grid.pixels = v.pixels, job.grid.lines = v.lines;
        RecordingProgress progress;
        const EngineResult result = alignor::Register(job, progress);
        ASSERT_TRUE(result.ok) << result.message;
        *ours = fixture::readImage(dir.file("ours.tif")).value();

        // The GCPs once per order, in a VRT beside the input.
        const std::string vrt = dir.file("gcps" + std::to_string(order) + ".vrt");
        if (!std::filesystem::exists(vrt)) {
            std::vector<std::string> translate = {"-q", "-of", "VRT"};
            for (const Gcp& g : in.gcps) {
                translate.push_back("-gcp");
                for (double value : {g.pixel + 0.5, g.line + 0.5, g.refX, g.refY}) translate.push_back(FormatFixed(value, 6));
            }
            translate.push_back(dir.file("in.tif"));
            translate.push_back(vrt);
            ASSERT_TRUE(RunTool("gdal_translate", translate));
        }
        const GridValues& g = geometry->grid;
        const double px = LeadingReal(g.sizeX), py = LeadingReal(g.sizeY);
        const std::vector<std::string> warp = {
            "-q", "-overwrite", "-order", std::to_string(order), "-r", method == kNearest ? "near" : "bilinear", "-et", "0",
            "-te", FormatFixed(g.ulx, 6), FormatFixed(g.uly - g.lines * py, 6), FormatFixed(g.ulx + g.pixels * px, 6),
            FormatFixed(g.uly, 6), "-ts", std::to_string(g.pixels), std::to_string(g.lines), vrt,
            dir.file("gdal.tif")};
        ASSERT_TRUE(RunTool("gdalwarp", warp));
        *gdal = fixture::readImage(dir.file("gdal.tif")).value();
    }

    sky::testing::TempDir dir;
    InputImage input;
};

}  // namespace

TEST_F(GdalCrossCheck, SameImageAsGdalwarp) {
    struct Case {
        int order, method;
        double tolerance;  // GDAL rounds bilinear values, the engine truncates them
    };
    for (const Case& c : {Case{1, kNearest, 0}, Case{2, kNearest, 0}, Case{1, kBilinear, 1}, Case{2, kBilinear, 1}}) {
        fixture::Image ours, gdal;
        Geometry geometry;
        Register(c.order, c.method, &ours, &gdal, &geometry);
        ASSERT_EQ(ours.cols, gdal.cols);
        ASSERT_EQ(ours.rows, gdal.rows);
        const double px = LeadingReal(geometry.grid.sizeX), py = LeadingReal(geometry.grid.sizeY);
        int compared = 0;
        for (std::uint32_t r = 0; r < ours.rows; ++r)
            for (std::uint32_t col = 0; col < ours.cols; ++col) {
                double u, v;
                geometry.inverse.Evaluate(geometry.grid.ulx + px / 2 + col * px, geometry.grid.uly - py / 2 - r * py, &u, &v);
                // Inside the image, away from the edges where GDAL samples partial pixels.
                if (!Inside(c.method, u, v, kCols, kRows) || u < 2 || v < 2 || u > kCols - 3 || v > kRows - 3) continue;
                ++compared;
                EXPECT_NEAR(ours.at(0, r, col), gdal.at(0, r, col), c.tolerance)
                    << "order " << c.order << " method " << c.method << " at " << r << "," << col;
            }
        EXPECT_GT(compared, 3000) << c.order << " " << c.method;
    }
}
