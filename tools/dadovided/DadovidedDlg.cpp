/*
 * A Qt dialog that runs the accuracy assessment of a sample file. OK reads the path and options,
 * checks that the file can be read, and reads its band count. It then asks for bands through the
 * band selection dialog and runs dadovided::Assess, BuildGrid and KappaText. The results fill the
 * grid and both kappa fields. m_shownPath records which file the visible results belong to. A
 * changed path, a failed check or a new run clears them, and only a successful run sets
 * m_shownPath again.
 */
#include "DadovidedDlg.h"

#include "tools/common/ToolDialog.h"
#include "tools/common/SampleReader.h"
#include "tools/common/ToolFiles.h"

#include "classifier/core/SampleRecords.h"
#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

// OnInitDialog uses the controls, so it has to run after CreateControls.
CDadovidedDlg::CDadovidedDlg(const std::string& path, QWidget* parent)
    : QDialog(parent), m_path(path), m_bandDlg(this) {
    // The object name matches IDD.
    setObjectName("102");
    setWindowTitle("Dadovided Matrix");
    CreateControls();
    OnInitDialog();
}

void CDadovidedDlg::CreateControls() {
    m_grid = new platform::GridControl(this);
    m_grid->setObjectName("1001");
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName("1002");
    auto* browse = tools::IdButton(this, "", "1003");
    browse->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_nullBox = new QCheckBox("With NULL", this);
    m_nullBox->setObjectName("1004");
    const char* kindTexts[] = {"Minimum Distance", "Parallelopiped", "Maximum Likelyhood"};
    const char* kindIds[] = {"1005", "1006", "1007"};
    auto* kinds = new QGroupBox(this);
    auto* kindLayout = new QVBoxLayout(kinds);
    for (int i = 0; i < 3; ++i) {
        m_kinds[i] = new QRadioButton(kindTexts[i], kinds);
        m_kinds[i]->setObjectName(kindIds[i]);
        kindLayout->addWidget(m_kinds[i]);
        // Radio buttons that share a parent are exclusive, and m_kind keeps the clicked index for
        // OnOK.
        connect(m_kinds[i], &QRadioButton::clicked, this, [this, i] { m_kind = i; });
    }
    // The NULL box changes only the likelihood kind; see the kinds array in OnOK.
    kindLayout->addWidget(m_nullBox);
    m_kappaEdit = new QLineEdit(this);
    m_kappaEdit->setObjectName("1016");
    m_kappaLabel = new QLabel(this);
    m_kappaLabel->setObjectName("1019");
    auto* wider = tools::IdButton(this, "<+>", "1017");
    auto* narrower = tools::IdButton(this, "<->", "1018");
    auto* ok = tools::IdButton(this, "OK", "1");
    ok->setDefault(true);
    auto* cancel = tools::IdButton(this, "Cancel", "2");

    auto* top = new QVBoxLayout(this);
    top->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    auto* file = new QVBoxLayout;
    file->addWidget(new QLabel("Sample File Input", this));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathEdit, 1);
    pathRow->addWidget(browse);
    file->addLayout(pathRow);
    file->addWidget(m_kappaEdit);
    file->addWidget(m_kappaLabel);
    row->addLayout(file, 1);
    row->addWidget(kinds);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {wider, narrower, ok, cancel}) buttons->addWidget(b);
    row->addLayout(buttons);
    top->addLayout(row);
    resize(760, 460);

    connect(browse, &QPushButton::clicked, this, &CDadovidedDlg::OnBrowse);
    connect(m_nullBox, &QCheckBox::clicked, this, [this](bool on) { m_withNull = on; });
    connect(wider, &QPushButton::clicked, this, &CDadovidedDlg::OnWiderColumns);
    connect(narrower, &QPushButton::clicked, this, &CDadovidedDlg::OnNarrowerColumns);
    connect(ok, &QPushButton::clicked, this, &CDadovidedDlg::OnOK);
    // Rejecting ends the exec loop that main runs.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // No system menu to extend: the About box sits in the dialog's own menu.
    tools::AddAboutItem(*this, "&About Dadovided...", "About Dadovided", "Dadovided Version 1.0");
}

void CDadovidedDlg::OnInitDialog() {
    // With no path the message is shown and no kind is checked, but m_kind keeps 0, so OK still
    // works once a path is typed.
    if (m_path.empty()) {
        platform::AfxMessageBox("File can not be open", platform::MB_OK, "no sample file was named on the command line");
        return;
    }
    m_path = tools::ResolveSampleArgument(m_path);
    m_kinds[0]->setChecked(true);
    m_kind = 0;
    // false pushes the members into the controls; true in OnOK reads them back.
    UpdateData(false);
}

void CDadovidedDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_path = m_pathEdit->text().toStdString();
        m_withNull = m_nullBox->isChecked();
    } else {
        m_pathEdit->setText(QString::fromStdString(m_path));
        m_nullBox->setChecked(m_withNull);
    }
}

