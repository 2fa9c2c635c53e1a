/*
 * Checks the launcher's windows as a user sees them: the strip's size and its nine tool-bar
 * buttons; each group window's caption, size, buttons and frames; where windows appear when opened
 * and reopened; which windows Close, Exit and closing the strip hide; and that keys outside the
 * table do nothing. Expected pixel sizes are the twips from LauncherForms divided by 15. Placement
 * tests pin the screen with overrideAvailableArea, so their results do not depend on the screen
 * the tests run on. Windows are reached through the fixture's Open, which presses the same buttons
 * a user would.
 */
#include "LauncherFixture.h"

#include "launcher/LauncherArt.h"
#include "platform/gui/Desktop.h"
#include "platform/testing/UrlRecorder.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>

#include <set>

namespace launcher::testing {
namespace {

using Texts = std::vector<std::string>;

// The texts come in findChildren order, which the tests compare with the table's top-to-bottom
// order.
Texts TextsOf(const QList<QPushButton*>& buttons) {
    Texts texts;
    for (const QPushButton* b : buttons) texts.push_back(b->text().toStdString());
    return texts;
}

// Object names match the name field of each FormButton.
Texts NamesOf(const QList<QPushButton*>& buttons) {
    Texts names;
    for (const QPushButton* b : buttons) names.push_back(b->objectName().toStdString());
    return names;
}

// A window whose minimum and maximum sizes agree cannot be resized by the user.
bool FixedSize(const QWidget& w) { return w.minimumSize() == w.maximumSize(); }

// True when either the minimize hint or the maximize hint is set.
bool HasMinMaxBoxes(const QWidget& w) {
    return w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

// More than one colour: something was drawn.
bool Drawn(const QImage& image) {
    // Samples every second pixel in each direction, a quarter of the image, which is enough to
    // find a second colour.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return colours.size() > 1;
}

using LauncherWindowsTest = LauncherTest;

TEST_F(LauncherWindowsTest, StripHoldsNinePictureButtonsWithKeysAndTips) {
    CMainForm& strip = Launcher().Main();
    EXPECT_EQ(strip.objectName(), "main");
    EXPECT_TRUE(strip.windowTitle().startsWith("Vantorel: "));
    // 11760 x 810 twips over 15 gives 784 x 54. The tool bar's 780 twips give its 52 pixel height.
    EXPECT_EQ(strip.size(), QSize(784, 54));
    EXPECT_TRUE(FixedSize(strip));
    EXPECT_FALSE(HasMinMaxBoxes(strip));

    QToolBar* bar = strip.ToolBar();
    EXPECT_EQ(bar->objectName(), "Toolbar1");
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 784, 52));
    // Expected in the strip's left-to-right order, not in KeyOrder.
    const std::pair<std::string, std::string> expected[] = {
        {"VIEWER", "Data Loading and Viewer"}, {"GCP", "Geometric Correction "}, {"Enhancer", "Image Transformation"},
        {"filter", "Image Filtering"},         {"BA", "Image Arithmatic"},       {"classify", "Image Classification "},
        {"Tools", "Tools"},                    {"help", "Help"},                 {"exit", "Exit "},
    };
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 9);
    int right = 0;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(actions[i]->objectName().toStdString(), expected[i].first);
        EXPECT_EQ(actions[i]->toolTip().toStdString(), expected[i].second);
        // 80 x 40 are kPictureWidth and kPictureHeight; having no alpha channel means the picture
        // is opaque.
        const QPixmap picture = ButtonPicture(expected[i].first);
        EXPECT_EQ(picture.size(), QSize(80, 40));
        EXPECT_FALSE(picture.hasAlphaChannel());
        // Left to right, all inside the strip: none falls into the tool bar's overflow menu.
        QWidget* button = bar->widgetForAction(actions[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        // right holds the previous button's last pixel column (QRect::right is x + width - 1), and
        // each next button must start at or after it. The last button must end within the bar.
        EXPECT_GE(button->x(), right);
        right = button->geometry().right();
        EXPECT_LE(right, bar->width() - 1);
    }
}

TEST_F(LauncherWindowsTest, GroupWindowsHoldTheirButtonsAndFrames) {
    platform::overrideAvailableArea(QRect(0, 0, 1280, 1024));  // room for every window at its size
    struct Frame {
        std::string caption;
        Texts buttons;
        bool bold;
    };
    struct Case {
        std::string form, caption;
        QSize size;
        bool sizable;
        int buttonWidth;
        Texts names, captions;
        std::vector<Frame> frames;
    };
    // Button widths are the table's twips over 15: gc's 2650 gives 176.67, rounded to 177, and
    // 2575 gives 171.67, rounded to 172.
    const Case cases[] = {
        {"gc", "Geometric Correction", {194, 171}, false, 177,
         {"Tessmark", "Registration", "Projection", "Exit"},
         {"Tessmark", "Image Registration", "Projection Parameters", "Close"}, {}},
        {"classify", "Classification", {194, 169}, false, 172,
         {"Supervised", "Clusterra", "ISODATA", "Exit"},
         {"Supervised", "K-Means Clustering", "ISODATA Clustering", "Close"}, {}},
        {"enhancer", "Image Transforms", {189, 280}, false, 172,
         {"Axiform", "Huecast", "Tintback", "fusion", "Command1", "TC", "natcolor", "Exit"},
         {"Principal Component ", "RGB To IHS", "IHS To RGB", "Fusion ( IHS )", "Fusion (Brovey)", "Tasseled Cap ",
          "Natural Color", "Close"},
         {}},
        {"Tools", "Tools", {193, 168}, true, 172,
         {"Applications", "DataImport", "Utilities", "exit"},
         {"Applications", "Data Import", "Utilities", "Close"}, {}},
        {"ApplicationsF", "Applications", {207, 152}, true, 172,
         {"tqm", "NOAA", "exit"}, {"TQM Processing", "NOAA SST", "Close"},
         {{"Applications", {"TQM Processing", "NOAA SST"}, true}}},
        {"DataImportf", "Data Import", {206, 173}, true, 172,
         {"Command1", "Command2", "exit"}, {"Crophawk -2  (Tiff)", "Radarsat-2  (Tiff)", "Close"},
         {{"Data Import", {"Crophawk -2  (Tiff)", "Radarsat-2  (Tiff)"}, true}}},
        {"Utilitiesf", "Utilities", {207, 159}, true, 172,
         {"Statistics", "Gridlocus", "exit"}, {"Image Statistics", "Gridlocus", "Close"},
         {{"Utilities", {"Image Statistics", "Gridlocus"}, true}}},
        {"TQMS", "TQM Data Processing", {191, 328}, false, 172,
         {"OceanParameters", "GeometricCorrection", "Command1", "Command2", "Exit"},
         {"Ocean Parameters", "Geometric Correction", "Import HDF to TIFF", "Ocean Parameters", "Close"},
         {{"TQM 1", {"Ocean Parameters", "Geometric Correction"}, false},
          {"TQM 2", {"Import HDF to TIFF", "Ocean Parameters"}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        CGroupForm& form = Open(c.form);
        EXPECT_EQ(form.objectName().toStdString(), c.form);
        EXPECT_EQ(form.windowTitle().toStdString(), c.caption);
        // As wide as the template, or as its whole title needs.
        EXPECT_EQ(form.size(), QSize(std::max(c.size.width(), platform::titleBarWidth(form.windowTitle())), c.size.height()));
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The window must be more than 60 pixels wider than its title set in the bold application
        // font, whatever the template width.
        EXPECT_GT(form.width(), QFontMetrics(bold).horizontalAdvance(form.windowTitle()) + 60);
        // A sizable window can be resized and has minimize and maximize boxes; the other windows
        // have neither.
        EXPECT_EQ(FixedSize(form), !c.sizable);
        EXPECT_EQ(HasMinMaxBoxes(form), c.sizable);
        const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
        EXPECT_EQ(NamesOf(buttons), c.names);
        EXPECT_EQ(TextsOf(buttons), c.captions);
        for (const QPushButton* b : buttons) {
            // Every button is 30 pixels high, which is kButtonHeightTwips 450 over 15, and uses 12
            // point Arial.
            EXPECT_EQ(b->size(), QSize(c.buttonWidth, 30)) << b->text().toStdString();
            EXPECT_EQ(b->font().family(), "Arial");
            EXPECT_EQ(b->font().pointSizeF(), 12);
            EXPECT_TRUE(b->isVisible());
            // mapTo gives the button's top-left in window coordinates, so buttons nested in a
            // frame are also checked against the whole window.
            EXPECT_TRUE(form.rect().contains(QRect(b->mapTo(&form, QPoint(0, 0)), b->size())))
                << b->text().toStdString();
        }
        const QList<QGroupBox*> frames = form.findChildren<QGroupBox*>();
        ASSERT_EQ(frames.size(), int(c.frames.size()));
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i]->title().toStdString(), c.frames[i].caption);
            // A frame's children are only the buttons its first and count select, so Close stays
            // outside every frame.
            EXPECT_EQ(TextsOf(frames[i]->findChildren<QPushButton*>()), c.frames[i].buttons);
            EXPECT_EQ(frames[i]->font().bold(), c.frames[i].bold);
        }
    }
}

// Under the strip; opened one after the other they cascade, so none hides another.
TEST_F(LauncherWindowsTest, StripButtonsShowTheirWindowUnderTheStripCascaded) {
    CMainForm& strip = Launcher().Main();
    // The first screen point below the strip's frame, at its left edge. frameGeometry includes the
    // title bar and borders.
    const QPoint under(strip.frameGeometry().left(), strip.frameGeometry().bottom() + 1);
    int k = 0;
    for (const auto& [key, name] : std::vector<std::pair<std::string, std::string>>{
             {"GCP", "gc"}, {"Enhancer", "enhancer"}, {"classify", "classify"}, {"Tools", "Tools"}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Launcher().Form(name), nullptr);  // made when first shown
        Launcher().ButtonClick(key);
        CGroupForm* form = Launcher().Form(name);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        // The k-th window opened shifts by kCascadeStep in both x and y.
        EXPECT_EQ(form->frameGeometry().topLeft(), under + QPoint(k, k) * launcher::kCascadeStep);
        ++k;
    }
    // With the first one closed, the next window takes its place under the strip.
    Button(*Launcher().Form("gc"), "Exit")->click();
    Launcher().ButtonClick("GCP");
    // Once gc is hidden, the spot right under the strip is free again, so gc returns there rather
    // than further down the cascade.
    EXPECT_EQ(Launcher().Form("gc")->frameGeometry().topLeft(), under);
}

TEST_F(LauncherWindowsTest, PressedAgainTheWindowComesBackUnderTheStripInFront) {
    Launcher().ButtonClick("GCP");
    CGroupForm* gc = Launcher().Form("gc");
    ASSERT_NE(gc, nullptr);
    // The spot chosen at first show. The window is then moved away and the strip made active.
    const QPoint under = gc->pos();
    gc->move(500, 400);
    Launcher().Main().activateWindow();
    // QTRY_COMPARE polls, because activation through the window system does not happen at once.
    QTRY_COMPARE(QApplication::activeWindow(), &Launcher().Main());

    Launcher().ButtonClick("GCP");
    // The window object is kept after first show and reused.
    EXPECT_EQ(Launcher().Form("gc"), gc);  // the same window, not a second one
    EXPECT_EQ(gc->pos(), under);
    EXPECT_TRUE(gc->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), gc);

