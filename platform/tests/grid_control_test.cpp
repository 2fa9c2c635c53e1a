/*
 * Exercises GridControl, a grid widget built on a QTableWidget whose table() the tests inspect
 * directly. They cover its defaults, cell texts as the size changes, sizes in twips, headings and
 * fitted columns that widen only what is shown, colours, alignments, and the order of mouse and
 * key events. The GridTest fixture shows a 6 x 4 grid and logs every event together with the
 * current row at the moment it fired. That is how the tests tell whether the current cell moved
 * before or after an event. Setters called from code are expected to raise no event at all.
 */
#include "platform/gui/GridControl.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::GridControl;
using platform::RGB;

// A shown grid that writes its events into a log, with the current row at the
// moment each was raised.
class GridTest : public ::testing::Test {
protected:
    // The defaults keep one fixed row and one fixed column, so only rows 1 to 5 and columns 1 to 3
    // can become current.
    void SetUp() override {
        grid.resize(600, 400);
        grid.setRows(6);
        grid.setCols(4);
        // Each argumentless signal is logged as name@row. For example, "down@1" means mouseDown
        // fired while row 1 was still current.
        for (auto [signal, name] : std::vector<std::pair<void (GridControl::*)(), const char*>>{
                 {&GridControl::mouseDown, "down"},
                 {&GridControl::clicked, "click"},
                 {&GridControl::dblClick, "dbl"},
                 {&GridControl::enterCell, "enter"},
                 {&GridControl::selChange, "sel"}})
            QObject::connect(&grid, signal, [this, name = std::string(name)] {
                log.push_back(name + "@" + std::to_string(grid.row()));
            });
        QObject::connect(&grid, &GridControl::keyDown, [this](int key) { keys.push_back(key); });
        grid.show();
        // The window must be exposed before visualItemRect gives usable places to aim the
        // simulated mouse at.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // visualItemRect is in viewport coordinates, which is why press and release send their events
    // to the viewport and not to the table.
    QPoint centre(int row, int col) {
        return grid.table()->visualItemRect(grid.table()->item(row, col)).center();
    }
    QWidget* viewport() { return grid.table()->viewport(); }
    void press(int row, int col, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(viewport(), Qt::LeftButton, mods, centre(row, col));
    }
    void release(int row, int col) { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre(row, col)); }
    void click(int row, int col, Qt::KeyboardModifiers mods = {}) {
        press(row, col, mods);
        release(row, col);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(grid.table(), k, mods); }
    // Returns the current cell and then the far corner of the selection, as {row, col, rowSel,
    // colSel}.
    std::vector<int> selection() { return {grid.row(), grid.col(), grid.rowSel(), grid.colSel()}; }

    GridControl grid;
    std::vector<std::string> log;
    std::vector<int> keys;
};

// A new grid is 2 x 2 with one fixed row and one fixed column, and cell (1, 1) is current. Column
// 0 shows 64 pixels.
TEST(GridControl, StartsAsTheFlexibleGridDoes) {
    GridControl grid;
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.cols(), 2);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.fixedCols(), 1);
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(grid.colWidth(0), GridControl::kDefaultColWidth);
    EXPECT_EQ(grid.rowHeight(1), GridControl::kDefaultRowHeight);
    EXPECT_EQ(grid.table()->columnWidth(0), 64);
}

