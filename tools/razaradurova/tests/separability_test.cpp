// The measures dialog: D, TD and JM of a hand-computed two-class case, the summary
// (ties, no non-zero pair) and the result report.
#include "tools/razaradurova/StatisticsDlg.h"

#include "tools/common/ModalRunner.h"

#include "classifier/core/tests/SampleFixture.h"
#include "platform/gui/GridControl.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

namespace {

// One band: "LOW" (value 3) 10, 12, 14 (mean 12, variance 4); "HIGH" (value 8)
// 18, 22, 26 (mean 22, variance 16).
std::string TwoClassFile() {
    // HIGH is written before LOW, yet the grids list LOW first because classes are sorted by
    // value.
    fixture::SampleScene scene;
    scene.bands = 1;
    return fixture::SampleFileBytes(scene, {fixture::AreaOf(8, "HIGH", {{18}, {22}, {26}}),
                                            fixture::AreaOf(3, "LOW", {{10}, {12}, {14}}, 1)});
}

struct Runner {
    // The modal loop is replaced: the action runs on the dialog and its result is returned; the
    // destructor restores the normal runner for later tests.
    explicit Runner(std::function<void(QDialog&)> action) {
        tools::SetModalRunner([action](QDialog& d) {
            action(d);
            return d.result();
        });
    }
    ~Runner() { tools::SetModalRunner(nullptr); }
};

// Buttons are found by their numeric object name.
void Click(QWidget& w, const char* id) { w.findChild<QAbstractButton*>(id)->click(); }

}  // namespace

TEST(RazaradurovaMeasures, HandComputedTwoClassTables) {
    TempDir dir;
    ScriptedUi ui;
    sky::testing::writeFile(dir.file("two.sam"), TwoClassFile());
    // The constructor already opens the file and computes the statistics.
    CStatisticsDlg dlg(dir.file("two.sam"));
    // D = 1/2 (4 - 16)(1/16 - 1/4) + 1/2 (1/4 + 1/16) 100 = 16.75;
    // TD = 2000 (1 - exp(-16.75 / 8)); JM = 2 (1 - exp(-(100 / 80 + ln(10 / 8) / 2))).
    const struct {
        const char* button;
        const char* value;
        const char* minimum;
        char letter;
    } cases[] = {
        {"1004", "16.75", "Minimum distance: 16.750000", 'D'},
        {"1005", "1753.55", "Minimum distance: 1753.551645", 'T'},
        {"1006", "1.49", "Minimum distance: 1.487485", 'B'},
    };
    // Each case opens the measures dialog once; inside it, the case's button picks the measure and
    // "1008" closes it.
    for (const auto& c : cases) {
        Runner run([&](QDialog& d) {
            auto& m = static_cast<CRazaradurovaDlg&>(d);
            auto& g = *m.Grid();
            // Three rows: the heading row plus LOW and HIGH.
            EXPECT_EQ(g.rows(), 3);
            EXPECT_EQ(g.textMatrix(0, 1), "LOW");
            EXPECT_EQ(g.textMatrix(2, 0), "HIGH");
            EXPECT_EQ(g.colWidth(2), 900);
            Click(d, c.button);
            EXPECT_EQ(g.textMatrix(1, 1), "0.00");
            // The table is symmetric, and its diagonal is 0.00.
            EXPECT_EQ(g.textMatrix(1, 2), c.value);
            EXPECT_EQ(g.textMatrix(2, 1), c.value);
            EXPECT_EQ(m.SummaryShown(0), c.minimum);
            // With a single pair, the maximum equals the minimum: the first 7 characters "Minimum"
            // are replaced by "Maximum".
            EXPECT_EQ(m.SummaryShown(1), std::string(c.minimum).replace(0, 7, "Maximum"));
            EXPECT_EQ(m.SummaryShown(3), "Minimum Razaradurova Classes: LOW and HIGH");
            EXPECT_EQ(m.m_letter, c.letter);
            // A screenshot is saved only when RAZARADUROVA_SHOTS names a folder.
            if (const char* shots = std::getenv("RAZARADUROVA_SHOTS")) {
                d.show();
                QTest::qWait(50);
                d.grab().save(QString(shots) + "/measures.png");
            }
            Click(d, "1008");
        });
        // Here "1004" is the Razaradurova button of the statistics dialog, not the measure button
        // of the same id inside the measures dialog.
        Click(dlg, "1004");
    }
    // Both classes can be rated, so no left-out message appears.
    EXPECT_TRUE(ui.messages.empty());
}

