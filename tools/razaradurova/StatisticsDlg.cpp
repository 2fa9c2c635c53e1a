/*
 * Shows one sample file's class statistics in three grids and starts the separability measures
 * dialog. The constructor builds the controls and then calls OnInitDialog, which resolves the
 * path, opens the reader and fills the grids. The band and covariance grids get only headings when
 * filled; their figures are written when a class row is clicked. m_statistics holds the computed
 * classes and band count that the click handler, the save button and the measures button all read.
 * Every control's object name is its numeric id, which Grid and the tests use to find it.
 */
#include "StatisticsDlg.h"

#include "tools/common/ToolDialog.h"
#include "tools/common/ToolFiles.h"

#include "platform/core/Messages.h"
#include "platform/gui/GridControl.h"
#include "raster/core/CFormat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

CStatisticsDlg::CStatisticsDlg(const std::string& path, QWidget* parent)
    : QDialog(parent), m_path(path), m_razaradurova(this) {
    // The object name is the dialog id, matching IDD.
    setObjectName("102");
    setWindowTitle("Statistics");
    // The controls must exist before OnInitDialog, because filling writes into the grids.
    CreateControls();
    OnInitDialog();
}

void CStatisticsDlg::CreateControls() {
    // The grids are children of the dialog, so Qt deletes them along with it.
    m_sites = new platform::GridControl(this);
    m_sites->setObjectName("1000");
    m_bands = new platform::GridControl(this);
    m_bands->setObjectName("1001");
    m_covariance = new platform::GridControl(this);
    m_covariance->setObjectName("1002");
    // The button ids are their object names; clicking "1004" opens the measures dialog.
    auto* save = tools::IdButton(this, "Save Statistics", "1003");
    auto* measures = tools::IdButton(this, "Razaradurova", "1004");
    auto* exit = tools::IdButton(this, "Exit", "1005");
    auto* ok = tools::IdButton(this, "OK", "1");
    auto* cancel = tools::IdButton(this, "Cancel", "2");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Training site details", this), 0, 0);
    grid->addWidget(m_sites, 1, 0);
    grid->addWidget(new QLabel("Bandwise Mean and Std. Dev", this), 0, 1);
    grid->addWidget(m_bands, 1, 1);
    grid->addWidget(new QLabel("Co-Variance Matrix", this), 2, 0, 1, 2);
    grid->addWidget(m_covariance, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {save, measures, exit}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // Only the two grid rows stretch, so the label rows keep their height when the dialog is
    // resized.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(3, 1);
    resize(720, 560);

    connect(m_sites, &platform::GridControl::clicked, this, &CStatisticsDlg::OnClickSites);
    connect(save, &QPushButton::clicked, this, &CStatisticsDlg::OnSaveStatistics);
    connect(measures, &QPushButton::clicked, this, &CStatisticsDlg::OnRazaradurova);
    connect(exit, &QPushButton::clicked, this, &CStatisticsDlg::OnExit);
    // OK and Cancel close without freeing the statistics; only Exit calls Free first.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // No system menu to extend: the About box sits in the dialog's own menu.
    tools::AddAboutItem(*this, "&About Razaradurova...", "About Razaradurova", "Razaradurova Version 1.0");
}

platform::GridControl* CStatisticsDlg::Grid(int id) const {
    // Ids 1000 to 1002 map to the three grids, and any other id gives nullptr.
    return id == 1000 ? m_sites : id == 1001 ? m_bands : id == 1002 ? m_covariance : nullptr;
}

void CStatisticsDlg::OnInitDialog() {
    // With an empty path the reader is never touched and the grids stay empty.
    if (m_path.empty()) {
        platform::AfxMessageBox("File can not be open", platform::MB_OK, "no sample file was named on the command line");
        return;
    }
    // The resolved path is stored back in m_path, so saving, the measures dialog and the document
    // path source in main all use it.
    m_path = tools::ResolveSampleArgument(m_path);
    m_statistics.m_reader.m_path = m_path;
    // If the reader cannot open the file, the grids are not filled.
    if (!m_statistics.m_reader.OpenForRead()) return;
    FillStatistics();
}

void CStatisticsDlg::FillStatistics() {
    // This check repeats the one in OnInitDialog because FillStatistics is public and can be
    // called on its own.
    if (m_path.empty()) {
        platform::MessageBox("No File Input", "ERROR", platform::MB_OK);
        return;
    }
    // A non-empty reason from ReadingProblem means the file cannot be read; that reason goes into
    // the message detail.
    if (const std::string problem = tools::ReadingProblem(m_path); !problem.empty()) {
        platform::MessageBox("No such File Exists", "ERROR", platform::MB_OK, tools::FileDetail(m_path, problem));
        return;
    }
    // The old class rows are cleared before recomputing, so a shorter class list leaves no stale
    // rows behind.
    m_sites->clearCells();
    // The result of Compute is not checked; on failure it leaves zero classes, and the grid then
    // gets only its heading row.
    m_statistics.Compute();
    FillClassGrid();
    FillBandGrids();
}

void CStatisticsDlg::FillClassGrid() {
    const int n = m_statistics.m_classCount;
    // The grid has one heading row plus one row per class, so n = 0 gives only the headings.
    m_sites->setRows(n + 1);
    m_sites->setCols(5);
    m_sites->setFixedRows(1);
    m_sites->setFixedCols(1);
    for (int r = 0; r <= n; ++r) {
        m_sites->setRowHeight(r, 270);
        for (int c = 0; c < 5; ++c) m_sites->setCellAlignment(r, c, platform::AlignCenterCenter);
        // The Name column is left-aligned, overriding the centring set just above.
        m_sites->setCellAlignment(r, 2, platform::AlignLeftCenter);
    }
    // The fifth column has no heading; its cells show each class colour.
    const char* headings[] = {"Sr No", "Value", "Name", "Points", ""};
    const int widths[] = {290, 750, 1570, 800, 500};
    for (int c = 0; c < 5; ++c) {
        m_sites->setTextMatrix(0, c, headings[c]);
        m_sites->setColWidth(c, widths[c]);
    }
    for (int i = 0; i < n; ++i) {
        const StatDataMx& c = *m_statistics.m_classes[i];
        // Serial numbers start at 1, while the classes are listed in ascending value.
        m_sites->setTextMatrix(i + 1, 0, std::to_string(i + 1));
        m_sites->setTextMatrix(i + 1, 1, std::to_string(c.m_value));
        m_sites->setTextMatrix(i + 1, 2, razaradurova::NameOf(c));
        m_sites->setTextMatrix(i + 1, 3, std::to_string(c.m_count));
        // Red goes in the low byte, green in the next and blue in the third: r=255, g=128, b=0
        // gives 0x0080FF.
        m_sites->setCellBackColor(i + 1, 4, c.m_red | (c.m_green << 8) | (c.m_blue << 16));
    }
}

void CStatisticsDlg::FillBandGrids() {
    // Only the band headings are written here; the figures come from OnClickSites.
    const int b = m_statistics.m_bands;
    m_bands->setRows(b + 1);
    m_bands->setCols(3);
    m_bands->setFixedRows(1);
    m_bands->setFixedCols(0);
    const char* headings[] = {"Band", "Mean", "Std. Dev"};
    const int widths[] = {500, 900, 900};
    for (int r = 0; r <= b; ++r) {
        m_bands->setRowHeight(r, 300);
        for (int c = 0; c < 3; ++c) m_bands->setCellAlignment(r, c, platform::AlignCenterCenter);
    }
    for (int c = 0; c < 3; ++c) {
        m_bands->setTextMatrix(0, c, headings[c]);
        m_bands->setColWidth(c, widths[c]);
    }
    // The covariance grid is (b+1) × (b+1), with band numbers in row 0 and column 0.
    m_covariance->setRows(b + 1);
    m_covariance->setCols(b + 1);
    m_covariance->setFixedRows(1);
    m_covariance->setFixedCols(1);
    m_covariance->setColWidth(0, 250);
    for (int r = 0; r <= b; ++r) {
        m_covariance->setRowHeight(r, 400);
        // Alignment and width are set only for columns 1 to b; column 0 keeps the width of 250 set
        // above.
        for (int c = 1; c <= b; ++c) {
            m_covariance->setCellAlignment(r, c, platform::AlignCenterCenter);
            m_covariance->setColWidth(c, 720);
        }
    }
    for (int i = 1; i <= b; ++i) {
        m_covariance->setTextMatrix(0, i, std::to_string(i));
        m_covariance->setTextMatrix(i, 0, std::to_string(i));
    }
}

void CStatisticsDlg::OnClickSites() {
    // A negative row means nothing is selected.
    const int row = m_sites->row();
    if (row < 0) return;
    // The class is found by the Value text of the clicked row, not by the row index.
    const auto v = static_cast<std::uint8_t>(std::atoi(m_sites->textMatrix(row, 1).c_str()));
    const int b = m_statistics.m_bands;
    const StatDataMx* found = nullptr;
    for (const StatDataMx* c : m_statistics.m_classes)
        if (c->m_value == v) {
            found = c;
            break;
        }
    for (int r = 1; r <= b; ++r) {
        m_bands->setTextMatrix(r, 0, std::to_string(r));
        // Band numbers are written for every row, but means, deviations and covariances only when
        // a class matched.
        if (!found) continue;
        m_bands->setTextMatrix(r, 1, raster::CFormat("%.2f", {found->m_mean[r - 1]}));
        m_bands->setTextMatrix(r, 2, raster::CFormat("%.2f", {found->m_stdDev[r - 1]}));
        for (int c = 1; c <= b; ++c)
            m_covariance->setTextMatrix(r, c,
                                        raster::CFormat("%.2f", {found->m_covariance[std::size_t(r - 1) * b + c - 1]}));
    }
}

void CStatisticsDlg::OnSaveStatistics() {
    platform::FileDialogRequest request;
    request.filter = "Sample files (*.TXT;*.txt)|*.txt; *.TXT||";
    // The sample file is never the report; an existing report is replaced after a Yes.
    const std::string path = tools::AskSavePath(request, razaradurova::ReportPath, {m_path});
    // An empty path means the save dialog was cancelled.
    if (path.empty()) return;
    // WriteReport shows its own message on failure, so its result is not used here.
    razaradurova::WriteReport(path, razaradurova::StatisticsReport(m_statistics.m_classes, m_statistics.m_bands));
}

void CStatisticsDlg::OnRazaradurova() {
    // The measures dialog is given the path and the counts, narrowed to 8 bits, before it opens.
    m_razaradurova.m_samplePath = m_path;
    m_razaradurova.m_bandCount = static_cast<std::uint8_t>(m_statistics.m_bands);
    m_razaradurova.m_classCount = static_cast<std::uint8_t>(m_statistics.m_classCount);
    // Fill points m_separ at arrays owned by m_inputs, so both must stay in place while the
    // measures dialog runs.
    m_razaradurova.m_inputs.Fill(m_statistics.m_classes, m_razaradurova.m_bandCount, m_razaradurova.m_separ);
    // A class whose signature cannot be rated is named with the reason, and no figure
    // of it is shown.
    if (const std::string leftOut = m_razaradurova.m_inputs.LeftOutText(); !leftOut.empty())
        platform::AfxMessageBox(leftOut, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    m_razaradurova.DoModal();
}

void CStatisticsDlg::OnExit() {
    // The nodes are released before reject ends the dialog's exec in main.
    m_statistics.Free();
    reject();
}

void CStatisticsDlg::OnAbout() { tools::ShowAbout(this, "About Razaradurova", "Razaradurova Version 1.0"); }
