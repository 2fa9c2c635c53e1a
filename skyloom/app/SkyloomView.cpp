#include "SkyloomView.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "skyloom/app/DisplayRender.h"
#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomDocCommands.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/ViewMapping.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/enhance/ChartDlg.h"
#include "skyloom/enhance/ClassSignature.h"
#include "skyloom/enhance/ColorRamp.h"
#include "skyloom/enhance/PsudoColorDlg.h"
#include "skyloom/enhance/FilterDialog.h"
#include "skyloom/enhance/HistoSheet.h"
#include "raster/gui/InfoDialog.h"

#include <QMetaObject>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool IsOneOf(const std::string& s, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (s == item) return true;
    return false;
}

// A header whose samples the file cannot hold is refused at the opening, with the
// message its load would give: the display could never show it, and the tools that
// size rows by the header are not to be offered it.
bool MrzHeldByFile(const CSkyloomDoc& doc) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(doc.m_strImagePath, ec);
    const std::string refusal = MrzSizeRefusal(doc.m_image[0], ec ? 0 : std::uint64_t(bytes));
    if (refusal.empty()) return true;
    platform::AfxMessageBox("Error : Corrupt File / Memory Allocation", platform::MB_OK, doc.m_strImagePath + ": " + refusal);
    return false;
}

// The words each opening step has for a file it cannot open. A path that is no regular
// file with data is refused before any reader opens it (a pipe or /proc/kmsg would
// keep a read waiting for ever), in its reader's words, with the file and the reason.
const char* CannotOpenText(const std::string& ext, const CUtilities& utilities) {
    if (ext == "mrz") return "Could not open file :: ReadMRZHeader";
    if (ext == "tif") return "failure in opening tif file\n";
    if (ext == "bmp") return "Could not open file";
    if (ext == "jpg") return "Cannot open the JPEG file";
    if (ext == "avh") return "Could not open file ";
    if (utilities.IsProductExtension(ext)) return "not open / shared by another program";
    return "Unknown File Format";
}

bool HoldsData(const CSkyloomDoc& doc, const CUtilities& utilities) {
    const std::string problem = raster::DataFileProblem(doc.m_strImagePath);
    if (problem.empty()) return true;
    const std::string text = CannotOpenText(doc.m_strExtension, utilities);
    const std::string detail = doc.m_strImagePath + ": " + problem;
    if (doc.m_strExtension == "jpg")  // the JPEG library's words, under the reader's caption
        platform::MessageBox(text, "Error reading file info!", platform::MB_OK | platform::MB_ICONSTOP, detail);
    else
        platform::AfxMessageBox(text, platform::MB_OK, detail);
    return false;
}

// Products read through the ocean-colour band-file loader.
bool IsBandFileProduct(const std::string& ext) { return IsOneOf(ext, {"tqm", "yeq", "avh"}); }

}  // namespace

CSkyloomView::CSkyloomView()
    : m_pBrightContrast(std::make_unique<CBrightContrast>(this)),
      m_pInfoDialog(std::make_unique<CInfoDialog>(this)),
      m_pChartDlg(std::make_unique<CChartDlg>()),
      m_pPsudoColorDlg(std::make_unique<CPsudoColorDlg>(this)),
      m_pColorRamp(std::make_unique<CColorRamp>(this)) {
    setObjectName("CSkyloomView");
    viewport()->setMouseTracking(true);
    m_histoWorking.SetSheetFactory([this](const std::string& caption, platform::IMessageWindow* owner,
                                          CHistoWorking& engine) {
        return std::make_unique<CHistoSheet>(caption, owner, &engine, this);
    });
    m_tracker.m_nStyle = CAoiTracker::solidLine | CAoiTracker::hatchedBorder | CAoiTracker::resizeOutside;
    MapCommands();
}

CSkyloomView::~CSkyloomView() {
    OnDestroy();
    if (CSkyloomDoc* doc = GetDocument()) {
        doc->m_bNewDocument = 1;
        if (doc->m_pDisplayWnd == this) doc->m_pDisplayWnd = nullptr;
    }
}

