// The view: opening a scene, its display, the stretch and band commands, the
// full-resolution box, clicks, samples and the accuracy-assessment program.
#include "classifier/app/FullResToolDlg.h"
#include "classifier/app/FullResWnd.h"
#include "classifier/app/SmallDialogs.h"
#include "classifier/app/SortwellIds.h"
#include "classifier/app/TrainingToolsDlg.h"
#include "classifier/app/tests/SortwellFixture.h"

#include "classifier/gui/PreviewDlg.h"
#include "classifier/gui/ProgressBarDlg.h"
#include "platform/gui/CommandActions.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"
#include "raster/tests/GdalFiles.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

namespace {

using namespace sortwelltest;

// What the view shows, as a user would see it.
QImage Screen(CTrialsortView& view) {
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view.OnDraw(painter);
    return image;
}

class ViewTest : public SortwellTest {
protected:
    void SetUp() override {
        SortwellTest::SetUp();
        Start();
        ASSERT_TRUE(started);
    }
    // A scene of 300 x 200 pixels shown at step 1.
    void OpenSmallScene() { OpenScene(WriteScene("small.tif", StripedScene(300, 200))); }
    void Press(QPoint p) { View().OnLButtonDown(p); }
    void Drag(QPoint from, QPoint to) {
        View().OnLButtonDown(from);
        View().OnMouseMove(to);
        View().OnLButtonUp(to);
    }
};

TEST_F(ViewTest, StartsEmptyAndGrey) {
    EXPECT_EQ(app->m_pMainWnd->pos(), QPoint(0, 0));
    EXPECT_EQ(app->m_pMainWnd->size(), QSize(550, 550));
    EXPECT_EQ(app->m_pMainWnd->windowTitle(), "Untitled - Classification");
    EXPECT_FALSE(app->m_pMainWnd->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Screen(View()).pixel(5, 5), qRgb(120, 120, 120));
    ASSERT_NE(View().StatusBar(), nullptr);
    EXPECT_EQ(View().StatusBar()->objectName(), "59393");
    // "Seed" has no handler: always disabled. The other commands are there.
    platform::CommandActions& commands = app->m_pMainWnd->Commands();
    EXPECT_FALSE(commands.State(ID_SEED).enabled);
    for (int id : {ID_FILE_OPEN, ID_RAW, ID_SHOW_VALUES, ID_DADOVIDED_MATRIX, ID_APP_ABOUT, ID_FILE_NEW, ID_FILE_PRINT})
        EXPECT_TRUE(commands.State(id).enabled) << id;
    // Commands before a scene is drawn do nothing.
    View().OnLinear();
    View().OnChangeBands();
    View().OnEnableFullResolution();
    EXPECT_TRUE(dialogs.titles.empty());
    EXPECT_FALSE(g_boxShown);
}

TEST_F(ViewTest, OpeningFitsTheSceneToTheView) {
    const QSize client = View().GetClientSize();
    OpenScene(WriteScene("scene.tif", StripedScene(1200, 700)));
    ASSERT_TRUE(View().m_loaded && View().m_drawn);
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Open Image"});
    EXPECT_EQ(g_displayStep, 1200 / client.width() + 1);
    EXPECT_EQ(g_viewWidth, client.width());
    const classifier::DisplaySize display = Scene().Display();
    EXPECT_EQ(display.width, 1200u / g_displayStep);
    EXPECT_EQ(Scene().m_bitmap.size(), QSize(int(display.width), int(display.height)));
    EXPECT_EQ(Scene().m_displayBands, (std::array<std::uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(Scene().m_stretchMode, 1);
    EXPECT_EQ(Scene().m_bandCount, 4);
    EXPECT_EQ(Scene().m_originX, 500000.0);
    EXPECT_EQ(app->m_pMainWnd->windowTitle(), QString::fromStdString(dir.file("scene.tif") + " - Classification"));
    EXPECT_EQ(app->RecentFiles().front(), dir.file("scene.tif"));
    EXPECT_EQ(g_boxWidth, 450 / g_displayStep);
    EXPECT_EQ(g_boxHeight, 400 / g_displayStep);
    EXPECT_FALSE(Scene().m_progress->isVisible());
    // The image is drawn at the view's top-left corner.
    EXPECT_NE(Screen(View()).pixel(2, 2), qRgb(120, 120, 120));
    // A click reads out the values around the pixel the status bar names.
    View().OnLButtonDown({10, 5});
    const int s = g_displayStep;
    ASSERT_GE(s, 2);
    EXPECT_TRUE(View().StatusPane()->text().endsWith(QString("Raster:%1 %2").arg(10 * s).arg(5 * s)))
        << View().StatusPane()->text().toStdString();
    const fixture::TiffRecipe recipe = StripedScene(1200, 700);
    for (int dr = -3; dr <= 3; ++dr)
        for (int dc = -3; dc <= 3; ++dc)
            EXPECT_EQ(Scene().m_numericDlg->Grid(1)->textMatrix(3 + dr, 3 + dc),
                      std::to_string(int(recipe.value(1, std::uint32_t(5 * s + dr), std::uint32_t(10 * s + dc)))))
                << dr << "," << dc;
}

// A scene taller than the view the frame opens with: the frame grows to show it whole
// where the screen has room; on a smaller screen the view scrolls to its last row.
TEST_F(ViewTest, ATallSceneShowsWholeOrScrollsToItsLastRow) {
    struct Restore {
        ~Restore() { platform::overrideAvailableArea({}); }
    } restore;
    const fixture::TiffRecipe recipe = StripedScene(512, 512);
    for (const QRect screen : {QRect(0, 0, 1280, 1024), QRect(0, 0, 1024, 600)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()));
        app.reset();
        Flush();
        ResetSortwellGlobals();
        platform::overrideAvailableArea(screen);
        Start();
        ASSERT_TRUE(started);
        OpenScene(WriteScene("tall.tif", recipe));
        ASSERT_EQ(g_displayStep, 1);
        Flush();
        QScrollBar* bar = View().verticalScrollBar();
        const QRect frame = platform::frameRect(app->m_pMainWnd);
        EXPECT_TRUE(screen.contains(frame)) << frame.height();
        if (screen.height() >= 1024) {
            EXPECT_GE(View().viewport()->height(), 512);
            EXPECT_GE(View().viewport()->width(), 512);
            EXPECT_EQ(bar->maximum(), 0);
            continue;
        }
        ASSERT_LT(View().viewport()->height(), 512);
        EXPECT_EQ(bar->maximum(), 512 - View().viewport()->height());
        bar->setValue(bar->maximum());
        QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, QPoint(5, View().viewport()->height() - 1));
        EXPECT_TRUE(View().StatusPane()->text().endsWith("Raster:5 511")) << View().StatusPane()->text().toStdString();
        EXPECT_EQ(Scene().m_numericDlg->Grid(0)->textMatrix(3, 3), std::to_string(int(recipe.value(0, 511, 5))));
    }
}

TEST_F(ViewTest, StretchCommandsRedrawTheImage) {
    OpenSmallScene();
    const QRgb linear = Scene().m_bitmap.pixel(10, 10);
    const struct {
        void (CTrialsortView::*command)();
        int mode;
    } commands[] = {{&CTrialsortView::OnRaw, 0}, {&CTrialsortView::OnRoot, 2}, {&CTrialsortView::OnEqualized, 3},
                    {&CTrialsortView::OnLinear, 1}};
    for (const auto& c : commands) {
        (View().*c.command)();
        EXPECT_EQ(Scene().m_stretchMode, c.mode);
    }
    EXPECT_EQ(Scene().m_bitmap.pixel(10, 10), linear);
    View().OnRaw();
    // Raw shows the display values themselves: band 1 at (10, 10) is 30 + (10 + 10) % 5.
    EXPECT_EQ(qRed(Scene().m_bitmap.pixel(10, 10)), 30);
}

TEST_F(ViewTest, ChangeBandsRedrawsWithTheNewBands) {
    OpenSmallScene();
    dialogs.Then([](QDialog& d) {
        auto* list = Child<QListWidget>(d, "1045");
        EXPECT_EQ(list->count(), 4);
        Click(d, "1001");
        for (int row : {3, 3, 0}) emit list->itemClicked(list->item(row));
        Click(d, "1");
    });
    View().OnChangeBands();
    EXPECT_EQ(Scene().m_displayBands, (std::array<std::uint8_t, 3>{3, 3, 0}));
    EXPECT_EQ(Scene().m_statisticsBands, (std::array<std::uint8_t, 3>{3, 3, 0}));
    View().OnRaw();
    EXPECT_EQ(qRed(Scene().m_bitmap.pixel(10, 10)), 30 + 21);
    // Cancelled: nothing changes.
    View().OnChangeBands();
    EXPECT_EQ(Scene().m_displayBands, (std::array<std::uint8_t, 3>{3, 3, 0}));
}

// Bands typed in Open Image are the bands shown, in the view and the training window,
// and a later Change Bands reaches the training window too. Bands typed for a path
// typed are checked when the file is opened.
TEST_F(ViewTest, TypedBandsAndChangedBandsReachEveryWindow) {
    const std::string path = WriteScene("small.tif", StripedScene(300, 200));
    const auto typeBands = [](QDialog& d, const char* red, const char* green, const char* blue) {
        const std::pair<const char*, const char*> typed[] = {{"1067", red}, {"1068", green}, {"1069", blue}};
        for (const auto& [box, text] : typed) {
            auto* edit = Child<QLineEdit>(d, box);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
    };
    dialogs.Then([&](QDialog& d) {
        ui.answerDialogs({path});
        Click(d, "1061");
        typeBands(d, "4", "3", "2");
        Click(d, "1");
    });
    View().OnFileOpen();
    View().DrawScene();
    Flush();
    ASSERT_NE(View().Scene(), nullptr);
    EXPECT_EQ(Scene().m_displayBands, (std::array<std::uint8_t, 3>{3, 2, 1}));
    CFullResToolDlg* tool = View().ToolStrip();
    EXPECT_EQ(std::vector<int>({tool->m_red, tool->m_green, tool->m_blue}), std::vector<int>({3, 2, 1}));

    View().OnEnableFullResolution();
    tool->ShowRaw();  // the bands differ by their levels only, which a stretch takes away
    const QImage before = tool->Shown();
    dialogs.Then([](QDialog& d) {
        auto* list = Child<QListWidget>(d, "1045");
        Click(d, "1001");
        for (int row : {0, 1, 2}) emit list->itemClicked(list->item(row));
        Click(d, "1");
    });
    View().OnChangeBands();
    EXPECT_EQ(std::vector<int>({tool->m_red, tool->m_green, tool->m_blue}), std::vector<int>({0, 1, 2}));
    EXPECT_NE(tool->Shown(), before);
    EXPECT_EQ(qRed(tool->Shown().pixel(10, 10)), 30 + (10 + 10) % 5);  // band 1 as red
    EXPECT_EQ(Child<QLineEdit>(*tool, "1067")->text(), "1");

    CGeoTiffScene* shown = View().Scene();
    ui.messages.clear();
    dialogs.Then([&](QDialog& d) {
        Child<QLineEdit>(d, "1058")->setText(QString::fromStdString(path));
        typeBands(d, "9", "1", "1");
        Click(d, "1");
    });
    View().OnFileOpen();
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Bands not selected"});
    EXPECT_EQ(ui.messages[0].detail, "Red: band 9; the image has 4 bands");
    EXPECT_EQ(View().Scene(), shown);
}

TEST_F(ViewTest, TheBoxOfASmallSceneAndItsDrag) {
    OpenSmallScene();
    ASSERT_EQ(g_displayStep, 1);
    View().OnEnableFullResolution();
    // The scene is smaller than 450 x 400: the box and the block take its size.
    EXPECT_TRUE(g_boxShown);
    EXPECT_EQ(g_boxWidth, 300);
    EXPECT_EQ(g_boxHeight, 200);
    CFullResToolDlg* tool = View().ToolStrip();
    EXPECT_EQ(tool->m_width, 300);
    EXPECT_EQ(tool->m_height, 200);
    EXPECT_TRUE(View().FullResWindow()->isVisible());
    EXPECT_TRUE(View().TrainingDialog()->isVisible());
    // Right of the view where the screen has room for it, on the screen in any case.
    const QRect area = platform::availableArea();
    const QRect full = platform::frameRect(View().FullResWindow());
    EXPECT_TRUE(area.contains(full));
    if (View().ScreenRect().right() + 3 + full.width() <= area.right()) {
        EXPECT_EQ(View().FullResWindow()->geometry().left(), View().ScreenRect().right() + 3);
    }

    // A 100 x 80 block on the same scene: shrink the training window's block.
    tool->m_width = 100;
    tool->m_height = 80;
    g_boxWidth = 100;
    g_boxHeight = 80;
    g_boxRight = 100;
    g_boxBottom = 80;
    const struct {
        QPoint from, to;
        QPoint expected;  // box's top-left corner afterwards
    } drags[] = {
        {{0, 40}, {50, 50}, {0, 0}},        // on the box's edge: no drag (strict test)
        {{50, 40}, {120, 60}, {120, 60}},   // inside: the box follows
        {{130, 70}, {250, 60}, {200, 60}},  // its right edge would pass column 300: it stops on the edge
        {{230, 70}, {200, 120}, {200, 120}},
    };
    for (const auto& d : drags) {
        Drag(d.from, d.to);
        EXPECT_EQ(QPoint(g_boxLeft, g_boxTop), d.expected) << "drag to " << d.to.x() << "," << d.to.y();
        EXPECT_FALSE(g_boxDragging);
    }
    EXPECT_EQ(Scene().m_boxX, 200);
    EXPECT_EQ(Scene().m_boxY, 120);
    // The block starts under the box: column 200, row 120 of the scene.
    EXPECT_EQ(tool->BlockColumn(), 200u);
    EXPECT_EQ(tool->BlockRow(), 120u);
    View().OnDisableFullResolution();
    EXPECT_FALSE(g_boxShown);
}

// The box dragged past the image's bottom right corner stops on it, and the training
// window then shows the scene's last row and column, clear of its strip; dragged to a
// place inside, the window's first pixel is the one under the box's corner. Band 1
// holds row % 256 and band 2 column % 256, so the picture tells the pixels it shows.
TEST_F(ViewTest, TheBoxReachesTheLastRowsAndColumnsAndTheWindowShowsThem) {
    const struct {
        std::uint32_t columns, rows;
        int step;  // as fitted to the view
    } cases[] = {{800, 800, 2}, {349, 352, 1}, {200, 200, 1}, {1201, 613, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        fixture::TiffRecipe recipe;
        recipe.cols = c.columns;
        recipe.rows = c.rows;
        recipe.bands = 3;
        recipe.value = [](int b, std::uint32_t row, std::uint32_t column) {
            return double(b == 0 ? row % 256 : b == 1 ? column % 256 : 0);
        };
        OpenScene(WriteScene("scene.tif", recipe));
        ASSERT_EQ(g_displayStep, c.step);
        View().OnEnableFullResolution();
        Flush();
        CFullResWnd* window = View().FullResWindow();
        CFullResToolDlg* tool = View().ToolStrip();
        const classifier::DisplaySize display = Scene().Display();
        const auto shownAt = [&](QPoint corner, QPoint block) {
            Drag(QPoint(g_boxLeft + g_boxWidth / 2, g_boxTop + g_boxHeight / 2), corner);
            tool->ShowRaw();
            Flush();
            const QImage picture = window->grab().toImage();
            // The strip hides none of the block.
            EXPECT_GE(tool->geometry().top(), tool->LoadedSize().height());
            const QColor pixel = picture.pixelColor(block);
            return QPoint(pixel.green(), pixel.red());  // column, row (% 256)
        };
        // Far past the bottom right: the box sits on the image's corner.
        const QPoint last = shownAt({5000, 5000}, QPoint(tool->m_width - 1, tool->m_height - 1));
        EXPECT_EQ(g_boxRight, int(display.width));
        EXPECT_EQ(g_boxBottom, int(display.height));
        EXPECT_EQ(tool->BlockColumn() + tool->LoadedSize().width(), c.columns);
        EXPECT_EQ(tool->BlockRow() + tool->LoadedSize().height(), c.rows);
        EXPECT_EQ(last, QPoint((c.columns - 1) % 256, (c.rows - 1) % 256));
        // Past the top left: the first pixels.
        EXPECT_EQ(shownAt({-30, -30}, {0, 0}), QPoint(0, 0));
        EXPECT_EQ(QPoint(g_boxLeft, g_boxTop), QPoint(0, 0));
        // Inside: the window starts with the pixels of the box's corner.
        if (display.width > std::uint32_t(g_boxWidth) + 10 && display.height > std::uint32_t(g_boxHeight) + 7) {
            EXPECT_EQ(shownAt({10, 7}, {0, 0}), QPoint(10 * c.step, 7 * c.step));
            EXPECT_EQ(QPoint(g_boxLeft, g_boxTop), QPoint(10, 7));
        }
        View().OnDisableFullResolution();
    }
}

TEST_F(ViewTest, TaskWindowsStayWholeAndClearOfEachOtherAndOfTheReadOut) {
    struct Restore {
        ~Restore() { platform::overrideAvailableArea({}); }
    } restore;
    struct Case { const char* name; std::uint32_t cols, rows; };
    const Case cases[] = {{"narrow scene", 60, 300}, {"wide scene", 900, 700}};
    // The smallest screen the program is made for, and a usual one.
    for (const QRect screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1280, 1024)}) {
        platform::overrideAvailableArea(screen);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(screen.width()) + " x " +
                         std::to_string(screen.height()));
            OpenScene(WriteScene(std::string(c.name) + ".tif", StripedScene(c.cols, c.rows)));
            View().OnEnableFullResolution();
            Flush();
            CFullResWnd* window = View().FullResWindow();
            CTrainingToolsDlg* dlg = View().TrainingDialog();
            CFullResToolDlg* strip = View().ToolStrip();
            ASSERT_TRUE(window->isVisible() && dlg->isVisible());
            // Every button of the strip shows, whatever the image's width; the block
            // stays inside the scene.
            EXPECT_GE(strip->width(), strip->minimumSizeHint().width());
            EXPECT_LE(strip->m_width, int(c.cols));
            // Neither window covers the other nor the status bar's read-out, and both
            // lie on the screen.
            const QRect full = platform::frameRect(window), tools = platform::frameRect(dlg);
            const QRect status = View().StatusBarRect();
            ASSERT_FALSE(status.isEmpty());
            EXPECT_TRUE(screen.contains(status));
            EXPECT_FALSE(tools.intersects(full));
            EXPECT_FALSE(tools.intersects(status)) << tools.y() << " " << status.y();
            EXPECT_FALSE(full.intersects(status));
            EXPECT_TRUE(screen.contains(full));
            EXPECT_TRUE(screen.contains(tools));
            // Where the screen has room, the view stays clear too.
            if (screen.height() >= 1024) EXPECT_FALSE(tools.intersects(View().ScreenRect()));
            View().OnDisableFullResolution();
            // Brought back by Show Task Windows, they keep clear.
            View().OnEnableFullResolution();
            View().OnShowTaskWindows();
            Flush();
            EXPECT_FALSE(platform::frameRect(dlg).intersects(status));
            EXPECT_FALSE(platform::frameRect(dlg).intersects(platform::frameRect(window)));
            View().OnDisableFullResolution();
        }
    }
}

