/*
 * These tests run the coverage window's two checks, Command1 for the 1:250,000 sheets into list5
 * and Command2 for the 1:50,000 sheets into list3, over the scene a PAN leader gives. Each check
 * must list every sheet once, whether it is run once or again. A check that cannot run gives
 * exactly one message and keeps both lists as they were.
 */
#include "OrbdiscWindows.h"
#include "cdcatalogue/orbdisc/Texts.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace orbdisc::tests;
using Texts = std::vector<std::string>;

Texts items(const QListWidget* list) {
    Texts names;
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
}

// Reading the leader sets Form2's corners, which are the scene that both checks use.
void readScene(Desk& desk) {
    desk.form2().folders()->choose(QString::fromStdString(desk.cd("cd1") + "/PRODUCT1"));
    desk.form2().File1_Click("LEADER.PAN");
}

TEST(Form4, BothChecksListEachSheetOnceHoweverOftenTheyRun) {
    Desk desk;
    readScene(desk);  // 16.7 .. 18.3 N, 77.5 .. 79 E
    auto* check250 = desk.form4().findChild<QPushButton*>("Command1");
    auto* check50 = desk.form4().findChild<QPushButton*>("Command2");
    // The second pass shows that running the checks again replaces the lists instead of adding to
    // them.
    for (int pass = 0; pass < 2; ++pass) {
        QTest::mouseClick(check250, Qt::LeftButton);
        // The scene's grid stops short of 79.00, so the sheets east of 79 are not met.
        EXPECT_EQ(items(desk.form4().list5()), (Texts{"43A", "43B", "43D", "43E", "43G", "43H"})) << pass;
        QTest::mouseClick(check50, Qt::LeftButton);
        const Texts found50 = items(desk.form4().list3());
        // 43A/10 and 43A/14 only touch the scene's west edge at 77.5: not covered.
        ASSERT_EQ(found50.size(), 4u + 16u) << pass;
        EXPECT_EQ(Texts(found50.begin(), found50.begin() + 8),
                  (Texts{"43A/11", "43A/12", "43A/15", "43A/16", "43E/1", "43E/10", "43E/11", "43E/12"}));
        // The names are compared as text, so 43E/9 comes after 43E/16.
        EXPECT_EQ(found50.back(), "43E/9");  // sorted as a list box sorts
    }
    EXPECT_TRUE(desk.form4().progressBar()->isHidden());
    EXPECT_TRUE(desk.ui.messages.empty()) << desk.ui.lastText();
}

TEST(Form4, ChecksThatCannotRunSaySoAndKeepTheirLists) {
    Desk desk;
    readScene(desk);
    // Both checks are run first, so each list holds sheets that a failing check could lose.
    desk.form4().Command1_Click();
    desk.form4().Command2_Click();
    const Texts list5 = items(desk.form4().list5()), list3 = items(desk.form4().list3());

    const struct {
        const char* what;
        std::function<void(Desk&)> spoil;
        std::string message;  // its beginning
    } cases[] = {
        {"corners emptied", [](Desk& d) { d.form2().Form_Click(); }, orbdisc::texts::kCornersUnknown},
        {"a scene far too large",
         [](Desk& d) {
             d.form2().text(3)->setText("89.");
             d.form2().text(4)->setText("179.");
         },
         orbdisc::texts::kSceneTooLarge},
        {"no database", [](Desk& d) { std::filesystem::remove(d.database); },
         "The catalogue database " + desk.database + " cannot be opened ("},
        {"no sheet tables",
         [](Desk& d) { ASSERT_TRUE(of::MakeCatalogueDb(d.database, "DROP TABLE soi250; DROP TABLE soi50;")); },
         "The catalogue database " + desk.database + " has no usable table soi"},
    };
    for (const auto& c : cases) {
        c.spoil(desk);
        // Both slots are called through member pointers for each spoiled state.
        for (auto click : {&orbdisc::Form4::Command1_Click, &orbdisc::Form4::Command2_Click}) {
            desk.ui.messages.clear();
            (desk.form4().*click)();
            ASSERT_EQ(desk.ui.messages.size(), 1u) << c.what;
            EXPECT_EQ(desk.ui.lastText().rfind(c.message, 0), 0u) << c.what << ": " << desk.ui.lastText();
        }
        EXPECT_EQ(items(desk.form4().list5()), list5) << c.what;
        EXPECT_EQ(items(desk.form4().list3()), list3) << c.what;
        // Reading the leader again restores the corners before the next case. The database removed
        // in one case is rebuilt by the next.
        readScene(desk);
    }
}

}  // namespace
