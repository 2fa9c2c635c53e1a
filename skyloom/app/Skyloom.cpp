/*
 * Runs the viewer's start-up, keeps each open image document paired with its command object, opens
 * and closes those documents, and handles the commands that need no document. InitInstance parses
 * the command line, builds the main frame and connects the platform layer to it through callbacks
 * that capture this object, then runs any shell command. The destructor removes those callbacks
 * before the frame goes. OpenDocumentFile and CloseDocument are the only places that add to or
 * remove from the document list. The recent-file list is written to the profile after each change
 * to it.
 */
#include "Skyloom.h"

#include "ChildFrm.h"
#include "DocTemplate.h"
#include "MainFrm.h"
#include "SkyloomChild.h"
#include "SkyloomDocCommands.h"
#include "SkyloomDocObjects.h"
#include "SkyloomGlobals.h"
#include "SkyloomIds.h"
#include "SkyloomView.h"
#include "Splash.h"

#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GuiServices.h"
#include "platform/gui/ScrollView.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/NCProcess.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using platform::qs;

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object,
// so AfxGetApp and AfxGetMainWnd give null outside that span.
CSkyloomApp* g_theApp = nullptr;

// The About box: no data and no handlers of its own.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setObjectName("CAboutDlg");
        setWindowTitle("About VANTOREL");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(CMainFrame::kTitle, this));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
    }
};

// Makes the path absolute against the current directory and removes "." and ".." parts, so two
// spellings of one file compare equal when OpenDocumentFile looks for a document already open; for
// example "shots/../a.tif" from "/data" becomes "/data/a.tif".
std::string FullPath(const std::string& path) {
    return QDir::cleanPath(QFileInfo(qs(path)).absoluteFilePath()).toStdString();
}

}  // namespace

// One open document and the command object built on it; the list of these owns both. closing is
// set as soon as CloseDocument starts, so a nested close of the same document returns at once and
// Documents() no longer lists it.
struct CSkyloomApp::OpenDocument {
    std::unique_ptr<CSkyloomDoc> doc;
    std::unique_ptr<CSkyloomDocCommands> commands;
    bool closing = false;
};

CSkyloomApp* AfxGetApp() { return g_theApp; }

CMainFrame* AfxGetMainWnd() { return g_theApp ? g_theApp->m_pMainWnd : nullptr; }

void StartHelpPage() { platform::openHelpPage(g_strInstallDir + "/help/start.htm"); }

bool StartTidemill() {
    return platform::startProgram("Tidemill.exe", g_strInstallDir, platform::ProgramSearch::FolderThenPath);
}

CSkyloomApp::CSkyloomApp() {
    g_theApp = this;
    InstallDocumentObjects();
    MapCommands();
}

CSkyloomApp::~CSkyloomApp() {
    if (m_filterInstalled && qApp) qApp->removeEventFilter(this);
    CSplashWnd::HideSplashScreen();
    // Documents close while the main frame still exists, so their frames can be removed from it;
    // the platform callbacks, which capture this object, are cleared before the frame is freed.
    CloseAllDocuments();
    if (m_mainFrame) {
        platform::setDocumentPathSource(nullptr);
        platform::setFileWrittenHandler(nullptr);
        platform::setToolWindowWorkArea(nullptr);
        platform::setMainWindow(nullptr);
        m_mainFrame.reset();
    }
    m_pMainWnd = nullptr;
    if (g_theApp == this) g_theApp = nullptr;
}

void CSkyloomApp::MapCommands() {
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_PROCESS_TQM_DATA, [this] { OnProcessTqmData(); });
    MapCommand(ID_NATURAL_COLOR_PROCESS, [this] { OnNaturalColor(); });
    MapCommand(ID_VANTOREL_HELP, [this] { OnHelp(); });
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](int id) { OnOpenRecentFile(id); });
    // The recent-file entries are enabled only while the list holds at least one path.
    MapUpdate(ID_FILE_MRU_FILE1,
              [this](platform::CCmdUI& ui) { ui.Enable(m_recentFileList.GetCount() > 0); });
    // They change nothing: without a document the buttons stay enabled and inert.
    MapUpdate(ID_USE_TRACKER, [](platform::CCmdUI&) {});
    MapUpdate(ID_DATA_PROFILE, [](platform::CCmdUI&) {});
}

