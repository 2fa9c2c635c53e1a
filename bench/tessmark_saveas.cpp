// links: tessmark_core
//
// Save As of Tessmark: a generated three-band 8-bit GeoTIFF (about 500 MB by default)
// copied into ".mrz" through Tessmark's Save As core, beside gdal_translate -of ENVI
// -co INTERLEAVE=BIL on the same file (the same band-interleaved-by-line layout).
// Prints MB/s, seconds and peak memory of each.
//
//   bench_tessmark_saveas [size]      (a size x size scene; default 12910)
#include "bench/BenchRun.h"
#include "platform/core/Messages.h"
#include "tessmark/core/SaveAsMrz.h"
#include "tessmark/core/TessmarkState.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Answers every question with Yes and prints the messages.
class BenchUi : public platform::IUserInterface {
public:
    int messageBox(const platform::MessageRequest& r) override {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::IDYES;
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return std::nullopt; }
};

bool WriteTiff(const std::string& path, int size) {
    TIFF* tif = TIFFOpen(path.c_str(), "w8");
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
            for (int b = 0; b < 3; ++b) row[std::size_t(c) * 3 + b] = std::uint8_t((r * 3 + c * 5 + b * 71) & 0xFF);
        if (TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0) < 0) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::atoi(argv[1]) : 12910;
    if (size < 1) return 2;
    BenchUi ui;
    platform::setUserInterface(&ui);
    const fs::path dir = fs::temp_directory_path() / "tessmark_saveas_bench";
    fs::create_directories(dir);
    const std::string tif = (dir / "scene.tif").string();
    if (!WriteTiff(tif, size)) {
        std::fprintf(stderr, "cannot write %s\n", tif.c_str());
        return 1;
    }
    const double megabytes = double(size) * size * 3 / 1e6;
    std::printf("Save As of a %d x %d three-band 8-bit GeoTIFF (%.0f MB)\n", size, size, megabytes);
    std::fflush(stdout);  // nothing buffered may be written twice by the children
    tessmark::TessmarkState state;
    state.askBandMap = [](const tessmark::BandMapRequest&) { return std::vector<std::string>{"", "", ""}; };
    const std::string mrz = (dir / "scene.mrz").string();
    bench::Report("tessmark SaveTiffAsMrz", megabytes,
                  bench::InChild([&] { return tessmark::SaveTiffAsMrz(state, tif, mrz) == 1; }));
    std::fflush(stdout);
    bench::Report("gdal_translate -of ENVI BIL", megabytes,
                  bench::Command({"gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BIL", tif,
                                  (dir / "scene.bil").string()}));
    fs::remove_all(dir);
    platform::setUserInterface(nullptr);
    return 0;
}
