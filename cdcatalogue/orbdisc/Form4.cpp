/*
 * Holds the coverage window, whose two buttons share one path through run: read the four corners
 * from Form2's boxes Text1 to Text8, open the sheet table of the chosen scale from Form2's
 * catalogue database, run the check while the progress bar follows it, then fill a list. The
 * 1:50,000 check takes as its keys the 1:250,000 sheets already listed in List5, so it works from
 * whatever the first check last found. Each failure is reported in a message box and leaves both
 * lists as they were.
 */
#include "Form4.h"

#include "Form2.h"
#include "QrvDataForm.h"
#include "Texts.h"
#include "cdcatalogue/core/DegreeText.h"
#include "cdcatalogue/core/TopoSheets.h"
#include "cdcatalogue/gridlocus/FormLayout.h"

#include "platform/core/Messages.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace orbdisc {

using gridlocus::twipsRect;

// A parent together with Qt::Window makes this a separate top-level window that is destroyed along
// with Form2.
Form4::Form4(Form2* form2) : QWidget(form2, Qt::Window), m_form2(form2) {
    setObjectName("Form4");
    setWindowTitle("FIND SCENE COVERAGE.");
    setFixedSize(gridlocus::twips(4665), gridlocus::twips(4005));
    setFont(gridlocus::defaultFormFont());
    m_list5 = new QListWidget(this);
    m_list5->setObjectName("List5");
    m_list5->setGeometry(twipsRect(120, 120, 2130, 2880));
    m_list3 = new QListWidget(this);
    m_list3->setObjectName("List3");
    m_list3->setGeometry(twipsRect(2400, 120, 2130, 2880));
    auto* check250 = new QPushButton("Check 2,50,000", this);
    check250->setObjectName("Command1");
    check250->setGeometry(twipsRect(120, 3120, 2130, 420));
    auto* check50 = new QPushButton("Check 50,000", this);
    check50->setObjectName("Command2");
    check50->setGeometry(twipsRect(2400, 3120, 2130, 420));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar1");
    m_progress->setGeometry(twipsRect(120, 3630, 4410, 255));
    m_progress->setRange(0, 100);
    // Hidden until a check runs; run shows it and hides it again.
    m_progress->hide();
    connect(check250, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(check50, &QPushButton::clicked, this, &Form4::Command2_Click);
}

std::optional<CoverageScene> Form4::sceneValues() const {
    // Text1..Text8: latitude and longitude of the left top, right top, left bottom and
    // right bottom corners; the scene is the extent of all four.
    cdcatalogue::GeoPoint corners[4];
    for (int i = 0; i < 4; ++i) {
        const auto lat = cdcatalogue::numericValue(m_form2->text(2 * i + 1)->text().toStdString());
        const auto lon = cdcatalogue::numericValue(m_form2->text(2 * i + 2)->text().toStdString());
        // One box that is empty or not a number is enough to give no scene at all, so no check
        // runs on partial corners.
        if (!lat || !lon) return std::nullopt;
        corners[i] = {*lat, *lon};
    }
    return coverageScene(corners);
}

// The database is opened again for each check, so a database replaced between checks is read as it
// now stands.
std::optional<SheetTable> Form4::openTable(SheetScale scale) {
    CatalogueDb db;
    if (!db.open(m_form2->databasePath(), false)) {
        platform::AfxMessageBox(texts::noDatabase(m_form2->databasePath(), db.error()));
        return std::nullopt;
    }
    SheetTable table = db.sheets(scale);
    if (table.status != DbStatus::Ok) {
        platform::AfxMessageBox(texts::noTable(m_form2->databasePath(), tableName(scale), table.error));
        return std::nullopt;
    }
    return table;
}

// The order matters: corners first, then the table, then the check. A failure at any step shows
// its own message and returns nothing, so the caller leaves its list untouched.
std::optional<CoverageResult> Form4::run(
    SheetScale scale,
    const std::function<CoverageResult(const SheetTable&, const CoverageScene&, const CoverageProgress&)>& check) {
    const auto scene = sceneValues();
    if (!scene) {
        platform::AfxMessageBox(texts::kCornersUnknown);
        return std::nullopt;
    }
    const auto table = openTable(scale);
    if (!table) return std::nullopt;
    m_progress->setValue(0);
    m_progress->show();
    const CoverageResult result = check(*table, *scene, [this](int percent) {
        m_progress->setValue(percent);
        // The check runs on this thread, so the bar is repainted at once rather than left to the
        // event loop, which does not run until the check is over.
        m_progress->repaint();
    });
    m_progress->hide();
    // A scene that is too large gives a message and no result, so the list keeps what it showed
    // before.
    if (result.status == CoverageStatus::SceneTooLarge) {
        platform::AfxMessageBox(texts::kSceneTooLarge);
        return std::nullopt;
    }
    return result;
}

void Form4::Command1_Click() {
    const auto result = run(SheetScale::Soi250, [](const SheetTable& t, const CoverageScene& s,
                                                   const CoverageProgress& p) { return check250(s, t.rows, p); });
    if (!result) return;
    m_list5->clear();
    for (const auto& sheet : result->sheets) m_list5->addItem(QString::fromStdString(sheet));
}

void Form4::Command2_Click() {
    std::vector<std::string> keys;
    // The keys are List5's rows exactly as shown, so "Check 2,50,000" has to have filled it first.
    for (int i = 0; i < m_list5->count(); ++i) keys.push_back(m_list5->item(i)->text().toStdString());
    const auto result = run(SheetScale::Soi50, [&keys](const SheetTable& t, const CoverageScene& s,
                                                       const CoverageProgress& p) { return check50(s, keys, t.rows, p); });
    if (!result) return;
    std::vector<std::string> sheets = result->sheets;
    // Only the 1:50,000 list is sorted with sortListNames; the 1:250,000 list keeps the order
    // check250 gives.
    cdcatalogue::sortListNames(sheets);
    m_list3->clear();
    for (const auto& sheet : sheets) m_list3->addItem(QString::fromStdString(sheet));
}

}  // namespace orbdisc
