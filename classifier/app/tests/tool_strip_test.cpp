// The training window's tool strip and the Custom Enhancement dialog: the block's
// statistics, the drawing modes, zoom, band spins, the sample overlay, and the
// limits set by hand.
#include "classifier/app/CustomEnhanceDlg.h"
#include "classifier/app/FullResToolDlg.h"
#include "classifier/app/tests/SortwellFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace {

using namespace sortwelltest;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// A scene read by hand, with the strip over its block at the top-left corner.
class ToolStripTest : public ::testing::Test {
protected:
    void Load(const fixture::TiffRecipe& recipe, std::uint16_t width, std::uint16_t height) {
        const std::string path = dir.file("scene.tif");
        ASSERT_TRUE(fixture::writeTiff(path, recipe));
        scene.m_input.m_path = path;
        ASSERT_TRUE(scene.m_input.Open() && scene.m_input.ReadHeader());
        const int bands = scene.m_input.m_samplesPerPixel;
        if (recipe.bits == 16) scene.m_buffer = std::make_unique<Buffer16>();
        else scene.m_buffer = std::make_unique<Buffer8>();
        scene.m_buffer->m_values = std::uint8_t(bands);
        scene.m_bandCount = std::uint16_t(bands);
        scene.m_rows = recipe.rows;
        scene.m_columns = recipe.cols;
        g_displayStep = 1;
        strip.m_scene = &scene;
        strip.m_bandCount = std::uint8_t(bands);
        strip.m_red = strip.m_green = strip.m_blue = 0;
        strip.m_width = width;
        strip.m_height = height;
        strip.InitBands();
        strip.LoadFullRes();
    }
    void TearDown() override { ResetSortwellGlobals(); }

    TempDir dir;
    ScriptedUi ui;
    CGeoTiffScene scene;
    QWidget window;
    CFullResToolDlg strip{&window};
};

TEST_F(ToolStripTest, SixteenBitBlocksScaleAndAnEmptyBandDrawsBlack) {
    fixture::TiffRecipe r;
    r.cols = 20;
    r.rows = 10;
    r.bands = 2;
    r.bits = 16;
    r.value = [](int b, std::uint32_t, std::uint32_t c) { return b == 1 ? 0.0 : (c == 0 ? 1000.0 : 500.0); };
    Load(r, 20, 10);
    EXPECT_EQ(scene.m_buffer->m_maxFR, 1000u);
    EXPECT_EQ(strip.m_histograms[0][255], 10u);   // 1000 -> 255
    EXPECT_EQ(strip.m_histograms[0][127], 190u);  // 500 -> 127
    EXPECT_EQ(strip.m_minima[1], 1);               // all 0: limits 1 and 1
    EXPECT_EQ(strip.m_maxima[1], 1);
    strip.m_green = 1;
    strip.StretchLinear();
    EXPECT_EQ(qGreen(strip.Shown().pixel(3, 3)), 0);
    EXPECT_EQ(strip.m_mode, 1);
    strip.ShowRaw();
    EXPECT_EQ(qRed(strip.Shown().pixel(0, 0)), 255);
    EXPECT_EQ(qRed(strip.Shown().pixel(5, 0)), 127);
}