CSkyloomApp::StartResult CSkyloomApp::InitInstance(const std::vector<std::string>& args) {
    // The command line is parsed twice. The parse into m_cmdInfo uses the default handling and
    // decides the splash screen and whether ExitInstance writes the recent files. The parse below
    // into shellInfo decides what to run.
    ParseCommandLine(args, m_cmdInfo);
    CSplashWnd::EnableSplashScreen(m_cmdInfo.m_bShowSplash);
    qApp->installEventFilter(this);
    m_filterInstalled = true;
    m_recentFileList.ReadList(platform::Profile(kProfileName));
    m_pDocTemplate = std::make_unique<CMultiDocTemplate>(IDR_SKYLOOMTYPE, [] { return new CSkyloomView; });
    m_pFullResTemplate = std::make_unique<CMultiDocTemplate>(IDR_SKYLOOMTYPE, [] { return new CSkyloomChild; });

    m_mainFrame = std::make_unique<CMainFrame>(*this);
    m_pMainWnd = m_mainFrame.get();
    // A frame that fails to load is released again before any platform callback has been set, so
    // Failed leaves nothing pointing at it.
    if (!m_mainFrame->LoadFrame()) {
        m_pMainWnd = nullptr;
        m_mainFrame.reset();
        return StartResult::Failed;
    }
    platform::setMainWindow(m_pMainWnd);
    // The document being opened wins while it is still listed, so dialogs shown during its opening
    // see its file rather than that of the window still active; otherwise the active frame's
    // document is used, or an empty path when there is none.
    platform::setDocumentPathSource([this] {
        if (m_pOpening && Find(m_pOpening)) return m_pOpening->m_strImagePath;
        const CChildFrame* frame = m_mainFrame ? m_mainFrame->MDIGetActive() : nullptr;
        const CSkyloomDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
        return doc ? doc->m_strImagePath : std::string();
    });
    // Whatever command wrote a file, every window showing it shows it as it now is.
    platform::setFileWrittenHandler(&CSkyloomView::ShowWrittenFile);
    // Tool windows open clear of the picture of the active image window, as far as it
    // shows on screen, and of the window's tool strip below it (the stretch and zoom
    // buttons they are used with).
    platform::setToolWindowWorkArea([this]() -> QRect {
        const CChildFrame* frame = m_mainFrame ? m_mainFrame->MDIGetActive() : nullptr;
        const platform::CScrollView* view = frame ? frame->GetActiveView() : nullptr;
        if (!view || !view->isVisible()) return {};
        const QWidget* port = view->viewport();
        // The picture as far as the window and the main window's work area show it;
        // before it is loaded (the Load Tool) the whole window.
        const QWidget* area = m_mainFrame->MdiArea()->viewport();
        // room is the main work area in the viewport's coordinates, and visible is the part of the
        // viewport inside it. The picture starts at minus the scroll position: scrolled to (100,
        // 50) with a total size of 800 x 600 it is (-100, -50, 800, 600), and in a 500 x 400
        // viewport the shown part is (0, 0, 500, 400). An unscrolled 300 x 200 picture gives (0,
        // 0, 300, 200). A width of at most one means no size yet.
        const QRect room(port->mapFrom(area, QPoint(0, 0)), area->size());
        const QRect visible = port->rect().intersected(room);
        const QRect picture(-view->GetScrollPosition(), view->GetTotalSize());
        const QRect shown = picture.width() <= 1 ? visible : picture.intersected(visible);
        if (shown.isEmpty()) return {};
        QRect work(port->mapToGlobal(shown.topLeft()), shown.size());
        // Only the part of the strip inside the work area on screen counts; the union grows the
        // rectangle to the smallest one holding both.
        if (const QToolBar* strip = frame->ToolBar(); strip && strip->isVisible()) {
            const QRect onScreen = QRect(strip->mapToGlobal(QPoint(0, 0)), strip->size())
                                       .intersected(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
            if (!onScreen.isEmpty()) work |= onScreen;
        }
        return work;
    });

    // A file name alone opens nothing: only explicit switches select a command.
    CCommandLineInfo shellInfo(CCommandLineInfo::FileNothing);
    ParseCommandLine(args, shellInfo);
    // Started as an automation server or for embedding: there is nothing to serve here.
    if (shellInfo.m_bRunEmbedded || shellInfo.m_bRunAutomated) return StartResult::Ended;
    // Taken before the shell command so that a document it opens sees it.
    g_strInstallDir = sky::app::FindInstallDir();
    // False, after printing, unregistering or a failed open of a named file, ends the program
    // without the main window ever being shown.
    if (!ProcessShellCommand(shellInfo)) return StartResult::Ended;
    m_pMainWnd->ShowMaximized();
    m_pMainWnd->update();
    return StartResult::Running;
}

bool CSkyloomApp::ProcessShellCommand(const CCommandLineInfo& info) {
    // True means the main window should be shown; FileNothing and every command not listed fall
    // through to true.
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        return PrintFromCommandLine(info);
    case CCommandLineInfo::AppUnregister: {
        // Nothing is registered system-wide; the profile is all there is to remove.
        QSettings("VANTOREL", kProfileName).clear();
        // A fresh empty list of four slots replaces the one read at start-up; because ExitInstance
        // skips writing for this command, the cleared profile stays empty.
        m_recentFileList = platform::CRecentFileList(4);
        return false;
    }
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    default:
        return true;
    }
}

