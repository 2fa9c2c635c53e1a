// The overview's display and tool commands: band choice, the stretch engine and its
// sheet, brightness and contrast, the header dump, copy, fit to window, crop, the
// outside programs and the coordinate modes.
#include "SkyloomView.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "raster/gui/CropDlg.h"
#include "raster/gui/InfoDialog.h"
#include "skyloom/app/Hints.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomDocCommands.h"
#include "skyloom/app/SkyloomGlobals.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/ViewMapping.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/enhance/ChartDlg.h"
#include "skyloom/enhance/ColorRamp.h"
#include "skyloom/enhance/PsudoColorDlg.h"
#include "skyloom/enhance/DepthProfile.h"
#include "skyloom/enhance/NumericValues.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>
#include <utility>

void CSkyloomView::MapDisplayCommands() {
    MapCommand(ID_CURSOR_COLOR, [this] { OnCursorColor(); });
    MapCommand(ID_CHANGE_BANDS, [this] { OnChangeBands(); });
    for (int id : {ID_CREATE_LUT, ID_CUSTOM_LUT}) MapCommand(id, [this] { OnCreateLut(); });
    MapCommand(ID_LOAD_LUT, [this] { OnLoadLut(); });
    MapCommand(ID_SAVE_LUT, [this] { OnSaveLut(); });
    MapUpdate(ID_SAVE_LUT, [this](platform::CCmdUI& ui) { ui.Enable(m_bStretchActive); });
    const std::pair<int, int> modes[] = {{ID_STRETCH_RAW, stretch::STRETCH_RAW},
                                         {ID_STRETCH_LINEAR, stretch::STRETCH_LINEAR},
                                         {ID_STRETCH_LOG, stretch::STRETCH_LOG},
                                         {ID_STRETCH_ROOT, stretch::STRETCH_ROOT},
                                         {ID_STRETCH_HISTEQ, stretch::STRETCH_HISTEQ}};
    for (const auto& [id, mode] : modes) MapCommand(id, [this, mode = mode] { OnStretch(mode); });
    MapCommand(ID_STRETCH_CUSTOM, [this] { OnStretchCustom(); });
    MapCommand(ID_STRETCH_RAW_VALUES, [this] { OnStretchRawValues(); });
    MapCommand(ID_BRIGHT_CONTRAST, [this] { OnBrightContrast(); });
    MapCommand(ID_HEADER_DUMP, [this] { OnHeaderDump(); });
    MapCommand(ID_NUMERIC_VALUES, [this] { OnNumericValues(); });
    MapCommand(ID_DATA_PROFILE, [this] { OnDataProfile(); });
    MapCommand(ID_COLOR_TOOLS, [this] { OnColorTools(); });
    MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    MapCommand(ID_FIT_TO_WINDOW, [this] { OnFitToWindow(); });
    MapUpdate(ID_FIT_TO_WINDOW, [this](platform::CCmdUI& ui) {
        const CSkyloomDoc* doc = GetDocument();
        ui.Enable(doc && doc->m_state.bImageLoaded != 0);
    });
    MapCommand(ID_CROP, [this] { OnCrop(); });
    MapCommand(ID_PROCESS_TQM_DATA, [this] { OnProcessTqmData(); });
    MapCommand(ID_RUN_STATISTICS, [this] { OnRunStatistics(); });
    MapCommand(ID_IMAGE_COORDS, [this] { OnImageCoords(); });
    MapCommand(ID_GEOCODED_COORDS, [this] { OnGeocodedCoords(); });
    // The button's drop-down arrow opens the coordinate popup; the button does nothing.
    MapCommand(ID_CHOOSE_COORDS, [] {});
}

// ---------------------------------------------------------------- bands

void CSkyloomView::OnChangeBands() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    const std::string& ext = doc.m_strExtension;
    if (!m_utilities.IsProductExtension(ext) && ext != "tif") return;
    m_fileFormats.m_pDoc = &doc;
    if (ext == "tif" && !m_fileFormats.ReadTiffInfo(doc.m_state.strPath)) return;
    ShowBandChoice();
}

// ---------------------------------------------------------------- the stretch engine

