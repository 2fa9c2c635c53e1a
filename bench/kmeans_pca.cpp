// links: clusterra_core axiform_core
//
// K-means clustering (Clusterra: k 16, 20 iterations, NSAM 262144, threshold 0.01) and
// principal components (Axiform, 32-bit float and 8-bit output) of generated scenes of
// 6 bands of 8 bits, each written in 16-row strips and copied into 256 x 256 tiles,
// with each run's seconds and peak memory beside NumPy's (through GDAL's binding,
// reading and writing in blocks) and OTB's where otb-bin is installed. Two sizes show
// whether memory grows with the image; the RowsPerStrip of our outputs is printed too.
// Each run is a child process of its own, so its peak memory is its own.
//
//   bench_kmeans_pca [size ...]      (default 3500 7000; the files go to a folder under /tmp)
#include "BenchRun.h"

#include "platform/core/Messages.h"
#include "tools/axiform/PrincipalComponents.h"
#include "tools/clusterra/KMeans.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 6;
constexpr int kMaterials = 8;

// Eight materials in stripes of the scene, each with its own band values and noise
// that the bands partly share.
bool WriteScene(const std::string& path, std::uint32_t size) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const std::uint16_t extra[kBands - 1] = {};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, kBands - 1, extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    const double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    std::uint32_t seed = 2024;
    auto next = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF); };
    std::vector<std::uint8_t> row(std::size_t(size) * kBands);
    bool ok = true;
    for (std::uint32_t r = 0; r < size && ok; ++r) {
        for (std::uint32_t c = 0; c < size; ++c) {
            const int m = int((std::uint64_t(r) * kMaterials / size + c / 97) % kMaterials);
            const int shared = next() % 21 - 10;
            for (int b = 0; b < kBands; ++b) {
                const int centre = 20 + (m * 29 + b * 53) % 210;
                row[std::size_t(c) * kBands + b] =
                    std::uint8_t(std::clamp(centre + shared * (b % 2 ? 1 : -1) + next() % 17 - 8, 1, 255));
            }
        }
        ok = TIFFWriteScanline(tif, row.data(), r, 0) == 1;
    }
    XTIFFClose(tif);
    return ok;
}

// NumPy's principal components of the same scene, block by block: the covariance of
// the raw pixels, the eigenvectors (negated, as Axiform's), every pixel projected and
// written as 32-bit floats; its eigenvalues on standard output.
const char* kNumpyPca = R"(
import sys
import numpy as np
from osgeo import gdal
scene, out = sys.argv[1:3]
ds = gdal.Open(scene)
w, h, n = ds.RasterXSize, ds.RasterYSize, ds.RasterCount
step = 256
sums = np.zeros((n, n)); total = np.zeros(n)
for y in range(0, h, step):
    x = ds.ReadAsArray(0, y, w, min(step, h - y)).reshape(n, -1).astype(np.float64)
    sums += x @ x.T; total += x.sum(1)
count = float(w) * h
mean = total / count
cov = sums / count - np.outer(mean, mean)
ev, v = np.linalg.eigh(cov)
order = np.argsort(-ev)
coef = -v[:, order].T
dst = gdal.GetDriverByName('GTiff').Create(out, w, h, n, gdal.GDT_Float32)
for y in range(0, h, step):
    rows = min(step, h - y)
    x = ds.ReadAsArray(0, y, w, rows).reshape(n, -1).astype(np.float64)
    s = (coef @ x).reshape(n, rows, w).astype(np.float32)
    for c in range(n):
        dst.GetRasterBand(c + 1).WriteArray(s[c], 0, y)
dst = None
print(' '.join('%.2f' % e for e in ev[order]))
)";

