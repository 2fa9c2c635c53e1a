#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GuiServices.h"
#include "platform/testing/ScreenArea.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace platform;

// A shown main window registered as the program's, with the ownership rule on.
struct MainWindowFixture : ::testing::Test {
    QWidget main;
    void SetUp() override {
        main.resize(300, 200);
        main.show();
        setMainWindow(&main);
        installWindowOwnership();
    }
    void TearDown() override { setMainWindow(nullptr); }
    QWindow* owner() { return main.windowHandle(); }
};

QWindow* ownerOf(QWidget& w) { return w.windowHandle() ? w.windowHandle()->transientParent() : nullptr; }

using Ownership = MainWindowFixture;

TEST_F(Ownership, EveryWindowShownWithoutAParentBelongsToTheMainWindow) {
    QDialog dialog;
    QWidget window(nullptr, Qt::Window);
    QWidget tool(nullptr, Qt::Tool);
    for (QWidget* w : {static_cast<QWidget*>(&dialog), &window, &tool}) {
        w->show();
        EXPECT_EQ(ownerOf(*w), owner()) << w->windowType();
        // Of a kind the window manager keeps above its owner.
        EXPECT_NE(w->windowHandle()->type(), Qt::Window) << w->windowType();
        // Hidden and shown again (Quit, then the command), it still belongs there.
        w->hide();
        w->show();
        EXPECT_EQ(ownerOf(*w), owner()) << w->windowType();
    }
    EXPECT_EQ(ownerOf(main), nullptr);
    EXPECT_EQ(main.windowHandle()->type(), Qt::Window);
}

TEST_F(Ownership, AWindowOnAParentStaysWithThatParentAndPopupsAreLeftAlone) {
    QDialog first;
    first.show();
    QDialog second(&first);  // a tool window of a tool window
    second.show();
    EXPECT_EQ(ownerOf(second), first.windowHandle());
    QWidget inner(&first);
    QWidget plain(&inner, Qt::Window);  // a plain window on a widget: its window's
    plain.show();
    EXPECT_EQ(ownerOf(plain), first.windowHandle());
    EXPECT_EQ(plain.windowHandle()->type(), Qt::Dialog);
    QMenu menu;
    menu.popup(QPoint(10, 10));
    EXPECT_NE(ownerOf(menu), owner());
    menu.close();
}

TEST_F(Ownership, WithoutAMainWindowNothingIsOwned) {
    setMainWindow(nullptr);
    QDialog dialog;
    dialog.show();
    EXPECT_EQ(ownerOf(dialog), nullptr);
}

TEST_F(Ownership, TheOpeningCommandBringsAHiddenOrMinimisedWindowBack) {
    QDialog tool;
    showToolWindow(&tool);
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(ownerOf(tool), owner());
    tool.showMinimized();
    showToolWindow(&tool);
    EXPECT_TRUE(tool.isVisible());
    EXPECT_FALSE(tool.isMinimized());
    tool.hide();
    showToolWindow(&tool);
    EXPECT_TRUE(tool.isVisible());
}

TEST(Fitting, SizesAndFramesStayInsideTheArea) {
    const QRect area(0, 0, 1024, 768);
    struct Case { QRect frame; QRect inside; };
    const Case cases[] = {
        {{10, 10, 200, 100}, {10, 10, 200, 100}},        // already inside
        {{900, 700, 200, 100}, {824, 668, 200, 100}},    // off the bottom right
        {{-50, -20, 200, 100}, {0, 0, 200, 100}},        // off the top left
        {{100, 100, 2000, 1000}, {0, 0, 1024, 768}},     // larger than the screen
    };
    for (const auto& c : cases) EXPECT_EQ(keptInside(c.frame, area), c.inside) << c.frame.x();
    EXPECT_EQ(sizeWithin(QSize(2000, 300), area), QSize(1024, 300));
    EXPECT_EQ(sizeWithin(QSize(186, 185), area), QSize(186, 185));
}

// Content that asks for a size and can make do with less, as a text or a grid does.
class Content : public QWidget {
public:
    explicit Content(QSize wanted) : m_wanted(wanted) {}
    QSize sizeHint() const override { return m_wanted; }
    QSize minimumSizeHint() const override { return {50, 50}; }

private:
    QSize m_wanted;
};