// The engine on the document's rows: display rows in, stretched rows out.
bool CSkyloomView::PrepareStretch() {
    m_pDoc = GetDocument();
    if (!m_pDoc || !RowsHold(*m_pDoc)) return false;
    CSkyloomDoc& doc = *m_pDoc;
    m_fileFormats.m_pDoc = &doc;
    if (m_fileFormats.SaveDisplayBuffer() != 1) return false;
    m_histoWorking.m_nRows = doc.m_displayHeight;
    m_histoWorking.m_nCols = doc.m_displayWidth;
    m_histoWorking.m_ppUnstretched = doc.m_ppRgbRows.data();
    m_histoWorking.m_ppRaw = HasValueRows() ? doc.m_ppFloatRows.data() : nullptr;
    m_histoWorking.m_shown = doc.m_display.shown;
    m_histoWorking.m_ppDisplay = doc.m_ppSavedRows.data();
    m_histoWorking.m_pOwner = this;
    return true;
}

bool CSkyloomView::PrepareLutSheet() {
    if (!PrepareStretch()) return false;
    m_histoWorking.m_pDoc = m_pDoc;
    m_histoWorking.m_strLutFile = m_pDoc->m_strLutFile;
    m_histoWorking.m_nNotifyMessage = WM_STRETCH_DONE;
    return true;
}

void CSkyloomView::OnCreateLut() {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded != 1) return;
    m_histoWorking.m_pOwner = this;
    if (!PrepareLutSheet()) return;
    m_histoWorking.OpenStretchSheet();
    m_pDoc->m_bStretchSheetShown = 1;
    m_bStretchActive = true;
}

void CSkyloomView::OnStretch(int mode) {
    if (!m_bStretchActive) OnCreateLut();
    if (!m_bStretchActive || !PrepareStretch() || !m_histoWorking.m_pSheet) return;
    m_histoWorking.m_pSheet->m_nMode = mode;
    m_histoWorking.ApplyStretch();
    BuildDisplay();
    Invalidate();
}

// A sheet already shown is replaced by a new one.
void CSkyloomView::OnStretchCustom() {
    if (!m_bStretchActive) {
        OnCreateLut();
        return;
    }
    if (!PrepareLutSheet()) return;
    m_histoWorking.OpenStretchSheet();
    m_pDoc->m_bStretchSheetShown = 1;
}

void CSkyloomView::OnLoadLut() {
    if (!m_bStretchActive) OnCreateLut();
    if (m_bStretchActive && PrepareLutSheet()) m_histoWorking.LoadLut();
}

void CSkyloomView::OnSaveLut() {
    if (m_bStretchActive) m_histoWorking.SaveLut();
}

void CSkyloomView::OnStretchRawValues() {
    if (!m_bStretchActive) OnCreateLut();
    if (!m_bStretchActive || !PrepareStretch()) return;
    if (m_histoWorking.m_pSheet) m_histoWorking.m_pSheet->m_nMode = stretch::STRETCH_RAW_VALUES;
    CopyRawValues();
    BuildDisplay();
    Invalidate();
}

// Each raw value cut to an integer and to its low 8 bits; where the loader kept no raw
// values the display bytes are the values.
void CSkyloomView::CopyRawValues() {
    CSkyloomDoc& doc = *m_pDoc;
    const bool values = HasValueRows();
    const int n = 3 * doc.m_displayWidth;
    for (int i = 0; i < doc.m_displayHeight; ++i) {
        std::uint8_t* out = doc.m_ppSavedRows[i];
        if (!values) {
            std::copy(doc.m_ppRgbRows[i], doc.m_ppRgbRows[i] + n, out);
            continue;
        }
        const float* raw = doc.m_ppFloatRows[i];
        for (int k = 0; k < n; ++k) {
            // No data shows black, as under every stretch.
            if (!doc.m_display.shown.Counts(raw[k])) {
                out[k] = 0;
                continue;
            }
            const double whole = std::trunc(static_cast<double>(raw[k]));
            double low = std::isfinite(whole) ? std::fmod(whole, 256.0) : 0.0;
            if (low < 0) low += 256.0;
            out[k] = static_cast<std::uint8_t>(low);
        }
    }
}

