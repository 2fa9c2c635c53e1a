// links: clusterra_core axiform_core
//
// K-means clustering (Clusterra: k 16, 20 iterations, NSAM 262144, threshold 0.01)
// and principal components (Axiform, float output) of a generated scene of
// size x size pixels and 4 bands, 8 and 16 bits, with their seconds beside
// otbcli_KMeansClassification, otbcli_DimensionalityReduction -method pca (single
// thread) and NumPy on the same file. K-means compares final means (the peers start
// elsewhere); principal components compare eigenvalues and outputs (OTB centres the
// data: up to an offset).
//
//   bench_kmeans_pca [size]      (default 4000; the files go to a folder under /tmp)
#include "platform/core/Messages.h"
#include "tools/axiform/PrincipalComponents.h"
#include "tools/clusterra/KMeans.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 4;
constexpr int kMaterials = 8;

// Eight materials in horizontal bands of the scene, each with its own band values and
// noise that the bands partly share.
bool WriteScene(const std::string& path, std::uint32_t size, int bits) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    const double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    std::uint32_t seed = 2024;
    auto next = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF); };
    const int gain = bits == 16 ? 200 : 1;
    std::vector<std::uint8_t> row(std::size_t(size) * kBands * bits / 8);
    for (std::uint32_t r = 0; r < size; ++r) {
        for (std::uint32_t c = 0; c < size; ++c) {
            const int m = int((std::uint64_t(r) * kMaterials / size + c / 97) % kMaterials);
            const int shared = next() % 21 - 10;
            for (int b = 0; b < kBands; ++b) {
                const int centre = 20 + (m * 29 + b * 53) % 210;
                const int v = std::clamp(centre + shared * (b % 2 ? 1 : -1) + next() % 17 - 8, 1, 255) * gain;
                const std::size_t i = std::size_t(c) * kBands + b;
                if (bits == 16) {
                    const std::uint16_t w = std::uint16_t(v);
                    std::memcpy(&row[2 * i], &w, 2);
                } else {
                    row[i] = std::uint8_t(v);
                }
            }
        }
        if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) {
            XTIFFClose(tif);
            return false;
        }
    }
    XTIFFClose(tif);
    return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A peer program, single-threaded; its standard output, or nothing when it is
// missing or fails. Seconds of the whole run into `seconds`.
std::optional<std::string> RunPeer(const std::string& program, const QStringList& args, double& seconds) {
    // The system's Python carries NumPy and GDAL's binding; another one first on the PATH may not.
    const QString exe = program == "python3" && std::filesystem::exists("/usr/bin/python3")
                            ? QString("/usr/bin/python3")
                            : QStandardPaths::findExecutable(QString::fromStdString(program));
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS", "OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"})
        env.insert(name, "1");
    p.setProcessEnvironment(env);
    const auto start = std::chrono::steady_clock::now();
    p.start(exe, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", program.c_str(), p.readAllStandardError().constData());
        return std::nullopt;
    }
    seconds = Seconds(start);
    return p.readAllStandardOutput().toStdString();
}

// The numbers of every line of a report block that starts with `title`, until a
// line that does not begin with a digit.
std::vector<std::vector<double>> Block(const std::string& report, const std::string& title, int skip) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(report.substr(std::min(report.find(title), report.size())));
    std::string line;
    for (int i = 0; i <= skip && std::getline(in, line); ++i) {
    }
    while (std::getline(in, line) && !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) {
        std::istringstream fields(line);
        std::vector<double> values;
        for (std::string w; fields >> w;)
            if (w != "%") values.push_back(std::atof(w.c_str()));
        rows.push_back(values);
    }
    return rows;
}

// OTB's centroids file: one line of band values per cluster, separated by blanks,
// commas or semicolons.
std::vector<std::vector<double>> ReadCentroids(const std::string& path) {
    std::vector<std::vector<double>> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::replace_if(line.begin(), line.end(), [](char c) { return c == ',' || c == ';'; }, ' ');
        std::istringstream fields(line);
        std::vector<double> v;
        for (double x; fields >> x;) v.push_back(x);
        if (int(v.size()) >= kBands) out.push_back(std::vector<double>(v.end() - kBands, v.end()));
    }
    return out;
}

void CompareMeans(int bits, const std::vector<std::vector<double>>& ours, const std::vector<std::vector<double>>& theirs) {
    double worst = 0, total = 0;
    for (const auto& line : ours) {
        const std::vector<double> mean(line.begin() + 2, line.end());  // cluster, frequency, means
        double best = 1e300;
        for (const auto& c : theirs) {
            double d = 0;
            for (int b = 0; b < kBands && b < int(mean.size()); ++b) d += (mean[b] - c[b]) * (mean[b] - c[b]);
            best = std::min(best, std::sqrt(d));
        }
        worst = std::max(worst, best);
        total += best;
    }
    std::printf("%2d bits  final means to OTB's nearest centroid: mean %.2f, largest %.2f\n", bits,
                ours.empty() ? 0.0 : total / double(ours.size()), worst);
}

// NumPy (through GDAL's Python binding) on the scene: seconds of its covariance,
// eigen analysis and projection, its eigenvalues beside ours, the largest
// difference of our float output from its projection (vectors signed as ours), and
// the same against OTB's output up to one offset per component.
const char* kNumpyPca = R"(
import sys, time
import numpy as np
from osgeo import gdal
scene, ours, report, otb = sys.argv[1:5]
x = gdal.Open(scene).ReadAsArray().reshape(4, -1).T.astype(float)
t = time.time()
cov = (x.T @ x) / len(x) - np.outer(x.mean(0), x.mean(0))
w, v = np.linalg.eigh(cov)
order = np.argsort(-w)
w, coef = w[order], -v[:, order].T
s = x @ coef.T
took = time.time() - t
text = open(report).read()
mine = np.array([[float(t) for t in line.split()] for line in
    text.split('Eigen Vectors of Covariance Matrix\n')[1].split('\n\n')[0].strip().split('\n')])