CSkyloomDoc* CSkyloomView::GetDocument() const {
    return static_cast<CSkyloomDoc*>(platform::CView::GetDocument());
}

int CSkyloomView::DisplayWindowWidth() const { return width(); }

void CSkyloomView::MapCommands() {
    MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    MapCommand(ID_BURN_LUT, [this] { OnBurnLut(); });
    MapCommand(ID_ZOOM_IN, [this] { OnZoomIn(); });
    MapCommand(ID_POPUP_ZOOM, [this] { OnZoomIn(); });
    MapCommand(ID_ZOOM_OUT, [this] { OnZoomOut(ID_ZOOM_OUT); });
    MapCommand(ID_POPUP_DEZOOM, [this] { OnZoomOut(ID_POPUP_DEZOOM); });
    MapCommand(ID_POPUP_ZOOM_NORMAL, [this] { OnZoomNormal(); });
    MapCommand(ID_VIEW_FULL_RES, [this] { OnViewFullRes(); });
    MapCommand(ID_VIEW_FULL_RES_AOI, [this] { OnViewFullResAoi(); });
    MapUpdate(ID_VIEW_FULL_RES_AOI, [](platform::CCmdUI& ui) { ui.Enable(true); });
    MapCommand(ID_REFRESH_FULL_RES, [this] { OnRefreshFullRes(); });
    MapCommand(ID_NATURAL_COLOR, [this] { OnNaturalColor(); });
    MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    MapDisplayCommands();
    MapProductCommands();
    MapFilterCommands();
}

int CSkyloomView::SetStatusText(int pane, const std::string& text) {
    if (CSkyloomDocCommands* commands = CSkyloomDocCommands::Of(GetDocument()))
        return commands->SetStatusText(pane, text);
    return 1;
}

void CSkyloomView::ShowBandChoice() {
    if (CSkyloomDocCommands* commands = CSkyloomDocCommands::Of(m_pDoc))
        commands->OnChangeBands();
    else
        ShowLoadTool(*m_pDoc);
}

// ---- Opening

void CSkyloomView::OnInitialUpdate() {
    platform::CScrollView::OnInitialUpdate();
    m_pDoc = GetDocument();
    SetScrollSizes(QSize(1, 1));
    if (!m_pDoc || m_pDoc->m_bNewDocument) return;
    if (OpenImage() == 0) {
        m_openRefused = true;
        return;
    }
    m_pDoc->m_state.ptMarker = {m_pDoc->m_displayWidth / 2, m_pDoc->m_displayHeight / 2};
    OnLButtonDown(MK_LBUTTON, QPoint(m_pDoc->m_state.ptMarker.x, m_pDoc->m_state.ptMarker.y));
}

int CSkyloomView::OpenImage() {
    CSkyloomDoc& doc = *m_pDoc;
    m_fileFormats.m_pDoc = &doc;
    doc.m_pDisplayWnd = this;
    doc.SetTitle(doc.m_strImagePath);
    SetWindowText(doc.m_strExtension);
    doc.m_strImageTitle = Lower(doc.m_strImageTitle);
    doc.m_strExtension = Lower(doc.m_strExtension);
    const std::string& ext = doc.m_strExtension;
    m_loaderOutput.reset();
    m_pClassSignatures.reset();
    if (!HoldsData(doc, m_utilities)) return 0;
    if (ext == "bmp" || ext == "jpg") {
        const int result = ext == "bmp" ? m_fileFormats.LoadBmp(doc.m_strImagePath)
                                        : m_fileFormats.LoadJpeg(doc.m_strImagePath);
        if (result == -1) return 0;
        doc.m_state.bImageLoaded = 1;
        BuildDisplay();
        Invalidate();
    } else if (ext == "mrz") {
        if (!m_fileFormats.ReadMRZHeader(doc.m_strImagePath) || !MrzHeldByFile(doc)) return 0;
        ShowBandChoice();
    } else if (m_utilities.IsProductExtension(ext)) {
        if (doc.m_strImageTitle.rfind("imagery", 0) != 0) {
            platform::MessageBox("Choose imagery data", "File error", platform::MB_OK | platform::MB_ICONQUESTION);
            return 0;
        }
        switch (ConvertProduct()) {
        case ProductChoice::Converted: return OpenImage();
        case ProductChoice::Refused: return 0;
        case ProductChoice::Display: break;
        }
    } else if (ext == "tif") {
        if (!m_fileFormats.ReadTiffInfo(doc.m_strImagePath)) return 0;
        ShowBandChoice();
    } else {
        platform::AfxMessageBox("Unknown File Format", platform::MB_OK,
                                doc.m_strImagePath + ": " +
                                    (ext.empty() ? std::string("its name has no extension")
                                                 : "files named \"." + ext + "\" are not opened here"));
        return 0;
    }
    m_displayCentre = QPoint(doc.m_displayWidth / 2, doc.m_displayHeight / 2);
    OnLButtonDown(0, m_displayCentre);
    return 1;
}

