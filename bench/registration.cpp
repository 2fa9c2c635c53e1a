// links: alignor_core Qt6::Core
//
// Registers generated scenes through a turn and prints, for each run, the time an
// output pixel takes and the peak memory beside gdalwarp on the same GCPs and output
// grid (one thread, -wm 512), and whether the two agree where both sample.
//
//   turns: square scenes of 3 bands of 8 bits turned by 0.5, 6, 45 and 90 degrees, in
//     every layout: 16-row strips or 256 x 256 tiles, samples of a pixel together or
//     one plane a band, stored as they are or deflated (strips of libtiff's default
//     size, as GDAL writes them), by nearest, bilinear and cubic (GDAL's cubic has
//     another kernel: its time only), at each size;
//   order 2 and a band-sequential product of four band files onto a projection;
//   wide: ten bands of 16 bits, 1024 rows in 1024 x 1024 deflated tiles, samples
//     together and one plane a band, turned by 6 degrees, bilinear, at each width.
//
// Every run is a process of its own, so its peak memory (getrusage) is its own. The
// time an output pixel takes should not grow with the size, nor the memory beyond
// the width of a row.
//
//   bench_registration [size...] [NNdeg...] [word...]   (default sizes 1500 4000)
//   bench_registration wide [width...]                  (default 15000 30000)
// NNdeg keeps those turns only ("45deg"); a word keeps the layouts whose name holds it
// ("tiles", "planes", "deflated"). The files go to a folder under /tmp.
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
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Scene {
    int cols = 0, rows = 0, bands = 3, bits = 8;
    bool tiled = false, separate = false, deflated = false;
    int tile = 256;

    std::string Name() const {
        std::string name = tiled ? "tiles " + std::to_string(tile) : deflated ? "strips" : "16-row strips";
        name += separate ? ", planes" : ", together";
        return name + (deflated ? ", deflated" : ", stored");
    }
    double Megabytes() const { return double(cols) * rows * bands * bits / 8 / 1e6; }
};

// Smooth fields with a little noise, so that deflate has some work to do.
std::uint32_t Value(const Scene& s, int b, int r, int c) {
    const std::uint32_t noise = (std::uint32_t(r) * 2654435761u ^ std::uint32_t(c) * 40503u) >> 28;
    const std::uint32_t v = 1 + (r * 7 + c * 3) / 5 + b * 40 + (r / 64 + c / 64) * 13 + noise;
    return s.bits == 8 ? v % 250 : (v * 37) % 65000;
}

void SetTags(TIFF* tif, const Scene& s) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.cols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.rows);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.bands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.deflated ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    if (s.deflated) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_NONE);
    const std::vector<std::uint16_t> extra(std::size_t(s.bands - 1), EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, s.bands - 1, extra.data());
    if (s.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, s.tile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.deflated ? TIFFDefaultStripSize(tif, 0) : 16u);
    }
}

// The samples of rows [r0, r0 + lines) x columns [c0, c0 + width) of one plane (or all
// together), as the file stores them.
void Fill(const Scene& s, int plane, int r0, int lines, int c0, int width, std::vector<std::uint8_t>& out) {
    const int perPixel = s.separate ? 1 : s.bands, bytes = s.bits / 8;
    out.assign(std::size_t(lines) * width * perPixel * bytes, 0);
    for (int j = 0; j < lines; ++j)
        for (int i = 0; i < width; ++i)
            for (int k = 0; k < perPixel; ++k) {
                const int r = r0 + j, c = c0 + i, b = s.separate ? plane : k;
                if (r >= s.rows || c >= s.cols) continue;
                const std::uint32_t v = Value(s, b, r, c);
                const std::size_t at = ((std::size_t(j) * width + i) * perPixel + k) * bytes;
                const std::uint16_t wide = std::uint16_t(v);
                if (bytes == 1) out[at] = std::uint8_t(v);
                else std::memcpy(&out[at], &wide, 2);
            }
}

bool WriteScene(const std::string& path, const Scene& s) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w8");
    if (!tif) return false;
    SetTags(tif, s);
    bool ok = true;
    std::vector<std::uint8_t> buffer;
    const int planes = s.separate ? s.bands : 1;
    for (int p = 0; ok && p < planes; ++p) {
        if (!s.tiled) {
            for (int r = 0; ok && r < s.rows; ++r) {
                Fill(s, p, r, 1, 0, s.cols, buffer);
                ok = TIFFWriteScanline(tif, buffer.data(), std::uint32_t(r), std::uint16_t(p)) == 1;
            }
            continue;
        }
        for (int y = 0; ok && y < s.rows; y += s.tile)
            for (int x = 0; ok && x < s.cols; x += s.tile) {
                Fill(s, p, y, s.tile, x, s.tile, buffer);
                ok = TIFFWriteTile(tif, buffer.data(), std::uint32_t(x), std::uint32_t(y), 0, std::uint16_t(p)) >= 0;
            }
    }
    XTIFFClose(tif);
    return ok;
}