// Rows 0 to 256 exist, so row 257 and any negative index are rejected, and out-of-range reads give
// "". When the grid is cut down to the fixed row, row 0 becomes current, and growing the grid
// again does not move it back.
TEST(GridControl, TextsFollowTheSize) {
    GridControl grid;
    ASSERT_TRUE(grid.setRows(257));
    ASSERT_TRUE(grid.setCols(5));
    EXPECT_TRUE(grid.setTextMatrix(0, 4, "B"));
    EXPECT_TRUE(grid.setTextMatrix(256, 0, "255"));
    EXPECT_EQ(grid.textMatrix(0, 4), "B");
    EXPECT_EQ(grid.textMatrix(256, 0), "255");
    EXPECT_EQ(grid.textMatrix(1, 1), "");
    struct Bad { int row, col; };
    for (Bad b : {Bad{257, 0}, Bad{0, 5}, Bad{-1, 0}, Bad{0, -1}}) {
        EXPECT_FALSE(grid.setTextMatrix(b.row, b.col, "x")) << b.row << "," << b.col;
        EXPECT_EQ(grid.textMatrix(b.row, b.col), "");
    }
    // Cut to the header row and grown again: the header stays, new rows are empty.
    grid.setTextMatrix(1, 0, "first");
    ASSERT_TRUE(grid.setRows(1));
    EXPECT_EQ(grid.row(), 0);  // only the fixed row is left
    ASSERT_TRUE(grid.setRows(3));
    EXPECT_EQ(grid.textMatrix(0, 4), "B");
    EXPECT_EQ(grid.textMatrix(1, 0), "");
    EXPECT_EQ(grid.row(), 0);  // stays until the user picks a row
    // Fewer rows than fixed rows leaves every row fixed.
    grid.setFixedRows(2);
    // Cutting rows below the fixed count lowers the fixed count to match. Asking for more fixed
    // rows than there are rows fails.
    grid.setRows(1);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_FALSE(grid.setFixedRows(2));
    EXPECT_FALSE(grid.setRows(-1));
    ASSERT_TRUE(grid.setRows(0));
    EXPECT_EQ(grid.row(), -1);
    EXPECT_EQ(grid.rowSel(), -1);
}

// The width reads back in the twips that were set, while the table shows twipsToPixels of it.
// Negative values clamp to 0, and 1440 twips show as 96 pixels.
TEST(GridControl, SizesInTwips) {
    GridControl grid;
    grid.setRows(3);
    grid.setCols(3);
    struct Case { int twips, reads, pixels; };
    for (Case c : {Case{620, 620, 41}, Case{7, 7, 0}, Case{300, 300, 20}, Case{-25, 0, 0}, Case{1440, 1440, 96}}) {
        ASSERT_TRUE(grid.setColWidth(1, c.twips));
        EXPECT_EQ(grid.colWidth(1), c.reads) << c.twips;
        EXPECT_EQ(grid.table()->columnWidth(1), c.pixels) << c.twips;
        ASSERT_TRUE(grid.setRowHeight(2, c.twips));
        EXPECT_EQ(grid.rowHeight(2), c.reads) << c.twips;
        EXPECT_EQ(grid.table()->rowHeight(2), c.pixels) << c.twips;
    }
    // Widened and narrowed as the "<+>" and "<->" buttons do.
    grid.setColWidth(0, 900);
    // Twips are kept without rounding through pixels: 900 + 20 - 25 = 895.
    grid.setColWidth(0, grid.colWidth(0) + 20);
    grid.setColWidth(0, grid.colWidth(0) - 25);
    EXPECT_EQ(grid.colWidth(0), 895);
    EXPECT_FALSE(grid.setColWidth(3, 100));
    EXPECT_FALSE(grid.setRowHeight(-1, 100));
    EXPECT_EQ(grid.colWidth(3), 0);
}

// Text in a fixed row, or in a fixed column, widens the shown column beyond the text's advance.
// colWidth still reads the width that was set. Text in an ordinary cell widens nothing.
TEST(GridControl, ColumnsShowTheirHeadingsWhole) {
    GridControl grid;
    grid.setRows(4);
    grid.setCols(4);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    const QFontMetrics fm(grid.table()->font());
    struct Case { int row, col, twips; const char* text; bool widens; };
    const Case cases[] = {
        {0, 1, 600, "THRESHHOLD", true},   // a heading wider than the column
        {0, 2, 600, "SS ACCURACY", true},
        {2, 0, 150, "12", true},           // a row label in a fixed column
        {2, 3, 150, "1234567", false},     // an ordinary cell keeps the width set
    };
    for (const auto& c : cases) {
        grid.setColWidth(c.col, c.twips);
        grid.setTextMatrix(c.row, c.col, c.text);
        EXPECT_EQ(grid.colWidth(c.col), c.twips) << c.text;  // what was set reads back
        const int shown = grid.table()->columnWidth(c.col);
        if (c.widens)
            EXPECT_GT(shown, fm.horizontalAdvance(c.text)) << c.text;
        else
            EXPECT_EQ(shown, platform::twipsToPixels(c.twips)) << c.text;
    }
    // A hidden column stays hidden; a wide one is not narrowed.
    grid.setColWidth(1, 0);
    EXPECT_EQ(grid.table()->columnWidth(1), 0);
    grid.setColWidth(2, 6000);
    EXPECT_EQ(grid.table()->columnWidth(2), platform::twipsToPixels(6000));
    // Headings given before the rows are fixed count once they are.
    GridControl later;
    later.setFixedRows(0);
    later.setColWidth(1, 300);
    later.setTextMatrix(0, 1, "THRESHHOLD");
    EXPECT_EQ(later.table()->columnWidth(1), platform::twipsToPixels(300));
    later.setFixedRows(1);
    EXPECT_GT(later.table()->columnWidth(1), fm.horizontalAdvance("THRESHHOLD"));
}

