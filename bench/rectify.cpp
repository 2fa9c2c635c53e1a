// links: tessmark_core
//
// Rectification through Tessmark's core beside gdalwarp on the same files and GCPs
// (GCPs at pixel centres, master line negated, -r near, one thread, no compression),
// printing the time of each run, the peak memory of each run and the share of output
// pixels that differ.
//
// turns: size x size scenes in every layout (three 8-bit bands together in strips and
// tiles, plain and deflated; 16-bit bands apart in plain and deflated strips, one
// deflated strip a band, and deflated tiles) turned 0.5, 6, 45 and 90 degrees about
// their centre, ours and gdalwarp taking turns: nanoseconds per output pixel, which must
// stay alike from one size to the next, and at most half of gdalwarp's. mappings: a
// 3-band scene as GeoTIFF and as ".mrz" on a known affine and on a known quadratic, and
// registration into an existing master inside a polygon beside gdalwarp -cutline into
// an existing GeoTIFF master. blocks: one band in one block turned 5 degrees, a
// 15000 x 15000 deflated strip and a sparse file's 23168 x 23168 tile.
//
//   bench_rectify [turns|mappings|blocks] [size...] [layout=NAME] [turn=DEGREES] [rounds=N]
//   (all three without a mode; sizes default to 2000 4000, mappings at the first; the
//   files go to a folder under /tmp)
#include "platform/core/Messages.h"
#include "raster/core/ImageInfo.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/RectifyCommands.h"
#include "tessmark/core/TiffImages.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <xtiffio.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Answers the output dialog with a fixed path and every question with Yes.
class BenchUi : public platform::IUserInterface {
public:
    std::string output;
    int messageBox(const platform::MessageRequest& r) override {
        if (r.text.find("already exists") == std::string::npos) std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::IDYES;
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return output; }
};

std::uint8_t Pattern(int b, int r, int c) { return std::uint8_t((r * 3 + c * 5 + b * 71 + (r / 37) * (c / 41)) & 0xFF); }

// How a generated scene is stored.
struct Storage {
    const char* name;
    int bands = 3;
    int bits = 8;
    bool separate = false;  // one plane a band
    bool tiled = false;     // tiles of 256 x 256, else strips
    bool deflate = false;
    int rowsPerStrip = 16;  // 0: one strip a plane
};

std::uint16_t Sample(const Storage& s, int b, int r, int c) {
    return s.bits == 8 ? Pattern(b, r, c) : std::uint16_t(Pattern(b, r, c) * 16 + (r + c) % 16);
}

// A size x size scene, grey with the bands after the first as extra samples, written a
// row (or a row of tiles) at a time.
bool WriteScene(const std::string& path, int size, const Storage& s) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w8");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(size));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(size));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.bands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    if (s.bands > 1) {
        const std::vector<std::uint16_t> extra(std::size_t(s.bands - 1), EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(extra.size()), extra.data());
    }
    if (s.deflate) TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    const int planes = s.separate ? s.bands : 1, perPixel = s.separate ? 1 : s.bands;
    const std::size_t width = std::size_t(s.bits / 8);
    std::vector<std::uint8_t> buffer;
    const auto put = [&](std::size_t at, int p, int r, int c) {
        for (int k = 0; k < perPixel; ++k) {
            const std::uint16_t v = Sample(s, s.separate ? p : k, r, c);
            std::memcpy(&buffer[(at * perPixel + std::size_t(k)) * width], &v, width);
        }
    };
    bool ok = true;
    if (!s.tiled) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(s.rowsPerStrip ? s.rowsPerStrip : size));
        buffer.resize(std::size_t(size) * perPixel * width);
        for (int p = 0; p < planes && ok; ++p)
            for (int r = 0; r < size && ok; ++r) {
                for (int c = 0; c < size; ++c) put(std::size_t(c), p, r, c);
                ok = TIFFWriteScanline(tif, buffer.data(), std::uint32_t(r), std::uint16_t(p)) >= 0;
            }
    } else {
        constexpr int kTile = 256;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
        buffer.resize(std::size_t(kTile) * kTile * perPixel * width);
        for (int p = 0; p < planes && ok; ++p)
            for (int y0 = 0; y0 < size && ok; y0 += kTile)
                for (int x0 = 0; x0 < size && ok; x0 += kTile) {
                    for (int j = 0; j < kTile; ++j)
                        for (int i = 0; i < kTile; ++i) put(std::size_t(j) * kTile + i, p, y0 + j, x0 + i);
                    ok = TIFFWriteTile(tif, buffer.data(), std::uint32_t(x0), std::uint32_t(y0), 0, std::uint16_t(p)) >= 0;
                }
    }
    XTIFFClose(tif);
    return ok;
}

