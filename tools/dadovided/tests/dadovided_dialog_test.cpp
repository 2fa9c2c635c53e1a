// The Dadovided dialog: start with a command-line tail, runs through the band
// selection, the grid and kappa shown, and the messages of its refusals.
#include "tools/dadovided/DadovidedDlg.h"
#include "tools/dadovided/tests/DadovidedFixture.h"

#include "tools/common/ModalRunner.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"
#include "platform/testing/ScreenArea.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>

namespace {

// Works each band selection with the next action; without one it is cancelled.
class ScriptedBands {
public:
    // Installs a modal runner, so each modal dialog the dialog under test opens is passed to this
    // lambda instead of running its own loop. The lambda returns d.result(), so the caller sees
    // accepted or rejected exactly as if a user had closed the dialog.
    ScriptedBands() {
        tools::SetModalRunner([this](QDialog& d) {
            // With nothing queued the dialog is rejected. This is how the tests produce a
            // cancelled band selection: they click the start button without a Choose before it.
            if (m_actions.empty()) {
                d.reject();
            } else {
                // The action is moved out before pop_front so that it survives its removal from
                // the queue. Actions run first in, first out, one for each modal opening.
                auto action = std::move(m_actions.front());
                m_actions.pop_front();
                action(d);
            }
            return d.result();
        });
    }
    // The installed lambda captures this, so the runner must be cleared before the object dies.
    // Otherwise a later modal dialog would call through a dangling pointer.
    ~ScriptedBands() { tools::SetModalRunner(nullptr); }
    // Queues one band-selection action. It selects the given zero-based rows of list "1009", then
    // clicks "1011" and then "1". Each row must exist in the list, because item(r) gives null for
    // an index past its end.
    void Choose(std::initializer_list<int> rows) {
        std::vector<int> chosen(rows);
        m_actions.push_back([chosen](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("1009");
            for (int r : chosen) list->item(r)->setSelected(true);
            d.findChild<QAbstractButton*>("1011")->click();
            d.findChild<QAbstractButton*>("1")->click();
        });
    }

    // Counts the actions not yet used. If the count is unchanged after a click, the band selection
    // never opened.
    std::size_t Left() const { return m_actions.size(); }

private:
    std::deque<std::function<void(QDialog&)>> m_actions;
};

// Copies the text of every column of row r, in column order, so a whole row can be compared in one
// assertion.
std::vector<std::string> Row(const platform::GridControl& g, int r) {
    std::vector<std::string> row;
    for (int c = 0; c < g.cols(); ++c) row.push_back(g.textMatrix(r, c));
    return row;
}

// The id must name a button under w, because findChild returns null when nothing matches.
void Click(QWidget& w, const char* id) { w.findChild<QAbstractButton*>(id)->click(); }

}  // namespace

// One dialog runs a parallelepiped pass, then a minimum-distance pass, then a cancelled pass. Each
// completed run must replace the whole grid and the kappa label, and the cancelled run must change
// neither.
TEST(DadovidedDialog, RunsOfDifferentKindsLeaveNoTrace) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    ScriptedBands bands;
    const std::string path = dir.file("hand set.sam");
    sky::testing::writeFile(path, dadovidedtest::HandFile(0, 0));
    CDadovidedDlg dlg(path);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1002")->text().toStdString(), path);
    // A dialog built from a path starts with kind 0.
    EXPECT_EQ(dlg.m_kind, 0);

    // The choice is queued before the click because the start button opens the band selection
    // modally inside its own click handler.
    bands.Choose({0});
    Click(dlg, "1006");  // parallelepiped
    Click(dlg, "1");
    // The same grid pointer is read after every run, so the dialog reuses one grid object rather
    // than making a new one.
    auto* grid = dlg.Grid();
    ASSERT_EQ(grid->rows(), 5);
    // Producer's accuracy carries a space before "%" while the next two columns carry none; the
    // comparison holds the formats exactly as shown.
    EXPECT_EQ(Row(*grid, 1), (std::vector<std::string>{"A", "1", "0", "0", "2", "3", "33.33 %", "100.00%",
                                                        "33.33%", ""}));
    EXPECT_EQ(grid->rowHeight(2), 400);
    EXPECT_EQ(grid->cellAlignment(1, 3), platform::AlignCenterCenter);
    // The expected colour packs 20 into the lowest byte, 40 into the next and 60 into the third.
    EXPECT_EQ(grid->cellBackColor(2, 9), 20u | (40u << 8) | (60u << 16));
    // The text held by the dialog and the text of label "1019" must stay equal.
    EXPECT_EQ(dlg.KappaShown(), dlg.findChild<QLabel*>("1019")->text().toStdString());

    bands.Choose({0});
    Click(dlg, "1005");  // minimum distance, started with Enter
    // Return on the dialog starts the run just as a click on "1" does.
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(Row(*grid, 1), (std::vector<std::string>{"A", "3", "0", "0", "", "3", "100.00 %", "75.00%",
                                                        "75.00%", ""}));
    // Column 4 is filled by the parallelepiped run but stays empty here, so nothing from the
    // earlier run remains.
    EXPECT_EQ(Row(*grid, 2)[4], "");
    // The "%f" format gives six decimals, so a kappa of 0.72 reads 0.720000.
    EXPECT_EQ(dlg.KappaShown(), "Kappa Coefficient = 0.720000");
    EXPECT_EQ(dlg.findChild<QLabel*>("1019")->text(), "Kappa Coefficient = 0.720000");

    // Cancelled band selection: nothing changes.
    Click(dlg, "1");
    // With no action queued the band selection was rejected, so the earlier kappa stands and no
    // message appears.
    EXPECT_EQ(dlg.KappaShown(), "Kappa Coefficient = 0.720000");
    EXPECT_TRUE(ui.messages.empty());

    // "1017" widens column 3 by 20 and "1018" narrows it by 25. For a width of 900 that gives 920,
    // then 895, which is width - 5.
    const int width = grid->colWidth(3);
    Click(dlg, "1017");
    EXPECT_EQ(grid->colWidth(3), width + 20);
    Click(dlg, "1018");
    EXPECT_EQ(grid->colWidth(3), width - 5);

    // Saves a screenshot only when DADOVIDED_SHOTS names a directory. The short wait lets the
    // shown dialog paint before it is grabbed.
    if (const char* shots = std::getenv("DADOVIDED_SHOTS")) {
        dlg.show();
        QTest::qWait(50);
        dlg.grab().save(QString(shots) + "/dadovided.png");
    }
}