// A column asked to fit its texts shows every value whole, sign and all; the others
// keep the width set.
TEST(GridControl, ColumnsThatFitTheirTextsShowValuesWhole) {
    GridControl grid;
    grid.setRows(3);
    grid.setCols(3);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    const QFontMetrics fm(grid.table()->font());
    for (int c = 0; c < 3; ++c) grid.setColWidth(c, 600);
    // Column 3 does not exist in a 3-column grid, so setting it fails.
    EXPECT_TRUE(grid.setColFitsText(1, true));
    EXPECT_TRUE(grid.setColFitsText(2, true));
    EXPECT_FALSE(grid.setColFitsText(3, true));
    grid.setTextMatrix(1, 0, "-0.179104");
    grid.setTextMatrix(1, 1, "-0.179104");
    grid.setTextMatrix(1, 2, "7");  // narrower than the width set: kept as set
    EXPECT_EQ(grid.table()->columnWidth(0), platform::twipsToPixels(600));
    EXPECT_GT(grid.table()->columnWidth(1), fm.horizontalAdvance("-0.179104"));
    EXPECT_EQ(grid.table()->columnWidth(2), platform::twipsToPixels(600));
    EXPECT_EQ(grid.colWidth(1), 600);  // what was set reads back
    // Texts already there count once the column fits them.
    grid.setColFitsText(0, true);
    EXPECT_GT(grid.table()->columnWidth(0), fm.horizontalAdvance("-0.179104"));
}

// A grid given its content size shows every row and column, headings widened included,
// without a scroll bar; a pixel less and it scrolls.
TEST(GridControl, TheContentSizeShowsEveryCellWithoutScrolling) {
    GridControl grid;
    grid.setRows(5);
    grid.setCols(6);
    grid.setTextMatrix(0, 4, "OVERALL ACCURACY");
    for (int r = 0; r < 5; ++r) grid.setRowHeight(r, 400);
    grid.setColWidth(2, 1500);
    grid.show();
    // The grid is tried at exactly its content size, and then one pixel short in width or in
    // height.
    for (const QSize less : {QSize(0, 0), QSize(1, 0), QSize(0, 1)}) {
        grid.resize(grid.contentSize() - less);
        QApplication::processEvents();
        // Where one scroll bar is needed it takes room from the other way too.
        const bool cut = less != QSize(0, 0);
        EXPECT_EQ(grid.table()->horizontalScrollBar()->isVisible(), cut) << less.width() << "," << less.height();
        EXPECT_EQ(grid.table()->verticalScrollBar()->isVisible(), cut) << less.width() << "," << less.height();
    }
}

