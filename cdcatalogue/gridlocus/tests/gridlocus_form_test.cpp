/*
 * Builds the Gridlocus window over sheet databases made by the fixtures and checks what Get Info
 * puts in its three grids, and which messages it raises. Window makes the database file in a
 * temporary directory before constructing the form, so the form opens a file that already exists;
 * its ScriptedUi collects every message. Extents are typed key by key, as a user would, and then
 * GetData_Click is called directly. The grid readers walk the cells in the order the form fills
 * them, so a misplaced or skipped name shows as a wrong list.
 */
#include "cdcatalogue/core/tests/SheetFixtures.h"
#include "cdcatalogue/gridlocus/Dms2DdForm.h"
#include "cdcatalogue/gridlocus/ExtentEdit.h"
#include "cdcatalogue/gridlocus/GridlocusForm.h"
#include "platform/gui/GridControl.h"
#include "platform/testing/ScriptedUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using gridlocus::GridlocusForm;
using platform::GridControl;
using sheetfixtures::Row;
using Texts = std::vector<std::string>;

// Types over the box's text; an empty text is typed as Backspace over all of it.
void type(QLineEdit* box, const char* text) {
    // Selecting everything first makes the typed keys replace the old text instead of appending to
    // it.
    box->selectAll();
    if (*text) QTest::keyClicks(box, text);
    else QTest::keyClick(box, Qt::Key_Backspace);
}

void typeExtent(GridlocusForm& form, const char* blLat, const char* trLat, const char* blLon, const char* trLon) {
    type(form.blLat(), blLat);
    type(form.trLat(), trLat);
    type(form.blLon(), blLon);
    type(form.trLon(), trLon);
}

// Non-empty names in the order the grid was filled: down the columns of a sheet grid,
// along the rows of the states grid.
Texts sheetNames(const GridControl* grid) {
    Texts names;
    // Goes column by column and skips the fixed row 0, so column 0's rows 1 to 10 come before
    // anything in column 1.
    for (int c = 0; c < grid->cols(); ++c)
        for (int r = 1; r < grid->rows(); ++r)
            if (!grid->textMatrix(r, c).empty()) names.push_back(grid->textMatrix(r, c));
    return names;
}

Texts stateNames(const GridControl* grid) {
    Texts names;
    // Goes row by row below the fixed row, matching the state grid's five names a row.
    for (int r = 1; r < grid->rows(); ++r)
        for (int c = 0; c < grid->cols(); ++c)
            if (!grid->textMatrix(r, c).empty()) names.push_back(grid->textMatrix(r, c));
    return names;
}

std::vector<int> colWidths(const GridControl* grid) {
    std::vector<int> widths;
    for (int c = 0; c < grid->cols(); ++c) widths.push_back(grid->colWidth(c));
    return widths;
}

std::vector<int> rowHeights(const GridControl* grid) {
    std::vector<int> heights;
    for (int r = 0; r < grid->rows(); ++r) heights.push_back(grid->rowHeight(r));
    return heights;
}

struct Window {
    // The database is made before the form so that the form's constructor finds it. A failed
    // fixture is reported, but construction still runs.
    explicit Window(const std::string& rowsSql) {
        std::string error;
        made = sheetfixtures::makeSheetDb(path, rowsSql, &error);
        EXPECT_TRUE(made) << error;
        form = std::make_unique<GridlocusForm>(path);
    }
    // Declared first, so it is destroyed last, after the form and the path that refer to the file
    // inside it.
    sky::testing::TempDir dir;
    std::string path = dir.file("Gridlocus.db");
    bool made = false;
    sky::testing::ScriptedUi ui;
    std::unique_ptr<GridlocusForm> form;
};

