// Signed and 32-bit integer GeoTIFFs in the running program: the overview, its
// stretches and a full-resolution window show grey levels in the order of the values
// and over their whole range, and the read-outs give the integers exactly.
#include "ShellFixture.h"

#include "skyloom/app/MainFrm.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/enhance/NumericValues.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"
#include "raster/tests/TiffFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <string>

namespace {

using shelltest::Flush;

struct Ramp {
    const char* name;
    std::uint16_t bits;
    std::uint16_t format;
    double lo, hi;  // values of the first and the last column
};

// Every column a value of its own, rising from lo to hi; 400 x 60 pixels.
constexpr std::uint32_t kCols = 400, kRows = 60;

double RampValue(const Ramp& r, std::uint32_t c) {
    return std::round(r.lo + (r.hi - r.lo) * double(c) / double(kCols - 1));
}

class SignedDisplay : public shelltest::ShellTest {
protected:
    // Opens the ramp in a new window and loads its band; its overview.
    CSkyloomView* OpenRamp(const Ramp& ramp) {
        if (!app) {
            Start();
            Frame().resize(1000, 800);
        }
        fixture::TiffRecipe recipe;
        recipe.cols = kCols;
        recipe.rows = kRows;
        recipe.bits = ramp.bits;
        recipe.format = ramp.format;
        recipe.value = [ramp](int, std::uint32_t, std::uint32_t c) { return RampValue(ramp, c); };
        return Load(std::string(ramp.name) + ".tif", recipe);
    }

    // The recipe opened and its first bands loaded; its overview.
    CSkyloomView* Load(const std::string& name, const fixture::TiffRecipe& recipe) {
        doc = OpenLoaded(name, recipe);
        if (!doc) return nullptr;
        EXPECT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
        return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
    }

    CSkyloomDoc* doc = nullptr;
};

// The grey of row 30 rises (or stays) from left to right, from at most `firstAtMost`
// at the lowest value to 255 at the highest.
void ExpectRisingGreys(const QImage& bitmap, int width, const std::string& what, int firstAtMost = 0) {
    ASSERT_GE(bitmap.width(), width) << what;
    const int y = 30;
    int previous = -1;
    for (int x = 0; x < width; ++x) {
        const int grey = qRed(bitmap.pixel(x, y));
        ASSERT_GE(grey, previous) << what << " at column " << x;
        ASSERT_EQ(qGreen(bitmap.pixel(x, y)), grey) << what;
        previous = grey;
    }
    EXPECT_LE(qRed(bitmap.pixel(0, y)), firstAtMost) << what;
    EXPECT_EQ(previous, 255) << what;
}

const Ramp kRamps[] = {
    {"int16_across_zero", 16, SAMPLEFORMAT_INT, -400, 400},
    {"int16_below_zero", 16, SAMPLEFORMAT_INT, -910, -20},
    {"int16_wide", 16, SAMPLEFORMAT_INT, -12000, 14400},
    {"int8_across_zero", 8, SAMPLEFORMAT_INT, -100, 100},
    {"int32_across_zero", 32, SAMPLEFORMAT_INT, -2000000000, 2000000000},
    {"int32_below_zero", 32, SAMPLEFORMAT_INT, -2000000000, -1000000},
    {"float32_across_zero", 32, SAMPLEFORMAT_IEEEFP, -1500, 900},
    // Wider than a float resolves: the values as the rows round them stay in range.
    {"uint32_narrow_and_high", 32, SAMPLEFORMAT_UINT, 4000000000.0, 4000002000.0},
};

TEST_F(SignedDisplay, OverviewAndItsStretchesFollowTheValues) {
    for (const Ramp& ramp : kRamps) {
        CSkyloomView* view = OpenRamp(ramp);
        ASSERT_NE(view, nullptr) << ramp.name;
        ASSERT_EQ(doc->m_displayWidth, int(kCols)) << ramp.name;
        ExpectRisingGreys(*view->Bitmap(), kCols, std::string(ramp.name) + " loaded");
        ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_LINEAR));
        ExpectRisingGreys(*view->Bitmap(), kCols, std::string(ramp.name) + " linear");
        ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_HISTEQ));
        // Equalised, the lowest level keeps its share of the pixels.
        ExpectRisingGreys(*view->Bitmap(), kCols, std::string(ramp.name) + " equalised", 255);
        EXPECT_TRUE(ui.messages.empty()) << ramp.name << ": " << ui.lastText();
    }
}