TEST(Fitting, AWindowGrowsToItsContentButNotBeyondTheScreen) {
    const QRect area = availableArea();
    struct Case { QSize content; bool fits; };
    for (const Case c : {Case{{400, 300}, true}, Case{{area.width() * 2, area.height() * 2}, false}}) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new Content(c.content));
        window.resize(186, 185);
        window.move(area.right() - 100, area.bottom() - 100);
        fitToContent(&window);
        EXPECT_LE(window.width(), area.width());
        EXPECT_LE(window.height(), area.height());
        if (c.fits) {
            EXPECT_GE(window.width(), c.content.width());
            EXPECT_GE(window.height(), c.content.height());
        }
        EXPECT_TRUE(area.contains(QRect(window.pos(), window.size()))) << c.content.width();
    }
}

TEST(Fitting, AWindowIsPlacedClearOfTheOneTheUserWorksIn) {
    const QRect screen(0, 0, 1024, 768);
    const QRect fullRes(560, 0, 464, 460);  // top right, as tall as its image and strip
    struct Case { const char* name; QRect preferred; QRect placed; };
    const Case cases[] = {
        {"clear already", {0, 500, 400, 200}, {0, 500, 400, 200}},
        {"off the screen, moved in and below", {700, 760, 500, 250}, {524, 518, 500, 250}},
        {"over it, moved below", {600, 100, 300, 200}, {600, 460, 300, 200}},
        {"too tall for below: to the left", {600, 100, 300, 400}, {260, 100, 300, 400}},
    };
    for (const auto& c : cases) {
        const QRect placed = placeClear(c.preferred, fullRes, screen);
        EXPECT_EQ(placed, c.placed) << c.name;
        EXPECT_TRUE(screen.contains(placed)) << c.name;
    }
    // Nowhere clear: the least covered place, still on the screen.
    const QRect big = placeClear({0, 0, 900, 700}, fullRes, screen);
    EXPECT_TRUE(screen.contains(big));
    EXPECT_LT(big.intersected(fullRes).width() * big.intersected(fullRes).height(), 464 * 460);
}

// Clear of several windows at once: a main window's status bar and a tool window.
TEST(Fitting, AWindowIsPlacedClearOfSeveral) {
    const QRect status(0, 548, 552, 22);      // the main window's read-out
    const QRect fullRes(555, 0, 460, 475);    // beside the main window
    const QRect view(2, 80, 548, 468);        // the main window's picture
    const QSize tools(470, 465);
    const QPoint belowMain(80, 610);
    struct Case {
        const char* name;
        QRect screen;
        std::vector<QRect> avoid;
        std::optional<QRect> placed;
    };
    const Case cases[] = {
        {"large screen: right of the read-out, below the tool window", {0, 0, 1280, 1024},
         {status, fullRes, view}, QRect({552, 559}, tools)},
        {"small screen: no place clear of all three", {0, 0, 1024, 768}, {status, fullRes, view}, std::nullopt},
        {"small screen: above the read-out", {0, 0, 1024, 768}, {status, fullRes}, QRect({80, 83}, tools)},
        {"clear where it is", {0, 0, 1280, 1024}, {fullRes}, QRect({80, 559}, tools)},
    };
    for (const auto& c : cases) {
        const auto placed = placeClearOfAll(QRect(belowMain, tools), c.avoid, c.screen);
        EXPECT_EQ(placed, c.placed) << c.name;
        if (!placed) continue;
        EXPECT_TRUE(c.screen.contains(*placed)) << c.name;
        for (const QRect& a : c.avoid) EXPECT_FALSE(placed->intersects(a)) << c.name;
    }
}

// Windows beside one another (a strip and the windows its buttons open): a new one
// takes the free place nearest to where it wants to be, in that row first and to the
// right before the left; shorter where the screen has no room; and only with no free
// place at all does it cover the least of the others.
TEST(Fitting, AWindowAmongOthersTakesTheNearestFreePlace) {
    const QRect small(0, 0, 1024, 768), large(0, 0, 1280, 1024);
    const QRect strip(119, 346, 786, 75), tools(119, 421, 195, 193), apps(314, 421, 230, 177);
    const QRect tqm(544, 421, 299, 347);
    struct Case {
        const char* name;
        QRect area;
        std::vector<QRect> taken;
        QRect preferred;
        int least;  // height
        QRect placed;
    };
    const Case cases[] = {
        {"free where it wants", small, {strip, tools}, {314, 421, 238, 187}, 150, {314, 421, 238, 187}},
        {"taken: further along the row", small, {strip, tools, apps}, {314, 421, 238, 187}, 150, {544, 421, 238, 187}},
        {"right before a nearer left", large, {{300, 100, 200, 200}, {500, 100, 500, 200}}, {500, 100, 250, 200}, 150,
         {1000, 100, 250, 200}},
        {"row full: the nearest free place, above the strip", small, {strip, tools, apps, tqm}, {314, 421, 236, 208},
         150, {314, 138, 236, 208}},
        {"too tall anywhere: shorter, in its row", small, {strip, tools, apps}, {544, 421, 299, 363}, 250,
         {544, 421, 299, 347}},
        {"no free place even at its least: where it covers least", {0, 0, 800, 600},
         {{0, 0, 800, 250}, {0, 250, 500, 350}}, {500, 250, 320, 400}, 380, {480, 200, 320, 400}},
    };
    for (const auto& c : cases) {
        const QRect placed = placeAmong(c.preferred, c.taken, c.area, QSize(c.preferred.width(), c.least));
        EXPECT_EQ(placed, c.placed) << c.name;
        EXPECT_TRUE(c.area.contains(placed)) << c.name;
    }
}

