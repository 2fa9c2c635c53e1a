// JPEG pictures, decoded one sampled row at a time straight into the display rows.
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/JpegReader.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <cstdio>
#include <vector>

namespace {

// Closes the progress window however the load ends, once it was created.
class ProgressWindow {
public:
    // Must be built only after Create, since destruction hides and destroys the window
    // unconditionally.
    explicit ProgressWindow(platform::IProgress& p) : m_p(p) {}
    ~ProgressWindow() {
        m_p.Hide();
        m_p.DestroyWindow();
    }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

private:
    platform::IProgress& m_p;
};

// Releases the reader's record on every way out.
class JpegRecord {
public:
    // Constructed only after Init succeeds, so Free is never called on a reader that failed to
    // initialise.
    explicit JpegRecord(CJpegReader& r) : m_r(r) {}
    ~JpegRecord() { m_r.Free(); }
    JpegRecord(const JpegRecord&) = delete;
    JpegRecord& operator=(const JpegRecord&) = delete;

private:
    CJpegReader& m_r;
};

// Takes every sx-th pixel of a decoded row and expands grey to equal RGB. Stops once u x sx
// reaches width, leaving the rest of the display row unchanged. Example: width 1000, sx 3 reads
// pixels 0 to 999 for u up to 333.
void FillDisplayRow(const std::uint8_t* src, int channels, int width, int sx, std::uint8_t* rgb, int displayWidth) {
    for (int u = 0; u < displayWidth; ++u) {
        // Computed in long long so a large u x sx cannot overflow int.
        const long long l = static_cast<long long>(u) * sx;
        if (l >= width) break;
        std::uint8_t* px = rgb + 3 * u;
        if (channels == 3) {
            px[0] = src[3 * l];
            px[1] = src[3 * l + 1];
            px[2] = src[3 * l + 2];
        } else {
            px[0] = px[1] = px[2] = src[l];
        }
    }
}

// Display row j holds picture row sy x j.
bool ReadJpegRows(CJpegReader& jpeg, std::vector<std::uint8_t>& row, CSkyloomDoc& doc, platform::IProgress& progress) {
    // Each display row decodes a one-row ROI of the full picture width into row, then subsamples
    // it.
    const int sx = doc.m_display.stepX, sy = doc.m_display.stepY;
    for (int j = 0; j < doc.m_displayHeight; ++j) {
        jpeg.dibBytes = row.data();
        jpeg.dibSize = row.size();
        jpeg.dibWidth = jpeg.jpgWidth;
        jpeg.dibHeight = 1;
        jpeg.dibChannels = jpeg.jpgChannels;
        jpeg.roi = {0, sy * j, jpeg.jpgWidth, sy * j + 1};
        if (const int rc = jpeg.Read(JpegIo::ReadRoi); rc != JPEG_ROI_OK) {
            // A box with j, columns, display width and picture width comes before the error box.
            char text[96];
            std::snprintf(text, sizeof text, "%d %d %d %d", j, static_cast<int>(doc.m_display.cols),
                          doc.m_displayWidth, jpeg.jpgWidth);
            platform::AfxMessageBox(text);
            platform::AfxMessageBox("Error reading Bits!", platform::MB_OK, raster::JpegFailureDetail(jpeg, rc));
            return false;
        }
        FillDisplayRow(row.data(), jpeg.jpgChannels, jpeg.jpgWidth, sx, doc.m_ppRgbRows[j], doc.m_displayWidth);
        progress.StepIt();
    }
    return true;
}

}  // namespace

std::int32_t CFileFormats::LoadJpeg(const std::string& path) {
    CJpegReader jpeg;
    int rc = jpeg.Init();
    if (rc != JPEG_OK) {
        platform::MessageBox(jpeg.ErrorText(rc), "Error initializing!", platform::MB_OK | platform::MB_ICONSTOP);
        return -1;
    }
    JpegRecord record(jpeg);
    jpeg.jpgFile = path;
    rc = jpeg.Read(JpegIo::ReadParams);
    if (rc != JPEG_OK) {
        platform::MessageBox(jpeg.ErrorText(rc), "Error reading file info!", platform::MB_OK | platform::MB_ICONSTOP,
                             raster::JpegFailureDetail(jpeg, rc));
        return -1;
    }
    CSkyloomDoc& doc = *m_pDoc;
    doc.m_display.cols = static_cast<std::uint32_t>(jpeg.jpgWidth);
    doc.m_display.rows = static_cast<std::uint32_t>(jpeg.jpgHeight);
    doc.m_display.bands = static_cast<std::uint16_t>(jpeg.jpgChannels);

    m_pProgress->SetCaption("Progress Monitor");
    m_pProgress->Create();
    ProgressWindow progress(*m_pProgress);
    m_pProgress->SetStatus("Loading JPG file ....");
    m_pProgress->SetStep(1);
    const int channels = jpeg.jpgChannels;
    // Checked after the progress window exists, so ProgressWindow closes it on this return too.
    if (channels != 1 && channels != 3) {
        platform::AfxMessageBox("JPEG version not supported");
        return -1;
    }
    jpeg.dibColor = channels == 1 ? JPEG_COLOR_GRAY : JPEG_COLOR_RGB;
    jpeg.dibPadBytes = 0;
    doc.ComputeDisplaySize();
    m_pProgress->SetRange(0, doc.m_displayHeight);
    // The display rows must exist before ReadJpegRows writes into m_ppRgbRows.
    if (!AllocDisplayRows({})) return -1;
    // One row of the picture as it comes out of the decoder: channels bytes a pixel.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(channels) * static_cast<std::size_t>(jpeg.jpgWidth));
    m_pProgress->Show();
    return ReadJpegRows(jpeg, row, doc, *m_pProgress) ? 1 : -1;
}

