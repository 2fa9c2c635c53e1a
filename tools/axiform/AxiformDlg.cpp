/*
 * Collects an input GeoTIFF, an optional report path, an output path, a component count and the
 * output type, then hands them to axiform::Run. Choosing the input opens the image to check that
 * it can be analysed, and fills the component list with 1 to the band count. Save dialogs record
 * each chosen output in m_consent, and Apply checks with it again before running. The string
 * members, not the edit boxes, are what Apply uses; RefreshPaths copies them into the boxes after
 * each change.
 */
#include "AxiformDlg.h"

#include "PrincipalComponents.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/GuiServices.h"
#include "tools/common/GeoTiffImage.h"
#include "tools/common/ToolDialog.h"
#include "tools/common/ToolFiles.h"
#include "tools/common/ToolRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr const char* kInputFilter = "TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||";
constexpr const char* kReportFilter = "Report Files (*.dat)|*.dat||";
constexpr const char* kOutputFilter = "GeoTIFF Files (*.tif)|*.tif||";

}  // namespace

CAxiformDlg::CAxiformDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Principal Component Analysis");
    CreateControls();
    // These object names are the button names passed to AddPathRow in CreateControls, so the two
    // must stay in step.
    tools::OnClicked(this, "1000", [this] { OnInputFile(); });
    tools::OnClicked(this, "1003", [this] { OnReportFile(); });
    tools::OnClicked(this, "1005", [this] { OnOutputFile(); });
    // Qt emits activated only when the user picks an item, not on setCurrentIndex, so OnInputFile
    // sets m_components itself.
    connect(m_componentList, &QComboBox::activated, this, &CAxiformDlg::OnSelectComponents);
    tools::AddAboutItem(*this, "&About Axiform...", "About Axiform", "Axiform Version 1.0");
    // Runs after CreateControls because it writes to the widgets made there.
    OnInitDialog();
}

void CAxiformDlg::CreateControls() {
    auto* grid = new QGridLayout(this);
    const struct {
        const char* text;
        const char* button;
        const char* edit;
        QLineEdit** member;
    } rows[] = {{"Input File", "1000", "1001", &m_inputEdit},
                {"Report File", "1003", "1002", &m_reportEdit},
                {"Output File", "1005", "1006", &m_outputEdit}};
    int row = 0;
    // Each row gets a label, a browse button and an edit box; the box returned is stored through
    // the member pointer so that RefreshPaths can fill it.
    for (const auto& r : rows) *r.member = tools::AddPathRow(grid, row++, this, r.text, r.button, r.edit, 2);
    grid->addWidget(new QLabel("No. of Components :", this), row, 0);
    m_componentList = new QComboBox(this);
    m_componentList->setObjectName("1007");
    grid->addWidget(m_componentList, row, 1);
    m_eightBit = new QCheckBox("Unsigned 8 Bit Output", this);
    m_eightBit->setObjectName("1010");
    // The count list and the check box share one row; only this addWidget advances it.
    grid->addWidget(m_eightBit, row++, 2);
    m_label = new QLabel(this);
    m_label->setObjectName("1009");
    grid->addWidget(m_label, row, 0);
    m_progress = tools::IdProgressBar(this, "1008");
    grid->addWidget(m_progress, row++, 1, 1, 2);
    grid->addLayout(tools::ApplyCancelRow(this, [this] { OnOK(); }), row, 0, 1, 3);
    grid->setColumnStretch(2, 1);
}

void CAxiformDlg::OnInitDialog() {
    m_eightBit->setChecked(true);
    RefreshPaths();
}

void CAxiformDlg::RefreshPaths() {
    m_inputEdit->setText(platform::qs(m_inputPath));
    m_reportEdit->setText(platform::qs(m_reportPath));
    m_outputEdit->setText(platform::qs(m_outputPath));
}

void CAxiformDlg::OnInputFile() {
    platform::FileDialogRequest request;
    request.filter = kInputFilter;
    // A cancelled dialog gives an empty path, which drops any earlier input and leaves the
    // component list empty.
    m_inputPath = platform::GetOpenFileName(request).value_or("");
    m_componentList->clear();
    m_bands = m_components = 0;
    if (!m_inputPath.empty()) {
        CGeoTiffImage image;
        const bool opened = image.Open(m_inputPath);
        // An image that opens but cannot be analysed gets the unsupported message; one that does
        // not open gets the cannot-open message.
        if (!opened || !image.IsAnalysable()) {
            platform::AfxMessageBox(opened ? axiform::kUnsupported : axiform::kCannotOpenInput, platform::MB_OK,
                                    tools::FileDetail(m_inputPath, image.Problem()));
            m_inputPath.clear();
        } else {
            m_bands = image.m_samplesPerPixel;
        }
    }
    for (int b = 1; b <= m_bands; ++b) m_componentList->addItem(QString::number(b));
    // With 4 bands the items are "1" to "4", index 3 selects "4" and m_components becomes 4; with
    // no input the index is -1 and nothing is selected.
    m_componentList->setCurrentIndex(m_bands - 1);
    m_components = m_bands;
    RefreshPaths();
}

void CAxiformDlg::OnReportFile() {
    m_reportPath = tools::AskSavePath(kReportFilter, "dat", {m_inputPath});
    m_consent.Agree(m_reportPath);
    RefreshPaths();
}

void CAxiformDlg::OnOutputFile() {
    m_outputPath = tools::AskSavePath(kOutputFilter, "tif", {m_inputPath});
    m_consent.Agree(m_outputPath);
    RefreshPaths();
}

// Item 0 reads "1", so the count is the index plus one.
void CAxiformDlg::OnSelectComponents() { m_components = m_componentList->currentIndex() + 1; }

void CAxiformDlg::OnOK() {
    if (m_inputPath.empty()) {
        platform::AfxMessageBox("Please Select Input filename");
        return;
    }
    if (m_outputPath.empty()) {
        platform::AfxMessageBox("Please Select Output filename");
        return;
    }
    // This derives the same report path that Finish derives from the empty request path, so
    // consent covers the file actually written.
    const std::string report = tools::ReportPathOr(m_reportPath, m_inputPath, "_axiform.dat");
    if (!m_consent.MayWrite({m_outputPath, report}, {m_inputPath})) return;
    axiform::Request request;
    request.inputPath = m_inputPath;
    request.outputPath = m_outputPath;
    request.reportPath = m_reportPath;
    request.components = m_components;
    request.eightBit = m_eightBit->isChecked();
    tools::CRunProgress progress(m_label, m_progress);
    // On failure the dialog stays open so the paths can be changed and Apply tried again.
    if (!axiform::Run(request, progress)) return;
    platform::exitProgram(0);
    accept();
}

void CAxiformDlg::OnAbout() { tools::ShowAbout(this, "About Axiform", "Axiform Version 1.0"); }
