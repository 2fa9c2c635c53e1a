/*
 * Reads the ten-byte size text of ".z9" and ".pct" headers and fills the main view and the
 * overview from their band-interleaved lines. ReadHeader sets the row and column counts that
 * Layout, the reductions and the fill plans all read. StoreImage samples the whole image with a
 * row and column step. StoreView reads the overview from the overview rectangle's corner. Both
 * hand a PlaneFill to FillPlanes with a byte converter: the high byte of a ".z9" 16-bit sample, or
 * the ".pct" byte as it is.
 */
#include "tessmark/core/RawImages.h"

#include "platform/core/Messages.h"

#include <algorithm>
#include <new>

namespace tessmark {
namespace {

constexpr int kSizeHeader = 5000;
constexpr std::size_t kSizeDigits = 5;

// Lines and columns from the first ten bytes of the file.
void ReadSizeFields(IImageFile& image) {
    char bytes[2 * kSizeDigits] = {};
    // ReadAt leaves unread bytes zero, so a file shorter than ten bytes parses as 0 lines or
    // columns, and SizeFits refuses it.
    image.m_file.ReadAt(0, bytes, sizeof bytes);
    image.SetRows(ParseSizeField(bytes, kSizeDigits));
    image.SetCols(ParseSizeField(bytes + kSizeDigits, kSizeDigits));
}

// A size below one, or a file shorter than the raster it promises, is refused.
bool SizeFits(const IImageFile& image, const BilLayout& layout) {
    // Example for ".z9": 100 lines and 200 columns need 5000 + 100 × 200 × 8 × 2 = 325000 bytes.
    return image.GetRows() >= 1 && image.GetCols() >= 1 && image.m_file.Size() >= layout.FileBytes();
}

// Shows a 16-bit sample by its upper eight bits: 0x1234 displays as 0x12.
std::uint8_t HighByte(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t SameByte(std::uint16_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace

int ParseSizeField(const char* bytes, std::size_t length) {
    std::size_t i = 0;
    while (i < length && bytes[i] == ' ') ++i;
    long long value = 0;
    // At most nine digits are taken, so the value stays below 10^9 and fits an int. "  42"
    // followed by a NUL gives 42.
    for (std::size_t digits = 0; i < length && digits < 9 && bytes[i] >= '0' && bytes[i] <= '9'; ++i, ++digits)
        value = value * 10 + (bytes[i] - '0');
    return static_cast<int>(value);
}

// ---- ".z9" -------------------------------------------------------------------------

BilLayout CZ9Images::Layout() const {
    BilLayout l;
    l.headerSize = kSizeHeader;
    l.rows = GetRows();
    l.cols = GetCols();
    l.bands = kBands;
    l.sampleBytes = 2;
    return l;
}

bool CZ9Images::ReadHeader() {
    // A zero header size refuses the file before anything is read; otherwise the fixed 5000-byte
    // header replaces it.
    if (m_headerSize == 0) return false;
    ReadSizeFields(*this);
    m_bands = kBands;
    m_dataOffset = m_headerSize = kSizeHeader;
    m_bytesPerSample = 2;
    m_interleave = 1;
    return SizeFits(*this, Layout());
}

bool CZ9Images::StoreImage() {
    if (!m_progress.Exists()) m_progress.Create();
    const Reduction red = ReduceByAspect(GetRows(), GetCols(), MainSize(), ChildSize());
    m_viewRows = red.viewRows;
    m_viewCols = red.viewCols;
    m_rowStep = red.rowStep;
    m_colStep = red.colStep;
    m_overviewRows = red.overviewRows;
    m_overviewCols = red.overviewCols;
    m_headerSize = kSizeHeader;
    // The old image is freed inside the try, before the new planes are allocated, so a failed
    // allocation leaves no image and answers false.
    try {
        DeleteImage();
        m_imageBytes = Planes(m_viewRows, m_viewCols);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(msg::kZ9StoreImage, kAppTitle);
        return false;
    }
    PlaneFill f;
    f.layout = Layout();
    f.bands = {m_redBand - 1, m_greenBand - 1, m_blueBand - 1};
    f.lineStep = m_rowStep;
    f.colStep = m_colStep;
    f.rows = SampledCount(GetRows(), m_rowStep, m_viewRows);
    f.cols = SampledCount(GetCols(), m_colStep, m_viewCols);
    f.toByte = HighByte;
    m_progress.m_percent = 1;
    // Gives about 45 progress steps over the sampled lines. Integer division gives 0 for an image
    // with fewer than 45 × rowStep lines.
    const std::int64_t interval = GetRows() / (std::int64_t(m_rowStep) * 45);
    f.afterRow = [&](int, std::int64_t line) { AdvanceEvery(line, interval, 100); };
    // FillPlanes answers how many rows it filled. A short file or a read error leaves fewer rows,
    // which are still kept and shown after the message. No columns are reported when no row was
    // filled.
    m_storedRows = FillPlanes(f, m_imageBytes);
    m_storedCols = m_storedRows > 0 ? f.cols : 0;
    if (m_storedRows < f.rows) platform::MessageBox(msg::kZ9StoreImage, kAppTitle);
    return true;
}

bool CZ9Images::StoreView() {
    DeleteOverview();
    PlaceOverviewWindow(true);
    try {
        m_overviewBytes = Planes(m_overviewRows, m_overviewCols);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(msg::kGridView, kAppTitle);
        return false;
    }
    PlaneFill f;
    f.layout = Layout();
    f.bands = {m_redBand - 1, m_greenBand - 1, m_blueBand - 1};
    f.firstLine = m_overviewRect.top;  // the line a click on overview row 0 records
    f.firstCol = m_overviewRect.left;
    f.rows = m_overviewRows;
    f.cols = m_overviewCols;
    f.toByte = HighByte;
    // Gives twenty progress steps over the overview rows.
    const int interval = m_overviewRows / 20;
    f.afterRow = [&](int r, std::int64_t) { AdvanceEvery(r, interval, 100); };
    if (FillPlanes(f, m_overviewBytes) < f.rows) platform::MessageBox(msg::kGridView, kAppTitle);
    m_firstOverview = 0;
    return true;
}

// ---- ".pct" ------------------------------------------------------------------------

BilLayout CPctImages::Layout() const {
    BilLayout l;
    l.headerSize = static_cast<std::uint64_t>(m_headerSize);
    l.rows = GetRows();
    l.cols = GetCols();
    l.bands = 3;
    l.sampleBytes = 1;
    return l;
}

bool CPctImages::ReadHeader() {
    // The header size is taken from m_headerSize as it stands, whereas ".z9" fixes it at 5000.
    if (m_headerSize == 0) return false;
    ReadSizeFields(*this);
    return SizeFits(*this, Layout());
}

bool CPctImages::StoreImage() {
    m_progress.Create();
    const Reduction red = ReduceByAxis(GetRows(), GetCols(), MainSize());
    m_rowStep = red.rowStep;
    m_colStep = red.colStep;
    m_overviewRows = std::min(GetRows(), ChildSize());
    m_overviewCols = std::min(GetCols(), ChildSize());
    try {
        DeleteImage();
        // The planes are sized by the reduction, while the rows and columns that are filled come
        // from ShownByAxis.
        m_imageBytes = Planes(red.viewRows, red.viewCols);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(msg::kPctStoreImage, kAppTitle);
        return false;
    }
    m_viewRows = ShownByAxis(red.viewRows, GetRows(), m_rowStep);
    m_viewCols = ShownByAxis(red.viewCols, GetCols(), m_colStep);
    PlaneFill f;
    f.layout = Layout();
    // The three bands map to red, green and blue in file order; ".pct" offers no band choice.
    f.bands = {0, 1, 2};
    f.lineStep = m_rowStep;
    f.colStep = m_colStep;
    f.rows = m_viewRows;
    f.cols = m_viewCols;
    f.toByte = SameByte;
    m_progress.m_percent = 1;
    const std::int64_t interval = GetRows() / (std::int64_t(m_rowStep) * 45);
    f.afterRow = [&](int, std::int64_t line) { AdvanceEvery(line, interval, 100); };
    if (FillPlanes(f, m_imageBytes) < f.rows) platform::MessageBox(msg::kPctStoreImage, kAppTitle);
    return true;
}

bool CPctImages::StoreView() {
    DeleteOverview();
    PlaceOverviewWindow(true);
    try {
        m_overviewBytes = Planes(m_overviewRows, m_overviewCols);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(msg::kStoreView, kAppTitle);
        return false;
    }
    PlaneFill f;
    f.layout = Layout();
    f.bands = {0, 1, 2};
    f.firstLine = m_overviewRect.top;  // the line a click on overview row 0 records
    f.firstCol = m_overviewRect.left;
    f.rows = m_overviewRows;
    f.cols = m_overviewCols;
    f.toByte = SameByte;
    const int interval = m_overviewRows / 20;
    f.afterRow = [&](int r, std::int64_t) { AdvanceEvery(r, interval, 100); };
    if (FillPlanes(f, m_overviewBytes) < f.rows) platform::MessageBox(msg::kStoreView, kAppTitle);
    m_firstOverview = 0;
    return true;
}

}  // namespace tessmark
