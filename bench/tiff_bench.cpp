// GeoTIFF throughput on a generated scene of at least 500 MB: display loading
// (stripped and tiled), GeoTIFF to ".mrz", and the save with the look-up table burnt
// in, each beside a plain copy of the same file. The scene is generated into a fresh
// folder under /tmp and removed at the end.
//
//   bench_tiff_bench [megabytes] [folder]     (default 520 MB under /tmp)
#include "raster/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kBands = 3;

class FixedWindow : public IDisplayWindow {
public:
    int DisplayWindowWidth() const override { return 1000; }
};

// A square 8-bit scene of about the size asked for, in strips or 256 x 256 tiles.
void Generate(const std::string& path, std::uint32_t side, bool tiled) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    GTIF* gtif = GTIFNew(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, 1);  // projected
    GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32643);
    const std::size_t rowBytes = std::size_t(side) * kBands;
    if (!tiled) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<std::uint8_t> row(rowBytes);
        for (std::uint32_t r = 0; r < side; ++r) {
            for (std::size_t i = 0; i < rowBytes; ++i) row[i] = std::uint8_t(i * 7 + r * 3);
            TIFFWriteScanline(tif, row.data(), r, 0);
        }
    } else {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
        std::vector<std::uint8_t> tile(TIFFTileSize(tif));
        for (std::uint32_t y = 0; y < side; y += 256)
            for (std::uint32_t x = 0; x < side; x += 256) {
                for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = std::uint8_t(i * 7 + y * 3 + x);
                TIFFWriteTile(tif, tile.data(), x, y, 0, 0);
            }
    }
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
}

// Plain copy through a 1 MB buffer, the yardstick.
void Copy(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(1 << 20);
    ssize_t n;
    while ((n = ::read(in, buffer.data(), buffer.size())) > 0)
        if (::write(out, buffer.data(), std::size_t(n)) != n) break;
    ::close(in);
    ::close(out);
}

// Dirty pages of the previous step are written out first, so no step pays for another.
double Seconds(const std::function<void()>& run) {
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, double megabytes, double seconds, double copySeconds) {
    std::printf("%-34s %8.1f MB/s   (plain copy %8.1f MB/s, %.2fx the copy's time)\n", what, megabytes / seconds,
                megabytes / copySeconds, seconds / copySeconds);
}

struct Handler {
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    std::unique_ptr<CFileFormats> ff = std::make_unique<CFileFormats>();
    FixedWindow window;

    explicit Handler(const std::string& path) {
        ff->m_pDoc = doc.get();
        doc->m_pDisplayWnd = &window;
        doc->m_strImagePath = path;
        ff->ReadTiffInfo(path);
        // A stretch of the middle of the range and some brightness and contrast.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) doc->m_displayLut[c][i] = std::uint16_t(255 - i);
        for (int b = 0; b < kBands; ++b) {
            doc->m_display.minValue[b] = 20;
            doc->m_display.range[b] = 200;
        }
        doc->m_brightness = 140;
        doc->m_contrast = 120;
    }
};

void Run(const fs::path& folder, const char* name, bool tiled, std::uint32_t side) {
    const std::string scene = (folder / name).string();
    Generate(scene, side, tiled);
    const double mb = double(fs::file_size(scene)) / 1e6;
    std::printf("\n%s: %u x %u x %u bytes, %.0f MB\n", name, side, side, unsigned(kBands), mb);
    const std::string copy = (folder / "copy.bin").string();
    const std::string out = (folder / "out.tif").string();
    const std::string mrz = (folder / "out.mrz").string();
    const double copySeconds = Seconds([&] { Copy(scene, copy); });
    fs::remove(copy);
    Handler load(scene);
    Report("display load (MB of the scene)", mb, Seconds([&] { load.ff->LoadGeoTiff(scene); }), copySeconds);
    Handler import(scene);
    Report("GeoTIFF to .mrz", mb, Seconds([&] { import.ff->ImportGeoTiffToMrz(scene, mrz); }), copySeconds);
    fs::remove(mrz);
    Handler save(scene);
    Report("save with the table burnt in", mb, Seconds([&] { save.ff->SaveGeoTiffWithLut(scene, out); }), copySeconds);
    fs::remove(out);
    Report("burnt-in save onto the scene", mb, Seconds([&] { save.ff->SaveGeoTiffWithLut(scene, scene); }),
           copySeconds);
    fs::remove(scene);
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 520.0;
    const auto side = static_cast<std::uint32_t>(std::sqrt(megabytes * 1e6 / kBands));
    std::string pattern = std::string(argc > 2 ? argv[2] : "/tmp") + "/tiff_bench_XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(pattern.c_str());
    Run(folder, "scene_strips.tif", false, side);
    Run(folder, "scene_tiles.tif", true, side);
    fs::remove_all(folder);
    return 0;
}
