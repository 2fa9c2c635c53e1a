// Rendering of display rows into bitmap pixels, shared by both views.
#include "skyloom/app/DisplayRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace sky::display;

namespace {

// Packs an opaque pixel: alpha in the top byte, then red, green and blue.
std::uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

TEST(OverviewScaleValueToByte, Rule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double value, lo, span; int byte; };
    const Case cases[] = {
        {0, 0, 200, 0},        {200, 0, 200, 255},   {100, 0, 200, 127},  // 8-bit band, maximum 200
        {-10, -10, 40, 0},     {10, -10, 40, 127},   {30, -10, 40, 255},  // float band -10..30
        {3000, 0, 3000, 255},  {4095, 0, 65536, 15},                      // 16-bit spans
        {5, 5, 0, 0},                                                     // no range
        {-1, 0, 255, 255},     {300, 0, 255, 44},                         // low 8 bits kept
        {nan, 0, 255, 0},      {inf, 0, 255, 0},     {1e300, 0, 1e-300, 0},
    };
    // The byte is (value − lo) / span × 255, cut toward zero: 100 of span 200 gives 127.5, kept as
    // 127, and 4095 of span 65536 gives 15. A zero span gives 0. Values outside keep their low 8
    // bits, so −1 gives 255 and 300 gives 44. NaN, infinity and an overflowing quotient give 0.
    for (const auto& c : cases)
        EXPECT_EQ(ScaleValueToByte(c.value, c.lo, c.span), c.byte) << c.value << " " << c.lo << " " << c.span;
}

TEST(OverviewClampIndex, HeldInsideTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double v; int entries; int index; };
    const Case cases[] = {
        {0, 256, 0}, {12.9, 256, 12}, {255, 256, 255}, {256, 256, 255}, {-3, 256, 0}, {nan, 256, 0},
        {65534.7, 65535, 65534}, {70000, 65535, 65534}, {-1e30, 65535, 0}, {1e30, 65535, 65534},
    };
    // Cuts toward zero and holds the index inside 0 to entries − 1: 12.9 gives 12, 70000 in a
    // 65535-entry table gives 65534, and NaN gives 0.
    for (const auto& c : cases) EXPECT_EQ(ClampIndex(c.v, c.entries), c.index) << c.v;
}

// The pseudo-colour entries repeat 0 to 255, and the ramp and recording tables are identities. Any
// entry a test leaves alone therefore shows its own index or that index's low byte.
struct Tables {
    std::vector<std::uint16_t> pseudo[3];
    std::vector<std::int32_t> ramp[3];
    std::vector<std::uint16_t> lut[3];
    // RenderTables only points into these vectors, so the Tables must outlive every render through
    // the view. The recording table is handed over only when asked for.
    RenderTables view(bool record = false) {
        RenderTables t;
        for (int c = 0; c < 3; ++c) {
            t.pseudo[c] = pseudo[c].data();
            t.ramp[c] = ramp[c].data();
            if (record) t.recordLut[c] = lut[c].data();
        }
        return t;
    }
    Tables() {
        for (int c = 0; c < 3; ++c) {
            pseudo[c].assign(kPseudoColorEntries, 0);
            for (int i = 0; i < kPseudoColorEntries; ++i) pseudo[c][i] = static_cast<std::uint16_t>(i % 256);
            ramp[c].resize(kRampEntries);
            for (int i = 0; i < kRampEntries; ++i) ramp[c][i] = i;
            lut[c].assign(kPseudoColorEntries, 0);
            for (int i = 0; i < kPseudoColorEntries; ++i) lut[c][i] = static_cast<std::uint16_t>(i);
        }
    }
};

std::vector<std::uint32_t> Render(const std::vector<std::uint8_t>& shown, const float* values,
                                  RenderSettings s, RenderTables t, const std::vector<std::uint8_t>* display = nullptr) {
    // The width is the shown bytes divided by three. Without a separate display row, the shown
    // bytes stand for both.
    const int width = static_cast<int>(shown.size() / 3);
    std::vector<std::uint32_t> out(width);
    RenderRow row{shown.data(), display ? display->data() : shown.data(), values, width};
    RenderDisplayRow(row, s, t, out.data());
    return out;
}