// NumPy's k-means: the same number of samples (rows spread over the scene), 16 means
// spread over mean +- 3 sd, 20 iterations, then every pixel's nearest mean written as
// a one-band byte image block by block.
const char* kNumpyKMeans = R"(
import sys
import numpy as np
from osgeo import gdal
scene, out = sys.argv[1:3]
ds = gdal.Open(scene)
w, h, n = ds.RasterXSize, ds.RasterYSize, ds.RasterCount
k, nsam = 16, 262144
rows = min(h, -(-nsam // h))
picks = [(2 * i + 1) * h // (2 * rows) for i in range(rows)]
x = np.concatenate([ds.ReadAsArray(0, y, w, 1).reshape(n, -1) for y in picks], axis=1).T.astype(np.float64)
mean, sd = x.mean(0), x.std(0)
means = np.array([mean - 3 * sd + c * 6 * sd / (k - 1) for c in range(k)])
for it in range(20):
    d = ((x[:, None, :] - means[None, :, :]) ** 2).sum(2)
    nearest = d.argmin(1)
    new = np.array([x[nearest == c].mean(0) if (nearest == c).any() else means[c] for c in range(k)])
    moved = np.abs(new - means) / np.maximum(np.abs(means), 1e-9)
    means = new
    if (moved < 0.01).all():
        break
dst = gdal.GetDriverByName('GTiff').Create(out, w, h, 1, gdal.GDT_Byte)
step = 128
for y in range(0, h, step):
    r = min(step, h - y)
    p = ds.ReadAsArray(0, y, w, r).reshape(n, -1).T.astype(np.float64)
    d = ((p[:, None, :] - means[None, :, :]) ** 2).sum(2)
    dst.GetRasterBand(1).WriteArray((d.argmin(1) + 1).astype(np.uint8).reshape(r, w), 0, y)
dst = None
)";

class QuietUi : public platform::IUserInterface {
public:
    int messageBox(const platform::MessageRequest& r) override {
        std::fprintf(stderr, "message: %s (%s)\n", r.text.c_str(), r.detail.c_str());
        return platform::IDOK;
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return std::nullopt; }
};

std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// One of our runs in a child process; the statistics it prints go nowhere.
template <class Step>
bench::Run Ours(Step step) {
    std::fflush(nullptr);  // the child must not print what the parent has not yet
    return bench::InChild([&] {
        if (!std::freopen("/dev/null", "w", stdout)) return false;
        return step();
    });
}

bool Have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Seconds and peak memory of one run, and a line to print beside it.
void Line(const std::string& what, const bench::Run& run, const std::string& note = {}) {
    if (!run.ok) std::printf("    %-38s failed or not installed\n", what.c_str());
    else std::printf("    %-38s %8.2f s  peak %7.1f MB  %s\n", what.c_str(), run.seconds, run.peakMb, note.c_str());
    std::fflush(stdout);
}

std::string RowsPerStrip(const std::string& path) {
    // As written, as tiffinfo shows it: without "c" libtiff cuts one strip into small ones.
    TIFF* tif = TIFFOpen(path.c_str(), "rc");
    if (!tif) return "(no output)";
    std::uint32_t rows = 0, height = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFClose(tif);
    return "RowsPerStrip " + std::to_string(rows) + " of " + std::to_string(height);
}

std::string ReportEigenvalues(const std::string& report) {
    std::istringstream in(report.substr(std::min(report.find("Eigen Value"), report.size())));
    std::string line, out;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) {
        std::istringstream fields(line);
        int c = 0;
        double e = 0;
        fields >> c >> e;
        char text[32];
        std::snprintf(text, sizeof text, "%s%.2f", out.empty() ? "" : " ", e);
        out += text;
    }
    return out;
}

void BenchKMeans(const std::string& folder, const std::string& scene) {
    clusterra::Request q;
    q.inputPath = scene;
    q.outputPath = folder + "/classes.tif";
    q.reportPath = folder + "/clusterra.dat";
    q.settings = {16, 20, 0.01f, 262144, false};
    const bench::Run ours = Ours([&] {
        clusterra::NullRunView view;
        return clusterra::Run(q, view);
    });
    Line("Clusterra k-means", ours, RowsPerStrip(q.outputPath));
    Line("NumPy k-means", bench::Command({Python(), "-c", kNumpyKMeans, scene, folder + "/np_classes.tif"}));
    if (Have("otbcli_KMeansClassification"))
        Line("otbcli_KMeansClassification",
             bench::Command({"otbcli_KMeansClassification", "-in", scene, "-out", folder + "/otb_classes.tif", "-nc",
                             "16", "-ts", "262144", "-maxit", "20", "-ct", "0.01"}));
}

void BenchPca(const std::string& folder, const std::string& scene) {
    for (bool eightBit : {false, true}) {
        const axiform::Request q{scene, folder + "/pc.tif", folder + "/axiform.dat", kBands, eightBit};
        const bench::Run ours = Ours([&] {
            platform::NullProgress progress;
            return axiform::Run(q, progress);
        });
        Line(eightBit ? "Axiform principal components, 8-bit" : "Axiform principal components, float", ours,
             RowsPerStrip(q.outputPath));
        if (!eightBit) {
            std::ifstream in(q.reportPath);
            const std::string report((std::istreambuf_iterator<char>(in)), {});
            std::printf("      eigenvalues, ours:  %s\n", ReportEigenvalues(report).c_str());
        }
    }
    const std::string eigen = folder + "/np_eigen.txt";
    std::fflush(nullptr);
    const bench::Run numpy = bench::InChild([&] {
        // The peer's standard output, its eigenvalues, into a file: Command would drop it.
        const std::string command = Python() + " -c \"$SCRIPT\" '" + scene + "' '" + folder + "/np_pc.tif' > '" +
                                    eigen + "'";
        ::setenv("SCRIPT", kNumpyPca, 1);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return false;
    });
    Line("NumPy principal components, float", numpy);
    std::ifstream in(eigen);
    std::string values;
    std::getline(in, values);
    std::printf("      eigenvalues, NumPy: %s\n", values.c_str());
    if (Have("otbcli_DimensionalityReduction"))
        Line("otbcli_DimensionalityReduction pca",
             bench::Command({"otbcli_DimensionalityReduction", "-in", scene, "-out", folder + "/otb_pc.tif", "-method",
                             "pca", "-nbcomp", std::to_string(kBands)}));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint32_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::uint32_t(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty()) sizes = {3500, 7000};
    for (std::uint32_t size : sizes)
        if (size < 16) {
            std::fprintf(stderr, "every size must be at least 16\n");
            return 2;
        }
    QuietUi ui;
    platform::setUserInterface(&ui);
    char pattern[] = "/tmp/bench_kmeans_pca_XXXXXX";
    const std::string folder = ::mkdtemp(pattern) ? pattern : "";
    if (folder.empty()) return 1;
    int status = 0;
    for (std::uint32_t size : sizes) {
        const std::string strips = folder + "/strips.tif", tiles = folder + "/tiles.tif";
        if (!WriteScene(strips, size) ||
            !bench::Command({"gdal_translate", "-q", "-co", "TILED=YES", "-co", "BLOCKXSIZE=256", "-co",
                             "BLOCKYSIZE=256", strips, tiles})
                 .ok) {
            std::fprintf(stderr, "cannot write the %u x %u scene\n", size, size);
            status = 1;
            break;
        }
        const double mb = double(size) * size * kBands / 1e6;
        for (const auto& [name, scene] : {std::pair{"16-row strips", strips}, std::pair{"256 x 256 tiles", tiles}}) {
            std::printf("scene %u x %u x %d bands of 8 bits (%.0f MB), %s:\n", size, size, kBands, mb, name);
            BenchKMeans(folder, scene);
            BenchPca(folder, scene);
            std::fflush(stdout);
        }
        std::filesystem::remove(strips);
        std::filesystem::remove(tiles);
    }
    std::filesystem::remove_all(folder);
    platform::setUserInterface(nullptr);
    return status;
}
