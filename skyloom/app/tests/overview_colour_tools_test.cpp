// The colour tools in the running program: the pseudo-colour table for one 8-bit band
// shown, the colour ramp for deeper images, nothing otherwise; their colours on the
// display; Natural Color Processing from the Tools menus.
#include "ShellFixture.h"

#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/tests/UiDriver.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/enhance/ColorRamp.h"
#include "skyloom/enhance/ColourDialogs.h"
#include "skyloom/enhance/NCProcess.h"
#include "skyloom/enhance/PsudoColorDlg.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QPushButton>
#include <QTimer>

namespace {

using shelltest::Flush;

class ColourTools : public shelltest::ShellTest {
protected:
    // Opens a GeoTIFF and loads bands (1-based) red, green, blue.
    CSkyloomView* OpenLoaded(const std::string& name, const fixture::TiffRecipe& recipe, int r, int g, int b) {
        if (!app) Start();
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        doc = app->OpenDocumentFile(path);
        Flush();
        if (!doc) return nullptr;
        auto* tool = doc->m_pLoadTool.get();
        if (tool && tool->isVisible()) {
            const std::pair<int, int> edits[] = {{1025, r}, {1023, g}, {1024, b}};
            for (auto [id, band] : edits)
                overview_test::Type(tool->findChild<QLineEdit*>(QString::number(id)), QString::number(band));
            overview_test::Click(tool->findChild<QPushButton*>("1030"));
            Flush();
        }
        return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
    }
    CSkyloomDoc* doc = nullptr;
};

fixture::TiffRecipe Grey(int bands = 1, int bits = 8) {
    fixture::TiffRecipe s;
    s.cols = 40;
    s.rows = 30;
    s.bands = std::uint16_t(bands);
    s.bits = std::uint16_t(bits);
    s.value = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 60 + r * 40 + c) % 256); };
    return s;
}

QMdiSubWindow* WindowOf(CSkyloomView* view) {
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

// With two images open, each display tool names the image it acts on and shows its
// change there; a view rebuilt for a tool does not take the active window from the
// one the user works in.
TEST_F(ColourTools, ToolsNameAndShowTheImageTheyActOn) {
    CSkyloomView* alpha = OpenLoaded("alpha.tif", Grey(), 1, 1, 1);
    CSkyloomDoc* alphaDoc = doc;
    CSkyloomView* beta = OpenLoaded("beta.tif", Grey(), 1, 1, 1);
    ASSERT_TRUE(alpha && beta);
    QMdiArea* area = Frame().MdiArea();
    area->setActiveSubWindow(WindowOf(alpha));
    Flush();
    ASSERT_EQ(area->currentSubWindow(), WindowOf(alpha));
    alpha->m_brightness = 150;
    ASSERT_TRUE(Frame().Commands().Execute(ID_BRIGHT_CONTRAST));
    Flush();
    EXPECT_EQ(alpha->m_pBrightContrast->windowTitle().toStdString(), "Bright/Contrast : alpha");
    EXPECT_EQ(alpha->m_pBrightContrast->m_sliderBrightness->value(), 150);
    EXPECT_FALSE(beta->m_pBrightContrast->isVisible());

    ASSERT_TRUE(Frame().Commands().Execute(ID_COLOR_TOOLS));
    Flush();
    CPsudoColorDlg* pseudo = alpha->m_pPsudoColorDlg.get();
    ASSERT_TRUE(pseudo->isVisible());
    EXPECT_EQ(pseudo->windowTitle().toStdString(), "Psuedo : " + alphaDoc->m_strImagePath);

    // Beta becomes the window the user works in; a rebuild of alpha keeps it so.
    area->setActiveSubWindow(WindowOf(beta));
    Flush();
    alphaDoc->UpdateAllViews(nullptr, HINT_PROFILE_REBUILD);
    Flush();
    EXPECT_EQ(area->currentSubWindow(), WindowOf(beta));
    ASSERT_TRUE(Frame().Commands().Execute(ID_BRIGHT_CONTRAST));
    Flush();
    EXPECT_EQ(beta->m_pBrightContrast->windowTitle().toStdString(), "Bright/Contrast : beta");

    // Applying alpha's colours shows them: alpha's window comes forward, repainted.
    colour::FindCommand(pseudo, CPsudoColorDlg::ID_STANDARD_COLORS)->trigger();
    pseudo->findChild<QPushButton*>(QString::number(CPsudoColorDlg::IDC_APPLY))->click();
    Flush();
    EXPECT_EQ(area->currentSubWindow(), WindowOf(alpha));
    const auto standard = CSkyloomDoc::NewStandardColorTable();
    const QImage screen = alpha->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb shown = screen.pixel(30, 20);  // raw value (20 * 40 + 30) % 256 = 62
    EXPECT_EQ(qRed(shown), int(platform::GetRValue(standard[62])));
    EXPECT_EQ(qGreen(shown), int(platform::GetGValue(standard[62])));
    EXPECT_EQ(qBlue(shown), int(platform::GetBValue(standard[62])));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(ColourTools, OneEightBitBandColoursTheDisplay) {
    CSkyloomView* view = OpenLoaded("grey.tif", Grey(), 1, 1, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_COLOR_TOOLS));
    Flush();
    CPsudoColorDlg* dlg = view->m_pPsudoColorDlg.get();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_FALSE(view->m_pColorRamp->isVisible());
    EXPECT_EQ(doc->m_bPseudoColor, 1);
    // The grey ramp: each pixel the grey of its raw value.
    EXPECT_EQ(qRed(view->Bitmap()->pixel(7, 1)), 47);
    colour::FindCommand(dlg, CPsudoColorDlg::ID_STANDARD_COLORS)->trigger();
    Flush();
    const auto standard = CSkyloomDoc::NewStandardColorTable();
    const QRgb shown = view->Bitmap()->pixel(7, 1);
    EXPECT_EQ(qRed(shown), int(platform::GetRValue(standard[47])));
    EXPECT_EQ(qGreen(shown), int(platform::GetGValue(standard[47])));
    EXPECT_EQ(qBlue(shown), int(platform::GetBValue(standard[47])));
    dlg->grab().save(QString::fromStdString(dir.file("pseudo.png")));
    // Quit hides it; the next command shows it again with its table.
    dlg->findChild<QPushButton*>("2")->click();
    EXPECT_FALSE(dlg->isVisible());
    Frame().Commands().Execute(ID_COLOR_TOOLS);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_table.level[0][47], int(platform::GetRValue(standard[47])));
}