TEST(RazaradurovaMeasures, SummaryTiesAndNoPair) {
    std::array<std::string, 256> names;
    names[1] = "A", names[2] = "B", names[3] = "C";
    const std::int32_t values[] = {1, 2, 3};
    // In the tie case the pairs A–B=2, A–C=5 and B–C=2 give an average of 9/3 = 3; A and B, met
    // first, stay the hardest pair.
    const struct {
        const char* what;
        std::vector<std::vector<double>> table;
        std::vector<std::string> texts;
    } cases[] = {
        {"tie: the first pair met stays",
         {{0, 2, 5}, {2, 0, 2}, {5, 2, 0}},
         {"Minimum distance: 2.000000", "Maximum distance: 5.000000", "Average distance: 3.000000",
          "Minimum Razaradurova Classes: A and B"}},
        {"two classes, equal values", {{0, 7}, {7, 0}},
         {"Minimum distance: 7.000000", "Maximum distance: 7.000000", "Average distance: 7.000000",
          "Minimum Razaradurova Classes: A and B"}},
        {"no non-zero pair: no figure", {{0, 0}, {0, 0}},
         {"Minimum distance: n/a", "Maximum distance: n/a", "Average distance: n/a",
          "Minimum Razaradurova Classes: none"}},
    };
    for (const auto& c : cases) {
        std::vector<double*> rows;
        auto table = c.table;
        for (auto& r : table) rows.push_back(r.data());
        // Without leftOut, the default empty vector leaves no class out.
        const auto s = razaradurova::Summarise(rows.data(), int(rows.size()), values);
        EXPECT_EQ(razaradurova::SummaryTexts(s, names), c.texts) << c.what;
        // Only the all-zero table gives count 0, and its report must say n/a.
        if (s.count == 0) {
            const std::string report =
                razaradurova::SeparabilityReport('D', s, rows.data(), int(rows.size()), values, names);
            EXPECT_NE(report.find("Average Distance is n/a\r\n"), std::string::npos);
            EXPECT_NE(report.find("Minimum Distance is n/a\r\n"), std::string::npos);
            EXPECT_NE(report.find("Minimum Distance Classes are  none\r\n"), std::string::npos);
            // The starting value of Summary::minimum must never appear in the report.
            EXPECT_EQ(report.find("632767"), std::string::npos);
        }
    }
    // A class left out takes no part: the hardest pair is among the others.
    std::vector<std::vector<double>> table = {{0, 0.5, 4}, {0.5, 0, 6}, {4, 6, 0}};
    std::vector<double*> rows;
    for (auto& r : table) rows.push_back(r.data());
    // With B left out, only A–C = 4 remains, so the minimum, maximum and average are all 4.
    const std::vector<std::string> leftOut = {"", "it has 1 sample", ""};
    const auto s = razaradurova::Summarise(rows.data(), 3, values, leftOut);
    EXPECT_EQ(razaradurova::SummaryTexts(s, names),
              (std::vector<std::string>{"Minimum distance: 4.000000", "Maximum distance: 4.000000",
                                        "Average distance: 4.000000", "Minimum Razaradurova Classes: A and C"}));
    // A–B and B's own diagonal show "-" because B is left out; C–A shows its value.
    EXPECT_EQ(razaradurova::CellText(rows.data(), 0, 1, leftOut), "-");
    EXPECT_EQ(razaradurova::CellText(rows.data(), 1, 1, leftOut), "-");
    EXPECT_EQ(razaradurova::CellText(rows.data(), 2, 0, leftOut), "4.00");
}

