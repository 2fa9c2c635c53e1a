// Registration beside GDAL: the same GCPs given to gdal_translate -gcp, then gdalwarp
// -order 1|2 on the engine's grid (-te/-ts), give the same image.
//
// Half-pixel convention: the GCP table's image pixel and line put the centre of pixel
// (c, r) at (c, r) (nearest rounds, bilinear and cubic interpolate between centres);
// GDAL puts it at (c + 0.5, r + 0.5). The GCPs handed to GDAL are therefore shifted by
// half a pixel; map coordinates are the same on both sides. A reference image's pixel
// and line name its pixel's centre too.
#include "tools/alignor/core/OutputGrid.h"
#include "tools/alignor/core/RegistrationEngine.h"
#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/TextNumbers.h"
#include "tools/alignor/core/tests/AlignorFixture.h"

#include "platform/testing/TempDir.h"
#include "tessmark/core/GcpData.h"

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

namespace {

// Tessmark's hand-over: a master GeoTIFF, an uncorrected image made from it by a known
// turn, enlargement (and bend), and the GCP table Tessmark saves for them, whose
// points are whole pixels of both images. Master pixel (a, b) lies at uncorrected
// (i, j) = Forward(a, b).
constexpr int kMasterCols = 120, kMasterRows = 100;
constexpr double kMasterX0 = 500000.0, kMasterY0 = 4000000.0, kMasterPixel = 30.0;
constexpr int kUncorrectedCols = 440, kUncorrectedRows = 390;

struct Bend {
    double q;  // second-order share: 0 for an affine map
};

void Forward(const Bend& bend, double a, double b, double* i, double* j) {
    *i = 20 + 1.6 * a + 0.8 * b + bend.q * a * a;
    *j = 100 - 0.8 * a + 1.6 * b + bend.q * a * b;
}

// The master position of an uncorrected pixel centre: Newton steps on Forward.
void Backward(const Bend& bend, double i, double j, double* a, double* b) {
    *a = 0, *b = 0;
    for (int k = 0; k < 30; ++k) {
        double fi, fj;
        Forward(bend, *a, *b, &fi, &fj);
        const double j11 = 1.6 + 2 * bend.q * *a, j12 = 0.8, j21 = -0.8 + bend.q * *b, j22 = 1.6 + bend.q * *a;
        const double det = j11 * j22 - j12 * j21, di = i - fi, dj = j - fj;
        *a += (j22 * di - j12 * dj) / det;
        *b += (-j21 * di + j11 * dj) / det;
    }
}

double MasterValue(int, std::uint32_t r, std::uint32_t c) { return double(1 + (c * 37 + r * 101 + (c * r) % 7) % 250); }

class TessmarkHandOver : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("gdal_translate") || !HaveTool("gdalwarp")) GTEST_SKIP() << "GDAL programs are not installed";
        fixture::TiffRecipe m;
        m.cols = kMasterCols, m.rows = kMasterRows;
        m.tiePoints = {0, 0, 0, kMasterX0, kMasterY0, 0};
        m.pixelScale = {kMasterPixel, kMasterPixel, 0};
        m.value = MasterValue;
        ASSERT_TRUE(fixture::writeTiff(dir.file("master.tif"), m));
    }

    // The uncorrected image: every pixel takes the master pixel nearest its centre.
    std::string Uncorrected(const Bend& bend) {
        const std::string path = dir.file("uncorrected.tif");
        fixture::TiffRecipe u;
        u.cols = kUncorrectedCols, u.rows = kUncorrectedRows;
        u.keys.clear(), u.tiePoints.clear(), u.pixelScale.clear();
        u.value = [bend](int, std::uint32_t j, std::uint32_t i) {
            double a, b;
            Backward(bend, i, j, &a, &b);
            const double ra = std::floor(a + 0.5), rb = std::floor(b + 0.5);
            if (ra < 0 || rb < 0 || ra >= kMasterCols || rb >= kMasterRows) return 0.0;
            return MasterValue(0, std::uint32_t(rb), std::uint32_t(ra));
        };
        EXPECT_TRUE(fixture::writeTiff(path, u));
        return path;
    }

    // The table as Tessmark's Save GCP writes it, from whole master pixels.
    std::vector<tessmark::CGcpData> SaveTable(const Bend& bend, const std::string& uncorrected) {
        std::vector<tessmark::CGcpData> list;
        for (int b = 10; b <= 90; b += 20)
            for (int a = 10; a <= 110; a += 20) {
                double i, j;
                Forward(bend, a, b, &i, &j);
                tessmark::CGcpData g;
                g.m_id = int(list.size()) + 1;
                g.m_reference = {a, b};
                g.m_uncorrected = {int(std::lround(i)), int(std::lround(j))};
                EXPECT_EQ(g.m_uncorrected.x, i) << "the table's points are whole pixels";
                list.push_back(g);
            }
        sky::testing::writeFile(dir.file("scene.txt"), tessmark::FormatGcpText(uncorrected, dir.file("master.tif"), list));
        return list;
    }

    fixture::Image Gdalwarp(int order, const std::string& uncorrected, const std::vector<tessmark::CGcpData>& list) {
        std::vector<std::string> translate = {"-q", "-of", "VRT"};
        for (const tessmark::CGcpData& g : list) {
            translate.push_back("-gcp");
            for (double v : {g.m_uncorrected.x + 0.5, g.m_uncorrected.y + 0.5, kMasterX0 + kMasterPixel * (g.m_reference.x + 0.5),
                             kMasterY0 - kMasterPixel * (g.m_reference.y + 0.5)})
                translate.push_back(FormatFixed(v, 6));
        }
        translate.push_back(uncorrected);
        translate.push_back(dir.file("gcps.vrt"));
        EXPECT_TRUE(RunTool("gdal_translate", translate));
        const std::vector<std::string> warp = {
            "-q", "-overwrite", "-order", std::to_string(order), "-r", "near", "-et", "0", "-te", FormatFixed(kMasterX0, 3),
            FormatFixed(kMasterY0 - kMasterRows * kMasterPixel, 3), FormatFixed(kMasterX0 + kMasterCols * kMasterPixel, 3),
            FormatFixed(kMasterY0, 3), "-ts", std::to_string(kMasterCols), std::to_string(kMasterRows), dir.file("gcps.vrt"),
            dir.file("gdal.tif")};
        EXPECT_TRUE(RunTool("gdalwarp", warp));
        return fixture::readImage(dir.file("gdal.tif")).value_or(fixture::Image{});
    }

    sky::testing::TempDir dir;
};

