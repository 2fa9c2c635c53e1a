/*
 * Carries out a document's own commands and its open and close steps, always acting on the
 * CSkyloomDoc it was built for. The constructor files the object in a process-wide registry keyed
 * by the document's address, so Of can find it from a document pointer. It then binds each command
 * id to a member through MapCommand and MapUpdate. Opening copies the pending open strings into
 * the document, and closing tears down the owned dialogs before the document's own close runs.
 * Most commands change a document field or an owned object, then ask every view to redraw with a
 * hint.
 */
#include "SkyloomDocCommands.h"

#include "LoadToolDlg.h"
#include "MainFrm.h"
#include "Skyloom.h"
#include "SkyloomGlobals.h"
#include "SkyloomIds.h"
#include "LayerFrames.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "raster/core/TiffStructure.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/DepthProfile.h"
#include "skyloom/enhance/NumericValues.h"
#include "skyloom/enhance/PixelGrabber.h"
#include "skyloom/formats/FileFormatsCrop.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorProps.h"

#include <algorithm>
#include <cstring>
#include <map>

using sky::app::ToLower;

namespace {

// A function-local static is built on first use, so the registry exists before any constructor
// reaches it. Entries are plain pointers, and nothing here owns them.
std::map<const CSkyloomDoc*, CSkyloomDocCommands*>& Registry() {
    static std::map<const CSkyloomDoc*, CSkyloomDocCommands*> registry;
    return registry;
}

// The size check comes first, so "tif" against "a.tif" is false. An empty tail matches any text:
// the compare covers zero characters.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The description of the 1-based band is read from the first image record. The stored field need
// not end in a null, so strnlen caps the read at MRZ_DESCRIPTION_LENGTH. Band 0, negative bands
// and bands past MRZ_MAX_BANDS give an empty string.
std::string BandDescription(const CSkyloomDoc& doc, int band) {
    // Band numbers past the record's descriptions have none.
    if (band < 1 || band > MRZ_MAX_BANDS) return {};
    const char* text = doc.m_image[0].m_bandDescription[band - 1];
    return std::string(text, strnlen(text, MRZ_DESCRIPTION_LENGTH));
}

}  // namespace

// A second object built for the same document replaces the earlier registry entry.
CSkyloomDocCommands::CSkyloomDocCommands(CSkyloomDoc& doc) : m_doc(doc) {
    Registry()[&doc] = this;
    MapCommands();
}

CSkyloomDocCommands::~CSkyloomDocCommands() {
    // Only its own entry is erased. If a newer object has taken this document's slot, that entry
    // stays.
    auto it = Registry().find(&m_doc);
    if (it != Registry().end() && it->second == this) Registry().erase(it);
}

// Returns null when no object was built for the document, or when it has since been destroyed.
CSkyloomDocCommands* CSkyloomDocCommands::Of(const CSkyloomDoc* doc) {
    auto it = Registry().find(doc);
    return it == Registry().end() ? nullptr : it->second;
}