// Each block has its own ScriptedUi, so the messages of one block never appear in the next block's
// checks.
TEST(DadovidedDialog, StartAndRefusals) {
    sky::testing::TempDir dir;
    const std::string path = dir.file("set1.sam");
    sky::testing::writeFile(path, dadovidedtest::HandFile(0, 0));
    {
        sky::testing::ScriptedUi ui;
        // An empty command-line tail reports "File can not be open" at construction and leaves the
        // path box blank.
        CDadovidedDlg dlg("");
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{"File can not be open"}));
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1002")->text(), "");
        Click(dlg, "1");
        EXPECT_EQ(ui.lastText(), "No File Input");
        dlg.findChild<QLineEdit*>("1002")->setText(QString::fromStdString(dir.file("none.sam")));
        Click(dlg, "1");
        EXPECT_EQ(ui.lastText(), "No such File Exists");
        // The detail joins the path with the system's error text.
        EXPECT_EQ(ui.messages.back().detail, dir.file("none.sam") + ": No such file or directory");
        // Answers the next two file dialogs in order. The first browse gets path and the second
        // gets an empty answer, which counts as cancelled.
        ui.answerDialogs({path, ""});
        Click(dlg, "1003");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1002")->text().toStdString(), path);
        EXPECT_EQ(ui.dialogs.back().filter, "Sample files (*.SAM;*.sam)|*.sam; *.SAM||");
        // Cancelling a browse keeps the path chosen before.
        Click(dlg, "1003");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1002")->text().toStdString(), path);
        EXPECT_EQ(dlg.m_path, path);
    }
    {
        // A file that is no sample file is refused once, before any band is offered.
        sky::testing::ScriptedUi ui;
        ScriptedBands bands;
        const std::string text = dir.file("notes.sam");
        // The file holds 100 'x' bytes with two NUL bytes at offsets 16 and 17. It is refused
        // before the band selection, so the queued choice is still unused afterwards.
        sky::testing::writeFile(text, std::string(100, 'x').replace(16, 2, std::string(2, '\0')));
        CDadovidedDlg dlg(text);
        bands.Choose({0});
        Click(dlg, "1");
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{"File is not a sample file"}));
        EXPECT_EQ(ui.messages.back().detail, text + ": it is not a sample file the tools can use");
        EXPECT_EQ(bands.Left(), 1u);  // the band selection never opened
        EXPECT_EQ(dlg.KappaShown(), "");
    }
    {
        sky::testing::ScriptedUi ui;
        // The program's own path contains a space, yet only the sample path after it ends up in
        // m_path, and no message is raised.
        CDadovidedDlg dlg("/opt/Program Files/dadovided.exe " + path);
        EXPECT_EQ(dlg.m_path, path);
        EXPECT_TRUE(ui.messages.empty());
    }
    {
        // A file the reader refuses: its message, the grid cleared.
        sky::testing::ScriptedUi ui;
        ScriptedBands bands;
        fixture::SampleScene scene;
        scene.bands = 1;
        // The scene has one band and a single area carrying class value 255, which the reader
        // refuses.
        sky::testing::writeFile(path, fixture::SampleFileBytes(scene, {fixture::AreaOf(255, "X", {{1}})}));
        CDadovidedDlg dlg(path);
        bands.Choose({0});
        Click(dlg, "1");
        EXPECT_EQ(ui.lastText(), "Sample file has class value 255: 1 to 254 are allowed");
        // A refused run leaves the grid cleared to two rows and the kappa empty.
        EXPECT_EQ(dlg.Grid()->rows(), 2);
        EXPECT_EQ(dlg.KappaShown(), "");
    }
}

