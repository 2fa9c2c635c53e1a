// links: classifier_core
//
// Loads the reduced display of a generated scene (size x size pixels, 3 bands, 8 bits,
// strips of 16 rows) as the classifier does when it opens an image fitted to its
// window, and prints the seconds beside gdal_translate -outsize ... -r nearest making
// a picture of the same size from the same file.
//
//   bench_sortwell_load [size] [bits]   (default 16000 and 8; the files go to a folder under /tmp)
#include "classifier/core/Buffer.h"
#include "classifier/core/DisplayStretch.h"
#include "classifier/core/SceneDisplay.h"

#include <tiffio.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 3;
// The client area of the classifier's view in its 550 x 550 frame.
constexpr int kViewWidth = 530;
constexpr int kViewHeight = 470;

// Writes a size x size RGB TIFF with samples interleaved per pixel and strips of 16 rows, one
// scanline at a time. Mode "w8" asks libtiff for BigTIFF when samples are 16-bit. Returns false if
// the file cannot be opened or any scanline write fails; the file is closed in both cases.
bool WriteScene(const std::string& path, std::uint32_t size, int bits) {
    TIFF* tif = TIFFOpen(path.c_str(), bits == 16 ? "w8" : "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    // Bytes in one row: 16000 columns x 3 bands x 1 byte gives 48000 at 8 bits, or 96000 at 16
    // bits.
    const std::size_t bytes = std::size_t(size) * kBands * (bits / 8);
    std::vector<std::uint8_t> row(bytes);
    for (std::uint32_t r = 0; r < size; ++r) {
        for (std::uint32_t c = 0; c < size; ++c)
            for (int b = 0; b < kBands; ++b) {
                // Steps every 64 columns by 37 and every 64 rows by 11, offsets each band by 80,
                // and adds a small (c ^ r) % 9 ripple; % 250 keeps v in 0..249. Example: c = 130,
                // r = 70, b = 1 gives 74 + 11 + 80 + 7 = 172.
                const std::uint32_t v = (c / 64 * 37 + r / 64 * 11 + std::uint32_t(b) * 80 + (c ^ r) % 9) % 250;
                const std::size_t i = std::size_t(c) * kBands + b;
                if (bits == 16) {
                    // v * 16 is at most 3984, so it fits in 16 bits; memcpy stores it in host byte
                    // order.
                    const std::uint16_t wide = std::uint16_t(v * 16);
                    std::memcpy(&row[2 * i], &wide, 2);
                } else {
                    row[i] = std::uint8_t(v);
                }
            }
        if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

// Wall-clock seconds on the steady clock, which does not jump when the system time changes.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Seconds of one display load, or a negative number when it failed.
double LoadOnce(const std::string& path, std::uint8_t step, int bits, std::uint64_t pixels, std::uint32_t* checksum) {
    // The buffer class follows the sample width, and m_values is set to the band count before the
    // load fills it.
    std::unique_ptr<Buffer> buffer;
    if (bits == 16) buffer = std::make_unique<Buffer16>();
    else buffer = std::make_unique<Buffer8>();
    buffer->m_values = kBands;
    // Only LoadDisplayBlock is timed; the checksum walk below is outside the measured interval.
    const auto start = std::chrono::steady_clock::now();
    const classifier::DisplayLoad load = classifier::LoadDisplayBlock(path, step, *buffer);
    const double seconds = Seconds(start);
    if (!load.read) return -1;
    // Reads `pixels` values in buffer order and folds them as sum * 31 + bands, wrapping modulo
    // 2^32. Equal checksums on repeated runs show the same values in the same order.
    std::uint32_t sum = 0;
    unsigned short v[kBands];
    buffer->GetBufferAddressBMP();
    for (std::uint64_t i = 0; i < pixels; ++i) {
        buffer->GetValBMP(v);
        sum = sum * 31 + v[0] + v[1] + v[2];
        buffer->MoveBMP();
    }
    *checksum = sum;
    return seconds;
}

// The timer starts before the process launches, so it includes start-up. With -1 the wait has no
// timeout. Returns -1 if the wait fails or the exit code is non-zero.
double GdalOnce(const QString& gdal, const std::string& path, const std::string& out, std::uint32_t width,
                std::uint32_t height) {
    QProcess p;
    const auto start = std::chrono::steady_clock::now();
    p.start(gdal, {"-q", "-of", "GTiff", "-outsize", QString::number(width), QString::number(height), "-r", "nearest",
                   QString::fromStdString(path), QString::fromStdString(out)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return -1;
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    // A missing number makes atoi return 0, so the size never drops below 16.
    const std::uint32_t size = argc > 1 ? std::uint32_t(std::max(std::atoi(argv[1]), 16)) : 16000;
    // 16 is used only when the argument is exactly 16; anything else means 8.
    const int bits = argc > 2 && std::atoi(argv[2]) == 16 ? 16 : 8;
    const std::string folder = (std::filesystem::temp_directory_path() / "bench_sortwell_load").string();
    std::filesystem::create_directories(folder);
    const std::string scene = folder + "/scene.tif", picture = folder + "/picture.tif";

    std::printf("scene %u x %u x %d bands, %d bits: writing %s\n", size, size, kBands, bits, scene.c_str());
    const auto written = std::chrono::steady_clock::now();
    if (!WriteScene(scene, size, bits)) {
        std::fprintf(stderr, "cannot write %s\n", scene.c_str());
        return 1;
    }
    std::printf("  written in %.2f s (%.0f MB)\n", Seconds(written),
                double(std::filesystem::file_size(scene)) / 1e6);

    // The step and the displayed size come from the classifier for the 530 x 470 view; Pixels()
    // sets how many values the checksum reads.
    const std::uint8_t step = classifier::FitStep(size, size, kViewWidth, kViewHeight);
    const classifier::DisplaySize display = classifier::DisplaySizeOf(size, size, step);
    std::printf("display step %u (fitted to a %d x %d view): %u x %u displayed pixels\n", step, kViewWidth,
                kViewHeight, display.width, display.height);

    const QString gdal = QStandardPaths::findExecutable("gdal_translate");
    // 1e30 marks "no time yet". theirs keeps it when gdal_translate is missing or every run
    // failed, and the report below tests for that.
    double ours = 1e30, theirs = 1e30;
    std::uint32_t checksum = 0;
    // Alternating runs; the best of each (the file is in the page cache after the first).
    for (int run = 0; run < 2; ++run) {
        const double a = LoadOnce(scene, step, bits, display.Pixels(), &checksum);
        if (a < 0) {
            std::fprintf(stderr, "the display load failed\n");
            return 1;
        }
        ours = std::min(ours, a);
        if (!gdal.isEmpty()) {
            // A failed gdal_translate run is skipped, not fatal; only our own load ends the
            // program on failure.
            const double b = GdalOnce(gdal, scene, picture, display.width, display.height);
            if (b >= 0) theirs = std::min(theirs, b);
        }
    }
    std::printf("sortwell display load        %8.3f s  (checksum %08x)\n", ours, checksum);
    if (theirs < 1e30)
        std::printf("gdal_translate -r nearest    %8.3f s\n", theirs);
    else
        std::printf("gdal_translate               not run (not found or failed)\n");
    // Both files are removed so repeated runs start from a fresh write.
    std::filesystem::remove(picture);
    std::filesystem::remove(scene);
    return 0;
}
