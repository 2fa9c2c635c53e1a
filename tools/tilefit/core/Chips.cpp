/*
 * Reads the two 128 x 128 three-plane chips and prepares them for display. ReadReferenceChip loads
 * a library chip file, and ParseReferenceChip splits its interleaved bytes into planes;
 * ReadRawChip cuts a block of the same size from the scene's band files 2 to 4 around a candidate.
 * ZoomIn and ZoomOut keep a ChipZoom's factor and window origin consistent with each other.
 * RenderChip draws through that window with the chosen contrast, and CursorToChip and
 * AcceptPosition map window cursor points back through the same zoom to chip and scene positions.
 */
#include "tools/tilefit/core/Chips.h"

#include "skyloom/products/ProductFiles.h"
#include "tools/tilefit/core/Contrast.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tilefit {

ChipPlanes ParseReferenceChip(std::span<const char> bytes) {
    ChipPlanes planes{};
    // Bytes come three to a pixel. A short span fills only its first size / 3 pixels and leaves
    // the rest zero, and bytes past 49,152 are ignored.
    const std::size_t pixels = std::min<std::size_t>(bytes.size() / 3, std::size_t(kChipSize) * kChipSize);
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t p = 0; p < 3; ++p) planes[p][i] = std::uint8_t(bytes[3 * i + p]);
    return planes;
}

ChipRead ReadReferenceChip(const std::string& path) {
    ChipRead read;
    // At most kChipBytes are read from the start, so a longer file is accepted and only its first
    // chip is used.
    const auto bytes = products::ReadFileBytes(path, 0, kChipBytes);
    if (!bytes) {
        read.message = CannotRead("Chip File", path);
    } else if (bytes->size() < std::size_t(kChipBytes)) {
        read.message = "Chip File " + path + " holds " + std::to_string(bytes->size()) +
                       " bytes: a chip of 128 x 128 colour pixels takes 49152";
    } else {
        read.planes = ParseReferenceChip(*bytes);
    }
    return read;
}

ChipRead ReadRawChip(const ProductImage& image, int pixel, int line) {
    ChipRead read;
    const auto& d = image.descriptor;
    std::array<products::FilePtr, 3> files;
    for (int b = 0; b < 3; ++b) {
        // Plane b comes from IMAGERY(b + 2), so plane 0 is IMAGERY2. FindBandFile also requires
        // each file to hold every line record.
        BandFile band = FindBandFile(image, b + 2);
        if (band.message.empty()) files[std::size_t(b)] = products::OpenForReading(band.path);
        if (!band.message.empty() || !files[std::size_t(b)]) {
            read.message = band.message.empty() ? CannotRead("Band File", band.path) : band.message;
            return read;
        }
    }
    // Samples are taken from the record at prefix + c for c up to pixels - 1, so a row's samples
    // must fit inside one record.
    if (std::int64_t(d.prefix) + d.pixels > d.recordLength) {
        read.message = "The records of " + image.path + " are shorter than its descriptor says";
        return read;
    }
    // Chip column k holds scene column pixel - 64 + k; for pixel 100, chip columns 0..127 are
    // scene columns 36..163. c0 and c1 clip this to scene columns. A chip lying wholly left or
    // right of the scene has c0 >= c1, so no row is read and the chip stays black with no message.
    const std::int64_t firstCol = std::int64_t(pixel) - kChipSize / 2, firstLine = std::int64_t(line) - kChipSize / 2;
    const std::int64_t c0 = std::max<std::int64_t>(0, firstCol), c1 = std::min<std::int64_t>(d.pixels, firstCol + kChipSize);
    std::vector<std::uint8_t> record(std::size_t(d.recordLength));
    for (int r = 0; r < kChipSize && c0 < c1; ++r) {
        const std::int64_t l = firstLine + r;
        // Rows above or below the scene are skipped and stay black.
        if (l < 0 || l >= d.lines) continue;
        for (int b = 0; b < 3; ++b) {
            std::FILE* fp = files[std::size_t(b)].get();
            // Each line is one record after the fixed descriptor. The 64-bit product keeps large
            // scenes from overflowing before the seek.
            const std::uint64_t at = std::uint64_t(products::kDescriptorLength) + std::uint64_t(l) * std::uint64_t(d.recordLength);
            if (fseeko(fp, off_t(at), SEEK_SET) != 0 || std::fread(record.data(), 1, record.size(), fp) != record.size()) {
                // A failed read clears the rows copied so far, so a partly filled chip is never
                // returned.
                read.planes = {};
                read.message = "Band File IMAGERY" + std::to_string(b + 2) + ".T-3 cannot be read in " + image.folder;
                return read;
            }
            for (std::int64_t c = c0; c < c1; ++c)
                read.planes[std::size_t(b)][std::size_t(r) * kChipSize + std::size_t(c - firstCol)] =
                    record[std::size_t(d.prefix + c)];
        }
    }
    return read;
}