// Opens the file, applies a named printer to the shared printer settings, prints through the main
// frame's command route and closes the document again. It always returns false, so InitInstance
// ends the program after printing; a file that does not open ends it too.
bool CSkyloomApp::PrintFromCommandLine(const CCommandLineInfo& info) {
    CSkyloomDoc* doc = OpenDocumentFile(info.m_strFileName);
    if (!doc) return false;
    if (!info.m_strPrinterName.empty()) Printer().setPrinterName(qs(info.m_strPrinterName));
    m_pMainWnd->GetCommandRoute().Execute(ID_FILE_PRINT_DIRECT);
    CloseDocument(doc);
    return false;
}

int CSkyloomApp::ExitInstance(int code) {
    if (m_filterInstalled && qApp) qApp->removeEventFilter(this);
    m_filterInstalled = false;
    platform::Profile profile(kProfileName);
    // Skipped after an unregister command, which has just cleared the profile this would write
    // back to.
    if (m_cmdInfo.m_nShellCommand != CCommandLineInfo::AppUnregister) m_recentFileList.WriteList(profile);
    return code;
}

bool CSkyloomApp::eventFilter(QObject* receiver, QEvent* event) {
    // Returning true drops the event before its receiver sees it; the splash window makes that
    // choice.
    return CSplashWnd::PreTranslateAppMessage(receiver, event);
}

CSkyloomApp::OpenDocument* CSkyloomApp::Find(const CSkyloomDoc* doc) const {
    for (const auto& entry : m_documents)
        if (entry->doc.get() == doc) return entry.get();
    return nullptr;
}

std::vector<CSkyloomDoc*> CSkyloomApp::Documents() const {
    // Documents being closed are left out, so a caller walking the result never reaches one whose
    // close is under way.
    std::vector<CSkyloomDoc*> docs;
    for (const auto& entry : m_documents)
        if (!entry->closing) docs.push_back(entry->doc.get());
    return docs;
}

CSkyloomDocCommands* CSkyloomApp::DocCommands(const CSkyloomDoc* doc) const {
    OpenDocument* entry = Find(doc);
    return entry ? entry->commands.get() : nullptr;
}

void CSkyloomApp::AddToRecentFileList(const std::string& path) {
    m_recentFileList.Add(path);
    platform::Profile profile(kProfileName);
    m_recentFileList.WriteList(profile);
}

CSkyloomDoc* CSkyloomApp::OpenDocumentFile(const std::string& path) {
    // Needs a main frame and a non-empty path, else null. A path already open only activates that
    // document's first frame and returns the same document. Otherwise the command object opens the
    // file. If that fails, the object is closed and null is returned before the document joins the
    // list.
    if (path.empty() || !m_pMainWnd) return nullptr;
    const std::string full = FullPath(path);
    // Every open derives the pending strings from its own path.
    g_strOpenPath = full;
    g_strOpenTitle = sky::app::ToLower(sky::app::TitleOf(full));
    g_strOpenExt = sky::app::ToLower(sky::app::ExtensionOf(full));
    for (CSkyloomDoc* doc : Documents()) {
        if (doc->GetPathName() != full) continue;
        const auto frames = m_pMainWnd->FramesOf(doc);
        if (!frames.empty()) m_pMainWnd->ActivateFrame(frames.front());
        return doc;
    }
    auto entry = std::make_unique<OpenDocument>();
    entry->doc = std::make_unique<CSkyloomDoc>();
    entry->commands = std::make_unique<CSkyloomDocCommands>(*entry->doc);
    if (!entry->commands->OnOpenDocument(full)) {
        entry->commands->OnCloseDocument();
        return nullptr;
    }
    CSkyloomDoc* doc = entry->doc.get();
    doc->SetPathName(full);
    doc->SetTitle(sky::app::FileNameOf(full));
    // Listed before its frame is made, so CloseDocument can undo every later failure.
    m_documents.push_back(std::move(entry));
    CChildFrame* frame = m_pDocTemplate->CreateNewFrame(*m_pMainWnd, doc, nullptr);
    if (!frame) {
        CloseDocument(doc);
        return nullptr;
    }
    // The header is read before the window shows or the file joins the recent files;
    // a refused file leaves neither behind. Its dialogs (a product's conversion) open
    // beside it, not beside the window still active.
    const CSkyloomDoc* outer = std::exchange(m_pOpening, doc);
    // Saved and restored rather than cleared, so an open started from within another's initial
    // update leaves the outer document current again when it returns.
    m_pDocTemplate->InitialUpdate(frame);
    m_pOpening = outer;
    const auto* view = qobject_cast<const CSkyloomView*>(frame->GetActiveView());
    // Find tells whether the document survived the initial update, since a dialog shown during it
    // can close it.
    if (!Find(doc) || (view && view->OpenRefused())) {
        CloseDocument(doc);
        return nullptr;
    }
    AddToRecentFileList(full);
    m_pDocTemplate->ShowFrame(*m_pMainWnd, frame);
    // Showing the frame can also close the document, so null is returned if it is gone.
    return Find(doc) ? doc : nullptr;
}

