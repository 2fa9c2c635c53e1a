// Start-up, opening and closing documents, the recent-file list, dropped files, the
// programs the application starts, full-resolution windows and the status bar.
#include "ShellFixture.h"

#include "skyloom/app/Hints.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomGlobals.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"

#include "platform/core/System.h"
#include "platform/testing/UrlRecorder.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace shelltest;

// Takes the URLs the program asks the desktop to open.
class AppTest : public ShellTest {};

TEST_F(AppTest, StartsMaximisedWithNoDocumentEvenWithAFileName) {
    const std::string file = MakeFile("scene.tif");
    Start({file});
    ASSERT_EQ(result, CSkyloomApp::StartResult::Running);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Frame().isMaximized());
    EXPECT_EQ(Frame().windowTitle(), "VANTOREL : Viewer Interface");
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_TRUE(Frame().ChildFrames().empty());
    // The folder must equal the fixture's directory here; the test below unsets VANTOREL and gets
    // the executable's folder instead.
    EXPECT_EQ(g_strInstallDir, dir.path().string());
    EXPECT_EQ(Frame().m_wndToolBar->objectName(), "59392");
    EXPECT_EQ(Frame().m_wndToolBar->iconSize(), QSize(32, 32));
    EXPECT_EQ(Frame().statusBar()->objectName(), "59393");
    QStringList menus;
    for (QAction* a : Frame().menuBar()->actions()) menus << a->text();
    // Comparing whole lists means a menu added, removed or reordered in the main frame fails this
    // check.
    EXPECT_EQ(menus, QStringList({"&File", "&View", "Tools", "&Help"}));
}

// Every spelling here must end start-up at once: dash, double dash or slash, in either case. The
// frame stays hidden and no splash window is left behind.
TEST_F(AppTest, EmbeddingAndAutomationEndAtOnce) {
    for (const char* flag : {"-Embedding", "-automation", "--Automation", "/Embedding", "/Automation"}) {
        Start({flag});
        EXPECT_EQ(result, CSkyloomApp::StartResult::Ended) << flag;
        EXPECT_FALSE(Frame().isVisible()) << flag;
        EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
        // Dropping the application and flushing pending events lets the next flag's Start build a
        // new instance.
        app.reset();
        Flush();
    }
}

// An entry is written to the "Recent File List" section before start. The check that it reads back
// empty comes only after ExitInstance has run.
TEST_F(AppTest, UnregisterClearsTheProfileAndEnds) {
    platform::Profile("Skyloom").setString("Recent File List", "File1", "/data/a.tif");
    Start({"-unregister"});
    EXPECT_EQ(result, CSkyloomApp::StartResult::Ended);
    app->ExitInstance();
    EXPECT_EQ(platform::Profile("Skyloom").getString("Recent File List", "File1"), "");
}

TEST_F(AppTest, InstallDirectoryIsTheExecutablesFolderWithoutVantorel) {
    unsetenv("VANTOREL");
    Start();
    EXPECT_EQ(g_strInstallDir, platform::executableDir());
}