TEST_F(ViewTest, ClicksReadOutPositionAndValues) {
    OpenSmallScene();
    Press({0, 0});
    EXPECT_TRUE(View().m_crossShown);
    // WGS 84 / UTM 43N by its code alone; PROJ puts that corner at 36.1447 N, 75 E.
    EXPECT_EQ(View().StatusPane()->text().toStdString(),
              "Lat:36°8'  Long:75°0'  Pixel Size:30  30   X:500000.000E   Y:4000000.000N    Raster:0 0");
    // The clicked pixel is the centre; at the corner only the cells at and after the
    // image's first column and row are filled.
    const platform::GridControl* red = Scene().m_numericDlg->Grid(0);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(red->textMatrix(r, c).empty(), r < 3 || c < 3) << r << "," << c;
    EXPECT_EQ(red->textMatrix(3, 3), "30");  // pixel (0, 0) of band 1
    EXPECT_EQ(Scene().m_numericDlg->Grid(2)->textMatrix(3, 4), std::to_string(30 + 14 + 1));
    EXPECT_EQ(Scene().m_numericDlg->Label(1)->text(), "Band  2");
    EXPECT_EQ(red->cellBackColor(3, 3), platform::RGB(250, 150, 150));
    // Outside the displayed image: neither the cross nor the text changes.
    const QString text = View().StatusPane()->text();
    Press({400, 300});
    EXPECT_EQ(View().m_crossPoint, QPoint(0, 0));
    EXPECT_EQ(View().StatusPane()->text(), text);
    View().OnShowValues();
    EXPECT_TRUE(Scene().m_numericDlg->isVisible());
}