TEST_F(ColourTools, ThreeDifferentBandsOpenNothingAndDeepImagesTheRamp) {
    CSkyloomView* view = OpenLoaded("three.tif", Grey(3), 1, 2, 3);
    ASSERT_NE(view, nullptr);
    Frame().Commands().Execute(ID_COLOR_TOOLS);
    Flush();
    EXPECT_FALSE(view->m_pPsudoColorDlg->isVisible());
    EXPECT_FALSE(view->m_pColorRamp->isVisible());
    // The full-resolution view's command reaches the overview by its hint.
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 1;
    doc->UpdateAllViews(nullptr, HINT_COLOR_TOOLS);
    EXPECT_TRUE(view->m_pPsudoColorDlg->isVisible());

    CSkyloomView* deep = OpenLoaded("deep.tif", Grey(3, 16), 1, 2, 3);
    ASSERT_NE(deep, nullptr);
    Frame().Commands().Execute(ID_COLOR_TOOLS);
    Flush();
    EXPECT_TRUE(deep->m_pColorRamp->isVisible());
    EXPECT_FALSE(deep->m_pPsudoColorDlg->isVisible());
    EXPECT_EQ(doc->m_bColorRampLut, 1);
    deep->m_pColorRamp->grab().save(QString::fromStdString(dir.file("ramp.png")));
}

TEST_F(ColourTools, NaturalColorProcessingFromTheToolsMenu) {
    Start();
    fixture::TiffRecipe four;
    four.bands = 4;
    const std::string in = dir.file("four.tif"), out = dir.file("natural.tif");
    ASSERT_TRUE(fixture::writeTiff(in, four));
    ui.answerDialogs({in, out});
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CNCProcess*>(QApplication::activeModalWidget());
        if (!dlg) return;
        seen = true;
        for (const char* id : {"1226", "1227", "1229", "1"}) dlg->findChild<QPushButton*>(id)->click();
    });
    EXPECT_TRUE(Frame().Commands().Execute(ID_NATURAL_COLOR_PROCESS));
    Flush();
    EXPECT_TRUE(seen);
    EXPECT_EQ(fixture::readImage(out)->bands, 3);
}

}  // namespace