// Names keep their case in the path, but the globals and document fields hold them lower-cased.
// For example, "Scene.MRZ" yields extension "mrz" and title "scene", while the dialog's default
// extension stays "tif".
TEST_F(AppTest, FileOpenMakesADocumentWindow) {
    Start();
    const std::string path = MakeFile("Scene.MRZ");
    ui.answerDialogs({path});
    Frame().Commands().Execute(ID_FILE_OPEN);
    Flush();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, "Open Image File");
    EXPECT_EQ(ui.dialogs[0].defaultExt, "tif");
    EXPECT_EQ(g_strOpenExt, "mrz");
    EXPECT_EQ(g_strOpenTitle, "scene");
    ASSERT_EQ(app->Documents().size(), 1u);
    CSkyloomDoc* doc = app->Documents().front();
    EXPECT_EQ(doc->m_strImagePath, path);
    EXPECT_EQ(doc->m_strExtension, "mrz");
    EXPECT_EQ(doc->m_strImageTitle, "scene");
    // The LUT file lies under the profile folder of the fixture directory, not beside the image.
    EXPECT_EQ(doc->m_strLutFile, dir.file("profile/VANTOREL/temp$lut.sys"));
    CChildFrame* child = Frame().MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_NE(dynamic_cast<CSkyloomView*>(child->GetActiveView()), nullptr);
    EXPECT_EQ(child->geometry(), QRect(1, 1, 400, 400));
    EXPECT_EQ(child->ToolBar()->objectName(), "59392");
    // With a document open, the frame shows the document-type menu; the closing test shows it
    // going back to IDR_MAINFRAME.
    EXPECT_EQ(Frame().CurrentMenu(), IDR_SKYLOOMTYPE);
    // Captions follow the document's title (the file name until the view sets another).
    doc->SetTitle("Scene.MRZ");
    // OnFramesChanged is called by hand after SetTitle so the captions are rebuilt. The main title
    // then reads the fixed caption, " - ", and the document title.
    Frame().OnFramesChanged();
    EXPECT_EQ(child->windowTitle(), "Scene.MRZ");
    EXPECT_EQ(Frame().windowTitle(), "VANTOREL : Viewer Interface - Scene.MRZ");

    // Cancel changes nothing; the same path again activates its window.
    ui.answerDialogs({""});
    Frame().Commands().Execute(ID_FILE_OPEN);
    // Opening a path that is already open hands back the same document object and adds no child
    // frame.
    EXPECT_EQ(app->OpenDocumentFile(path), doc);
    EXPECT_EQ(app->Documents().size(), 1u);
    EXPECT_EQ(Frame().ChildFrames().size(), 1u);
}

// A shapefile is refused whatever the case of its extension. Messages are cleared per name, so
// each attempt shows exactly one message and returns null. Nothing is added to the recent-file
// list.
TEST_F(AppTest, ShapefilesAreRefusedOnce) {
    Start();
    for (const char* name : {"roads.shp", "RIVERS.SHP"}) {
        ui.messages.clear();
        EXPECT_EQ(app->OpenDocumentFile(MakeFile(name)), nullptr) << name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>({"Format is unsupported without loading image"}));
    }
    Flush();
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_TRUE(Frame().ChildFrames().empty());
    EXPECT_EQ(app->m_recentFileList.GetCount(), 0);
}