// Rows that do not decode are told once, with the file's name, when the scene is
// drawn; clicking on them later reads zeros without telling again.
TEST_F(ViewTest, ADamagedSceneIsToldOnceWithItsName) {
    fixture::TiffRecipe r = StripedScene(300, 200);
    r.compression = COMPRESSION_ADOBE_DEFLATE;
    r.rowsPerStrip = 20;
    const std::string path = WriteScene("damaged.tif", r);
    ASSERT_TRUE(fixture::DamageStrile(path, 3));  // rows 60 to 79
    OpenScene(path);
    ASSERT_TRUE(View().m_drawn);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error in Reading the Input File"});
    EXPECT_EQ(ui.messages[0].detail.rfind(path + "\n", 0), 0u) << ui.messages[0].detail;
    Press({10, 70 / g_displayStep});
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(Scene().m_input.ReadFailed());
}

TEST_F(ViewTest, SamplesOverTheImageAndOnBlack) {
    OpenSmallScene();
    fixture::Area area = fixture::AreaOf(3, "WATER", {{1, 1, 1, 1}, {1, 1, 1, 1}}, 7);
    area.red = 255;
    area.green = 0;
    area.blue = 255;
    OpenSampleFile("s.sam", {area});
    View().OnShowSamples();
    EXPECT_TRUE(View().m_samplesShown);
    EXPECT_EQ(Screen(View()).pixel(1, 7), qRgb(255, 0, 255));
    View().OnRButtonDown({5, 5});
    EXPECT_EQ(View().CurrentPresentation(), CTrialsortView::Presentation::SamplesOnBlack);
    EXPECT_EQ(Screen(View()).pixel(100, 100), qRgb(0, 0, 0));
    EXPECT_EQ(Screen(View()).pixel(0, 7), qRgb(255, 0, 255));
    View().OnRButtonDown({5, 5});  // the image without the samples
    EXPECT_NE(Screen(View()).pixel(1, 7), qRgb(255, 0, 255));
    View().OnLinear();  // they come back with the next overlay redraw
    EXPECT_EQ(Screen(View()).pixel(1, 7), qRgb(255, 0, 255));
    View().OnShowSamples();
    EXPECT_FALSE(View().m_samplesShown);
    EXPECT_NE(Screen(View()).pixel(1, 7), qRgb(255, 0, 255));
}

// Paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// The event loop run as the program runs it, for a while.
void RunEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first paint of a scene asks for its draw once: a draw that declines, or one
// done, brings one repaint and no more, so the program idles.
TEST_F(ViewTest, TheFirstDrawIsAskedForOnce) {
    for (bool declines : {false, true}) {
        SCOPED_TRACE(declines ? "a draw that declines" : "a draw done");
        const std::string path = WriteScene(declines ? "declines.tif" : "drawn.tif", StripedScene(300, 200));
        dialogs.Then([this, path](QDialog& d) {
            ui.answerDialogs({path});
            Click(d, "1061");
            Click(d, "1");
        });
        View().OnFileOpen();
        ASSERT_TRUE(View().m_loaded);
        if (declines) Scene().m_input.m_photometric = PHOTOMETRIC_SEPARATED;
        PaintCounter counter(View().viewport());
        // Until no paint comes for a second: a loop of repaints never settles, and a
        // busy machine only makes the first paints late.
        QElapsedTimer clock;
        clock.start();
        for (int seen = -1; (seen != counter.paints || seen == 0) && clock.elapsed() < 15000;) {
            seen = counter.paints;
            RunEvents(1000);
        }
        EXPECT_EQ(View().m_drawn, !declines);
        EXPECT_GE(counter.paints, 1);
        EXPECT_LE(counter.paints, 4);
    }
}

