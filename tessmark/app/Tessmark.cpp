/*
 * Implements the application object: start-up and shutdown, command routing, and the lifetime of
 * every open document. Each opening runs the same way: a pending role is set in m_state, then
 * OnFileOpen asks for a path, then OpenDocumentFile builds the document, view and child frame
 * before reading the file. A successful opening records the path in m_state.openImages and the
 * recent-file list. CloseDocument undoes each of those steps in turn. The mosaic dialog, the GCP
 * information dialog and the printer are created only on first use. The constructor publishes the
 * object through g_theApp, and the destructor clears it.
 */
#include "tessmark/app/Tessmark.h"

#include "tessmark/app/Bands.h"
#include "tessmark/app/ChildFrm.h"
#include "tessmark/app/Dialogs.h"
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/TessmarkView.h"
#include "tessmark/app/ImgOverview.h"
#include "tessmark/app/ViewChildFrm.h"
#include "tessmark/gui/MosaicDlg.h"

#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/GuiServices.h"
#include "tessmark/core/GcpFiles.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

using namespace tessmark::app;
using platform::qs;

namespace {

// Set by the constructor and cleared by the destructor; AfxGetApp and AfxGetMainWnd read it, so
// both return null outside that lifetime.
CTessmarkApp* g_theApp = nullptr;

constexpr const char* kCorrectedExists = "Corrected Image Already Exists. \n Close all and open new one";
constexpr const char* kUncorrectedExists = "UnCorrected Image Already Exists. \n Close all and open new one";
constexpr const char* kNoEnvironment = "Environment Variable not Set";

// Makes a path absolute and clean so that two spellings of one file compare equal, both in
// OpenDocumentFile and in openImages. For example, "a/../scene.tif" taken from /data becomes
// "/data/scene.tif".
std::string FullPath(const std::string& path) {
    return QDir::cleanPath(QFileInfo(qs(path)).absoluteFilePath()).toStdString();
}

// For band 2 this gives "Band2 : ".
std::string BandLabel(int band) { return "Band" + std::to_string(band) + " : "; }

// Default band question: it fills the dialog with one label per band plus the image size and the
// current red, green and blue choices. On OK it returns the three choices as the user left them;
// on Cancel it returns nothing.
std::optional<BandsAnswer> AskBandsByDialog(const BandsRequest& request) {
    CBands dialog(platform::ownerWindow());
    dialog.m_count = request.bands;
    for (int b = 1; b <= request.bands; ++b) dialog.m_bandNames.push_back(BandLabel(b));
    dialog.m_colsText = std::to_string(request.cols);
    dialog.m_rowsText = std::to_string(request.rows);
    dialog.m_bandsText = std::to_string(request.bands);
    dialog.m_red = request.red;
    dialog.m_green = request.green;
    dialog.m_blue = request.blue;
    if (dialog.DoModal() != platform::IDOK) return std::nullopt;
    return BandsAnswer{dialog.m_red, dialog.m_green, dialog.m_blue};
}

std::optional<std::vector<std::string>> AskBandMapByDialog(const tessmark::BandMapRequest& request) {
    CBandMap dialog(platform::ownerWindow());
    // At most 500 labels are passed to the dialog and any extra ones are dropped. The mapping
    // returned has exactly m_count entries, so 3 labels give back a mapping of 3.
    dialog.m_count = static_cast<int>(std::min<std::size_t>(request.labels.size(), 500));
    std::copy_n(request.labels.begin(), dialog.m_count, dialog.m_labels.begin());
    dialog.m_targetCount = request.targets;
    // The dialog takes an integer flag: 1 for TIFF mode, otherwise 0.
    dialog.m_tiffMode = request.tiffMode ? 1 : 0;
    if (dialog.DoModal() != platform::IDOK) return std::nullopt;
    return std::vector<std::string>(dialog.m_mapping.begin(), dialog.m_mapping.begin() + dialog.m_count);
}

}  // namespace

CTessmarkApp* AfxGetApp() { return g_theApp; }

// Null until InitInstance has made the frame, and null again once LoadFrame fails or the
// application is destroyed.
CMainFrame* AfxGetMainWnd() { return g_theApp ? g_theApp->m_pMainWnd : nullptr; }