TEST_F(SignedDisplay, FullResolutionWindowFollowsTheValues) {
    for (const Ramp& ramp : kRamps) {
        CSkyloomView* overview = OpenRamp(ramp);
        ASSERT_NE(overview, nullptr) << ramp.name;
        ASSERT_EQ(doc->m_display.stepX, 1) << ramp.name;
        CSkyloomChild* view = OpenFullRes(overview, QPoint(kCols / 2, kRows / 2));
        ASSERT_NE(view, nullptr) << ramp.name;
        // The band's range is stretched, as in the overview: each pixel of the window
        // shows the grey the overview shows for it, in the order of the values.
        const platform::CRect w = view->m_window;
        ASSERT_GT(w.Width(), 100) << ramp.name;
        ASSERT_LT(w.Width(), int(kCols)) << ramp.name;
        int previous = -1;
        for (int x = 0; x < w.Width(); ++x) {
            const int grey = qRed(view->m_pMemDC.pixel(x, 30));
            ASSERT_EQ(grey, qRed(overview->Bitmap()->pixel(w.left + x, w.top + 30))) << ramp.name << " column " << x;
            ASSERT_GE(grey, previous) << ramp.name << " column " << x;
            previous = grey;
        }
        EXPECT_TRUE(ui.messages.empty()) << ramp.name << ": " << ui.lastText();
    }
}

// Unsigned 16-bit samples keep the stretch from 0: a band up to 3000 is scaled by
// 255 / 3000, its first column (100) showing 8.
TEST_F(SignedDisplay, UnsignedSixteenBitsStillStretchFromZero) {
    CSkyloomView* view = OpenRamp({"uint16", 16, SAMPLEFORMAT_UINT, 100, 3000});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(qRed(view->Bitmap()->pixel(0, 0)), 8);
    EXPECT_EQ(qRed(view->Bitmap()->pixel(kCols - 1, 0)), 255);
    EXPECT_EQ(doc->m_display.minValue[0], 0.0);
}

// 40 x 30 pixels of one band whose columns 5, 6 and 7 hold the values given and every
// other column c the value base + c.
struct Exact {
    const char* name;
    std::uint16_t bits, format;
    double base, at5, at6, at7;
    const char* status;       // pane 2 with raw values at column 6
    const char* cells[3];     // the middle row of the numeric values around column 6
};

const Exact kExact[] = {
    {"uint32", 32, SAMPLEFORMAT_UINT, 4000000000.0, 4000000111.0, 123494789.0, 4000019968.0,
     "1: 123494789  1: 123494789  1: 123494789", {"4000000111", "(123494789)", "4000019968"}},
    {"int32", 32, SAMPLEFORMAT_INT, -2000000000.0, -2000000001.0, 2147483647.0, -7.0,
     "1: 2147483647  1: 2147483647  1: 2147483647", {"-2000000001", "(2147483647)", " -7"}},
    // Reals keep six decimals.
    {"float32", 32, SAMPLEFORMAT_IEEEFP, 0.0, -32768.0, 0.25, 1.5, "1: 0.250000  1: 0.250000  1: 0.250000",
     {"-32768.000000", "(0.250000)", "1.500000"}},
};

void PrintTo(const Exact& e, std::ostream* os) { *os << e.name; }

class Readouts : public SignedDisplay, public ::testing::WithParamInterface<Exact> {};