// What the view cannot draw is refused when it is picked in Open Image, or opened by
// a typed path, named; the view stays as it was.
TEST_F(ViewTest, APhotometricItCannotShowIsRefusedWhenOpened) {
    fixture::TiffRecipe r = StripedScene(40, 30, 4);
    r.photometric = PHOTOMETRIC_SEPARATED;
    const std::string cmyk = WriteScene("cmyk.tif", r);
    const std::string told = cmyk + "\nphotometric interpretation 5 (separated, such as CMYK) cannot be shown: "
                                    "grey, RGB, palette and JPEG-compressed YCbCr are taken";
    OpenScene(cmyk);  // browsed: refused in the dialog, which then has no file to load
    EXPECT_FALSE(View().m_loaded);
    EXPECT_EQ(View().Scene(), nullptr);
    ASSERT_EQ(ui.texts(), (std::vector<std::string>{"File Type is not Proper", "Input File"}));
    EXPECT_EQ(ui.messages[0].detail, told);
    EXPECT_EQ(Screen(View()).pixel(5, 5), qRgb(120, 120, 120));
    OpenSmallScene();
    CGeoTiffScene* scene = View().Scene();
    ui.messages.clear();
    dialogs.Then([&](QDialog& d) {
        Child<QLineEdit>(d, "1058")->setText(QString::fromStdString(cmyk));
        for (const char* box : {"1067", "1068", "1069"}) Child<QLineEdit>(d, box)->setText("1");
        Click(d, "1");
    });
    View().OnFileOpen();
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"File Type is not Proper"});
    EXPECT_EQ(ui.messages[0].detail, told);
    EXPECT_EQ(View().Scene(), scene);
    EXPECT_TRUE(View().m_drawn);
}