TEST(GridlocusWindow, LoadSetsBoxesAndGrids) {
    Window w(sheetfixtures::gridSql());
    const GridlocusForm& f = *w.form;
    EXPECT_TRUE(w.ui.messages.empty());
    EXPECT_EQ(f.size(), QSize(505, 547));  // 537 and a margin under the buttons
    for (const char* name : {"Command1", "GetData", "Exit"}) {
        const QWidget* button = f.findChild<QWidget*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_LE(button->geometry().bottom() + 8, f.height()) << name << " is not cut at the window's bottom";
    }
    for (auto* box : {f.blLat(), f.trLat(), f.blLon(), f.trLon()}) {
        EXPECT_EQ(box->text(), "0");
        EXPECT_EQ(box->maxLength(), 10);  // "-180.12345", a degree to five decimals
    }
    EXPECT_EQ(f.stateGrid()->rows(), 3);
    EXPECT_EQ(f.stateGrid()->cols(), 5);
    EXPECT_EQ(f.stateGrid()->fixedRows(), 1);
    EXPECT_EQ(f.stateGrid()->fixedCols(), 0);
    // 80 is the fixed row's height, and each of the five state columns is 1440 twips wide.
    EXPECT_EQ(f.stateGrid()->rowHeight(0), 80);
    EXPECT_EQ(colWidths(f.stateGrid()), std::vector<int>(5, 1440));
    for (auto* grid : {f.soi250Grid(), f.soi50Grid()}) {
        EXPECT_EQ(grid->rows(), 11);
        EXPECT_EQ(grid->cols(), 1);
        EXPECT_EQ(grid->fixedRows(), 1);
        EXPECT_EQ(grid->fixedCols(), 0);
        // Eleven rows: the fixed row plus ten sheet rows.
        std::vector<int> heights(11, 350);
        heights[0] = 80;
        EXPECT_EQ(rowHeights(grid), heights);
    }
}

TEST(GridlocusWindow, GetInfoListsWhatOverlapsTheShrunkExtent) {
    Window w(sheetfixtures::gridSql());
    // queryExtent shrinks 20..21 by 78..79 to 20.01..20.99 by 78.01..78.99 before any table is
    // asked.
    typeExtent(*w.form, "20", "21", "78", "79");
    w.form->GetData_Click();
    EXPECT_EQ(stateNames(w.form->stateGrid()), Texts{"Eastmark"});
    EXPECT_EQ(sheetNames(w.form->soi250Grid()), Texts{"S20-78"});
    EXPECT_EQ(w.form->soi250Grid()->colWidth(0), 650);
    EXPECT_TRUE(sheetNames(w.form->soi50Grid()).empty());
    // No 1:50,000 sheet lies in that band, so the only message is the 50,000 no-rows text.
    EXPECT_EQ(w.ui.texts(), Texts{gridlocus::kNo50Sheets});

    typeExtent(*w.form, "20", "21", "76", "77");
    w.form->GetData_Click();
    EXPECT_EQ(stateNames(w.form->stateGrid()), Texts{"Westmark"});
    EXPECT_EQ(sheetNames(w.form->soi250Grid()), Texts{"S20-76"});
    const Texts fifty = sheetNames(w.form->soi50Grid());
    // With sixteen names, the tenth ends column 0 at row 10 and the eleventh starts column 1 at
    // row 1.
    ASSERT_EQ(fifty.size(), 16u);
    EXPECT_EQ(w.form->soi50Grid()->textMatrix(10, 0), "S20-76/10");
    EXPECT_EQ(w.form->soi50Grid()->textMatrix(1, 1), "S20-76/11");
    // Still one message, the one from the first Get Info, because this one found rows in every
    // table.
    EXPECT_EQ(w.ui.messages.size(), 1u);

    // South above north: the 1:50,000 sheets straddling the band.
    typeExtent(*w.form, "20.5", "20.51", "76", "77");
    w.form->GetData_Click();
    EXPECT_EQ(sheetNames(w.form->soi50Grid()), (Texts{"S20-76/9", "S20-76/10", "S20-76/11", "S20-76/12"}));
}