// Registers itself as the running application and installs the dialog-backed band questions as
// defaults. Because m_askBands is public, callers can replace it after construction.
CTessmarkApp::CTessmarkApp() {
    g_theApp = this;
    platform::setApplicationCaption(tessmark::kAppTitle);
    m_askBands = AskBandsByDialog;
    m_state.askBandMap = AskBandMapByDialog;
    MapCommands();
}

// Documents close first, while the main frame still exists, so their frames can still be removed
// from it. The dialogs, which were given m_pMainWnd as parent, go next. The hooks that read
// m_pMainWnd are cleared before the frame itself is destroyed.
CTessmarkApp::~CTessmarkApp() {
    CloseAllDocuments();
    m_pointInfoDlg.reset();
    m_mosaicDlg.reset();
    if (m_mainFrame) {
        platform::setDocumentPathSource(nullptr);
        platform::setMainWindow(nullptr);
        m_mainFrame.reset();
    }
    m_pMainWnd = nullptr;
    if (g_theApp == this) g_theApp = nullptr;
}

// The menu id and the tool-bar id of each Open command reach the same handler. The update handlers
// grey Close and New Window when no MDI child is active, and grey the recent-file entries when the
// list is empty.
void CTessmarkApp::MapCommands() {
    MapCommand(ID_OPEN_CORRECTED, [this] { OnOpenCorrected(); });
    MapCommand(ID_OPEN_CORRECTED_TB, [this] { OnOpenCorrected(); });
    MapCommand(ID_OPEN_UNCORRECTED, [this] { OnOpenUncorrected(); });
    MapCommand(ID_OPEN_UNCORRECTED_TB, [this] { OnOpenUncorrected(); });
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    MapCommand(ID_FILE_CLOSE, [this] {
        CChildFrame* frame = m_pMainWnd ? m_pMainWnd->MDIGetActive() : nullptr;
        // Close first asks MayCloseDocument; if the user keeps the uncorrected image, nothing is
        // closed.
        if (frame && MayCloseDocument(frame->GetActiveDocument())) CloseDocument(frame->GetActiveDocument());
    });
    MapUpdate(ID_FILE_CLOSE, [this](platform::CCmdUI& ui) { ui.Enable(m_pMainWnd && m_pMainWnd->MDIGetActive()); });
    MapCommand(ID_WINDOW_NEW, [this] {
        if (CChildFrame* frame = m_pMainWnd ? m_pMainWnd->MDIGetActive() : nullptr) NewWindow(frame->GetActiveDocument());
    });
    MapUpdate(ID_WINDOW_NEW, [this](platform::CCmdUI& ui) { ui.Enable(m_pMainWnd && m_pMainWnd->MDIGetActive()); });
    // Each id in the recent-file range is handed on as it stands; OnOpenRecentFile turns it into a
    // list index.
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](int id) { OnOpenRecentFile(id); });
    MapUpdate(ID_FILE_MRU_FILE1, [this](platform::CCmdUI& ui) { ui.Enable(m_recentFileList.GetCount() > 0); });
}

// Reads the recent list from the profile, then makes the frame. If LoadFrame fails, both
// m_pMainWnd and the frame are cleared and false is returned. After that the document-path hook
// answers with the active child's document path, or an empty string when no child or document is
// active.
bool CTessmarkApp::InitInstance(const std::vector<std::string>& args) {
    m_recentFileList.ReadList(platform::Profile(kProfileName));
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    m_pMainWnd = m_mainFrame.get();
    if (!m_mainFrame->LoadFrame()) {
        m_pMainWnd = nullptr;
        m_mainFrame.reset();
        return false;
    }
    platform::setMainWindow(m_pMainWnd);
    platform::setDocumentPathSource([this] {
        const CChildFrame* frame = m_pMainWnd ? m_pMainWnd->MDIGetActive() : nullptr;
        const CTessmarkDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
        return doc ? doc->GetPathName() : std::string();
    });
    InstallOverviewHooks(*this);
    m_pMainWnd->ShowMaximized();
    // A plain start opens nothing; a file named on the command line opens as File >
    // Open opens it. One that cannot be opened has said why, and the program goes on
    // without it, as after a refused File > Open.
    for (const std::string& arg : args) {
        // Empty arguments and arguments starting with '-' are skipped. Only the first remaining
        // argument is opened, and the loop stops after it whether or not the opening succeeds.
        if (arg.empty() || arg[0] == '-') continue;
        OpenDocumentFile(arg);
        break;
    }
    return true;
}

