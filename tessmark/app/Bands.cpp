/*
 * Two modal band questions. CBands lists up to m_count band names and fills red, green and blue
 * from clicks on the list, in turn and wrapping around, or from three typed numbers. Each typed
 * number is checked to lie in 1..500, on every edit and again on OK. CBandMap shows up to 500 band
 * labels and up to eight target buttons. Each button press records "band -> target" for the
 * highlighted band and moves the highlight to the next band, wrapping around, while a second list
 * repeats what has been given so far in band order. Callers set the public members, call DoModal,
 * which runs OnInitDialog before exec, and read the members back after IDOK.
 */
#include "tessmark/app/Bands.h"

#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kNoBands = "The image has no bands to map.";

// Ok closes through QDialog::accept and Cancel through reject, so the overrides of both dialogs
// see every button press.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

CBands::CBands(QWidget* parent) : QDialog(parent) {
    setObjectName("CBands");
    setWindowTitle("  BANDS SELECTION DIALOG   :");
    auto* layout = new QGridLayout(this);
    m_list = new QListWidget(this);
    // Object names carry the control ids, so Edit() and tests can find each control by id.
    m_list->setObjectName(QString::number(IDC_BAND_LIST));
    layout->addWidget(m_list, 0, 0, 4, 1);
    const int ids[3] = {IDC_RED, IDC_GREEN, IDC_BLUE};
    // Rows 0 to 2 hold the three size texts beside the list. Rows 3 to 5 hold the labels 1, 2 and
    // 3, each with its edit for red, green or blue.
    for (int i = 0; i < 3; ++i) {
        m_texts[i] = new QLabel(this);
        layout->addWidget(m_texts[i], i, 1, 1, 2);
        layout->addWidget(new QLabel(QString::number(i + 1), this), i + 3, 1);
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::number(ids[i]));
        layout->addWidget(m_edits[i], i + 3, 2);
        // textEdited fires only on user typing, not on setText, so the member values ShowMembers
        // writes do not loop back here.
        connect(m_edits[i], &QLineEdit::textEdited, this, [this] { TakeEdits(); });
    }
    layout->addWidget(OkCancel(this), 6, 0, 1, 3);
    // Clicks only: the current row also moves when the list merely takes the focus,
    // and clicking the same band twice must count twice.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row is 1-based before storing: clicking row 4 sets a colour to band 5.
        if (const int row = m_list->row(item); row >= 0) OnSelectBand(row);
    });
}

// The list shares id 1067 but is not a QLineEdit, so ids other than the three edits give null.
QLineEdit* CBands::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

int CBands::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CBands::ShowMembers() {
    const int values[3] = {m_red, m_green, m_blue};
    for (int i = 0; i < 3; ++i) m_edits[i]->setText(QString::number(values[i]));
}

// ShowMembers runs before the reset, so the edits show the caller's values while the members
// become 1. m_accepted stays 1 unless reject clears it.
void CBands::OnInitDialog() {
    m_texts[0]->setText(QString::fromStdString(m_colsText));
    m_texts[1]->setText(QString::fromStdString(m_rowsText));
    m_texts[2]->setText(QString::fromStdString(m_bandsText));
    ShowMembers();
    // The fields keep the caller's values; a colour the user does not click is 1.
    m_clicks = 0;
    m_accepted = 1;
    m_red = m_green = m_blue = 1;
    // The blocker keeps clear and addItem from emitting list signals while the list is refilled.
    // The list gets the smaller of m_count and the number of names.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (int i = 0; i < m_count && i < static_cast<int>(m_bandNames.size()); ++i)
        m_list->addItem(QString::fromStdString(m_bandNames[i]));
}

// Click n sets colour n mod 3. Clicks on rows 4, 0, 2 and 5 give red 5, green 1, blue 3, and then
// red 6.
void CBands::OnSelectBand(int index) {
    int* colours[3] = {&m_red, &m_green, &m_blue};
    *colours[m_clicks % 3] = index + 1;
    ++m_clicks;
    ShowMembers();
}

// Stops at the first refused edit; the colours before it have already been taken.
bool CBands::TakeEdits() {
    int* colours[3] = {&m_red, &m_green, &m_blue};
    for (int i = 0; i < 3; ++i)
        if (!platform::TakeInteger(m_edits[i], *colours[i], 1, 500)) return false;
    return true;
}

// The dialog stays open while any edit is refused.
void CBands::accept() {
    if (TakeEdits()) QDialog::accept();
}

