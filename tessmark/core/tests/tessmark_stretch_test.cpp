// Tessmark's stretch engine, against hand-computed tables: min-max, trails, root,
// equalisation (and its refusal under 256 pixels), Include Zeros in the limits, the
// document's histograms and limits, the owner's callback, the working LUT file and
// Save LUT.
#include "tessmark/core/TessmarkStretch.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Pixel = std::function<std::array<int, 3>(int r, int c)>;

class Stretch : public ::testing::Test {
protected:
    void Rows(int rows, int cols, const Pixel& pixel) {
        src.assign(std::size_t(rows), std::vector<std::uint8_t>(std::size_t(cols) * 3));
        dst = src;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                for (int k = 0; k < 3; ++k) src[std::size_t(r)][std::size_t(3 * c + k)] = std::uint8_t(pixel(r, c)[std::size_t(k)]);
        srcPtr.clear();
        dstPtr.clear();
        for (auto& row : src) srcPtr.push_back(row.data());
        for (auto& row : dst) dstPtr.push_back(row.data());
        engine.m_srcRows = srcPtr.data();
        engine.m_dstRows = dstPtr.data();
        engine.m_rows = rows;
        engine.m_cols = cols;
        engine.m_pDoc = &doc;
        engine.m_docTitle = "scene.tif";
        engine.m_strLutFile = dir.file("temp$lut.sys");
        engine.m_onStretched = [this] { ++notified; };
        dst = src;  // the owner's copy before the sheet opens
        engine.OpenStretchSheet();
    }
    int Out(int r, int c, int k) const { return dst[std::size_t(r)][std::size_t(3 * c + k)]; }
    CHistoSheetCore& Sheet() { return *engine.m_pSheet; }
    void Mode(int mode) {
        Sheet().m_nMode = mode;
        engine.ApplyStretch();
    }

    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    tessmark::CHistoWorking engine;
    tessmark::StretchDocState doc;
    std::vector<std::vector<std::uint8_t>> src, dst;
    std::vector<const std::uint8_t*> srcPtr;
    std::vector<std::uint8_t*> dstPtr;
    int notified = 0;
};

// Red = column, green = row, blue = 0 or 200.
std::array<int, 3> Gradient(int r, int c) { return {c, r, (r + c) % 2 ? 200 : 0}; }

TEST_F(Stretch, OpeningFindsTheLimitsAndFillsTheHistograms) {
    Rows(4, 100, Gradient);
    EXPECT_EQ(Sheet().Page(0).Limits(), (stretch::Limits{1, 99}));  // Include Zeros skips level 0
    EXPECT_EQ(Sheet().Page(1).Limits(), (stretch::Limits{1, 3}));
    EXPECT_EQ(Sheet().Page(2).Limits(), (stretch::Limits{200, 200}));
    EXPECT_EQ(Sheet().Page(0).m_inputHisto[7], 4);
    EXPECT_EQ(Sheet().Page(1).m_nInputMax, 100);
    EXPECT_EQ(doc.outputHisto[2][200], 200);
    EXPECT_EQ(doc.outputHisto[2][256], 200);
    engine.m_includeZeros = false;
    engine.FindLimits();
    EXPECT_EQ(Sheet().Page(0).Limits(), (stretch::Limits{0, 99}));
    EXPECT_EQ(Sheet().Page(2).Limits(), (stretch::Limits{0, 200}));
    // The working LUT file: the identity, lines ending in a line feed.
    EXPECT_EQ(sky::testing::readFile(dir.file("temp$lut.sys")).substr(0, 12), "0 0 0\n1 1 1\n");
}

