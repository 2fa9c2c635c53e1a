#pragma once
// What the image view and the overview do alike over their own rows: render pixels
// through the look-up tables and brightness/contrast, read a preview pixel, hand a
// stretch its rows, paint the stretched rows back and mount a look-up table.
#include "tessmark/core/DisplayLut.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/TessmarkStretch.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;
namespace platform {
class IMessageWindow;
}

namespace tessmark::app {

// A stored level after contrast and brightness, clamped to 0..255.
inline std::uint8_t AdjustLevel(std::uint8_t v, float contrast, float brightness) {
    const float scaled = static_cast<float>(v) * contrast + brightness;
    if (!(scaled > 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::min(255, static_cast<int>(scaled)));
}

// A new bitmap of rows x cols (at least 1 x 1) in the background colour, each pixel
// pixel(r, c) through the tables (when given) and brightness/contrast; the image's
// progress steps a row at a time for band-separate files.
template <class PixelFn>
QImage RenderDisplay(IImageFile& image, int rows, int cols, const QColor& background, const DisplayLut* lut,
                     float contrast, float brightness, PixelFn pixel) {
    QImage bitmap(std::max(cols, 1), std::max(rows, 1), QImage::Format_RGB32);
    bitmap.fill(background);
    for (int r = 0; r < rows; ++r) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(r));
        for (int c = 0; c < cols; ++c) {
            std::array<std::uint8_t, 3> rgb = pixel(r, c);
            if (lut) rgb = {(*lut)[0][rgb[0]], (*lut)[1][rgb[1]], (*lut)[2][rgb[2]]};
            line[c] = qRgb(AdjustLevel(rgb[0], contrast, brightness), AdjustLevel(rgb[1], contrast, brightness),
                           AdjustLevel(rgb[2], contrast, brightness));
        }
        auto& progress = image.m_progress;
        if (!image.PixelInterleaved() && progress.Exists() && progress.m_percent <= 99) {
            progress.SetPos(progress.m_percent);
            ++progress.m_percent;
        }
    }
    return bitmap;
}

// Pixel (r, c) of interleaved rows; none when it lies outside them.
std::optional<std::array<std::uint8_t, 3>> RowPixel(const ByteRows& rows, int r, int c);

// Copies rows x cols of source into work and points the stretch at them (the row
// pointer lists are kept by the caller, as the stretch only borrows them).
void LinkStretchRows(CHistoWorking& histo, const ByteRows& source, ByteRows& work, int rows, int cols,
                     std::vector<const std::uint8_t*>& srcRows, std::vector<std::uint8_t*>& dstRows);

// Gives the stretch its document, title, table file and sheet, and opens the sheet.
void OpenStretchSheet(CHistoWorking& histo, StretchDocState& doc, const std::string& title,
                      const std::string& lutFile, std::function<void()> onStretched,
                      platform::IMessageWindow* owner, QWidget* parent);

// The stretched rows into the bitmap, as far as both reach.
void PaintWorkRows(QImage& bitmap, const ByteRows& work, int rows, int cols);

// Mount Lut: asks for a ".lut" file and reads it into the state's tables; false when
// none was chosen or it could not be read.
bool ChooseAndMountLut(TessmarkState& state);

}  // namespace tessmark::app
