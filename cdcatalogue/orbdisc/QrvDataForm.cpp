/*
 * Drives the main window. The details of one CD are read from its information file into eight
 * boxes, and one CSV record line at a time is appended to the text archives in the archive folder.
 * A batch over the CD copies under the chosen folder adds all their records in a single append.
 * The folder list sets m_infoFilePath, the file that "Fill Details" reads. "Fill Details" then
 * places and shows the scene window Form2, which the main window creates once and closes along
 * with itself.
 */
#include "QrvDataForm.h"

#include "Form2.h"
#include "FolderViews.h"
#include "Form4.h"
#include "Texts.h"
#include "WindowPlaces.h"
#include "cdcatalogue/core/CdFiles.h"
#include "cdcatalogue/gridlocus/FormLayout.h"
#include "cdcatalogue/orbdisc/core/Archive.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <filesystem>

namespace orbdisc {

using gridlocus::formFont;
using gridlocus::twipsRect;

namespace {

// The whole byte string is converted, embedded zero bytes included; each byte maps to the
// character with the same code.
QString latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Texts read from the CD are shown as Latin-1 and written out, as all texts, in UTF-8.
std::string utf8FromLatin1(const std::string& bytes) {
    return latin1(bytes).toStdString();
}

// For example, "/cd/copy1/info.txt" gives "/cd/copy1", the folder in which readQuadrant looks for
// the volume file.
std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

QPushButton* button(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    return b;
}

}  // namespace

QrvDataForm::QrvDataForm(const std::string& archiveFolder, const QStringList& drives, QWidget* parent)
    : QWidget(parent), m_archiveFolder(archiveFolder) {
    setObjectName("QRVDATA");
    setWindowTitle("QRV Digital Data Products CD Format - Satellite Data Centre - "
                   "Information about the Contents of the CD.");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(gridlocus::twips(10815), gridlocus::twips(6375));
    setFont(gridlocus::defaultFormFont());
    buildControls(drives);
    // Form2 is built only after every box and list exists, so its constructor can already reach
    // them through this window.
    m_form2 = new Form2(this);
}

QrvDataForm::~QrvDataForm() = default;

Form2* QrvDataForm::form2() const {
    return m_form2;
}

void QrvDataForm::buildControls(const QStringList& drives) {
    auto* heading = new QLabel("SATELLITE DIGITAL DATA PRODUCTS ARCHIVE-CREATION.", this);
    heading->setFont(formFont("Times New Roman", 14.25, true));
    heading->setAlignment(Qt::AlignCenter);
    heading->setGeometry(twipsRect(120, 60, 10575, 450));

    m_drive1 = new DriveList(drives, this);
    m_drive1->setObjectName("Drive1");
    m_drive1->setGeometry(twipsRect(120, 660, 3480, 315));
    m_dir1 = new FolderList(this);
    m_dir1->setObjectName("Dir1");
    m_dir1->setGeometry(twipsRect(120, 1080, 3480, 3600));
    // A drive chosen in the drive list re-roots the folder list, and a folder chosen there picks
    // the information file that "Fill Details" reads.
    connect(m_drive1, &DriveList::driveChosen, m_dir1, &FolderList::setDrive);
    connect(m_dir1, &FolderList::folderChosen, this, &QrvDataForm::Dir1_Change);
    // The first drive is set before the list opens at the archive folder, so the list has a root
    // before that folder is asked for.
    if (!drives.isEmpty()) m_dir1->setDrive(drives.front());
    m_dir1->openAt(QString::fromStdString(m_archiveFolder));

    buildDetails();
    // Close under the details: on a 1024 x 768 screen the scene window opens right below
    // the buttons, and there is no room to spare.
    constexpr int kButtonsTop = 4740;
    connect(button(this, "Command2", "Fill Details", twipsRect(240, kButtonsTop, 2400, 495)), &QPushButton::clicked,
            this, &QrvDataForm::Command2_Click);
    connect(button(this, "Command4", "Initalize File.", twipsRect(2880, kButtonsTop, 2400, 495)),
            &QPushButton::clicked, this, &QrvDataForm::Command4_Click);
    connect(button(this, "Command3", "Add this Record", twipsRect(5520, kButtonsTop, 2400, 495)),
            &QPushButton::clicked, this, &QrvDataForm::Command3_Click);
    connect(button(this, "Command5", "Add All Records.", twipsRect(8160, kButtonsTop, 2400, 495)),
            &QPushButton::clicked, this, &QrvDataForm::Command5_Click);
    buildStatusBar();
}

void QrvDataForm::buildDetails() {
    auto* frame = new QGroupBox("Details", this);
    frame->setFont(formFont("Times New Roman", 12, true));
    frame->setGeometry(twipsRect(3720, 600, 6975, 4100));
    struct Box {
        const char* label;
        int number;
        bool editable;
    };
    // Project sits last on screen but is numbered 7, so Text7 lands in m_text[6], the Project-Name
    // field of a record line, and Quadrant is Text8. Only these two boxes take typing.
    const Box boxes[] = {{"Product Number:", 1, false}, {"Satellite ID.", 2, false},     {"Sensor", 3, false},
                         {"Path-Row", 4, false},        {"Date and Time.", 5, false},    {"Product Code", 6, false},
                         {"Quadrant/Sub-Scene.", 8, true}, {"Project.", 7, true}};
    int top = 330;
    for (const Box& b : boxes) {
        auto* label = new QLabel(b.label, frame);
        label->setFont(gridlocus::defaultFormFont());
        label->setGeometry(twipsRect(180, top, 2300, 360));
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(QString("Text%1").arg(b.number));
        edit->setFont(formFont("Arial", 9, false));
        edit->setReadOnly(!b.editable);
        edit->setGeometry(twipsRect(2520, top, 4260, 360));
        m_text[static_cast<std::size_t>(b.number - 1)] = edit;
        // 465 twips a row: the eighth box starts at 330 + 7 × 465 = 3585 and ends at 3945, inside
        // the 4100-twip frame.
        top += 465;
    }
}

void QrvDataForm::buildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    // The bar is placed by hand along the bottom 24 pixels, because a plain QWidget does not lay
    // out a status bar.
    bar->setGeometry(0, height() - 24, width(), 24);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QString("Panel%1").arg(i + 1));
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(m_panels[i], 1);
    }
}

