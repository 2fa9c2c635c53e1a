// Stretches, look-up tables and brightness and contrast in the running program: the
// menu commands, the stretch sheet, LUT files and Burn Lut, on the overview and on a
// full-resolution window.
#include "ShellFixture.h"

#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/tests/UiDriver.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/enhance/HistoSheet.h"

#include "raster/tests/TiffFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using shelltest::Flush;
using Rule = std::function<int(int level)>;

// 16 x 16 pixels, each band through every level once: the display equals the samples.
int Red(int r, int c) { return 16 * r + c; }
int Green(int r, int c) { return 255 - Red(r, c); }
int Blue(int r, int c) { return Red(r, c) * 7 % 256; }
int Level(int band, int r, int c) { return band == 0 ? Red(r, c) : band == 1 ? Green(r, c) : Blue(r, c); }

int LogRule(int v) {
    if (v <= 1) return 0;  // the smallest positive value (1) is the band's bottom
    return int((std::log10(double(v)) - 0) / std::log10(255.0) * 255.0);
}

void Release(QSlider* slider, int position) {
    slider->setSliderDown(true);
    slider->setValue(position);
    slider->setSliderDown(false);
}

class Stretch : public shelltest::ShellTest {
protected:
    // Opens the GeoTIFF, loads bands 1, 2, 3 and returns its overview.
    CSkyloomView* OpenScene() {
        Start();
        Frame().resize(1000, 800);
        fixture::TiffRecipe recipe;
        recipe.cols = 16;
        recipe.rows = 16;
        recipe.bands = 3;
        recipe.photometric = PHOTOMETRIC_RGB;
        recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double(Level(b, int(r), int(c))); };
        path = dir.file("scene.tif");
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        doc = app->OpenDocumentFile(path);
        Flush();
        if (!doc || !doc->m_pLoadTool) return nullptr;
        overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
        Flush();
        EXPECT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
        return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
    }

    static CHistoSheet* SheetOf(CHistoWorking& engine) { return dynamic_cast<CHistoSheet*>(engine.m_pSheet.get()); }

    // Create New, then the red page's Initial and Final sliders released at the limits.
    CHistoSheet* StretchRed(CSkyloomView* view, int initial, int final) {
        if (!Frame().Commands().Execute(ID_CREATE_LUT)) return nullptr;
        CHistoSheet* sheet = SheetOf(view->m_histoWorking);
        if (!sheet) return nullptr;
        Release(sheet->m_pageRed.findChild<QSlider*>("2001"), initial);
        Flush();
        Release(sheet->m_pageRed.findChild<QSlider*>("2002"), final);
        Flush();
        return sheet;
    }

    // Every pixel of a 16 x 16 bitmap is its bands' levels through the channels' rules.
    static void ExpectBitmap(const QImage& bitmap, const Rule& red, const Rule& green, const Rule& blue,
                             const std::string& what, QPoint offset = {}) {
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                const QRgb p = bitmap.pixel(c, r);
                const int ir = r + offset.y(), ic = c + offset.x();
                ASSERT_EQ(qRed(p), red(Red(ir, ic))) << what << " at " << c << "," << r;
                ASSERT_EQ(qGreen(p), green(Green(ir, ic))) << what << " at " << c << "," << r;
                ASSERT_EQ(qBlue(p), blue(Blue(ir, ic))) << what << " at " << c << "," << r;
            }
    }

    std::string path;
    CSkyloomDoc* doc = nullptr;
};

