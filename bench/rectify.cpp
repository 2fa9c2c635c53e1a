// links: tessmark_core
//
// Rectifies a generated size x size x 3 8-bit scene, as GeoTIFF and as ".mrz", from 12
// GCPs on a known affine and on a known quadratic, through Tessmark's rectify core and
// through gdalwarp on the same grid (GCPs at pixel centres, master line negated,
// -r near, one thread, no compression). Prints the median of 5 warm runs in seconds,
// the peak memory of each run and the share of output pixels that differ. Then
// registers the scene into an existing master inside a polygon, beside gdalwarp
// -cutline into an existing GeoTIFF master.
//
//   bench_rectify [size]      (default 4000; the files go to a folder under /tmp)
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

bool WriteTiff(const std::string& path, int size) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(size));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(size));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<std::uint8_t> row(std::size_t(size) * 3);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c)
            for (int b = 0; b < 3; ++b) row[std::size_t(c) * 3 + b] = Pattern(b, r, c);
        if (TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0) < 0) return false;
    }
    XTIFFClose(tif);
    return true;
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

Run Five(const std::function<bool()>& f) {
    InChild(f);  // warm
    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(InChild(f));
    return Median(runs);
}

// Pixels (all three bands equal) of two GeoTIFFs of one size; -1 when they differ in size.
double DifferingShare(const std::string& a, const std::string& b) {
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
            for (std::uint32_t c = 0; c < wa; ++c) differ += std::memcmp(&ra[c * 3], &rb[c * 3], 3) != 0;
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

}  // namespace

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::max(64, std::atoi(argv[1])) : 4000;
    const fs::path dir = fs::temp_directory_path() / ("bench_rectify_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string tif = (dir / "scene.tif").string(), mrz = (dir / "scene.mrz").string();
    if (!WriteTiff(tif, size) || !WriteMrz(mrz, size, size, true)) {
        std::fprintf(stderr, "cannot write the scene in %s\n", dir.c_str());
        return 1;
    }
    BenchUi ui;
    platform::setUserInterface(&ui);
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
    platform::setUserInterface(nullptr);
    fs::remove_all(dir);
    return 0;
}