// The engine wrote the stretched rows: they go into the bitmap through brightness,
// contrast and the colour tables, as every build does.
long CSkyloomView::OnStretchDone(unsigned long, long) {
    m_pDoc = GetDocument();
    if (!m_bStretchActive || !m_pDoc || m_pDoc->m_state.bImageLoaded != 1) return 0;
    platform::WaitCursor wait;
    RenderBitmap();
    return 0;
}

// Prepared first, so the engine never works on rows that a reload has replaced.
long CSkyloomView::OnHistoApply(unsigned long, long) {
    if (PrepareStretch()) m_histoWorking.StretchMinMax();
    return 0;
}

void CSkyloomView::StretchAgain() {
    if (!m_bStretchActive) return;
    const CHistoSheetCore* sheet = m_histoWorking.m_pSheet.get();
    if (!sheet || !PrepareStretch()) {
        // Nothing to make it again with: the rows show as they were loaded.
        m_bStretchActive = false;
        BuildDisplay();
        return;
    }
    const int mode = sheet->m_nMode;
    if (mode == stretch::STRETCH_RAW_VALUES)
        CopyRawValues();
    else if (mode == stretch::STRETCH_NONE || mode == stretch::STRETCH_RAW)
        m_histoWorking.StretchMinMax();
    else
        m_histoWorking.ApplyStretch();
    BuildDisplay();
}

long CSkyloomView::OnStretchOptions(unsigned long, long) {
    if (!PrepareStretch()) return 0;
    const CHistoSheetCore* sheet = m_histoWorking.m_pSheet.get();
    if (sheet && sheet->m_nMode == stretch::STRETCH_RAW_VALUES)
        CopyRawValues();
    else
        m_histoWorking.ApplyStretch();
    BuildDisplay();
    Invalidate();
    return 0;
}

long CSkyloomView::OnHistoClosed(unsigned long, long) {
    if (CSkyloomDoc* doc = GetDocument()) doc->m_bStretchSheetShown = 0;
    m_histoWorking.ShowWindow(false);
    m_histoWorking.DestroyWindow();
    return 0;
}

// ---------------------------------------------------------------- brightness, contrast, header

void CSkyloomView::OnBrightContrast() {
    CBrightContrast& dlg = *m_pBrightContrast;
    if (!dlg.HasWindow()) dlg.Create();
    // Named after the image this view shows, not the one opened last.
    const CSkyloomDoc* doc = GetDocument();
    dlg.setWindowTitle(QString::fromStdString("Bright/Contrast : " + (doc ? doc->m_strImageTitle : g_strOpenTitle)));
    dlg.m_pOwner = this;
    dlg.m_nBrightness = m_brightness;
    dlg.m_nContrast = m_contrast;
    dlg.OnInitDialog();
    platform::showToolWindow(&dlg);
}

long CSkyloomView::OnBrightContrastChanged(unsigned long, long) {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded != 1) {
        platform::AfxMessageBox("Image Data NULL", platform::MB_OK);
        return 0;
    }
    m_brightness = m_pBrightContrast->m_nBrightness;
    m_contrast = m_pBrightContrast->m_nContrast;
    m_pDoc->m_brightness = m_brightness;
    m_pDoc->m_contrast = m_contrast;
    BuildDisplay();
    Invalidate();
    return 0;
}

void CSkyloomView::OnHeaderDump() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    if (!m_pInfoDialog->HasWindow()) m_pInfoDialog->Create();
    m_pInfoDialog->m_pDocText = &m_pDoc->m_strHeaderText;
    platform::showToolWindow(m_pInfoDialog.get());
    m_pInfoDialog->SetText(m_pDoc->m_strHeaderText);
}

// ---------------------------------------------------------------- copy, fit, crop