ev = np.array([float(line.split()[1]) for line in
    text.split('Variance\n')[-1].split('\n\n')[0].strip().split('\n')])
sign = np.sign((coef * mine).sum(1))
s = s * sign
y = gdal.Open(ours).ReadAsArray().reshape(4, -1).T.astype(float)
print('numpy %.2f s; eigenvalues ours %s numpy %s; largest relative difference %.2e; output differs by at most %.4f'
      % (took, np.array2string(ev, precision=2), np.array2string(w, precision=2),
         np.max(np.abs(ev - w) / np.abs(w).max()), np.abs(y - s).max()))
if otb != '-':
    o = gdal.Open(otb).ReadAsArray().reshape(4, -1).T.astype(float)
    worst = 0
    for c in range(4):
        d = min(np.std(o[:, c] - y[:, c]), np.std(o[:, c] + y[:, c]))
        worst = max(worst, d / max(np.std(y[:, c]), 1e-12))
    print('OTB output against ours up to an offset and sign: largest spread of the difference %.2e of the component' % worst)
)";

class QuietUi : public platform::IUserInterface {
public:
    int messageBox(const platform::MessageRequest& r) override {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::IDOK;
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return std::nullopt; }
};

bool BenchKMeans(const std::string& folder, const std::string& scene, int bits) {
    clusterra::Request q;
    q.inputPath = scene;
    q.outputPath = folder + "/classes.tif";
    q.reportPath = folder + "/clusterra.dat";
    q.settings = {16, 20, 0.01f, 262144, false};
    clusterra::NullRunView view;
    const auto start = std::chrono::steady_clock::now();
    const bool done = clusterra::Run(q, view);
    std::printf("%2d bits  %-40s %8.2f s%s\n", bits, "Clusterra k-means", Seconds(start), done ? "" : "  FAILED");
    if (!done) return false;
    std::ifstream in(q.reportPath);
    const std::string report((std::istreambuf_iterator<char>(in)), {});
    double seconds = 0;
    const std::string centroids = folder + "/centroids.txt";
    if (!RunPeer("otbcli_KMeansClassification",
                 {"-in", QString::fromStdString(scene), "-out", QString::fromStdString(folder + "/otb.tif"), "-nc", "16",
                  "-ts", "262144", "-maxit", "20", "-ct", "0.01", "-centroids.out", QString::fromStdString(centroids)},
                 seconds)) {
        std::printf("%2d bits  %-40s not run (otb-bin missing or failed)\n", bits, "otbcli_KMeansClassification");
        return true;
    }
    std::printf("%2d bits  %-40s %8.2f s\n", bits, "otbcli_KMeansClassification", seconds);
    CompareMeans(bits, Block(report, "Final Statistics", 2), ReadCentroids(centroids));
    return true;
}

bool BenchPca(const std::string& folder, const std::string& scene, int bits) {
    axiform::Request q{scene, folder + "/pc.tif", folder + "/axiform.dat", kBands, false};
    platform::NullProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const bool done = axiform::Run(q, progress);
    std::printf("%2d bits  %-40s %8.2f s%s\n", bits, "Axiform principal components", Seconds(start), done ? "" : "  FAILED");
    if (!done) return false;
    double seconds = 0;
    const std::string otb = folder + "/otbpca.tif";
    const bool otbDone = RunPeer("otbcli_DimensionalityReduction",
                                 {"-in", QString::fromStdString(scene), "-out", QString::fromStdString(otb), "-method",
                                  "pca", "-nbcomp", "4"},
                                 seconds)
                             .has_value();
    if (otbDone) std::printf("%2d bits  %-40s %8.2f s\n", bits, "otbcli_DimensionalityReduction pca", seconds);
    else std::printf("%2d bits  %-40s not run (otb-bin missing or failed)\n", bits, "otbcli_DimensionalityReduction");
    const auto numpy = RunPeer("python3",
                               {"-c", kNumpyPca, QString::fromStdString(scene), QString::fromStdString(q.outputPath),
                                QString::fromStdString(q.reportPath), QString::fromStdString(otbDone ? otb : "-")},
                               seconds);
    if (numpy) std::printf("%2d bits  %s", bits, numpy->c_str());
    else std::printf("%2d bits  numpy not run (python3-numpy or python3-gdal missing)\n", bits);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t size = argc > 1 ? std::uint32_t(std::strtoul(argv[1], nullptr, 10)) : 4000;
    if (size < 16) {
        std::fprintf(stderr, "size must be at least 16\n");
        return 2;
    }
    QuietUi ui;
    platform::setUserInterface(&ui);
    char pattern[] = "/tmp/bench_kmeans_pca_XXXXXX";
    const std::string folder = ::mkdtemp(pattern) ? pattern : "";
    if (folder.empty()) return 1;
    std::printf("scene %u x %u x %d, files in %s\n", size, size, kBands, folder.c_str());
    int status = 0;
    for (int bits : {8, 16}) {
        const std::string scene = folder + "/scene" + std::to_string(bits) + ".tif";
        if (!WriteScene(scene, size, bits)) {
            std::fprintf(stderr, "cannot write the %d-bit scene\n", bits);
            return 1;
        }
        if (!BenchKMeans(folder, scene, bits) || !BenchPca(folder, scene, bits)) status = 1;
        std::filesystem::remove(scene);
    }
    std::filesystem::remove_all(folder);
    platform::setUserInterface(nullptr);
    return status;
}
