// Rectification against gdalwarp on the same grid: the GCPs attached with
// gdal_translate -gcp at pixel centres (master line negated) and warped with
// -order 1|2 -r near -tr 1 1 -te over our output rectangle. The GeoTIFF class agrees
// except where a mapped position lies on a half-pixel tie; the ".mrz" class (floor
// without the half) takes at most the neighbouring source pixel.
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/RectifyCommands.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

namespace {

using tessmark::Polynomial;

constexpr int kRows = 30, kCols = 40;

// Every source pixel says where it is: band 1 its column + 1, band 2 its line + 1.
unsigned Sample(int band, int line, int col) { return band == 0 ? col + 1 : band == 1 ? line + 1 : 7; }

bool RunProgram(std::vector<std::string> args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HasGdal() { return RunProgram({"gdalwarp", "--version"}) && RunProgram({"gdal_translate", "--version"}); }

struct Truth {
    const char* name;
    int order;
    std::function<std::pair<double, double>(double, double)> f;  // uncorrected to master
};

const Truth kTruths[] = {
    {"integer shift", 1, [](double x, double y) { return std::pair{x + 7, y + 3}; }},
    {"scaling", 1, [](double x, double y) { return std::pair{1.5 * x + 2, 1.25 * y + 1}; }},
    {"affine", 1, [](double x, double y) { return std::pair{4 + 0.93 * x + 0.21 * y, 9 - 0.17 * x + 1.07 * y}; }},
    {"quadratic", 2, [](double x, double y) { return std::pair{3 + x + 0.012 * x * x, 2 + y + 0.01 * x * y}; }},
};

class GdalCrossCheck : public fixture::ImageTest {
protected:
    // (source column, source line) of output pixel (i, j), or (-1, -1) for none.
    using Decoded = std::vector<std::pair<int, int>>;

    Decoded ReadTiff(const std::string& path, int& w, int& h) {
        raster::TiffPtr t = raster::OpenTiff(path, "r");
        EXPECT_TRUE(t) << path;
        if (!t) return {};
        const auto l = raster::TiffLayout::Read(t.get());
        w = int(l.cols);
        h = int(l.rows);
        Decoded d;
        std::vector<std::uint8_t> row(TIFFScanlineSize(t.get()));
        std::vector<std::vector<std::uint8_t>> planes(l.Separate() ? 3 : 1, row);
        for (std::uint32_t r = 0; r < l.rows; ++r) {
            for (std::size_t p = 0; p < planes.size(); ++p) TIFFReadScanline(t.get(), planes[p].data(), r, std::uint16_t(p));
            for (std::uint32_t c = 0; c < l.cols; ++c) {
                const int a = l.Separate() ? planes[0][c] : planes[0][c * 3];
                const int b = l.Separate() ? planes[1][c] : planes[0][c * 3 + 1];
                d.push_back(a && b ? std::pair{a - 1, b - 1} : std::pair{-1, -1});
            }
        }
        return d;
    }
};

TEST_F(GdalCrossCheck, GeoTiffAgreesExceptAtTiesAndMrzTakesANeighbour) {
    if (!HasGdal()) GTEST_SKIP() << "gdalwarp is not installed";
    fixture::TiffRecipe recipe;
    recipe.cols = kCols;
    recipe.rows = kRows;
    recipe.bands = 3;
    recipe.tiePoints = {};
    recipe.pixelScale = {};
    recipe.keys = {};
    recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double(Sample(b, int(r), int(c))); };
    const std::string tif = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(tif, recipe));
    const std::string mrz = Write("scene.mrz", fixture::MrzHeader(kRows, kCols, 3, 1, 8) +
                                                   fixture::BilRaster(kRows, kCols, 3, 1, Sample));
    for (const auto& t : kTruths) {
        SCOPED_TRACE(t.name);
        state.gcpList.clear();
        std::vector<std::string> translate = {"gdal_translate", "-q"};
        int id = 0;
        for (int x : {0, 13, 27, 39})
            for (int y : {0, 11, 29}) {
                const auto [X, Y] = t.f(x, y);
                tessmark::CGcpData g;
                g.m_id = ++id;
                g.m_uncorrected = {x, y};
                g.m_reference = {int(std::lround(X)), int(std::lround(Y))};
                state.gcpList.push_back(g);
                for (double v : {x + 0.5, y + 0.5, g.m_reference.x + 0.5, -(g.m_reference.y + 0.5)}) {
                    if ((translate.size() - 2) % 5 == 0) translate.push_back("-gcp");
                    translate.push_back(std::to_string(v));
                }
            }
        translate.push_back(tif);
        translate.push_back(dir.file("gcp.tif"));
        ASSERT_TRUE(RunProgram(translate));
        state.firstOrder = t.order == 1;
        ASSERT_TRUE(tessmark::RefitChosenOrder(state));
        const auto c = tessmark::MapCorners(Polynomial::Forward(state), kRows, kCols);
        const auto o = c.Origin();
        ASSERT_TRUE(RunProgram({"gdalwarp", "-q", "-overwrite", "-order", std::to_string(t.order), "-et", "0", "-r", "near", "-tr", "1", "1",
                         "-te", std::to_string(o.x), std::to_string(-(o.y + c.Height())), std::to_string(o.x + c.Width()),
                         std::to_string(-o.y), dir.file("gcp.tif"), dir.file("gdal.tif")}));
        int w = 0, h = 0;
        const Decoded gdal = ReadTiff(dir.file("gdal.tif"), w, h);
        ASSERT_EQ(w, c.Width());
        ASSERT_EQ(h, c.Height());

        auto tiff = Open<tessmark::CTiffImages>(tif);
        ui.answerDialogs({dir.file("ours.tif")});
        ui.answerMessages({platform::IDYES});
        ASSERT_TRUE(tessmark::RunRectify(state, *tiff, nullptr));
        EXPECT_TRUE(RunProgram({"gdalinfo", dir.file("ours.tif")}));
        const Decoded ours = ReadTiff(dir.file("ours.tif"), w, h);
        ASSERT_EQ(ours.size(), gdal.size());
        const Polynomial inverse = Polynomial::Inverse(state);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const std::size_t k = std::size_t(i) * w + j;
                if (ours[k] == gdal[k]) continue;
                // A tie: the mapped position plus one half lies on a pixel edge.
                const auto [X, Y] = inverse.Map(o.x + j, o.y + i);
                auto nearEdge = [](double v) { return std::abs(v + 0.5 - std::round(v + 0.5)) < 2e-3; };
                EXPECT_TRUE(nearEdge(X) || nearEdge(Y)) << "pixel " << i << "," << j << " mapped " << X << "," << Y
                                                       << " ours " << ours[k].first << "," << ours[k].second << " gdal "
                                                       << gdal[k].first << "," << gdal[k].second;
            }

        auto mrzImage = Open<tessmark::CMrzImages>(mrz);
        ui.answerDialogs({dir.file("ours.mrz")});
        ui.answerMessages({platform::IDYES});
        ASSERT_TRUE(tessmark::RunRectify(state, *mrzImage, nullptr));
        const std::string out = sky::testing::readFile(dir.file("ours.mrz"));
        ASSERT_EQ(out.size(), 5000u + std::size_t(w) * h * 3);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const int a = static_cast<unsigned char>(out[5000 + std::size_t(i * 3 + 0) * w + j]);
                const int b = static_cast<unsigned char>(out[5000 + std::size_t(i * 3 + 1) * w + j]);
                const auto& g = gdal[std::size_t(i) * w + j];
                if (!a || g.first < 0) continue;  // near the edges one of the two may stop a pixel earlier
                EXPECT_LE(std::abs(a - 1 - g.first), 1) << "pixel " << i << "," << j;
                EXPECT_LE(std::abs(b - 1 - g.second), 1) << "pixel " << i << "," << j;
            }
    }
}

}  // namespace
