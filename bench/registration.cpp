// links: alignor_core Qt6::Core
//
// Registers generated scenes (6 bands of 8 bits) from 30 GCPs of a turn of 12 degrees,
// at two sizes and from a stripped and a tiled file, and prints the seconds and the
// peak memory of each run beside gdalwarp on the same GCPs and grid: orders 1 and 2 by
// nearest, order 1 by bilinear, GDAL with one thread (and with all cores for the first),
// each pair compared. Then cubic alone, and a band-sequential product of four band
// files registered onto a projection. Every run is a process of its own, so its peak
// memory (getrusage) is its own; what a run holds should not grow from one size to the
// next beyond the width of a row.
//
//   bench_registration [size...]      (default 3500 7000; the files go to a folder under /tmp)
#include "BenchRun.h"

#include "tools/alignor/core/OutputGrid.h"
#include "tools/alignor/core/RegistrationEngine.h"
#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/TextNumbers.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 6;
constexpr int kTile = 256;
constexpr double kTurn = 12.0 * M_PI / 180.0;

std::uint8_t Value(int b, int r, int c) { return std::uint8_t(1 + ((r * 7 + c * 3) / 5 + b * 40 + (r / 64 + c / 64) * 13) % 250); }

void SetTags(TIFF* tif, int size) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const std::vector<std::uint16_t> extra(kBands - 1, EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, kBands - 1, extra.data());
}