TEST(GridlocusWindow, GridsGrowWithTheAnswerAndNeverShrink) {
    struct Case {
        int sheets, states;
        int cols;
        std::vector<int> widths;  // twips of the sheet grid's columns
        int rows;
        std::vector<int> heights;  // twips of the states grid's rows
    };
    // Worked row for 25 sheets: round(3.5) = 4 columns, with columns 0 to 2 widened to 650 and
    // column 3 keeping its width. For 11 states, 11 / 5 + 2 = 4.2 gives 4 rows. With 3 states only
    // row 1 is heightened, so row 2 keeps 255.
    const Case cases[] = {
        {10, 5, 1, {650}, 3, {80, 350, 350}},
        {11, 6, 2, {650, 650}, 3, {80, 350, 350}},
        {15, 3, 2, {650, 650}, 3, {80, 350, 255}},
        {25, 11, 4, {650, 650, 650, 960}, 4, {80, 350, 350, 350}},
    };
    for (const auto& c : cases) {
        using sheetfixtures::insertSql;
        using sheetfixtures::strip;
        Window w(insertSql("states", strip("T", c.states)) + insertSql("soi250", strip("S", c.sheets)) +
                 insertSql("soi50", strip("Q", c.sheets)));
        typeExtent(*w.form, "30", "31", "60", "67");
        w.form->GetData_Click();
        EXPECT_TRUE(w.ui.messages.empty()) << c.sheets;
        const GridControl* sheets = w.form->soi250Grid();
        EXPECT_EQ(sheets->cols(), c.cols) << c.sheets;
        EXPECT_EQ(colWidths(sheets), c.widths) << c.sheets;
        EXPECT_EQ(sheetNames(w.form->soi50Grid()).size(), std::size_t(c.sheets));
        EXPECT_EQ(w.form->soi50Grid()->cols(), c.cols);
        const Texts names = sheetNames(sheets);
        ASSERT_EQ(names.size(), std::size_t(c.sheets));
        // The tenth name ends column 0 and the eleventh starts column 1, the placement sheetCell
        // gives.
        EXPECT_EQ(sheets->textMatrix(10, 0), "S10") << c.sheets;
        if (c.sheets > 10) EXPECT_EQ(sheets->textMatrix(1, 1), "S11") << c.sheets;
        const GridControl* states = w.form->stateGrid();
        EXPECT_EQ(states->rows(), c.rows) << c.states;
        EXPECT_EQ(rowHeights(states), c.heights) << c.states;
        EXPECT_EQ(stateNames(states).size(), std::size_t(c.states));
        // The sixth state starts the second row of names.
        if (c.states > 5) EXPECT_EQ(states->textMatrix(2, 0), "T6");
    }
}

TEST(GridlocusWindow, ASmallerAnswerLeavesTheGridsAsLarge) {
    using sheetfixtures::insertSql;
    auto small = sheetfixtures::strip("N", 3);
    for (auto& r : small) r.trlat += 10, r.bllat += 10;  // 40..41 N
    Window w(insertSql("states", sheetfixtures::strip("T", 12)) + insertSql("soi250", sheetfixtures::strip("S", 25)) +
             insertSql("states", small) + insertSql("soi250", small) + insertSql("soi50", small));
    typeExtent(*w.form, "30", "31", "60", "67");
    w.form->GetData_Click();
    typeExtent(*w.form, "40", "41", "60", "67");
    w.form->GetData_Click();
    // The first answer of 25 sheets and 12 states raised the grids to 4 columns and 4 rows. The
    // second answer's three names leave those counts as they are and fill only the leading cells.
    EXPECT_EQ(w.form->soi250Grid()->cols(), 4);
    EXPECT_EQ(sheetNames(w.form->soi250Grid()), (Texts{"N1", "N2", "N3"}));
    EXPECT_EQ(w.form->stateGrid()->rows(), 4);
    EXPECT_EQ(stateNames(w.form->stateGrid()), (Texts{"N1", "N2", "N3"}));
    // The one message comes from the first Get Info, whose extent had no soi50 rows. The second
    // Get Info finds the three lifted rows there.
    EXPECT_EQ(w.ui.texts(), Texts{gridlocus::kNo50Sheets});
}

// An extent with nothing in any table is one problem: one message names the tables.
TEST(GridlocusWindow, EmptyTablesAreReportedInQueryOrderInOneMessage) {
    Window w("");
    typeExtent(*w.form, "20", "21", "78", "79");
    w.form->GetData_Click();
    EXPECT_EQ(w.ui.texts(), (Texts{"Lat Long Extents are not available in DataBase for States\n"
                                   " Lat Long Extents are not available in DataBase for 250,000 Sheets\n"
                                   " Lat Long Extents are not available in DataBase for 50,000 Sheets"}));
    // The message carries the application's caption rather than one of its own.
    EXPECT_EQ(w.ui.messages[0].caption, platform::applicationCaption());
}