TEST_F(ToolStripTest, ZoomOriginsAroundTheClickedPoint) {
    fixture::TiffRecipe r;
    r.cols = 600;
    r.rows = 400;
    Load(r, 600, 400);
    strip.StretchLinear();
    const QImage whole = strip.Shown();
    strip.ZoomOut();  // "-" at zoom 0 does nothing
    EXPECT_EQ(strip.m_zoom, 0);
    const struct {
        QPoint centre;
        QPoint origin;
    } cases[] = {{{50, 50}, {0, 0}}, {{590, 390}, {300, 200}}, {{300, 200}, {150, 100}}};
    for (const auto& c : cases) {
        strip.m_zoomCentreX = c.centre.x();
        strip.m_zoomCentreY = c.centre.y();
        strip.ZoomIn();
        EXPECT_EQ(strip.m_zoom, 2);
        EXPECT_EQ(QPoint(strip.m_viewOriginX, strip.m_viewOriginY), c.origin);
        EXPECT_EQ(g_publishedZoom.zoom, 2);
        EXPECT_EQ(QPoint(g_publishedZoom.originX, g_publishedZoom.originY), c.origin);
        // The visible quarter fills the window.
        EXPECT_EQ(strip.Shown().pixel(1, 1), whole.pixel(c.origin.x(), c.origin.y()));
        strip.ZoomOut();
        EXPECT_EQ(strip.m_zoom, 0);
        EXPECT_EQ(g_publishedZoom.zoom, 0);
        EXPECT_EQ(strip.Shown(), whole);
    }
    // "+" stops at the largest factor; nothing zooms while the user traces.
    strip.m_zoom = 254;
    strip.ZoomIn();
    EXPECT_EQ(strip.m_zoom, 254);
    strip.m_zoom = 0;
    strip.m_busy = true;
    strip.ZoomIn();
    strip.Equalize();
    EXPECT_EQ(strip.m_zoom, 0);
    EXPECT_EQ(strip.m_mode, 1);
}

TEST_F(ToolStripTest, BandSpinsStayInsideTheScene) {
    fixture::TiffRecipe r = StripedScene(30, 20, 3);
    Load(r, 30, 20);
    strip.m_mode = 0;
    const struct {
        int channel, delta;
        int red, green, blue;
    } cases[] = {
        {0, +1, 1, 0, 0}, {0, +1, 2, 0, 0}, {0, +1, 2, 0, 0},  // past the last band: unchanged
        {1, -1, 2, 0, 0},                                       // below the first: unchanged
        {2, +1, 2, 0, 1},
    };
    for (const auto& c : cases) {
        strip.OnSpin(c.channel, c.delta);
        EXPECT_EQ(std::vector<int>({strip.m_red, strip.m_green, strip.m_blue}),
                  std::vector<int>({c.red, c.green, c.blue}));
    }
    // Raw mode redraws through ShowRaw: red now shows band 3.
    EXPECT_EQ(qRed(strip.Shown().pixel(4, 2)), int(r.value(2, 2, 4)));
    EXPECT_EQ(Child<QLineEdit>(strip, "1118")->text(), " 3 ");
    strip.m_busy = true;
    strip.OnSpin(0, -1);
    EXPECT_EQ(strip.m_red, 2);
}

TEST_F(ToolStripTest, SampleMarksStandOneRowLowerAndGoWithTheNextPicture) {
    fixture::TiffRecipe r = StripedScene(40, 30, 3);
    Load(r, 40, 30);
    fixture::SampleScene s;
    s.bands = 3;
    fixture::Area a = fixture::AreaOf(2, "SOIL", {{1, 1, 1}, {1, 1, 1}}, 5);
    a.red = 200;
    sky::testing::writeFile(dir.file("s.sam"), fixture::SampleFileBytes(s, {a}));
    ASSERT_TRUE(scene.m_sampleFile.OpenPath(dir.file("s.sam")));
    strip.StretchLinear();
    strip.ToggleSamples();
    ASSERT_EQ(strip.SampleMarks().size(), 2u);
    EXPECT_EQ(strip.SampleMarks()[0].rect, QRect(0, 6, 1, 1));  // pixel (0, 5)
    EXPECT_EQ(strip.SampleMarks()[1].color, QColor(200, 40, 60));
    strip.m_zoomCentreX = strip.m_zoomCentreY = 0;
    strip.ZoomIn();  // zooming draws them again, 2 x 2
    ASSERT_EQ(strip.SampleMarks().size(), 2u);
    EXPECT_EQ(strip.SampleMarks()[1].rect, QRect(2, 12, 2, 2));
    strip.Equalize();  // a new mode does not
    EXPECT_TRUE(strip.SampleMarks().empty());
    strip.ToggleSamples();
    EXPECT_FALSE(strip.m_showSamples);
}