// Strips of 16 rows, or tiles of 256 x 256 as GDAL writes tiled files; uncompressed.
bool WriteScene(const std::string& path, int size, bool tiled) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w8");
    if (!tif) return false;
    SetTags(tif, size);
    bool ok = true;
    if (!tiled) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<std::uint8_t> row(std::size_t(size) * kBands);
        for (int r = 0; ok && r < size; ++r) {
            for (int c = 0; c < size; ++c)
                for (int b = 0; b < kBands; ++b) row[std::size_t(c) * kBands + b] = Value(b, r, c);
            ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0) == 1;
        }
    } else {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
        std::vector<std::uint8_t> tile(std::size_t(kTile) * kTile * kBands);
        for (int y = 0; ok && y < size; y += kTile)
            for (int x = 0; ok && x < size; x += kTile) {
                for (int j = 0; j < kTile; ++j)
                    for (int i = 0; i < kTile; ++i)
                        for (int b = 0; b < kBands; ++b)
                            tile[(std::size_t(j) * kTile + i) * kBands + b] =
                                y + j < size && x + i < size ? Value(b, y + j, x + i) : 0;
                ok = TIFFWriteTile(tif, tile.data(), std::uint32_t(x), std::uint32_t(y), 0, 0) >= 0;
            }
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

// Map metres to image pixel and line: a turn of 12 degrees, and a bend for order 2.
void ToImage(int order, int size, double x, double y, double* p, double* l) {
    const double a = (x - 600000.0) / 20.0, b = (3000000.0 - y) / 20.0, s = size;
    const double cs = 0.97 * std::cos(kTurn), sn = 0.97 * std::sin(kTurn);
    *p = 3.2 + cs * a + sn * b;
    *l = 1.7 - sn * a + cs * b;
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

// Samples that differ by more than `tolerance` where the engine samples.
long long Differences(const std::string& a, const std::string& b, const alignor::Geometry& g, int method, int size,
                      int tolerance) {
    TIFF* ta = XTIFFOpen(a.c_str(), "r");
    TIFF* tb = XTIFFOpen(b.c_str(), "r");
    if (!ta || !tb) {
        if (ta) XTIFFClose(ta);
        if (tb) XTIFFClose(tb);
        return -1;
    }
    const double px = alignor::LeadingReal(g.grid.sizeX), py = alignor::LeadingReal(g.grid.sizeY);
    std::vector<std::uint8_t> ra(std::size_t(TIFFScanlineSize(ta))), rb(std::size_t(TIFFScanlineSize(tb)));
    long long differ = 0;
    for (int r = 0; r < g.grid.lines && differ >= 0; ++r) {
        if (TIFFReadScanline(ta, ra.data(), std::uint32_t(r), 0) < 0 || TIFFReadScanline(tb, rb.data(), std::uint32_t(r), 0) < 0) {
            differ = -1;
            break;
        }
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

bench::Run Engine(const alignor::InputImage& in, const alignor::Geometry& g, int method, alignor::EngineKind kind,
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
    return bench::InChild([&] {
        platform::NullProgress progress;
        const alignor::EngineResult r = alignor::Register(job, progress);
        if (!r.ok) std::printf("  engine failed: %s\n", r.message.c_str());
        return r.ok;
    });
}

std::string Fixed(double v) { return alignor::FormatFixed(v, 6); }

// gdalwarp onto the engine's grid from the GCPs in a VRT.
bench::Run Gdalwarp(const std::string& vrt, const alignor::Geometry& g, int order, int method, bool allCores,
                    const std::string& out) {
    const double px = alignor::LeadingReal(g.grid.sizeX), py = alignor::LeadingReal(g.grid.sizeY);
    std::vector<std::string> argv = {"gdalwarp", "-q", "-overwrite", "-order", std::to_string(order), "-r",
                                     method == alignor::kNearest ? "near" : "bilinear", "-et", "0", "-te",
                                     Fixed(g.grid.ulx), Fixed(g.grid.uly - g.grid.lines * py),
                                     Fixed(g.grid.ulx + g.grid.pixels * px), Fixed(g.grid.uly), "-ts",
                                     std::to_string(g.grid.pixels), std::to_string(g.grid.lines), "-wm", "512",
                                     // Else gdalwarp widens its kernel in the chunks the memory bound cuts
                                     // the warp into, and its output no longer matches the plain rule.
                                     "-wo", "XSCALE=1", "-wo", "YSCALE=1"};
    if (allCores) argv.insert(argv.end(), {"-multi", "-wo", "NUM_THREADS=ALL_CPUS"});
    else argv.insert(argv.end(), {"-wo", "NUM_THREADS=1"});
    argv.push_back(vrt);
    argv.push_back(out);
    return bench::Command(argv);
}

std::string Figures(const bench::Run& r) {
    if (!r.ok) return "    failed       -  ";
    char text[64];
    std::snprintf(text, sizeof text, "%7.2f s %7.1f MB", r.seconds, r.peakMb);
    return text;
}

void Line(const std::string& what, const bench::Run& ours, const bench::Run* gdal, const std::string& compared) {
    std::printf("  %-30s %s   %s   %s\n", what.c_str(), Figures(ours).c_str(),
                gdal ? Figures(*gdal).c_str() : "         -          ", compared.c_str());
}

void Scene(int size, bool tiled, const std::string& dir, bool gdal) {
    const std::string scene = dir + "/scene.tif";
    if (!WriteScene(scene, size, tiled)) {
        std::printf("  cannot write the scene\n");
        return;
    }
    std::printf("%d x %d x %d bands, 8 bits, %s (%.0f MB)\n", size, size, kBands,
                tiled ? "tiles of 256 x 256" : "strips of 16 rows", double(size) * size * kBands / 1e6);
    alignor::InputImage in;
    in.path = scene, in.kind = alignor::InputKind::Tiff, in.rows = in.cols = in.recordLength = size, in.bands = kBands;
    struct Case {
        int order, method;
        bool allCores;
    };
    for (const Case& c : {Case{1, alignor::kNearest, true}, Case{1, alignor::kBilinear, false}, Case{2, alignor::kNearest, false}}) {
        alignor::GeometryInput gi;
        gi.gcps = Gcps(c.order, size), gi.order = c.order, gi.inputCols = gi.inputRows = size;
        const alignor::Geometry g = alignor::ComputeGeometry(gi);
        const std::string ours = dir + "/ours.tif", theirs = dir + "/gdal.tif", vrt = dir + "/gcps.vrt";
        const bench::Run run = Engine(in, g, c.method, alignor::EngineKind::Reference, ours);
        const char* name = c.method == alignor::kNearest ? "nearest" : "bilinear";
        std::string what = "order " + std::to_string(c.order) + " " + name;
        if (!gdal) {
            Line(what, run, nullptr, "-");
            continue;
        }
        std::vector<std::string> translate = {"gdal_translate", "-q", "-of", "VRT"};
        for (const alignor::Gcp& p : gi.gcps) {
            translate.push_back("-gcp");
            for (double v : {p.pixel + 0.5, p.line + 0.5, p.refX, p.refY}) translate.push_back(Fixed(v));
        }
        translate.push_back(scene);
        translate.push_back(vrt);
        bench::Command(translate);
        const bench::Run peer = Gdalwarp(vrt, g, c.order, c.method, false, theirs);
        const long long differ = Differences(ours, theirs, g, c.method, size, c.method == alignor::kNearest ? 0 : 1);
        const std::string compared = differ == 0 ? "equal" : differ < 0 ? "not compared" : std::to_string(differ) + " samples differ";
        Line(what, run, &peer, compared + ", ratio " + alignor::FormatFixed(run.seconds / peer.seconds, 2));
        if (c.allCores) Line(what + " (GDAL all cores)", run, nullptr, "gdalwarp " + Figures(Gdalwarp(vrt, g, c.order, c.method, true, theirs)));
    }
    if (!tiled) {
        alignor::GeometryInput gi;
        gi.gcps = Gcps(2, size), gi.order = 2, gi.inputCols = gi.inputRows = size;
        Line("order 2 cubic", Engine(in, alignor::ComputeGeometry(gi), alignor::kCubic, alignor::EngineKind::Reference,
                                     dir + "/ours.tif"), nullptr, "(GDAL's cubic has another kernel)");
    }
    std::filesystem::remove(scene);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(64, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {3500, 7000};
    const std::string dir = (std::filesystem::temp_directory_path() / "bench_registration").string();
    std::filesystem::create_directories(dir);
    const bool gdal = !QStandardPaths::findExecutable("gdalwarp").isEmpty();
    if (!gdal) std::printf("gdalwarp is not installed: Alignor's figures only\n");
    std::printf("  %-30s %-20s   %-20s   %s\n", "run", "alignor", "gdalwarp (1 thread)", "compared");
    for (int size : sizes)
        for (bool tiled : {false, true}) Scene(size, tiled, dir, gdal);

    for (int size : sizes) {
        const int productSize = int(std::sqrt(double(size) * size * kBands / 4));
        if (!WriteBsqProduct(dir, productSize)) return 1;
        const alignor::InputHeader h = alignor::ReadInputHeader(dir + "/IMAGERY2.T-3");
        alignor::GeometryInput gi;
        gi.gcps = Gcps(2, productSize), gi.order = 2, gi.inputCols = gi.inputRows = productSize;
        const bench::Run run = Engine(h.image, alignor::ComputeGeometry(gi), alignor::kNearest,
                                      alignor::EngineKind::ToProjection, dir + "/product.tif");
        char what[96];
        std::snprintf(what, sizeof what, "product %d x %d x 4 onto LCC", productSize, productSize);
        Line(what, run, nullptr, "(band-sequential, four band files)");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