// A refused file takes the previous file's results away: the path shown and the
// grid and kappa never name different files.
TEST(DadovidedDialog, ARefusedFileLeavesNoResultsOfAnother) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    ScriptedBands bands;
    const std::string good = dir.file("set1.sam"), other = dir.file("set2.sam");
    sky::testing::writeFile(good, dadovidedtest::HandFile(0, 0));
    sky::testing::writeFile(other, dadovidedtest::HandFile(0, 0));
    // A little-endian TIFF header with its first directory: no sample file at all.
    std::string tiff("II*\0\x08\0\0\0", 8);
    // Pads the header with 200 zero bytes to give a file of 208 bytes.
    tiff += std::string(200, '\0');
    sky::testing::writeFile(dir.file("scene.tif"), tiff);
    // Each case is a different way for a start to be refused, with the message it must show.
    const struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"a TIFF", dir.file("scene.tif"), "File is not a sample file"},
        {"a missing file", dir.file("gone.sam"), "No such File Exists"},
        {"no path", "", "No File Input"},
    };
    CDadovidedDlg dlg(good);
    auto* path = dlg.findChild<QLineEdit*>("1002");
    // Each case first makes a good run, so there are results to lose, then starts with the bad
    // path. After the loop every queued choice has been used by the good runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        path->setText(QString::fromStdString(good));
        bands.Choose({0});
        Click(dlg, "1");
        // ASSERT stops the case at once if the good run did not produce results.
        ASSERT_EQ(dlg.Grid()->rows(), 5);
        ASSERT_EQ(dlg.KappaShown(), "Kappa Coefficient = 0.720000");
        path->setText(QString::fromStdString(c.path));
        Click(dlg, "1");
        EXPECT_EQ(ui.lastText(), c.message);
        // After a refusal the grid is back to two rows, its first data cell is empty, and both the
        // kappa text and its label are empty.
        EXPECT_EQ(dlg.Grid()->rows(), 2);
        EXPECT_EQ(dlg.Grid()->textMatrix(1, 1), "");
        EXPECT_EQ(dlg.KappaShown(), "");
        EXPECT_EQ(dlg.findChild<QLabel*>("1019")->text(), "");
    }
    EXPECT_EQ(bands.Left(), 0u);
    // Browsing to another file clears them too; cancelling its bands shows nothing.
    path->setText(QString::fromStdString(good));
    bands.Choose({0});
    Click(dlg, "1");
    ASSERT_EQ(dlg.KappaShown(), "Kappa Coefficient = 0.720000");
    // A browse alone, with no start, clears the kappa and the grid.
    ui.answerDialogs({other});
    Click(dlg, "1003");
    EXPECT_EQ(path->text().toStdString(), other);
    EXPECT_EQ(dlg.KappaShown(), "");
    EXPECT_EQ(dlg.Grid()->rows(), 2);
}

// The grid shows every column, OVERALL ACCURACY and the colours included, where the
// screen has room for them: the window grows to the grid, frame and all within the
// screen. Only a screen too narrow for them leaves the grid to scroll.
TEST(DadovidedDialog, TheWindowGrowsToShowEveryColumnWhereTheScreenHasRoom) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    ScriptedBands bands;
    fixture::SampleScene scene;
    scene.bands = 1;
    std::vector<fixture::Area> areas;
    // Four areas with class values 1 to 4, each holding one pixel of value 20 × v.
    for (std::uint16_t v = 1; v <= 4; ++v)
        areas.push_back(fixture::AreaOf(v, "CLASS " + std::to_string(v), {{std::uint16_t(20 * v)}}, v));
    const std::string path = dir.file("four.sam");
    sky::testing::writeFile(path, fixture::SampleFileBytes(scene, areas));
    const struct {
        QRect area;
        bool whole;
    } cases[] = {{{0, 0, 1024, 768}, true}, {{0, 0, 1280, 1024}, true}, {{0, 0, 800, 600}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.width());
        // Sets the screen area to c.area for the scope of this case.
        sky::testing::ScreenArea screen(c.area);
        CDadovidedDlg dlg(path);
        // The window starts 100 pixels inside the area, so after growing its frame must still fit.
        dlg.move(c.area.topLeft() + QPoint(100, 100));
        dlg.show();
        bands.Choose({0});
        Click(dlg, "1");
        // Lets the resize and relayout settle before any size is measured.
        QApplication::processEvents();
        ASSERT_EQ(dlg.Grid()->textMatrix(0, 9), "OVERALL ACCURACY");
        // frameRect includes the window frame, not just the client area.
        EXPECT_TRUE(c.area.contains(platform::frameRect(&dlg)));
        QTableWidget* table = dlg.Grid()->table();
        EXPECT_EQ(table->horizontalScrollBar()->isVisible(), !c.whole);
        const int last = dlg.Grid()->cols() - 1;  // the class colours
        // The right edge of the last column must fall within the viewport.
        if (c.whole) EXPECT_LE(table->columnViewportPosition(last) + table->columnWidth(last), table->viewport()->width());
    }
}
