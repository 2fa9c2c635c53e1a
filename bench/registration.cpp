// links: alignor_core Qt6::Core
//
// Registers a generated scene (size x size pixels, 3 bands of 8 bits; about 500 MB at
// the default size) from 30 GCPs and prints the seconds of each run beside gdalwarp
// on the same GCPs and grid: orders 1 and 2 by nearest and bilinear, GDAL with one
// thread and with all cores, each pair compared first. Then cubic alone, and a
// band-sequential product of four band files registered onto a projection.
//
//   bench_registration [size]      (default 13000; the files go to a folder under /tmp)
#include "tools/alignor/core/OutputGrid.h"
#include "tools/alignor/core/RegistrationEngine.h"
#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/TextNumbers.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBands = 3;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::uint8_t Value(int b, int r, int c) { return std::uint8_t(1 + ((r * 7 + c * 3) / 5 + b * 40 + (r / 64 + c / 64) * 13) % 250); }

bool WriteScene(const std::string& path, int size) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<std::uint8_t> row(std::size_t(size) * kBands);
    bool ok = true;
    for (int r = 0; ok && r < size; ++r) {
        for (int c = 0; c < size; ++c)
            for (int b = 0; b < kBands; ++b) row[std::size_t(c) * kBands + b] = Value(b, r, c);
        ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0) == 1;
    }
    XTIFFClose(tif);
    return ok;
}

// A band-sequential product: four band files of a 540-byte descriptor and records of
// 4 prefix bytes and the pixels.
bool WriteBsqProduct(const std::string& folder, int size) {
    const int record = size + 4;
    for (int band = 0; band < 4; ++band) {
        std::FILE* fp = std::fopen((folder + "/IMAGERY" + std::to_string(band + 2) + ".T-3").c_str(), "wb");
        if (!fp) return false;
        std::string d(540, ' ');
        auto put = [&](int at, int width, const std::string& text) { d.replace(std::size_t(at + width) - text.size(), text.size(), text); };
        put(186, 6, std::to_string(record));
        put(232, 4, "4");
        put(236, 8, std::to_string(size));
        put(248, 8, std::to_string(size));
        d.replace(268, 3, "BSQ");
        put(276, 4, "4");
        bool ok = std::fwrite(d.data(), 1, d.size(), fp) == d.size();
        std::vector<std::uint8_t> rec(std::size_t(record), 0);
        for (int r = 0; ok && r < size; ++r) {
            for (int c = 0; c < size; ++c) rec[std::size_t(c) + 4] = Value(band, r, c);
            ok = std::fwrite(rec.data(), 1, rec.size(), fp) == rec.size();
        }
        if (std::fclose(fp) != 0 || !ok) return false;
    }
    return true;
}

// Map metres to image pixel and line: a slight turn, and a bend for order 2.
void ToImage(int order, int size, double x, double y, double* p, double* l) {
    const double a = (x - 600000.0) / 20.0, b = (3000000.0 - y) / 20.0, s = size;
    *p = 3.2 + 0.97 * a + 0.05 * b;
    *l = 1.7 + 0.97 * b - 0.04 * a;
    if (order == 2) {
        *p += 0.4 * (a / s) * (b / s) * s / 10;
        *l += 0.3 * (b / s) * (b / s) * s / 10;
    }
}

std::vector<alignor::Gcp> Gcps(int order, int size) {
    std::vector<alignor::Gcp> gcps;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) {
            const double x = 600000.0 + 20.0 * size * (0.05 + 0.18 * i), y = 3000000.0 - 20.0 * size * (0.05 + 0.22 * j);
            double p, l;
            ToImage(order, size, x, y, &p, &l);
            gcps.push_back({int(gcps.size()) + 1, x, y, p, l});
        }
    return gcps;
}

