/*
 * Works on rows of interleaved 8-bit RGB, three bytes a pixel. One helper reads a pixel with
 * bounds checks and another writes work rows into a 32-bit bitmap. Two more feed a CHistoWorking
 * stretch: LinkStretchRows copies the source into the work rows and installs row pointers, and
 * OpenStretchSheet supplies document, title, table file and sheet before opening. The last asks
 * for a table file and mounts it.
 */
#include "tessmark/app/ViewRender.h"

#include "platform/core/Messages.h"
#include "tessmark/gui/TessmarkSheet.h"

namespace tessmark::app {

std::optional<std::array<std::uint8_t, 3>> RowPixel(const ByteRows& rows, int r, int c) {
    // The casts to size_t turn a negative r or c into a huge index, so it fails the check; 3 * c +
    // 2 is the pixel's last byte, e.g. c = 4 needs a row of 15 bytes.
    if (std::size_t(r) >= rows.size() || std::size_t(3 * c + 2) >= rows[std::size_t(r)].size()) return std::nullopt;
    const auto& row = rows[std::size_t(r)];
    return std::array<std::uint8_t, 3>{row[std::size_t(3 * c)], row[std::size_t(3 * c + 1)], row[std::size_t(3 * c + 2)]};
}

void LinkStretchRows(CHistoWorking& histo, const ByteRows& source, ByteRows& work, int rows, int cols,
                     std::vector<const std::uint8_t*>& srcRows, std::vector<std::uint8_t*>& dstRows) {
    // The lists are cleared first so that each holds exactly one pointer per row.
    srcRows.clear();
    dstRows.clear();
    for (int r = 0; r < rows; ++r) {
        // Expects source and work to each have at least rows rows of cols * 3 bytes.
        std::copy_n(source[std::size_t(r)].begin(), std::size_t(cols) * 3, work[std::size_t(r)].begin());
        srcRows.push_back(source[std::size_t(r)].data());
        dstRows.push_back(work[std::size_t(r)].data());
    }
    // data() is read only after the loop, as push_back may reallocate; the stretch keeps these
    // pointers, so the vectors must not change while it runs.
    histo.m_srcRows = srcRows.data();
    histo.m_dstRows = dstRows.data();
    histo.m_rows = rows;
    histo.m_cols = cols;
}

void OpenStretchSheet(CHistoWorking& histo, StretchDocState& doc, const std::string& title,
                      const std::string& lutFile, std::function<void()> onStretched,
                      platform::IMessageWindow* owner, QWidget* parent) {
    histo.m_pDoc = &doc;
    histo.m_docTitle = title;
    histo.m_strLutFile = lutFile;
    histo.m_onStretched = std::move(onStretched);
    // The factory is set before the sheet opens so the sheet gets this owner and parent.
    histo.SetSheetFactory(TessmarkSheetFactory(owner, parent));
    histo.OpenStretchSheet();
}

void PaintWorkRows(QImage& bitmap, const ByteRows& work, int rows, int cols) {
    for (int r = 0; r < rows && r < bitmap.height(); ++r) {
        // Treats each line as 32-bit pixels, as in the Format_RGB32 bitmaps RenderDisplay makes.
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(r));
        const auto& row = work[std::size_t(r)];
        for (int c = 0; c < cols && c < bitmap.width(); ++c)
            line[c] = qRgb(row[std::size_t(3 * c)], row[std::size_t(3 * c + 1)], row[std::size_t(3 * c + 2)]);
    }
}

bool ChooseAndMountLut(TessmarkState& state) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.defaultExt = "lut";
    request.filter = "(*.lut)|*.lut|";
    const auto chosen = platform::GetOpenFileName(request);
    // MountLut runs only for a non-empty chosen path.
    return chosen && !chosen->empty() && MountLut(state, *chosen);
}

}  // namespace tessmark::app
