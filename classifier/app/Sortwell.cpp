/*
 * Starts the classifier: the application object reads the recent-file list from the profile,
 * creates the document, main frame and view, and checks and opens a file named on the command
 * line. The main frame builds a tool bar from a table of command ids and prompts, a File and a
 * Help menu, and accelerator keys, all through one CommandActions object that resolves commands
 * against a route of view, document, frame and application. A global pointer set in the
 * constructor makes the single application reachable through AfxGetApp, and ExitInstance writes
 * the recent list back to the profile.
 */
#include "Sortwell.h"

#include "SceneImage.h"
#include "SortwellArt.h"
#include "SortwellGlobals.h"
#include "SortwellIds.h"
#include "SortwellServices.h"
#include "TrialsortView.h"

#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/CommandActions.h"
#include "platform/gui/GuiServices.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor only while it still points to that object.
CTrialsortApp* g_theApp = nullptr;
// The recent-file list holds at most four paths, kept in the profile as File1 to File4.
constexpr int kRecentFiles = 4;

struct ToolButton {
    int id;
    // Split at the first newline by CreateToolBar: "Open an existing document\nOpen" gives the
    // status text "Open an existing document" and the tip "Open"; text without a newline, such as
    // the Dadovided Matrix entry, becomes the status text and leaves the tip empty.
    const char* prompt;  // status-bar prompt, "\n", tool tip
};
// Tool bar 128 in its order; 0 stands for a separator.
const ToolButton kToolBar[] = {
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {0, nullptr},
    {ID_ENABLE_FULL_RESOLUTION, "Enable Full Resolution\nEnable Full Resolution"},
    {ID_DISABLE_FULL_RESOLUTION, "Disable Full Resolution\nDisable Full Resolution"},
    {0, nullptr},
    {ID_RAW, "No Enhancement\nRaw"},
    {ID_LINEAR, "Linear Enhancement\nLinear Stretch"},
    {ID_ROOT, "Root Enhancement\nRoot Stretch"},
    {ID_EQUALIZED, "Histogram Equalized Enhancement\nHistogram Equalized Stretched"},
    {ID_CUSTOM, "Custom Enhancement\nCustom Stretch"},
    {0, nullptr},
    {ID_SHOW_SAMPLES, "Show Samples\nShow Samples"},
    {ID_SHOW_TASK_WINDOWS, "Show Task Windows\nShow Task Windows"},
    {ID_DADOVIDED_MATRIX, "Dadovided Matrix"},
    {ID_CHANGE_BANDS, ""},
};

// The framework's standard accelerator table.
const struct {
    // Key text in QKeySequence form; several keys can share one command, e.g. Ctrl+Z and
    // Alt+Backspace both undo.
    const char* keys;
    int id;
} kAccelerators[] = {
    {"Ctrl+N", ID_FILE_NEW},      {"Ctrl+O", ID_FILE_OPEN},      {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+P", ID_FILE_PRINT},    {"Ctrl+Z", ID_EDIT_UNDO},      {"Ctrl+X", ID_EDIT_CUT},
    {"Ctrl+C", ID_EDIT_COPY},     {"Ctrl+V", ID_EDIT_PASTE},     {"Alt+Backspace", ID_EDIT_UNDO},
    {"Shift+Del", ID_EDIT_CUT},   {"Ctrl+Ins", ID_EDIT_COPY},    {"Shift+Ins", ID_EDIT_PASTE},
    {"F6", ID_NEXT_PANE},         {"Shift+F6", ID_PREV_PANE},
};

// The About box: the program icon beside a version line, and one OK button that accepts.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setObjectName("CAboutDlg");
        setWindowTitle("About Classifier");
        auto* icon = new QLabel(this);
        icon->setPixmap(sortwell::AppIcon().pixmap(32, 32));
        auto* text = new QLabel("Classifier Version 1.0", this);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* row = new QHBoxLayout;
        row->addWidget(icon);
        row->addWidget(text, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(buttons);
    }
};

}  // namespace

CTrialsortApp* AfxGetApp() { return g_theApp; }