TEST_F(Stretch, EachStretchCommandShowsItsTable) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Bitmap()->size(), QSize(16, 16));
    EXPECT_FALSE(State(ID_SAVE_LUT).enabled);
    const Rule identity = [](int v) { return v; };
    ExpectBitmap(*view->Bitmap(), identity, identity, identity, "loaded");
    struct Case {
        const char* what;
        int command;
        Rule rule;
        bool table;  // the document's table follows the rule
    };
    const Case cases[] = {
        // 256 pixels, 1 %: the cuts lie at levels 2 and 253.
        {"Linear", ID_STRETCH_LINEAR,
         [](int v) { return v < 2 ? 0 : v >= 253 ? 255 : int((v - 2) * 255.0 / 251 + 0.5); }, true},
        {"Raw Image", ID_STRETCH_RAW, identity, true},
        {"Histogram Eq", ID_STRETCH_HISTEQ, [](int v) { return std::min(v + 1, 255); }, true},
        {"Root", ID_STRETCH_ROOT, [](int v) { return int((v + 1) / 256.0 * 255 + 0.5); }, true},
        {"Log", ID_STRETCH_LOG, LogRule, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Frame().Commands().Execute(c.command)) << c.what;
        Flush();
        ExpectBitmap(*view->Bitmap(), c.rule, c.rule, c.rule, c.what);
        if (c.table)
            for (int v = 0; v < 256; ++v) ASSERT_EQ(doc->m_displayLut[1][v], c.rule(v)) << c.what << " " << v;
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    EXPECT_TRUE(State(ID_SAVE_LUT).enabled);
    ASSERT_NE(SheetOf(view->m_histoWorking), nullptr);
    EXPECT_TRUE(SheetOf(view->m_histoWorking)->isVisible());

    // Raw Values: the samples themselves.
    ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_RAW_VALUES));
    ExpectBitmap(*view->Bitmap(), identity, identity, identity, "Raw Values");
    EXPECT_EQ(view->m_histoWorking.m_pSheet->m_nMode, 10108);
}

// An installed suite: the program's folder cannot be written (here it lies under a plain
// file, which not even root can write into). The stretch keeps its working table and
// its trace in the user's profile folder and works.
TEST_F(Stretch, StretchesWorkWhenTheProgramFolderCannotBeWritten) {
    sky::testing::writeFile(dir.file("readonly"), "a file, not a folder");
    setenv("VANTOREL", dir.file("readonly/vantorel").c_str(), 1);
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(doc->m_strLutFile, dir.file("profile/VANTOREL/temp$lut.sys"));
    ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_LINEAR));
    Flush();
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    const Rule linear = [](int v) { return v < 2 ? 0 : v >= 253 ? 255 : int((v - 2) * 255.0 / 251 + 0.5); };
    ExpectBitmap(*view->Bitmap(), linear, linear, linear, "Linear");
    EXPECT_EQ(sky::testing::readFile(doc->m_strLutFile).substr(0, 6), "0 0 0\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("profile/VANTOREL/luttest.txt")));
}