    // Hidden with Close, it comes back the same way.
    Button(*gc, "Exit")->click();
    EXPECT_FALSE(gc->isVisible());
    // Moving it while hidden checks that showing it again resets the position instead of keeping
    // the last one.
    gc->move(10, 300);
    Launcher().ButtonClick("GCP");
    EXPECT_EQ(Launcher().Form("gc"), gc);
    EXPECT_TRUE(gc->isVisible());
    EXPECT_EQ(gc->pos(), under);
}

TEST_F(LauncherWindowsTest, WindowsOpenBesideTheirOpenerWhereverItStands) {
    struct Case {
        std::string opener, button, form;
        QPoint openerAt;
    };
    // TQMS is opened from two places, the second at the screen's left edge.
    const Case cases[] = {
        {"Tools", "Applications", "ApplicationsF", {300, 200}},
        {"Tools", "DataImport", "DataImportf", {20, 420}},
        {"Tools", "Utilities", "Utilitiesf", {300, 330}},
        {"ApplicationsF", "tqm", "TQMS", {100, 150}},
        {"ApplicationsF", "tqm", "TQMS", {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // Windows left by earlier cases are hidden so they cannot take the spot beside the opener.
        // The opener itself stays shown.
        for (const char* other : {"ApplicationsF", "DataImportf", "Utilitiesf", "TQMS"})
            if (CGroupForm* shown = Launcher().Form(other); shown && other != c.opener) shown->hide();
        CGroupForm& opener = Open(c.opener);
        // Tools only led to the opener: out of the way, so the spot beside it is free.
        if (c.opener != "Tools") Launcher().Form("Tools")->hide();
        opener.move(c.openerAt);
        Button(opener, c.button)->click();
        CGroupForm* form = Launcher().Form(c.form);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        const QRect by = opener.frameGeometry();
        // left + width is one past the opener's right edge, so the two frames touch without
        // overlapping.
        EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(by.left() + by.width(), by.top()));
    }
}

// The windows one window opens lie side by side on the screen: none hides another,
// the strip or their opener, also where the row runs past the screen's edge.
TEST_F(LauncherWindowsTest, WindowsOneWindowOpensDoNotHideEachOther) {
    // Tools is placed once at the screen's left edge and once further right and down.
    for (const QPoint toolsAt : {QPoint(0, 120), QPoint(420, 300)}) {
        SCOPED_TRACE(toolsAt.x());
        for (const char* other : {"ApplicationsF", "DataImportf", "Utilitiesf"})
            if (CGroupForm* shown = Launcher().Form(other)) shown->hide();
        CGroupForm& tools = Open("Tools");
        tools.move(toolsAt);
        std::vector<const QWidget*> shown = {&Launcher().Main(), &tools};
        for (const auto& [button, form] : std::vector<std::pair<std::string, std::string>>{
                 {"Applications", "ApplicationsF"}, {"DataImport", "DataImportf"}, {"Utilities", "Utilitiesf"}}) {
            Button(tools, button)->click();
            ASSERT_NE(Launcher().Form(form), nullptr);
            shown.push_back(Launcher().Form(form));
        }
        // The area of the screen Tools is on. Any override is cleared in the fixture's TearDown.
        const QRect area = platform::availableArea(&tools);
        // From index 2 on, each opened window is checked against the screen and against every
        // earlier entry, the strip and Tools included.
        for (size_t i = 2; i < shown.size(); ++i) {
            EXPECT_TRUE(area.contains(shown[i]->frameGeometry())) << shown[i]->windowTitle().toStdString();
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(shown[i]->frameGeometry().intersects(shown[j]->frameGeometry()))
                    << shown[i]->windowTitle().toStdString() << " over " << shown[j]->windowTitle().toStdString();
        }
    }
}

// On a 1280 x 1024 and on a 1024 x 768 screen, with the strip where the desktop puts
// it, every window reached through Tools lies on the screen clear of the strip and of
// every other window, and tall enough for all its buttons.
TEST_F(LauncherWindowsTest, WindowsReachedThroughToolsLieClearOnLargeAndSmallScreens) {
    for (const QRect area : {QRect(0, 0, 1280, 1024), QRect(0, 0, 1024, 768)}) {
        SCOPED_TRACE(area.height());
        // Pins the screen to each size, so the result does not depend on the real display.
        platform::overrideAvailableArea(area);
        for (const auto& form : GroupForms())
            if (CGroupForm* shown = Launcher().Form(form.name)) shown->hide();
        CMainForm& strip = Launcher().Main();
        // Centres the strip: on the large screen (639, 511) - (391, 26) puts its top-left at (248,
        // 485).
        strip.move(area.center() - strip.rect().center());
        Launcher().ButtonClick("Tools");
        std::vector<const QWidget*> shown = {&strip, Launcher().Form("Tools")};
        // TQMS comes right after ApplicationsF, so Open finds ApplicationsF still visible and
        // presses its tqm button directly.
        for (const std::string& form : {"ApplicationsF", "TQMS", "DataImportf", "Utilitiesf"}) {
            SCOPED_TRACE(form);
            shown.push_back(&Open(form));
            const QWidget& opened = *shown.back();
            EXPECT_TRUE(area.contains(opened.frameGeometry()));
            // The window must be at least as tall as its layout needs, so no window is squeezed
            // below its buttons on the small screen.
            EXPECT_GE(opened.height(), opened.minimumSizeHint().height());
            for (const QWidget* other : shown)
                EXPECT_TRUE(other == &opened || !other->frameGeometry().intersects(opened.frameGeometry()))
                    << "over " << other->windowTitle().toStdString();
        }
    }
    // Cleared here as well, so the last area set does not outlive the test.
    platform::overrideAvailableArea({});
}

TEST_F(LauncherWindowsTest, CloseHidesOnlyItsOwnWindow) {
    const std::pair<std::string, std::string> closes[] = {
        {"gc", "Exit"},          {"classify", "Exit"},    {"enhancer", "Exit"},   {"TQMS", "Exit"},
        {"ApplicationsF", "exit"}, {"DataImportf", "exit"}, {"Utilitiesf", "exit"}, {"Tools", "exit"},
    };
    // Opening all eight first means each Close below is checked while the other windows still
    // show.
    for (const auto& [form, button] : closes) Open(form);
    std::set<std::string> hidden;
    for (const auto& [form, button] : closes) {
        SCOPED_TRACE(form);
        CGroupForm* window = Launcher().Form(form);
        Button(*window, button)->click();
        hidden.insert(form);
        // After each Close, exactly the windows closed so far are hidden; every other window stays
        // visible.
        for (const auto& [other, unused] : closes)
            EXPECT_EQ(Launcher().Form(other)->isVisible(), !hidden.count(other)) << other;
        EXPECT_TRUE(Launcher().Main().isVisible());
    }
}

TEST_F(LauncherWindowsTest, ExitAndClosingTheStripEndEverything) {
    for (bool throughFrame : {false, true}) {
        SCOPED_TRACE(throughFrame ? "strip closed" : "exit");
        // A new spy for each pass, so each count starts at zero.
        QSignalSpy ended(&Launcher(), &CLauncher::ended);
        // The first pass hid the strip, so the second pass shows it again before opening windows.
        Launcher().Main().show();
        Open("TQMS");
        Open("gc");
        if (throughFrame) Launcher().Main().close();
        else Launcher().ButtonClick("exit");
        // ended fires once for each way. In main it is connected to quitting the application.
        EXPECT_EQ(ended.count(), 1);
        EXPECT_FALSE(Launcher().Main().isVisible());
        // ApplicationsF and Tools were opened on the way to TQMS, so they must end hidden too.
        for (const char* form : {"TQMS", "ApplicationsF", "Tools", "gc"})
            EXPECT_FALSE(Launcher().Form(form)->isVisible()) << form;
    }
}

TEST_F(LauncherWindowsTest, UnknownKeysDoNothing) {
    sky::testing::UrlRecorder browser;
    QSignalSpy ended(&Launcher(), &CLauncher::ended);
    // These keys differ from the table by case or a trailing space, or name a window or a button
    // instead of a key; the empty key is tried too.
    for (const char* key : {"", "gcp", "Exit", "HELP", "viewer", "Tools ", "gc", "Close"}) Launcher().ButtonClick(key);
    // Form stays null because a window is built only when first shown.
    for (const auto& form : GroupForms()) EXPECT_EQ(Launcher().Form(form.name), nullptr) << form.name;
    EXPECT_TRUE(Launcher().Main().isVisible());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(browser.urls.empty());
    EXPECT_TRUE(Started().empty());
}

TEST_F(LauncherWindowsTest, StripAndAGroupWindowRender) {
    // grab renders the widget's inner area, without the window frame, so it has the 784 x 54 size.
    const QImage strip = Launcher().Main().grab().toImage();
    EXPECT_EQ(strip.size(), QSize(784, 54));
    EXPECT_TRUE(Drawn(strip));
    const QImage tqms = Open("TQMS").grab().toImage();
    // TQMS is wider than 191 pixels only when its title bar needs more room.
    EXPECT_EQ(tqms.size(), QSize(std::max(191, platform::titleBarWidth("TQM Data Processing")), 328));
    EXPECT_TRUE(Drawn(tqms));
}

}  // namespace
}  // namespace launcher::testing