void CDadovidedDlg::keyPressEvent(QKeyEvent* event) {
    // Return and Enter run OnOK directly; every other key, Escape included, keeps QDialog's
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDadovidedDlg::OnOK() {
    UpdateData(true);
    // The results shown belong to one file: another path, or a refusal, takes them away.
    if (m_path != m_shownPath) ClearResult();
    if (m_path.empty()) {
        platform::AfxMessageBox("No File Input");
        return;
    }
    // A non-empty problem means the file cannot be read; the detail reads "path: reason".
    if (const std::string problem = tools::ReadingProblem(m_path); !problem.empty()) {
        ClearResult();
        platform::AfxMessageBox("No such File Exists", platform::MB_OK, tools::FileDetail(m_path, problem));
        return;
    }
    // A file that is no sample file is refused here, once, with what is wrong with it,
    // rather than offering its "bands" to choose from.
    tools::CSampleFile reader;
    reader.m_path = m_path;
    if (!reader.OpenForRead()) {
        ClearResult();
        return;
    }
    m_bandCount = reader.ReadBandCount();
    reader.Close();
    // The count is capped at kMaxSampleBands, and the choices are reset so nothing from a previous
    // run remains.
    m_bandDlg.m_bandCount = std::int16_t(std::min<std::uint16_t>(m_bandCount, classifier::kMaxSampleBands));
    m_bandDlg.m_chosen.assign(m_bandDlg.m_bandCount, 0);
    m_bandDlg.m_chosenCount = 0;
    m_bandDlg.DoModal();
    // If the band dialog is not taken further, nothing runs, and results for the same path stay
    // shown.
    if (!m_bandDlg.m_proceed) return;
    std::vector<std::uint8_t> bands;
    for (int i = 0; i < m_bandDlg.m_chosenCount; ++i) bands.push_back(std::uint8_t(m_bandDlg.m_chosen[i]));
    // Only the likelihood entry depends on the NULL box; the clamp keeps a stray m_kind inside the
    // array.
    const dadovided::Kind kinds[] = {dadovided::Kind::MinimumDistance, dadovided::Kind::Parallelepiped,
                                     m_withNull ? dadovided::Kind::MaximumLikelihoodNull
                                                : dadovided::Kind::MaximumLikelihood};
    Assess(kinds[std::clamp(m_kind, 0, 2)], bands);
}

void CDadovidedDlg::ClearResult() {
    m_grid->clearCells();
    // An empty result is a bare 2 by 2 grid.
    m_grid->setRows(2);
    m_grid->setCols(2);
    m_kappaEdit->clear();
    m_kappaLabel->clear();
    m_shownPath.clear();
}

void CDadovidedDlg::Assess(dadovided::Kind kind, const std::vector<std::uint8_t>& bands) {
    // Clearing first means a failed run leaves an empty grid with no shown path.
    ClearResult();
    const auto result = dadovided::Assess(m_path, kind, bands);
    if (!result) return;
    const dadovided::GridTexts texts = dadovided::BuildGrid(*result, kind);
    ShowResult(texts, dadovided::KappaText(*result, texts.expectedSum));
    // The path is recorded only after a successful run.
    m_shownPath = m_path;
}

void CDadovidedDlg::ShowResult(const dadovided::GridTexts& texts, const std::string& kappa) {
    m_grid->setRows(texts.rows);
    m_grid->setCols(texts.cols);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(1);
    for (int r = 0; r < texts.rows; ++r) {
        m_grid->setRowHeight(r, 400);
        for (int c = 0; c < texts.cols; ++c) {
            m_grid->setCellAlignment(r, c, platform::AlignCenterCenter);
            m_grid->setTextMatrix(r, c, texts.cells[r][c]);
        }
    }
    for (std::size_t i = 0; i < texts.colours.size(); ++i)
        m_grid->setCellBackColor(int(i) + 1, texts.cols - 1, texts.colours[i]);
    m_kappaEdit->setText(QString::fromStdString(kappa));
    m_kappaLabel->setText(QString::fromStdString(kappa));
    // Fitting needs the texts in place, since the grid's content size comes from them.
    FitToGrid();
}

// The window grows until the grid shows every column and row, as far as the screen has
// room; beyond that the grid scrolls.
void CDadovidedDlg::FitToGrid() {
    // Activating the layout first makes the grid's size current before it is compared.
    if (QLayout* top = layout()) top->activate();
    const QSize content = m_grid->contentSize();
    // Each direction is clipped at zero. For example, content 900x300 in a 700x350 grid lacks
    // 200x0.
    const QSize lacking = (content - m_grid->size()).expandedTo(QSize(0, 0));
    // Nothing changes when the grid already shows everything.
    if (lacking.isNull()) return;
    QSize wanted = size() + lacking;
    platform::fitToSize(this, wanted);
    layout()->activate();
    // Rows the screen cuts off scroll, and their scroll bar takes room from the columns.
    if (m_grid->height() < content.height()) {
        // The window widens by the scroll bar's width so that the columns keep their room.
        wanted.rwidth() += m_grid->table()->verticalScrollBar()->sizeHint().width();
        platform::fitToSize(this, wanted);
    }
}

std::string CDadovidedDlg::KappaShown() const { return m_kappaEdit->text().toStdString(); }

void CDadovidedDlg::OnBrowse() {
    platform::FileDialogRequest request;
    request.filter = "Sample files (*.SAM;*.sam)|*.sam; *.SAM||";
    // Cancelling keeps the path there was.
    const std::optional<std::string> chosen = platform::GetOpenFileName(request);
    // An empty choice is treated the same as a cancel.
    if (!chosen || chosen->empty()) return;
    m_path = *chosen;
    if (m_path != m_shownPath) ClearResult();
    UpdateData(false);
}

void CDadovidedDlg::OnWiderColumns() {
    // The fixed name column is widened too.
    for (int c = 0; c < m_grid->cols(); ++c) m_grid->setColWidth(c, m_grid->colWidth(c) + 20);
}

void CDadovidedDlg::OnNarrowerColumns() {
    for (int c = 0; c < m_grid->cols(); ++c) m_grid->setColWidth(c, m_grid->colWidth(c) - 25);
}

void CDadovidedDlg::OnAbout() { tools::ShowAbout(this, "About Dadovided", "Dadovided Version 1.0"); }