bool WriteMrz(const std::string& path, int rows, int cols, bool pattern) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = rows;
    info->m_cols = cols;
    info->m_bands = 3;
    info->m_dataType = MRZ_TYPE_UINT8;
    info->m_bitsPerPixel = 8;
    info->m_interleave = 1;
    MrzHeaderBytes header{};
    FormatMrzHeader(*info, header);
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), header.size());
    std::vector<char> line(std::size_t(cols) * 3);
    for (int r = 0; r < rows; ++r) {
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < cols; ++c) line[std::size_t(b) * cols + c] = char(pattern ? Pattern(b, r, c) : 90);
        out.write(line.data(), std::streamsize(line.size()));
    }
    return bool(out);
}

// The known mapping from the scene (x, y) to the master (X, Y).
struct Truth {
    const char* name;
    int order;
    std::function<std::pair<double, double>(double, double)> f;
};

std::vector<std::pair<platform::CPoint, platform::CPoint>> Gcps(const Truth& t, int size) {
    std::vector<std::pair<platform::CPoint, platform::CPoint>> g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            const int x = (size - 1) * i / 3, y = (size - 1) * j / 2;
            const auto [X, Y] = t.f(x, y);
            g.push_back({{x, y}, {int(std::lround(X)), int(std::lround(Y))}});
        }
    return g;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
};

// Runs f in a child process: wall time and the child's peak resident memory.
Run InChild(const std::function<bool()>& f) {
    std::fflush(nullptr);  // nothing buffered may be written twice
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(f() ? 0 : 1);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a run failed\n");
    return {s, use.ru_maxrss};
}

// Becomes the program (in a child made by InChild, so its peak memory is measured).
bool ExecInPlace(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stdout)) return false;
    execvp(argv[0], argv.data());
    return false;
}

bool Exec(const std::vector<std::string>& args) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(ExecInPlace(args) ? 0 : 127);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Run Median(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = runs[runs.size() / 2];
    for (const auto& r : runs) m.peakKb = std::max(m.peakKb, r.peakKb);
    return m;
}

Run Five(const std::function<bool()>& f, int count = 5) {
    InChild(f);  // warm
    std::vector<Run> runs;
    for (int i = 0; i < count; ++i) runs.push_back(InChild(f));
    return Median(runs);
}

// Pixels (all bands equal) of two GeoTIFFs of one size; -1 when they differ in size.
double DifferingShare(const std::string& a, const std::string& b, int bands = 3) {
    TIFF* ta = XTIFFOpen(a.c_str(), "r");
    TIFF* tb = XTIFFOpen(b.c_str(), "r");
    double share = -1;
    std::uint32_t wa = 0, ha = 0, wb = 0, hb = 0;
    if (ta && tb) {
        TIFFGetField(ta, TIFFTAG_IMAGEWIDTH, &wa);
        TIFFGetField(ta, TIFFTAG_IMAGELENGTH, &ha);
        TIFFGetField(tb, TIFFTAG_IMAGEWIDTH, &wb);
        TIFFGetField(tb, TIFFTAG_IMAGELENGTH, &hb);
    }
    if (ta && tb && wa == wb && ha == hb && wa > 0) {
        std::vector<std::uint8_t> ra(TIFFScanlineSize(ta)), rb(TIFFScanlineSize(tb));
        std::uint64_t differ = 0;
        for (std::uint32_t r = 0; r < ha; ++r) {
            TIFFReadScanline(ta, ra.data(), r, 0);
            TIFFReadScanline(tb, rb.data(), r, 0);
            for (std::uint32_t c = 0; c < wa; ++c)
                differ += std::memcmp(&ra[std::size_t(c) * bands], &rb[std::size_t(c) * bands], std::size_t(bands)) != 0;
        }
        share = double(differ) / (double(wa) * ha);
    }
    if (ta) XTIFFClose(ta);
    if (tb) XTIFFClose(tb);
    return share;
}