TEST(Fitting, AToolWindowTooBigToBeClearIsShrunkBesideTheWork) {
    const QRect screen(0, 0, 1024, 740);
    const QRect image(4, 110, 620, 470);  // an image window's picture
    struct Case { const char* name; QRect preferred; QSize least; QRect placed; };
    const Case cases[] = {
        {"clear at its size", {700, 100, 300, 200}, {100, 100}, {700, 100, 300, 200}},
        {"too big: cut into the widest band, the right", {100, 100, 900, 600}, {200, 150}, {624, 140, 400, 600}},
        {"the right too narrow for its least: below", {100, 100, 900, 600}, {420, 150}, {100, 580, 900, 160}},
        {"no band holds its least: least covered", {100, 100, 900, 600}, {500, 200}, {}},
    };
    for (const auto& c : cases) {
        const QRect placed = placeClearShrinking(c.preferred, image, screen, c.least);
        EXPECT_TRUE(screen.contains(placed)) << c.name;
        if (c.placed.isValid()) EXPECT_EQ(placed, c.placed) << c.name;
        else EXPECT_EQ(placed, placeClear(c.preferred, image, screen)) << c.name;
    }
}

TEST_F(Ownership, AToolWindowOpensClearOfWhatTheProgramWorksOn) {
    overrideAvailableArea(QRect(0, 0, 1024, 740));
    main.setGeometry(0, 30, 1024, 700);  // its title bar above y = 30
    const QRect image(100, 100, 500, 400);
    setToolWindowWorkArea([&] { return image; });
    QDialog tool;
    tool.setLayout(new QVBoxLayout);
    tool.layout()->addWidget(new QLabel("Numeric values"));
    tool.setGeometry(200, 200, 300, 200);  // over the image
    showToolWindow(&tool);
    QApplication::processEvents();
    EXPECT_FALSE(frameRect(&tool).intersects(image)) << frameRect(&tool).x() << "," << frameRect(&tool).y();
    EXPECT_TRUE(main.geometry().contains(frameRect(&tool))) << "not over the main window's title bar";
    // Moved by the user and shown again while open: left where it is.
    tool.move(150, 150);
    showToolWindow(&tool);
    EXPECT_EQ(tool.pos(), QPoint(150, 150));
    setToolWindowWorkArea(nullptr);
    overrideAvailableArea({});
}

// A window not framed yet is counted with the frame the window manager gave the main
// window, which it will get too: a guessed taller title bar would make two windows that
// fit a small screen look as if they did not.
TEST_F(Ownership, AWindowNotFramedYetIsExpectedWithTheMainWindowsFrame) {
    QApplication::processEvents();
    const QRect mainFrame = main.frameGeometry(), mainInner = main.geometry();
    ASSERT_NE(mainFrame, mainInner) << "the platform frames no window";
    const QMargins margins(mainInner.left() - mainFrame.left(), mainInner.top() - mainFrame.top(),
                           mainFrame.right() - mainInner.right(), mainFrame.bottom() - mainInner.bottom());
    QWidget scene(nullptr, Qt::Window);
    scene.setGeometry(40, 60, 300, 200);
    EXPECT_EQ(expectedFrameRect(&scene), QRect(40, 60, 300, 200).marginsAdded(margins));
    // A window on another window of the program: that one's frame.
    QWidget coverage(&scene, Qt::Window);
    coverage.setGeometry(400, 60, 200, 100);
    scene.show();
    QApplication::processEvents();
    EXPECT_EQ(expectedFrameRect(&coverage), QRect(400, 60, 200, 100).marginsAdded(margins));
    EXPECT_EQ(expectedFrameRect(&scene), scene.frameGeometry());
    scene.hide();
    // Without a framed window to go by, a usual frame: a title bar above.
    main.hide();
    EXPECT_GE(60 - expectedFrameRect(&coverage).top(), 20);
}