TEST(OverviewRenderDisplayRow, BrightnessAndContrast) {
    Tables tables;
    const std::vector<std::uint8_t> px = {0, 100, 255, 57, 101, 200};
    struct Case { int brightness, contrast; std::vector<std::uint32_t> expected; };
    const Case cases[] = {
        {127, 100, {Rgb(0, 100, 255), Rgb(57, 101, 200)}},          // neutral
        {227, 100, {Rgb(100, 200, 255), Rgb(157, 201, 255)}},       // +100, clipped at 255
        {127, 50, {Rgb(0, 50, 127), Rgb(28, 50, 100)}},             // halved
        {227, 50, {Rgb(100, 150, 227), Rgb(128, 150, 200)}},        // halved, then +100
        {0, 100, {Rgb(0, 0, 128), Rgb(0, 0, 73)}},                  // -127, clipped at 0
        {127, 200, {Rgb(0, 200, 255), Rgb(114, 202, 255)}},
    };
    // Brightness 127 and contrast 100 are neutral. Each byte is scaled by the contrast per cent
    // and cut toward zero, then shifted by brightness − 127 and clipped to 0..255. Contrast 50
    // turns 57 into 28; brightness 0 turns 200 into 73.
    for (const auto& c : cases) {
        RenderSettings s{c.brightness, c.contrast, false, false};
        EXPECT_EQ(Render(px, nullptr, s, tables.view()), c.expected) << c.brightness << "/" << c.contrast;
    }
}

