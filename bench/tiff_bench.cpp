// GeoTIFF throughput and memory on a generated scene of at least 500 MB: display
// loading (stripped and tiled), GeoTIFF to ".mrz", ".mrz" to GeoTIFF, the crop and the
// save with the look-up table burnt in, each beside gdal_translate doing the same job
// and cp of the same bytes. Every step runs in a process of its own, so its peak
// memory (getrusage) is its own. The scene is generated into a fresh folder under /tmp
// and removed at the end.
//
//   bench_tiff_bench [megabytes] [folder]     (default 520 MB under /tmp)
#include "BenchRun.h"

#include "platform/core/Messages.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/FileFormatsCrop.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Answers the crop's save dialog and keeps quiet.
class BenchUi : public platform::IUserInterface {
public:
    explicit BenchUi(std::string answer) : m_answer(std::move(answer)) {}
    int messageBox(const platform::MessageRequest& r) override {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::defaultAnswer(r.flags);
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return m_answer; }

private:
    std::string m_answer;
};

// A square 8-bit scene of about the size asked for, in strips or 256 x 256 tiles.
void Generate(const std::string& path, std::uint32_t side, bool tiled) {
    TIFF* tif = XTIFFOpen(path.c_str(), side * double(side) * kBands > 3.5e9 ? "w8" : "w");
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

// The ".mrz" as GDAL sees it: raw band-interleaved rows after a 5000-byte header.
void DescribeForGdal(const std::string& mrz, std::uint32_t side) {
    std::ofstream hdr(fs::path(mrz).replace_extension(".hdr"));
    hdr << "ENVI\nsamples = " << side << "\nlines = " << side << "\nbands = " << kBands
        << "\nheader offset = 5000\nfile type = ENVI Standard\ndata type = 1\ninterleave = bil\nbyte order = 0\n";
}

struct Handler {
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    std::unique_ptr<CFileFormats> ff = std::make_unique<CFileFormats>();
    FixedWindow window;

    explicit Handler(const std::string& path) {
        ff->m_pDoc = doc.get();
        doc->m_pDisplayWnd = &window;
        doc->m_strImagePath = path;
        doc->m_strExtension = "tif";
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
    const std::string copy = (folder / "copy.bin").string(), out = (folder / "out.tif").string();
    const std::string mrz = (folder / "scene.mrz").string(), peer = (folder / "peer.tif").string();
    const std::string window = std::to_string(side / 10) + " " + std::to_string(side / 10);
    const std::string cropSize = std::to_string(side - side / 5);

    bench::Report("cp of the scene", mb, bench::Command({"cp", scene, copy}));
    fs::remove(copy);
    bench::Report("display load", mb, bench::InChild([&] { return Handler(scene).ff->LoadGeoTiff(scene) == 1; }));

    bench::Report("GeoTIFF to .mrz (neutral)", mb, bench::InChild([&] {
        Handler h(scene);
        h.doc->m_brightness = 127;
        h.doc->m_contrast = 100;
        return h.ff->ImportGeoTiffToMrz(scene, mrz) == 1;
    }));
    bench::Report("  gdal_translate to raw BIL", mb,
                  bench::Command({"gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BIL", scene, copy}));
    fs::remove(copy);

    DescribeForGdal(mrz, side);
    bench::Report(".mrz to GeoTIFF (export, neutral)", mb, bench::InChild([&] {
        Handler h(scene);
        h.doc->m_brightness = 127;
        h.doc->m_contrast = 100;
        h.doc->m_strExtension = "mrz";
        return h.ff->ReadMRZHeader(mrz) && h.ff->ExportMrzToGeoTiff(mrz, out) == 1;
    }));
    bench::Report("  gdal_translate of the .mrz", mb, bench::Command({"gdal_translate", "-q", "-of", "GTiff", mrz, peer}));
    bench::Report("  cp of the .mrz", mb, bench::Command({"cp", mrz, copy}));
    for (const std::string& f : {out, peer, copy, mrz}) fs::remove(f);
    fs::remove(fs::path(mrz).replace_extension(".hdr"));

    const double cropMb = mb * 0.64;  // the middle 80 % across and down
    bench::Report("crop of the middle (MB written)", cropMb, bench::InChild([&] {
        BenchUi ui(out);
        platform::setUserInterface(&ui);
        Handler h(scene);
        const int a = int(side / 10), b = int(side / 10 + side - side / 5);
        return CropGeoTiff(*h.ff, {a, a, b, b}, GeoTiffCropEntry::Image) == 1 && fs::exists(out);
    }));
    bench::Report("  gdal_translate -srcwin", cropMb,
                  bench::Command({"gdal_translate", "-q", "-srcwin", std::to_string(side / 10), std::to_string(side / 10),
                                  cropSize, cropSize, scene, peer}));
    for (const std::string& f : {out, peer}) fs::remove(f);

    bench::Report("save with the table burnt in", mb,
                  bench::InChild([&] { return Handler(scene).ff->SaveGeoTiffWithLut(scene, out) == 1; }));
    bench::Report("  gdal_translate of the scene", mb, bench::Command({"gdal_translate", "-q", scene, peer}));
    for (const std::string& f : {out, peer}) fs::remove(f);
    bench::Report("burnt-in save onto the scene", mb,
                  bench::InChild([&] { return Handler(scene).ff->SaveGeoTiffWithLut(scene, scene) == 1; }));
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
