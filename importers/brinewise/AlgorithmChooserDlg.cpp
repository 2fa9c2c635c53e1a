/*
 * Builds the chooser from the four entries of kChlorophyllAlgorithms: four radio buttons, four
 * labels showing the formula texts and five coefficient edits. Construction and each radio click
 * go through Select, which records the index, copies that entry's default coefficients into m_a
 * and refreshes the labels and edits. OK parses the five edits back into m_a only when all of them
 * hold a float. Otherwise a message appears, focus moves to the first bad edit and the dialog
 * stays open. Cancel leaves m_a as the last Select left it.
 */
#include "AlgorithmChooserDlg.h"

#include "platform/core/Messages.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// A coefficient as the edits show it: six significant digits, C locale.
QString CoefficientText(float v) { return QString::number(double(v), 'g', 6); }

// A number a float holds: "nan", "inf" and values beyond the float range are none.
bool ParseCoefficient(const QString& text, float& value) {
    // std::from_chars ignores locale, so a decimal point is read the same way everywhere. It does
    // not skip spaces, so the text is trimmed first.
    const std::string s = text.trimmed().toStdString();
    double v = 0;
    // from_chars does not accept a leading '+', so one '+' is stepped over before parsing.
    const char* first = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    // The whole text must be consumed, so "2.5x" is refused, and text that is empty after trimming
    // is refused too. "nan" and "inf" parse but fail the finiteness test. "1e39" fits a double but
    // not a float, so it is refused as well.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(float(v))) return false;
    value = float(v);
    return true;
}

}  // namespace

CAlgorithmChooserDlg::CAlgorithmChooserDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("129");
    setWindowTitle("Chlorophyll Algorithm Chooser");
    auto* top = new QVBoxLayout(this);
    auto* algorithms = new QGroupBox("Algorithm", this);
    auto* radios = new QVBoxLayout(algorithms);
    for (int k = 0; k < 4; ++k) {
        // Radio k shows table entry k and is wired to Select(k) below; its object name runs from
        // 1010 to 1013.
        m_radios[k] = new QRadioButton(kChlorophyllAlgorithms[std::size_t(k)].caption, algorithms);
        m_radios[k]->setObjectName(QString::number(1010 + k));
        radios->addWidget(m_radios[k]);
    }
    top->addWidget(algorithms);
    auto* texts = new QGridLayout;
    // These four pairs fill a 2 x 2 grid at row k / 2 and column k % 2. The formula label and
    // formula share row 0; the ratio label and ratio share row 1.
    const std::pair<QLabel**, const char*> labels[] = {
        {&m_formulaLabel, "1017"}, {&m_formula, "1014"}, {&m_ratioLabel, "1015"}, {&m_ratio, "1016"}};
    for (int k = 0; k < 4; ++k) {
        *labels[k].first = new QLabel(this);
        (*labels[k].first)->setObjectName(labels[k].second);
        texts->addWidget(*labels[k].first, k / 2, k % 2);
    }
    // Every label text in the table is seven characters, such as "log C =" and "R     =". A
    // fixed-pitch font gives them equal widths.
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    m_formulaLabel->setFont(fixed);
    m_ratioLabel->setFont(fixed);
    texts->setColumnStretch(1, 1);
    top->addLayout(texts);
    auto* coefficients = new QGroupBox("Coefficients", this);
    auto* edits = new QHBoxLayout(coefficients);
    for (int k = 0; k < 5; ++k) {
        edits->addWidget(new QLabel(QString("A%1").arg(k), coefficients));
        m_edits[k] = new QLineEdit(coefficients);
        m_edits[k]->setObjectName(QString::number(1018 + k));
        m_edits[k]->setMaximumWidth(70);
        edits->addWidget(m_edits[k]);
    }
    top->addWidget(coefficients);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // OK goes to the overridden accept so that the edits are validated; Cancel closes at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &CAlgorithmChooserDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    connect(m_radios[0], &QRadioButton::clicked, this, &CAlgorithmChooserDlg::OnHalvernAlgorithm);
    connect(m_radios[1], &QRadioButton::clicked, this, &CAlgorithmChooserDlg::OnSeaWiFSOC4);
    connect(m_radios[2], &QRadioButton::clicked, this, &CAlgorithmChooserDlg::OnModisOC3);
    connect(m_radios[3], &QRadioButton::clicked, this, &CAlgorithmChooserDlg::OnOC2Algorithm);
    OnInitDialog();
}

void CAlgorithmChooserDlg::OnInitDialog() { Select(0); }

void CAlgorithmChooserDlg::Select(int index) {
    m_algorithm = index;
    // setChecked emits toggled, not clicked, so selecting in code does not call a handler back.
    m_radios[index]->setChecked(true);
    UpdateLabels();
    const ChlorophyllCoefficientSet& set = kChlorophyllAlgorithms[std::size_t(index)];
    // The selected algorithm's defaults replace m_a, so edits made before switching algorithms are
    // dropped.
    m_a = set.a;
    m_formula->setText(set.formula);
    m_ratio->setText(set.ratio);
    UpdateData(false);
}

void CAlgorithmChooserDlg::OnHalvernAlgorithm() { Select(0); }

void CAlgorithmChooserDlg::OnSeaWiFSOC4() { Select(1); }

void CAlgorithmChooserDlg::OnModisOC3() { Select(2); }

void CAlgorithmChooserDlg::OnOC2Algorithm() { Select(3); }

void CAlgorithmChooserDlg::UpdateLabels() {
    const ChlorophyllCoefficientSet& set = kChlorophyllAlgorithms[std::size_t(m_algorithm)];
    m_formulaLabel->setText(set.formulaLabel);
    m_ratioLabel->setText(set.ratioLabel);
}

bool CAlgorithmChooserDlg::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        for (int k = 0; k < 5; ++k) m_edits[k]->setText(CoefficientText(m_a[std::size_t(k)]));
        return true;
    }
    // The edits are parsed into a copy so that one bad edit leaves m_a untouched. m_a changes only
    // after all five have parsed.
    std::array<float, 5> edited = m_a;
    for (int k = 0; k < 5; ++k)
        if (!ParseCoefficient(m_edits[k]->text(), edited[std::size_t(k)])) {
            platform::AfxMessageBox("Please enter a number.");
            m_edits[k]->setFocus();
            return false;
        }
    m_a = edited;
    return true;
}

void CAlgorithmChooserDlg::accept() {
    // When validation fails, QDialog::accept is skipped and the chooser stays open with the text
    // as typed.
    if (UpdateData(true)) QDialog::accept();
}