// The dialog open sets g_strOpenTitle to "first". The direct open that follows must still title
// its document from its own file name.
TEST_F(AppTest, TitlesFollowEachOpenedFile) {
    Start();
    ui.answerDialogs({MakeFile("first.tif")});
    Frame().Commands().Execute(ID_FILE_OPEN);
    CSkyloomDoc* second = app->OpenDocumentFile(MakeFile("second.tif"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_strImageTitle, "second");
}

// Five files are opened in order and the list keeps four of them. The asserted order is e.jpg,
// d.bmp, c.mrz, b.tif, and a.tif has been dropped.
TEST_F(AppTest, RecentFileListKeepsFourAndSurvivesARestart) {
    Start();
    std::vector<std::string> paths;
    for (const char* name : {"a.tif", "b.tif", "c.mrz", "d.bmp", "e.jpg"}) paths.push_back(MakeFile(name));
    for (const auto& p : paths) app->OpenDocumentFile(p);
    app->OpenDocumentFile(paths[2]);  // already open: activated, and first in the list again
    Flush();
    EXPECT_EQ(app->m_recentFileList.Files(), std::vector<std::string>({paths[4], paths[3], paths[2], paths[1]}));
    // Documents are closed and ExitInstance runs before the instance is destroyed. That way the
    // second Start reads the saved list back with all four entries.
    app->CloseAllDocuments();
    app->ExitInstance();
    app.reset();
    Flush();

    Start();
    EXPECT_EQ(app->m_recentFileList.GetCount(), 4);
    EXPECT_TRUE(State(ID_FILE_MRU_FILE1).enabled);
    QMenu* file = Frame().MenuBarPopup(IDR_MAINFRAME, "&File");
    ASSERT_NE(file, nullptr);
    // aboutToShow is emitted by hand so the File menu fills in its recent-file entries. Of the
    // seven non-separator actions, the third through sixth are the four entries: "&1 " leads with
    // the newest, and the sixth ends with b.tif, the oldest.
    emit file->aboutToShow();
    QStringList texts;
    for (QAction* a : file->actions())
        if (!a->isSeparator()) texts << a->text();
    ASSERT_EQ(texts.size(), 7);
    EXPECT_TRUE(texts[2].startsWith("&1 ")) << texts[2].toStdString();
    EXPECT_TRUE(texts[5].endsWith("b.tif")) << texts[5].toStdString();
    // The second entry opens its file through the list.
    Frame().Commands().Execute(ID_FILE_MRU_FILE1 + 1);
    Flush();
    ASSERT_EQ(app->Documents().size(), 1u);
    EXPECT_EQ(app->Documents().front()->m_strImagePath, paths[3]);
}

// The shapefile is added last, so it becomes the first entry, and ID_FILE_MRU_FILE1 tries to open
// it. The refusal removes it, leaving keep.tif as the only entry at index 0.
TEST_F(AppTest, ARecentFileThatCannotOpenLeavesTheList) {
    Start();
    const std::string shp = MakeFile("lines.shp");
    app->m_recentFileList.Add(MakeFile("keep.tif"));
    app->m_recentFileList.Add(shp);
    Frame().Commands().Execute(ID_FILE_MRU_FILE1);
    EXPECT_EQ(app->m_recentFileList.GetCount(), 1);
    EXPECT_EQ(app->m_recentFileList[0], dir.file("keep.tif"));
}

// Three images and one shapefile are dropped together. Three documents appear in drop order, and
// the shapefile produces exactly one refusal message.
TEST_F(AppTest, DroppedFilesOpenInTheOrderOfTheDrop) {
    Start();
    QList<QUrl> urls;
    for (const char* name : {"one.tif", "two.mrz", "three.jpg"}) urls << QUrl::fromLocalFile(QString::fromStdString(MakeFile(name)));
    urls << QUrl::fromLocalFile(QString::fromStdString(MakeFile("four.shp")));
    QMimeData data;
    data.setUrls(urls);
    // A drop goes to the window that took the drag when it entered.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter event must be accepted, or the frame would not receive the drop that follows at
    // the same point.
    QCoreApplication::sendEvent(&Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Frame(), &drop);
    Flush();
    std::vector<std::string> titles;
    for (CSkyloomDoc* doc : app->Documents()) titles.push_back(doc->m_strImageTitle);
    EXPECT_EQ(titles, std::vector<std::string>({"one", "two", "three"}));
    const auto texts = ui.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Format is unsupported without loading image"), 1);
}

TEST_F(AppTest, ClosingTheLastWindowClosesTheDocument) {
    Start();
    CSkyloomDoc* doc = Open("scene.mrz");
    // A return of 0 means success: a second frame opens on the active document, and its view is a
    // CSkyloomChild.
    ASSERT_EQ(Frame().OnNewFrameForDocument(2, 0), 0);
    Flush();
    auto frames = Frame().FramesOf(doc);
    ASSERT_EQ(frames.size(), 2u);
    doc->SetTitle("scene.mrz");
    Frame().OnFramesChanged();
    // While a document has two frames, their captions carry ":1" and ":2". Once one closes, the
    // remaining caption goes back to the bare title.
    EXPECT_EQ(frames[0]->windowTitle(), "scene.mrz:1");
    EXPECT_EQ(frames[1]->windowTitle(), "scene.mrz:2");
    EXPECT_NE(dynamic_cast<CSkyloomChild*>(frames[1]->GetActiveView()), nullptr);
    EXPECT_EQ(doc->views().size(), 2u);

    frames[1]->close();  // another window of the document remains
    Flush();
    ASSERT_EQ(app->Documents().size(), 1u);
    EXPECT_EQ(doc->views().size(), 1u);
    EXPECT_EQ(Frame().FramesOf(doc).front()->windowTitle(), "scene.mrz");

    // Closing the last frame removes the document, restores IDR_MAINFRAME and returns the main
    // title to its fixed text.
    Frame().FramesOf(doc).front()->close();
    Flush();
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_TRUE(Frame().ChildFrames().empty());
    EXPECT_EQ(Frame().CurrentMenu(), IDR_MAINFRAME);
    EXPECT_EQ(Frame().windowTitle(), "VANTOREL : Viewer Interface");
}

TEST_F(AppTest, FileCloseClosesEveryWindowOfTheDocument) {
    Start();
    CSkyloomDoc* doc = Open("scene.mrz");
    Open("other.tif");
    // scene.mrz is activated first so the extra frame belongs to it, giving three frames in all.
    // ID_FILE_CLOSE then closes both of scene.mrz's frames and leaves other.tif's.
    Frame().ActivateFrame(Frame().FramesOf(doc).front());
    Frame().OnNewFrameForDocument(2, 0);
    Flush();
    ASSERT_EQ(Frame().ChildFrames().size(), 3u);
    EXPECT_TRUE(Frame().Commands().Execute(ID_FILE_CLOSE));
    Flush();
    ASSERT_EQ(app->Documents().size(), 1u);
    EXPECT_EQ(app->Documents().front()->m_strImageTitle, "other");
    EXPECT_EQ(Frame().ChildFrames().size(), 1u);
}

TEST_F(AppTest, FullResolutionWindowsOnRequest) {
    Start();
    // With no document open, the call returns 1 and shows "Command failed.".
    EXPECT_EQ(Frame().OnNewFrameForDocument(2, 0), 1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Command failed."}));

    CSkyloomDoc* doc = Open("scene.tif");
    // The posted message carries the same wParam 2 as the direct call. It only takes effect once
    // Flush runs the event loop.
    Frame().PostMessage(WM_OPEN_FULL_RES, 2, 0);
    EXPECT_EQ(Frame().FramesOf(doc).size(), 1u);  // posted: nothing before the loop runs
    Flush();
    ASSERT_EQ(Frame().FramesOf(doc).size(), 2u);
    CChildFrame* fullRes = Frame().MDIGetActive();
    EXPECT_NE(dynamic_cast<CSkyloomChild*>(fullRes->GetActiveView()), nullptr);
    EXPECT_EQ(fullRes->GetActiveDocument(), doc);
    // The full-resolution frame's toolbar has eight actions, and the frame shares the original
    // document rather than opening a new one.
    EXPECT_EQ(fullRes->ToolBar()->actions().size(), 8);
}

TEST_F(AppTest, OceanColourProgramStartsFromTheInstallDirectory) {
    Start();
    const std::string marker = dir.file("tidemill.ran");
    const std::string program = dir.file("tidemill");
    {
        // A shell script stands in for the program in the install directory and writes its
        // argument count to the marker file. Owner permissions make it executable.
        std::ofstream script(program);
        script << "#!/bin/sh\necho \"$#\" > '" << marker << "'\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Frame().Commands().Execute(ID_PROCESS_TQM_DATA);
    // The program runs apart from the test, so the marker is polled for up to ten seconds. "0\n"
    // means it was started with no arguments.
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(marker), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(sky::testing::readFile(marker)), QString("0\n"), 10000);

    EXPECT_TRUE(ui.messages.empty());

    // Missing program: the user reads which one, and nothing hangs.
    std::filesystem::remove(program);
    // The direct StartTidemill call and the command each show the message, hence two identical
    // texts.
    EXPECT_FALSE(StartTidemill());
    Frame().Commands().Execute(ID_PROCESS_TQM_DATA);
    EXPECT_EQ(ui.texts(), std::vector<std::string>(2, "Tidemill is not installed"));
}

TEST_F(AppTest, HelpOpensStartPageOfTheInstallDirectory) {
    // The recorder exists before Start so it catches every URL the application asks the desktop to
    // open.
    sky::testing::UrlRecorder catcher;
    Start();
    Frame().Commands().Execute(ID_VANTOREL_HELP);
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"The help page " + dir.file("help/start.htm") + " is missing"}));
    EXPECT_TRUE(catcher.urls.empty());

    std::filesystem::create_directories(dir.file("help"));
    sky::testing::writeFile(dir.file("help/start.htm"), "<html></html>");
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString(dir.file("help/start.htm")));
    // ID_VANTOREL_HELP and ID_HELP each open the page once. A third open comes from the document's
    // handler, and all three must be the same local-file URL.
    for (int id : {int(ID_VANTOREL_HELP), int(ID_HELP)}) Frame().Commands().Execute(id);
    Open("scene.mrz");
    Frame().Commands().Execute(ID_VANTOREL_HELP);  // the document's handler this time
    ASSERT_EQ(catcher.urls.size(), 3u);
    for (const QUrl& url : catcher.urls) EXPECT_EQ(url, page);
}

