/*
 * Loads what the classifier shows of a scene into a Buffer. LoadDisplayBlock opens the TIFF and
 * lets the raster core's row walker hand over only the displayed rows; DisplayRowCopier writes
 * their displayed columns into the BMP block, and 16-bit results are scaled afterwards.
 * LoadFullResBlock reads a window of full-resolution rows through a SceneRows reader, as made by
 * RowsOf, into the FR block. FullResBox maps a corner on the display to the block of scene pixels
 * under it.
 */
#include "SceneDisplay.h"

#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include <algorithm>
#include <vector>

namespace classifier {

namespace {

// Copies the displayed columns of one scanline into the BMP block, band by band.
class DisplayRowCopier {
public:
    DisplayRowCopier(Buffer& buffer, const raster::TiffLayout& layout, std::uint8_t step, std::uint32_t width)
        : m_buffer(buffer), m_layout(layout), m_step(step), m_width(width), m_values(buffer.m_values, 0) {}

    // The BMP cursor only moves forward, so each plane is one pass over the whole block: on a new
    // plane the walk restarts at the block's head, and a plane's rows must arrive top to bottom.
    void Copy(int plane, const std::uint8_t* samples) {
        if (plane != m_plane) {
            m_buffer.GetBufferAddressBMP();
            m_plane = plane;
        }
        const bool wide = m_layout.bits == 16;
        const int perPixel = m_layout.Separate() ? 1 : m_layout.bands;
        const int first = m_layout.Separate() ? plane : 0;
        // Bands beyond the buffer's value count are dropped: four interleaved bands into three
        // values copy three, and plane 3 of a band-separate file copies none, though the cursor
        // still moves.
        const int bands = std::min<int>(perPixel, int(m_values.size()) - first);
        for (std::uint32_t x = 0; x < m_width; ++x) {
            // With step 3 and 4 interleaved bands, display column x = 5 starts at sample 5 * 3 * 4
            // = 60.
            const std::size_t at = std::size_t(DisplayedColumn(x, m_step)) * perPixel;
            // The pixel's current values are read first, so bands written by earlier planes
            // survive.
            m_buffer.GetValBMP(m_values.data());
            for (int b = 0; b < bands; ++b) {
                const unsigned v = wide ? raster::LoadSample<std::uint16_t>(samples, at + b) : samples[at + b];
                m_values[first + b] = static_cast<unsigned short>(v);
                m_max = std::max<std::uint32_t>(m_max, v);
            }
            m_buffer.SetValBMP(m_values.data());
            m_buffer.MoveBMP();
        }
    }
    std::uint32_t Max() const { return m_max; }

private:
    Buffer& m_buffer;
    const raster::TiffLayout& m_layout;
    std::uint8_t m_step;
    std::uint32_t m_width;
    std::vector<unsigned short> m_values;
    int m_plane = -1;
    std::uint32_t m_max = 0;
};

// 16-bit values to 0..255 over the largest one, as the buffer's own scaling does.
void ScaleBlock(Buffer& buffer, std::uint64_t pixels, std::uint32_t max) {
    std::vector<unsigned short> v(buffer.m_values, 0);
    buffer.GetBufferAddressBMP();
    for (std::uint64_t i = 0; i < pixels; ++i) {
        buffer.GetValBMP(v.data());
        // The product is taken in 32 bits, so 65535 * 255 cannot wrap; with max 1000 a value of
        // 500 becomes 127, and a max of 0 makes every value 0.
        for (auto& value : v) value = max ? static_cast<unsigned short>(std::uint32_t(value) * 255u / max) : 0;
        buffer.SetValBMP(v.data());
        buffer.MoveBMP();
    }
}

}  // namespace

DisplayLoad LoadDisplayBlock(const std::string& path, std::uint8_t step, Buffer& buffer,
                             platform::IProgress* progress) {
    DisplayLoad load;
    if (step == 0 || buffer.m_values == 0) return load;
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) return load;
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
    if (layout.bits != 8 && layout.bits != 16) return load;
    const DisplaySize size = DisplaySizeOf(layout.cols, layout.rows, step);
    // The block is allocated even when empty, so a scene smaller than one step leaves a block of
    // zero size and counts as read.
    buffer.AllocBMP(static_cast<unsigned long>(size.Pixels() * buffer.m_values));
    if (size.Pixels() == 0) {
        load.read = true;
        return load;
    }
    DisplayRowCopier copier(buffer, layout, step, size.width);
    const std::uint64_t total = std::uint64_t(size.height) * layout.Planes();
    // Rows shown are the last of each step: with step 3 these are rows 2, 5, 8 and so on; 100 rows
    // give height 33, so row 98 (32 * 3 + 2) is the last taken and row 99 is not.
    const auto need = [&](std::uint32_t r) { return r % step == std::uint32_t(step - 1) && r / step < size.height; };
    const auto visit = [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
        copier.Copy(plane, samples);
        ++load.rowsRead;
        // Progress runs plane after plane: with height 33 and 3 planes, plane 1 at row 2 gives (33
        // + 0) * 100 / 99 = 33.
        if (progress) progress->SetPos(int(std::uint64_t(plane * size.height + r / step) * 100 / total));
        return true;
    };
    const raster::RowsResult result = raster::VisitTiffRows(tif.get(), layout, need, visit, false);
    // A read error still counts as a walked scene; only the flag and the library's last message
    // tell it apart.
    load.read = result == raster::RowsResult::Done || result == raster::RowsResult::ReadError;
    load.readError = result == raster::RowsResult::ReadError;
    if (load.readError) load.reason = raster::LastTiffMessage();
    load.maxValue = copier.Max();
    // m_max keeps the raw largest value, taken before ScaleBlock maps it to 255.
    buffer.m_max = load.maxValue;
    if (layout.bits == 16) ScaleBlock(buffer, size.Pixels(), load.maxValue);
    return load;
}