// The cell's own colours survive a new grid colour. Fixed cells read backColorFixed, and a cell
// outside the grid reads 0.
TEST(GridControl, ColoursShowAsSet) {
    GridControl grid;
    grid.setRows(4);
    grid.setCols(3);
    grid.setColWidth(1, 600);
    grid.setBackColor(RGB(215, 215, 215));
    grid.setCellBackColor(2, 1, RGB(250, 150, 150));
    grid.setCellBackColor(3, 2, RGB(1, 1, 1));
    grid.setBackColor(RGB(215, 215, 215));  // own colours survive a new grid colour
    EXPECT_EQ(grid.cellBackColor(2, 1), RGB(250, 150, 150));
    EXPECT_EQ(grid.cellBackColor(3, 2), RGB(1, 1, 1));
    EXPECT_EQ(grid.cellBackColor(1, 1), RGB(215, 215, 215));
    EXPECT_EQ(grid.cellBackColor(0, 1), grid.backColorFixed());
    EXPECT_EQ(grid.cellBackColor(9, 9), 0u);
    EXPECT_FALSE(grid.setCellBackColor(4, 0, RGB(1, 2, 3)));

    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setRow(1);  // keep the coloured cells out of the focus frame
    QImage shot = grid.grab().toImage();
    auto pixelAt = [&](int row, int col) {
        QRect r = grid.table()->visualItemRect(grid.table()->item(row, col));
        // The sample is taken a quarter of the cell's width right of its centre, likely away from
        // text. It is scaled by devicePixelRatio, since the grab is in device pixels.
        QPoint p = grid.table()->viewport()->mapTo(&grid, r.center() + QPoint(r.width() / 4, 0));
        return shot.pixelColor(p * shot.devicePixelRatio());
    };
    EXPECT_EQ(pixelAt(2, 1), QColor(250, 150, 150));  // red in the low byte
    EXPECT_EQ(pixelAt(3, 2), QColor(1, 1, 1));
    EXPECT_EQ(pixelAt(0, 1), QColor(212, 208, 200));
    EXPECT_EQ(pixelAt(3, 1), QColor(215, 215, 215));

    grid.setTextMatrix(2, 1, "x");
    // clearCells drops the texts and each cell's own colour but keeps the column widths.
    grid.clearCells();
    EXPECT_EQ(grid.textMatrix(2, 1), "");
    EXPECT_EQ(grid.cellBackColor(2, 1), RGB(215, 215, 215));
    EXPECT_EQ(grid.colWidth(1), 600);
}

TEST(GridControl, Alignments) {
    GridControl grid;
    grid.setRows(3);
    grid.setCols(3);
    grid.setTextMatrix(1, 1, "12.5");
    grid.setTextMatrix(2, 1, "Water");
    grid.setTextMatrix(0, 1, "Name");
    auto qt = [&](int r, int c) { return Qt::Alignment(grid.table()->item(r, c)->textAlignment()); };
    // Under the general alignment, numeric text goes right and other text goes left. The heading
    // reads as left-centre.
    EXPECT_EQ(qt(1, 1), Qt::AlignRight | Qt::AlignVCenter);  // general: numbers right
    EXPECT_EQ(qt(2, 1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(grid.cellAlignment(0, 1), platform::AlignLeftCenter);

    ASSERT_TRUE(grid.setCellAlignment(2, 2, platform::AlignLeftCenter));
    // A column alignment replaces the own alignment of the column's non-fixed cells. A cell
    // alignment set afterwards overrides the column's again.
    ASSERT_TRUE(grid.setColAlignment(2, platform::AlignCenterCenter));  // drops the cell's own
    EXPECT_EQ(grid.cellAlignment(2, 2), platform::AlignCenterCenter);
    EXPECT_EQ(grid.cellAlignment(0, 2), platform::AlignLeftCenter);  // fixed cells keep theirs
    ASSERT_TRUE(grid.setCellAlignment(1, 2, platform::AlignCenterTop));
    EXPECT_EQ(qt(1, 2), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(qt(2, 2), Qt::AlignHCenter | Qt::AlignVCenter);
    // 10 is not an accepted alignment value, and column 3 does not exist.
    EXPECT_FALSE(grid.setCellAlignment(1, 1, 10));
    EXPECT_FALSE(grid.setColAlignment(3, 4));
}

TEST_F(GridTest, ClickMovesTheCurrentCellAfterMouseDown) {
    click(3, 2);
    // mouseDown fires before the current cell moves. enterCell, selChange and click follow in that
    // order with the new row. A click on the cell already current raises no enterCell.
    EXPECT_EQ(log, std::vector<std::string>({"down@1", "enter@3", "sel@3", "click@3"}));
    EXPECT_EQ(selection(), std::vector<int>({3, 2, 3, 2}));
    EXPECT_EQ(grid.mouseRow(), 3);
    EXPECT_EQ(grid.mouseCol(), 2);
    log.clear();
    click(3, 2);  // the same cell again: no new cell, but a selection event
    EXPECT_EQ(log, std::vector<std::string>({"down@3", "sel@3", "click@3"}));
}

// Nothing fires while dragging. On release selChange fires once, and no click fires because press
// and release fell on different cells. Rows 1 to 4 times columns 1 to 2 make 8 selected items.
TEST_F(GridTest, DragAndShiftSelectARange) {
    press(1, 1);
    QTest::mouseMove(viewport(), centre(2, 1));
    QTest::mouseMove(viewport(), centre(4, 2));
    EXPECT_EQ(log, std::vector<std::string>({"down@1"}));  // nothing while dragging
    release(4, 2);
    EXPECT_EQ(selection(), std::vector<int>({1, 1, 4, 2}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "sel@1"), 1);  // once, on release
    EXPECT_EQ(std::count(log.begin(), log.end(), "click@1"), 0);
    EXPECT_EQ(grid.table()->selectedItems().size(), 8);

    // Shift extends the selection from the current cell (1, 1), which stays current.
    click(5, 1, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::vector<int>({1, 1, 5, 1}));
    click(2, 3);
    EXPECT_EQ(selection(), std::vector<int>({2, 3, 2, 3}));
    EXPECT_TRUE(grid.table()->selectedItems().isEmpty());  // one cell: focus frame only
}

// A click on a fixed cell raises only down and click and leaves the current cell at (2, 1).
// mouseRow and mouseCol still report the fixed cell.
TEST_F(GridTest, FixedCellsAreClickedButNotEntered) {
    grid.setRow(2);
    click(0, 2);
    click(3, 0);
    EXPECT_EQ(log, std::vector<std::string>({"down@2", "click@2", "down@2", "click@2"}));
    EXPECT_EQ(selection(), std::vector<int>({2, 1, 2, 1}));
    EXPECT_EQ(grid.mouseRow(), 3);
    EXPECT_EQ(grid.mouseCol(), 0);
}

TEST_F(GridTest, DoubleClickFollowsTheFirstClick) {
    click(4, 3);
    log.clear();
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, centre(4, 3));
    // Once the first click has made the cell current, a double click raises one dblClick and no
    // further enterCell.
    EXPECT_EQ(std::count(log.begin(), log.end(), "dbl@4"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "enter@4"), 0);
}

// Arrow keys stop at row 1 and column 1. Shift with an arrow moves rowSel or colSel only, and a
// plain arrow collapses the selection. Only the two keys that actually moved into row 1 raised
// selChange, so keys that hit the edge, and Delete, raised none. Delete still reaches keyDown.
TEST_F(GridTest, ArrowsMoveAndExtendButStayOffFixedCells) {
    grid.setRow(1);
    grid.setCol(1);
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    EXPECT_EQ(selection(), std::vector<int>({2, 2, 2, 2}));
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::vector<int>({2, 2, 4, 2}));
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);  // row 0 is fixed
    key(Qt::Key_Left);
    key(Qt::Key_Left);  // column 0 is fixed
    EXPECT_EQ(selection(), std::vector<int>({1, 1, 1, 1}));
    key(Qt::Key_Delete);
    EXPECT_EQ(keys.back(), int(Qt::Key_Delete));
    EXPECT_EQ(std::count(log.begin(), log.end(), "sel@1"), 2);
}