TEST_F(Stretch, MinMaxBetweenThePageLimits) {
    Rows(2, 256, [](int r, int c) { return std::array<int, 3>{c, c, r ? 255 : 0}; });
    const struct {
        const char* name;
        stretch::Limits limits;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {"0 .. 255: identity", {0, 255}, {{0, 0}, {77, 77}, {255, 255}}},
        {"50 .. 100", {50, 100}, {{49, 0}, {50, 0}, {75, 128}, {99, 250}, {100, 255}, {101, 255}}},
        {"equal limits: 0 there, 255 above", {80, 80}, {{79, 0}, {80, 0}, {81, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 3; ++k) Sheet().Page(k).SetLimits(c.limits);
        const int before = notified;
        engine.StretchMinMax();
        EXPECT_EQ(notified, before + 1);
        for (auto [v, out] : c.levels) {
            EXPECT_EQ(Out(0, v, 0), out) << v;
            EXPECT_EQ(engine.m_lut[1][std::size_t(v)], out) << v;
        }
        EXPECT_EQ(doc.limits[0], c.limits.min);
        EXPECT_EQ(doc.limits[1], c.limits.max);
    }
    // The document keeps red lower, red upper, blue upper, blue lower, green upper, green lower.
    Sheet().Page(0).SetLimits({1, 2});
    Sheet().Page(1).SetLimits({3, 4});
    Sheet().Page(2).SetLimits({5, 6});
    engine.StretchMinMax();
    EXPECT_EQ(doc.limits, (std::array<std::int32_t, 6>{1, 2, 6, 5, 4, 3}));
    // The output histogram follows the stretched rows.
    EXPECT_EQ(doc.outputHisto[0][0], 4);
    EXPECT_EQ(doc.outputHisto[0][255], 508);
    EXPECT_EQ(Sheet().Page(0).m_nOutputMax, 508);
    // The working LUT file holds the table just applied.
    EXPECT_EQ(sky::testing::readFile(dir.file("temp$lut.sys")).substr(0, 19), "0 0 0\n0 0 0\n255 0 0");
}

TEST_F(Stretch, RawDataShowsTheSourceUnchanged) {
    Rows(3, 5, Gradient);
    Mode(stretch::STRETCH_RAW);
    EXPECT_EQ(dst, src);
    EXPECT_EQ(Sheet().Page(0).Limits(), (stretch::Limits{0, 255}));
    Mode(stretch::STRETCH_LOG);  // nothing beyond the reset
    EXPECT_EQ(dst, src);
}

TEST_F(Stretch, LinearTrailsCutOnePercentAtEachEnd) {
    // 100 x 100, red level = (r * 100 + c) / 40: 40 pixels a level from 0 to 249.
    Rows(100, 100, [](int r, int c) { return std::array<int, 3>{(r * 100 + c) / 40, 10, 10}; });
    Sheet().m_nUpperTrails = 1;
    Sheet().m_nLowerTrails = 1;
    Mode(stretch::STRETCH_LINEAR);
    // From the lower limit 1 (zeros skipped) up: 40, 80, 120 pixels: level 3. From 249
    // down: level 247.
    EXPECT_EQ(Sheet().Page(0).Limits(), (stretch::Limits{3, 247}));
    EXPECT_EQ(Out(0, 0, 0), 0);
    EXPECT_EQ(engine.m_lut[0][125], static_cast<std::uint16_t>((125 - 3) * 255.0 / 244 + 0.5));
}

TEST_F(Stretch, HistogramEqualisation) {
    // 16 x 16 = 256 pixels: q = 1.
    Rows(16, 16, [](int r, int c) { return std::array<int, 3>{r * 16 + c, r < 8 ? 0 : 100, 9}; });
    Mode(stretch::STRETCH_HISTEQ);
    EXPECT_EQ(engine.m_lut[0][0], 1);
    EXPECT_EQ(engine.m_lut[0][100], 101);
    EXPECT_EQ(engine.m_lut[0][255], 255);
    EXPECT_EQ(engine.m_lut[1][0], 128);  // level 0 takes part: Include Zeros
    EXPECT_EQ(Out(15, 15, 1), 255);
    EXPECT_EQ(Out(0, 0, 2), 255);
}

TEST_F(Stretch, EqualisationUnder256PixelsLeavesTheCopy) {
    Rows(10, 20, Gradient);
    Mode(stretch::STRETCH_HISTEQ);
    EXPECT_EQ(dst, src);
}

TEST_F(Stretch, RootOnTheShownHistogram) {
    Rows(2, 2, [](int r, int c) { return std::array<int, 3>{r * 2 + c == 3 ? 200 : 100, 50, 0}; });
    Sheet().m_nRoot = 2;
    Sheet().m_bIncludeZeros = false;
    Mode(stretch::STRETCH_ROOT);
    // Red: 3 pixels at 100, 1 at 200; sqrt terms 1.732 and 1 from level 1 on.
    const double total = std::sqrt(3.0) + 1.0;
    EXPECT_EQ(engine.m_lut[0][100], static_cast<std::uint16_t>(std::sqrt(3.0) / total * 255 + 0.5));
    EXPECT_EQ(engine.m_lut[0][200], 255);
    EXPECT_EQ(engine.m_lut[2][0], 0);  // level 0 keeps its entry without zeros
    EXPECT_EQ(Out(1, 1, 0), 255);
}

TEST_F(Stretch, SaveLutCopiesIntoTheChosenFolder) {
    Rows(2, 2, Gradient);
    sky::testing::TempDir other;
    ui.answerDialogs({other.file("a.b")});
    engine.SaveLut();
    EXPECT_EQ(ui.dialogs.back().title, "Save LUT File");
    EXPECT_EQ(sky::testing::readFile(other.file("a.lut")), sky::testing::readFile(dir.file("temp$lut.sys")));
}

// A working LUT file that cannot be written: the old text, with the file and why.
TEST_F(Stretch, AnUnwritableLutFileIsNamedWithWhy) {
    Rows(4, 10, Gradient);
    ui.messages.clear();
    engine.m_strLutFile = dir.file("missing/temp$lut.sys");
    engine.ResetLut();
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error in creating \"lut file\". Aborting.."});
    EXPECT_EQ(ui.messages.back().detail, engine.m_strLutFile + ": writing failed: No such file or directory");
}

}  // namespace