// A one-pixel class and a class without spread have covariances that cannot be
// inverted: they are named with the reason, and no figure of theirs is shown or
// taken for the hardest pair.
TEST(RazaradurovaMeasures, ClassesThatCannotBeRatedAreToldAndLeftOut) {
    // ONE has a single sample and FLAT has no spread, so neither covariance can be inverted.
    TempDir dir;
    ScriptedUi ui;
    fixture::SampleScene scene;
    scene.bands = 1;
    sky::testing::writeFile(dir.file("odd.sam"),
                            fixture::SampleFileBytes(scene, {fixture::AreaOf(8, "HIGH", {{18}, {22}, {26}}),
                                                             fixture::AreaOf(3, "LOW", {{10}, {12}, {14}}, 1),
                                                             fixture::AreaOf(5, "ONE", {{13}}, 2),
                                                             fixture::AreaOf(9, "FLAT", {{40}, {40}, {40}}, 3)}));
    CStatisticsDlg dlg(dir.file("odd.sam"));
    for (const char* button : {"1004", "1005", "1006"}) {
        Runner run([&](QDialog& d) {
            auto& m = static_cast<CRazaradurovaDlg&>(d);
            auto& g = *m.Grid();
            // Five rows: the heading, then LOW (3), ONE (5), HIGH (8) and FLAT (9) in ascending
            // value.
            ASSERT_EQ(g.rows(), 5);
            EXPECT_EQ(g.textMatrix(0, 2), "ONE");
            Click(d, button);
            // Row 1 is LOW and column 3 is HIGH, the only pair that is rated.
            EXPECT_EQ(g.textMatrix(1, 3), g.textMatrix(3, 1));  // LOW and HIGH
            EXPECT_NE(g.textMatrix(1, 3), "-");
            for (int k = 1; k <= 4; ++k) {
                EXPECT_EQ(g.textMatrix(2, k), "-") << button << " ONE against " << k;
                EXPECT_EQ(g.textMatrix(k, 4), "-") << button << " FLAT against " << k;
            }
            EXPECT_EQ(m.SummaryShown(3), "Minimum Razaradurova Classes: LOW and HIGH") << button;
            // With one rated pair the minimum equals the maximum.
            EXPECT_EQ(m.SummaryShown(0), std::string(m.SummaryShown(1)).replace(0, 7, "Minimum")) << button;
        });
        // Messages are cleared for each button, so exactly one message naming both classes is
        // expected every time.
        ui.messages.clear();
        Click(dlg, "1004");
        ASSERT_EQ(ui.messages.size(), 1u) << button;
        EXPECT_EQ(ui.lastText(),
                  "Class ONE (value 5) is left out: it has 1 sample, too few for a covariance matrix\n"
                  "Class FLAT (value 9) is left out: its covariance matrix is singular (3 samples)");
    }
}

// A sample file without classes rates nothing and shows no figure.
TEST(RazaradurovaMeasures, NoClassesShowNoFigure) {
    TempDir dir;
    ScriptedUi ui;
    fixture::SampleScene scene;
    scene.bands = 2;
    sky::testing::writeFile(dir.file("empty.sam"), fixture::SampleFileBytes(scene, {}));
    CStatisticsDlg dlg(dir.file("empty.sam"));
    Runner run([&](QDialog& d) {
        auto& m = static_cast<CRazaradurovaDlg&>(d);
        // With no classes nothing is rated, and every figure reads n/a.
        Click(d, "1005");
        EXPECT_EQ(m.SummaryShown(0), "Minimum distance: n/a");
        EXPECT_EQ(m.SummaryShown(1), "Maximum distance: n/a");
        EXPECT_EQ(m.SummaryShown(3), "Minimum Razaradurova Classes: none");
    });
    Click(dlg, "1004");
    // An empty file leaves no class out, so no message is shown.
    EXPECT_TRUE(ui.messages.empty());
}

