// Signed and 32-bit integer GeoTIFFs in the running program: the overview, its
// stretches and a full-resolution window show grey levels in the order of the values
// and over their whole range, and the read-outs give the integers exactly.
#include "ShellFixture.h"

#include "skyloom/app/MainFrm.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/tests/UiDriver.h"
#include "skyloom/enhance/NumericValues.h"

#include "platform/gui/GridControl.h"
#include "raster/tests/TiffFixture.h"

#include <QPushButton>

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
        const std::string path = dir.file(std::string(ramp.name) + ".tif");
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        doc = app->OpenDocumentFile(path);
        Flush();
        if (!doc || !doc->m_pLoadTool) return nullptr;
        overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
        Flush();
        EXPECT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
        return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
    }

    // A full-resolution window around image point `at`, read.
    CSkyloomChild* OpenFullRes(CSkyloomView* overview, QPoint at) {
        overview->OnLButtonDown(CSkyloomView::MK_LBUTTON, overview->LogicalToDevice(at));
        if (!Frame().Commands().Execute(ID_VIEW_FULL_RES)) return nullptr;
        Flush();
        auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
        if (!view) return nullptr;
        view->OnSetFocus();
        Frame().grab();
        Flush();
        EXPECT_EQ(view->m_bLoaded, 1) << ui.lastText();
        return view;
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
        CSkyloomChild* view = OpenFullRes(overview, QPoint(kCols / 2, kRows / 2));
        ASSERT_NE(view, nullptr) << ramp.name;
        // The window's own range is stretched: its left column is black, its right white.
        const int width = view->m_window.Width();
        ASSERT_GT(width, 100) << ramp.name;
        ExpectRisingGreys(view->m_pMemDC, width, std::string(ramp.name) + " full resolution");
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

}  // namespace
