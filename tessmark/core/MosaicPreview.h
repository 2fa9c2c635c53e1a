#pragma once
// The mosaic preview: what registration would burn into the master inside the
// registration area, painted over the master's display. It maps and samples through
// the same mapping, area and source reader as registration, so what the preview
// shows is what registration writes.
#include "tessmark/core/ImageFile.h"

#include <array>
#include <cstdint>
#include <functional>

namespace tessmark {

enum PreviewTarget : int { PREVIEW_IMAGE = 0, PREVIEW_OVERVIEW = 1 };

// The sampled pixel: its samples, the bands in order side by side.
using PreviewPick = std::function<std::array<std::uint8_t, 3>(const std::uint8_t* pixel)>;
// The master's own display pixel at a display row and column.
using PreviewOwn = std::function<std::array<std::uint8_t, 3>(int row, int col)>;

// For every display pixel of the master's target: inside the registration area and
// mapped into `other`, `pick` of the source pixel; otherwise `own`. `out` becomes rows
// of red, green, blue per pixel. False when `other` cannot be read as registration
// reads it, or a source line cannot be read.
bool PaintPreview(const IImageFile& master, int target, IImageFile& other, const PreviewPick& pick,
                  const PreviewOwn& own, ByteRows& out);

// A sample of `bytes` bytes (1, 2 or 4: unsigned integers, 4 read as a real) as a
// display byte: 8-bit samples as they are, 16-bit ones by their high byte, reals
// held to 0 .. 255.
std::uint8_t SampleHighByte(const std::uint8_t* sample, int bytes);

}  // namespace tessmark
