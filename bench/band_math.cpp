// links: chromix_core
//
// Band arithmetic on a generated scene (size x size pixels, 4 bands, 8 and 16 bits):
// the normalised difference (FB4-FB3)/(FB4+FB3) to float and to 8 bits, in seconds
// beside gdal_calc.py (and otbcli_BandMath when installed) on the same file, after
// comparing the outputs.
//
//   bench_band_math [size]      (default 4000; the files go to a folder under /tmp)
#include "tools/chromix/BandExpression.h"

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
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 4;
constexpr const char* kExpression = "(FB4-FB3)/(FB4+FB3)";

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Bands of distinct, never-zero values: the denominators stay above 0.
bool WriteScene(const std::string& path, std::uint32_t size, int bits) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const std::uint16_t extra[kBands - 1] = {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED};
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
    x.ComputeRange();
    return x.Write8Bit();
}

bool RunProgram(const QString& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(exe, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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

void RunDepth(const std::filesystem::path& folder, std::uint32_t size, int bits) {
    const std::string scene = (folder / ("scene" + std::to_string(bits) + ".tif")).string();
    const std::string oursFloat = (folder / "ours_float.tif").string(), oursByte = (folder / "ours_8bit.tif").string();
    const std::string gdal = (folder / "gdal_float.tif").string(), otb = (folder / "otb_float.tif").string();
    std::printf("\n%u x %u x %d bands, %d bits\n", size, size, kBands, bits);
    if (!WriteScene(scene, size, bits)) {
        std::printf("  cannot write %s\n", scene.c_str());
        return;
    }
    auto start = std::chrono::steady_clock::now();
    const bool floatDone = RunOurs(scene, oursFloat, false);
    const double floatSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    const bool byteDone = RunOurs(scene, oursByte, true);
    const double byteSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    const bool gdalDone = RunProgram("gdal_calc.py", {"--quiet", "--overwrite", "--type=Float32",
                                                      "--calc=(A.astype(numpy.float32)-B)/(A.astype(numpy.float32)+B)",
                                                      "-A", QString::fromStdString(scene), "--A_band=4", "-B",
                                                      QString::fromStdString(scene), "--B_band=3",
                                                      "--outfile=" + QString::fromStdString(gdal)});
    const double gdalSeconds = Seconds(start);
    if (gdalDone && floatDone && byteDone) {
        const Comparison f = Compare(oursFloat, gdal, false), b = Compare(oursByte, gdal, true);
        std::printf("  outputs against gdal_calc.py: float largest difference %.3g, 8-bit pixels beyond one "
                    "level %llu%s\n",
                    f.maxDifference, static_cast<unsigned long long>(b.beyondOneLevel),
                    f.ok && b.ok ? "" : " (could not compare)");
    }
    std::printf("  chromix float          %8.2f s%s\n", floatSeconds, floatDone ? "" : " (failed)");
    std::printf("  chromix 8 bits         %8.2f s%s\n", byteSeconds, byteDone ? "" : " (failed)");
    if (gdalDone) std::printf("  gdal_calc.py float     %8.2f s\n", gdalSeconds);
    else std::printf("  gdal_calc.py           not run (not installed or failed)\n");
    if (QStandardPaths::findExecutable("otbcli_BandMath").isEmpty()) return;
    start = std::chrono::steady_clock::now();
    const bool otbDone = RunProgram("otbcli_BandMath", {"-il", QString::fromStdString(scene), "-out",
                                                        QString::fromStdString(otb), "float", "-exp",
                                                        "(im1b4-im1b3)/(im1b4+im1b3)"});
    const double otbSeconds = Seconds(start);
    if (otbDone) {
        const Comparison f = Compare(oursFloat, otb, false);
        std::printf("  otbcli_BandMath float  %8.2f s (largest difference %.3g)\n", otbSeconds, f.maxDifference);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t size = argc > 1 ? std::uint32_t(std::strtoul(argv[1], nullptr, 10)) : 4000;
    if (size == 0) {
        std::fprintf(stderr, "usage: bench_band_math [size]\n");
        return 2;
    }
    char pattern[] = "/tmp/bench_band_math_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 1;
    const std::filesystem::path folder(made);
    std::printf("band arithmetic %s in %s\n", kExpression, folder.c_str());
    for (int bits : {8, 16}) RunDepth(folder, size, bits);
    std::filesystem::remove_all(folder);
    return 0;
}