// With length 1000, step 3 and a block of 256, the display has 333 pixels and the box 85; a block
// of 2 still gets 1, and a scene shorter than one step gets 0.
std::uint32_t FullResBox::BoxLength(std::uint32_t block, std::uint32_t length) const {
    const std::uint32_t displayed = length / m_step;
    return std::min(std::max(std::min(block, length) / m_step, 1u), displayed);
}

std::int64_t FullResBox::Place(std::int64_t at, std::uint32_t block, std::uint32_t length) const {
    // For that example the last corner is 333 - 85 = 248, so a corner of 300 becomes 248 and -5
    // becomes 0.
    const std::int64_t last = std::int64_t(length / m_step) - BoxLength(block, length);
    return std::clamp<std::int64_t>(at, 0, std::max<std::int64_t>(last, 0));
}

std::uint32_t FullResBox::First(std::int64_t at, std::uint32_t block, std::uint32_t length) const {
    const std::uint32_t end = length - std::min(block, length);  // the last block's first pixel
    const std::int64_t place = Place(at, block, length);
    // At the last place the block ends with the scene: with length 1001, block 256 and step 3,
    // corner 248 gives 745, not 744, so the column left over by 1001 % 3 is in the block.
    if (place == std::int64_t(length / m_step) - BoxLength(block, length)) return end;
    // Elsewhere the block starts under the corner (corner 100 gives column 300), never past the
    // last block's start.
    return static_cast<std::uint32_t>(std::min<std::int64_t>(place * m_step, end));
}

bool FullResBox::Fits(std::int64_t x, std::int64_t y, std::uint32_t blockWidth, std::uint32_t blockHeight) const {
    // Unlike BlockAt, nothing is moved here: a block larger than the scene, a negative corner or a
    // box running off the display answers false.
    return blockWidth <= m_columns && blockHeight <= m_rows && x >= 0 && y >= 0 &&
           x + BoxLength(blockWidth, m_columns) <= m_columns / m_step &&
           y + BoxLength(blockHeight, m_rows) <= m_rows / m_step;
}