// A message box is at least as wide as its title bar needs to show its caption.
TEST_F(Ownership, AMessageBoxShowsItsCaptionWhole) {
    installGuiServices();
    for (const char* caption : {"Classification", "Data Loaded", "A Rather Long Caption For A Box"}) {
        int width = 0;
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                width = box->width();
                box->close();
            }
        });
        MessageBox("ok", caption);
        EXPECT_GE(width, titleBarWidth(caption)) << caption;
        EXPECT_GT(titleBarWidth(caption), QFontMetrics(QApplication::font()).horizontalAdvance(caption)) << caption;
    }
}

// A message box larger than the screen would put its buttons past the screen's edge:
// it is narrowed to the screen, and a text still too tall scrolls, whole; the box with
// its frame and its buttons stays on the screen, and the buttons answer. A box that
// fits is left as it is.
TEST_F(Ownership, AMessageLargerThanTheScreenFitsItAndKeepsItsButtons) {
    installGuiServices();
    std::string lines = "Output Files Exist", longLines = lines;
    for (int i = 1; i <= 80; ++i) lines += "\nline " + std::to_string(i);
    std::string fewLongLines;
    for (int i = 1; i <= 40; ++i) {
        longLines += "\n/" + std::string(180, char('a' + i % 26)) + ".tif";
        if (i == 5) fewLongLines = longLines;
    }
    struct Case {
        const char* what;
        std::string text;
        QRect area;
        int answer;
        bool scrolls;
    };
    const Case cases[] = {
        {"short, Yes", "Output Files Exist\nIn /out:\n  a.tif", QRect(0, 0, 1024, 768), IDYES, false},
        {"many lines, No", lines, QRect(0, 0, 1024, 768), IDNO, true},
        {"many lines, Yes", lines, QRect(0, 0, 1024, 768), IDYES, true},
        {"many lines, a smaller screen", lines, QRect(100, 50, 800, 600), IDYES, true},
        {"long lines that wrap", longLines, QRect(0, 0, 1024, 768), IDNO, true},
        {"a few long lines, a narrow screen", fewLongLines, QRect(0, 0, 640, 480), IDYES, false},
        {"long lines, a narrow small screen", longLines, QRect(0, 0, 640, 480), IDNO, true},
    };
    for (const Case& c : cases) {
        sky::testing::ScreenArea screen(c.area);
        QRect frame;
        std::vector<QRect> buttons;
        QString shown;
        bool scrolled = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            frame = frameRect(box);
            for (QAbstractButton* b : box->buttons()) {
                EXPECT_GE(b->height(), b->minimumSizeHint().height()) << c.what;
                buttons.push_back(QRect(b->mapToGlobal(QPoint()), b->size()));
            }
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) shown = label->text();
            scrolled = box->findChild<QScrollArea*>() != nullptr;
            box->button(c.answer == IDYES ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(MessageBox(c.text, "Replace", MB_YESNO | MB_ICONEXCLAMATION), c.answer) << c.what;
        EXPECT_TRUE(c.area.contains(frame)) << c.what << ": " << frame.height() << " px tall at y " << frame.y();
        ASSERT_EQ(buttons.size(), 2u) << c.what;
        for (const QRect& b : buttons) EXPECT_TRUE(c.area.contains(b)) << c.what;
        EXPECT_EQ(shown.toStdString(), c.text) << c.what;
        EXPECT_EQ(scrolled, c.scrolls) << c.what;
    }
}

TEST(Fitting, APaneShowsItsLongestValueWhole) {
    QLabel pane;
    const QString longest = "X : 123456789.123  Y : 9876543.210";
    fitPaneTo(&pane, longest);
    pane.setText(longest);
    pane.resize(pane.minimumWidth(), pane.sizeHint().height());
    EXPECT_GE(pane.contentsRect().width(), QFontMetrics(pane.font()).horizontalAdvance(longest));
}

// ---------------------------------------------------------------- dialog folders