TEST_F(AppTest, StatusProgressBarComesAndGoes) {
    Start();
    EXPECT_EQ(Frame().m_progressState, 0);
    // For range 100, positions 0 through 98 keep state 1 and a live bar, the last one showing
    // value 98. Position 99, one below the range, ends the run: state returns to 0 and the bar is
    // deleted.
    for (int pos = 0; pos <= 98; ++pos) {
        Frame().StepStatusProgress(100, pos);
        ASSERT_EQ(Frame().m_progressState, 1) << pos;
    }
    ASSERT_NE(Frame().m_wndProgress, nullptr);
    EXPECT_EQ(Frame().m_wndProgress->objectName(), "1020");
    EXPECT_EQ(Frame().m_wndProgress->value(), 98);
    Frame().StepStatusProgress(100, 99);
    EXPECT_EQ(Frame().m_progressState, 0);
    EXPECT_EQ(Frame().m_wndProgress, nullptr);

    // A run that stops short keeps its bar and range for the next run.
    Frame().StepStatusProgress(10, 3);
    Frame().StepStatusProgress(50, 20);
    ASSERT_NE(Frame().m_wndProgress, nullptr);
    EXPECT_EQ(Frame().m_wndProgress->maximum(), 10);
    EXPECT_EQ(Frame().m_wndProgress->value(), 10);
    EXPECT_EQ(Frame().m_progressState, 1);
}

