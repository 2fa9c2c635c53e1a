#pragma once
// A shape layer over a 100 x 100 display whose world window is x 0 .. 100,
// y -100 .. 0, so the world point (c, -r) lands on display pixel (c, r).
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace drawtest {

// World points of display pixels.
inline shapefix::Points Px(std::initializer_list<std::pair<int, int>> pixels) {
    shapefix::Points out;
    for (auto [c, r] : pixels) out.push_back({double(c), -double(r)});
    return out;
}

// A closed square ring from (c, r) with the given side, in display pixels.
inline shapefix::Points SquareRing(int c, int r, int side) {
    return Px({{c, r}, {c + side, r}, {c + side, r + side}, {c, r + side}, {c, r}});
}

class LayerDrawing : public ::testing::Test {
protected:
    std::unique_ptr<CShape> Load(const shapefix::ShpWriter& w, const shapefix::DbfWriter* table = nullptr,
                                 const LayerVariant& variant = LayerVariant::Skyloom()) {
        const std::string path = shapefix::WriteLayer(dir.file("layer" + std::to_string(++m_count)), w, table);
        auto layer = std::make_unique<CShape>(variant);
        EXPECT_EQ(layer->LoadFileObjects(path), 1);
        layer->m_nViewWidth = layer->m_nViewHeight = 100;
        layer->m_viewExtent.xmin = 0;
        layer->m_viewExtent.xmax = 100;
        layer->m_viewExtent.ymin = -100;
        layer->m_viewExtent.ymax = 0;
        layer->m_areaStyle.m_crOutline = platform::RGB(255, 0, 0);
        layer->m_areaStyle.m_crFill = platform::RGB(0, 255, 0);
        ui.messages.clear();  // a layer without a table says so
        return layer;
    }

    QImage Render(CShape& layer, int* result = nullptr) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter dc(&image);
        const int r = layer.Draw(dc);
        if (result) *result = r;
        return image;
    }

    static QRgb Rgb(platform::COLORREF c) {
        return qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;

private:
    int m_count = 0;
};

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;

}  // namespace drawtest