// Each id gets its command handler. Ids whose entries show a check mark also get an update handler
// that sets it. ID_VECTOR_PROPERTIES and ID_VECTOR_PROPS_BUTTON run the same member.
void CSkyloomDocCommands::MapCommands() {
    MapCommand(ID_CHANGE_BANDS, [this] { OnChangeBands(); });
    MapCommand(ID_REFRESH, [this] { OnRefresh(); });
    MapCommand(ID_PROJECTION_INFO, [this] { OnProjectionInfo(); });
    MapCommand(ID_IMAGE_COORDS, [this] { OnImageCoords(); });
    MapUpdate(ID_IMAGE_COORDS, [this](platform::CCmdUI& ui) { OnUpdateImageCoords(ui); });
    MapCommand(ID_GEOCODED_COORDS, [this] { OnGeocodedCoords(); });
    MapUpdate(ID_GEOCODED_COORDS, [this](platform::CCmdUI& ui) { OnUpdateGeocodedCoords(ui); });
    MapCommand(ID_USE_TRACKER, [this] { OnUseTracker(); });
    MapUpdate(ID_USE_TRACKER, [this](platform::CCmdUI& ui) { OnUpdateUseTracker(ui); });
    MapCommand(ID_VANTOREL_HELP, [this] { OnHelp(); });
    MapCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
    // Bound to nothing: the views take these first.
    for (int id : {int(ID_BRIGHT_CONTRAST), int(ID_DATA_PROFILE), int(ID_HELP_FINDER)}) MapCommand(id, [] {});
    MapCommand(ID_RAW_VALUES, [this] { OnRawValues(); });
    MapUpdate(ID_RAW_VALUES, [this](platform::CCmdUI& ui) { OnUpdateRawValues(ui); });
    MapCommand(ID_ENHANCED_VALUES, [this] { OnEnhancedValues(); });
    MapUpdate(ID_ENHANCED_VALUES, [this](platform::CCmdUI& ui) { OnUpdateEnhancedValues(ui); });
    MapCommand(ID_PIXEL_GRABBER, [this] { OnPixelGrabber(); });
    MapCommand(ID_SHOW_PROFILER, [this] { OnShowProfiler(); });
    MapCommand(ID_VECTOR_PROPERTIES, [this] { OnVectorProperties(); });
    MapCommand(ID_VECTOR_PROPS_BUTTON, [this] { OnVectorProperties(); });
}

bool CSkyloomDocCommands::OnOpenDocument(const std::string& path) {
    // Pending strings that do not belong to this path are derived from it again.
    if (!EndsWith(path, g_strOpenExt)) {
        g_strOpenPath = path;
        g_strOpenExt = sky::app::ExtensionOf(path);
        if (g_strOpenExt == "shp") {
            platform::AfxMessageBox("Format is unsupported without loading image");
            return false;
        }
        g_strOpenTitle = sky::app::TitleOf(sky::app::Trim(sky::app::FileNameOf(path)));
        g_strOpenExt = ToLower(g_strOpenExt);
        g_strOpenTitle = ToLower(g_strOpenTitle);
    }
    if (CMainFrame* frame = AfxGetMainWnd()) frame->setWindowTitle("VANTOREL");
    // The document takes the pending global path, not the argument. When the block above was
    // skipped, the two can differ.
    m_doc.m_strImagePath = g_strOpenPath;
    m_doc.m_state.strPath = m_doc.m_strImagePath;
    m_doc.m_strExtension = g_strOpenExt;
    // This check runs after lowering, so "SHP", which passed the first test, is refused here. So
    // is a pending "shp" kept when the block above was skipped.
    if (g_strOpenExt == "shp") {
        platform::AfxMessageBox("Format is unsupported without loading image");
        return false;
    }
    m_doc.m_strImageTitle = ToLower(g_strOpenTitle);
    m_doc.m_strExtension = ToLower(m_doc.m_strExtension);
    // The working table goes where this user may write, not into the program's folder.
    m_doc.m_strLutFile = platform::Profile(CSkyloomApp::kProfileName).folder() + "/temp$lut.sys";
    m_doc.m_strInstallDir = g_strInstallDir;
    m_doc.m_bNewDocument = 0;
    return true;
}

void CSkyloomDocCommands::OnCloseDocument() {
    // Each block stands alone: a failure in one must not stop the others.
    try {
        if (m_doc.m_pLoadTool && m_doc.m_pLoadTool->HasWindow()) {
            m_doc.m_pLoadTool->ShowWindow(false);
            m_doc.m_pLoadTool->DestroyWindow();
        }
    } catch (...) {
        platform::AfxMessageBox("Memory Leak : Docs");
    }
    try {
        // This runs even if the first block threw, so the dialog is still released after a failed
        // hide.
        if (m_doc.m_pLoadTool) m_doc.m_pLoadTool->DestroyWindow();
        m_doc.m_pLoadTool.reset();
    } catch (...) {
    }
    try {
        // Destroying the dialog's window removes the layers.
        if (m_doc.m_pVectorProps && m_doc.m_pVectorProps->HasWindow()) m_doc.m_pVectorProps->DestroyWindow();
    } catch (...) {
    }
    try {
        // The layer list is freed only after the properties window, whose destruction works on the
        // layers, is gone.
        m_doc.m_pLayers.reset();
    } catch (...) {
    }
    // The document's own close runs last and outside any try, so its exceptions reach the caller.
    m_doc.OnCloseDocument();
}