// A band-sequential product: four band files of a 540-byte descriptor and records of
// 4 prefix bytes and the pixels.
bool WriteBsqProduct(const std::string& folder, int size) {
    const int record = size + 4;
    Scene s;
    s.cols = s.rows = size;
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
            for (int c = 0; c < size; ++c) rec[std::size_t(c) + 4] = std::uint8_t(Value(s, band, r, c));
            ok = std::fwrite(rec.data(), 1, rec.size(), fp) == rec.size();
        }
        if (std::fclose(fp) != 0 || !ok) return false;
    }
    return true;
}

// Image pixel and line to map metres: 20 m pixels turned by `degrees`, and a bend for
// order 2.
void ToMap(double degrees, int order, const Scene& s, double p, double l, double* x, double* y) {
    const double a = degrees * M_PI / 180, cs = std::cos(a) / 0.97, sn = std::sin(a) / 0.97;
    double e = cs * p - sn * l, n = sn * p + cs * l;
    if (order == 2) {
        e += 0.4 * p * l / s.cols / 10;
        n += 0.3 * l * l / s.rows / 10;
    }
    *x = 600000.0 + 20.0 * e;
    *y = 3000000.0 - 20.0 * n;
}

alignor::Geometry GeometryOf(double degrees, int order, const Scene& s) {
    alignor::GeometryInput gi;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) {
            const double p = s.cols * (0.05 + 0.18 * i), l = s.rows * (0.05 + 0.22 * j);
            double x, y;
            ToMap(degrees, order, s, p, l, &x, &y);
            gi.gcps.push_back({int(gi.gcps.size()) + 1, x, y, p, l});
        }
    gi.order = order, gi.inputCols = s.cols, gi.inputRows = s.rows;
    return alignor::ComputeGeometry(gi);
}

double Sample(const std::vector<std::uint8_t>& row, std::size_t i, int bits) {
    if (bits == 8) return row[i];
    std::uint16_t v;
    std::memcpy(&v, &row[i * 2], 2);
    return v;
}

// Samples that differ by more than `tolerance` where both sample, a margin inside the
// image; -1 when the files cannot be read.
long long Differences(const std::string& a, const std::string& b, const alignor::Geometry& g, int method,
                      const Scene& s, int tolerance) {
    TIFF* ta = XTIFFOpen(a.c_str(), "r");
    TIFF* tb = XTIFFOpen(b.c_str(), "r");
    long long differ = ta && tb ? 0 : -1;
    const double px = alignor::LeadingReal(g.grid.sizeX), py = alignor::LeadingReal(g.grid.sizeY);
    std::vector<std::uint8_t> ra(ta ? std::size_t(TIFFScanlineSize(ta)) : 0), rb(tb ? std::size_t(TIFFScanlineSize(tb)) : 0);
    for (int r = 0; r < g.grid.lines && differ >= 0; ++r) {
        if (TIFFReadScanline(ta, ra.data(), std::uint32_t(r), 0) < 0 || TIFFReadScanline(tb, rb.data(), std::uint32_t(r), 0) < 0) {
            differ = -1;
            break;
        }
        for (int c = 0; c < g.grid.pixels; ++c) {
            double u, v;
            g.inverse.Evaluate(g.grid.ulx + px / 2 + c * px, g.grid.uly - py / 2 - r * py, &u, &v);
            if (!alignor::Inside(method, u, v, s.cols, s.rows) || u < 2 || v < 2 || u > s.cols - 3 || v > s.rows - 3) continue;
            for (int k = 0; k < s.bands; ++k) {
                const std::size_t i = std::size_t(c) * s.bands + k;
                if (std::abs(Sample(ra, i, s.bits) - Sample(rb, i, s.bits)) > tolerance) ++differ;
            }
        }
    }
    if (ta) XTIFFClose(ta);
    if (tb) XTIFFClose(tb);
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
        if (!r.ok) std::fprintf(stderr, "%s (%s)\n", r.message.c_str(), r.detail.c_str());
        return r.ok;
    });
}

std::string Fixed(double v) { return alignor::FormatFixed(v, 6); }