TEST_F(Stretch, TheSheetSteersTheOverview) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_CREATE_LUT));
    CHistoSheet* sheet = SheetOf(view->m_histoWorking);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle().toStdString(), "Stretch Dialog : " + path);
    EXPECT_EQ(doc->m_bStretchSheetShown, 1);

    // Releasing the red Initial slider at 40 applies red 40..255 once the event loop runs.
    Release(sheet->m_pageRed.findChild<QSlider*>("2001"), 40);
    const Rule identity = [](int v) { return v; };
    ExpectBitmap(*view->Bitmap(), identity, identity, identity, "before the posted apply");
    Flush();
    const stretch::Table red = stretch::MinMaxTable({40, 255});
    ExpectBitmap(*view->Bitmap(), [&](int v) { return int(red[v]); }, identity, identity, "red 40..255");
    EXPECT_EQ(doc->m_displayLut[0][100], red[100]);

    // A slider moved onto the other snaps back; the stretch stays as it was.
    Release(sheet->m_pageRed.findChild<QSlider*>("2001"), 255);
    Flush();
    EXPECT_EQ(sheet->m_pageRed.m_nMin, 40);
    ExpectBitmap(*view->Bitmap(), [&](int v) { return int(red[v]); }, identity, identity, "snapped back");

    // An out-of-range trails value shows the range message and changes nothing.
    const QImage before = *view->Bitmap();
    sheet->m_pageOptions.findChild<QLineEdit*>("2000")->setText("60");
    sheet->m_pageOptions.findChild<QRadioButton*>("1179")->click();
    Flush();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please enter an integer between 1 and 49."});
    EXPECT_EQ(*view->Bitmap(), before);

    // Histogram equalisation from the options page, at once.
    ui.messages.clear();
    sheet->m_pageOptions.findChild<QLineEdit*>("2000")->setText("1");
    sheet->m_pageOptions.findChild<QRadioButton*>("1105")->click();
    const Rule histEq = [](int v) { return std::min(v + 1, 255); };
    ExpectBitmap(*view->Bitmap(), histEq, histEq, histEq, "options: histogram equalisation");
    // Reloading the image from its file applies the sheet's stretch again.
    doc->UpdateAllViews(nullptr, HINT_PROFILE_RELOAD);
    ExpectBitmap(*view->Bitmap(), histEq, histEq, histEq, "reloaded");

    // Close: the sheet goes, the document hears of it, Save LUT stays enabled.
    sheet->m_pageBlue.findChild<QPushButton*>("1053")->click();
    Flush();
    EXPECT_FALSE(sheet->HasWindow());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(doc->m_bStretchSheetShown, 0);
    EXPECT_TRUE(view->m_bStretchActive);
    EXPECT_TRUE(State(ID_SAVE_LUT).enabled);
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();

    // A further Create New replaces the sheet instead of adding one.
    ASSERT_TRUE(Frame().Commands().Execute(ID_CREATE_LUT));
    ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_CUSTOM));
    int sheets = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CHistoSheet*>(w) && w->isVisible()) ++sheets;
    EXPECT_EQ(sheets, 1);

    // New bands close the sheet and show the image unstretched.
    overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
    Flush();
    EXPECT_FALSE(view->m_bStretchActive);
    EXPECT_EQ(doc->m_bStretchSheetShown, 0);
    EXPECT_FALSE(view->m_histoWorking.m_pSheet->HasWindow());
    ExpectBitmap(*view->Bitmap(), identity, identity, identity, "new bands");
}