SceneDetails QrvDataForm::sceneDetails() const {
    auto textOf = [this](int n) { return text(n)->text().toStdString(); };
    return {textOf(2), textOf(3), textOf(4), textOf(5)};
}

void QrvDataForm::Dir1_Change(const QString& folder) {
    // When the folder has no file that lastFile picks, the path from the previous folder stays.
    if (const auto last = cdcatalogue::lastFile(folder.toStdString())) m_infoFilePath = last->path;
}

std::optional<std::string> QrvDataForm::fillDetails() {
    if (m_infoFilePath.empty()) return "no CD folder has been chosen in the folder list";
    const auto file = cdcatalogue::readCdInfoFile(m_infoFilePath, rulesOf(Reading::FillDetails));
    // When the file cannot be read, no box is changed.
    if (file.status != cdcatalogue::CdInfoStatus::Ok) return m_infoFilePath + " cannot be read";
    const Details details = detailsOf(file, Reading::FillDetails);
    // The boxes are filled before any problem is reported, so the user sees whatever part of the
    // details the file does give.
    for (std::size_t i = 0; i < details.values.size(); ++i) m_text[i]->setText(latin1(details.values[i]));
    if (!details.missing.empty()) return m_infoFilePath + " has no " + details.missing;
    // The quadrant is looked up from the Sensor value (Text3) together with the volume file next
    // to the information file; only a Set status changes Text8.
    const Quadrant q = readQuadrant(details.values[2], folderOf(m_infoFilePath), Reading::FillDetails);
    if (q.status == QuadrantStatus::Set) m_text[7]->setText(latin1(q.text));
    if (q.status == QuadrantStatus::NoVolume) return "the volume file " + q.volumeName + " is missing";
    if (q.status == QuadrantStatus::ShortVolume) return "the volume file " + q.volumeName + " ends before its quadrant";
    return std::nullopt;
}

void QrvDataForm::Command2_Click() {
    // The problem only explains; the status text and the scene window still follow, so the user
    // can carry on with what was filled.
    if (const auto problem = fillDetails())
        platform::AfxMessageBox(texts::kFileDoesNotExist, platform::MB_OK | platform::MB_ICONSTOP, *problem);
    statusPanel(1)->setText(texts::kDataDisplayed);
    showForm2();
}

void QrvDataForm::showForm2() {
    // A window that is already showing keeps the place the user gave it; only a hidden one is
    // placed afresh.
    if (!m_form2->isVisible()) placeForm2();
    platform::showToolWindow(m_form2);
}

// Clear of this window where the screen has room, else below it, this window moving to
// make room; never over the lists, details and buttons (placeScene).
void QrvDataForm::placeForm2() {
    const QRect whole = platform::frameRect(this);
    const ScenePlaces places =
        placeScene(platform::availableArea(this), whole, workRect(), platform::expectedFrameRect(m_form2).size(),
                   platform::expectedFrameRect(m_form2->form4()).size());
    // The main window moves by the offset between its old and new frames, so the title bar ends up
    // exactly where placeScene put it.
    if (places.main != whole) move(pos() + places.main.topLeft() - whole.topLeft());
    m_form2->move(places.scene.topLeft());
}