// A JPEG-compressed YCbCr scene as GDAL writes it shows GDAL's red, green and blue:
// the image, the values table and the pixels a stretch draws.
TEST_F(ViewTest, AJpegYCbCrSceneShowsGdalsColours) {
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    const std::string source = WriteScene("source.tif", StripedScene(300, 200, 3));
    const std::string path = dir.file("ycbcr.tif");
    ASSERT_TRUE(fixture::gdal::Translate(source, path, {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"}));
    const auto rgb = fixture::gdal::Samples(path, dir.file("gdal.bip"));
    ASSERT_TRUE(rgb && rgb->size() == 300u * 200u * 3u);
    const auto gdal = [&](int band, int row, int column) {
        return int((*rgb)[(std::size_t(row) * 300 + column) * 3 + band]);
    };
    OpenScene(path);
    ASSERT_TRUE(View().m_drawn) << ui.lastText();
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    ASSERT_EQ(g_displayStep, 1);
    View().OnRaw();
    for (QPoint p : {QPoint(10, 10), QPoint(120, 77), QPoint(299, 199)}) {
        const QRgb shown = Scene().m_bitmap.pixel(p);
        EXPECT_EQ(qRed(shown), gdal(0, p.y(), p.x())) << p.x() << "," << p.y();
        EXPECT_EQ(qGreen(shown), gdal(1, p.y(), p.x()));
        EXPECT_EQ(qBlue(shown), gdal(2, p.y(), p.x()));
    }
    View().OnLButtonDown({150, 100});
    View().OnShowValues();
    EXPECT_TRUE(Scene().m_numericDlg->isVisible());
    for (int band = 0; band < 3; ++band)
        for (int dr = -3; dr <= 3; ++dr)
            for (int dc = -3; dc <= 3; ++dc)
                EXPECT_EQ(Scene().m_numericDlg->Grid(band)->textMatrix(3 + dr, 3 + dc),
                          std::to_string(gdal(band, 100 + dr, 150 + dc)))
                    << "band " << band + 1 << " at " << 150 + dc << "," << 100 + dr;
}

TEST_F(ViewTest, ANewSceneReplacesTheOldOneEverywhere) {
    OpenSmallScene();
    Press({0, 0});
    ASSERT_FALSE(View().StatusPane()->text().isEmpty());
    View().OnEnableFullResolution();
    QPointer<CNumericValueDisplayDlg> oldValues = Scene().m_numericDlg.get();
    OpenScene(WriteScene("second.tif", StripedScene(200, 150, 3)));
    EXPECT_TRUE(oldValues.isNull());  // the old scene and its windows are gone
    CGeoTiffScene* scene = View().Scene();
    EXPECT_EQ(scene->m_bandCount, 3);
    EXPECT_EQ(View().FullResWindow()->m_scene, scene);
    EXPECT_EQ(View().ToolStrip()->m_scene, scene);
    EXPECT_EQ(View().TrainingDialog()->m_scene, scene);
    EXPECT_FALSE(View().FullResWindow()->isVisible());
    EXPECT_FALSE(View().TrainingDialog()->isVisible());
    EXPECT_FALSE(g_boxShown);
    EXPECT_EQ(View().ToolStrip()->m_mode, 1);
    EXPECT_EQ(View().ToolStrip()->m_bandCount, 3);
    EXPECT_TRUE(View().StatusPane()->text().isEmpty()) << "the read-out of the scene before";

    // A file the scene class refuses leaves the view as it was.
    sky::testing::writeFile(dir.file("junk.tif"), "junk");
    OpenScene(dir.file("junk.tif"));
    EXPECT_EQ(View().Scene(), scene);
}

TEST_F(ViewTest, DadovidedMatrixGetsTheSamplePathAsOneArgument) {
    sky::testing::TempDir bin;
    platform::overrideExecutableDir(bin.path().string());
    MakeCompanion(bin.path().string(), "dadovided", dir.file("args"));
    OpenSmallScene();
    View().OnDadovidedMatrix();  // no sample file: told, nothing started
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Give Sample File"});
    EXPECT_FALSE(std::filesystem::exists(dir.file("args")));
    const std::string path = OpenSampleFile("with blanks in it.sam", {fixture::AreaOf(1, "A", {{1, 1, 1, 1}})});
    View().OnDadovidedMatrix();
    EXPECT_EQ(RecordedArguments(dir.file("args")), std::vector<std::string>{path});
    // Without the program: a message, nothing started.
    std::filesystem::remove(bin.path() / "dadovided");
    View().OnDadovidedMatrix();
    EXPECT_EQ(ui.lastText(), "The program dadovided is not in " + bin.path().string());
}

}  // namespace