void CSkyloomApp::CloseDocument(CSkyloomDoc* doc) {
    // Unknown documents and those already closing are ignored. The command object closes first,
    // then the frames are removed. The entry is moved out of the list before anything is
    // destroyed, so nothing run during destruction finds it. The commands, built on the document,
    // are freed before it.
    OpenDocument* entry = Find(doc);
    if (!entry || entry->closing) return;
    entry->closing = true;
    entry->commands->OnCloseDocument();
    if (m_pMainWnd)
        for (CChildFrame* frame : m_pMainWnd->FramesOf(doc)) m_pMainWnd->RemoveChildFrame(frame);
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [doc](const auto& e) { return e->doc.get() == doc; });
    if (it != m_documents.end()) {
        std::unique_ptr<OpenDocument> gone = std::move(*it);
        m_documents.erase(it);
        gone->commands.reset();
        gone->doc.reset();
    }
    // The frame change is announced once, after the document is gone.
    if (m_pMainWnd) m_pMainWnd->OnFramesChanged();
}

void CSkyloomApp::CloseAllDocuments() {
    while (!m_documents.empty()) {
        const std::size_t before = m_documents.size();
        CloseDocument(m_documents.front()->doc.get());
        // A close that leaves the list the same size has its front entry erased directly, so the
        // loop cannot stall on an entry that will not close.
        if (m_documents.size() == before) m_documents.erase(m_documents.begin());
    }
}

void CSkyloomApp::OnFileOpen() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = "Open Image File";
    request.defaultExt = "tif";
    request.filter =
        "(QRV FORMATS;*.tif)|*.t2a;*.ta1;*.ta2;*.tb1;*.tb2;*.t2b;*.avh;*.t-3;*.t-1;*.t-4;*.zeq;*.yeq;*.tqm;*.pan;"
        "*.tm;*.tif|(*.mrz)|*.mrz|(*.bmp;*.jpg)|*.tif;*.bmp;*.jpg|(*.*)|*.*|";
    // The chosen path goes through OpenDocumentFile, which sets the pending strings again from its
    // absolute form.
    const auto path = platform::GetOpenFileName(request);
    if (!path) return;
    g_strOpenPath = *path;
    g_strOpenExt = sky::app::ToLower(sky::app::ExtensionOf(*path));
    g_strOpenTitle = sky::app::ToLower(sky::app::TitleOf(*path));
    OpenDocumentFile(*path);
}

void CSkyloomApp::OnFilePrintSetup() {
    QPrintDialog dialog(&Printer(), platform::ownerWindow());
    dialog.setWindowTitle("Print Setup");
    dialog.exec();
}

void CSkyloomApp::OnAppAbout() {
    CAboutDlg about(platform::ownerWindow());
    about.exec();
}

void CSkyloomApp::OnProcessTqmData() { StartTidemill(); }

void CSkyloomApp::OnNaturalColor() {
    CNCProcess dialog(m_mainFrame.get());
    dialog.exec();
}

void CSkyloomApp::OnHelp() { StartHelpPage(); }

void CSkyloomApp::OnOpenRecentFile(int id) {
    // Menu ids are consecutive from ID_FILE_MRU_FILE1: the third entry, ID_FILE_MRU_FILE1 + 2, is
    // index 2. Ids past the list's count do nothing, and an entry that no longer opens is removed
    // and the list saved.
    const int index = id - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_recentFileList.GetCount()) return;
    const std::string path = m_recentFileList[index];
    if (!OpenDocumentFile(path)) {
        m_recentFileList.Remove(index);
        platform::Profile profile(kProfileName);
        m_recentFileList.WriteList(profile);
    }
}

void CSkyloomApp::OnAppExit() {
    if (m_pMainWnd) m_pMainWnd->close();
}

QPrinter& CSkyloomApp::Printer() {
    // Created on first use and kept for the object's life, so settings chosen in Print Setup carry
    // over to later printing.
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}
