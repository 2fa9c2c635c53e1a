/*
 * The main window has four extent boxes, three result grids and three buttons. Construction builds
 * the controls, opens the sheet database and sets each box to "0". Get Info parses the four boxes,
 * checks that the extent runs in the right order and builds m_query. It then runs the states,
 * 1:250,000 and 1:50,000 queries in that order through runQuery, which fills a grid or adds that
 * table's no-rows message to m_empty; m_empty is shown once at the end. The converter button
 * creates the converter on its first use, and closing this window closes the converter as well.
 */
#include "GridlocusForm.h"

#include "Dms2DdForm.h"
#include "ExtentEdit.h"
#include "GridFill.h"
#include "FormLayout.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace gridlocus {

using cdcatalogue::SheetTable;

namespace {

QGroupBox* frame(QWidget* parent, const char* title, const QFont& f, QRect place) {
    auto* box = new QGroupBox(title, parent);
    box->setFont(f);
    box->setGeometry(place);
    return box;
}

// The caption is wrapped to the button's width less 12 pixels, so that its lines stay clear of the
// button's edges.
QPushButton* button(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFont(formFont("Garamond", 12, true));
    b->setGeometry(place);
    b->setText(wrappedCaption(text, b->font(), place.width() - 12));
    return b;
}

}  // namespace

GridlocusForm::GridlocusForm(const std::string& databasePath, QWidget* parent) : QWidget(parent) {
    setObjectName("Gridlocus");
    setWindowTitle("Gridlocus - Topographic Sheet Index of the National Series");
    // The buttons' row ends on the template's last twip: a margin below keeps their
    // frames whole in any window frame.
    setFixedSize(twips(7575), twips(8055 + kBottomMarginTwips));
    setFont(defaultFormFont());
    // The controls must exist before load, which writes into the extent boxes.
    buildControls();
    load(databasePath);
}

GridlocusForm::~GridlocusForm() = default;

std::string GridlocusForm::defaultDatabasePath() {
    return platform::executableDir() + "/" + cdcatalogue::kSheetDatabaseName;
}

