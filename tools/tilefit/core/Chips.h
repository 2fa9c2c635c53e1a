#pragma once
// The two 128 x 128 colour chips Tilefit compares: the raw chip cut from the scene's
// band files around a candidate, the reference chip from the library; their zoom
// windows, contrast and the accept arithmetic in window pixels.
#include "tools/tilefit/core/ProductImage.h"

#include <array>
#include <cstdint>
#include <string>

namespace tilefit {

constexpr int kChipSize = 128;
constexpr int kChipBytes = kChipSize * kChipSize * 3;  // 49,152
constexpr int kMaxZoom = 128;

// Where the chips are painted in the window, and their fixed points.
constexpr int kRawChipLeft = 425, kRawChipTop = 50;
constexpr int kReferenceChipLeft = 425, kReferenceChipTop = 322;
constexpr int kRawCursorX = 489, kRawCursorY = 114;
constexpr int kReferenceMarkX = 489, kReferenceMarkY = 386;

// Planes 0, 1, 2 of 128 x 128 bytes, row by row.
using ChipPlanes = std::array<std::array<std::uint8_t, kChipSize * kChipSize>, 3>;

struct ChipRead {
    ChipPlanes planes{};  // black when the chip could not be read
    std::string message;  // empty when it was read
};

// A chip file: exactly 128 rows of 128 pixels of three bytes (planes 0, 1, 2).
ChipPlanes ParseReferenceChip(std::span<const char> bytes);
ChipRead ReadReferenceChip(const std::string& path);

// The 128 x 128 samples of the band files IMAGERY2..4 around (pixel, line): columns
// pixel - 64 .. pixel + 63 and lines line - 64 .. line + 63. Samples outside the scene
// stay black.
ChipRead ReadRawChip(const ProductImage& image, int pixel, int line);

enum class Contrast { None = 0, Linear = 1, Equal = 2 };

// A chip's zoom: factor 1, 2, 4 ... 128, the origin of the visible source window
// and the centre it is taken about.
struct ChipZoom {
    int factor = 1;
    int ox = 0, oy = 0;
    int cx = kChipSize / 2, cy = kChipSize / 2;
};

// Z+ and Z-: false (nothing changed) at the limits. The centre is `centre` (chip
// pixels) while the factor is 1, otherwise the previous one.
bool ZoomIn(ChipZoom& zoom, int centreX, int centreY);
bool ZoomOut(ChipZoom& zoom);

// The display copy: the zoom window with every source pixel repeated factor x factor
// times, then the contrast of the mode applied to each plane of what is shown.
ChipPlanes RenderChip(const ChipPlanes& source, const ChipZoom& zoom, Contrast contrast);

// The chip pixel under a raw chip cursor at window point (x, y):
// (x - 425) / factor + ox, (y - 50) / factor + oy.
struct ChipPoint {
    int x = 0, y = 0;
};
ChipPoint CursorToChip(int x, int y, const ChipZoom& zoom);

// The raw position an accept gives from the position the list shows (ShownPixel):
// that position - 64 + the chip pixel under the cursor.
ChipPoint AcceptPosition(int shownPixel, int shownLine, int cursorX, int cursorY, const ChipZoom& zoom);

}  // namespace tilefit