// The rendered display at display size, whatever the zoom.
void CSkyloomView::OnEditCopy() {
    if (!m_pMemDC || m_pMemDC->isNull()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(m_pMemDC->copy());
}

void CSkyloomView::OnFitToWindow() {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded == 0) return;
    CSkyloomDoc& doc = *m_pDoc;
    const QSize client = GetClientSize();
    doc.m_displayWidth = static_cast<std::int32_t>(std::min<long long>(client.width(), doc.m_display.cols));
    doc.m_displayHeight = static_cast<std::int32_t>(std::min<long long>(client.height(), doc.m_display.rows));
    // The picture must fit the height too, not the width alone.
    doc.m_fitHeight = std::max(client.height(), 1);
    doc.m_fitWidth = std::max(client.width(), 1);
    // The whole fitted picture is shown: a zoom left from before would blow up a
    // corner of the new, smaller display into part of the window.
    doc.m_state.zoom = 1;
    m_zoomRect.moveTopLeft(QPoint(0, 0));
    const int loaded = LoadImage();
    doc.m_fitHeight = 0;
    doc.m_fitWidth = 0;
    if (loaded != 1) return;
    UpdateMarker();
    const CHistoSheetCore* sheet = m_histoWorking.m_pSheet.get();
    if (m_bStretchActive && sheet && sheet->m_nMode != stretch::STRETCH_RAW) OnStretchOptions();
}

void CSkyloomView::OnCrop() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    const std::string ext = sky::app::ToLower(doc.m_strExtension);
    if (ext == "tif" || m_utilities.IsProductExtension(doc.m_strExtension)) {
        if (doc.m_bTracker) doc.m_bAoiMode = 1;
    } else {
        doc.m_bAoiMode = 0;
    }
    if (!doc.m_bAoiMode || !doc.m_bTracker) {
        if (const CSkyloomDocCommands* commands = CSkyloomDocCommands::Of(&doc)) commands->SayWhyNoCrop();
        return;
    }
    CropToAoi();
}

// The area of interest as an image rectangle (the zoomed window's origin included),
// checked in the Subset dialog, then cropped. The crop flag lives for one crop.
void CSkyloomView::CropToAoi() {
    m_pDoc = GetDocument();
    if (!m_pDoc || !m_pDoc->m_bAoiMode || !m_pDoc->m_bTracker) return;
    CSkyloomDoc& doc = *m_pDoc;
    const sky::display::ViewMapping mapping{doc.m_state.zoom, {m_zoomRect.left(), m_zoomRect.top()},
                                            doc.m_display.stepX, doc.m_display.stepY};
    const sky::display::IntRect aoi{m_aoiRect.left(), m_aoiRect.top(), m_aoiRect.left() + m_aoiRect.width(),
                                    m_aoiRect.top() + m_aoiRect.height()};
    const sky::display::IntRect r = sky::display::CropRectangle(aoi, mapping, doc.m_display.cols, doc.m_display.rows);
    doc.m_productRect = {r.left, r.top, r.right, r.bottom};
    CCropDlg dlg(this);
    dlg.m_rows = static_cast<int>(std::min<std::uint32_t>(doc.m_display.rows, INT32_MAX));
    dlg.m_cols = static_cast<int>(std::min<std::uint32_t>(doc.m_display.cols, INT32_MAX));
    dlg.m_bands = doc.m_display.bands;
    dlg.m_rect = doc.m_productRect;
    if (dlg.DoModal() == platform::IDOK) {
        doc.m_productRect = dlg.m_rect;
        m_fileFormats.m_pDoc = &doc;
        m_fileFormats.CropImage(doc.m_productRect);
    }
    doc.m_bAoiMode = 0;
    // Cropped onto the open file: the document shows the crop.
    ReopenIfReplaced();
}

// ---------------------------------------------------------------- programs and modes

void CSkyloomView::OnProcessTqmData() {
    if (CSkyloomApp* app = AfxGetApp()) app->OnProcessTqmData();
}

void CSkyloomView::OnRunStatistics() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    // As the child frame's command: found as the launcher finds programs, and told when missing.
    platform::startProgram("Pixtally.exe", g_strInstallDir, platform::ProgramSearch::FolderThenPath,
                           {m_pDoc->m_strImagePath});
}

void CSkyloomView::OnImageCoords() {
    if (CSkyloomDoc* doc = GetDocument()) doc->m_coordMode = COORDS_IMAGE;
}

void CSkyloomView::OnGeocodedCoords() {
    if (CSkyloomDoc* doc = GetDocument()) doc->m_coordMode = COORDS_GEOCODED;
}