// gdal_translate -gcp arguments: pixel centres, master line negated.
std::vector<std::string> GcpArgs(const std::vector<std::pair<platform::CPoint, platform::CPoint>>& gcps) {
    std::vector<std::string> a;
    for (const auto& [u, m] : gcps)
        for (const double v : {u.x + 0.5, u.y + 0.5, m.x + 0.5, -(m.y + 0.5)}) {
            if (a.size() % 5 == 0) a.push_back("-gcp");
            a.push_back(std::to_string(v));
        }
    return a;
}

void Fit(tessmark::TessmarkState& state, const std::vector<std::pair<platform::CPoint, platform::CPoint>>& gcps, int order) {
    state.gcpList.clear();
    int id = 0;
    for (const auto& [u, m] : gcps) {
        tessmark::CGcpData g;
        g.m_id = ++id;
        g.m_uncorrected = u;
        g.m_reference = m;
        state.gcpList.push_back(g);
    }
    state.firstOrder = order == 1;
    tessmark::RefitChosenOrder(state);
}

// gdalwarp of `source` (GCPs carried by a VRT over the very file) onto our output
// rectangle; with `exact` without the approximating transformer.
std::vector<std::string> GdalWarp(const std::string& vrt, const std::string& out, int order,
                                  const tessmark::CornerRecord& corners, bool exact) {
    const auto o = corners.Origin();
    std::vector<std::string> warp = {
        "gdalwarp", "-q", "-overwrite", "-order", std::to_string(order), "-r", "near", "-wo", "NUM_THREADS=1",
        "-co", "COMPRESS=NONE", "-tr", "1", "1", "-te", std::to_string(o.x), std::to_string(-(o.y + corners.Height())),
        std::to_string(o.x + corners.Width()), std::to_string(-o.y), vrt, out};
    if (exact) warp.insert(warp.begin() + 1, {"-et", "0"});
    return warp;
}

// A turn by `degrees` about the scene's centre onto a master that holds all of it.
Truth TurnOf(double degrees, int size) {
    const double a = degrees * M_PI / 180.0, c = size / 2.0, o = size * 0.75;
    return {"turned", 1, [a, c, o](double x, double y) {
                return std::pair{o + (x - c) * std::cos(a) - (y - c) * std::sin(a),
                                 o + (x - c) * std::sin(a) + (y - c) * std::cos(a)};
            }};
}

// Rectification through a turn beside gdalwarp on the same file, GCPs and grid, in every
// layout: nanoseconds per output pixel (which must not grow with the size) and the peak
// memory of each, ours and gdalwarp's taking turns for `rounds` rounds (medians).
struct TurnCases {
    std::vector<int> sizes;
    std::vector<double> degrees = {0.5, 6, 45, 90};
    std::string layout;  // only this one, when given
    int rounds = 1;
};

const Storage kStorages[] = {
    {"strips", 3, 8, false, false, false, 16},
    {"strips-deflate", 3, 8, false, false, true, 16},
    {"tiles", 3, 8, false, true, false, 16},
    {"tiles-deflate", 3, 8, false, true, true, 16},
    {"bands-strips", 4, 16, true, false, false, 16},
    {"bands-deflate", 4, 16, true, false, true, 16},
    {"bands-one-strip", 4, 16, true, false, true, 0},
    {"bands7-one-strip", 7, 16, true, false, true, 0},
    {"bands-tiles-deflate", 4, 16, true, true, true, 16},
};

