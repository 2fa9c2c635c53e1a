/*
 * Builds a details window whose controls are placed in twips: drive, folder and file lists chained
 * by signals, read-only boxes for scene centre and corners, and four buttons. Clicking a leader
 * file reads its corners into the numbered boxes, looks up map sheets from the centre latitude and
 * longitude in the catalogue database, and shows the Form4 coverage window beside this one. The
 * buttons append lines to the scene library in the main window's archive folder, or create a
 * catalogue table and add the scene to it. m_leaderDetails, m_tableName and the m_text boxes are
 * shared between these steps. A leader file must be read before either Add button works, and Add
 * Record to Table also needs a table named through Create Table first.
 */
#include "Form2.h"

#include "FolderViews.h"
#include "Form4.h"
#include "QrvDataForm.h"
#include "Texts.h"
#include "cdcatalogue/core/DegreeText.h"
#include "cdcatalogue/gridlocus/FormLayout.h"
#include "cdcatalogue/orbdisc/core/Archive.h"
#include "cdcatalogue/orbdisc/core/CatalogueDb.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <string_view>
#include <vector>

namespace orbdisc {

using gridlocus::formFont;
using gridlocus::twipsRect;

namespace {

// The label is created with this parent, so Qt's parent ownership deletes it with the window.
QLabel* label(QWidget* parent, const char* text, QRect place) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    return l;
}

// Gives the button the given object name so it can be found by that name.
QPushButton* button(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    return b;
}

}  // namespace

// The Qt::Window flag makes this a separate top-level window while it stays owned by the main
// form. Form4 is created only after all controls exist.
Form2::Form2(QrvDataForm* main) : QWidget(main, Qt::Window), m_main(main) {
    setObjectName("Form2");
    setWindowTitle("Details of The Data Product(contd).");
    setFixedSize(gridlocus::twips(12705), gridlocus::twips(5565));
    setFont(formFont("Arial", 12, false));
    buildControls();
    m_form4 = new Form4(this);
}

Form2::~Form2() = default;

Form4* Form2::form4() const {
    return m_form4;
}

void Form2::buildControls() {
    label(this, "Select  Path.", twipsRect(120, 60, 2880, 300));
    QStringList roots;
    // Drive roots are copied from the main window's drive list, in the same order.
    for (int i = 0; i < m_main->drives()->count(); ++i) roots << m_main->drives()->itemText(i);
    m_drive1 = new DriveList(roots, this);
    m_drive1->setObjectName("Drive1");
    m_drive1->setGeometry(twipsRect(120, 360, 2880, 360));
    m_dir1 = new FolderList(this);
    m_dir1->setObjectName("Dir1");
    m_dir1->setGeometry(twipsRect(120, 780, 2880, 2040));
    label(this, "Select the File.", twipsRect(120, 2880, 2880, 300));
    // Only files matching "Lea*.*" are listed; the folders the model keeps are hidden by the list.
    m_file1 = new FileList({"Lea*.*"}, this);
    m_file1->setObjectName("File1");
    m_file1->setGeometry(twipsRect(120, 3180, 2880, 1680));
    // Chain: a drive choice roots the folder list; each folder choice refills the file list; a
    // file click reads that leader file.
    connect(m_drive1, &DriveList::driveChosen, m_dir1, &FolderList::setDrive);
    connect(m_dir1, &FolderList::folderChosen, m_file1, &FileList::setFolder);
    connect(m_file1, &FileList::fileClicked, this, &Form2::File1_Click);
    // The first drive is rooted before openAt. setDrive emits folderChosen for the root and openAt
    // then emits it for the opening folder, so the file list ends on the opening folder.
    if (m_drive1->count() > 0) m_dir1->setDrive(m_drive1->itemText(0));
    // The archive folder is used only when no last folder is stored.
    m_dir1->openAt(QString::fromStdString(m_main->archiveFolder()));

    buildCentre();
    buildCorners();
    // Each button's click handler is a member-function pointer, connected in the loop below.
    struct Button {
        const char* name;
        const char* text;
        int left;
        void (Form2::*click)();
    };
    for (const Button& b : {Button{"Command2", "Initialize File.", 3150, &Form2::Command2_Click},
                            Button{"Command1", "Add Record.", 5550, &Form2::Command1_Click},
                            Button{"Command3", "Create Table", 7950, &Form2::Command3_Click},
                            Button{"Command4", "Add Record to Table", 10350, &Form2::Command4_Click}}) {
        QPushButton* pb = button(this, b.name, b.text, twipsRect(b.left, 4980, 2250, 480));
        connect(pb, &QPushButton::clicked, this, b.click);
        // Kept so Create Table can disable its own button once a table has been created.
        if (b.click == &Form2::Command3_Click) m_command3 = pb;
    }
}