const char* GdalMethod(int method) {
    return method == alignor::kNearest ? "near" : method == alignor::kBilinear ? "bilinear" : "cubic";
}

// The scene with the GCPs of the geometry, as GDAL takes them (pixel corners).
void WriteGcpVrt(const std::string& scene, const std::string& vrt, double degrees, int order, const Scene& s) {
    std::vector<std::string> translate = {"gdal_translate", "-q", "-of", "VRT"};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) {
            const double p = s.cols * (0.05 + 0.18 * i), l = s.rows * (0.05 + 0.22 * j);
            double x, y;
            ToMap(degrees, order, s, p, l, &x, &y);
            translate.push_back("-gcp");
            for (double v : {p + 0.5, l + 0.5, x, y}) translate.push_back(Fixed(v));
        }
    translate.push_back(scene);
    translate.push_back(vrt);
    bench::Command(translate);
}

// gdalwarp onto the engine's grid, one thread.
bench::Run Gdalwarp(const std::string& vrt, const alignor::Geometry& g, int order, int method, const std::string& out) {
    const double px = alignor::LeadingReal(g.grid.sizeX), py = alignor::LeadingReal(g.grid.sizeY);
    std::vector<std::string> argv = {"gdalwarp", "-q", "-overwrite", "-order", std::to_string(order), "-r",
                                     GdalMethod(method), "-et", "0", "-te",
                                     Fixed(g.grid.ulx), Fixed(g.grid.uly - g.grid.lines * py),
                                     Fixed(g.grid.ulx + g.grid.pixels * px), Fixed(g.grid.uly), "-ts",
                                     std::to_string(g.grid.pixels), std::to_string(g.grid.lines), "-wm", "512",
                                     // Else gdalwarp widens its kernel in the chunks the memory bound cuts
                                     // the warp into, and its output no longer matches the plain rule.
                                     "-wo", "XSCALE=1", "-wo", "YSCALE=1", "-wo", "NUM_THREADS=1", vrt, out};
    return bench::Command(argv);
}

std::string Figures(const bench::Run& r, double pixels) {
    if (!r.ok) return "      failed         ";
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f ns %7.1f MB", r.seconds * 1e9 / pixels, r.peakMb);
    return text;
}

struct Options {
    std::vector<int> sizes;
    std::vector<double> turns;
    std::vector<std::string> words;
    bool gdal = true;
};

// One scene at one turn: every method, ours beside gdalwarp's.
void Turn(const std::string& scene, const Scene& s, double degrees, int order, const std::vector<int>& methods,
          const std::string& dir, const Options& o) {
    const alignor::Geometry g = GeometryOf(degrees, order, s);
    const double pixels = double(g.grid.pixels) * g.grid.lines;
    alignor::InputImage in;
    in.path = scene, in.kind = alignor::InputKind::Tiff, in.rows = s.rows, in.cols = in.recordLength = s.cols;
    in.bands = s.bands, in.bits = s.bits, in.planar = s.separate ? 2 : 1;
    const std::string ours = dir + "/ours.tif", theirs = dir + "/gdal.tif", vrt = dir + "/gcps.vrt";
    if (o.gdal) WriteGcpVrt(scene, vrt, degrees, order, s);
    for (int method : methods) {
        const bench::Run run = Engine(in, g, method, alignor::EngineKind::Reference, ours);
        char what[96];
        std::snprintf(what, sizeof what, "%5.1f deg order %d %-8s %5d x %-5d", degrees, order, GdalMethod(method),
                      g.grid.pixels, g.grid.lines);
        std::string compared = "-";
        bench::Run peer;
        if (o.gdal) {
            peer = Gdalwarp(vrt, g, order, method, theirs);
            if (method == alignor::kCubic) {
                compared = "(another kernel)";
            } else if (run.ok && peer.ok) {
                const long long differ = Differences(ours, theirs, g, method, s, method == alignor::kNearest ? 0 : 1);
                compared = differ == 0 ? "equal" : differ < 0 ? "not compared" : std::to_string(differ) + " samples differ";
            }
            if (run.ok && peer.ok) compared += ", ratio " + alignor::FormatFixed(run.seconds / peer.seconds, 2);
        }
        std::printf("  %-44s %s   %s   %s\n", what, Figures(run, pixels).c_str(),
                    o.gdal ? Figures(peer, pixels).c_str() : "         -          ", compared.c_str());
        std::fflush(stdout);
    }
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);
}

bool Wanted(const Scene& s, const Options& o) {
    for (const std::string& w : o.words)
        if (s.Name().find(w) == std::string::npos) return false;
    return true;
}

