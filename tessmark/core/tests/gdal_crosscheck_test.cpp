// Rectification and registration against gdalwarp on the same grid: the GCPs
// attached with gdal_translate -gcp at pixel centres (master line negated) and warped
// with -order 1|2 -r near -tr 1 1 -te over our output rectangle (or the master). Every
// format takes the nearest pixel centre: the same pixels stored as GeoTIFF and as
// ".mrz" give the same output, and both agree with gdalwarp except where a mapped
// position lies on a half-pixel tie.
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
constexpr int kMasterRows = 45, kMasterCols = 60;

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

// Shifts, scales and turns that leave the mapped positions off the half-pixel ties
// for most pixels, as real scenes do.
const Truth kTruths[] = {
    {"integer shift", 1, [](double x, double y) { return std::pair{x + 7, y + 3}; }},
    {"scaling", 1, [](double x, double y) { return std::pair{1.5 * x + 2, 1.25 * y + 1}; }},
    {"affine", 1, [](double x, double y) { return std::pair{4 + 0.93 * x + 0.21 * y, 9 - 0.17 * x + 1.07 * y}; }},
    {"turned 7 degrees, scaled 1.1", 1,
     [](double x, double y) { return std::pair{6 + 1.0918 * x - 0.1341 * y, 8 + 0.1341 * x + 1.0918 * y}; }},
    {"quadratic", 2, [](double x, double y) { return std::pair{3 + x + 0.012 * x * x, 2 + y + 0.01 * x * y}; }},
};

// (source column, source line) of each output pixel, or (-1, -1) for none.
using Decoded = std::vector<std::pair<int, int>>;

std::pair<int, int> Pixel(int a, int b) { return a && b ? std::pair{a - 1, b - 1} : std::pair{-1, -1}; }

// A mapped position whose nearest centre is a tie: the two programs may choose either.
bool OnATie(const Polynomial& inverse, int x, int y) {
    const auto [X, Y] = inverse.Map(x, y);
    auto nearEdge = [](double v) { return std::abs(v + 0.5 - std::round(v + 0.5)) < 2e-3; };
    return nearEdge(X) || nearEdge(Y);
}

class GdalCrossCheck : public fixture::ImageTest {
protected:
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
                d.push_back(Pixel(a, b));
            }
        }
        return d;
    }
    // A band-interleaved-by-line ".mrz" of 3 bytes per pixel, decoded.
    Decoded ReadMrz(const std::string& path, int w, int h) {
        const std::string out = sky::testing::readFile(path);
        EXPECT_EQ(out.size(), 5000u + std::size_t(w) * h * 3) << path;
        if (out.size() != 5000u + std::size_t(w) * h * 3) return {};
        Decoded d;
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                d.push_back(Pixel(static_cast<unsigned char>(out[5000 + std::size_t(i * 3 + 0) * w + j]),
                                  static_cast<unsigned char>(out[5000 + std::size_t(i * 3 + 1) * w + j])));
        return d;
    }
    // The scene as GeoTIFF (no georeference) and as ".mrz", the same pixels.
    void WriteScenes() {
        fixture::TiffRecipe recipe;
        recipe.cols = kCols;
        recipe.rows = kRows;
        recipe.bands = 3;
        recipe.tiePoints = {};
        recipe.pixelScale = {};
        recipe.keys = {};
        recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double(Sample(b, int(r), int(c))); };
        tif = dir.file("scene.tif");
        ASSERT_TRUE(fixture::writeTiff(tif, recipe));
        mrz = Write("scene.mrz", fixture::MrzHeader(kRows, kCols, 3, 1, 8) + fixture::BilRaster(kRows, kCols, 3, 1, Sample));
    }
    // The GCPs of the truth into the list (master points rounded to pixels, as a
    // user picks them) and, at pixel centres, onto a copy of the GeoTIFF for gdalwarp;
    // then the fit of the truth's order.
    void UseGcps(const Truth& t) {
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
    }
    // gdalwarp of the GCP copy onto columns x0 .. x0 + w - 1 and lines y0 .. y0 + h - 1
    // of the master's grid.
    Decoded Warp(int order, int x0, int y0, int w, int h) {
        const std::string out = dir.file("gdal.tif");
        EXPECT_TRUE(RunProgram({"gdalwarp", "-q", "-overwrite", "-order", std::to_string(order), "-et", "0", "-r",
                                "near", "-tr", "1", "1", "-te", std::to_string(x0), std::to_string(-(y0 + h)),
                                std::to_string(x0 + w), std::to_string(-y0), dir.file("gcp.tif"), out}));
        int gw = 0, gh = 0;
        Decoded d = ReadTiff(out, gw, gh);
        EXPECT_EQ(gw, w);
        EXPECT_EQ(gh, h);
        return d;
    }
    // A blank 3-band ".mrz" master, opened as the corrected image.
    std::unique_ptr<tessmark::CMrzImages> BlankMaster(const std::string& name) {
        state.correctedPath = Write(name, fixture::MrzHeader(kMasterRows, kMasterCols, 3, 1, 8) +
                                              std::string(std::size_t(kMasterRows) * kMasterCols * 3, '\0'));
        return Open<tessmark::CMrzImages>(state.correctedPath);
    }

    std::string tif, mrz;
};

