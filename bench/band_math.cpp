// links: chromix_core
//
// Band arithmetic on a generated two-band scene (size x size pixels, 8 and 16 bits):
// the normalised difference (FB2-FB1)/(FB2+FB1) to float and to 8 bits beside
// gdal_calc.py (and otbcli_BandMath when installed) on the same file, after comparing
// the outputs. Every run is a process of its own on one core, ours and theirs taking
// turns; the median of the runs is printed, with ours as a share of gdal_calc.py's.
// Then the same difference of bands 1 and 2 of files of many bands, where only the two
// bands named are to be read: a 224-band cube of 614 x 2000 in band-separate deflate
// strips of one row and of GDAL's 6 rows and its pixel-interleaved copy, 10 bands of
// 30000 x 1024 in band-separate 1024 x 1024 deflate tiles and its two bands alone;
// ours on every core and on one, gdal_calc.py beside it, with each one's peak memory.
//
//   bench_band_math [size] [runs]      (default 3500 and 5; the files go to a folder under /tmp)
//   bench_band_math bands [runs]       (the files of many bands alone)
#include "tools/chromix/BandExpression.h"

#include "bench/BenchRun.h"
#include "bench/BenchScene.h"
#include "raster/core/TiffWriting.h"

#include <sched.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 2;
constexpr const char* kExpression = "(FB2-FB1)/(FB2+FB1)";

// Red and near-infrared of distinct, never-zero values: the denominators stay above 0.
bool WriteScene(const std::string& path, std::uint32_t size, int bits) {
    TIFF* tif = XTIFFOpen(path.c_str(), raster::TiffWriteMode(raster::ImageBytes(size, size, kBands, bits)));
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const std::uint16_t extra[kBands - 1] = {EXTRASAMPLE_UNSPECIFIED};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, kBands - 1, extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    const double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    std::uint32_t seed = 2024;
    std::vector<std::uint16_t> row16(std::size_t(size) * kBands);
    std::vector<std::uint8_t> row8(row16.size());
    bool ok = true;
    for (std::uint32_t r = 0; r < size && ok; ++r) {
        for (std::size_t i = 0; i < row16.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const unsigned v = 1 + (seed >> 16) % 255;
            row16[i] = std::uint16_t(bits == 16 ? v * 257 - (seed >> 8) % 200 : v);
            row8[i] = std::uint8_t(v);
        }
        ok = TIFFWriteScanline(tif, bits == 16 ? static_cast<void*>(row16.data()) : row8.data(), r, 0) >= 0;
    }
    XTIFFClose(tif);
    return ok;
}

bool RunOurs(const std::string& input, const std::string& output, bool eightBit) {
    CBandExpression x;
    x.m_inputs[0].m_path = input;
    x.m_output.m_path = output;
    x.m_expression = std::string(kExpression) + "e";
    if (!x.OpenFirstInput() || !x.Parse()) return false;
    if (!eightBit) return x.WriteFloat();
    return x.ComputeRange() && x.Write8Bit();
}

// The peer's command line, or nothing when it is not installed.
std::vector<std::string> GdalCalc(const std::string& scene, const std::string& output) {
    const QString exe = QStandardPaths::findExecutable("gdal_calc.py");
    if (exe.isEmpty()) return {};
    return {exe.toStdString(), "--quiet", "--overwrite", "--type=Float32",
            "--calc=(A.astype(numpy.float32)-B)/(A.astype(numpy.float32)+B)", "-A", scene, "--A_band=2", "-B", scene,
            "--B_band=1", "--outfile=" + output};
}

// The interpreter of gdal_calc.py importing what it imports and doing nothing else:
// the share of the peer's time that is its start-up.
std::vector<std::string> PythonStartUp(const std::vector<std::string>& gdalCalc) {
    if (gdalCalc.empty()) return {};
    std::ifstream script(gdalCalc.front());
    std::string line;
    if (!std::getline(script, line) || line.rfind("#!", 0) != 0) return {};
    std::istringstream words(line.substr(2));
    std::vector<std::string> command;
    for (std::string word; words >> word;) command.push_back(word);
    if (command.empty()) return {};
    command.insert(command.end(), {"-c", "import numpy; from osgeo import gdal"});
    return command;
}