QRect QrvDataForm::workRect() const {
    // Starting from a 1 × 1 rectangle at the frame's corner pulls the title bar into the union;
    // every control is then added in screen coordinates.
    QRect work(platform::frameRect(this).topLeft(), QSize(1, 1));
    const auto add = [&work](const QWidget* w) { work |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    add(m_drive1);
    add(m_dir1);
    for (const QLineEdit* box : m_text) add(box);
    for (const QPushButton* b : findChildren<QPushButton*>())
        if (b->window() == this) add(b);  // not those of the scene window it owns
    return work;
}

// Returns true only when the text has been written in full; every other outcome is reported here,
// so callers just stop.
bool QrvDataForm::append(const char* archive, const std::string& text) {
    const AppendResult result = appendToArchive(m_archiveFolder, archive, text);
    switch (result.status) {
    case AppendStatus::Ok: return true;
    case AppendStatus::NoFolder: platform::AfxMessageBox(texts::noArchiveFolder(m_archiveFolder)); break;
    case AppendStatus::NotWritten: platform::AfxMessageBox(texts::notWritten(result.path, result.reason)); break;
    }
    return false;
}

void QrvDataForm::Command4_Click() {
    // Each press appends another header line; nothing checks whether the archive already starts
    // with one.
    append(kCatalogueArchive, archiveLine(catalogueHeader()));
}

RecordFields QrvDataForm::shownFields() const {
    RecordFields fields;
    // The boxes are read from Text1 upward, so field i is Text(i+1) and the Project box lands in
    // field 6.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = m_text[i]->text().toStdString();
    return fields;
}

void QrvDataForm::Command3_Click() {
    // A line that is not written leaves the boxes filled, so the same record can be added again.
    if (!append(kScenesArchive, archiveLine(recordLine(shownFields())))) return;
    // Text7, the project, is kept so that the next CD of the same project needs no typing.
    for (int n : {1, 2, 3, 4, 5, 6, 8}) text(n)->clear();
    statusPanel(2)->setText(texts::kRecordAddedToFile);
    CountRecords();
}

void QrvDataForm::CountRecords() {
    // The records themselves: a header line, where the archive has one, is no record.
    const auto records = countDataRecords(m_archiveFolder + "/" + kScenesArchive);
    // When the archive cannot be read, panel 3 keeps its previous text.
    if (records) statusPanel(3)->setText(QString(texts::kTotalRecordsAdded) + QString::number(*records));
}

void QrvDataForm::showRecord(const RecordFields& fields) {
    // Text7 is left alone because the batch took the project from that box in the first place.
    for (int n : {1, 2, 3, 4, 5, 6, 8}) text(n)->setText(latin1(fields[static_cast<std::size_t>(n - 1)]));
}

void QrvDataForm::Command5_Click() {
    std::error_code ec;
    // The folder is checked before any CD is read, so a missing archive folder costs no reading.
    if (!std::filesystem::is_directory(m_archiveFolder, ec)) {
        platform::AfxMessageBox(texts::noArchiveFolder(m_archiveFolder));
        return;
    }
    const std::string project = text(7)->text().toStdString();
    const std::string folder = m_dir1->folder().toStdString();
    const Batch batch = readBatch(folder, project);
    std::string lines;
    for (const auto& record : batch.records) {
        RecordFields fields = record.fields;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (i != 6) fields[i] = utf8FromLatin1(fields[i]);
        lines += archiveLine(recordLine(fields));
    }
    // Every line goes out in one append, so a failed write adds none of them and also skips the
    // summary.
    if (!lines.empty() && !append(kCatalogueArchive, lines)) return;
    if (!batch.records.empty()) {
        // The last record is shown and its information file becomes the one that "Fill Details"
        // reads next.
        showRecord(batch.records.back().fields);
        m_infoFilePath = batch.records.back().infoPath;
        statusPanel(3)->setText(texts::kOutputFileCreated);
    }
    std::string skipped;
    for (const auto& s : batch.skipped) skipped += s.folder + ": " + s.reason + "\n";
    platform::AfxMessageBox(texts::batchDone(batch.records.size(), m_archiveFolder + "/" + kCatalogueArchive, folder,
                                             skipped));
}

void QrvDataForm::closeEvent(QCloseEvent* event) {
    // The QPointer is null once Form2 has been destroyed, so only a live scene window is closed.
    if (m_form2) m_form2->close();
    event->accept();
}

}  // namespace orbdisc