// Without a main frame nothing is shown, yet 1 is still returned.
int CSkyloomDocCommands::SetStatusText(int pane, const std::string& text) {
    if (CMainFrame* frame = AfxGetMainWnd()) frame->SetPaneText(pane, text);
    return 1;
}

void CSkyloomDocCommands::OnChangeBands() {
    CLoadToolDlg* tool = m_doc.m_pLoadTool.get();
    if (!tool) return;
    // The dialog is filled only when its window is first created. Later calls show the existing
    // window as it was left.
    if (!tool->HasWindow()) FillLoadTool();
    tool->ShowWindow(true);
}

// Requires m_pLoadTool to be set, since it is used unchecked; OnChangeBands makes sure of that.
// Red, green and blue default to bands 1, 2 and 3. With fewer bands, the missing colours repeat
// band 1: two bands give 1, 2, 1, and one band gives 1, 1, 1.
void CSkyloomDocCommands::FillLoadTool() {
    CLoadToolDlg* tool = m_doc.m_pLoadTool.get();
    tool->Create();
    tool->m_nRed = 1;
    tool->m_nGreen = 2;
    tool->m_nBlue = 3;
    tool->m_bShown = 1;
    tool->m_pDoc = &m_doc;
    const int bands = m_doc.m_display.bands;
    // The counts are appended to whatever text the dialog's strings already hold.
    tool->m_strRows += std::to_string(m_doc.m_display.rows);
    tool->m_strCols += std::to_string(m_doc.m_display.cols);
    tool->m_strBands += std::to_string(bands);
    tool->m_nBands = bands;
    for (int i = 1; i <= bands; ++i)
        tool->AddChannel("[ " + std::to_string(i) + " ] :" + BandDescription(m_doc, i));
    if (bands < 3) tool->m_nBlue = tool->m_nRed;
    if (bands < 2) tool->m_nGreen = tool->m_nRed;
    tool->UpdateData(false);
}

void CSkyloomDocCommands::OnRefresh() { m_doc.UpdateAllViews(nullptr, HINT_REPAINT); }

void CSkyloomDocCommands::OnProjectionInfo() {
    // Only a "tif" extension, compared after lowering, gets a report. Other formats, and a file
    // that fails to open, produce no report and no message.
    if (ToLower(m_doc.m_strExtension) != "tif") return;
    CTiffStructure tiff;
    if (!tiff.OpenForRead(m_doc.m_strImagePath)) return;
    tiff.GetHeaderReport(true);
    tiff.Close();
}

void CSkyloomDocCommands::OnImageCoords() { m_doc.m_coordMode = COORDS_IMAGE; }

void CSkyloomDocCommands::OnGeocodedCoords() { m_doc.m_coordMode = COORDS_GEOCODED; }

// Both coordinate entries test the same field, so at most one of them shows a check mark.
void CSkyloomDocCommands::OnUpdateImageCoords(platform::CCmdUI& ui) const {
    ui.SetCheck(m_doc.m_coordMode == COORDS_IMAGE ? 1 : 0);
}

void CSkyloomDocCommands::OnUpdateGeocodedCoords(platform::CCmdUI& ui) const {
    ui.SetCheck(m_doc.m_coordMode == COORDS_GEOCODED ? 1 : 0);
}

namespace {

// The documents whose area of interest the tracker edits: GeoTIFFs (any case) and
// product imagery (exact extension).
bool TrackerApplies(const std::string& ext) {
    // Products are compared case-sensitively: "AVH" is not found here, while "TIF" still passes
    // through ToLower.
    static const char* const kProducts[] = {"avh", "t2b", "yeq", "pan", "t-4", "t-3", "zeq",
                                            "tqm", "t-1", "t2a", "ta1", "ta2", "tb1", "tb2"};
    const bool product = std::find(std::begin(kProducts), std::end(kProducts), ext) != std::end(kProducts);
    return ToLower(ext) == "tif" || product;
}

}  // namespace