// The marker and the area-of-interest frame take the colour when they are next drawn.
void CSkyloomView::OnCursorColor() {
    const std::optional<platform::COLORREF> chosen = platform::ChooseColor(0);
    if (!chosen) return;
    if (CSkyloomDoc* doc = GetDocument()) doc->m_state.markerColor = *chosen;
}

// ---------------------------------------------------------------- numeric values and profiles

// The command brings the window to the front; clicks only refresh it.
void CSkyloomView::OnNumericValues() {
    if (ShowNumericValues() == 0) platform::showToolWindow(m_pDoc->m_pNumericValues.get());
}

// The cells are read around the display pixel under the marker, whatever the zoom.
int CSkyloomView::ShowNumericValues() {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded != 1 || !m_pDoc->m_pNumericValues) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    CNumericValues& dlg = *doc.m_pNumericValues;
    const sky::display::IntPoint d =
        sky::display::ViewMapping{doc.m_state.zoom, {m_zoomRect.left(), m_zoomRect.top()}, doc.m_display.stepX,
                                  doc.m_display.stepY}
            .ViewToDisplay({m_marker.x(), m_marker.y()});
    numvals::DisplaySource source;
    const bool rows = RowsHold(doc);
    source.width = rows ? doc.m_displayWidth : 0;
    source.height = rows ? doc.m_displayHeight : 0;
    if (m_pMemDC) {
        source.width = std::min(source.width, m_pMemDC->width());
        source.height = std::min(source.height, m_pMemDC->height());
    }
    source.integers = SampleFormOf().integer;
    const bool values = HasValueRows();
    source.raw = [this, &doc, values](int x, int y, int c) {
        return values ? ReadoutValue(x, y, c) : double(doc.m_ppRgbRows[y][3 * x + c]);
    };
    const QImage* bitmap = m_pMemDC.get();
    source.shown = [bitmap](int x, int y) {
        const QRgb px = bitmap ? bitmap->pixel(x, y) : 0;
        return std::array<int, 3>{qRed(px), qGreen(px), qBlue(px)};
    };
    CNumericValues::Content content;
    content.caption = numvals::CaptionWithTitle(" NumVals : ", g_strOpenTitle);
    const int bands[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    for (int c = 0; c < 3; ++c) content.bandLabels[c] = numvals::BandLabel(bands[c]);
    content.position = numvals::PositionText(doc.m_state.ptClick.x, doc.m_state.ptClick.y);
    content.cells = numvals::ComputeCells(source, d.x, d.y, dlg.m_bEnhanced != 0);
    dlg.Fill(&doc, content);
    return 0;
}

void CSkyloomView::OnColorTools() {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded != 1 || m_pDoc->m_strExtension != "tif") return;
    CSkyloomDoc& doc = *m_pDoc;
    if (doc.m_display.bits <= 8) {
        if (doc.m_redBand != doc.m_greenBand || doc.m_greenBand != doc.m_blueBand) return;
        // The document first: creating the window applies the grey ramp to it.
        m_pPsudoColorDlg->m_pDoc = &doc;
        m_pPsudoColorDlg->Create();
        platform::showToolWindow(m_pPsudoColorDlg.get());
        return;
    }
    m_pColorRamp->m_bStretchSheetCreated = m_bStretchActive;
    m_pColorRamp->m_pDoc = &doc;
    m_pColorRamp->Create();
    platform::showToolWindow(m_pColorRamp.get());
}

void CSkyloomView::OnDataProfile() {
    CSkyloomDoc* doc = GetDocument();
    m_pChartDlg->m_pDoc = doc;
    if (!m_pChartDlg->HasWindow() && !m_pChartDlg->Create()) {
        platform::AfxMessageBox("Required component/dll is not present");
        return;
    }
    platform::showToolWindow(m_pChartDlg.get());
}

int CSkyloomView::RefreshDepthProfile() {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded != 1) return -1;
    RefreshProfiler(*m_pDoc, g_strOpenTitle, m_pDoc->m_state.ptClick.x, m_pDoc->m_state.ptClick.y);
    return 0;
}
