/*
 * Builds the Band Ratios dialog in code: two band lists, five operator labels that act as buttons,
 * and OK and Cancel. Each widget's object name is its control id, which is how Field finds an
 * operator label again. A press on a label goes through eventFilter to OnOperator, which stores
 * the keyword and re-marks the frames. The lists are filled once, at the first show, from
 * m_nBandCount.
 */
#include "BandRatio.h"

#include "platform/core/Messages.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

QString IdName(int id) { return QString::number(id); }

struct OperatorField {
    int id;
    const char* text;
    const char* keyword;
};
// This order must match the members array in the constructor, which pairs the entries with
// m_stAdd, m_stDiff, m_stMult, m_stDivide and m_stNdvi in turn.
constexpr OperatorField kFields[] = {{CBandRatio::IDC_ADD, "+", "add"},
                                     {CBandRatio::IDC_DIFF, "-", "diff"},
                                     {CBandRatio::IDC_MULT, "*", "mult"},
                                     {CBandRatio::IDC_DIVIDE, "/", "divide"},
                                     {CBandRatio::IDC_NDVI, "NDVI", "ndvi"}};

// An unchosen field wears a raised frame; the chosen one is flat and sunken.
void Mark(QLabel* field, bool chosen) {
    field->setFrameStyle(QFrame::Panel | (chosen ? QFrame::Sunken : QFrame::Raised));
    // IsMarked reads this property, not the frame.
    field->setProperty("chosen", chosen);
}

}  // namespace

CBandRatio::CBandRatio(QWidget* parent) : QDialog(parent) {
    setObjectName(IdName(IDD));
    setWindowTitle("Band Ratios");
    auto* layout = new QGridLayout(this);
    m_comboBand1 = new QComboBox(this);
    m_comboBand1->setObjectName(IdName(IDC_BAND1));
    m_comboBand2 = new QComboBox(this);
    m_comboBand2->setObjectName(IdName(IDC_BAND2));
    layout->addWidget(new QLabel("Band 1", this), 0, 0);
    layout->addWidget(m_comboBand1, 0, 1);
    layout->addWidget(new QLabel("Band 2", this), 0, 2);
    layout->addWidget(m_comboBand2, 0, 3);
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    QLabel** members[] = {&m_stAdd, &m_stDiff, &m_stMult, &m_stDivide, &m_stNdvi};
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        auto* field = new QLabel(kFields[i].text, group);
        field->setObjectName(IdName(kFields[i].id));
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumSize(40, 24);
        // Every field starts sunken and without the "chosen" property, so IsMarked is false for
        // all of them and m_strOperation stays empty until a click.
        field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        field->installEventFilter(this);
        *members[i] = field;
        row->addWidget(field);
    }
    layout->addWidget(group, 1, 0, 1, 4);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(IdName(IDC_OK));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(IdName(IDC_CANCEL));
    layout->addWidget(ok, 2, 2);
    layout->addWidget(cancel, 2, 3);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CBandRatio::~CBandRatio() = default;

int CBandRatio::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

void CBandRatio::showEvent(QShowEvent* event) {
    // Runs once, so later shows keep the lists and the chosen bands.
    if (!m_initialised) OnInitDialog();
    QDialog::showEvent(event);
}

// The lists hold the band numbers from 1, sorted as text ("1", "10", "11", "2" ...).
void CBandRatio::OnInitDialog() {
    m_initialised = true;
    m_nFirstBand = 1;
    m_nSecondBand = 1;
    QStringList numbers;
    for (int i = 1; i <= m_nBandCount; ++i) numbers << QString::number(i);
    // With 12 bands the lists read 1, 10, 11, 12, 2 ... 9, and index 0 is "1".
    numbers.sort();
    for (QComboBox* combo : {m_comboBand1, m_comboBand2}) {
        combo->clear();
        combo->addItems(numbers);
        combo->setCurrentIndex(0);
    }
}

QLabel* CBandRatio::Field(int id) const { return findChild<QLabel*>(IdName(id)); }

void CBandRatio::OnOperator(int id) {
    for (const OperatorField& f : kFields) {
        if (f.id == id) m_strOperation = f.keyword;
        // Every field is re-marked, so only the clicked one shows as chosen. An id that matches no
        // field leaves the keyword as it was and marks none.
        if (QLabel* field = Field(f.id)) Mark(field, f.id == id);
    }
    update();
}

bool CBandRatio::IsMarked(int id) const {
    const QLabel* field = Field(id);
    return field && field->property("chosen").toBool();
}

bool CBandRatio::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        for (const OperatorField& f : kFields)
            if (watched == Field(f.id)) {
                OnOperator(f.id);
                // The press is consumed once a field has handled it.
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void CBandRatio::OnOK() {
    // The index is read from the shown text, so the text sort does not matter: "10" gives index 9.
    // With no bands the text is empty, toInt gives 0 and the index is -1.
    m_nFirstBand = m_comboBand1->currentText().toInt() - 1;
    m_nSecondBand = m_comboBand2->currentText().toInt() - 1;
    done(QDialog::Accepted);
}