TEST(OverviewRenderDisplayRow, PseudoColourIndexedByRawValueAndClamped) {
    Tables tables;
    for (int c = 0; c < 3; ++c) {
        tables.pseudo[c][0] = 11;
        tables.pseudo[c][300] = 33;
        tables.pseudo[c][kPseudoColorEntries - 1] = 99;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::uint8_t> shown = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    const float values[] = {300.7f, 300.f, 300.f, -5.f, nan, 0.f, 70000.f, 1e30f, 65534.f,
                            std::numeric_limits<float>::infinity(), -1e30f, 300.f};
    // Brightness and contrast do not reach the pseudo-colour result.
    RenderSettings s{227, 50, true, false};
    // Each channel looks up its own table with its own value, cut and clamped. 300.7 gives entry
    // 300 (33); −5, NaN and 0 give entry 0 (11); 70000, 1e30 and infinity give the last entry
    // (99).
    EXPECT_EQ(Render(shown, values, s, tables.view()),
              (std::vector<std::uint32_t>{Rgb(33, 33, 33), Rgb(11, 11, 11), Rgb(99, 99, 99), Rgb(99, 11, 33)}));
}

TEST(OverviewRenderDisplayRow, PseudoColourWithoutValueRowsUsesDisplayBytes) {
    Tables tables;
    for (int c = 0; c < 3; ++c) tables.pseudo[c][7] = static_cast<std::uint16_t>(70 + c);
    const std::vector<std::uint8_t> shown = {7, 7, 7};
    RenderSettings s{127, 100, true, false};
    // With no value rows, the display byte 7 is the index, giving entries 70, 71 and 72.
    EXPECT_EQ(Render(shown, nullptr, s, tables.view()), (std::vector<std::uint32_t>{Rgb(70, 71, 72)}));
}

TEST(OverviewRenderDisplayRow, ColourRampIndexedAfterBrightnessAndClamped) {
    Tables tables;
    for (int c = 0; c < 3; ++c) {
        tables.ramp[c][0] = 5;
        tables.ramp[c][255] = 250;
        tables.ramp[c][150] = 1000;  // entries beyond a level are clipped at the end
    }
    const std::vector<std::uint8_t> shown = {0, 200, 50};
    RenderSettings dark{0, 100, false, true};  // -127, 73, -77 -> entries 0, 73, 0
    EXPECT_EQ(Render(shown, nullptr, dark, tables.view())[0], Rgb(5, 73, 5));
    RenderSettings bright{227, 100, false, true};  // 100, 300, 150 -> entries 100, 255, 150
    EXPECT_EQ(Render(shown, nullptr, bright, tables.view())[0], Rgb(100, 250, 255));
}

TEST(OverviewRenderDisplayRow, StretchedRowsShownAndDisplayLutRecorded) {
    Tables tables;
    const std::vector<std::uint8_t> display = {10, 20, 30};
    const std::vector<std::uint8_t> stretched = {40, 80, 120};
    RenderSettings s{127, 100, false, false};
    // The stretched bytes are what is shown. The recording table maps each display byte to the
    // byte shown for it, so red display 10 records 40, while red 11, never met, keeps its identity
    // value.
    EXPECT_EQ(Render(stretched, nullptr, s, tables.view(true), &display), (std::vector<std::uint32_t>{Rgb(40, 80, 120)}));
    EXPECT_EQ(tables.lut[0][10], 40);
    EXPECT_EQ(tables.lut[1][20], 80);
    EXPECT_EQ(tables.lut[2][30], 120);
    EXPECT_EQ(tables.lut[0][11], 11);
}

// Samples by their format: only unsigned integers of up to 16 bits are stretched
// from 0; a file that gives no format goes by its bits.
TEST(OverviewSampleForm, ByFormatOrBits) {
    using raster::SampleKind;
    struct Case { std::optional<SampleKind> kind; int bits; bool integer, isSigned, fromZero; };
    const Case cases[] = {
        {SampleKind::UInt8, 8, true, false, true},      {SampleKind::Int8, 8, true, true, false},
        {SampleKind::UInt16, 16, true, false, true},    {SampleKind::Int16, 16, true, true, false},
        {SampleKind::UInt32, 32, true, false, false},   {SampleKind::Int32, 32, true, true, false},
        {SampleKind::Float32, 32, false, false, false}, {std::nullopt, 8, true, false, true},
        {std::nullopt, 16, true, false, true},          {std::nullopt, 32, false, false, false},
    };
    for (const Case& c : cases) {
        // Without a format, 32 bits is taken as float and 8 or 16 bits as an unsigned integer.
        const SampleForm f = SampleForm::Of(c.kind, c.bits);
        EXPECT_EQ(f.integer, c.integer) << c.bits;
        EXPECT_EQ(f.isSigned, c.isSigned) << c.bits;
        EXPECT_EQ(f.StretchFromZero(c.bits), c.fromZero) << c.bits;
    }
}

// Values a float row rounds just past their band's exact ends show as those ends; a
// value truly outside keeps the low 8 bits of its scaled value.
TEST(OverviewScaleValueRow, RoundedEndsStayInRange) {
    const double lo[3] = {4000000100.0, -400.0, 0.0}, span[3] = {1900.0, 800.0, 100.0};
    const float values[6] = {float(4000000100.0), float(-400.0), 150.0f,
                             float(4000002000.0), float(400.0), -1.0f};
    std::uint8_t out[6] = {};
    // Two pixels of three channels, each channel with its own low end and span. float(4000000100)
    // rounds to 4000000000, 100 below its low end, and float(4000002000) rounds to 4000002048, 48
    // above its top. Yet they give 0 and 255 rather than wrapping, while −1 in the third channel
    // wraps.
    ScaleValueRow(values, 2, lo, span, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], ScaleValueToByte(150.0, 0.0, 100.0));
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[4], 255);
    EXPECT_EQ(out[5], ScaleValueToByte(-1.0, 0.0, 100.0));
}

TEST(OverviewLoaderOutput, WhichLoadersLeaveValuesAndRanges) {
    struct Case { const char* ext; int type, interleave; bool values, ranges; };
    const Case cases[] = {
        {"tif", 0, 0, true, true},  {"tiff", 0, 0, true, true}, {"t-3", 0, 0, true, true},
        {"tqm", 0, 0, true, true},  {"mrz", 3, 1, true, false}, {"mrz", 3, 0, true, false},
        {"mrz", 1, 1, true, false}, {"mrz", 2, 1, true, false}, {"mrz", 5, 1, true, false},
        {"bmp", 0, 0, false, false}, {"jpg", 0, 0, false, false},
    };
    for (const auto& c : cases) {
        // tif, tiff, t-3 and tqm leave both value rows and ranges. mrz leaves value rows but no
        // ranges for every listed type and interleave, and bmp and jpg leave neither.
        const LoaderOutput out = LoaderOutputFor(c.ext, c.type, c.interleave);
        EXPECT_EQ(out.valueRows, c.values) << c.ext << c.type;
        EXPECT_EQ(out.ranges, c.ranges) << c.ext << c.type;
    }
}

}  // namespace