void Turns(const std::string& dir, const Options& o) {
    const std::vector<int> methods = {alignor::kNearest, alignor::kBilinear, alignor::kCubic};
    for (int size : o.sizes)
        for (bool tiled : {false, true})
            for (bool separate : {false, true})
                for (bool deflated : {false, true}) {
                    Scene s;
                    s.cols = s.rows = size, s.tiled = tiled, s.separate = separate, s.deflated = deflated;
                    if (!Wanted(s, o)) continue;
                    const std::string scene = dir + "/scene.tif";
                    if (!WriteScene(scene, s)) {
                        std::printf("cannot write the scene %s\n", scene.c_str());
                        return;
                    }
                    std::printf("%d x %d x %d bands of %d bits, %s (%.0f MB)\n", size, size, s.bands, s.bits,
                                s.Name().c_str(), s.Megabytes());
                    for (double degrees : o.turns) Turn(scene, s, degrees, 1, methods, dir, o);
                    std::filesystem::remove(scene);
                }
}

// Order 2 by nearest, and a band-sequential product onto a projection.
void Others(const std::string& dir, const Options& o) {
    const int size = o.sizes.front();
    Scene s;
    s.cols = s.rows = size;
    const std::string scene = dir + "/scene.tif";
    if (WriteScene(scene, s)) {
        std::printf("%d x %d x %d bands of %d bits, %s, bent\n", size, size, s.bands, s.bits, s.Name().c_str());
        Turn(scene, s, 12, 2, {alignor::kNearest, alignor::kBilinear}, dir, o);
    }
    std::filesystem::remove(scene);
    const int productSize = int(std::sqrt(double(size) * size * s.bands / 4));
    if (!WriteBsqProduct(dir, productSize)) return;
    const alignor::InputHeader h = alignor::ReadInputHeader(dir + "/IMAGERY2.T-3");
    Scene p;
    p.cols = p.rows = productSize;
    const alignor::Geometry g = GeometryOf(12, 2, p);
    const bench::Run run = Engine(h.image, g, alignor::kNearest, alignor::EngineKind::ToProjection, dir + "/product.tif");
    std::printf("  product %d x %d x 4 onto LCC, band files  %s\n", productSize, productSize,
                Figures(run, double(g.grid.pixels) * g.grid.lines).c_str());
    for (int band = 2; band <= 5; ++band) std::filesystem::remove(dir + "/IMAGERY" + std::to_string(band) + ".T-3");
    std::filesystem::remove(dir + "/product.tif");
}

void Wide(const std::string& dir, const std::vector<int>& widths, const Options& o) {
    for (int width : widths)
        for (bool separate : {false, true}) {
            Scene s;
            s.cols = width, s.rows = 1024, s.bands = 10, s.bits = 16, s.tiled = true, s.tile = 1024;
            s.separate = separate, s.deflated = true;
            const std::string scene = dir + "/wide.tif";
            if (!WriteScene(scene, s)) {
                std::printf("cannot write the scene %s\n", scene.c_str());
                return;
            }
            std::printf("%d x %d x %d bands of %d bits, %s (%.0f MB)\n", s.cols, s.rows, s.bands, s.bits,
                        s.Name().c_str(), s.Megabytes());
            Turn(scene, s, 6, 1, {alignor::kBilinear}, dir, o);
            std::filesystem::remove(scene);
        }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool wide = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "wide") wide = true;
        else if (a.size() > 3 && a.compare(a.size() - 3, 3, "deg") == 0) o.turns.push_back(std::atof(a.c_str()));
        else if (a.find_first_not_of("0123456789") == std::string::npos) o.sizes.push_back(std::max(64, std::atoi(a.c_str())));
        else o.words.push_back(a);
    }
    if (o.turns.empty()) o.turns = {0.5, 6, 45, 90};
    // A folder of its own: runs side by side do not remove one another's files.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("bench_registration_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    o.gdal = !QStandardPaths::findExecutable("gdalwarp").isEmpty();
    if (!o.gdal) std::printf("gdalwarp is not installed: Alignor's figures only\n");
    std::printf("  %-44s %-21s   %-21s   %s\n", "run (output pixels x lines)", "alignor, per pixel", "gdalwarp (1 thread)",
                "compared");
    if (wide) {
        Wide(dir, o.sizes.empty() ? std::vector<int>{15000, 30000} : o.sizes, o);
    } else {
        if (o.sizes.empty()) o.sizes = {1500, 4000};
        Turns(dir, o);
        if (o.words.empty()) Others(dir, o);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