void Turns(const fs::path& dir, BenchUi& ui, const TurnCases& cases) {
    std::printf("rectify size x size through a turn about the centre, 12 GCPs, order 1, nearest; ns per output "
                "pixel, medians of %d round(s)\n", cases.rounds);
    std::printf("%-20s %-6s %-5s %12s %10s %12s %10s %10s %7s\n", "layout", "size", "turn", "ours ns/px", "ours MB",
                "gdal ns/px", "gdal MB", "ours/gdal", "differ%");
    for (const Storage& storage : kStorages) {
        if (!cases.layout.empty() && cases.layout != storage.name) continue;
        for (const int size : cases.sizes) {
            const std::string scene = (dir / "turn.tif").string(), ours = (dir / "ours_turn.tif").string();
            const std::string vrt = (dir / "turn.vrt").string(), warped = (dir / "gdal_turn.tif").string();
            if (!WriteScene(scene, size, storage)) {
                std::fprintf(stderr, "cannot write %s\n", scene.c_str());
                return;
            }
            for (const double degrees : cases.degrees) {
                const auto gcps = Gcps(TurnOf(degrees, size), size);
                tessmark::TessmarkState state;
                Fit(state, gcps, 1);
                const auto corners = tessmark::MapCorners(tessmark::Polynomial::Forward(state), size, size);
                std::vector<std::string> translate = {"gdal_translate", "-q", "-of", "VRT"};
                for (auto& arg : GcpArgs(gcps)) translate.push_back(arg);
                translate.push_back(scene);
                translate.push_back(vrt);
                const bool gdal = Exec(translate);
                std::vector<Run> mine, theirs;
                for (int round = 0; round < std::max(cases.rounds, 1); ++round) {
                    mine.push_back(InChild([&] {
                        ui.output = ours;
                        tessmark::CTiffImages image(state);
                        return image.OpenImageFile(scene) && image.ReadHeader() &&
                               tessmark::RunRectify(state, image, nullptr);
                    }));
                    if (gdal) theirs.push_back(InChild([&] { return ExecInPlace(GdalWarp(vrt, warped, 1, corners, false)); }));
                }
                const double pixels = double(corners.Width()) * corners.Height();
                const Run a = Median(mine);
                std::printf("%-20s %-6d %-5g %12.1f %10.1f", storage.name, size, degrees, a.seconds * 1e9 / pixels,
                            a.peakKb / 1024.0);
                if (gdal) {
                    const Run b = Median(theirs);
                    std::printf(" %12.1f %10.1f %10.2f %7.3f", b.seconds * 1e9 / pixels, b.peakKb / 1024.0,
                                a.seconds / b.seconds,
                                100.0 * DifferingShare(ours, warped, storage.bands * storage.bits / 8));
                }
                std::printf("\n");
                for (const auto& f : {ours, vrt, warped}) fs::remove(f);
            }
            fs::remove(scene);
        }
    }
}

// One band in one block: a 15000 x 15000 scene in one deflated strip, and a sparse
// file whose one 23168 x 23168 ZSTD tile is left out (gdal_create with SPARSE_OK), each
// turned 5 degrees: a strip or a tile is decoded at most once and the line cache holds
// parts of it, not all of it.
bool WriteSparseTile(const std::string& path, int size) {
    const std::string side = std::to_string(size);
    return Exec({"gdal_create", "-q", "-of", "GTiff", "-outsize", side, side, "-bands", "1", "-ot", "Byte", "-co",
                 "TILED=YES", "-co", "BLOCKXSIZE=" + side, "-co", "BLOCKYSIZE=" + side, "-co", "COMPRESS=ZSTD", "-co",
                 "SPARSE_OK=TRUE", path});
}

void TurnedBlocks(const fs::path& dir, BenchUi& ui) {
    std::printf("\none block, turned 5 degrees: seconds and peak memory, one run each\n");
    std::printf("%-38s %-12s %10s %12s\n", "file", "tool", "seconds", "peak MB");
    for (const bool tile : {false, true}) {
        const int size = tile ? 23168 : 15000;
        const char* name = tile ? "23168 x 23168, one zstd tile left out" : "15000 x 15000, one deflated strip";
        const std::string scene = (dir / "block.tif").string(), ours = (dir / "ours_block.tif").string();
        const std::string vrt = (dir / "block.vrt").string(), warped = (dir / "gdal_block.tif").string();
        if (!(tile ? WriteSparseTile(scene, size) : WriteScene(scene, size, {"one deflated strip", 1, 8, false, false, true, 0}))) {
            std::fprintf(stderr, "cannot write %s\n", scene.c_str());
            return;
        }
        const double turn = 5.0 * M_PI / 180.0;
        const Truth turned{"turned", 1, [turn](double x, double y) {
                               return std::pair{x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)};
                           }};
        const auto gcps = Gcps(turned, size);
        tessmark::TessmarkState state;
        Fit(state, gcps, 1);
        const auto corners = tessmark::MapCorners(tessmark::Polynomial::Forward(state), size, size);
        const Run run = InChild([&] {
            ui.output = ours;
            tessmark::CTiffImages image(state);
            return image.OpenImageFile(scene) && image.ReadHeader() && tessmark::RunRectify(state, image, nullptr);
        });
        std::printf("%-38s %-12s %10.3f %12.1f\n", name, "Tessmark", run.seconds, run.peakKb / 1024.0);
        std::vector<std::string> translate = {"gdal_translate", "-q", "-of", "VRT"};
        for (auto& a : GcpArgs(gcps)) translate.push_back(a);
        translate.push_back(scene);
        translate.push_back(vrt);
        if (Exec(translate)) {
            const Run gdal = InChild([&] { return ExecInPlace(GdalWarp(vrt, warped, 1, corners, false)); });
            std::printf("%-38s %-12s %10.3f %12.1f\n", name, "gdalwarp", gdal.seconds, gdal.peakKb / 1024.0);
        }
        for (const auto& f : {scene, ours, vrt, warped}) fs::remove(f);
    }
}