// Saves the recent list and returns the code unchanged.
int CTessmarkApp::ExitInstance(int code) {
    platform::Profile profile(kProfileName);
    m_recentFileList.WriteList(profile);
    return code;
}

// Created on first use with two hooks. The first refreshes every document. The second returns the
// union of the on-screen rectangles of the corrected-role windows. For example, (0,0,100,100)
// united with (200,0,50,50) gives (0,0,250,100); with no such window shown it gives an empty
// QRect.
CMosaicDlg& CTessmarkApp::MosaicDlg() {
    if (!m_mosaicDlg) {
        m_mosaicDlg = std::make_unique<CMosaicDlg>(m_state, m_pMainWnd);
        m_mosaicDlg->m_updateEveryDocument = [this](long hint) { UpdateEveryDocument(hint); };
        // The master's image window and overview, where the corners are clicked.
        m_mosaicDlg->m_clearOf = [this] {
            QRect shown;
            for (const QRect& window : WindowsOf({CTessmarkDoc::kCorrected})) shown |= window;
            return shown;
        };
    }
    return *m_mosaicDlg;
}

// For each view of a matching document, it climbs the parent chain to the enclosing QMdiSubWindow.
// Views that are not widgets, have no such ancestor, or are hidden or minimised are skipped. Each
// remaining rectangle is in global coordinates and has the sub-window's size.
std::vector<QRect> CTessmarkApp::WindowsOf(std::initializer_list<int> roles) const {
    std::vector<QRect> shown;
    for (CTessmarkDoc* doc : Documents()) {
        if (std::find(roles.begin(), roles.end(), doc->m_role) == roles.end()) continue;
        for (platform::CView* view : doc->views()) {
            auto* widget = dynamic_cast<QWidget*>(view);
            QWidget* frame = widget ? widget->parentWidget() : nullptr;
            while (frame && !qobject_cast<QMdiSubWindow*>(frame)) frame = frame->parentWidget();
            if (frame && frame->isVisible() && !frame->isMinimized())
                shown.emplace_back(frame->mapToGlobal(QPoint(0, 0)), frame->size());
        }
    }
    return shown;
}

CPointInfoDlg& CTessmarkApp::PointInfoDlg() {
    // Created on first use and kept for later calls.
    if (!m_pointInfoDlg) m_pointInfoDlg = std::make_unique<CPointInfoDlg>(*this, m_pMainWnd);
    return *m_pointInfoDlg;
}

// False if the dialog was never created.
bool CTessmarkApp::PointInfoShown() const { return m_pointInfoDlg && m_pointInfoDlg->IsShown(); }

// Does nothing while the dialog is hidden. The master passed is the image of the last
// corrected-role document in opening order, or null when no document has that role.
void CTessmarkApp::ShowPickInDialog() {
    if (!PointInfoShown()) return;
    const tessmark::IImageFile* master = nullptr;
    for (const CTessmarkDoc* doc : Documents())
        if (doc->m_role == CTessmarkDoc::kCorrected) master = doc->Image();
    m_pointInfoDlg->ShowPick(m_state, master);
}

// Returns a copy of the pointers in opening order. Ownership stays with m_documents, and a pointer
// is left dangling once CloseDocument destroys its document.
std::vector<CTessmarkDoc*> CTessmarkApp::Documents() const {
    std::vector<CTessmarkDoc*> docs;
    for (const auto& doc : m_documents) docs.push_back(doc.get());
    return docs;
}

// Only views that are CTessmarkView are collected; other view types are skipped.
std::vector<CTessmarkView*> CTessmarkApp::Views() const {
    std::vector<CTessmarkView*> views;
    for (const auto& doc : m_documents)
        for (platform::CView* view : doc->views())
            if (auto* v = dynamic_cast<CTessmarkView*>(view)) views.push_back(v);
    return views;
}

void CTessmarkApp::UpdateEveryDocument(long hint) {
    // A null sender means no view is left out of the update.
    for (CTessmarkDoc* doc : Documents()) doc->UpdateAllViews(nullptr, hint);
}