void CSkyloomDocCommands::OnUseTracker() {
    // The flag toggles only for formats the tracker applies to, but the repaint is sent either
    // way.
    if (TrackerApplies(m_doc.m_strExtension)) m_doc.m_bTracker = m_doc.m_bTracker ? 0 : 1;
    m_doc.UpdateAllViews(nullptr, HINT_REPAINT);
}

void CSkyloomDocCommands::SayWhyNoCrop() const {
    // The format is tested first. An unsupported format gets the format message even while the
    // tracker is on.
    if (!TrackerApplies(m_doc.m_strExtension)) {
        platform::AfxMessageBox(kMsgCropNotSupported, platform::MB_OK,
                                m_doc.m_strImagePath + ": only GeoTIFF and product imagery are cropped.");
        return;
    }
    platform::AfxMessageBox("There is no area of interest to crop.", platform::MB_OK,
                            "Press the \"use tracker\" button, draw the area over the image, then Crop.");
}

// Offered wherever it toggles: Region Statistics of a product needs the tracker on.
void CSkyloomDocCommands::OnUpdateUseTracker(platform::CCmdUI& ui) const {
    // The entry is disabled for other formats, but its check mark still follows m_bTracker.
    ui.Enable(TrackerApplies(m_doc.m_strExtension));
    ui.SetCheck(m_doc.m_bTracker ? 1 : 0);
}

void CSkyloomDocCommands::OnHelp() { StartHelpPage(); }

void CSkyloomDocCommands::OnRawValues() {
    // Nothing happens without a numeric-values object. Otherwise the object switches mode and
    // every view is told with HINT_NUMERIC_VALUES.
    if (!m_doc.m_pNumericValues) return;
    m_doc.m_pNumericValues->SetRaw();
    m_doc.UpdateAllViews(nullptr, HINT_NUMERIC_VALUES);
}

void CSkyloomDocCommands::OnEnhancedValues() {
    if (!m_doc.m_pNumericValues) return;
    m_doc.m_pNumericValues->SetEnhanced();
    m_doc.UpdateAllViews(nullptr, HINT_NUMERIC_VALUES);
}

void CSkyloomDocCommands::OnUpdateRawValues(platform::CCmdUI& ui) const {
    // A missing numeric-values object leaves the entry unchecked.
    ui.SetCheck(m_doc.m_pNumericValues && m_doc.m_pNumericValues->m_bRaw ? 1 : 0);
}

void CSkyloomDocCommands::OnUpdateEnhancedValues(platform::CCmdUI& ui) const {
    ui.SetCheck(m_doc.m_pNumericValues && m_doc.m_pNumericValues->m_bEnhanced ? 1 : 0);
}

void CSkyloomDocCommands::OnPixelGrabber() { ShowPixelGrabber(m_doc); }

void CSkyloomDocCommands::OnShowProfiler() { ShowProfiler(m_doc); }

void CSkyloomDocCommands::OnVectorProperties() {
    // The dialog is re-pointed at this document and its layer list on every call, before its
    // window is created on first use. Any exception is swallowed with no message, leaving the
    // dialog as far as it got.
    try {
        CVectorProps* props = m_doc.m_pVectorProps.get();
        if (!props) return;
        props->m_pDoc = &m_doc;
        props->m_pLayers = m_doc.m_pLayers.get();
        if (m_doc.m_pLayers) {
            m_doc.m_pLayers->m_strImagePath = m_doc.m_strImagePath;
            // Layers added from here are checked against the image they are to overlay.
            m_doc.m_pLayers->SetImageExtent(sky::layers::ImageExtent(m_doc));
        }
        if (!props->HasWindow()) props->Create();
        props->ShowWindow();
        m_doc.UpdateAllViews(nullptr, HINT_VECTOR_PROPS);
    } catch (...) {
    }
}

void CSkyloomDocCommands::OnFileClose() {
    // Closing goes through the application, not straight to OnCloseDocument. Without an
    // application object nothing happens.
    if (CSkyloomApp* app = AfxGetApp()) app->CloseDocument(&m_doc);
}
