/*
 * Tests the document's starting values, its display sizing and band-range folding, the ready-made
 * colour tables, the lifetime of factory-made objects and the one-block row table. Each display
 * and ownership case builds its own document, so no state passes between cases. The ownership test
 * installs a factory for its two documents and removes it before it ends.
 */
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/doc/tests/FixedWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Stand-ins for the dialogs the GUI hands to the document.
class CLoadToolDlg {
public:
    // Each instance adds one to the shared counter when it is made and takes one away when it is
    // destroyed, so the ownership test reads the number alive from a single int.
    explicit CLoadToolDlg(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CLoadToolDlg() { --*m_alive; }

private:
    int* m_alive;
};
class CLayers {
public:
    explicit CLayers(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CLayers() { --*m_alive; }

private:
    int* m_alive;
};

namespace {

using sky::testing::FixedWindow;

TEST(SkyloomDocDefaults, NewDocumentHoldsTheDefaults) {
    auto doc = std::make_unique<CSkyloomDoc>();
    // Index 499 reaches the 500th band, the last one the band descriptions below are checked for.
    EXPECT_EQ(doc->m_display.maxValue[0], -99999999999.0);
    EXPECT_EQ(doc->m_display.minValue[499], 999999999999.0);
    EXPECT_EQ(doc->m_display.histogram[499][255], 0);
    EXPECT_EQ(doc->m_display.stepX, 1);
    EXPECT_EQ(doc->m_display.bits, 8);
    // The display and pseudo-colour tables start as identities: entry i holds i, up to the last of
    // the 65535 entries.
    EXPECT_EQ(doc->m_displayLut[2][65534], 65534);
    EXPECT_EQ(doc->m_pseudoColorLut[0][300], 300);
    EXPECT_EQ(doc->m_lutBlue[200], 200);
    EXPECT_EQ(doc->m_redBand, 0);
    EXPECT_EQ(doc->m_greenBand, 1);
    EXPECT_EQ(doc->m_blueBand, 2);
    EXPECT_EQ(doc->m_brightness, 127);
    EXPECT_EQ(doc->m_contrast, 100);
    EXPECT_EQ(doc->m_displayWidth, 600);
    EXPECT_EQ(doc->m_displayHeight, 600);
    EXPECT_EQ(doc->m_coordMode, COORDS_IMAGE);
    EXPECT_EQ(doc->m_bNewDocument, 1);
    const std::int32_t limits[6] = {0, 255, 255, 0, 255, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(doc->m_stretchLimits[k], limits[k]);
    EXPECT_EQ(doc->m_state.szDrawn, (platform::CSize{10, 10}));
    EXPECT_EQ(doc->m_state.markerColor, 255u);
    EXPECT_EQ(doc->m_state.zoom, 1);
    EXPECT_FALSE(doc->m_ppRgbRows);
    const CImageInfo& image = doc->m_image[0];
    EXPECT_EQ(image.m_headerLength, 5000);
    EXPECT_EQ(image.m_dataType, 1);
    EXPECT_EQ(image.m_interleave, 1);
    EXPECT_STREQ(image.m_extension, "mrz");
    EXPECT_STREQ(image.m_version, "0.0.01");
    EXPECT_STREQ(image.m_sensor, "xxxx");
    EXPECT_STREQ(image.m_dateOfPass, "");
    EXPECT_EQ(image.m_units, 1);
    EXPECT_EQ(image.m_pixelSizeX, 1.0);
    EXPECT_STREQ(image.m_bandDescription[0], "Band 1");
    EXPECT_STREQ(image.m_bandDescription[499], "Band 500");
}

TEST(SkyloomDocDisplay, DisplaySizeFollowsTheWindowAndTheRecordedHeight) {
    // Each case gives the window width, the image size and the full-resolution flag, and then the
    // step and display size expected on both axes.
    struct Case { int width; std::uint32_t cols, rows; int fullRes; int step, displayWidth, displayHeight; };
    // For example, 5000 by 4000 in a 600-wide window takes step 9 and shows 555 by 444, each size
    // divided by 9 and truncated. With bFullResolution set, the same image keeps step 1 and its
    // full size.
    const Case cases[] = {
        {600, 450, 500, 0, 1, 450, 500},
        {600, 5000, 4000, 0, 9, 555, 444},
        {600, 5000, 500, 0, 1, 5000, 500},
        {600, 5000, 4000, 1, 1, 5000, 4000},
        {601, 1200, 1200, 0, 2, 600, 600},
        {600, 600, 600, 0, 2, 300, 300},
        {0, 10, 700, 0, 11, 0, 63},  // a window without width counts as one pixel wide
    };
    for (const auto& c : cases) {
        // A fresh document for each case, and a window that lives only for this iteration, so no
        // earlier display size carries over.
        auto doc = std::make_unique<CSkyloomDoc>();
        FixedWindow window(c.width);
        doc->m_pDisplayWnd = &window;
        doc->m_display.cols = c.cols;
        doc->m_display.rows = c.rows;
        doc->m_state.bFullResolution = c.fullRes;
        doc->ComputeDisplaySize();
        EXPECT_EQ(doc->m_display.stepX, c.step) << c.cols << "x" << c.rows;
        EXPECT_EQ(doc->m_display.stepY, c.step);
        EXPECT_EQ(doc->m_displayWidth, c.displayWidth) << c.cols << "x" << c.rows;
        EXPECT_EQ(doc->m_displayHeight, c.displayHeight) << c.cols << "x" << c.rows;
    }
}

TEST(SkyloomDocDisplay, BandRangesFoldEveryChannel) {
    auto doc = std::make_unique<CSkyloomDoc>();
    // Red and green share band 4, so both channels fold into one range: the minimum of 10, 3, 2
    // and 30 is 2 and the maximum is 30. Blue alone gives band 7 the range 5 to 6.
    doc->m_redBand = doc->m_greenBand = 4;
    doc->m_blueBand = 7;
    doc->UpdateRgbBandRange(10.0, 3.0, 5.0);
    doc->UpdateRgbBandRange(2.0, 30.0, 6.0);
    EXPECT_EQ(doc->m_display.minValue[4], 2.0);
    EXPECT_EQ(doc->m_display.maxValue[4], 30.0);
    EXPECT_EQ(doc->m_display.minValue[7], 5.0);
    EXPECT_EQ(doc->m_display.maxValue[7], 6.0);
    doc->UpdateBandRange(-1.0, 7);
    doc->UpdateBandRange(1.0, 500);  // no such band: ignored
    EXPECT_EQ(doc->m_display.minValue[7], -1.0);
}

TEST(SkyloomDocColours, ReadyMadeTablesHoldTheirColours) {
    using platform::RGB;
    // Spot checks along the standard ramp, from black through purple, blue, cyan, green and yellow
    // to red.
    const auto standard = CSkyloomDoc::NewStandardColorTable();
    EXPECT_EQ(standard[0], RGB(0, 0, 0));
    EXPECT_EQ(standard[30], RGB(88, 0, 132));
    EXPECT_EQ(standard[62], RGB(0, 0, 255));
    EXPECT_EQ(standard[111], RGB(0, 255, 255));
    EXPECT_EQ(standard[159], RGB(0, 255, 0));
    EXPECT_EQ(standard[207], RGB(250, 255, 0));
    EXPECT_EQ(standard[255], RGB(255, 0, 0));
    const auto chlorophyll = CSkyloomDoc::NewChlorophyllColorTable();
    EXPECT_EQ(chlorophyll[0], 0u);
    EXPECT_EQ(chlorophyll[1], RGB(255, 250, 250));
    EXPECT_EQ(chlorophyll[129], RGB(216, 191, 216));
    EXPECT_EQ(chlorophyll[130], 0u);
    EXPECT_EQ(chlorophyll[255], 0u);
    const auto random = CSkyloomDoc::NewRandomColorTable();
    for (int i = 0; i < 256; ++i) {
        EXPECT_LT(platform::GetRValue(random[i]), 255u);
        EXPECT_LT(platform::GetBValue(random[i]), 255u);
    }
}

TEST(SkyloomDocOwnership, FactoryObjectsLiveUntilTheDocumentCloses) {
    int alive = 0;
    // The factory runs in every constructor, so each document below starts with one layer list and
    // one Load Tool, both counted in alive.
    CSkyloomDoc::SetOwnedObjectsFactory([&alive](CSkyloomDoc& doc) {
        doc.m_pLayers.adopt(new CLayers(&alive));
        doc.m_pLoadTool.adopt(new CLoadToolDlg(&alive));
    });
    {
        auto doc = std::make_unique<CSkyloomDoc>();
        EXPECT_EQ(alive, 2);
        doc->OnCloseDocument();
        EXPECT_EQ(alive, 0);
        EXPECT_FALSE(doc->m_pLoadTool);
    }
    {
        auto doc = std::make_unique<CSkyloomDoc>();
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);  // a document destroyed without closing frees them too
    // The lambda holds alive by reference. Removing the factory keeps documents made after this
    // test from calling it once alive is gone.
    CSkyloomDoc::SetOwnedObjectsFactory(nullptr);
}

}  // namespace

namespace {

// The rows of a table lie in one zero-filled block: millions of short rows cost their
// samples, not an allocation each.
TEST(RowTableBlock, RowsFollowOneAnotherAndStartAtZero) {
    // Five rows of six floats. Each row starts six samples after the one before, every sample
    // starts at 0, and data() gives the row pointers in order.
    RowTable<float> table;
    ASSERT_TRUE(table.Allocate(5, 6));
    EXPECT_EQ(table.Count(), 5);
    EXPECT_EQ(table.Length(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table[i], table[0] + 6 * i);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(table[i][k], 0.0f);
        // The last sample of each row is written before the next row is checked for zeros, so rows
        // that overlapped would show here.
        table[i][5] = 1.0f;
    }
    float* const* pointers = table.data();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pointers[i], table[i]);
    // Allocating again replaces the table with two zero-filled rows of three.
    ASSERT_TRUE(table.Allocate(2, 3));  // again: the earlier rows are gone
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table[1][2], 0.0f);
    EXPECT_EQ(table.data()[1], table[1]);
    // Forty million rows of one sample: one block, made at once.
    RowTable<std::uint8_t> tall;
    // Forty million one-sample rows in one block: row 39,999,999 lies 39,999,999 bytes after row
    // 0.
    ASSERT_TRUE(tall.Allocate(40'000'000, 1));
    EXPECT_EQ(tall[39'999'999], tall[0] + 39'999'999);
    EXPECT_EQ(tall[39'999'999][0], 0);
    ASSERT_TRUE(tall.Allocate(0, 7));
    EXPECT_TRUE(tall.IsEmpty());
    // A size that cannot even be counted leaves an empty table.
    EXPECT_FALSE(table.Allocate(4, SIZE_MAX / 2));
    // The failed allocation also drops the two rows made before it.
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_FALSE(table.Allocate(-1, 3));
}

}  // namespace