TEST(RazaradurovaMeasures, ResultReportAndItsHyphenRuns) {
    std::array<std::string, 256> names;
    std::vector<std::int32_t> values;
    for (int v = 1; v <= 6; ++v) {
        names[v] = std::string(1, char('A' + v - 1));
        values.push_back(v);
    }
    // The fields are: minimum 1.5, maximum 9, average 4.25, pair of values 1 and 2, count 6.
    const razaradurova::Summary s{1.5, 9.0, 4.25, 1, 2, 6};
    for (int n : {2, 3, 6}) {
        std::vector<std::vector<double>> table(n, std::vector<double>(n, 1.5));
        std::vector<double*> rows;
        for (auto& r : table) rows.push_back(r.data());
        const std::string report = razaradurova::SeparabilityReport('T', s, rows.data(), n, values.data(), names);
        // The rule is 40 hyphens per whole three classes: n=2 gives none, n=3 gives 40 and n=6
        // gives 80.
        const std::string rule = "\t" + std::string(40 * (n / 3), '-');
        std::string expected = "\r\nRazaradurova Statistics for Transformed Divergence Distance\r\n\r\n\r\n"
                               "Minimum Distance is 1.500000\r\n\r\n"
                               "Maximum Distance is 9.000000\r\n\r\n"
                               "Average Distance is 4.250000\r\n\r\n"
                               "Minimum Distance Classes are  A And B\r\n\r\n\r\n"
                               "Distance Table:\r\n\t";
        for (int k = 0; k < n; ++k) expected += "\t" + names[k + 1];
        expected += "\r\n";
        // Each row starts with the rule line, then a tab and the class name.
        for (int i = 0; i < n; ++i) {
            expected += rule + "\r\n\t" + names[i + 1];
            for (int k = 0; k < n; ++k) expected += "\t1.50";
            expected += "\r\n";
        }
        expected += rule;
        EXPECT_EQ(report, expected) << n;
    }
    // The 'N' measure gives an empty report even with a null table.
    EXPECT_EQ(razaradurova::SeparabilityReport('N', s, nullptr, 0, values.data(), names), "");
}

TEST(RazaradurovaMeasures, SaveResultWritesTheLastMeasure) {
    TempDir dir;
    ScriptedUi ui;
    sky::testing::writeFile(dir.file("two.sam"), TwoClassFile());
    CStatisticsDlg dlg(dir.file("two.sam"));
    {
        Runner run([&](QDialog& d) {
            // The answers are used in order: "none" becomes none.txt, "div.TXT" is kept as is, and
            // "" cancels.
            ui.answerDialogs({dir.file("none"), dir.file("div.TXT"), ""});
            // Saving before any measure has been chosen writes an empty file.
            Click(d, "1013");  // no measure yet: an empty file
            Click(d, "1004");
            Click(d, "1013");
            Click(d, "1013");  // cancelled
            Click(d, "1008");
        });
        Click(dlg, "1004");
    }
    EXPECT_EQ(sky::testing::readFile(dir.file("none.txt")), "");
    const std::string report = sky::testing::readFile(dir.file("div.TXT"));
    // rfind at position 0 checks that the report starts with the heading.
    EXPECT_EQ(report.rfind("\r\nRazaradurova Statistics for Divergence Distance\r\n", 0), 0u);
    // The table lists LOW before HIGH because of ascending value.
    EXPECT_NE(report.find("\t\tLOW\tHIGH\r\n\t\r\n\tLOW\t0.00\t16.75\r\n\t\r\n\tHIGH\t16.75\t0.00\r\n\t"),
              std::string::npos);
    EXPECT_TRUE(ui.messages.empty());
}
