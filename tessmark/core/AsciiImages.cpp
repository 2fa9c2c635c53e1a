#include "tessmark/core/AsciiImages.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"

#include <new>

namespace tessmark {

BilLayout CASCIIImages::Layout() {
    BilLayout l;
    l.headerSize = 0;
    l.rows = kRows;
    l.cols = kCols;
    l.bands = 3;
    l.sampleBytes = 2;
    l.bigEndian = true;
    return l;
}

bool CASCIIImages::ReadHeader() {
    m_headerSize = 0;
    m_dataOffset = 0;
    SetRows(kRows);
    SetCols(kCols);
    m_bands = 3;
    m_bytesPerSample = 2;
    m_interleave = 1;
    return GetRows() >= 1 && GetCols() >= 1;
}

// Third band red, second green, first blue; a file shorter than the grid reads 0
// past its end.
CASCIIImages::PlaneFill CASCIIImages::Fill() const {
    PlaneFill f;
    f.layout = Layout();
    f.bands = {2, 1, 0};
    f.toByte = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    return f;
}

bool CASCIIImages::StoreImage() {
    if (!m_progress.Exists()) m_progress.Create();
    const Reduction red = ReduceByAxis(kRows, kCols, MainSize());
    m_overviewRows = std::min(kRows, kOverviewSize);
    m_overviewCols = std::min(kCols, kOverviewSize);
    m_rowStep = red.rowStep;
    m_colStep = red.colStep;
    // The overview is preset around the view point without moving it inside the file.
    m_overviewRect = {m_viewPoint.x * m_colStep - m_overviewCols / 2, m_viewPoint.y * m_rowStep - m_overviewRows / 2,
                      m_viewPoint.x * m_colStep + m_overviewCols / 2, m_viewPoint.y * m_rowStep + m_overviewRows / 2};
    try {
        IImageFile::DeleteImage();  // the file stays open for the rows
        m_imageBytes = Planes(red.viewRows, red.viewCols);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_viewRows = ShownByAxis(red.viewRows, kRows, m_rowStep);
    m_viewCols = ShownByAxis(red.viewCols, kCols, m_colStep);

    PlaneFill f = Fill();
    f.lineStep = m_rowStep;
    f.colStep = m_colStep;
    // Every sampled row fits the buffer, which can be one row and column more than shown.
    f.rows = SampledCount(kRows, m_rowStep, red.viewRows);
    f.cols = SampledCount(kCols, m_colStep, red.viewCols);
    m_progress.m_percent = 1;
    const std::int64_t interval = kRows / (std::int64_t(m_rowStep) * 45);
    f.afterRow = [&](int, std::int64_t line) { AdvanceEvery(3 * line, interval, 100); };
    const int done = FillPlanes(f, m_imageBytes);
    if (done < f.rows)
        platform::MessageBox(raster::CFormat(msg::kGridRead, {3 * done, 0, m_viewRows, m_viewCols}), kAppTitle);
    return true;
}

bool CASCIIImages::StoreView() {
    DeleteOverview();
    PlaceOverviewWindow(false);
    try {
        m_overviewBytes = Planes(m_overviewRows, m_overviewCols);
    } catch (const std::bad_alloc&) {
        return false;
    }
    PlaneFill f = Fill();
    f.firstLine = m_overviewRect.top;  // the line a click on overview row 0 records
    f.firstCol = m_overviewRect.left;
    f.rows = m_overviewRows;
    f.cols = m_overviewCols;
    const int interval = m_overviewRows / 20;
    f.afterRow = [&](int r, std::int64_t) { AdvanceEvery(3 * r, interval, 100); };
    if (FillPlanes(f, m_overviewBytes) < f.rows) platform::MessageBox(msg::kGridView, kAppTitle);
    m_firstOverview = 0;
    return true;
}

void CASCIIImages::DeleteImage() {
    IImageFile::DeleteImage();
    m_file.Close();
}

}  // namespace tessmark