TEST_P(Readouts, StatusBarAndNumericValuesInBothViews) {
    const Exact& e = GetParam();
    Start();
    Frame().resize(1000, 800);
    fixture::TiffRecipe recipe;
    recipe.cols = 40;
    recipe.rows = 30;
    recipe.bits = e.bits;
    recipe.format = e.format;
    recipe.value = [e](int, std::uint32_t, std::uint32_t c) {
        return c == 5 ? e.at5 : c == 6 ? e.at6 : c == 7 ? e.at7 : e.base + c;
    };
    CSkyloomView* overview = Load(std::string(e.name) + ".tif", recipe);
    ASSERT_NE(overview, nullptr);
    ASSERT_EQ(doc->m_display.stepX, 1);

    overview->m_bHasFocus = true;
    const QPoint at = overview->LogicalToDevice(QPoint(6, 10));
    overview->OnMouseMove(0, at);
    EXPECT_EQ(AfxGetMainWnd()->PaneText(2).toStdString(), e.status) << "overview";
    overview->OnLButtonDown(CSkyloomView::MK_LBUTTON, at);
    ASSERT_TRUE(Frame().Commands().Execute(ID_NUMERIC_VALUES));
    CNumericValues& dlg = *doc->m_pNumericValues;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dlg.m_grids[0]->textMatrix(2, k), e.cells[k]) << "overview " << k;
    // Each value is shown whole: its column is as wide as its text, and the grid shows
    // every column.
    Flush();
    QTableWidget& table = *dlg.m_grids[0]->table();
    for (int k = 0; k < 3; ++k)
        EXPECT_GE(table.columnWidth(k), table.fontMetrics().horizontalAdvance(QString(e.cells[k]))) << e.cells[k];
    EXPECT_GE(dlg.m_grids[0]->width(), dlg.m_grids[0]->contentSize().width());

    CSkyloomChild* view = OpenFullRes(overview, QPoint(6, 10));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_window, (platform::CRect{0, 0, 40, 30}));
    view->OnLButtonDown(QPoint(6, 10) - view->GetScrollPosition());
    EXPECT_EQ(AfxGetMainWnd()->PaneText(2).toStdString(), e.status) << "full resolution";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dlg.m_grids[0]->textMatrix(2, k), e.cells[k]) << "full resolution " << k;
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Readouts, ::testing::ValuesIn(kExact),
                         [](const auto& info) { return std::string(info.param.name); });

// Three reals with six decimals are shown whole in the values pane, which widens into
// the room the message pane spares without widening the window.
TEST_F(SignedDisplay, StatusBarShowsWideValuesWhole) {
    Start();
    Frame().resize(1280, 900);
    Frame().show();
    Flush();
    CSkyloomView* view = OpenRamp({"float_low", 32, SAMPLEFORMAT_IEEEFP, -32768.0, -30000.0});
    ASSERT_NE(view, nullptr);
    view->m_bHasFocus = true;
    view->OnMouseMove(0, view->LogicalToDevice(QPoint(0, 5)));
    Flush();
    QLabel* pane = Frame().Pane(2);
    ASSERT_EQ(pane->text(), "1: -32768.000000  1: -32768.000000  1: -32768.000000");
    EXPECT_GE(pane->width(), platform::paneWidthFor(pane, pane->text()));
    EXPECT_EQ(Frame().width(), 1280);
}

// The Numeric Values window opened on short values at the screen's right edge widens
// for values of 11 characters and moves back onto the screen: its last column is
// shown whole.
TEST_F(SignedDisplay, NumericValuesWindowWidensOntoTheScreen) {
    Start();
    Frame().resize(1000, 800);
    fixture::TiffRecipe recipe;
    recipe.cols = 40;
    recipe.rows = 30;
    recipe.bits = 32;
    recipe.format = SAMPLEFORMAT_INT;
    recipe.value = [](int, std::uint32_t, std::uint32_t c) { return c < 10 ? 5.0 : -2000000000.0 - c; };
    CSkyloomView* overview = Load("int32_short_and_long.tif", recipe);
    ASSERT_NE(overview, nullptr);
    overview->OnLButtonDown(CSkyloomView::MK_LBUTTON, overview->LogicalToDevice(QPoint(4, 10)));
    ASSERT_TRUE(Frame().Commands().Execute(ID_NUMERIC_VALUES));
    CNumericValues& dlg = *doc->m_pNumericValues;
    Flush();
    ASSERT_EQ(dlg.m_grids[0]->textMatrix(2, 1), "(  5)");
    const QRect screen = platform::availableArea(&dlg);
    dlg.move(screen.right() - platform::frameRect(&dlg).width() + 1, screen.top());
    Flush();
    const int narrow = dlg.width();

    overview->OnLButtonDown(CSkyloomView::MK_LBUTTON, overview->LogicalToDevice(QPoint(30, 10)));
    Flush();
    ASSERT_EQ(dlg.m_grids[0]->textMatrix(2, 2), "-2000000031");
    EXPECT_GT(dlg.width(), narrow);
    EXPECT_LE(platform::frameRect(&dlg).right(), screen.right());
    EXPECT_GE(platform::frameRect(&dlg).left(), screen.left());
    QTableWidget& table = *dlg.m_grids[0]->table();
    EXPECT_GE(dlg.m_grids[0]->width(), dlg.m_grids[0]->contentSize().width());
    EXPECT_GE(table.columnWidth(2), table.fontMetrics().horizontalAdvance("-2000000031"));
}

