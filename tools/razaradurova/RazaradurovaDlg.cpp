/*
 * Builds the dialog: a class-pair grid, three measure buttons, four summary labels, and save and
 * exit buttons. DoModal lays out the grid from m_classCount and m_inputs on every opening, so both
 * must be filled before it. Each measure button has m_separ compute its table; ShowMeasure then
 * fills the grid and labels, keeps the summary and records the measure letter. Save picks the
 * table by that letter, and while the letter is still 'N' the report written is an empty string.
 */
#include "RazaradurovaDlg.h"

#include "SignatureStatistics.h"

#include "tools/common/ModalRunner.h"
#include "tools/common/ToolDialog.h"

#include "platform/core/Messages.h"
#include "platform/gui/GridControl.h"
#include "raster/core/CFormat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Numeric object names let callers and tests find each widget with findChild.
CRazaradurovaDlg::CRazaradurovaDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("130");
    setWindowTitle("Razaradurova");
    m_grid = new platform::GridControl(this);
    m_grid->setObjectName("1007");
    const char* texts[] = {"Minimum Razaradurova", "Maximum Razaradurova", "Average Razaradurova",
                           "Minimum Razaradurova Classes"};
    const char* ids[] = {"1009", "1010", "1011", "1012"};
    auto* summary = new QGroupBox(this);
    auto* summaryLayout = new QVBoxLayout(summary);
    // The labels keep these placeholder texts until a measure runs.
    for (int i = 0; i < 4; ++i) {
        m_summaryLabels[i] = new QLabel(texts[i], summary);
        m_summaryLabels[i]->setObjectName(ids[i]);
        summaryLayout->addWidget(m_summaryLabels[i]);
    }
    auto* measures = new QGroupBox(this);
    auto* measureLayout = new QVBoxLayout(measures);
    auto* divergence = tools::IdButton(measures, "Divergence", "1004");
    auto* transformed = tools::IdButton(measures, "Transformed Divergence", "1005");
    auto* bhattacharya = tools::IdButton(measures, "Bhattacharya ", "1006");
    for (QPushButton* b : {divergence, transformed, bhattacharya}) measureLayout->addWidget(b);
    auto* save = tools::IdButton(this, "Save Result", "1013");
    auto* exit = tools::IdButton(this, "Exit", "1008");

    auto* top = new QVBoxLayout(this);
    // Stretch factor 1 gives the grid all the spare height.
    top->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(measures);
    row->addWidget(summary, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(exit);
    buttons->addStretch();
    row->addLayout(buttons);
    top->addLayout(row);
    resize(720, 440);

    connect(divergence, &QPushButton::clicked, this, &CRazaradurovaDlg::OnDivergence);
    connect(transformed, &QPushButton::clicked, this, &CRazaradurovaDlg::OnTransformedDivergence);
    connect(bhattacharya, &QPushButton::clicked, this, &CRazaradurovaDlg::OnBhattacharya);
    connect(save, &QPushButton::clicked, this, &CRazaradurovaDlg::OnSaveResult);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

// OnInitDialog runs before each modal run, so the grid matches the inputs of this opening.
int CRazaradurovaDlg::DoModal() {
    OnInitDialog();
    return tools::RunModal(*this);
}

void CRazaradurovaDlg::OnInitDialog() {
    // m_classCount is a uint8_t, so n is at most 255. The grid is (n+1)×(n+1), with one fixed
    // header row and one fixed header column.
    const int n = m_classCount;
    m_grid->clearCells();
    m_grid->setRows(n + 1);
    m_grid->setCols(n + 1);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(1);
    for (int c = 0; c <= n; ++c) {
        m_grid->setCellAlignment(0, c, platform::AlignLeftCenter);
        m_grid->setColWidth(c, 900);
    }
    for (int r = 1; r <= n; ++r) {
        m_grid->setCellAlignment(r, 0, platform::AlignLeftCenter);
        m_grid->setRowHeight(r, 370);
        for (int c = 1; c <= n; ++c) m_grid->setCellAlignment(r, c, platform::AlignCenterCenter);
    }
    // Bounded by values too, so if the class count exceeds the filled classes, the extra header
    // cells stay blank. Names are looked up by the low byte of each class value.
    for (int i = 0; i < n && i < int(m_inputs.values.size()); ++i) {
        const std::string& name = m_inputs.names[m_inputs.values[i] & 0xFF];
        m_grid->setTextMatrix(0, i + 1, name);
        m_grid->setTextMatrix(i + 1, 0, name);
    }
}

void CRazaradurovaDlg::OnDivergence() {
    m_separ.simpleDivergence();
    ShowMeasure(m_separ.m_divergence, 'D');
}

void CRazaradurovaDlg::OnTransformedDivergence() {
    m_separ.TransformedDivergence();
    ShowMeasure(m_separ.m_transformedDivergence, 'T');
}

void CRazaradurovaDlg::OnBhattacharya() {
    m_separ.BhattacharyaDistance();
    ShowMeasure(m_separ.m_bhattacharya, 'B');
}

// Cells are written for m_separ.m_classes, not m_classCount, and a pair with a left-out class
// reads "-". The letter is stored last, so a later save uses the same table that is shown.
void CRazaradurovaDlg::ShowMeasure(double** table, char letter) {
    const int n = m_separ.m_classes;
    const std::vector<std::string>& leftOut = m_inputs.leftOut;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) m_grid->setTextMatrix(i + 1, k + 1, razaradurova::CellText(table, i, k, leftOut));
    // Kept in m_summary so the report can reuse it without recomputing.
    m_summary = razaradurova::Summarise(table, n, m_separ.m_classValues, leftOut);
    const auto texts = razaradurova::SummaryTexts(m_summary, m_inputs.names);
    for (int i = 0; i < 4; ++i) m_summaryLabels[i]->setText(QString::fromStdString(texts[i]));
    m_letter = letter;
}

std::string CRazaradurovaDlg::SummaryShown(int i) const { return m_summaryLabels[i]->text().toStdString(); }

void CRazaradurovaDlg::OnSaveResult() {
    platform::FileDialogRequest request;
    request.filter = "Sample files (*.TXT;*.txt)|*.txt; *.TXT||";
    // The sample file is never the report; an existing report is replaced after a Yes.
    const std::string path = tools::AskSavePath(request, razaradurova::ReportPath, {m_samplePath});
    // An empty path means the save was cancelled or refused, and nothing is written.
    if (path.empty()) return;
    // Any letter other than D, T or B gives a null table, so WriteReport receives an empty report.
    double** table = m_letter == 'D'   ? m_separ.m_divergence
                     : m_letter == 'T' ? m_separ.m_transformedDivergence
                     : m_letter == 'B' ? m_separ.m_bhattacharya
                                       : nullptr;
    const std::string report =
        table ? razaradurova::SeparabilityReport(m_letter, m_summary, table, m_separ.m_classes,
                                                 m_separ.m_classValues, m_inputs.names, m_inputs.leftOut)
              : std::string();
    razaradurova::WriteReport(path, report);
}