namespace {

// The window of 128 / factor pixels about the centre, kept within the chip.
void PlaceWindow(ChipZoom& zoom) {
    // With factor 4 the window is 32 pixels wide; a centre of (10, 100) gives an origin of (0,
    // 84), because 10 - 16 clamps to 0 and 84 lies within 0..96.
    const int width = kChipSize / zoom.factor;
    zoom.ox = std::clamp(zoom.cx - width / 2, 0, kChipSize - width);
    zoom.oy = std::clamp(zoom.cy - width / 2, 0, kChipSize - width);
}

}  // namespace

bool ZoomIn(ChipZoom& zoom, int centreX, int centreY) {
    if (zoom.factor >= kMaxZoom) return false;
    // The centre is taken only on the first step in. Later steps zoom about the same centre, so
    // pressing Z+ again does not follow the cursor.
    if (zoom.factor == 1) zoom.cx = centreX, zoom.cy = centreY;
    zoom.factor *= 2;
    PlaceWindow(zoom);
    return true;
}

bool ZoomOut(ChipZoom& zoom) {
    if (zoom.factor <= 1) return false;
    // Returning to factor 1 makes the window 128 wide, so both origins clamp to 0.
    zoom.factor /= 2;
    PlaceWindow(zoom);
    return true;
}

ChipPlanes RenderChip(const ChipPlanes& source, const ChipZoom& zoom, Contrast contrast) {
    ChipPlanes out{};
    // The factor is clamped so the division stays defined and stays within 1..128 even for a zoom
    // built by hand.
    const int f = std::clamp(zoom.factor, 1, kMaxZoom);
    for (std::size_t p = 0; p < 3; ++p) {
        for (int r = 0; r < kChipSize; ++r)
            for (int c = 0; c < kChipSize; ++c) {
                // Output pixel (r, c) takes source pixel (oy + r / f, ox + c / f), so each source
                // pixel fills an f x f block.
                const int sr = std::clamp(zoom.oy + r / f, 0, kChipSize - 1), sc = std::clamp(zoom.ox + c / f, 0, kChipSize - 1);
                out[p][std::size_t(r) * kChipSize + std::size_t(c)] = source[p][std::size_t(sr) * kChipSize + std::size_t(sc)];
            }
        // Contrast is computed on the zoomed copy, so the stretch or equalisation follows only the
        // levels visible in the window.
        if (contrast == Contrast::Linear) StretchPlane(out[p]);
        if (contrast == Contrast::Equal) EqualizePlane(out[p]);
    }
    return out;
}

ChipPoint CursorToChip(int x, int y, const ChipZoom& zoom) {
    const int f = std::max(zoom.factor, 1);
    // For factor 2, ox 32 and cursor x 489: (489 - 425) / 2 + 32 = 64.
    return {(x - kRawChipLeft) / f + zoom.ox, (y - kRawChipTop) / f + zoom.oy};
}

ChipPoint AcceptPosition(int shownPixel, int shownLine, int cursorX, int cursorY, const ChipZoom& zoom) {
    const ChipPoint d = CursorToChip(cursorX, cursorY, zoom);
    auto move = [](int shown, int by) {
        // The shown position is the chip centre, chip pixel 64. With shown pixel 172 and chip x 67
        // the result is 175. The value is widened to 64 bits and clamped so that extreme inputs
        // cannot overflow an int.
        return int(std::clamp<std::int64_t>(std::int64_t(shown) - kChipSize / 2 + by, INT32_MIN, INT32_MAX));
    };
    return {move(shownPixel, d.x), move(shownLine, d.y)};
}

}  // namespace tilefit