// Registers the edit in m_text under its number, so text(number) and cornerTexts find it; its
// object name is "Text" followed by the number.
QLineEdit* Form2::box(QWidget* parent, int number, QRect place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString("Text%1").arg(number));
    edit->setReadOnly(true);
    edit->setGeometry(place);
    m_text[number] = edit;
    return edit;
}

void Form2::buildCentre() {
    auto* frame = new QGroupBox("Scene Centre Location.", this);
    frame->setGeometry(twipsRect(3150, 0, 9450, 1500));
    m_centreFrame = frame;
    struct Box {
        const char* label;
        int number;
        int left, top, labelWidth, width;
    };
    // The numbers GetLocation relies on: 21 and 22 hold the centre, 17 and 18 the 1:250,000 and
    // 1:50,000 sheets, 19 the state and 20 the districts.
    for (const Box& b : {Box{"Latitude", 21, 120, 330, 1200, 1300}, Box{"Longitude", 22, 120, 870, 1200, 1300},
                         Box{"1:2,50,000", 17, 2760, 330, 1300, 1700}, Box{"1:50,000", 18, 2760, 870, 1300, 1700},
                         Box{"State", 19, 5900, 330, 1000, 2450}, Box{"Districts", 20, 5900, 870, 1000, 2450}}) {
        label(frame, b.label, twipsRect(b.left, b.top, b.labelWidth, 360));
        box(frame, b.number, twipsRect(b.left + b.labelWidth, b.top, b.width, 375));
    }
}

void Form2::buildCorners() {
    auto* frame = new QGroupBox("Further Details", this);
    frame->setGeometry(twipsRect(3150, 1560, 9450, 3330));
    const char* labels[] = {"Left Top Latitude.",    "Left Top Longitude.",    "Right  Top Latitude.",
                            "Right Top Longitude.",  "Left Bottom Latitude.",  "Left Bottom Longitude.",
                            "Right Bottom Latitude.", "Right Bottom Longitude."};
    // Rows are 375 twips apart from 300, so row 3 starts at 300 + 375 × 3 = 1425. Boxes 1 to 8
    // form the first column and 9 to 16 the second.
    for (int i = 0; i < 8; ++i) {
        const int top = 300 + 375 * i;
        label(frame, labels[i], twipsRect(120, top, 3600, 360));
        box(frame, i + 1, twipsRect(3840, top, 2100, 360));
        box(frame, i + 9, twipsRect(6060, top, 3240, 360));
    }
}

// The file name and its folder are kept as the current leader file, even when reading it later
// fails.
void Form2::File1_Click(const QString& name) {
    m_leaderName = name.toStdString();
    m_leaderFolder = m_file1->folder().toStdString();
    const auto kind = leaderKind(m_leaderName);
    if (!kind) {
        platform::AfxMessageBox(texts::unknownLeader(m_leaderName, leaderNames()));
        return;
    }
    // Details are cleared before reading, so a failed read leaves both Add buttons refusing, with
    // this reason shown.
    m_leaderDetails = {std::nullopt, "no leader file has been read"};
    // ReadLeaderCorners has already shown its own message when it returns false.
    if (!ReadLeaderCorners(m_leaderFolder + "/" + m_leaderName, *kind)) return;
    m_leaderDetails = detailsOfLeader(m_leaderFolder);
    GetLocation();
    // The window is placed only when hidden, so a coverage window that is already showing stays
    // where it is.
    if (!m_form4->isVisible()) placeCoverageWindow();
    platform::showToolWindow(m_form4);
}