// A crop written over the open file under a stretch: the picture of the new file
// shows under the same limits, the window takes its size, and the area of interest
// and the marker lie on it.
TEST_F(Stretch, ACropOntoTheOpenFileShowsTheNewFileStretched) {
    Start();
    Frame().resize(1000, 800);
    fixture::TiffRecipe recipe;
    recipe.cols = 300;
    recipe.rows = 200;
    recipe.bands = 3;
    // Every band reaches 255 in the crop too, so its display levels are the samples.
    recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double((7 * r + 3 * c + 50 * b) % 256); };
    path = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(path, recipe));
    doc = app->OpenDocumentFile(path);
    Flush();
    ASSERT_NE(doc, nullptr);
    overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
    Flush();
    auto* view = dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
    ASSERT_NE(view, nullptr);
    CHistoSheet* sheet = StretchRed(view, 12, 100);
    ASSERT_NE(sheet, nullptr);
    auto* frame = dynamic_cast<QWidget*>(view->parentWidget());
    while (frame && !frame->inherits("QMdiSubWindow")) frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    const int wideBefore = frame->width();
    view->m_aoiRect = QRect(QPoint(150, 100), QPoint(280, 190));
    doc->m_state.ptClick = {250, 150};

    doc->m_productRect = {100, 60, 200, 140};
    ui.answerDialogs({path});
    doc->UpdateAllViews(nullptr, HINT_CROP);
    Flush();
    ASSERT_EQ(doc->m_display.cols, 100u) << ui.lastText();
    ASSERT_EQ(doc->m_display.rows, 80u);
    const stretch::Table red = stretch::MinMaxTable({12, 100});
    const QImage& shown = *view->Bitmap();
    ASSERT_EQ(shown.size(), QSize(100, 80));
    for (int r = 0; r < 80; ++r)
        for (int c = 0; c < 100; ++c) {
            const auto at = [&](int b) { return int(recipe.value(b, std::uint32_t(r + 60), std::uint32_t(c + 100))); };
            ASSERT_EQ(qRed(shown.pixel(c, r)), red[at(0)]) << c << "," << r;
            ASSERT_EQ(qGreen(shown.pixel(c, r)), at(1)) << c << "," << r;
        }
    // The window fits the smaller picture.
    const QSize border = frame->size() - view->viewport()->size();
    EXPECT_LT(frame->width(), wideBefore);
    EXPECT_LE(frame->width(), std::max(100 + border.width(), frame->minimumSizeHint().width()));
    EXPECT_TRUE(QRect(0, 0, 100, 80).contains(view->m_aoiRect)) << view->m_aoiRect.x() << "," << view->m_aoiRect.y();
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{99, 79}));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(Stretch, LutFilesInAndOut) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    // Red 300 for the first 100 levels, then the identity; green the negative.
    std::string text;
    for (int v = 0; v < 256; ++v) text += std::to_string(v < 100 ? 300 : v) + " " + std::to_string(255 - v) + " " + std::to_string(v) + "\n";
    const std::string user = dir.file("user.lut");
    sky::testing::writeFile(user, text);
    ui.answerDialogs({user});
    ASSERT_TRUE(Frame().Commands().Execute(ID_LOAD_LUT));
    Flush();
    const Rule red = [](int v) { return v < 100 ? 255 : v; };
    const Rule negative = [](int v) { return 255 - v; };
    const Rule identity = [](int v) { return v; };
    ExpectBitmap(*view->Bitmap(), red, negative, identity, "loaded LUT");
    // The document keeps 300 as read, even after the display is built again.
    EXPECT_EQ(doc->m_displayLut[0][5], 300);
    ASSERT_EQ(view->BuildDisplay(), 0);
    EXPECT_EQ(doc->m_displayLut[0][5], 300);

    ui.answerDialogs({dir.file("saved.lut")});
    ASSERT_TRUE(Frame().Commands().Execute(ID_SAVE_LUT));
    EXPECT_EQ(sky::testing::readFile(dir.file("saved.lut")), text);
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(Stretch, BurnLutAfterALinearStretchFollowsItsTable) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_LINEAR));
    const std::string out = dir.file("burnt.tif");
    ui.answerDialogs({out});
    ASSERT_TRUE(Frame().Commands().Execute(ID_BURN_LUT));
    const std::optional<fixture::Image> image = fixture::readImage(out);
    ASSERT_TRUE(image) << ui.lastText();
    const auto linear = [](int v) { return v < 2 ? 0 : v >= 253 ? 255 : int((v - 2) * 255.0 / 251 + 0.5); };
    for (int b = 0; b < 3; ++b)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                ASSERT_EQ(image->at(b, r, c), linear(Level(b, r, c))) << b << " " << r << " " << c;
}