void GridlocusForm::buildControls() {
    QGroupBox* extents = frame(this, "Coordinate Extents", formFont("Arial", 9, true), twipsRect(120, 70, 7335, 1400));
    struct Label {
        const char* text;
        int left, top;
    };
    for (const Label& l : {Label{"Bottom Left Lattitude (DD)", 480, 405}, Label{"Bottom Left Longitude (DD)", 480, 960},
                           Label{"Top Right Lattitude (DD)", 3840, 405}, Label{"Top Right Longitude (DD)", 3840, 960}}) {
        auto* label = new QLabel(l.text, extents);
        // Without its own font, a label would take the frame's bold Arial.
        label->setFont(defaultFormFont());  // not the frame's
        label->move(twips(l.left), twips(l.top));
        label->adjustSize();
    }
    struct Box {
        ExtentEdit** edit;
        const char* name;
        int left, top;
    };
    for (const Box& b : {Box{&m_blLat, "BLLAT", 2760, 405}, Box{&m_trLat, "TRLAT", 6000, 405},
                         Box{&m_blLon, "BLLON", 2760, 1005}, Box{&m_trLon, "TRLON", 6000, 1005}}) {
        *b.edit = new ExtentEdit(extents);
        (*b.edit)->setObjectName(b.name);
        (*b.edit)->setFont(defaultFormFont());
        (*b.edit)->setGeometry(twipsRect(b.left, b.top, 855, 375));
    }

    const QFont frameFont = formFont("MS Sans Serif", 9.75, true);
    frame(this, "Covering States", frameFont, twipsRect(90, 1600, 7400, 1500));
    frame(this, "Covering  1:250,000 Sheets        Covering  1:50,000 Sheets", frameFont,
          twipsRect(90, 3220, 7400, 4150));
    // The grids lie over the frames, not inside them.
    m_stateG = makeStateGrid(this, twipsRect(120, 1880, 7335, 1215), formFont("Arial", 9, false));
    m_soi250G = makeSheetGrid(this, "Soi250G", twipsRect(240, 3480, 2655, 3855), formFont("Arial", 8.25, false));
    m_soi50G = makeSheetGrid(this, "Soi50G", twipsRect(3480, 3480, 3975, 3855), formFont("Arial", 8.25, false));

    m_command1 = button(this, "Command1", "DMS to DD Converter", twipsRect(120, 7440, 1935, 615));
    m_getData = button(this, "GetData", "Get Info", twipsRect(3000, 7440, 1335, 615));
    m_exit = button(this, "Exit", "Exit", twipsRect(5760, 7425, 1335, 615));
    connect(m_command1, &QPushButton::clicked, this, &GridlocusForm::Command1_Click);
    connect(m_getData, &QPushButton::clicked, this, &GridlocusForm::GetData_Click);
    connect(m_exit, &QPushButton::clicked, this, &GridlocusForm::Exit_Click);

    // Tab runs through both latitude boxes, then both longitude boxes, then the buttons from left
    // to right.
    QWidget* order[] = {m_blLat, m_trLat, m_blLon, m_trLon, m_command1, m_getData, m_exit};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void GridlocusForm::load(const std::string& databasePath) {
    // A database that fails to open is only reported; the window still loads, and each later query
    // answers from m_db as it stands.
    if (!m_db.open(databasePath)) {
        platform::AfxMessageBox("The sheet database " + databasePath + " cannot be opened (" + m_db.error() +
                                ").\nGet Info will find no states or sheets until it is there.");
    }
    // setProgramText lets "0" in past the shape check and makes it each box's last accepted text.
    for (ExtentEdit* edit : {m_blLat, m_trLat, m_blLon, m_trLon}) edit->setProgramText("0");
}

void GridlocusForm::GetData_Click() {
    const auto blLat = parseExtentText(m_blLat->text().toStdString());
    const auto trLat = parseExtentText(m_trLat->text().toStdString());
    const auto blLon = parseExtentText(m_blLon->text().toStdString());
    const auto trLon = parseExtentText(m_trLon->text().toStdString());
    // A refused extent leaves no answer of an earlier one beside it.
    auto clearResults = [this] {
        for (auto* grid : {m_soi50G, m_soi250G, m_stateG}) clearGrid(grid);
    };
    // Any box that does not parse clears all three grids and stops before the order check.
    if (!blLat || !trLat || !blLon || !trLon) {
        clearResults();
        platform::AfxMessageBox(kExtentsNotProper);
        return;
    }
    const TypedExtent typed{*blLat, *trLat, *blLon, *trLon};
    // m_query is stored before the order check, and the grids are cleared before it, so a reversed
    // extent leaves the grids empty.
    m_query = queryExtent(typed);
    clearResults();
    if (!Check(typed)) return;
    // The tables that hold nothing in the extent are told in one message, not one each.
    m_empty.clear();
    GetStates();
    // A sheet query that cannot be prepared ends the sequence without a word.
    if (Get250() != Query::NotPrepared) Get50();
    if (!m_empty.empty()) platform::AfxMessageBox(m_empty);
}

bool GridlocusForm::Check(const TypedExtent& typed) {
    switch (checkExtentOrder(typed)) {
    // What was typed stays, to be put right rather than typed again.
    case ExtentOrder::LatitudeReversed:
        platform::AfxMessageBox(kLatitudeNotProper);
        // Focus goes to the bottom-left box of the reversed pair.
        m_blLat->setFocus();
        return false;
    case ExtentOrder::LongitudeReversed:
        platform::AfxMessageBox(kLongitudeNotProper);
        m_blLon->setFocus();
        return false;
    case ExtentOrder::Proper: break;
    }
    return true;
}

void GridlocusForm::GetStates() {
    if (runQuery(SheetTable::States, m_stateG, kNoStates) == Query::NotPrepared)
        platform::AfxMessageBox(kDatabaseMissing);
}

GridlocusForm::Query GridlocusForm::Get250() {
    return runQuery(SheetTable::Soi250, m_soi250G, kNo250Sheets);
}

GridlocusForm::Query GridlocusForm::Get50() {
    return runQuery(SheetTable::Soi50, m_soi50G, kNo50Sheets);
}

GridlocusForm::Query GridlocusForm::runQuery(SheetTable table, platform::GridControl* grid, const char* noRowsMessage) {
    const cdcatalogue::SheetRows answer = m_db.meeting(table, m_query);
    // A query that cannot be prepared returns before it touches the grid or m_empty.
    if (answer.status == cdcatalogue::SheetQueryStatus::NotPrepared) return Query::NotPrepared;
    if (answer.ok() && answer.rows.empty()) {
        // Messages are joined by newlines; for example, no states and no 1:50,000 sheets give
        // kNoStates and kNo50Sheets on two lines of one message. The grid stays as GetData_Click
        // cleared it.
        m_empty += (m_empty.empty() ? "" : "\n") + std::string(noRowsMessage);
        return Query::Ran;
    }
    // Rows read before a failure are listed, and the failure ends the query silently.
    clearGrid(grid);
    // The states grid places names by stateCell and grows rows; the sheet grids place them by
    // sheetCell and grow columns.
    if (table == SheetTable::States) fillStateGrid(grid, answer.rows);
    else fillSheetGrid(grid, answer.rows);
    return Query::Ran;
}

void GridlocusForm::Command1_Click() {
    // The converter is created once, as a child of this window; its Qt::Window flag gives it a
    // window of its own.
    if (!m_dms) m_dms = new Dms2DdForm(this);
    platform::showToolWindow(m_dms);
}

void GridlocusForm::Exit_Click() {
    close();
}

void GridlocusForm::closeEvent(QCloseEvent* event) {
    // The program ends with its main window, the converter with it.
    if (m_dms) m_dms->close();
    QWidget::closeEvent(event);
}

}  // namespace gridlocus
