// links: skyloom_vector raster_core platform_core
//
// Cuts a generated 3-band 8-bit GeoTIFF of about the given size by a polygon layer
// (a wavy ring of 2000 vertices with a hole, and a triangle), once through the shape
// layer's extraction and once through gdalwarp -cutline -dstnodata 0 on one thread,
// and prints both rates in MB/s of source image with their peak memory and the
// share of pixels on which the two cuts differ (all of them lie on polygon edges).
//
//   bench_poly_extract [megabytes]      (default 500; the files go to a folder under /tmp)
#include "BenchRun.h"

#include "platform/core/Messages.h"
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include <tiffio.h>
#include <xtiffio.h>
#include <geotiff.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kX0 = 500000, kY0 = 4000000, kScale = 30;

// Answers the save dialog with a fixed path; shows every message on stderr.
class BenchUi : public platform::IUserInterface {
public:
    std::string output;
    int messageBox(const platform::MessageRequest& r) override {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::IDOK;
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return output; }
};

bool WriteSource(const std::string& path, int size) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    GTIF* gtif = GTIFNew(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(size));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(size));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    const double tie[6] = {0, 0, 0, kX0, kY0, 0}, scale[3] = {kScale, kScale, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, 1);
    GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, 1);
    GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32643);
    std::vector<std::uint8_t> row(std::size_t(size) * 3);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c)
            for (int b = 0; b < 3; ++b) row[std::size_t(c) * 3 + b] = std::uint8_t(1 + (r * 3 + c * 5 + b * 71) % 255);
        if (TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0) < 0) return false;
    }
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
    return true;
}

// A closed ring of n vertices around (cx, cy) in pixels, its radius waving by a tenth.
shapefix::Points Wavy(double cx, double cy, double radius, int n) {
    shapefix::Points ring;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        const double r = radius * (1 + 0.1 * std::sin(7 * a));
        // Clockwise on the map, as a shapefile's outer ring runs; reversed for a hole.
        ring.push_back({kX0 + kScale * (cx + r * std::cos(a)), kY0 - kScale * (cy + r * std::sin(a))});
    }
    return ring;
}

double DifferingShare(const std::string& a, const std::string& b) {
    TIFF* ta = XTIFFOpen(a.c_str(), "r");
    TIFF* tb = XTIFFOpen(b.c_str(), "r");
    double share = -1;
    if (ta && tb && TIFFScanlineSize(ta) == TIFFScanlineSize(tb)) {
        std::uint32_t rows = 0, cols = 0;
        TIFFGetField(ta, TIFFTAG_IMAGELENGTH, &rows);
        TIFFGetField(ta, TIFFTAG_IMAGEWIDTH, &cols);
        std::vector<std::uint8_t> ra(TIFFScanlineSize(ta)), rb(TIFFScanlineSize(tb));
        std::uint64_t differ = 0;
        for (std::uint32_t r = 0; r < rows; ++r) {
            if (TIFFReadScanline(ta, ra.data(), r, 0) < 0 || TIFFReadScanline(tb, rb.data(), r, 0) < 0) break;
            for (std::uint32_t c = 0; c < cols; ++c) differ += std::memcmp(&ra[c * 3], &rb[c * 3], 3) != 0;
        }
        share = double(differ) / (double(rows) * cols);
    }
    if (ta) XTIFFClose(ta);
    if (tb) XTIFFClose(tb);
    return share;
}

}  // namespace

int main(int argc, char** argv) {
    TIFFSetWarningHandler(nullptr);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 500.0;
    const int size = std::max(64, int(std::sqrt(megabytes * 1024 * 1024 / 3)));
    const fs::path dir = fs::temp_directory_path() / "vantorel_poly_extract";
    fs::create_directories(dir);
    const std::string source = (dir / "source.tif").string();
    std::printf("poly_extract: %d x %d x 3 bytes (%.0f MB) in %s\n", size, size, double(size) * size * 3 / 1048576,
                dir.c_str());
    if (!WriteSource(source, size)) {
        std::printf("cannot write the source\n");
        return 1;
    }
    const double s = size;
    shapefix::ShpWriter shp(5);
    shapefix::Points hole = Wavy(s * 0.35, s * 0.4, s * 0.1, 200);
    std::reverse(hole.begin(), hole.end());
    shp.MultiPart(5, {Wavy(s * 0.35, s * 0.4, s * 0.3, 2000), hole});
    shp.MultiPart(5, {{{kX0 + kScale * s * 0.7, kY0 - kScale * s * 0.6},
                       {kX0 + kScale * s * 0.95, kY0 - kScale * s * 0.75},
                       {kX0 + kScale * s * 0.8, kY0 - kScale * s * 0.97},
                       {kX0 + kScale * s * 0.7, kY0 - kScale * s * 0.6}}});
    shapefix::DbfWriter table({{"ID", 'N', 4}});
    table.Record({"1"});
    table.Record({"2"});
    const std::string cut = shapefix::WriteLayer((dir / "cut").string(), shp, &table);
    const std::string ours = (dir / "ours.tif").string(), gdal = (dir / "gdal.tif").string();
    const double mb = double(size) * size * 3 / 1048576;

    std::fflush(stdout);  // nothing printed so far may be printed again by a child
    const bench::Run run = bench::InChild([&] {
        BenchUi ui;
        ui.output = ours;
        platform::setUserInterface(&ui);
        CShape layer;
        if (layer.LoadFileObjects(cut) != 1) return false;
        layer.m_strImagePath = source;
        layer.ExtractImage();
        return fs::exists(ours);
    });
    bench::Report("shape layer extraction", mb, run);
    std::fflush(stdout);
    fs::remove(gdal);
    const bench::Run warp = bench::Command({"gdalwarp", "-q", "-cutline", cut, "-dstnodata", "0", "-wo",
                                            "NUM_THREADS=1", "-of", "GTiff", source, gdal});
    bench::Report("gdalwarp -cutline -dstnodata 0", mb, warp);
    if (run.ok && warp.ok) std::printf("  pixels that differ (on polygon edges): %.4f %%\n", 100 * DifferingShare(ours, gdal));
    fs::remove_all(dir);
    return run.ok ? 0 : 1;
}