// The product sequence: read the header, then convert the scene to a GeoTIFF on disk
// (Converted: open that file instead) or show the band choice for display only. A
// header that cannot be read, or a conversion that did not happen, ends the opening.
CSkyloomView::ProductChoice CSkyloomView::ConvertProduct() {
    CSkyloomDoc& doc = *m_pDoc;
    const std::string ext = doc.m_strExtension;
    const int header = ext == "avh" ? m_fileFormats.ReadNoaaProductInfo(doc.m_strImagePath)
                                    : m_fileFormats.ReadProductHeader(doc.m_strImagePath);
    if (header < 0) return ProductChoice::Refused;  // the reader has said why
    const int answer =
        platform::MessageBox("Choose Yes to Load Data on disk \n  No for display only ?", "Confirm load", platform::MB_YESNO);
    if (answer == platform::IDYES) {
        const int result = IsBandFileProduct(ext) ? m_fileFormats.LoadTqmProduct(doc.m_strImagePath, 1)
                                                  : m_fileFormats.LoadProduct(doc.m_strImagePath, 1);
        if (result != 1) return ProductChoice::Refused;
        // Other windows showing the GeoTIFF written show it as it now is.
        platform::fileWritten(doc.m_strOutputPath);
        doc.m_strImagePath = doc.m_strOutputPath;
        doc.m_strExtension = m_utilities.GetExtension(doc.m_strImagePath);
        doc.m_state.strPath = doc.m_strImagePath;
        // The document is the GeoTIFF now: opening the product again opens the product.
        doc.SetPathName(doc.m_strImagePath);
        // Opened again as the GeoTIFF written; never as a product a second time.
        return m_utilities.IsProductExtension(doc.m_strExtension) ? ProductChoice::Refused : ProductChoice::Converted;
    }
    if (ext == "tqm") doc.m_display.bands = 8;
    if (ext == "yeq") doc.m_display.bands = 4;
    if (ext == "avh") doc.m_display.bands = 5;
    // "tm" shows no band choice.
    if (ext != "tm") ShowBandChoice();
    return ProductChoice::Display;
}

// ---- Load dispatch

int CSkyloomView::LoadImage() {
    m_pDoc = GetDocument();
    CSkyloomDoc& doc = *m_pDoc;
    SetStatusText(0, "");
    doc.m_strLoadNote = doc.GetTitle();
    doc.m_strImagePath = doc.m_strLoadNote;
    const std::string ext = doc.m_strExtension;
    if (CLoadToolDlg* tool = doc.m_pLoadTool.get(); tool && tool->HasWindow()) {
        tool->UpdateData(true);
        doc.m_state.bFullResolution = tool->m_bFullRes ? 1 : 0;
    }
    if (ext.empty()) return 0;
    m_loaderOutput.reset();
    if (!DisplayFitsMemory()) return 0;
    if (DispatchLoad(ext) != 1) return 0;
    doc.m_state.bImageLoaded = 1;
    BuildDisplay();
    Invalidate();
    SetWindowText(doc.m_strExtension);
    doc.SetTitle(doc.m_strImagePath);
    if (doc.m_state.bFullResOpen) doc.UpdateAllViews(nullptr, HINT_FULL_RES_RELOAD);
    return 1;
}