TEST_F(GridTest, SettingFromCodeRaisesNoEvent) {
    grid.setRow(3);
    grid.setCol(2);
    grid.setRowSel(5);
    grid.setColSel(3);
    EXPECT_EQ(selection(), std::vector<int>({3, 2, 5, 3}));
    grid.setTextMatrix(1, 1, "a");
    grid.setRows(8);
    grid.removeItem(2);
    grid.clearCells();
    EXPECT_TRUE(log.empty());
    // setRow alone collapses rowSel and colSel onto the new current cell.
    grid.setRow(4);  // collapses the selection
    EXPECT_EQ(selection(), std::vector<int>({4, 2, 4, 2}));
}

// Rows below a removed row move up together with their texts, heights and colours. Removing the
// current last row makes the new last row current.
TEST_F(GridTest, RemovingRows) {
    for (int r = 0; r < grid.rows(); ++r) grid.setTextMatrix(r, 1, std::to_string(r));
    grid.setRowHeight(3, 500);
    grid.setCellBackColor(3, 1, RGB(9, 9, 9));
    EXPECT_FALSE(grid.removeItem(0));  // fixed
    EXPECT_FALSE(grid.removeItem(6));
    ASSERT_TRUE(grid.removeItem(2));
    EXPECT_EQ(grid.rows(), 5);
    EXPECT_EQ(grid.textMatrix(2, 1), "3");
    EXPECT_EQ(grid.rowHeight(2), 500);
    EXPECT_EQ(grid.cellBackColor(2, 1), RGB(9, 9, 9));
    grid.setRow(4);
    ASSERT_TRUE(grid.removeItem(4));
    EXPECT_EQ(grid.row(), 3);
}

}  // namespace
