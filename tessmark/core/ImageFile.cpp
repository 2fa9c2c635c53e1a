/*
 * Base for image files: it holds the open file, the sampled main-image and overview buffers, and
 * the progress state. It also gives a false answer for every operation a format does not support.
 * Buffers are ByteRows holding three consecutive planes per row, sized by Planes and filled by
 * FillPlanes. FillPlanes reads BIL samples for band f.bands[k] into plane k and converts each to a
 * byte. PixelOf reads that planar layout or an interleaved one, and returns black for anything
 * outside the buffer.
 */
#include "tessmark/core/ImageFile.h"

#include "platform/core/Progress.h"
#include "tessmark/core/PolyFit.h"

#include <algorithm>

namespace tessmark {

IImageFile::IImageFile(TessmarkState& state)
    : m_viewPoint{state.mainViewWidth / 2, state.mainViewWidth / 2}, m_state(state) {}

IImageFile::~IImageFile() = default;

// Swapping with an empty vector releases the memory, not just the contents.
void IImageFile::DeleteImage() { ByteRows().swap(m_imageBytes); }

void IImageFile::DeleteOverview() { ByteRows().swap(m_overviewBytes); }

bool IImageFile::CreateBlank(int, int, const CornerPoints&) { return false; }

bool IImageFile::Rectify(int, int) { return false; }

bool IImageFile::RegisterImage(int, int, int, int) { return false; }
bool IImageFile::RegistrationSource(RegisterSource&) { return false; }
bool IImageFile::PreviewMosaic(int, IImageFile&, bool, ByteRows&) { return false; }

bool IImageFile::OpenImageFile(const std::string& path) { return m_file.Open(path); }

bool IImageFile::FitPolynomial(int order, int method) { return tessmark::FitPolynomial(m_state, order, method); }

namespace {

std::array<std::uint8_t, 3> PixelOf(const ByteRows& rows, bool interleaved, int row, int col) {
    // Negative coordinates read as black.
    if (row < 0 || col < 0) return {0, 0, 0};
    if (interleaved) {
        if (static_cast<std::size_t>(row) >= rows.size()) return {0, 0, 0};
        const auto& r = rows[static_cast<std::size_t>(row)];
        const auto at = static_cast<std::size_t>(col) * 3;
        // A 9-byte row holds 3 pixels: column 2 (at 6) is read, and column 3 (at 9) is black.
        if (at + 2 >= r.size()) return {0, 0, 0};
        return {r[at], r[at + 1], r[at + 2]};
    }
    const auto first = static_cast<std::size_t>(row) * 3;
    // Row r uses planes 3r to 3r + 2; with 6 planes, row 1 is read and row 2 is black.
    if (first + 2 >= rows.size()) return {0, 0, 0};
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& plane = rows[first + k];
        rgb[k] = static_cast<std::size_t>(col) < plane.size() ? plane[static_cast<std::size_t>(col)] : 0;
    }
    return rgb;
}

}  // namespace

std::array<std::uint8_t, 3> IImageFile::ImagePixel(int row, int col) const {
    return PixelOf(m_imageBytes, PixelInterleaved(), row, col);
}

std::array<std::uint8_t, 3> IImageFile::OverviewPixel(int row, int col) const {
    return PixelOf(m_overviewBytes, PixelInterleaved(), row, col);
}

void IImageFile::PlaceOverviewWindow(bool recordClip) {
    const OverviewPlacement p =
        PlaceOverview(m_viewPoint, m_colStep, m_rowStep, m_overviewCols, m_overviewRows, GetCols(), GetRows());
    m_overviewCentre = p.centre;
    m_overviewRect = p.rect;
    // The clip is recorded only when asked for; otherwise it is empty and the flag is 0.
    m_overviewClip = recordClip ? p.clip : platform::CRect{};
    m_overviewClipped = recordClip && p.clipped ? 1 : 0;
}

ByteRows IImageFile::Planes(int rows, int cols) {
    // Negative sizes give empty buffers, and zeroed bytes show unread parts as black. Allocation
    // can throw std::bad_alloc, which StoreImage and StoreView catch.
    return ByteRows(static_cast<std::size_t>(std::max(rows, 0)) * 3,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(cols, 0)), 0));
}

int IImageFile::FillPlanes(const PlaneFill& f, ByteRows& planes) const {
    platform::WaitCursor wait;
    // Rows are limited to the buffer, and columns are limited per plane below, so a short buffer
    // is never overrun.
    const int rows = std::min<int>(f.rows, static_cast<int>(planes.size() / 3));
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(std::max(f.cols, 0)));
    for (int r = 0; r < rows; ++r) {
        const std::int64_t line = f.firstLine + r * f.lineStep;
        for (std::size_t k = 0; k < 3; ++k) {
            auto& plane = planes[static_cast<std::size_t>(r) * 3 + k];
            const int cols = std::min<int>(f.cols, static_cast<int>(plane.size()));
            if (!ReadBilSamples(m_file, f.layout, line, f.bands[k], f.firstCol, f.colStep, cols, samples.data()))
                return r;
            for (int c = 0; c < cols; ++c) plane[static_cast<std::size_t>(c)] = f.toByte(samples[static_cast<std::size_t>(c)]);
        }
        // Called once per row, after all three bands.
        if (f.afterRow) f.afterRow(r, line);
    }
    return rows;
}

void IImageFile::AdvanceEvery(std::int64_t counter, std::int64_t interval, int below) {
    // An interval of 0 or less acts as 1. In StoreView, 300 rows give an interval of 15, so 3r
    // hits a multiple every 5th row, while the percent stays below `below`.
    if (counter % std::max<std::int64_t>(interval, 1) == 0 && m_progress.m_percent < below) m_progress.Advance();
}

}  // namespace tessmark