// The loader for the extension: 1 when it loaded.
int CSkyloomView::DispatchLoad(const std::string& ext) {
    CSkyloomDoc& doc = *m_pDoc;
    const std::string& path = doc.m_strImagePath;
    if (IsOneOf(ext, {"t2b", "tm", "t-3", "t-4", "t2a", "ta1", "ta2", "tb1", "tb2", "t-1", "pan", "zeq"})) {
        if (m_fileFormats.LoadProduct(path, 0) == 1) return 1;
        platform::AfxMessageBox("Unable to load Data");
        return 0;
    }
    if (IsBandFileProduct(ext)) return m_fileFormats.LoadTqmProduct(path, 0) == 1 ? 1 : 0;
    if (ext == "tif" || ext == "tiff") return m_fileFormats.LoadGeoTiff(path) == 1 ? 1 : 0;
    if (ext == "mrz") {
        switch (doc.m_image[0].m_dataType) {
        case MRZ_TYPE_UINT8: return m_fileFormats.LoadMrz8(path) == 1 ? 1 : 0;
        case MRZ_TYPE_UINT16: return m_fileFormats.LoadMrz16(path) == 1 ? 1 : 0;
        case MRZ_TYPE_FLOAT32: return m_fileFormats.LoadMrzFloat(path) == 1 ? 1 : 0;
        case MRZ_TYPE_THEMATIC: return m_fileFormats.LoadMrzThematic(path) == 1 ? 1 : 0;
        default: break;  // no loader for this data type: nothing is marked loaded
        }
    }
    platform::AfxMessageBox("Unknown load function");
    return 0;
}

// Refuses a display whose rows and bitmap would not fit in memory (a huge image at
// full resolution, or a very tall narrow one), before any loader allocates them.
bool CSkyloomView::DisplayFitsMemory() {
    CSkyloomDoc& doc = *m_pDoc;
    const sky::display::DisplaySize size = sky::display::PredictDisplaySize(
        DisplayWindowWidth(), doc.m_displayHeight, doc.m_display.cols, doc.m_display.rows,
        doc.m_state.bFullResolution != 0);
    if (CFileFormats::DisplayFits(size.width, size.height)) return true;
    platform::AfxMessageBox("Not enough memory to display the image", platform::MB_OK,
                            CFileFormats::DisplayRefusal(doc.m_strImagePath, doc.m_display.cols, doc.m_display.rows,
                                                         size.width, size.height));
    return false;
}

long CSkyloomView::OnLoadChosenBands(unsigned long, long) {
    m_pDoc = GetDocument();
    CSkyloomDoc& doc = *m_pDoc;
    if (CLoadToolDlg* tool = doc.m_pLoadTool.get()) {
        doc.m_redBand = tool->m_nRed - 1;
        doc.m_greenBand = tool->m_nGreen - 1;
        doc.m_blueBand = tool->m_nBlue - 1;
    }
    doc.m_bPseudoColor = 0;
    // New bands are shown unstretched: a shown sheet closes.
    m_histoWorking.DestroyWindow();
    m_bStretchActive = false;
    if (m_bWindowFitted) {
        LoadImage();
        return 0;
    }
    m_bWindowFitted = true;
    LoadFittingWindow();
    return 0;
}

// The window takes the image's width as far as the main window allows (the display's
// sampling step follows that width), then the display's size, smaller than it was for
// a small image as larger for a large one.
int CSkyloomView::LoadFittingWindow() {
    CSkyloomDoc& doc = *m_pDoc;
    const QSize before = platform::viewClientSize(this);
    const int wide = int(std::min<std::int64_t>(std::int64_t{doc.m_display.cols} + 1, 1 << 16));
    platform::fitDocumentWindow(this, QSize(wide, 1), before);
    const int loaded = LoadImage();
    if (loaded == 1) platform::fitDocumentWindow(this, QSize(doc.m_displayWidth, doc.m_displayHeight), QSize());
    return loaded;
}