// Saved as a GeoTIFF onto the open file under red 12..100 and a brighter display:
// the table and the brightness are in the file now, so the window shows the file as
// saved, as a window newly opened on it does, not stretched and brightened again.
TEST_F(Stretch, ABurntInSaveOntoTheOpenFileShowsTheFileAsSaved) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    CHistoSheet* sheet = StretchRed(view, 12, 100);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_BRIGHT_CONTRAST));
    CBrightContrast& dlg = *view->m_pBrightContrast;
    Release(dlg.m_sliderBrightness, 147);
    Flush();
    ASSERT_EQ(doc->m_brightness, 147);
    const stretch::Table red = stretch::MinMaxTable({12, 100});
    ASSERT_EQ(qRed(view->Bitmap()->pixel(5, 2)), std::min(red[Red(2, 5)] + 20, 255));

    ui.answerDialogs({path});
    ASSERT_TRUE(Frame().Commands().Execute(ID_FILE_SAVE_AS));
    Flush();
    const std::optional<fixture::Image> saved = fixture::readImage(path);
    ASSERT_TRUE(saved) << ui.lastText();
    ASSERT_EQ(saved->at(0, 2, 5), std::min(red[Red(2, 5)] + 20, 255));

    EXPECT_EQ(*view->Bitmap(), FreshPicture(path));
    EXPECT_FALSE(view->m_bStretchActive);
    EXPECT_FALSE(sheet->HasWindow());
    EXPECT_EQ(doc->m_brightness, 127);
    EXPECT_EQ(doc->m_contrast, 100);
    EXPECT_EQ(dlg.m_sliderBrightness->value(), 127);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(doc->m_displayLut[0][v], v) << v;
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(Stretch, BrightnessAndContrastWindow) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_BRIGHT_CONTRAST));
    CBrightContrast& dlg = *view->m_pBrightContrast;
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Bright/Contrast : scene");
    Release(dlg.m_sliderBrightness, 227);
    Flush();
    EXPECT_EQ(doc->m_brightness, 227);
    ExpectBitmap(*view->Bitmap(), [](int v) { return std::min(v + 100, 255); }, [](int v) { return std::min(v + 100, 255); },
                 [](int v) { return std::min(v + 100, 255); }, "brightness 227");
    dlg.findChild<QPushButton*>("1148")->click();
    Flush();
    EXPECT_EQ(doc->m_brightness, 127);
    EXPECT_EQ(doc->m_contrast, 100);
    const Rule identity = [](int v) { return v; };
    ExpectBitmap(*view->Bitmap(), identity, identity, identity, "RESET");
    // Contrast 0 shows brightness - 127 everywhere: black at the neutral brightness.
    Release(dlg.m_sliderContrast, 0);
    Flush();
    ExpectBitmap(*view->Bitmap(), [](int) { return 0; }, [](int) { return 0; }, [](int) { return 0; }, "contrast 0");
}

TEST_F(Stretch, AFullResolutionWindowStretchesItsOwnArea) {
    CSkyloomView* overview = OpenScene();
    ASSERT_NE(overview, nullptr);
    overview->OnLButtonDown(0, QPoint(8, 8));
    ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES));
    Flush();
    auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    view->OnSetFocus();
    Frame().grab();
    Flush();
    ASSERT_EQ(view->m_bLoaded, 1) << ui.lastText();
    ASSERT_EQ(view->m_window.left, 0);
    ASSERT_EQ(view->m_window.top, 0);

    ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_HISTEQ));
    CHistoSheet* sheet = SheetOf(view->m_histoWorking);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(view->m_bStretchActive);
    EXPECT_EQ(SheetOf(overview->m_histoWorking), nullptr);
    const Rule histEq = [](int v) { return std::min(v + 1, 255); };
    ExpectBitmap(view->m_pMemDC, histEq, histEq, histEq, "full resolution: histogram equalisation");

    Release(sheet->m_pageGreen.findChild<QSlider*>("2002"), 128);
    Flush();
    const stretch::Table green = stretch::MinMaxTable({0, 128});
    ExpectBitmap(view->m_pMemDC, [](int v) { return v; }, [&](int v) { return int(green[v]); }, [](int v) { return v; },
                 "full resolution: green 0..128");

    ASSERT_TRUE(Frame().Commands().Execute(ID_BRIGHT_CONTRAST));
    view->m_pBrightContrast->findChild<QPushButton*>("1148")->click();
    Release(view->m_pBrightContrast->m_sliderBrightness, 137);
    Flush();
    EXPECT_EQ(view->m_brightness, 137);
    EXPECT_EQ(doc->m_brightness, 127);
    ExpectBitmap(view->m_pMemDC, [](int v) { return std::min(v + 10, 255); },
                 [&](int v) { return std::min(int(green[v]) + 10, 255); }, [](int v) { return std::min(v + 10, 255); },
                 "full resolution: brightness 137");

    sheet->m_pageRed.findChild<QPushButton*>("1053")->click();
    Flush();
    EXPECT_FALSE(view->m_bStretchActive);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(State(ID_SAVE_LUT).enabled);
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

}  // namespace