// View Full Res AOI before any click opens on pixel (0, 0): once the window is read,
// the status bar gives that pixel's coordinates and its values, not the values of the
// pixel the mouse last crossed in the overview.
TEST_F(SignedDisplay, ViewFullResAoiReadsOutThePixelItOpensOn) {
    struct Case {
        const char* name;
        std::uint16_t format;
        double atOrigin, elsewhere;
        const char* values;
    };
    const Case cases[] = {
        {"uint16_origin", SAMPLEFORMAT_UINT, 1000, 11143, "1: 1000  1: 1000  1: 1000"},
        {"int16_origin", SAMPLEFORMAT_INT, -20000, -9857, "1: -20000  1: -20000  1: -20000"},
    };
    for (const Case& k : cases) {
        app.reset();
        Flush();
        Start();
        Frame().resize(1000, 800);
        fixture::TiffRecipe recipe;
        recipe.cols = kCols;
        recipe.rows = kRows;
        recipe.bits = 16;
        recipe.format = k.format;
        recipe.value = [k](int, std::uint32_t r, std::uint32_t c) { return r == 0 && c == 0 ? k.atOrigin : k.elsewhere; };
        CSkyloomView* overview = Load(std::string(k.name) + ".tif", recipe);
        ASSERT_NE(overview, nullptr) << k.name;
        ASSERT_EQ(doc->m_state.ptClick, (platform::CPoint{0, 0})) << k.name;
        // The mouse crosses a pixel of the overview on its way to the context menu.
        overview->m_bHasFocus = true;
        overview->OnMouseMove(0, overview->LogicalToDevice(QPoint(200, 30)));
        ASSERT_NE(Frame().PaneText(2).toStdString(), k.values) << k.name;

        ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES_AOI)) << k.name;
        Flush();
        auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
        ASSERT_NE(view, nullptr) << k.name;
        view->OnSetFocus();
        Frame().grab();
        Flush();
        ASSERT_EQ(view->m_bLoaded, 1) << k.name << ": " << ui.lastText();
        EXPECT_EQ(Frame().PaneText(1).toStdString(), "X : 0  Y : 0") << k.name;
        EXPECT_EQ(Frame().PaneText(2).toStdString(), k.values) << k.name;
        EXPECT_TRUE(ui.messages.empty()) << k.name << ": " << ui.lastText();
    }
}

// Near the window's edge the numeric values fill the cells that lie on its pixels.
TEST_F(SignedDisplay, FullResolutionNumericValuesAtTheEdge) {
    CSkyloomView* overview = OpenRamp(kRamps[0]);
    ASSERT_NE(overview, nullptr);
    CSkyloomChild* view = OpenFullRes(overview, QPoint(200, 30));
    ASSERT_NE(view, nullptr);
    const platform::CRect w = view->m_window;
    ASSERT_EQ(w.top, 0);
    view->OnLButtonDown(QPoint(0, 1) - view->GetScrollPosition());
    ASSERT_TRUE(Frame().Commands().Execute(ID_NUMERIC_VALUES));
    CNumericValues& dlg = *doc->m_pNumericValues;
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k) {
            const bool inside = r >= 1 && k >= 1;
            const std::string text = dlg.m_grids[0]->textMatrix(r, k);
            EXPECT_EQ(text.empty(), !inside) << r << "," << k << ": " << text;
        }
    char centre[32];
    std::snprintf(centre, sizeof centre, "(%3d)", int(RampValue(kRamps[0], std::uint32_t(w.left))));
    EXPECT_EQ(dlg.m_grids[0]->textMatrix(2, 1), centre);
}

}  // namespace
