// links: oceancolour_core oceancolour_fixture Qt6::Core
//
// The ocean-colour importers on a generated product (8 float32 bands, about MB
// megabytes): Seacolor's band stack beside gdalbuildvrt -separate + gdal_translate
// -co INTERLEAVE=PIXEL over the same HDF4 datasets, after checking the two stacks are
// equal; then Brinewise's retrieval of all ten parameters from the stack and from the
// product, in MB/s of radiances beside a plain read of the stack (no Debian tool
// computes these parameters).
//
//   bench_ocean [MB]      (default 512; the files go to a folder under /tmp)
#include "importers/oceancolour/OceanProduct.h"
#include "importers/oceancolour/OceanRuns.h"
#include "importers/oceancolour/tests/OceanFixture.h"
#include "tools/common/GeoTiffImage.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using oceancolour::RunOutcome;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The program is looked up on PATH. waitForFinished(-1) waits with no timeout. The result is
// nullopt when the program is missing, does not finish, crashes or exits with a nonzero code;
// otherwise it is the program's standard output, although main only tests whether a value is
// present.
std::optional<std::string> Run(const QString& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

// GDAL's names of the eight band datasets, in band order: HDF4_SDS:UNKNOWN:"path":k
// with k the dataset's index in the file, as the product writes them.
QStringList BandSubdatasets(const std::string& product) {
    QStringList names;
    for (int k = 0; k < oceancolour::kBandCount; ++k)
        names << QString("HDF4_SDS:UNKNOWN:\"%1\":%2").arg(QString::fromStdString(product)).arg(k);
    return names;
}

// Row by row, the number of rows whose bytes differ; -1 when either cannot be read.
long long DifferingRows(const std::string& a, const std::string& b) {
    // Both files must open and agree in length, width and samples per pixel; otherwise the result
    // is -1.
    CGeoTiffImage x, y;
    if (!x.Open(a) || !y.Open(b) || x.m_imageLength != y.m_imageLength || x.m_imageWidth != y.m_imageWidth ||
        x.m_samplesPerPixel != y.m_samplesPerPixel)
        return -1;
    std::vector<std::uint8_t> rx = x.GetScanlineBuffer(), ry = y.GetScanlineBuffer();
    long long differing = 0;
    for (std::uint32_t r = 0; r < x.m_imageLength; ++r) {
        // A read failure partway through returns -1 and drops the count so far.
        if (x.ReadScanline(rx.data(), r) != 1 || y.ReadScanline(ry.data(), r) != 1) return -1;
        // Whole scanlines are compared, so a row with any differing sample counts once.
        differing += std::memcmp(rx.data(), ry.data(), rx.size()) != 0;
    }
    return differing;
}

// The timing includes opening the file. ReadScanline's results are not checked, and a failed open
// returns -1.
double PlainRead(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    CGeoTiffImage image;
    if (!image.Open(path)) return -1;
    std::vector<std::uint8_t> row = image.GetScanlineBuffer();
    for (std::uint32_t r = 0; r < image.m_imageLength; ++r) image.ReadScanline(row.data(), r);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    // strtod gives 0 for text that is not a number, and the !(… > 0) form also rejects NaN and
    // negative values.
    const double megabytes = argc > 1 ? std::strtod(argv[1], nullptr) : 512;
    if (!(megabytes > 0)) {
        std::fprintf(stderr, "usage: bench_ocean [MB]\n");
        return 2;
    }
    // The side is chosen so that side² × 4 bytes × kBandCount fills the binary megabytes, with at
    // least 2. With the eight bands the printout names, 512 MB gives 512 × 1048576 / 32 =
    // 16,777,216, whose square root is 4096.
    const int side = std::max(2, int(std::sqrt(megabytes * 1024 * 1024 / (4.0 * oceancolour::kBandCount))));
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array; the result is
    // a fresh, uniquely named folder.
    char pattern[] = "/tmp/bench_ocean_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 1;
    const fs::path folder(made);
    const std::string product = (folder / "scene.hdf").string(), wind = (folder / "wind").string();
    fs::create_directories(folder / "seacolor");
    fs::create_directories(folder / "out");
    fs::create_directories(wind);
    std::ofstream(wind + "/wspjan") << fixture::WindSpeedText(500);
    std::printf("ocean-colour product %d x %d x 8 float32 in %s\n", side, side, folder.c_str());
    auto start = std::chrono::steady_clock::now();
    if (!fixture::WriteOceanProduct(product, fixture::DefaultOceanRecipe(side, side))) {
        std::printf("  cannot write the product\n");
        return 1;
    }
    // Every rate below divides this product size in MiB, including the rates of the runs that read
    // the stack.
    const double mb = double(fs::file_size(product)) / (1024 * 1024);
    std::printf("  product written: %.0f MB in %.2f s\n", mb, Seconds(start));

    start = std::chrono::steady_clock::now();
    const RunOutcome imported =
        oceancolour::ImportProduct({product, (folder / "seacolor").string(), {true, true, true, true, true, true, true, true}});
    const double seacolorSeconds = Seconds(start);
    // The comparison, the plain read and ComputeFromImage all read the stack under this fixed
    // name.
    const std::string stack = (folder / "seacolor" / "W6_TQM_10_12_05JAN2005.tif").string();
    const std::string vrt = (folder / "bands.vrt").string(), gdal = (folder / "gdal.tif").string();
    start = std::chrono::steady_clock::now();
    // Because of &&, gdal_translate runs only if gdalbuildvrt succeeded; the timing covers both.
    const bool gdalDone =
        Run("gdalbuildvrt", QStringList{"-q", "-separate", QString::fromStdString(vrt)} + BandSubdatasets(product)) &&
        Run("gdal_translate", {"-q", "-co", "INTERLEAVE=PIXEL", QString::fromStdString(vrt), QString::fromStdString(gdal)});
    const double gdalSeconds = Seconds(start);
    // Rows are compared only when both stacks were made.
    if (imported.ok && gdalDone) std::printf("  stacks of seacolor and GDAL: %lld rows differ\n", DifferingRows(stack, gdal));
    std::printf("  seacolor band stack                    %8.2f s  %7.1f MB/s%s\n", seacolorSeconds,
                mb / seacolorSeconds, imported.ok ? "" : (" (failed: " + imported.message + ")").c_str());
    if (gdalDone)
        std::printf("  gdalbuildvrt -separate + gdal_translate %7.2f s  %7.1f MB/s\n", gdalSeconds, mb / gdalSeconds);
    else
        std::printf("  gdalbuildvrt + gdal_translate          not run (not installed or failed)\n");

    oceancolour::OutputFlags all;
    all.fill(true);
    const double read = PlainRead(stack);
    start = std::chrono::steady_clock::now();
    // Both Brinewise runs write into the same out folder.
    const RunOutcome fromImage = oceancolour::ComputeFromImage({stack, wind, (folder / "out").string(), all, {}});
    const double imageSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    const RunOutcome fromProduct = oceancolour::ComputeFromProduct({product, wind, (folder / "out").string(), all, {}});
    const double productSeconds = Seconds(start);
    std::printf("  plain read of the stack                %8.2f s  %7.1f MB/s\n", read, mb / read);
    std::printf("  brinewise, ten outputs from the stack  %8.2f s  %7.1f MB/s%s\n", imageSeconds, mb / imageSeconds,
                fromImage.ok ? "" : " (failed)");
    std::printf("  brinewise, ten outputs from the product%8.2f s  %7.1f MB/s%s\n", productSeconds,
                mb / productSeconds, fromProduct.ok ? "" : " (failed)");
    fs::remove_all(folder);
    // The exit status is 0 even if a run failed; failures appear only as "(failed)" in the
    // printout.
    return 0;
}