// An empty path or a missing main window gives null. A path that is already open activates that
// document's first frame and returns the existing document without reading the file again.
CTessmarkDoc* CTessmarkApp::OpenDocumentFile(const std::string& path) {
    if (path.empty() || !m_pMainWnd) return nullptr;
    const std::string full = FullPath(path);
    for (CTessmarkDoc* doc : Documents()) {
        if (doc->GetPathName() != full) continue;
        const auto frames = m_pMainWnd->FramesOf(doc);
        if (!frames.empty()) m_pMainWnd->ActivateFrame(frames.front());
        return doc;
    }
    // The window is made (and placed by the pending role) before the file is read.
    auto doc = std::make_unique<CTessmarkDoc>(*this);
    auto* view = new CTessmarkView(*this);
    auto* frame = new CChildFrame(doc.get(), view);
    // If the frame cannot be made, it is deleted and the document is freed by its unique_ptr when
    // the function returns.
    if (!frame->OnCreate()) {
        delete frame;
        return nullptr;
    }
    m_pMainWnd->AddChildFrame(frame);
    // On refusal, the frame leaves the main window and the document is freed by its unique_ptr.
    // Neither openImages nor the recent list is touched.
    if (!doc->OnOpenDocument(full)) {
        // A refused file took no role: the program's state stays as it was.
        m_pMainWnd->RemoveChildFrame(frame);
        m_pMainWnd->OnFramesChanged();
        return nullptr;
    }
    doc->SetPathName(full);
    m_state.openImages.push_back(full);
    // The title is the name without its last suffix: "/data/scene.v2.tif" gives "scene.v2".
    doc->SetTitle(QFileInfo(qs(full)).completeBaseName().toStdString());
    CTessmarkDoc* opened = doc.get();
    // The document joins m_documents before the view's first update, so Documents() and Views()
    // already include it from then on.
    m_documents.push_back(std::move(doc));
    view->OnInitialUpdate();
    frame->FitToView(QSize(opened->Image()->GetViewCols(), opened->Image()->GetViewRows()));
    m_recentFileList.Add(full);
    platform::Profile profile(kProfileName);
    // The list is written to the profile straight away, without waiting for ExitInstance.
    m_recentFileList.WriteList(profile);
    m_pMainWnd->ActivateFrame(frame);
    return opened;
}

// Works like an opening without reading anything: it needs a document that already has an image,
// and adds one more frame and view on it, fitted to the image's view size.
CChildFrame* CTessmarkApp::NewWindow(CTessmarkDoc* doc) {
    if (!doc || !doc->Image() || !m_pMainWnd) return nullptr;
    auto* view = new CTessmarkView(*this);
    auto* frame = new CChildFrame(doc, view);
    if (!frame->OnCreate()) {
        delete frame;
        return nullptr;
    }
    m_pMainWnd->AddChildFrame(frame);
    view->OnInitialUpdate();
    frame->FitToView(QSize(doc->Image()->GetViewCols(), doc->Image()->GetViewRows()));
    m_pMainWnd->ActivateFrame(frame);
    return frame;
}

void CTessmarkApp::CloseDocument(CTessmarkDoc* doc) {
    // A pointer that is not an open document is ignored.
    const auto it = std::find_if(m_documents.begin(), m_documents.end(), [doc](const auto& d) { return d.get() == doc; });
    if (it == m_documents.end()) return;
    // The document is taken out of m_documents first, so Documents() no longer lists it while the
    // overviews and frames are torn down. The unique_ptr keeps it alive until reset.
    std::unique_ptr<CTessmarkDoc> gone = std::move(*it);
    m_documents.erase(it);
    auto& open = m_state.openImages;
    // Only the first matching path is removed from openImages.
    if (const auto at = std::find(open.begin(), open.end(), gone->GetPathName()); at != open.end()) open.erase(at);
    CloseOverviews(*this, doc);
    if (m_pMainWnd)
        for (CChildFrame* frame : m_pMainWnd->FramesOf(doc)) m_pMainWnd->RemoveChildFrame(frame);
    // Frames are removed before OnCloseDocument and destruction; OnFramesChanged runs last, once
    // the document is gone.
    gone->OnCloseDocument();
    gone.reset();
    if (m_pMainWnd) m_pMainWnd->OnFramesChanged();
}