class CustomEnhancementTest : public ToolStripTest {
protected:
    void SetUp() override {
        fixture::TiffRecipe r;
        r.cols = 100;
        r.rows = 100;
        r.bands = 3;
        // 2 % of the pixels at 10 and at 250 in every band, the rest spread over 60..189.
        r.value = [](int, std::uint32_t row, std::uint32_t c) {
            return row < 2 ? 10.0 : row > 97 ? 250.0 : double(60 + (row * 100 + c) % 130);
        };
        Load(r, 100, 100);
        strip.m_red = 0;
        strip.m_green = 1;
        strip.m_blue = 2;
    }
    void Press(CCustomEnhanceDlg& d, int channel, QPoint inBox) {
        d.OnLButtonDown(d.Box(channel)->mapTo(&d, inBox));
    }
    void Move(CCustomEnhanceDlg& d, int channel, QPoint inBox) { d.OnMouseMove(d.Box(channel)->mapTo(&d, inBox)); }
    ScriptedDialogs dialogs;
};

TEST_F(CustomEnhancementTest, TailTrimSetsAllLimitsAndRedrawsTheLinearStrip) {
    strip.StretchLinear();
    dialogs.Then([](QDialog& d) {
        auto* trim = Child<QComboBox>(d, "1114");
        EXPECT_EQ(trim->count(), 5);
        trim->setCurrentIndex(1);  // 2 %: T = 200 of 10,000 pixels
        emit trim->activated(1);
        EXPECT_EQ(Child<QLineEdit>(d, "1035")->text(), "11");
        EXPECT_EQ(Child<QLineEdit>(d, "1040")->text(), "249");
    });
    strip.OnCustom();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Custom Enhancement"});
    for (int band = 0; band < 3; ++band) {
        EXPECT_EQ(strip.m_minima[band], 11);  // the value after the 200 pixels at 10
        EXPECT_EQ(strip.m_maxima[band], 249);
    }
    EXPECT_EQ(qRed(strip.Shown().pixel(0, 0)), 0);     // 10 is below the minimum
    EXPECT_EQ(qRed(strip.Shown().pixel(0, 99)), 255);  // 250 above the maximum
    EXPECT_EQ(qRed(strip.Shown().pixel(30, 50)), classifier::LinearValue(60 + (5000 + 30) % 130, 11, 249));
}

TEST_F(CustomEnhancementTest, DraggedMarkersAndOwnersInOtherModes) {
    strip.Equalize();
    const QImage equalised = strip.Shown();
    CCustomEnhanceDlg d;
    d.SetToolOwner(&strip);
    for (int c = 0; c < 3; ++c) {
        d.m_histograms[c] = strip.m_histograms[c];
        d.m_peaks[c] = strip.m_peaks[c];
    }
    d.m_minima = {60, 60, 60};
    d.m_maxima = {180, 180, 180};
    d.m_pixelCount = 10000;
    d.OnInitDialog();
    d.show();
    // A press on the marker's outline starts nothing; inside it the marker follows.
    Press(d, 0, {67, 71});
    Move(d, 0, {100, 71});
    EXPECT_EQ(d.m_minima[0], 60u);
    Press(d, 0, {70, 71});
    Move(d, 0, {3, 71});    // beyond the left end: ignored
    EXPECT_EQ(d.m_minima[0], 60u);
    Move(d, 0, {7, 71});    // the far left gives 1, not 0
    EXPECT_EQ(d.m_minima[0], 1u);
    EXPECT_EQ(Child<QLineEdit>(d, "1035")->text(), "1");
    Press(d, 2, {190, 71});  // the blue maximum
    Move(d, 2, {50, 71});    // below its minimum: it stops one above it
    d.OnLButtonUp();
    EXPECT_EQ(d.m_maxima[2], 61u);
    EXPECT_EQ(Child<QLineEdit>(d, "1040")->text(), "61");
    // The equalised strip takes the limits and gives way to the linear stretch, so
    // that they are seen.
    EXPECT_EQ(strip.m_minima[0], 1);
    EXPECT_EQ(strip.m_maxima[2], 61);
    EXPECT_NE(strip.Shown(), equalised);
    EXPECT_EQ(strip.m_mode, 1);
    EXPECT_EQ(qBlue(strip.Shown().pixel(50, 50)), 255);  // every value there is above 61
    // The box shows the histogram bars and the markers.
    const QImage box = d.Box(0)->grab().toImage();
    EXPECT_EQ(box.pixelColor(10 + 60, 64), QColor(255, 0, 0));
}