// A function-local static, so one printer is made on first use and keeps its settings for the
// whole run.
QPrinter& SortwellPrinter() {
    static QPrinter printer;
    return printer;
}

// ---------------------------------------------------------------- main frame

CMainFrame::CMainFrame(CTrialsortApp& app) : m_app(app) {
    setObjectName("CMainFrame");
    // The route is fetched through the lambda each time it is needed, so it picks up the view set
    // later in LoadFrame instead of the null view present now.
    m_commands = new platform::CommandActions(this, [this] { return GetCommandRoute(); });
}

CMainFrame::~CMainFrame() = default;

platform::CommandRoute CMainFrame::GetCommandRoute() const {
    // The order is the order of handling: view, document, frame, application; the const_cast lets
    // this const method put the frame itself into the route.
    return platform::CommandRoute({m_view, m_app.m_document.get(), const_cast<CMainFrame*>(this), &m_app});
}

bool CMainFrame::LoadFrame(CTrialsortView* view) {
    // 550 x 550 at the screen's top-left corner, without a maximize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    move(0, 0);
    resize(550, 550);
    setWindowIcon(sortwell::AppIcon());
    m_view = view;
    setCentralWidget(view);
    CreateToolBar();
    BuildMenus();
    // Accelerators are added after the menus and tool bar, through the same CommandActions object.
    for (const auto& a : kAccelerators) m_commands->AddAccelerator(QKeySequence(a.keys), a.id);
    // Command states are refreshed on a 250 ms interval, and UpdateAll refreshes them once now,
    // before the frame is first shown.
    m_commands->SetIdleInterval(250);
    m_commands->UpdateAll();
    return true;
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QString::number(IDR_MAINFRAME));
    m_toolBar->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    for (const ToolButton& button : kToolBar) {
        // An id of 0 marks a separator and carries no prompt.
        if (button.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        const QString prompt = QString::fromUtf8(button.prompt);
        const int newline = prompt.indexOf('\n');
        const QString status = newline < 0 ? prompt : prompt.left(newline);
        // mid(newline + 1) keeps everything after the first newline, so a second newline would
        // stay in the tip.
        const QString tip = newline < 0 ? QString() : prompt.mid(newline + 1);
        QAction* action = m_commands->CreateAction(button.id, tip, m_toolBar);
        action->setObjectName(QString::number(button.id));
        action->setIcon(sortwell::ToolBarIcon(button.id));
        action->setToolTip(tip);
        action->setStatusTip(status);
        m_toolBar->addAction(action);
    }
}

void CMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(m_commands->CreateAction(ID_FILE_OPEN, "&Open...\tCtrl+O", file));
    file->addAction(m_commands->CreateAction(ID_SEED, "Seed", file));
    file->addAction(m_commands->CreateAction(ID_SHOW_VALUES, "Show Values", file));
    file->addSeparator();
    file->addAction(m_commands->CreateAction(ID_APP_EXIT, "E&xit", file));
    m_commands->WatchMenu(file);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(m_commands->CreateAction(ID_APP_ABOUT, "&About Classifier...", help));
    m_commands->WatchMenu(help);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The close is always accepted; frameClosed then tells whatever is connected to it.
    event->accept();
    emit frameClosed();
}

// ---------------------------------------------------------------- application

CTrialsortApp::CTrialsortApp() {
    // Each MapCommand binds a command id to a handler on this object, the last stop of the route.
    g_theApp = this;
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    MapCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
}

CTrialsortApp::~CTrialsortApp() {
    // The platform's main-window and document-path hooks are cleared only when a frame exists, and
    // before the frame is destroyed, so they are not left pointing at a dead window or view.
    if (m_mainFrame) {
        platform::setDocumentPathSource(nullptr);
        platform::setMainWindow(nullptr);
    }
    // The frame goes first: the view, owned by the frame as its central widget, is destroyed while
    // the document it was added to still exists.
    m_mainFrame.reset();
    m_document.reset();
    if (g_theApp == this) g_theApp = nullptr;
}

