// Razaradurova's statistics: the grids of a one-class four-band file, the click
// details, the report's bytes and its file name.
#include "tools/razaradurova/StatisticsDlg.h"

#include "tools/common/ModalRunner.h"

#include "classifier/core/tests/SampleFixture.h"
#include "platform/gui/GridControl.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAbstractButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

namespace {

// One class "FOREST" (value 5, colour 10/20/30) in four bands, over two records.
// Band 1: 10, 20, 30 (mean 20, sd 8.16, var 100); band 2: 1, 2, 3; band 3: 7, 7, 7;
// band 4: 30, 20, 10.
std::string OneClassFile() {
    fixture::SampleScene scene;
    scene.bands = 4;
    auto a = fixture::AreaOf(5, "FOREST", {{10, 1, 7, 30}, {20, 2, 7, 20}});
    auto b = fixture::AreaOf(5, "FOREST", {{30, 3, 7, 10}}, 4, 2);
    a.red = b.red = 10;
    a.green = b.green = 20;
    a.blue = b.blue = 30;
    return fixture::SampleFileBytes(scene, {a, b});
}

std::vector<std::string> Row(const platform::GridControl& g, int r) {
    std::vector<std::string> row;
    for (int c = 0; c < g.cols(); ++c) row.push_back(g.textMatrix(r, c));
    return row;
}

void ClickCell(platform::GridControl& g, int r, int c) {
    QTableWidget* t = g.table();
    const QPoint at = t->visualItemRect(t->item(r, c)).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// The dialog is built straight from a sample file whose name holds a space, and a clean load must
// raise no message.
TEST(RazaradurovaStatistics, GridsOfAOneClassFourBandFileAndTheClickDetails) {
    TempDir dir;
    ScriptedUi ui;
    const std::string path = dir.file("forest set.sam");
    sky::testing::writeFile(path, OneClassFile());
    CStatisticsDlg dlg(path);
    EXPECT_TRUE(ui.messages.empty());
    // Grids 1000, 1001 and 1002 are the sites, band statistics and covariance grids that the rest
    // of the test reads and clicks.
    auto& sites = *dlg.Grid(1000);
    auto& bands = *dlg.Grid(1001);
    auto& cov = *dlg.Grid(1002);
    ASSERT_EQ(sites.rows(), 2);
    EXPECT_EQ(Row(sites, 0), (std::vector<std::string>{"Sr No", "Value", "Name", "Points", ""}));
    EXPECT_EQ(Row(sites, 1), (std::vector<std::string>{"1", "5", "FOREST", "3", ""}));
    // The colour packs red into the low byte: 10 + 20·256 + 30·65536 = 1971210.
    EXPECT_EQ(sites.cellBackColor(1, 4), 10u | (20u << 8) | (30u << 16));
    EXPECT_EQ(sites.cellAlignment(1, 2), platform::AlignLeftCenter);
    EXPECT_EQ(sites.colWidth(2), 1570);
    // Five rows and columns are one heading plus one for each of the four bands.
    EXPECT_EQ(bands.rows(), 5);
    EXPECT_EQ(cov.rows(), 5);
    EXPECT_EQ(cov.cols(), 5);
    EXPECT_EQ(Row(cov, 0), (std::vector<std::string>{"", "1", "2", "3", "4"}));
    // Until a site row is clicked, the band cells stay blank.
    EXPECT_EQ(Row(bands, 1), (std::vector<std::string>{"", "", ""}));

    // The dialog is shown first so the clicked cell has a place on screen and the click reaches
    // the viewport like a real press.
    dlg.show();
    ClickCell(sites, 1, 2);
    // Band 1 (10, 20, 30) has squared deviations summing to 200. The deviation divides by n
    // (sqrt(200/3) = 8.16), but the covariance divides by n−1 (200/2 = 100). Band 1 against band 4
    // (deviations 10, 0, −10) gives −200/2 = −100.
    EXPECT_EQ(Row(bands, 1), (std::vector<std::string>{"1", "20.00", "8.16"}));
    EXPECT_EQ(Row(bands, 3), (std::vector<std::string>{"3", "7.00", "0.00"}));
    EXPECT_EQ(Row(cov, 1), (std::vector<std::string>{"1", "100.00", "10.00", "0.00", "-100.00"}));
    EXPECT_EQ(Row(cov, 4), (std::vector<std::string>{"4", "-100.00", "-10.00", "0.00", "100.00"}));
    // Only when the variable names a folder: a 50 ms wait lets the dialog paint before its picture
    // is saved.
    if (const char* shots = std::getenv("RAZARADUROVA_SHOTS")) {
        QTest::qWait(50);
        dlg.grab().save(QString(shots) + "/statistics.png");
    }

    // A row whose value names no class: only the band numbers.
    sites.setTextMatrix(1, 1, "9");
    // The band cells are cleared so that whatever appears next comes from this click; value 9
    // names no class, so only the band numbers return.
    bands.clearCells();
    ClickCell(sites, 1, 2);
    EXPECT_EQ(Row(bands, 2), (std::vector<std::string>{"2", "", ""}));
}

TEST(RazaradurovaStatistics, TheReportsBytes) {
    TempDir dir;
    ScriptedUi ui;
    const std::string path = dir.file("forest.sam");
    sky::testing::writeFile(path, OneClassFile());
    CStatisticsDlg dlg(path);
    // The chosen "stats.dat" is written as "stats.dat.txt", since the report name must end in
    // .txt.
    ui.answerDialogs({dir.file("stats.dat")});
    dlg.OnSaveStatistics();
    EXPECT_EQ(ui.dialogs.back().filter, "Sample files (*.TXT;*.txt)|*.txt; *.TXT||");
    const std::string stars(120, '*'), dashes(120, '-');
    // The class name is padded with 16 spaces after its six letters.
    const std::string name = "FOREST" + std::string(16, ' ');
    // Every line ends in CRLF. Band 4 (30, 20, 10) has band 1's spread, hence 8.16 again. The
    // report closes with 120 dashes followed directly by 120 stars.
    std::string expected = "\r\nTraining Samples Statistics \r\n\r\n"
                           "\r\n" + stars + "\r\n"
                           "Class name :         " + name + "    Value=5         Samples=3\r\n\r\n"
                           "Band\tMean\t\tStd Dev\r\n\r\n"
                           "1\t20.00\t\t8.16\r\n2\t2.00\t\t0.82\r\n3\t7.00\t\t0.00\r\n4\t20.00\t\t8.16\r\n"
                           "\r\nCovariance matrix : \r\n\r\n"
                           "Band\t\t1\t\t2\t\t3\t\t4\t\t\r\n\r\n"
                           "1\t\t100.00\t\t10.00\t\t0.00\t\t-100.00\t\r\n"
                           "2\t\t10.00\t\t1.00\t\t0.00\t\t-10.00\t\r\n"
                           "3\t\t0.00\t\t0.00\t\t0.00\t\t0.00\t\r\n"
                           "4\t\t-100.00\t\t-10.00\t\t0.00\t\t100.00\t\r\n" +
                           dashes + stars + "\r\n";
    EXPECT_EQ(sky::testing::readFile(dir.file("stats.dat.txt")), expected);
    EXPECT_TRUE(ui.messages.empty());

    // Nothing loaded: the title and the closing line only.
    ScriptedUi quiet;
    // A missing sample file loads nothing, yet the report is still written with its title and
    // closing stars.
    CStatisticsDlg empty(dir.file("missing.sam"));
    quiet.answerDialogs({dir.file("empty.TXT")});
    empty.OnSaveStatistics();
    EXPECT_EQ(sky::testing::readFile(dir.file("empty.TXT")), "\r\nTraining Samples Statistics \r\n\r\n" + stars + "\r\n");

    // A report that cannot be created is said so, with the system's reason beneath.
    sky::testing::writeFile(dir.file("plain"), "x");
    // One path runs through a missing folder and one through a regular file. The dialog shows its
    // own text with the system's error text as the detail.
    const struct {
        std::string path;
        const char* reason;
    } refused[] = {
        {dir.file("no/such/folder/stats.txt"), "No such file or directory"},
        {dir.file("plain/stats.txt"), "Not a directory"},
    };
    for (const auto& c : refused) {
        quiet.answerDialogs({c.path});
        empty.OnSaveStatistics();
        ASSERT_FALSE(quiet.messages.empty());
        EXPECT_EQ(quiet.lastText(), "Report file can not be created: " + c.path);
        EXPECT_EQ(quiet.messages.back().detail, c.reason) << c.path;
    }
}

// ".txt" is added unless the last path component already ends in it, in any letter case. Dots in
// folders and a longer suffix such as ".txtx" do not count.
TEST(RazaradurovaStatistics, ReportNames) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/d/stats", "/d/stats.txt"},
        {"/d/stats.dat", "/d/stats.dat.txt"},
        {"/d/stats.txt", "/d/stats.txt"},
        {"/d/STATS.TXT", "/d/STATS.TXT"},
        {"/d/stats.Txt", "/d/stats.Txt"},
        {"/d/run.2/stats", "/d/run.2/stats.txt"},       // a dotted folder decides nothing
        {"/d/run.txt/stats", "/d/run.txt/stats.txt"},
        {"/d/stats.txtx", "/d/stats.txtx.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(razaradurova::ReportPath(c.chosen), c.written) << c.chosen;
}

// The constructor takes the command tail: nothing, a bare path, a program path with a space
// followed by the path, a missing file, or a pipe.
TEST(RazaradurovaStatistics, StartTailsAndRefusals) {
    TempDir dir;
    const std::string path = dir.file("forest.sam");
    sky::testing::writeFile(path, OneClassFile());
    // Opening a pipe for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(dir.file("pipe.sam").c_str(), 0600), 0);
    // The sites grid keeps two rows (heading plus one) whether or not the load succeeds; the
    // detail defaults to empty for the cases without a message.
    const struct {
        std::string tail;
        std::vector<std::string> messages;
        int rows;
        std::string detail = {};
    } cases[] = {
        {"", {"File can not be open"}, 2, "no sample file was named on the command line"},
        {path, {}, 2},
        {"/opt/Program Files/razaradurova.exe " + path, {}, 2},
        {dir.file("missing.sam"), {"File can not be open"}, 2, dir.file("missing.sam") + ": No such file or directory"},
        {dir.file("pipe.sam"), {"File can not be open"}, 2, dir.file("pipe.sam") + ": it is a named pipe, not a file"},
    };
    for (const auto& c : cases) {
        ScriptedUi ui;
        CStatisticsDlg dlg(c.tail);
        EXPECT_EQ(ui.texts(), c.messages) << c.tail;
        if (!ui.messages.empty()) {
            EXPECT_EQ(ui.messages[0].detail, c.detail) << c.tail;
        }
        EXPECT_EQ(dlg.Grid(1000)->rows(), c.rows);
        // The name cell holds FOREST only when the file loaded.
        EXPECT_EQ(dlg.Grid(1000)->textMatrix(1, 2), c.messages.empty() ? "FOREST" : "");
    }
}

// The reports never replace the sample file they come from, under any name; an
// existing report is replaced only after a Yes to the question about the file that
// is written (the name with ".txt"), both for the statistics and for the measures.
TEST(RazaradurovaStatistics, ReportsNeverReplaceTheSampleFileAndAskFirst) {
    TempDir dir;
    ScriptedUi ui;
    const std::string samples = dir.file("set.txt");
    sky::testing::writeFile(samples, OneClassFile());
    // A link to the sample file must be refused like the file itself.
    std::filesystem::create_symlink(samples, dir.file("link.txt"));
    // Choosing "old.dat" targets this existing "old.dat.txt", so the replace question is about the
    // name actually written.
    sky::testing::writeFile(dir.file("old.dat.txt"), "old");
    CStatisticsDlg dlg(samples);
    const std::string question = " already exists.\nDo you want to replace it?";
    const struct {
        const char* name;
        std::string chosen;
        std::vector<int> answers;
        std::string text;  // of the one message; "refused" for the refusal
        std::string old;   // what old.dat.txt holds afterwards
    } cases[] = {
        {"the sample file named without .txt", dir.file("set"), {}, "refused", "old"},
        {"a link to it", dir.file("link.txt"), {}, "refused", "old"},
        {"an existing report, No", dir.file("old.dat"), {platform::IDNO}, dir.file("old.dat.txt") + question, "old"},
        {"an existing report, Yes", dir.file("old.dat"), {platform::IDYES}, dir.file("old.dat.txt") + question, ""},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        ui.answerDialogs({c.chosen});
        // The refusal cases queue no answer because no replace question is asked for them.
        for (int a : c.answers) ui.answerMessages({a});
        dlg.OnSaveStatistics();
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        const auto& m = ui.messages[0];
        // A refusal is told apart by its detail naming the input file; other messages are compared
        // by their text.
        EXPECT_EQ(m.detail.find("Input: " + samples) != std::string::npos ? "refused" : m.text, c.text) << c.name;
        EXPECT_EQ(sky::testing::readFile(samples), OneClassFile()) << c.name;
        const std::string old = sky::testing::readFile(dir.file("old.dat.txt"));
        // The Yes case comes last: earlier cases must leave "old" in place. After Yes, only the
        // report's first four bytes are checked.
        EXPECT_EQ(c.old.empty() ? old.substr(0, 4) : old, c.old.empty() ? "\r\nTr" : c.old) << c.name;
    }
    // The measures' report keeps the same rules.
    ui.messages.clear();
    // The runner stands in for the measures dialog's modal run: it queues the save answer, clicks
    // button 1013 inside that dialog and returns 0.
    tools::SetModalRunner([&](QDialog& d) {
        ui.messages.clear();
        ui.answerDialogs({dir.file("set")});
        d.findChild<QAbstractButton*>("1013")->click();
        return 0;
    });
    dlg.findChild<QAbstractButton*>("1004")->click();
    // The runner is reset so later dialogs run modally as usual.
    tools::SetModalRunner(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].detail.find("Input: " + samples), std::string::npos);
    EXPECT_EQ(sky::testing::readFile(samples), OneClassFile());
}