// A dragged marker obeys the rule of a typed limit: the minimum stays below the
// maximum. It stops one value short of the other marker; of two markers lying over
// each other the drag takes the one it leads away from the other.
TEST_F(CustomEnhancementTest, ADraggedMarkerNeverCrossesTheOther) {
    const struct {
        const char* name;
        std::uint32_t min, max;  // red limits before
        int press, to;           // x in the box
        std::uint32_t minAfter, maxAfter;
    } cases[] = {
        {"minimum past the maximum", 60, 91, 70, 7 + 150, 90, 91},
        {"maximum below the minimum", 60, 180, 190, 7 + 20, 60, 61},
        {"maximum to the far left", 60, 180, 190, 7, 60, 61},
        {"minimum up to the maximum", 60, 91, 70, 7 + 91, 90, 91},
        {"minimum within its room", 60, 91, 70, 7 + 80, 80, 91},
        {"markers over each other, dragged right", 100, 102, 111, 7 + 150, 100, 150},
        {"markers over each other, dragged left", 100, 102, 111, 7 + 50, 50, 102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip.LoadFullRes();
        CCustomEnhanceDlg d;
        d.SetToolOwner(&strip);
        for (int ch = 0; ch < 3; ++ch) {
            d.m_histograms[ch] = strip.m_histograms[ch];
            d.m_peaks[ch] = strip.m_peaks[ch];
        }
        d.m_minima = {c.min, 60, 60};
        d.m_maxima = {c.max, 180, 180};
        d.m_pixelCount = 10000;
        d.OnInitDialog();
        Press(d, 0, {c.press, 71});
        Move(d, 0, {c.to, 71});
        EXPECT_EQ(d.m_minima[0], c.minAfter);
        EXPECT_EQ(d.m_maxima[0], c.maxAfter);
        EXPECT_EQ(Child<QLineEdit>(d, "1035")->text(), QString::number(c.minAfter));
        EXPECT_EQ(Child<QLineEdit>(d, "1036")->text(), QString::number(c.maxAfter));
        d.OnLButtonUp();
        EXPECT_EQ(strip.m_minima[0], c.minAfter);
        EXPECT_EQ(strip.m_maxima[0], c.maxAfter);
        // Drawn as the linear stretch of those limits (pixel (30, 50) holds 150).
        EXPECT_EQ(qRed(strip.Shown().pixel(30, 50)), classifier::LinearValue(150, c.minAfter, c.maxAfter));
    }
}

// Limits typed into the boxes: taken when the box is left (Tab) or with Enter, applied
// to the strip's picture (the raw picture gives way to the linear stretch) and kept
// for the next opening; limits that cannot be used are told and the box shows the
// limit in force again.
TEST_F(CustomEnhancementTest, TypedLimitsAreAppliedKeptOrTold) {
    enum class Leave { Tab, Enter, Ok };
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> typed;  // box, text
        Leave leave;
        const char* message;  // "" when none
        int redMin, redMax;   // -1: as the block's statistics gave them
        bool closed;          // by the leaving key or button itself
    } cases[] = {
        {"Min 100, Tab", {{"1035", "100"}}, Leave::Tab, "", 100, -1, false},
        {"Min 100, Max 200, Enter", {{"1035", "100"}, {"1036", "200"}}, Leave::Enter, "", 100, 200, true},
        {"Min 100, OK", {{"1035", "100"}}, Leave::Ok, "", 100, -1, true},
        {"Min 200 over Max 100", {{"1036", "100"}, {"1035", "200"}}, Leave::Tab, "Min must be less than Max", -1, 100,
         false},
        {"Min equal to Max", {{"1035", "120"}, {"1036", "120"}}, Leave::Tab, "Min must be less than Max", 120, -1,
         false},
        {"0 is no limit", {{"1035", "0"}}, Leave::Tab, "A limit is a whole number from 1 to 255", -1, -1, false},
        {"300 is no limit, Enter keeps the dialog", {{"1036", "300"}}, Leave::Enter,
         "A limit is a whole number from 1 to 255", -1, -1, false},
        {"letters", {{"1035", "abc"}}, Leave::Tab, "A limit is a whole number from 1 to 255", -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip.LoadFullRes();
        strip.ShowRaw();
        ui.messages.clear();
        const int redMin = c.redMin < 0 ? strip.m_minima[0] : c.redMin;
        const int redMax = c.redMax < 0 ? strip.m_maxima[0] : c.redMax;
        const QImage raw = strip.Shown();
        bool closed = false;
        dialogs.Then([&](QDialog& dlg) {
            auto& d = static_cast<CCustomEnhanceDlg&>(dlg);
            d.show();
            for (const auto& [box, text] : c.typed) {
                auto* edit = Child<QLineEdit>(d, box);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                // The marker follows what is typed before anything is applied.
                const auto value = QString(text).toUInt();
                if (value >= 1 && value <= 255) {
                    const bool isMax = std::string(box) == "1036";
                    EXPECT_EQ((isMax ? d.MaximumMarker(0) : d.MinimumMarker(0)).left(), int(value) + 7);
                    if (&box == &c.typed.front().first) EXPECT_EQ(strip.Shown(), raw);
                }
                if (&box != &c.typed.back().first) emit edit->editingFinished();  // Tab to the next box
            }
            auto* last = Child<QLineEdit>(d, c.typed.back().first);
            if (c.leave == Leave::Tab) emit last->editingFinished();
            if (c.leave == Leave::Enter) QTest::keyClick(last, Qt::Key_Return);
            if (c.leave == Leave::Ok) Click(d, "2");
            closed = !d.isVisible();
            if (d.isVisible()) d.reject();
            if (!*c.message) {
                EXPECT_EQ(Child<QLineEdit>(d, "1035")->text(), QString::number(redMin));
                EXPECT_EQ(Child<QLineEdit>(d, "1036")->text(), QString::number(redMax));
            }
        });
        strip.OnCustom();
        ASSERT_EQ(dialogs.Pending(), 0u);
        EXPECT_EQ(ui.texts(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (c.message[0]) EXPECT_EQ(ui.messages[0].caption, "Custom Enhancement");
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(strip.m_minima[0], redMin);
        EXPECT_EQ(strip.m_maxima[0], redMax);
        if (c.message[0] && c.redMin < 0 && c.redMax < 0) {
            EXPECT_EQ(strip.Shown(), raw);
            continue;
        }
        // What the strip shows is the limits' linear mapping of every pixel.
        ASSERT_EQ(strip.m_mode, 1);
        const QImage& shown = strip.Shown();
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const unsigned v = qRed(raw.pixel(x, y));
                ASSERT_EQ(qRed(shown.pixel(x, y)), classifier::LinearValue(v, unsigned(redMin), unsigned(redMax)))
                    << x << "," << y;
                ASSERT_EQ(qGreen(shown.pixel(x, y)),
                          classifier::LinearValue(v, strip.m_minima[1], strip.m_maxima[1]));
            }
        // Opened again, the dialog shows the limits in force.
        dialogs.Then([&](QDialog& d) {
            EXPECT_EQ(Child<QLineEdit>(d, "1035")->text(), QString::number(redMin));
            EXPECT_EQ(Child<QLineEdit>(d, "1036")->text(), QString::number(redMax));
        });
        strip.OnCustom();
    }
}

}  // namespace