bool CTrialsortApp::InitInstance(const std::vector<std::string>& args) {
    g_programPath = QCoreApplication::applicationFilePath().toStdString();
    const platform::Profile profile(kProfileName);
    // Empty entries are skipped, so a gap such as an empty File2 leaves no hole in the list.
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::string path = profile.getString("Recent File List", "File" + std::to_string(i));
        if (!path.empty()) m_recentFiles.push_back(path);
    }
    m_document = std::make_unique<CTrialsortDoc>();
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    // A plain alias of the owned frame; m_mainFrame holds the ownership.
    m_pMainWnd = m_mainFrame.get();
    auto* view = new CTrialsortView;
    m_view = view;
    m_document->AddView(view);
    if (!m_mainFrame->LoadFrame(view)) return false;
    platform::setMainWindow(m_pMainWnd);
    // The source yields the open scene's file path, or an empty string when no scene is loaded.
    platform::setDocumentPathSource([view] { return view->Scene() ? view->Scene()->GetFilePath() : std::string(); });
    // A file named on the command line opens as File Open opens one, once the window
    // is up: the Open Image dialog shows it and asks its bands. As the standard command
    // line does, a file that cannot be opened (missing or no scene alike) ends the
    // program, told first by the scene file's own message with the file and why.
    std::string opened;
    if (!args.empty()) {
        // Only the first argument is used, made absolute against the current directory.
        opened = QFileInfo(QString::fromStdString(args.front())).absoluteFilePath().toStdString();
        CGeoTiffFile file;
        file.m_path = opened;
        // The file is only opened and its header read as a check, then dropped; a failure returns
        // false before the window is ever shown.
        if (!file.Open() || !file.ReadHeader()) return false;
    }
    view->OnInitialUpdate();
    OnUpdateFrameTitle();
    m_pMainWnd->show();
    m_pMainWnd->update();
    // A zero-delay single shot runs the open once the event loop is running, so the Open Image
    // dialog appears over a visible window; tying it to the view drops it if the view is gone.
    if (!opened.empty()) QTimer::singleShot(0, view, [view, opened] { view->OnFileOpen(opened); });
    return true;
}

int CTrialsortApp::ExitInstance(int code) {
    platform::Profile profile(kProfileName);
    // All four slots are written, blanks past the list's end, so names left by an earlier, longer
    // list are cleared.
    for (int i = 0; i < kRecentFiles; ++i)
        profile.setString("Recent File List", "File" + std::to_string(i + 1),
                          i < int(m_recentFiles.size()) ? m_recentFiles[i] : std::string());
    return code;
}

void CTrialsortApp::AddToRecentFileList(const std::string& path) {
    // Removing any copy first moves a reopened file to the front instead of listing it twice: with
    // A, B, C, D, adding C gives C, A, B, D, and adding E gives E, A, B, C after trimming to four.
    m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > std::size_t(kRecentFiles)) m_recentFiles.resize(kRecentFiles);
}

void CTrialsortApp::OnUpdateFrameTitle() {
    if (!m_pMainWnd || !m_document) return;
    // An empty title shows as "Untitled - Classification".
    const std::string title = m_document->GetTitle().empty() ? "Untitled" : m_document->GetTitle();
    m_pMainWnd->setWindowTitle(QString::fromStdString(title + " - " + kAppTitle));
}

void CTrialsortApp::OnAppAbout() {
    CAboutDlg about(platform::ownerWindow());
    sortwell::RunModal(about);
}

void CTrialsortApp::OnFileNew() {
    if (!m_document) return;
    // A new document clears the path and title and reruns the view's initial update; the document
    // object itself is kept.
    m_document->SetPathName("");
    m_document->SetTitle("");
    if (m_view) m_view->OnInitialUpdate();
    OnUpdateFrameTitle();
}

void CTrialsortApp::OnFilePrintSetup() {
    QPrintDialog dialog(&SortwellPrinter(), platform::ownerWindow());
    dialog.setWindowTitle("Print Setup");
    dialog.exec();
}

void CTrialsortApp::OnAppExit() {
    // Closing the frame goes through closeEvent, which emits frameClosed.
    if (m_pMainWnd) m_pMainWnd->close();
}