void CBands::reject() {
    m_accepted = 0;
    QDialog::reject();
}

// Both vectors hold 500 entries, the bound OnInitDialog clamps m_count to. Callers write labels by
// band index.
CBandMap::CBandMap(QWidget* parent) : QDialog(parent), m_labels(500), m_mapping(500) {
    setObjectName("CBandMap");
    setWindowTitle("Cross Selection");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Select Mapping", this);
    auto* buttons = new QGridLayout(group);
    // Eight buttons, four to a row, hidden until OnInitDialog shows the first m_targetCount of
    // them. autoDefault is off, so Enter is not taken by a band button.
    for (int k = 1; k <= 8; ++k) {
        auto* b = new QPushButton(QString("Band %1").arg(k), group);
        b->setObjectName(QString::number(kTargetButtons[k - 1]));
        b->setAutoDefault(false);
        b->hide();
        buttons->addWidget(b, (k - 1) / 4, (k - 1) % 4);
        connect(b, &QPushButton::clicked, this, [this, k] { OnMapTo(k); });
    }
    layout->addWidget(group);
    m_entryLabel = new QLabel(this);
    m_entryLabel->setObjectName(QString::number(IDC_ENTRY_LABEL));
    layout->addWidget(m_entryLabel);
    m_entries = new QListWidget(this);
    m_entries->setObjectName(QString::number(IDC_ENTRY_LIST));
    // In band order: the highlighted row is the band the next target button assigns.
    m_entries->setEnabled(false);
    layout->addWidget(m_entries);
    layout->addWidget(new QLabel("Mapping", this));
    m_mappingList = new QListWidget(this);
    m_mappingList->setObjectName(QString::number(IDC_MAPPING_LIST));
    layout->addWidget(m_mappingList);
    m_requiredLabel = new QLabel("Required Bands", this);
    m_required = new QLineEdit(this);
    m_required->setObjectName(QString::number(IDC_REQUIRED));
    layout->addWidget(m_requiredLabel);
    layout->addWidget(m_required);
    m_requiredLabel->hide();
    m_required->hide();
    layout->addWidget(OkCancel(this));
}

QPushButton* CBandMap::TargetButton(int target) const {
    if (target < 1 || target > 8) return nullptr;
    return findChild<QPushButton*>(QString::number(kTargetButtons[target - 1]));
}

// The count check runs before OnInitDialog's clamp, so a count above 500 passes here and is cut to
// 500 there.
int CBandMap::DoModal() {
    if (m_count < 1) {
        platform::AfxMessageBox(kNoBands);
        return platform::IDCANCEL;
    }
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CBandMap::OnInitDialog() {
    m_count = std::clamp(m_count, 0, 500);
    m_entries->clear();
    m_mappingList->clear();
    for (int i = 0; i < m_count; ++i) m_entries->addItem(QString::fromStdString(m_labels[i]));
    // Only the highlight is clamped; m_current keeps the caller's value until OnMapTo.
    if (m_count > 0) m_entries->setCurrentRow(std::clamp(m_current, 0, m_count - 1));
    for (int k = 1; k <= 8; ++k) TargetButton(k)->setVisible(k <= m_targetCount);
    m_requiredLabel->setVisible(m_tiffMode == 1);
    m_required->setVisible(m_tiffMode == 1);
    m_required->setText(QString::number(m_requiredBands));
    m_entryLabel->setText(m_tiffMode == 1 ? "Tiff Bands" : "UnCorrect Image Bands");
}

void CBandMap::OnMapTo(int target) {
    if (m_count < 1) return;
    // For example, with 3 bands, m_current 2 and target 5, entry 2 becomes "3 -> 5" and m_current
    // wraps to 0. Mapping the same band again overwrites its entry.
    const int index = std::clamp(m_current, 0, m_count - 1);
    m_mapping[index] = std::to_string(index + 1) + " -> " + std::to_string(target);
    // The band names stay; "Mapping" lists what each band was given so far.
    m_mappingList->clear();
    for (int i = 0; i < m_count; ++i)
        if (!m_mapping[i].empty()) m_mappingList->addItem(QString::fromStdString(m_mapping[i]));
    m_current = (index + 1) % m_count;
    m_entries->setCurrentRow(m_current);
}

// The required count is checked in 1..500 even when the field is hidden; OnInitDialog filled it
// from m_requiredBands.
void CBandMap::accept() {
    if (platform::TakeInteger(m_required, m_requiredBands, 1, 500)) QDialog::accept();
}