bool Run(const std::string& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (exe.isEmpty()) return false;
    QProcess p;
    p.start(exe, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Pixels whose samples differ by more than `tolerance` where the engine samples.
long long Differences(const std::string& a, const std::string& b, const alignor::Geometry& g, int method, int size,
                      int tolerance) {
    TIFF* ta = XTIFFOpen(a.c_str(), "r");
    TIFF* tb = XTIFFOpen(b.c_str(), "r");
    if (!ta || !tb) return -1;
    const double px = alignor::LeadingReal(g.grid.sizeX), py = alignor::LeadingReal(g.grid.sizeY);
    std::vector<std::uint8_t> ra(std::size_t(TIFFScanlineSize(ta))), rb(std::size_t(TIFFScanlineSize(tb)));
    long long differ = 0;
    for (int r = 0; r < g.grid.lines; ++r) {
        if (TIFFReadScanline(ta, ra.data(), std::uint32_t(r), 0) < 0 || TIFFReadScanline(tb, rb.data(), std::uint32_t(r), 0) < 0)
            return -1;
        for (int c = 0; c < g.grid.pixels; ++c) {
            double u, v;
            g.inverse.Evaluate(g.grid.ulx + px / 2 + c * px, g.grid.uly - py / 2 - r * py, &u, &v);
            if (!alignor::Inside(method, u, v, size, size) || u < 2 || v < 2 || u > size - 3 || v > size - 3) continue;
            for (int b = 0; b < kBands; ++b)
                if (std::abs(int(ra[std::size_t(c) * kBands + b]) - int(rb[std::size_t(c) * kBands + b])) > tolerance) ++differ;
        }
    }
    XTIFFClose(ta);
    XTIFFClose(tb);
    return differ;
}

double Engine(const alignor::InputImage& in, const alignor::Geometry& g, int method, alignor::EngineKind kind,
              const std::string& out) {
    alignor::RegistrationJob job;
    job.engine = kind;
    job.keys = kind == alignor::EngineKind::ToProjection ? alignor::KeyChoice::Projection : alignor::KeyChoice::Pixel;
    job.input = in;
    job.grid.ulx = g.grid.ulx, job.grid.uly = g.grid.uly;
    job.grid.px = alignor::LeadingReal(g.grid.sizeX), job.grid.py = alignor::LeadingReal(g.grid.sizeY);
    job.grid.pixels = g.grid.pixels, job.grid.lines = g.grid.lines;
    job.method = method;
    job.inverse = g.inverse;
    job.projection.kind = alignor::kLambert, job.projection.stdParallel1 = 13, job.projection.stdParallel2 = 31;
    job.outputPath = out;
    platform::NullProgress progress;
    const auto t0 = Clock::now();
    const alignor::EngineResult r = alignor::Register(job, progress);
    if (!r.ok) std::printf("  engine failed: %s\n", r.message.c_str());
    return Seconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::max(64, std::atoi(argv[1])) : 13000;
    const std::string dir = (std::filesystem::temp_directory_path() / "bench_registration").string();
    std::filesystem::create_directories(dir);
    const std::string scene = dir + "/scene.tif";
    std::printf("Scene: %d x %d x %d bands, 8 bits (%.0f MB)\n", size, size, kBands, double(size) * size * kBands / 1e6);
    if (!WriteScene(scene, size)) return 1;
    alignor::InputImage in;
    in.path = scene, in.kind = alignor::InputKind::Tiff, in.rows = in.cols = in.recordLength = size, in.bands = kBands;
    const bool gdal = !QStandardPaths::findExecutable("gdalwarp").isEmpty();
    if (!gdal) std::printf("gdalwarp is not installed: Alignor's times only\n");

    std::printf("%-26s %10s %14s %14s %s\n", "run", "alignor s", "gdalwarp 1 s", "gdalwarp all s", "compared");
    for (int order : {1, 2}) {
        alignor::GeometryInput gi;
        gi.gcps = Gcps(order, size), gi.order = order, gi.inputCols = gi.inputRows = size;
        const alignor::Geometry g = alignor::ComputeGeometry(gi);
        QStringList translate = {"-q", "-of", "VRT"};
        for (const alignor::Gcp& p : gi.gcps) {
            translate << "-gcp";
            for (double v : {p.pixel + 0.5, p.line + 0.5, p.refX, p.refY}) translate << QString::fromStdString(alignor::FormatFixed(v, 6));
        }
        translate << QString::fromStdString(scene) << QString::fromStdString(dir + "/gcps.vrt");
        const bool haveVrt = gdal && Run("gdal_translate", translate);
        for (int method : {alignor::kNearest, alignor::kBilinear}) {
            const std::string ours = dir + "/ours.tif", theirs = dir + "/gdal.tif";
            const double t = Engine(in, g, method, alignor::EngineKind::Reference, ours);
            double t1 = -1, tn = -1;
            std::string compared = "-";
            if (haveVrt) {
                const double px = alignor::LeadingReal(g.grid.sizeX), py = alignor::LeadingReal(g.grid.sizeY);
                QStringList warp = {"-q", "-overwrite", "-order", QString::number(order), "-r",
                                    method == alignor::kNearest ? "near" : "bilinear", "-et", "0", "-te",
                                    QString::number(g.grid.ulx, 'f', 6), QString::number(g.grid.uly - g.grid.lines * py, 'f', 6),
                                    QString::number(g.grid.ulx + g.grid.pixels * px, 'f', 6), QString::number(g.grid.uly, 'f', 6),
                                    "-ts", QString::number(g.grid.pixels), QString::number(g.grid.lines), "-wm", "512"};
                auto t0 = Clock::now();
                Run("gdalwarp", warp + QStringList{"-wo", "NUM_THREADS=1", QString::fromStdString(dir + "/gcps.vrt"),
                                                   QString::fromStdString(theirs)});
                t1 = Seconds(t0);
                const long long differ = Differences(ours, theirs, g, method, size, method == alignor::kNearest ? 0 : 1);
                compared = differ == 0 ? "equal" : std::to_string(differ) + " samples differ";
                t0 = Clock::now();
                Run("gdalwarp", warp + QStringList{"-multi", "-wo", "NUM_THREADS=ALL_CPUS", QString::fromStdString(dir + "/gcps.vrt"),
                                                   QString::fromStdString(theirs)});
                tn = Seconds(t0);
            }
            char name[64];
            std::snprintf(name, sizeof name, "order %d %s", order, method == alignor::kNearest ? "nearest" : "bilinear");
            std::printf("%-26s %10.2f %14.2f %14.2f %s\n", name, t, t1, tn, compared.c_str());
        }
        if (order == 2) {
            const double t = Engine(in, g, alignor::kCubic, alignor::EngineKind::Reference, dir + "/ours.tif");
            std::printf("%-26s %10.2f %14s %14s %s\n", "order 2 cubic", t, "-", "-", "(GDAL's cubic has another kernel)");
        }
    }
    std::filesystem::remove(scene);

    const int productSize = int(std::sqrt(double(size) * size * kBands / 4));
    if (!WriteBsqProduct(dir, productSize)) return 1;
    const alignor::InputHeader h = alignor::ReadInputHeader(dir + "/IMAGERY2.T-3");
    alignor::GeometryInput gi;
    gi.gcps = Gcps(2, productSize), gi.order = 2, gi.inputCols = gi.inputRows = productSize;
    const double t = Engine(h.image, alignor::ComputeGeometry(gi), alignor::kNearest, alignor::EngineKind::ToProjection,
                            dir + "/product.tif");
    std::printf("%-26s %10.2f   (band-sequential product %d x %d x 4, %.0f MB, onto LCC)\n", "product onto projection", t,
                productSize, productSize, 4.0 * productSize * productSize / 1e6);
    std::filesystem::remove_all(dir);
    return 0;
}
