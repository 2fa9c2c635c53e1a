// The stretches of the running program on bands that dip below 0, lie wholly below it
// or hold no data: the logarithmic curve spans a signed or real band's own range, and
// declared no-data, NaN and infinities take no place in any stretch and show black, in
// the overview and in a full-resolution window.
#include "ShellFixture.h"

#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/enhance/StretchTables.h"

#include "raster/tests/TiffFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using shelltest::Flush;

constexpr std::uint32_t kCols = 400, kRows = 60;

// Rising from lo in the first column to hi in the last, rounded.
double Ramp(double lo, double hi, std::uint32_t c) { return std::round(lo + (hi - lo) * double(c) / double(kCols - 1)); }

class DisplayStretches : public shelltest::ShellTest {
protected:
    // Writes the recipe (kCols x kRows) as `name`, opens it in a new window and loads
    // its first bands; its overview.
    CSkyloomView* Open(const std::string& name, fixture::TiffRecipe recipe) {
        if (!app) {
            Start();
            Frame().resize(1000, 800);
        }
        recipe.cols = kCols;
        recipe.rows = kRows;
        doc = OpenLoaded(name + ".tif", recipe);
        if (!doc) return nullptr;
        EXPECT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
        EXPECT_EQ(doc->m_display.stepX, 1);
        return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
    }

    CSkyloomDoc* doc = nullptr;
};

fixture::TiffRecipe OneBand(std::uint16_t bits, std::uint16_t format, std::function<double(std::uint32_t)> column) {
    fixture::TiffRecipe r;
    r.bits = bits;
    r.format = format;
    r.value = [column](int, std::uint32_t, std::uint32_t c) { return column(c); };
    return r;
}

int Grey(const QImage& bitmap, int x, int channel = 0) {
    const QRgb p = bitmap.pixel(x, 30);
    return channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
}

// ---------------------------------------------------------------- logarithmic

struct LogCase {
    const char* name;
    std::uint16_t bits, format;
    double lo, hi;
};

// Bands below 0, across it and wholly above it, signed, 32-bit and real: the curve runs
// from black at the band's minimum to white at its maximum, rising as the values rise,
// and bends as a logarithm does (the middle of the range shows well above mid-grey).
TEST_F(DisplayStretches, LogarithmicCurveSpansASignedOrRealBandsOwnRange) {
    const LogCase cases[] = {
        {"int16_below_zero", 16, SAMPLEFORMAT_INT, -910, -20},
        {"int16_across_zero", 16, SAMPLEFORMAT_INT, -400, 1200},
        {"int8_across_zero", 8, SAMPLEFORMAT_INT, -100, 100},
        {"int32_below_zero", 32, SAMPLEFORMAT_INT, -2000000000, -1000000},
        {"float32_below_zero", 32, SAMPLEFORMAT_IEEEFP, -5000, -1000},
        {"float32_across_zero", 32, SAMPLEFORMAT_IEEEFP, -300, 900},
    };
    for (const LogCase& k : cases) {
        CSkyloomView* view = Open(k.name, OneBand(k.bits, k.format, [k](std::uint32_t c) { return Ramp(k.lo, k.hi, c); }));
        ASSERT_NE(view, nullptr) << k.name;
        ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_LOG)) << k.name;
        const QImage& bitmap = *view->Bitmap();
        int previous = -1;
        for (int x = 0; x < int(kCols); ++x) {
            const int grey = Grey(bitmap, x);
            ASSERT_GE(grey, previous) << k.name << " column " << x;
            previous = grey;
        }
        EXPECT_EQ(Grey(bitmap, 0), 0) << k.name;
        EXPECT_EQ(Grey(bitmap, kCols - 1), 255) << k.name;
        EXPECT_GT(Grey(bitmap, kCols / 2), 160) << k.name;
        EXPECT_TRUE(ui.messages.empty()) << k.name << ": " << ui.lastText();
    }
}

// The blue band of a three-band signed image, all of it below 0, takes its curve too.
TEST_F(DisplayStretches, LogarithmicBlueBandBelowZero) {
    fixture::TiffRecipe r;
    r.bands = 3;
    r.bits = 16;
    r.format = SAMPLEFORMAT_INT;
    r.value = [](int b, std::uint32_t, std::uint32_t c) {
        return b == 2 ? Ramp(-1198, -800, c) : b == 1 ? Ramp(0, 3000, c) : Ramp(-50, 2000, c);
    };
    CSkyloomView* view = Open("three_bands", r);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_LOG));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Grey(*view->Bitmap(), 0, c), 0) << c;
        EXPECT_EQ(Grey(*view->Bitmap(), kCols - 1, c), 255) << c;
        EXPECT_GT(Grey(*view->Bitmap(), kCols / 2, c), 128) << c;
    }
}

// Unsigned bands keep their curve: from the smallest positive value to the largest,
// the values themselves.
TEST_F(DisplayStretches, LogarithmicCurveOfUnsignedBandsIsAsBefore) {
    for (const std::uint16_t bits : {8, 16}) {
        const double hi = bits == 8 ? 250 : 3000;
        CSkyloomView* view =
            Open("uint" + std::to_string(bits), OneBand(bits, SAMPLEFORMAT_UINT, [hi](std::uint32_t c) { return Ramp(0, hi, c); }));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_LOG));
        const float lo = float(Ramp(0, hi, 1));
        EXPECT_EQ(doc->m_logStretch[0], lo);
        EXPECT_EQ(doc->m_logStretch[1], float(hi));
        EXPECT_EQ(doc->m_logOrigin[0], 0.0);
        for (std::uint32_t x = 0; x < kCols; ++x)
            ASSERT_EQ(Grey(*view->Bitmap(), int(x)), stretch::LogLevel(float(Ramp(0, hi, x)), lo, float(hi))) << x;
    }
}