bool CTessmarkApp::MayCloseDocument(const CTessmarkDoc* doc) {
    // A null document, or a document in any role other than uncorrected, may close without a
    // question. The uncorrected one needs the user's answer from ConfirmDropGcps.
    return !doc || doc->m_role != CTessmarkDoc::kUncorrected || tessmark::ConfirmDropGcps(m_state);
}

bool CTessmarkApp::MayCloseAllDocuments() {
    // Stops at the first refusal, so later documents are not asked.
    for (const CTessmarkDoc* doc : Documents())
        if (!MayCloseDocument(doc)) return false;
    return true;
}

// Closes from the most recently opened back to the first, and asks no questions. The loop ends
// because every call removes the last element.
void CTessmarkApp::CloseAllDocuments() {
    while (!m_documents.empty()) CloseDocument(m_documents.back().get());
}

void CTessmarkApp::OnOpenCorrected() {
    // A second corrected image is refused with a message; the pending flag is not touched.
    if (m_state.correctedOpen) {
        platform::AfxMessageBox(kCorrectedExists);
        return;
    }
    // The file dialog and the opening both run inside OnFileOpen, so the flag is set exactly for
    // that call.
    m_state.pendingCorrected = true;
    OnFileOpen();
    // The request is for this dialog's file: cancelled or refused, it is not left for
    // whatever image opens next.
    m_state.pendingCorrected = false;
}

// Same pattern for the uncorrected role, with its own flag and message.
void CTessmarkApp::OnOpenUncorrected() {
    if (m_state.uncorrectedOpen) {
        platform::AfxMessageBox(kUncorrectedExists);
        return;
    }
    m_state.pendingUncorrected = true;
    OnFileOpen();
    m_state.pendingUncorrected = false;
}

void CTessmarkApp::OnFileOpen() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = "Open Image File";
    request.defaultExt = "tif";
    request.filter = tessmark::msg::kOpenFilter;
    // Beside the image in hand or where the user last chose; with neither, in the
    // suite's data folder.
    if (platform::dialogStartFolder().empty()) {
        // m_initialFolder is worked out only when it is empty or one character long. Because "/"
        // counts as unset, with neither VANTOREL nor HOME set the fallback and the message come
        // back on every Open.
        if (m_initialFolder.size() <= 1) {
            if (const auto folder = platform::environment("VANTOREL")) {
                m_initialFolder = *folder;
            } else {
                m_initialFolder = platform::environment("HOME").value_or("/");
                // The text names neither the variable nor its use: the detail does.
                platform::AfxMessageBox(kNoEnvironment, platform::MB_OK,
                                        "VANTOREL is not set: set it to the folder that holds your images, where "
                                        "this dialog starts. It starts in " + m_initialFolder + " now.");
            }
        }
        // Used only when the platform has no start folder of its own.
        request.initialDir = m_initialFolder;
    }
    // A cancelled dialog opens nothing.
    if (const auto path = platform::GetOpenFileName(request)) OpenDocumentFile(*path);
}

void CTessmarkApp::OnAppAbout() {
    CAboutDlg about(platform::ownerWindow());
    about.exec();
}

void CTessmarkApp::OnFilePrintSetup() {
    // All print settings go to the one shared printer, so choices made here persist for later use.
    QPrintDialog dialog(&Printer(), platform::ownerWindow());
    dialog.setWindowTitle("Print Setup");
    dialog.exec();
}

void CTessmarkApp::OnOpenRecentFile(int id) {
    // The id's offset from ID_FILE_MRU_FILE1 is the list index: the first entry's id gives 0. Ids
    // outside the list are ignored.
    const int index = id - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_recentFileList.GetCount()) return;
    // A file that no longer opens is removed from the list, and the shortened list is saved. A
    // file that is already open counts as opened.
    if (!OpenDocumentFile(m_recentFileList[index])) {
        m_recentFileList.Remove(index);
        platform::Profile profile(kProfileName);
        m_recentFileList.WriteList(profile);
    }
}

void CTessmarkApp::OnAppExit() {
    // The program leaves by closing its main window.
    if (m_pMainWnd) m_pMainWnd->close();
}

QPrinter& CTessmarkApp::Printer() {
    // Created on first use and kept, so every dialog shares one printer.
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}