FullResBlock FullResBox::BlockAt(std::int64_t x, std::int64_t y, std::uint32_t blockWidth,
                                 std::uint32_t blockHeight) const {
    const DisplaySize size = BlockSize(blockWidth, blockHeight);
    return {First(x, blockWidth, m_columns), First(y, blockHeight, m_rows), size.width, size.height};
}

void ChannelStatistics::Clip(std::uint64_t threshold) {
    if (minimum == 0) minimum = 1;
    if (maximum == 0) maximum = 1;
    minimum = ClipMinimum(histogram, minimum, threshold);
    maximum = ClipMaximum(histogram, maximum, threshold);
}

SceneRows RowsOf(CGeoTiffFile& file) {
    SceneRows rows;
    rows.columns = file.m_columns;
    rows.rows = file.m_rows;
    rows.bands = file.m_samplesPerPixel;
    rows.planes = std::max<int>(file.m_planeCount, 1);
    // The reader holds the file by reference, so the file must outlive the returned rows; it picks
    // the plane through m_currentSample before each ReadLine, so reads of one file must not
    // interleave.
    rows.read = [&file](int plane, std::uint32_t row, void* line) {
        file.m_currentSample = static_cast<std::uint8_t>(plane);
        file.ReadLine(line, row);
    };
    return rows;
}

std::uint32_t LoadFullResBlock(const SceneRows& scene, Buffer& buffer, std::uint32_t c0, std::uint32_t r0,
                               std::uint32_t width, std::uint32_t height) {
    const int bands = scene.bands;
    const int planes = std::max(scene.planes, 1);
    // With no bands or no reader nothing is loaded and 1 is returned, as for an all-zero block.
    if (bands <= 0 || !scene.read) return buffer.m_maxFR = 1;
    buffer.m_values = static_cast<std::uint8_t>(bands);
    buffer.m_lineCount = static_cast<std::uint8_t>(planes);
    buffer.DeleteFR();
    buffer.AllocFR(std::max<unsigned long>(1, static_cast<unsigned long>(std::uint64_t(width) * height * bands)));
    // One line buffer per plane: a band-separate plane holds one sample per column, an interleaved
    // line all bands of each column.
    buffer.Alloc(planes > 1 ? scene.columns : std::size_t(scene.columns) * bands);
    // Offset of a column in its line: one plane gives the band count (column 10 of 3 bands at 30),
    // a plane per band gives 1 (column 10 at 10).
    const unsigned long stride = static_cast<unsigned long>(bands - planes + 1);
    std::vector<unsigned short> v(bands, 0);
    std::uint32_t max = 0;
    buffer.GetBufferAddressFR();
    for (std::uint32_t i = 0; i < height; ++i) {
        const std::uint64_t row = std::uint64_t(r0) + i;
        const bool rowInside = row < scene.rows;
        // All planes of a row are read once, before its columns are copied; rows past the scene
        // are not read and their pixels stay zero.
        for (int j = 0; rowInside && j < planes; ++j)
            scene.read(j, static_cast<std::uint32_t>(row), buffer.GetBufferAddress(static_cast<short>(j)));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint64_t column = std::uint64_t(c0) + x;
            std::fill(v.begin(), v.end(), 0);
            if (rowInside && column < scene.columns) {
                buffer.m_offset = static_cast<std::uint32_t>(column * stride);
                buffer.GetValORG(v.data());
            }
            for (unsigned short value : v) max = std::max<std::uint32_t>(max, value);
            buffer.SetValFR(v.data());
            buffer.MoveFR();
        }
    }
    // Delete pairs with the Alloc of the line buffers above; the FR block is not deleted here.
    buffer.Delete();
    buffer.m_maxFR = max ? max : 1;
    return buffer.m_maxFR;
}

}  // namespace classifier