std::vector<std::string> OtbBandMath(const std::string& scene, const std::string& output) {
    const QString exe = QStandardPaths::findExecutable("otbcli_BandMath");
    if (exe.isEmpty()) return {};
    return {exe.toStdString(), "-il", scene, "-out", output, "float", "-exp", "(im1b2-im1b1)/(im1b2+im1b1)"};
}

// Streams two single-band outputs row by row: the largest float difference of ours
// from theirs, or, for ours in 8 bits, the pixels more than one level away from theirs
// scaled by their own range.
struct Comparison {
    double maxDifference = 0.0;
    std::uint64_t beyondOneLevel = 0;
    bool ok = false;
};

bool Range(const std::string& path, double* low, double* high) {
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<float> row(w);
    *low = INFINITY;
    *high = -INFINITY;
    for (std::uint32_t r = 0; r < h; ++r) {
        TIFFReadScanline(tif, row.data(), r, 0);
        for (float v : row) {
            *low = std::min(*low, double(v));
            *high = std::max(*high, double(v));
        }
    }
    XTIFFClose(tif);
    return true;
}

Comparison Compare(const std::string& ours, const std::string& theirs, bool eightBit) {
    Comparison result;
    double low = 0, high = 0;
    if (eightBit && !Range(theirs, &low, &high)) return result;
    TIFF* a = XTIFFOpen(ours.c_str(), "r");
    TIFF* b = XTIFFOpen(theirs.c_str(), "r");
    if (a && b) {
        std::uint32_t w = 0, h = 0;
        TIFFGetField(b, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(b, TIFFTAG_IMAGELENGTH, &h);
        std::vector<float> mine(w), other(w);
        std::vector<std::uint8_t> bytes(w);
        for (std::uint32_t r = 0; r < h; ++r) {
            TIFFReadScanline(a, eightBit ? static_cast<void*>(bytes.data()) : mine.data(), r, 0);
            TIFFReadScanline(b, other.data(), r, 0);
            for (std::uint32_t c = 0; c < w; ++c) {
                if (!eightBit) {
                    result.maxDifference = std::max(result.maxDifference, std::fabs(double(mine[c]) - other[c]));
                    continue;
                }
                const double level = std::trunc((other[c] - low) * 255.0 / (high - low));
                if (std::fabs(bytes[c] - level) > 1.0) ++result.beyondOneLevel;
            }
        }
        result.ok = true;
    }
    if (a) XTIFFClose(a);
    if (b) XTIFFClose(b);
    return result;
}

// Seconds of each run of one contestant; the median, or -1 when a run failed.
struct Timings {
    std::vector<double> seconds;
    double peakMb = 0.0;
    bool failed = false;
    void Add(const bench::Run& run) {
        failed = failed || !run.ok;
        seconds.push_back(run.seconds);
        peakMb = std::max(peakMb, run.peakMb);
    }
    double Median() const {
        if (failed || seconds.empty()) return -1.0;
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

void Print(const char* what, const Timings& t, double gdal) {
    const double median = t.Median();
    if (median < 0) {
        std::printf("  %-24s failed (or not installed)\n", what);
        return;
    }
    std::printf("  %-24s %7.3f s (fastest %.3f)", what, median, *std::min_element(t.seconds.begin(), t.seconds.end()));
    if (gdal > 0) std::printf("   %.2f of gdal_calc.py", median / gdal);
    if (t.peakMb > 0) std::printf("   peak %.0f MB", t.peakMb);
    std::printf("\n");
}

void RunDepth(const std::filesystem::path& folder, std::uint32_t size, int bits, int runs) {
    const std::string scene = (folder / ("scene" + std::to_string(bits) + ".tif")).string();
    const std::string oursFloat = (folder / "ours_float.tif").string(), oursByte = (folder / "ours_8bit.tif").string();
    const std::string gdal = (folder / "gdal_float.tif").string(), otb = (folder / "otb_float.tif").string();
    std::printf("\n%u x %u x %d bands, %d bits, %d runs each\n", size, size, kBands, bits, runs);
    if (!WriteScene(scene, size, bits)) {
        std::printf("  cannot write %s\n", scene.c_str());
        return;
    }
    const std::vector<std::string> gdalCommand = GdalCalc(scene, gdal), otbCommand = OtbBandMath(scene, otb);
    const std::vector<std::string> startUp = PythonStartUp(gdalCommand);
    Timings floatTimes, byteTimes, gdalTimes, startTimes, otbTimes;
    for (int i = 0; i < runs; ++i) {
        floatTimes.Add(bench::InChild([&] { return RunOurs(scene, oursFloat, false); }));
        if (!gdalCommand.empty()) gdalTimes.Add(bench::Command(gdalCommand));
        byteTimes.Add(bench::InChild([&] { return RunOurs(scene, oursByte, true); }));
        if (!gdalCommand.empty()) gdalTimes.Add(bench::Command(gdalCommand));
        if (!startUp.empty()) startTimes.Add(bench::Command(startUp));
        if (!otbCommand.empty()) otbTimes.Add(bench::Command(otbCommand));
    }
    const double gdalMedian = gdalCommand.empty() ? -1.0 : gdalTimes.Median();
    if (gdalMedian > 0 && floatTimes.Median() > 0 && byteTimes.Median() > 0) {
        const Comparison f = Compare(oursFloat, gdal, false), b = Compare(oursByte, gdal, true);
        std::printf("  outputs against gdal_calc.py: float largest difference %.3g, 8-bit pixels beyond one "
                    "level %llu%s\n",
                    f.maxDifference, static_cast<unsigned long long>(b.beyondOneLevel),
                    f.ok && b.ok ? "" : " (could not compare)");
    }
    Print("chromix float", floatTimes, gdalMedian);
    Print("chromix 8 bits", byteTimes, gdalMedian);
    if (gdalCommand.empty()) std::printf("  gdal_calc.py             not installed\n");
    else Print("gdal_calc.py float", gdalTimes, -1.0);
    if (!startUp.empty()) Print("  of which its start-up", startTimes, -1.0);
    if (otbCommand.empty()) return;
    Print("otbcli_BandMath float", otbTimes, gdalMedian);
    if (otbTimes.Median() > 0)
        std::printf("  (otbcli_BandMath's largest difference %.3g)\n", Compare(oursFloat, otb, false).maxDifference);
}

// The first core this process may use: ours and the peers' runs, its children, all take it.
int PinToOneCore() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
    }
    return -1;
}

// Samples of a cube of many bands: a smooth field, another in every band, with a few
// bits of noise, as a hyperspectral scene holds; never 0, so that the difference's
// denominators stay above 0. Bands 1 and 2 are the same in every file.
std::uint32_t CubeSample(std::uint32_t r, std::uint32_t c, int p) {
    const std::uint32_t noise = ((r * 73856093u) ^ (c * 19349663u) ^ (std::uint32_t(p) * 83492791u)) * 2654435761u;
    return 600 + (r / 4 + c / 2 + 37 * std::uint32_t(p)) % 2000 + (noise >> 27);
}

struct ManyBands {
    const char* name;
    bench::BlockScene scene;
};

// GDAL writes strips of about 8 KB: 6 rows of 614 samples of 16 bits.
const ManyBands kManyBands[] = {
    {"224 bands of 614 x 2000 u16, band-separate deflate strips of one row",
     {614, 2000, 224, 16, COMPRESSION_ADOBE_DEFLATE, 1, 0, false, false}},
    {"224 bands of 614 x 2000 u16, band-separate deflate strips of 6 rows (GDAL's)",
     {614, 2000, 224, 16, COMPRESSION_ADOBE_DEFLATE, 6, 0, false, false}},
    {"224 bands of 614 x 2000 u16, pixel-interleaved deflate strips of one row",
     {614, 2000, 224, 16, COMPRESSION_ADOBE_DEFLATE, 1, 0, true, false}},
    {"10 bands of 30000 x 1024 u16, band-separate 1024 x 1024 deflate tiles",
     {30000, 1024, 10, 16, COMPRESSION_ADOBE_DEFLATE, 0, 1024, false, false}},
    {"its bands 1 and 2 alone, in the same tiles", {30000, 1024, 2, 16, COMPRESSION_ADOBE_DEFLATE, 0, 1024, false, false}},
};

// The float difference of bands 1 and 2 of each file, ours on every core and on one
// beside gdal_calc.py, each run a process of its own, taking turns.
void RunManyBands(const std::filesystem::path& folder, int runs) {
    std::printf("\nfiles of many bands, bands 1 and 2 named, %d runs each, on every core", runs);
    std::printf(" (ours on one core as well)\n");
    const std::string scene = (folder / "bands.tif").string(), ours = (folder / "ours_bands.tif").string();
    const std::string gdal = (folder / "gdal_bands.tif").string();
    for (const ManyBands& c : kManyBands) {
        std::printf("\n%s\n", c.name);
        const auto start = std::chrono::steady_clock::now();
        if (!bench::WriteBlockScene(scene, c.scene, CubeSample)) {
            std::printf("  cannot write %s\n", scene.c_str());
            continue;
        }
        std::printf("  written in %.1f s, %.0f MB\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    double(std::filesystem::file_size(scene)) / (1 << 20));
        const std::vector<std::string> gdalCommand = GdalCalc(scene, gdal);
        Timings every, one, theirs;
        for (int i = 0; i < runs; ++i) {
            every.Add(bench::InChild([&] { return RunOurs(scene, ours, false); }));
            if (!gdalCommand.empty()) theirs.Add(bench::Command(gdalCommand));
            one.Add(bench::InChild([&] { return PinToOneCore() >= 0 && RunOurs(scene, ours, false); }));
        }
        const double gdalMedian = gdalCommand.empty() ? -1.0 : theirs.Median();
        if (gdalMedian > 0 && every.Median() > 0) {
            const Comparison f = Compare(ours, gdal, false);
            std::printf("  output against gdal_calc.py: largest difference %.3g%s\n", f.maxDifference,
                        f.ok ? "" : " (could not compare)");
        }
        Print("chromix float", every, gdalMedian);
        Print("chromix float, one core", one, gdalMedian);
        if (gdalCommand.empty()) std::printf("  gdal_calc.py             not installed\n");
        else Print("gdal_calc.py float", theirs, -1.0);
        std::filesystem::remove(scene);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool bandsAlone = argc > 1 && std::string(argv[1]) == "bands";
    const std::uint32_t size = argc > 1 && !bandsAlone ? std::uint32_t(std::strtoul(argv[1], nullptr, 10)) : 3500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (size == 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_band_math [size] [runs]\n       bench_band_math bands [runs]\n");
        return 2;
    }
    char pattern[] = "/tmp/bench_band_math_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 1;
    const std::filesystem::path folder(made);
    // gdal_calc.py's no-data tag is no news.
    TIFFSetWarningHandler(nullptr);
    cpu_set_t every;
    const bool known = sched_getaffinity(0, sizeof every, &every) == 0;
    if (!bandsAlone) {
        const int cpu = PinToOneCore();
        std::printf("band arithmetic %s in %s, ", kExpression, folder.c_str());
        if (cpu >= 0) std::printf("every run on core %d\n", cpu);
        else std::printf("on any core (the affinity could not be set)\n");
        for (int bits : {8, 16}) RunDepth(folder, size, bits, runs);
        if (known) sched_setaffinity(0, sizeof every, &every);
    }
    RunManyBands(folder, runs);
    std::filesystem::remove_all(folder);
    return 0;
}