void CSkyloomView::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    // The sheet goes with the view; it tells no one.
    m_histoWorking.Cleanup();
    m_histoWorking.m_pSheet.reset();
    CSkyloomDoc* doc = GetDocument();
    // The colour dialogs outlive nothing of the document.
    m_pColorRamp->m_pDoc = doc;
    m_pColorRamp->OnDestroy();
    m_pPsudoColorDlg->m_pDoc = nullptr;
    if (doc && !doc->m_bNewDocument && doc->m_state.bImageLoaded == 1) {
        m_pMemDC.reset();
        doc->FreeDisplayRows();
        doc->m_state.bImageLoaded = 0;
    }
    m_pMemDC.reset();
}

// ---- Update hints

void CSkyloomView::OnUpdate(platform::CView*, long hint) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    switch (hint) {
    case HINT_VIEW_FULL_RES:
        m_bForceNewFullRes = 0;
        OnViewFullRes();
        break;
    case HINT_MARKER_MOVED: UpdateMarker(); break;
    case HINT_LAYERS_CHANGED:
    case HINT_VECTOR_QUERY:
    case HINT_VECTOR_PROPS:
        BuildDisplay();
        Invalidate();
        break;
    case HINT_COLOR_TABLE:
        // A colour tool acts on this document, whichever window is active: the
        // coloured picture is brought forward where the user sees it change.
        BuildDisplay();
        BringDocumentWindowForward();
        Invalidate();
        break;
    case HINT_REPAINT: Invalidate(); break;
    case HINT_LOAD_BANDS: OnLoadChosenBands(0, 0); break;
    case HINT_CROP: {
        const platform::CRect rect = m_pDoc->m_productRect;
        m_fileFormats.m_pDoc = m_pDoc;
        m_fileFormats.CropImage(rect);
        ReopenIfReplaced();
        break;
    }
    case HINT_REGION_STATS: MeasureRegion(m_pDoc->m_productRect); break;
    case HINT_FILTERED: ShowFilteredRows(); break;
    case HINT_SHOW_FILTERS: OnFilters(); break;
    case HINT_RELOAD_IMAGE:
    case HINT_PROFILE_RELOAD:
        LoadImage();
        if (m_bStretchActive) OnStretchOptions();
        Invalidate();
        break;
    case HINT_PROFILE_REBUILD:
        BuildDisplay();
        if (m_bStretchActive) OnStretchOptions();
        Invalidate();
        break;
    case HINT_NUMERIC_VALUES: ShowNumericValues(); break;
    case HINT_DATA_PROFILE: OnDataProfile(); break;
    case HINT_COLOR_TOOLS: OnColorTools(); break;
    default: break;
    }
}

// Taken once: a later command that writes nothing does not show the file again.
void CSkyloomView::ReopenIfReplaced(const platform::CDocument* displayFrom) {
    platform::fileWritten(std::exchange(m_fileFormats.m_writtenPath, std::string()), displayFrom);
}

void CSkyloomView::ShowWrittenFile(const std::string& written, const platform::CDocument* displayFrom) {
    CSkyloomApp* app = AfxGetApp();
    if (!app || written.empty()) return;
    for (CSkyloomDoc* doc : app->Documents()) {
        if (!raster::IsSameFile(written, doc->m_strImagePath)) continue;
        if (auto* view = dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd))
            view->ReopenImage(doc == displayFrom ? AfterWrite::ShowAsSaved : AfterWrite::KeepDisplay);
    }
}

void CSkyloomView::ReopenImage(AfterWrite after) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    m_fileFormats.m_pDoc = &doc;
    const std::string& ext = doc.m_strExtension;
    const bool header = ext == "mrz"   ? m_fileFormats.ReadMRZHeader(doc.m_strImagePath)
                        : ext == "tif" ? m_fileFormats.ReadTiffInfo(doc.m_strImagePath)
                                       : false;
    // Its size may have changed: the display is made again from the file, whole, and
    // open full-resolution windows read it again. A file that cannot be shown is not
    // left behind a picture of what it was.
    const bool loaded = doc.m_state.bImageLoaded == 1;
    if (loaded) {
        doc.m_state.zoom = 1;
        m_zoomRect.moveTopLeft(QPoint(0, 0));
        KeepShownBandsInFile();
    }
    if (!header || (loaded && LoadFittingWindow() != 1)) {
        CloseReplacedImage();
        return;
    }
    if (loaded) ShowReloaded(after);
    // The read-outs were of the file replaced.
    if (CMainFrame* frame = AfxGetMainWnd()) frame->ClearReadouts();
}

