/*
 * Sets up and tears down the document's display state. The constructor seeds the per-image
 * defaults, the band ranges and identity look-up tables, then hands the new document to a
 * process-wide factory, when one is set, so that code which knows the dialog classes can attach
 * its owned objects. OnCloseDocument releases those objects in a fixed order. ComputeDisplaySize
 * picks the subsampling step of the overview from the image size and the window or fit size. The
 * two range updaters widen the shown range of the bands in use.
 */
#include "skyloom/doc/SkyloomDoc.h"

#include <algorithm>

namespace {

// A function-local static, so the factory exists on first use; every document constructed after
// SetOwnedObjectsFactory is handed to the same one.
CSkyloomDoc::OwnedObjectsFactory& ownedObjectsFactory() {
    static CSkyloomDoc::OwnedObjectsFactory factory;
    return factory;
}

}  // namespace

// Resets every band, not just those in use: each maximum and minimum gets its "no value" marker,
// and all histogram bins and the shown range are cleared.
void CDisplayImageInfo::ResetBandRanges() {
    std::fill(std::begin(maxValue), std::end(maxValue), DOC_NO_MAXIMUM);
    std::fill(std::begin(minValue), std::end(minValue), DOC_NO_MINIMUM);
    for (auto& bins : histogram) std::fill(std::begin(bins), std::end(bins), 0);
    shown = {};
}

void CSkyloomDoc::SetOwnedObjectsFactory(OwnedObjectsFactory factory) {
    ownedObjectsFactory() = std::move(factory);
}

CSkyloomDoc::CSkyloomDoc() {
    for (auto& image : m_image) image.SetMrzDefaults();
    m_display.ResetBandRanges();
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < DOC_LUT_SIZE; ++i) m_pseudoColorLut[c][i] = static_cast<std::uint16_t>(i);
    // Runs after the ranges and pseudo-colour tables are set, but before the 0–255 colour tables
    // and display settings; it is skipped while no factory is set.
    if (ownedObjectsFactory()) ownedObjectsFactory()(*this);
    for (int i = 0; i < 256; ++i) m_lutRed[i] = m_lutGreen[i] = m_lutBlue[i] = i;
    ResetDisplaySettings();
}

void CSkyloomDoc::ResetDisplaySettings() {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < DOC_LUT_SIZE; ++i) m_displayLut[c][i] = static_cast<std::uint16_t>(i);
    m_brightness = 127;
    m_contrast = 100;
}

CSkyloomDoc::~CSkyloomDoc() = default;

void CSkyloomDoc::OnCloseDocument() {
    m_pNumericValues.reset();
    m_pDepthProfile.reset();
    m_pLoadTool.reset();
    // The dialog may still point at the layers: it goes first.
    m_pVectorProps.reset();
    m_pLayers.reset();
    m_pPixelGrabber.reset();
}

void CSkyloomDoc::FreeDisplayRows() {
    m_ppRgbRows.Free();
    m_ppFloatRows.Free();
    m_ppSavedRows.Free();
    m_ppExactRows.Free();
}

void CSkyloomDoc::ComputeDisplaySize() {
    m_displayWidth = m_pDisplayWnd ? m_pDisplayWnd->DisplayWindowWidth() : DOC_DEFAULT_DISPLAY_WIDTH;
    // No step fits a window narrower than one pixel.
    m_displayWidth = std::max(m_displayWidth, 1);
    const std::int64_t cols = m_display.cols;
    const std::int64_t rows = m_display.rows;
    // Fit branch, for example cols 400, rows 60, width 1000, fit height 50: kx = ceil(400/1000) =
    // 1, ky = ceil(60/50) = 2, so the step is 2 and the display is 200 x 30.
    if (m_state.bFullResolution == 0 && m_fitHeight > 0) {
        // The smallest step whose display fits the client in both directions: an image
        // exactly the client's size is shown whole at step 1, not halved.
        const std::int64_t width = m_fitWidth > 0 ? m_fitWidth : m_displayWidth;
        const std::int64_t kx = std::max<std::int64_t>(1, (cols + width - 1) / width);
        const std::int64_t ky = std::max<std::int64_t>(1, (rows + m_fitHeight - 1) / m_fitHeight);
        // The step is a 16-bit field, so it is clamped to 65535.
        const auto step = static_cast<std::uint16_t>(std::clamp<std::int64_t>(std::max(kx, ky), 1, 65535));
        m_display.stepX = m_display.stepY = step;
        m_displayWidth = static_cast<std::int32_t>(cols / step);
        m_displayHeight = static_cast<std::int32_t>(rows / step);
    } else if (m_state.bFullResolution == 0) {
        // Smallest k >= 1 with cols / k < width.
        const std::int64_t k = cols / m_displayWidth + 1;
        // The height compared is the value m_displayHeight held before this call; an image smaller
        // than it in either direction is shown at step 1.
        if (cols < m_displayWidth || rows < m_displayHeight) {
            m_display.stepX = m_display.stepY = 1;
            m_displayWidth = static_cast<std::int32_t>(cols);
            m_displayHeight = static_cast<std::int32_t>(rows);
        } else {
            const auto step = static_cast<std::uint16_t>(std::min<std::int64_t>(k, 65535));
            m_display.stepX = m_display.stepY = step;
            // Integer division drops a last, partial block of columns or rows.
            m_displayWidth = static_cast<std::int32_t>(cols / step);
            m_displayHeight = static_cast<std::int32_t>(rows / step);
        }
    } else {
        m_display.stepX = m_display.stepY = 1;
        m_displayWidth = static_cast<std::int32_t>(cols);
        m_displayHeight = static_cast<std::int32_t>(rows);
    }
}

// A channel whose band number is outside [0, DOC_MAX_BANDS), such as -1, adds nothing to the shown
// range.
void CSkyloomDoc::UpdateRgbBandRange(double red, double green, double blue) {
    const int bands[3] = {m_redBand, m_greenBand, m_blueBand};
    const double values[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        if (bands[c] >= 0 && bands[c] < DOC_MAX_BANDS)
            m_display.shown.Widen(values[c], m_display.minValue[bands[c]], m_display.maxValue[bands[c]]);
}

// A band outside the table is ignored rather than indexed.
void CSkyloomDoc::UpdateBandRange(double value, int band) {
    if (band < 0 || band >= DOC_MAX_BANDS) return;
    m_display.shown.Widen(value, m_display.minValue[band], m_display.maxValue[band]);
}