// The 3-band scene as GeoTIFF and ".mrz" on a known affine and a known quadratic beside
// gdalwarp, then registration into a master inside a polygon beside gdalwarp -cutline.
int Mappings(const fs::path& dir, BenchUi& ui, int size) {
    const std::string tif = (dir / "scene.tif").string(), mrz = (dir / "scene.mrz").string();
    if (!WriteScene(tif, size, kStorages[0]) || !WriteMrz(mrz, size, size, true)) {
        std::fprintf(stderr, "cannot write the scene in %s\n", dir.c_str());
        return 1;
    }
    const double s = size;
    const Truth truths[] = {
        {"affine", 1, [](double x, double y) { return std::pair{25 + 0.97 * x + 0.06 * y, 12 - 0.05 * x + 1.02 * y}; }},
        {"quadratic", 2, [s](double x, double y) {
             return std::pair{10 + 0.99 * x + 0.03 * y + 8 * x * x / (s * s), 5 + 1.01 * y + 6 * y * y / (s * s)};
         }},
    };
    std::printf("rectify %d x %d x 3, 8-bit, 12 GCPs; median of 5 warm runs\n", size, size);
    std::printf("%-10s %-22s %10s %12s %10s\n", "mapping", "tool", "seconds", "peak MB", "differ %");
    for (const auto& t : truths) {
        const auto gcps = Gcps(t, size);
        tessmark::TessmarkState state;
        Fit(state, gcps, t.order);
        // Our grid: the bounding rectangle of the forward-mapped corners.
        const auto corners = tessmark::MapCorners(tessmark::Polynomial::Forward(state), size, size);
        for (const bool asTiff : {true, false}) {
            const std::string out = (dir / (asTiff ? "ours.tif" : "ours.mrz")).string();
            ui.output = out;
            const Run ours = Five([&] {
                std::unique_ptr<tessmark::IImageFile> image;
                if (asTiff) image = std::make_unique<tessmark::CTiffImages>(state);
                else image = std::make_unique<tessmark::CMrzImages>(state);
                return image->OpenImageFile(asTiff ? tif : mrz) && image->ReadHeader() &&
                       tessmark::RunRectify(state, *image, nullptr);
            });
            std::printf("%-10s %-22s %10.3f %12.1f\n", t.name, asTiff ? "Tessmark (GeoTIFF)" : "Tessmark (.mrz)",
                        ours.seconds, ours.peakKb / 1024.0);
        }
        // gdalwarp on the same grid.
        const std::string gcpTif = (dir / "gcp.tif").string(), warped = (dir / "gdal.tif").string();
        std::vector<std::string> translate = {"gdal_translate", "-q", "-of", "GTiff"};
        for (auto& a : GcpArgs(gcps)) translate.push_back(a);
        translate.push_back(tif);
        translate.push_back(gcpTif);
        if (!Exec(translate)) {
            std::printf("gdal_translate is not available\n");
            continue;
        }
        const auto o = corners.Origin();
        // As asked, then without the approximating transformer (exact mapping per pixel).
        for (const bool exact : {false, true}) {
            std::vector<std::string> warp = {
                "gdalwarp", "-q", "-overwrite", "-order", std::to_string(t.order), "-r", "near", "-wo", "NUM_THREADS=1",
                "-co", "COMPRESS=NONE", "-tr", "1", "1", "-te", std::to_string(o.x),
                std::to_string(-(o.y + corners.Height())), std::to_string(o.x + corners.Width()), std::to_string(-o.y),
                gcpTif, warped};
            if (exact) warp.insert(warp.begin() + 1, {"-et", "0"});
            const Run gdal = Five([&] { return ExecInPlace(warp); });
            std::printf("%-10s %-22s %10.3f %12.1f %10.3f\n", t.name, exact ? "gdalwarp -et 0" : "gdalwarp",
                        gdal.seconds, gdal.peakKb / 1024.0, 100.0 * DifferingShare((dir / "ours.tif").string(), warped));
        }
    }

    // Registration into an existing master inside a polygon.
    const Truth& t = truths[0];
    const auto gcps = Gcps(t, size);
    tessmark::TessmarkState state;
    Fit(state, gcps, 1);
    state.askBandMap = [](const tessmark::BandMapRequest& r) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>(r.labels.size()));
    };
    const int masterSize = size + 100;
    const std::string master = (dir / "master.mrz").string();
    state.correctedPath = master;
    const platform::CPoint poly[] = {{size / 10, size / 8}, {size * 9 / 10, size / 5}, {size * 4 / 5, size * 9 / 10},
                                     {size / 6, size * 3 / 4}};
    for (int i = 0; i < 4; ++i) state.mosaicMasterPts[std::size_t(i)] = poly[i];
    state.mosaicMasterPts[4] = poly[0];
    state.mosaicLast = 4;
    state.mosaicDefined = true;
    WriteMrz(master, masterSize, masterSize, false);
    const Run ours = Five([&] {
        tessmark::CTiffImages image(state);
        tessmark::CMrzImages masterImage(state);
        return image.OpenImageFile(tif) && image.ReadHeader() && masterImage.OpenImageFile(master) &&
               masterImage.ReadHeader() && tessmark::RunRegister(state, image, &masterImage);
    });
    std::printf("%-10s %-22s %10.3f %12.1f\n", "register", "Tessmark (into .mrz)", ours.seconds, ours.peakKb / 1024.0);
    const std::string gdalMaster = (dir / "master.tif").string(), cut = (dir / "cut.csv").string();
    {
        std::ofstream csv(cut);
        csv << "id,WKT\n1,\"POLYGON((";
        for (int i = 0; i <= 4; ++i)
            csv << (i ? "," : "") << state.mosaicMasterPts[std::size_t(i)].x << " " << -state.mosaicMasterPts[std::size_t(i)].y;
        csv << "))\"\n";
    }
    const std::string gcpTif = (dir / "gcp.tif").string();
    std::vector<std::string> translate = {"gdal_translate", "-q", "-of", "GTiff"};
    for (auto& a : GcpArgs(gcps)) translate.push_back(a);
    translate.push_back(tif);
    translate.push_back(gcpTif);
    const std::vector<std::string> create = {"gdal_create", "-q", "-of", "GTiff", "-outsize", std::to_string(masterSize),
                                             std::to_string(masterSize), "-bands", "3", "-ot", "Byte", "-burn", "90",
                                             "-a_ullr", "0", "0", std::to_string(masterSize), std::to_string(-masterSize),
                                             gdalMaster};
    if (Exec(translate) && Exec(create)) {
        const std::vector<std::string> warp = {"gdalwarp", "-q", "-order", "1", "-r", "near", "-wo", "NUM_THREADS=1",
                                               "-cutline", cut, gcpTif, gdalMaster};
        const Run gdal = Five([&] { return ExecInPlace(warp); });
        std::printf("%-10s %-22s %10.3f %12.1f\n", "register", "gdalwarp -cutline", gdal.seconds, gdal.peakKb / 1024.0);
    } else {
        std::printf("gdal_translate / gdal_create are not available\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0])) ? argv[1] : "";
    TurnCases turns;
    for (int i = mode.empty() ? 1 : 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("layout=", 0) == 0) turns.layout = arg.substr(7);
        else if (arg.rfind("rounds=", 0) == 0) turns.rounds = std::atoi(arg.c_str() + 7);
        else if (arg.rfind("turn=", 0) == 0) turns.degrees = {std::atof(arg.c_str() + 5)};
        else turns.sizes.push_back(std::max(64, std::atoi(arg.c_str())));
    }
    if (turns.sizes.empty()) turns.sizes = {2000, 4000};
    const fs::path dir = fs::temp_directory_path() / ("bench_rectify_" + std::to_string(getpid()));
    fs::create_directories(dir);
    BenchUi ui;
    platform::setUserInterface(&ui);
    int status = 0;
    if (mode.empty() || mode == "turns") Turns(dir, ui, turns);
    if (mode.empty() || mode == "mappings") status = Mappings(dir, ui, turns.sizes.front());
    if (mode.empty() || mode == "blocks") TurnedBlocks(dir, ui);
    platform::setUserInterface(nullptr);
    fs::remove_all(dir);
    return status;
}