struct Folders : ::testing::Test {
    sky::testing::TempDir dir;
    std::string docs = dir.file("docs");
    std::string last = dir.file("last");
    void SetUp() override {
        std::filesystem::create_directories(docs);
        std::filesystem::create_directories(last);
        setDocumentPathSource(nullptr);
        Profile(QCoreApplication::applicationName().toStdString()).setString("Settings", "Last Folder", "");
    }
    void TearDown() override { setDocumentPathSource(nullptr); }
};

TEST_F(Folders, ADialogStartsBesideTheDocumentElseWhereTheUserLastWas) {
    struct Case { const char* name; std::string document; std::string remembered; std::string starts; };
    const Case cases[] = {
        {"nothing known", "", "", ""},
        {"only remembered", "", last, last},
        {"document wins", docs + "/a.tif", last, docs},
        {"document folder gone", dir.file("gone/a.tif"), last, last},
        {"remembered folder gone", "", dir.file("gone"), ""},
    };
    for (const auto& c : cases) {
        const std::string document = c.document;
        setDocumentPathSource([document] { return document; });
        Profile(QCoreApplication::applicationName().toStdString()).setString("Settings", "Last Folder", c.remembered);
        EXPECT_EQ(dialogStartFolder(), c.starts) << c.name;
    }
}

TEST_F(Folders, TheChosenFolderIsRememberedInTheProgramsSettings) {
    sky::testing::ScriptedUi ui;
    ui.answerDialogs({docs + "/b.tif", "", last, dir.file("out")});
    FileDialogRequest request;
    ASSERT_TRUE(GetOpenFileName(request).has_value());
    EXPECT_EQ(rememberedFolder(), docs);
    EXPECT_FALSE(GetOpenFileName(request).has_value());  // Cancel keeps it
    EXPECT_EQ(rememberedFolder(), docs);
    ASSERT_TRUE(BrowseForFolder("Select").has_value());  // a folder is remembered itself
    EXPECT_EQ(rememberedFolder(), last);
    // The next run reads it from the settings, as a fresh profile does.
    const std::string app = QCoreApplication::applicationName().toStdString();
    EXPECT_EQ(Profile(app).getString("Settings", "Last Folder"), last);
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[0].initialDir, "");
    EXPECT_EQ(ui.dialogs[1].initialDir, docs);
    EXPECT_EQ(ui.dialogs[2].initialDir, docs);
    ASSERT_TRUE(GetSaveFileName(request).has_value());  // a file not yet there: its folder counts
    EXPECT_EQ(rememberedFolder(), dir.path().string());
}

TEST_F(Folders, ACallersFolderOrFullNameIsKept) {
    sky::testing::ScriptedUi ui;
    ui.answerDialogs({"", "", ""});
    setDocumentPathSource([this] { return docs + "/a.tif"; });
    FileDialogRequest named;
    named.initialDir = last;
    GetOpenFileName(named);
    FileDialogRequest full;
    full.initialName = docs + "/a.tif";  // proposing the source itself, where asked to
    GetSaveFileName(full);
    FileDialogRequest beside;
    beside.initialName = "output.tif";
    GetSaveFileName(beside);
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[0].initialDir, last);
    EXPECT_EQ(ui.dialogs[1].initialDir, "");
    EXPECT_EQ(ui.dialogs[2].initialDir, docs);  // "output.tif" beside the document
}

TEST(FolderOf, PathsAndBareNames) {
    struct Case { const char* path; const char* folder; };
    const Case cases[] = {{"/a/b/c.tif", "/a/b"}, {"/c.tif", "/"}, {"c.tif", ""}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
}

}  // namespace

namespace {

// A program a launcher started says it is up when its first window shows: one byte
// down the descriptor the launcher named, which is then closed; later windows say
// nothing more.
TEST(StartNote, TheFirstWindowShownTellsTheLauncherOnce) {
    int note[2];
    ASSERT_EQ(::pipe(note), 0);
    ::setenv("VANTOREL_START_NOTE", std::to_string(note[1]).c_str(), 1);
    installGuiServices();
    char byte = 0;
    ::fcntl(note[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(::read(note[0], &byte, 1), -1) << "told before any window showed";
    QWidget first, second;
    first.show();
    second.show();
    QApplication::processEvents();
    EXPECT_EQ(::read(note[0], &byte, 1), 1);
    EXPECT_EQ(::read(note[0], &byte, 1), 0) << "the descriptor stays open or was written twice";
    EXPECT_EQ(std::getenv("VANTOREL_START_NOTE"), nullptr);
    ::close(note[0]);
}

}  // namespace