void CSkyloomView::KeepShownBandsInFile() {
    CSkyloomDoc& doc = *m_pDoc;
    const int bands = doc.m_display.bands;
    const auto inFile = [bands](int band) { return band >= 0 && band < bands; };
    if (bands < 1 || (inFile(doc.m_redBand) && inFile(doc.m_greenBand) && inFile(doc.m_blueBand))) return;
    doc.m_redBand = 0;
    doc.m_greenBand = bands < 2 ? 0 : 1;
    doc.m_blueBand = bands < 3 ? 0 : 2;
}

// The stretch shown is made again on the new rows, or the rows show unstretched, or
// the file as saved; the marker and the area of interest stay on the picture.
void CSkyloomView::ShowReloaded(AfterWrite after) {
    CSkyloomDoc& doc = *m_pDoc;
    if (after == AfterWrite::ShowAsSaved)
        DropBurntDisplay();
    else
        StretchAgain();
    const int w = std::max(doc.m_displayWidth, 1), h = std::max(doc.m_displayHeight, 1);
    m_aoiRect = platform::keptInside(m_aoiRect, QRect(0, 0, w, h));
    platform::CPoint& click = doc.m_state.ptClick;
    click.x = int(std::clamp<long long>(click.x, 0, std::max<long long>(doc.m_display.cols, 1) - 1));
    click.y = int(std::clamp<long long>(click.y, 0, std::max<long long>(doc.m_display.rows, 1) - 1));
    UpdateMarker();
    Invalidate();
}

void CSkyloomView::DropBurntDisplay() {
    CSkyloomDoc& doc = *m_pDoc;
    m_histoWorking.DestroyWindow();
    m_bStretchActive = false;
    doc.ResetDisplaySettings();
    m_brightness = doc.m_brightness;
    m_contrast = doc.m_contrast;
    if (m_pBrightContrast->HasWindow()) {
        m_pBrightContrast->m_nBrightness = m_brightness;
        m_pBrightContrast->m_nContrast = m_contrast;
        m_pBrightContrast->OnInitDialog();
    }
    BuildDisplay();
}

void CSkyloomView::CloseReplacedImage() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    platform::AfxMessageBox("The image was replaced by a file that cannot be shown: its window is closed.",
                            platform::MB_OK | platform::MB_ICONEXCLAMATION, doc->m_strImagePath);
    // After this command has returned: the view goes with its document.
    if (CSkyloomApp* app = AfxGetApp())
        QMetaObject::invokeMethod(app, [app, doc] { app->CloseDocument(doc); }, Qt::QueuedConnection);
}

void CSkyloomView::PostOpenFullRes() {
    if (CMainFrame* frame = AfxGetMainWnd()) frame->PostMessage(WM_OPEN_FULL_RES, 2, 0);
}

long CSkyloomView::SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    const auto w = static_cast<unsigned long>(wParam);
    const auto l = static_cast<long>(lParam);
    switch (message) {
    case WM_STRETCH_DONE: return OnStretchDone(w, l);
    case WM_HISTO_APPLY: return OnHistoApply(w, l);
    case WM_STRETCH_OPTIONS: return OnStretchOptions(w, l);
    case WM_HISTO_CLOSED: return OnHistoClosed(w, l);
    case WM_BRIGHT_CONTRAST: return OnBrightContrastChanged(w, l);
    case WM_VECTOR_REDRAW: return OnVectorRedraw(w, l);
    default: return 0;
    }
}

// Dropped by the event loop when the view is gone before it runs.
void CSkyloomView::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

long CSkyloomView::OnVectorRedraw(unsigned long, long) {
    if (CSkyloomDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr, HINT_LAYERS_CHANGED);
    return 0;
}