// Pixels where two decoded outputs differ, and where they differ off the ties.
struct Difference {
    int differ = 0, offTies = 0;
};
Difference Compare(const Decoded& a, const Decoded& b, const Polynomial& inverse, int x0, int y0, int w) {
    Difference d;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        if (a[k] == b[k]) continue;
        ++d.differ;
        if (!OnATie(inverse, x0 + int(k % std::size_t(w)), y0 + int(k / std::size_t(w)))) ++d.offTies;
    }
    return d;
}

TEST_F(GdalCrossCheck, RectifyingGeoTiffAndMrzGivesTheSameOutputAsGdalwarp) {
    if (!HasGdal()) GTEST_SKIP() << "gdalwarp is not installed";
    WriteScenes();
    for (const auto& t : kTruths) {
        SCOPED_TRACE(t.name);
        UseGcps(t);
        const auto c = tessmark::MapCorners(Polynomial::Forward(state), kRows, kCols);
        const auto o = c.Origin();
        const int w = c.Width(), h = c.Height();
        const Decoded gdal = Warp(t.order, o.x, o.y, w, h);

        auto tiff = Open<tessmark::CTiffImages>(tif);
        ui.answerDialogs({dir.file("ours.tif")});
        ui.answerMessages({platform::IDYES});
        ASSERT_TRUE(tessmark::RunRectify(state, *tiff, nullptr));
        int tw = 0, th = 0;
        const Decoded fromTiff = ReadTiff(dir.file("ours.tif"), tw, th);
        ASSERT_EQ(fromTiff.size(), gdal.size());

        auto raw = Open<tessmark::CMrzImages>(mrz);
        ui.answerDialogs({dir.file("ours.mrz")});
        ui.answerMessages({platform::IDYES});
        ASSERT_TRUE(tessmark::RunRectify(state, *raw, nullptr));
        const Decoded fromMrz = ReadMrz(dir.file("ours.mrz"), w, h);
        ASSERT_EQ(fromMrz.size(), gdal.size());

        const Polynomial inverse = Polynomial::Inverse(state);
        // The two formats: one convention, so every pixel alike.
        EXPECT_EQ(Compare(fromTiff, fromMrz, inverse, o.x, o.y, w).differ, 0);
        // Against gdalwarp: only ties may differ, and they are rare.
        for (const Decoded* ours : {&fromTiff, &fromMrz}) {
            const Difference d = Compare(*ours, gdal, inverse, o.x, o.y, w);
            EXPECT_EQ(d.offTies, 0) << (ours == &fromTiff ? "GeoTIFF" : ".mrz");
            EXPECT_LE(d.differ * 100, int(gdal.size())) << (ours == &fromTiff ? "GeoTIFF" : ".mrz");
        }
    }
}

TEST_F(GdalCrossCheck, RegisteringGeoTiffAndMrzIntoAnMrzMasterEqualsGdalwarp) {
    if (!HasGdal()) GTEST_SKIP() << "gdalwarp is not installed";
    WriteScenes();
    state.askBandMap = [](const tessmark::BandMapRequest&) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>{"", "", ""});
    };
    for (const auto& t : kTruths) {
        SCOPED_TRACE(t.name);
        UseGcps(t);
        const Decoded gdal = Warp(t.order, 0, 0, kMasterCols, kMasterRows);
        Decoded registered[2];
        const std::string* sources[2] = {&tif, &mrz};
        for (int k = 0; k < 2; ++k) {
            auto master = BlankMaster(k == 0 ? "master_tif.mrz" : "master_mrz.mrz");
            std::unique_ptr<tessmark::IImageFile> source;
            if (k == 0) source = Open<tessmark::CTiffImages>(*sources[k]);
            else source = Open<tessmark::CMrzImages>(*sources[k]);
            ASSERT_TRUE(tessmark::RunRegister(state, *source, master.get()));
            registered[k] = ReadMrz(state.correctedPath, kMasterCols, kMasterRows);
            ASSERT_EQ(registered[k].size(), gdal.size());
        }
        const Polynomial inverse = Polynomial::Inverse(state);
        EXPECT_EQ(Compare(registered[0], registered[1], inverse, 0, 0, kMasterCols).differ, 0);
        // Registration writes inside the area it is given only; there each written
        // pixel is gdalwarp's.
        int written = 0;
        for (std::size_t i = 0; i < gdal.size(); ++i) {
            const auto& p = registered[1][i];
            if (p.first < 0) continue;
            ++written;
            const int x = int(i % kMasterCols), y = int(i / kMasterCols);
            if (p != gdal[i]) EXPECT_TRUE(OnATie(inverse, x, y)) << "master " << x << "," << y;
        }
        EXPECT_GT(written, kRows * kCols / 3);
    }
}

}  // namespace