// Reading it in the ordinary way is enough: it searches the tiers in order and moves Form4 to the
// first placement that avoids every rectangle of its tier.
void Form2::placeCoverageWindow() {
    // Beside this window, else in the free place nearest to it: clear of this window and
    // of the main window (Fill Details left room for it at the main window's right); on a
    // screen without such a place, clear of the main window's lists, details and buttons;
    // else clear at least of the centre, sheets and state the user reads next.
    const QRect whole = platform::frameRect(this);
    // The centre frame's rectangle in screen coordinates, comparable with the frame rectangles.
    const QRect centre(m_centreFrame->mapToGlobal(QPoint(0, 0)), m_centreFrame->size());
    // Tiers of rectangles to avoid, from the strictest to the least strict.
    std::vector<std::vector<QRect>> tiers{{whole}, {centre}};
    if (m_main->isVisible())
        tiers = {{whole, platform::frameRect(m_main)}, {whole, m_main->workRect()}, {centre, m_main->workRect()}};
    QRect preferred = platform::expectedFrameRect(m_form4);
    // The preferred spot is just right of this window's frame, with the tops aligned.
    preferred.moveTopLeft(QPoint(whole.right() + 1, whole.top()));
    const QRect area = platform::availableArea(this);
    QRect place;
    for (const auto& taken : tiers) {
        place = platform::placeAmong(preferred, taken, area, preferred.size());
        // The first tier whose placement overlaps none of its rectangles wins. If none does, the
        // last tier's placement is used.
        if (std::none_of(taken.begin(), taken.end(), [&place](const QRect& t) { return t.intersects(place); })) break;
    }
    m_form4->move(place.topLeft());
}

bool Form2::ReadLeaderCorners(const std::string& path, LeaderKind kind) {
    const LeaderReading reading = readLeaderFile(path, kind);
    // Any status other than Ok shows a message and returns before any box is changed.
    switch (reading.status) {
    case LeaderStatus::Ok: break;
    case LeaderStatus::NotOpened: platform::AfxMessageBox(texts::leaderNotRead(path)); return false;
    case LeaderStatus::TooShort: platform::AfxMessageBox(texts::leaderTooShort(path, reading.lastPosition)); return false;
    case LeaderStatus::NotANumber: platform::AfxMessageBox(texts::leaderNotANumber(path)); return false;
    }
    m_recordBase = recordBase(kind);
    for (const auto& shown : reading.shown) {
        // A control name such as "Text21" has its "Text" prefix removed, giving box 21.
        const int number = std::stoi(shown.control.substr(std::string_view("Text").size()));
        // The read text is taken as Latin-1 with its explicit length, so it need not be
        // null-terminated.
        text(number)->setText(QString::fromLatin1(shown.text.data(), static_cast<qsizetype>(shown.text.size())));
    }
    return true;
}

void Form2::GetLocation() {
    const auto latitude = cdcatalogue::numericValue(text(21)->text().toStdString());
    const auto longitude = cdcatalogue::numericValue(text(22)->text().toStdString());
    // If either centre box does not hold a number, no sheet lookup is made.
    if (!latitude || !longitude) {
        platform::AfxMessageBox(texts::kCentreUnknown);
        return;
    }
    CatalogueDb db;
    if (!db.open(databasePath(), false)) {
        platform::AfxMessageBox(texts::noDatabase(databasePath(), db.error()));
        return;
    }
    const SheetTable soi250 = db.sheets(SheetScale::Soi250);
    const SheetTable soi50 = db.sheets(SheetScale::Soi50);
    // Both sheet tables must have loaded. The first that failed is reported by name and the lookup
    // stops.
    for (const auto* table : {&soi250, &soi50}) {
        if (table->status == DbStatus::Ok) continue;
        const char* name = tableName(table == &soi250 ? SheetScale::Soi250 : SheetScale::Soi50);
        platform::AfxMessageBox(texts::noTable(databasePath(), name, table->error));
        return;
    }
    const CentreSheets found = centreSheets(soi250.rows, soi50.rows, *latitude, *longitude);
    auto show = [this](int number, const std::string& s) { text(number)->setText(QString::fromStdString(s)); };
    // A 1:250,000 sheet is shown on its own; state and districts are shown only with a 1:50,000
    // sheet.
    if (found.sheet250) show(17, *found.sheet250);
    if (found.sheet50) {
        show(18, *found.sheet50);
        show(19, found.state);
        show(20, found.districts);
    }
}

std::string Form2::databasePath() const {
    return m_main->archiveFolder() + "/" + kCatalogueDatabaseName;
}

CornerTexts Form2::cornerTexts() const {
    CornerTexts corners;
    // Corners are read from boxes 1 to 8 in order.
    for (int i = 0; i < 8; ++i) corners[static_cast<std::size_t>(i)] = text(i + 1)->text().toStdString();
    return corners;
}

// A success is silent; only a missing folder or a failed write is reported.
void Form2::appendToLibrary(const std::string& line) {
    const std::string& folder = m_main->archiveFolder();
    const AppendResult result = appendToArchive(folder, kSceneLibrary, line);
    if (result.status == AppendStatus::NoFolder) platform::AfxMessageBox(texts::noArchiveFolder(folder));
    if (result.status == AppendStatus::NotWritten) platform::AfxMessageBox(texts::notWritten(result.path, result.reason));
}

