// Vector layers: reading every record of a polygon shapefile and drawing the layer
// once at 700 x 700, each beside GDAL on the same file (ogrinfo -al -q reads every
// feature; gdal_rasterize -ts 700 700 burns every polygon). The shapefile is made by
// ogr2ogr from a generated WKT table in a fresh folder under /tmp, removed at the end.
//
//   bench_shape_draw [polygons]     (default 50000)
// links: skyloom_vector
#include "skyloom/vector/DbfHandle.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/ShpHandle.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times f on the steady clock; when f waits on a child through std::system, the child's start-up
// and exit count too.
double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Hexagons in a square grid, every fourth with a hole, with a name and a number.
void WriteTable(const std::string& path, int count) {
    std::ofstream out(path);
    out.precision(12);
    out << "WKT,NAME,AREA\n";
    // The grid is as near square as the count allows: 50000 polygons give side 224, so 224 columns
    // and 224 rows, the last one only partly filled.
    const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        // Centres are 100 m apart and the outer radius is 45 m, so neighbouring hexagons never
        // touch.
        const double cx = 500000 + 100.0 * (i % side), cy = 4000000 + 100.0 * (i / side);
        auto ring = [&](double r) {
            out << '(';
            // k runs to 6 and k % 6 folds the seventh vertex back onto the first, closing the ring
            // as WKT requires.
            for (int k = 0; k <= 6; ++k) {
                const double a = (k % 6) * M_PI / 3;
                out << (k ? "," : "") << cx + r * std::cos(a) << ' ' << cy + r * std::sin(a);
            }
            out << ')';
        };
        out << "\"POLYGON (";
        ring(45);
        // Records 0, 4, 8 and so on get a second ring of radius 15 m, a hole inside the outer one.
        if (i % 4 == 0) {
            out << ',';
            ring(15);
        }
        // The geometry is quoted because WKT holds commas; AREA cycles through 0, 1.5, …, 144.
        out << ")\",cell" << i << ',' << (i % 97) * 1.5 << '\n';
    }
}

// Output is thrown away so the timed tools do not spend time writing to the terminal; the result
// is std::system's status, nonzero when the command fails.
int Run(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform that is already set; offscreen lets the painter work
    // without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;
    const fs::path dir = fs::temp_directory_path() / ("shape_draw_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string csv = (dir / "cells.csv").string(), shp = (dir / "cells.shp").string();
    WriteTable(csv, count);
    // AUTODETECT_TYPE lets AREA be read as a number, and KEEP_GEOM_COLUMNS=NO keeps the WKT text
    // out of the attribute table.
    if (Run("ogr2ogr -f 'ESRI Shapefile' " + shp + " " + csv +
            " -oo AUTODETECT_TYPE=YES -oo KEEP_GEOM_COLUMNS=NO -nlt POLYGON") != 0) {
        std::fprintf(stderr, "ogr2ogr failed: is gdal-bin installed?\n");
        fs::remove_all(dir);
        return 1;
    }
    std::printf("%d polygons, %.1f MB of shapefile\n", count, fs::file_size(shp) / 1e6);

    long long vertices = 0;
    const double ours = Seconds([&] {
        auto h = CShpHandle::Open(shp, "rb");
        auto table = CDbfHandle::Open(shp, "rb");
        // Vertices are summed and printed so the reads have a visible result; a null shape handle
        // skips the loop, and a null table skips only the attribute reads.
        for (int i = 0; h && i < h->m_nRecords; ++i) {
            if (auto r = h->ReadObject(i)) vertices += r->vertexCount;
            if (table) table->ReadString(i, 0);
        }
    });
    const double ogrinfo = Seconds([&] { Run("ogrinfo -al -q " + shp); });
    std::printf("read every record:     %8.3f s   ogrinfo -al -q:                %8.3f s   (%lld vertices)\n", ours,
                ogrinfo, vertices);

    CLayers layers(LayerVariant::Tessmark());
    if (!layers.AddLayer(shp)) return 1;
    const CShpHandle& h = *layers.m_pLayers[0]->m_pShp;
    // The view starts at the upper-left corner of the layer bounds and spreads them over 700
    // pixels: with 50000 polygons x runs from 499955 to 522345, about 32 m a pixel.
    layers.m_dOriginX = h.m_minBound[0];
    layers.m_dOriginY = h.m_maxBound[1];
    layers.m_dSpanX = layers.m_dSpanY = 700;
    layers.m_dPixelSizeX = (h.m_maxBound[0] - h.m_minBound[0]) / 700;
    layers.m_dPixelSizeY = (h.m_maxBound[1] - h.m_minBound[1]) / 700;
    layers.m_pLayers[0]->m_areaStyle.m_nFillStyle = 7;
    QImage image(700, 700, QImage::Format_RGB32);
    // The image is cleared before the timer starts, so only drawing is measured.
    image.fill(Qt::black);
    const double draw = Seconds([&] {
        // The painter lives inside the timed lambda, so its end is timed as well.
        QPainter dc(&image);
        layers.DrawLayers(dc);
    });
    const std::string tif = (dir / "burnt.tif").string();
    const double rasterize =
        Seconds([&] { Run("gdal_rasterize -burn 255 -ot Byte -ts 700 700 " + shp + " " + tif); });
    std::printf("draw at 700 x 700:     %8.3f s   gdal_rasterize -ts 700 700:    %8.3f s\n", draw, rasterize);
    fs::remove_all(dir);
    return 0;
}