double Agreement(const fixture::Image& a, const fixture::Image& b) {
    if (a.cols != b.cols || a.rows != b.rows || a.cols == 0) return 0.0;
    int same = 0;
    for (std::uint32_t r = 0; r < a.rows; ++r)
        for (std::uint32_t c = 0; c < a.cols; ++c) same += a.at(0, r, c) == b.at(0, r, c);
    return double(same) / (double(a.cols) * a.rows);
}

}  // namespace

// The table Tessmark saves (path lines ending in CR CR LF) registers the uncorrected
// image back onto the master's own grid: the master again, as gdalwarp gives it from
// the same GCPs.
TEST_F(TessmarkHandOver, ExactTableReproducesTheMasterAsGdalwarpDoes) {
    struct Case {
        int order;
        Bend bend;
    };
    for (const Case& c : {Case{1, {0.0}}, Case{2, {0.0}}, Case{2, {0.01}}}) {
        const std::string uncorrected = Uncorrected(c.bend);
        const auto list = SaveTable(c.bend, uncorrected);
        const GcpTableRead read = ReadGcpTable(TableNameForPicked(dir.file("scene.gcp")));
        ASSERT_TRUE(read.table) << read.error.message;
        EXPECT_EQ(read.table->inputPath, uncorrected);
        EXPECT_EQ(read.table->referencePath, dir.file("master.tif"));
        ASSERT_EQ(read.table->gcps.size(), list.size());

        const auto reference = ReadReferenceGeoreference(read.table->referencePath);
        ASSERT_TRUE(reference && reference->MapOriented());
        GeometryInput in;
        in.gcps = ConvertReferenceColumns(read.table->gcps, reference);
        in.order = c.order;
        in.inputCols = kUncorrectedCols, in.inputRows = kUncorrectedRows;
        in.reference = *reference;
        const Geometry geometry = ComputeGeometry(in);
        ASSERT_EQ(geometry.order, c.order);
        const InputHeader header = ReadInputHeader(uncorrected);
        ASSERT_EQ(header.status, HeaderStatus::Ok);
        RegistrationJob job = PixelJob(header.image, dir.file("ours.tif"), kNearest, geometry.inverse);
        job.keys = KeyChoice::Copied;
        job.referencePath = read.table->referencePath;
        job.grid.ulx = kMasterX0, job.grid.uly = kMasterY0, job.grid.px = job.grid.py = kMasterPixel;
        job.grid.pixels = kMasterCols, job.grid.lines = kMasterRows, job.grid.mapOriented = true;
        RecordingProgress progress;
        const EngineResult result = alignor::Register(job, progress);
        ASSERT_TRUE(result.ok) << result.message;

        const fixture::Image ours = fixture::readImage(dir.file("ours.tif")).value();
        const fixture::Image master = fixture::readImage(dir.file("master.tif")).value();
        const fixture::Image gdal = Gdalwarp(c.order, uncorrected, list);
        // Every master pixel comes back; GDAL's own rounding may differ on a few.
        EXPECT_EQ(Agreement(ours, master), 1.0) << "order " << c.order << " bend " << c.bend.q;
        EXPECT_GE(Agreement(ours, gdal), 0.98) << "order " << c.order << " bend " << c.bend.q;
    }
}
