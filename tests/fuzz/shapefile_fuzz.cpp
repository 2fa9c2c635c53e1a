// Shapefiles: the index and record readers, then a drawing and a query of the layer.
// The input is the index file's length (4 bytes), the index (".shx") and the main
// file (".shp").
// links: skyloom_vector
#include "FuzzSupport.h"

#include "skyloom/vector/Layers.h"
#include "skyloom/vector/ShpHandle.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// Pack lays a seed out as the fuzzer reads it: the index length in four little-endian bytes, the
// index, then the main file.
std::string Pack(const shapefix::ShpWriter& w) {
    const std::string shx = w.Shx();
    std::string bytes;
    shapefix::PutLE32(bytes, static_cast<std::int32_t>(shx.size()));
    return bytes + shx + w.Shp();
}

void MakeSeeds(fuzz::Seeds& seeds) {
    const shapefix::Points ring = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const shapefix::Points hole = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
    shapefix::ShpWriter points(1);
    points.Point(1, 2);
    points.Point(5, 6);
    points.Null();
    seeds.Add("points", Pack(points));
    shapefix::ShpWriter polygons(5);
    polygons.MultiPart(5, {ring, hole});
    polygons.MultiPart(5, {{{20, 20}, {30, 20}, {30, 30}, {20, 20}}});
    seeds.Add("polygons", Pack(polygons));
    shapefix::ShpWriter lines(3);
    lines.MultiPart(3, {{{0, 0}, {5, 5}}, {{6, 6}, {9, 1}}});
    seeds.Add("lines", Pack(lines));
    shapefix::ShpWriter zm(15);
    zm.MultiPart(15, {ring}, true);
    zm.MultiPart(31, {ring, hole}, true, {2, 3});
    zm.MultiPoint(18, {{1, 1}, {2, 2}}, true);
    zm.Point(11, 1, 2, 3, true, 4);
    seeds.Add("z_and_m", Pack(zm));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The static application lives for the whole process, and QPainter drawing needs it. The
    // offscreen platform is set just before; the 0 keeps any value already set.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The index length is clamped to the bytes left. A length past the end gives the index all of
    // them and leaves the main file empty.
    const std::size_t indexSize = std::min<std::size_t>(fuzz::Take(data, size, 4), size);
    fuzz::WriteInput("input.shx", data, indexSize);
    const std::string path = fuzz::WriteInput("input.shp", data + indexSize, size - indexSize);
    // The handle's own readers run over every record and its box before the layer is built.
    if (auto h = CShpHandle::Open(path, "rb")) {
        for (int i = 0; i < h->m_nRecords; ++i) {
            double box[4];
            h->ReadObject(i);
            h->ReadBox(i, box[0], box[1], box[2], box[3]);
        }
    }
    CLayers layers;
    if (!layers.AddLayer(path)) return 0;
    CShpHandle& shp = *layers.m_pLayers[0]->m_pShp;
    layers.m_nViewWidth = layers.m_nViewHeight = 64;
    // The view's origin is the upper-left of the layer's bounds. The pixel sizes spread the bounds
    // over 64 pixels; for example, x bounds 0 to 30 give 0.46875.
    layers.m_dOriginX = shp.m_minBound[0];
    layers.m_dOriginY = shp.m_maxBound[1];
    layers.m_dSpanX = layers.m_dSpanY = 64;
    layers.m_dPixelSizeX = (shp.m_maxBound[0] - shp.m_minBound[0]) / 64;
    layers.m_dPixelSizeY = (shp.m_maxBound[1] - shp.m_minBound[1]) / 64;
    CShape& layer = *layers.m_pLayers[0];
    layer.m_bQueryMode = 1;
    // The query runs at the centre pixel of the 64 × 64 view.
    layer.QueryAt(32, 32);
    // Each symbol from kSquare to kIcon is drawn once. Colour by scheme alternates with the
    // symbol's parity.
    for (int symbol = CShape::kSquare; symbol <= CShape::kIcon; ++symbol) {
        layer.m_nSymbol = symbol;
        layer.m_areaStyle.m_bColorByScheme = symbol % 2;
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter dc(&image);
        layers.DrawLayers(dc);
    }
    return 0;
}