// ---------------------------------------------------------------- no data

// Columns below 180 (45 % of the pixels) hold the declared no-data value; the rest a
// relief from below sea level to above it.
constexpr std::uint32_t kNoDataColumns = 180;

fixture::TiffRecipe Dem(std::uint16_t bits, std::uint16_t format, double noData, double lo, double hi) {
    fixture::TiffRecipe r = OneBand(bits, format, [=](std::uint32_t c) {
        return c < kNoDataColumns ? noData : Ramp(lo, hi, c);
    });
    char text[32];
    std::snprintf(text, sizeof text, "%g", noData);
    r.noData = text;
    return r;
}

struct NoDataCase {
    const char* name;
    fixture::TiffRecipe recipe;
};

std::vector<NoDataCase> NoDataCases() {
    return {
        {"int16_dem", Dem(16, SAMPLEFORMAT_INT, -32768, -500, 800)},
        {"float32_dem", Dem(32, SAMPLEFORMAT_IEEEFP, -32768, -500, 800)},
        {"uint16_fill", Dem(16, SAMPLEFORMAT_UINT, 65535, 100, 3000)},
        // NaN in place of a declared value.
        {"float32_nan", OneBand(32, SAMPLEFORMAT_IEEEFP, [](std::uint32_t c) {
             return c < kNoDataColumns ? std::numeric_limits<double>::quiet_NaN() : Ramp(-500, 800, c);
         })},
    };
}

// Every stretch shows no data black and stretches the data over the whole grey scale:
// equalised, the data's lowest level stays near black rather than where the no-data
// share of the pixels would put it.
TEST_F(DisplayStretches, NoDataTakesNoPlaceInAnyStretch) {
    for (const NoDataCase& k : NoDataCases()) {
        CSkyloomView* view = Open(k.name, k.recipe);
        ASSERT_NE(view, nullptr) << k.name;
        for (const int id : {int(ID_STRETCH_HISTEQ), int(ID_STRETCH_ROOT), int(ID_STRETCH_LOG), int(ID_STRETCH_LINEAR),
                             int(ID_STRETCH_RAW)}) {
            ASSERT_TRUE(Frame().Commands().Execute(id)) << k.name << " " << id;
            const QImage& bitmap = *view->Bitmap();
            for (std::uint32_t x = 0; x < kNoDataColumns; ++x)
                ASSERT_EQ(Grey(bitmap, int(x)), 0) << k.name << " " << id << " column " << x;
            EXPECT_EQ(Grey(bitmap, kCols - 1), 255) << k.name << " " << id;
            if (id == ID_STRETCH_HISTEQ) {
                // The data's lowest column keeps about its own share, 1 / 220 of the data.
                EXPECT_LE(Grey(bitmap, kNoDataColumns), 3) << k.name;
                EXPECT_NEAR(Grey(bitmap, (kNoDataColumns + kCols) / 2), 128, 4) << k.name;
            }
        }
        EXPECT_TRUE(ui.messages.empty()) << k.name << ": " << ui.lastText();
    }
}

// The Custom stretch sheet's histograms count the data alone: level 0 holds the data's
// lowest column, not the no-data pixels besides.
TEST_F(DisplayStretches, StretchSheetHistogramsLeaveNoDataOut) {
    for (const NoDataCase& k : NoDataCases()) {
        CSkyloomView* view = Open(k.name, k.recipe);
        ASSERT_NE(view, nullptr) << k.name;
        ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_CUSTOM)) << k.name;
        ASSERT_NE(view->m_histoWorking.m_pSheet, nullptr) << k.name;
        const CChannelPageState& page = view->m_histoWorking.m_pSheet->Page(0);
        std::int64_t total = 0;
        for (int v = 0; v < 256; ++v) total += page.m_inputHisto[v];
        EXPECT_EQ(total, std::int64_t(kCols - kNoDataColumns) * kRows) << k.name;
        EXPECT_LE(page.m_inputHisto[0], std::int32_t(2 * kRows)) << k.name;
        EXPECT_EQ(page.m_nInputMax, stretch::HistogramMax(view->m_histoWorking.m_displayHisto[0])) << k.name;
    }
}

// A full-resolution window's stretches leave no data out as the overview's do.
TEST_F(DisplayStretches, FullResolutionStretchesLeaveNoDataOut) {
    const std::vector<NoDataCase> cases = NoDataCases();
    CSkyloomView* overview = Open(cases[0].name, cases[0].recipe);
    ASSERT_NE(overview, nullptr);
    CSkyloomChild* view = OpenFullRes(overview, QPoint(kNoDataColumns, kRows / 2));
    ASSERT_NE(view, nullptr);
    const platform::CRect w = view->m_window;
    ASSERT_LT(w.left, int(kNoDataColumns));
    for (const int id : {int(ID_STRETCH_HISTEQ), int(ID_STRETCH_ROOT), int(ID_STRETCH_LOG)}) {
        ASSERT_TRUE(Frame().Commands().Execute(id)) << id;
        Flush();
        for (int x = 0; x < int(kNoDataColumns) - w.left; ++x)
            ASSERT_EQ(qRed(view->m_pMemDC.pixel(x, 30 - w.top)), 0) << id << " column " << x;
        EXPECT_GT(qRed(view->m_pMemDC.pixel(w.Width() - 1, 30 - w.top)), 0) << id;
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

}  // namespace