TEST(GridlocusWindow, MissingDatabaseIsReportedAndNeverCreated) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    const std::string path = dir.file("Gridlocus.db");
    // Constructed directly instead of through Window, so no database file is made at the path.
    GridlocusForm form(path);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The open failure names the path it tried.
    EXPECT_NE(ui.messages[0].text.find(path), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(form.blLat()->text() == "0");
    typeExtent(form, "20", "21", "78", "79");
    form.GetData_Click();
    // The states query reports; the failing sheet query ends the sequence silently.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, gridlocus::kDatabaseMissing);
    // An empty directory shows that opening the missing file did not create it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(GridlocusWindow, AMissingSheetTableEndsTheQueriesWithoutAWord) {
    sky::testing::TempDir dir;
    {
        cdcatalogue::Database db;
        // Opened read-write here only to build a database that has states and soi50 tables but no
        // soi250 table.
        ASSERT_TRUE(db.open(dir.file("g.db"), cdcatalogue::OpenMode::ReadWriteCreate));
        ASSERT_TRUE(db.execute("CREATE TABLE states (NAME, TRLAT, TRLON, BLLAT, BLLON);"
                               "CREATE TABLE soi50 (NAME, TRLAT, TRLON, BLLAT, BLLON);"
                               "INSERT INTO states VALUES ('A', 21, 79, 20, 78), (NULL, 21, 79, 20, 78), ('C', 21, 79, 20, 78);"
                               "INSERT INTO soi50 VALUES ('Q', 21, 79, 20, 78);"));
    }
    sky::testing::ScriptedUi ui;
    GridlocusForm form(dir.file("g.db"));
    typeExtent(form, "20", "21", "78", "79");
    form.GetData_Click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(stateNames(form.stateGrid()), Texts{"A"});  // the filling stops at the nameless row
    EXPECT_TRUE(sheetNames(form.soi50Grid()).empty());    // never asked
}

// A refused extent stops before any query and takes the answer of the one before
// away with it, so that no list stands beside an extent it does not belong to.
TEST(GridlocusWindow, ChecksStopBeforeAnyQueryAndClearTheGrids) {
    struct Case {
        const char *blLat, *trLat, *blLon, *trLon;
        const char* message;
        const char* bottomLeftAfter[2];  // BLLAT, BLLON
    };
    const Case cases[] = {
        {"", "21", "78", "79", "Extents Are Not Proper", {"", "78"}},
        {"20", ".", "78", "79", "Extents Are Not Proper", {"20", "78"}},
        {"20", "21", "-", "79", "Extents Are Not Proper", {"20", "-"}},
        // What was typed stays to be put right.
        {"21", "20", "79", "78", "Lattitude Extents Are Not Proper", {"21", "79"}},
        {"20", "20", "78", "79", "Lattitude Extents Are Not Proper", {"20", "78"}},
        {"20", "21", "79", "78", "Longitude Extents Are Not Proper", {"20", "79"}},
        {"-12.5", "-13", "77.125", "78", "Lattitude Extents Are Not Proper", {"-12.5", "77.125"}},
    };
    for (const auto& c : cases) {
        Window w(sheetfixtures::gridSql());
        // A successful Get Info fills the grids first, so their emptiness afterwards shows that
        // the refusal cleared them.
        typeExtent(*w.form, "20", "21", "78", "79");
        w.form->GetData_Click();
        // Clearing here leaves only the refusal's message to compare.
        w.ui.messages.clear();
        typeExtent(*w.form, c.blLat, c.trLat, c.blLon, c.trLon);
        w.form->GetData_Click();
        EXPECT_EQ(w.ui.texts(), Texts{c.message}) << c.message;
        // The typed bottom-left texts stay in the boxes, including texts such as "" and "-" that
        // could not be read as numbers.
        EXPECT_EQ(w.form->blLat()->text().toStdString(), c.bottomLeftAfter[0]) << c.message;
        EXPECT_EQ(w.form->blLon()->text().toStdString(), c.bottomLeftAfter[1]) << c.message;
        EXPECT_TRUE(sheetNames(w.form->soi250Grid()).empty()) << c.message;
        EXPECT_TRUE(sheetNames(w.form->soi50Grid()).empty()) << c.message;
        EXPECT_TRUE(stateNames(w.form->stateGrid()).empty()) << c.message;
    }
}

TEST(GridlocusWindow, ConverterOpensOnceAndAfreshAfterClosing) {
    Window w(sheetfixtures::gridSql());
    // A second click while the converter exists returns the same window, so the "12" typed into it
    // survives.
    w.form->Command1_Click();
    QPointer<gridlocus::Dms2DdForm> first = w.form->converter();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    first->dg()->setText("12");
    w.form->Command1_Click();
    EXPECT_EQ(w.form->converter(), first.data());
    first->close();
    // Closing schedules the converter's deletion, which runs only when posted DeferredDelete
    // events are sent; after that the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    w.form->Command1_Click();
    ASSERT_TRUE(w.form->converter());
    // A new converter starts from its loaded zeros, not from the "12" typed into the old one.
    EXPECT_EQ(w.form->converter()->dg()->text(), "0");

    QPointer<gridlocus::Dms2DdForm> second = w.form->converter();
    w.form->show();
    // Exit hides the main window and takes the open converter with it once the deferred deletes
    // run.
    w.form->Exit_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_FALSE(second);
}

}  // namespace
