/*
 * Lets the user pick one of five temperature formulas and edit its coefficients A1..A6 and
 * thresholds C1..C4. A radio click (OnChoose) writes m_algorithm and the set's leading
 * coefficients straight into the members and pushes them to the edits, and UpdateChoice shows only
 * the coefficients that formula uses. Apply reads every edit back, hidden or disabled, and commits
 * only if all of them parse. OnInitDialog needs every widget built, so the constructor calls it
 * last.
 */
#include "SstAlgorithmDlg.h"

#include "TaskPaths.h"

#include "importers/thermascan/core/WeatherScene.h"
#include "platform/gui/DataExchange.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <charconv>

using namespace thermascan;

namespace {

// The buttons in the order of their indices, with their control ids.
constexpr int kButtonIds[5] = {1045, 1034, 1036, 1035, 1037};
constexpr int kCoefficientIds[6] = {1026, 1027, 1028, 1029, 1040, 1041};
// Only the A4..A6 labels, the ones UpdateChoice hides, get an object name; 0 means none.
constexpr int kCoefficientLabelIds[6] = {0, 0, 0, 1042, 1043, 1044};
constexpr int kThresholdIds[4] = {1030, 1031, 1032, 1033};

// A float as the dialog shows it: the shortest text that reads back as the same
// float, so Apply keeps every coefficient as it was.
QString Text(float value) {
    // 32 bytes hold any shortest float text, and if to_chars fails the edit is left empty.
    // Example: 0.992818f prints as "0.992818", which parses back to the same float.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, ec == std::errc() ? int(end - text) : 0);
}

}  // namespace

CSstAlgorithmDlg::CSstAlgorithmDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Coefficeints / Thresholds");
    auto* algorithms = new QGroupBox("SST Algorithm", this);
    auto* group = new QButtonGroup(this);
    auto* algorithmLayout = new QVBoxLayout(algorithms);
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QRadioButton(kAlgorithmSets[i].button, algorithms);
        m_buttons[i]->setObjectName(QString::number(kButtonIds[i]));
        group->addButton(m_buttons[i], i);
        algorithmLayout->addWidget(m_buttons[i]);
        connect(m_buttons[i], &QRadioButton::clicked, this, [this, i] { OnChoose(i); });
    }
    auto* formulaRow = new QHBoxLayout;
    formulaRow->addWidget(new QLabel("SST = ", this));
    m_formula = new QLabel(this);
    m_formula->setObjectName("1038");
    m_formula->setWordWrap(true);
    m_formula->setMinimumWidth(460);
    formulaRow->addWidget(m_formula, 1);

    auto* values = new QGroupBox("Coefficients / Thresholds", this);
    auto* grid = new QGridLayout(values);
    for (int i = 0; i < 6; ++i) {
        m_aLabels[i] = new QLabel(QString("A%1").arg(i + 1), values);
        if (kCoefficientLabelIds[i]) m_aLabels[i]->setObjectName(QString::number(kCoefficientLabelIds[i]));
        m_aEdits[i] = MakeEdit(values, kCoefficientIds[i], false);
        m_aEdits[i]->setMinimumWidth(110);
        grid->addWidget(m_aLabels[i], i, 0);
        grid->addWidget(m_aEdits[i], i, 1);
    }
    for (int i = 0; i < 4; ++i) {
        m_cEdits[i] = MakeEdit(values, kThresholdIds[i], false);
        m_cEdits[i]->setMinimumWidth(110);
        // Thresholds start disabled and only Edit Thresholds enables them; the disabled values are
        // still read on Apply.
        m_cEdits[i]->setEnabled(false);
        grid->addWidget(new QLabel(QString("C%1").arg(i + 1), values), i, 2);
        grid->addWidget(m_cEdits[i], i, 3);
    }
    auto* editThresholds = MakeButton(values, "Edit Thresholds", 1039);
    grid->addWidget(editThresholds, 5, 3);

    auto* apply = MakeButton(this, "Apply", 1);
    apply->setDefault(true);
    auto* close = MakeButton(this, "Close", 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(algorithms);
    layout->addLayout(formulaRow);
    layout->addWidget(values);
    layout->addLayout(buttons);

    connect(editThresholds, &QPushButton::clicked, this, &CSstAlgorithmDlg::OnEditThresholds);
    connect(apply, &QPushButton::clicked, this, &CSstAlgorithmDlg::OnApply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

QString CSstAlgorithmDlg::Formula() const { return m_formula->text(); }

void CSstAlgorithmDlg::OnInitDialog() {
    m_algorithm = 0;
    m_a = kAlgorithmSets[0].a;
    // A5 and A6 come from set 3, the only formula that shows them, so the hidden edits hold real
    // numbers that Apply can read back.
    m_a[4] = kAlgorithmSets[3].a[4];
    m_a[5] = kAlgorithmSets[3].a[5];
    m_c = kInitialThresholds;
    m_buttons[0]->setChecked(true);
    UpdateChoice();
    m_formula->setText(kAlgorithmSets[0].formula);
    UpdateData(false);
}

void CSstAlgorithmDlg::OnChoose(int index) {
    m_algorithm = index;
    UpdateChoice();
    const AlgorithmSet& set = kAlgorithmSets[index];
    // Only the set's first `coefficients` entries are copied and the rest keep their earlier
    // values; the test shows set 4 loading A1..A3 only, so A4 keeps the value set 3 left.
    std::copy(set.a.begin(), set.a.begin() + set.coefficients, m_a.begin());
    m_formula->setText(set.formula);
    UpdateData(false);
}

void CSstAlgorithmDlg::UpdateChoice() {
    // Every check mark is set from m_algorithm, so a choice made in code shows too. Indices 0..2
    // show A1..A4, index 3 shows A1..A6 and index 4 shows A1..A3.
    for (int i = 0; i < 5; ++i) m_buttons[i]->setChecked(i == m_algorithm);
    const bool a4 = m_algorithm != 4, a5 = m_algorithm == 3;
    for (int i = 3; i < 6; ++i) {
        const bool shown = i == 3 ? a4 : a5;
        m_aEdits[i]->setVisible(shown);
        m_aLabels[i]->setVisible(shown);
    }
}

void CSstAlgorithmDlg::OnEditThresholds() {
    // Enabling is one-way: nothing here disables the thresholds again.
    for (auto* edit : m_cEdits) edit->setEnabled(true);
}

void CSstAlgorithmDlg::OnApply() {
    // Only a fully valid read closes the dialog; otherwise it stays open with the text as typed.
    if (UpdateData(true)) QDialog::accept();
}

bool CSstAlgorithmDlg::UpdateData(bool fromEdits) {
    if (!fromEdits) {
        for (int i = 0; i < 6; ++i) m_aEdits[i]->setText(Text(m_a[i]));
        for (int i = 0; i < 4; ++i) m_cEdits[i]->setText(Text(m_c[i]));
        return true;
    }
    // The reads go into copies, so one bad edit leaves m_a and m_c exactly as they were; the
    // members change only after all ten edits parse.
    std::array<float, 6> a = m_a;
    std::array<float, 4> c = m_c;
    for (int i = 0; i < 6; ++i)
        if (!platform::TakeFloat(m_aEdits[i], a[i])) return false;
    for (int i = 0; i < 4; ++i)
        if (!platform::TakeFloat(m_cEdits[i], c[i])) return false;
    m_a = a;
    m_c = c;
    return true;
}