TEST_F(AppTest, StatusPanes) {
    Start();
    const char* ids[] = {"0", "32821", "32822", "32827", "59137", "59138", "59139"};
    // The seven panes are checked by their object names in order; pane 1 starts with "X:" and pane
    // 2 with "R:".
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Frame().Pane(i)->objectName(), ids[i]);
    EXPECT_TRUE(Frame().PaneText(1).startsWith("X:"));
    EXPECT_TRUE(Frame().PaneText(2).startsWith("R:"));
    CSkyloomDoc* doc = Open("scene.mrz");
    // SetStatusText through the document's commands returns 1 and replaces pane 1's text.
    EXPECT_EQ(app->DocCommands(doc)->SetStatusText(1, "X: 10 Y: 20"), 1);
    EXPECT_EQ(Frame().PaneText(1), "X: 10 Y: 20");
    QStatusTipEvent tip("Open an image");
    // A status tip event sent to the frame lands in pane 0.
    QCoreApplication::sendEvent(&Frame(), &tip);
    EXPECT_EQ(Frame().PaneText(0), "Open an image");
    EXPECT_TRUE(Frame().Pane(2)->isVisible());
}

TEST_F(AppTest, ExitClosesEverything) {
    Start();
    Open("scene.mrz");
    bool closed = false;
    // frameClosed is observed through a flag, because after exit the frame is only hidden; it is
    // still reachable afterwards.
    QObject::connect(&Frame(), &CMainFrame::frameClosed, [&] { closed = true; });
    Frame().Commands().Execute(ID_APP_EXIT);
    Flush();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_FALSE(Frame().isVisible());
}

TEST_F(AppTest, MainWindowRendersOffscreen) {
    Start();
    Frame().resize(1024, 700);
    Open("scene.mrz");
    Frame().OnNewFrameForDocument(2, 0);
    Flush();
    // The main window is grabbed with two document frames open, after resizing it to 1024 by 700.
    const QImage image = Frame().grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 300);
    // Not one flat colour: bars, buttons and windows are drawn.
    std::set<QRgb> colours;
    // Every seventh pixel in both directions is sampled. More than ten distinct colours must be
    // found.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10u);
    image.save(QString::fromStdString(dir.file("main.png")));
    // The saved PNG must exceed 1000 bytes, which a blank or failed image would not.
    EXPECT_TRUE(std::filesystem::file_size(dir.file("main.png")) > 1000);
}

}  // namespace