void Form2::Command2_Click() {
    appendToLibrary(archiveLine(libraryHeader()));
}

// The reason recorded with the absent details is shown to the user.
bool Form2::HaveSceneDetails() {
    if (m_leaderDetails.details) return true;
    platform::AfxMessageBox(texts::noSceneId(m_leaderDetails.problem));
    return false;
}

void Form2::Command1_Click() {
    if (!HaveSceneDetails()) return;
    const std::string sceneId = sceneIdForLibrary(*m_leaderDetails.details);
    const std::string library = m_main->archiveFolder() + "/" + kSceneLibrary;
    // A scene is stored once: a second press says where it is.
    if (holdsRecordOf(library, sceneId).value_or(false)) {
        platform::AfxMessageBox(texts::sceneAlreadyStored(sceneId, library));
        return;
    }
    appendToLibrary(archiveLine(sceneFields(sceneId, cornerTexts())));
}

void Form2::Command3_Click() {
    CatalogueDb db;
    if (!db.open(databasePath(), true)) {
        platform::AfxMessageBox(texts::noDatabase(databasePath(), db.error()));
        return;
    }
    const auto answer = platform::InputBox(texts::kEnterTableName);
    // A cancelled prompt returns silently; an empty name is reported instead.
    if (!answer) return;
    if (answer->empty()) {
        platform::AfxMessageBox(texts::kEmptyTableName);
        return;
    }
    m_tableName = *answer;
    const auto exists = db.hasCatalogue(m_tableName);
    // An empty result means the lookup failed, not that the table is absent.
    if (!exists) {
        platform::AfxMessageBox(texts::noTable(databasePath(), "catalogue", db.error()));
        return;
    }
    // An existing table becomes the current table, and the current scene is added to it with a
    // success message.
    if (*exists) {
        platform::AfxMessageBox(texts::tableExists(m_tableName));
        addRecordToTable(true);
        return;
    }
    if (db.createCatalogue(m_tableName) != DbStatus::Ok) {
        platform::AfxMessageBox(texts::dbFailed(databasePath(), db.error()));
        return;
    }
    // The new table's name stays in m_tableName for Add Record to Table, and Create Table is
    // disabled.
    m_command3->setEnabled(false);
    platform::AfxMessageBox(texts::kTableCreated);
}

void Form2::Command4_Click() {
    addRecordToTable(false);
}

void Form2::addRecordToTable(bool tellSuccess) {
    // m_tableName is set only through Create Table, so that button must be used first.
    if (m_tableName.empty()) {
        platform::AfxMessageBox(texts::kNoTableNamed);
        return;
    }
    if (!HaveSceneDetails()) return;
    CatalogueDb db;
    if (!db.open(databasePath(), true)) {
        platform::AfxMessageBox(texts::noDatabase(databasePath(), db.error()));
        return;
    }
    const std::string sceneId = sceneIdForDatabase(*m_leaderDetails.details);
    // A failed lookup counts as "not stored", so the add is still attempted.
    if (db.hasScene(m_tableName, sceneId).value_or(false)) {
        platform::AfxMessageBox(texts::sceneAlreadyStored(sceneId, "the table " + m_tableName + " of " + databasePath()));
        return;
    }
    switch (db.addScene(m_tableName, sceneId, cornerTexts())) {
    case DbStatus::Ok:
        // Success is announced only on the Create Table path; Add Record to Table is silent when
        // it succeeds.
        if (tellSuccess) platform::AfxMessageBox(texts::kRecordAddedToTable);
        return;
    case DbStatus::NoTable: platform::AfxMessageBox(texts::unknownCatalogue(m_tableName)); return;
    case DbStatus::NoDatabase:
    case DbStatus::Failed: platform::AfxMessageBox(texts::dbFailed(databasePath(), db.error())); return;
    }
}

// Emptying every box also drops the scene details, so both Add buttons refuse until a leader file
// is read again.
void Form2::Form_Click() {
    for (auto& [number, edit] : m_text) edit->clear();
    m_leaderDetails = {std::nullopt, "the scene window was emptied; choose a leader file again"};
}

void Form2::mousePressEvent(QMouseEvent* event) {
    // Only a press on bare window area, with no child control under it, empties the window.
    if (childAt(event->position().toPoint()) == nullptr) Form_Click();
    QWidget::mousePressEvent(event);
}

void Form2::closeEvent(QCloseEvent* event) {
    // Closing this window also closes the coverage window it owns.
    if (m_form4) m_form4->close();
    event->accept();
}

}  // namespace orbdisc
