/*
 * Builds Seacolor's dialog: buttons to pick an HDF product and an output folder, eight band check
 * boxes plus All Bands, a progress bar, and OK and Cancel. The constructor runs CreateControls,
 * LayOut, Connect and OnInitDialog in that order. LayOut and Connect find the buttons by object
 * name, so the buttons must exist first. OK checks both paths and builds an oceancolour
 * ImportRequest from the band boxes, with MayReplaceEarlierRun as the replace rule. It runs
 * ImportProduct under a wait cursor, with FollowRows driving the bar, and leaves the outcome to
 * FinishRun.
 */
#include "SeacolorDlg.h"

#include "importers/oceancolour/OceanRuns.h"
#include "importers/oceancolour/gui/OceanDialog.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "platform/gui/GuiServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using platform::qs;

namespace {

// Offers HDF files first, with all files as a fallback.
constexpr const char* kFilter = "HDF Files (*.hdf)|*.hdf|All Files (*.*)|*.*||";

// The About box (template 100).
class CAboutDlg : public oceancolour::CProgramAboutDlg {
public:
    CAboutDlg(QWidget* parent, const QIcon& icon)
        : CProgramAboutDlg(parent, icon, "About Seacolor", "Seacolor Version 1.0") {}
};

using oceancolour::AddButton;

}  // namespace

CSeacolorDlg::CSeacolorDlg(QWidget* parent)
    : QDialog(parent, oceancolour::ProgramDialogFlags()) {
    // The id is set as the object name, as it is for the controls.
    setObjectName("102");
    setWindowTitle("Read QRV W6 TQM Data");
    CreateControls();
    LayOut();
    Connect();
    OnInitDialog();
}

void CSeacolorDlg::CreateControls() {
    AddButton(this, "1000", "Input TQM File");
    AddButton(this, "1001", "Output Path");
    m_inputEdit = new QLineEdit(this);
    m_inputEdit->setObjectName("1002");
    m_outputEdit = new QLineEdit(this);
    m_outputEdit->setObjectName("1003");
    for (QLineEdit* e : {m_inputEdit, m_outputEdit}) {
        e->setReadOnly(true);
        e->setMinimumWidth(340);
    }
    // Band k+1 gets id 1004+k, so Band 1 is 1004 and Band 8 is 1011, just below All Bands at 1012.
    for (int k = 0; k < 8; ++k) {
        m_bands[k] = new QCheckBox(QString("Band %1").arg(k + 1), this);
        m_bands[k]->setObjectName(QString::number(1004 + k));
    }
    m_allBands = new QCheckBox("All Bands", this);
    m_allBands->setObjectName("1012");
    m_progress = oceancolour::AddProgressBar(this, "1014");
    AddButton(this, "1", "OK")->setDefault(true);
    AddButton(this, "2", "Cancel");
    // The system menu's About item: the dialog's own menu.
    oceancolour::AddAboutItem(*this, "&About Seacolor...", [this] { OnAbout(); });
}

void CSeacolorDlg::LayOut() {
    auto* top = new QVBoxLayout(this);
    auto* paths = new QGridLayout;
    paths->addWidget(findChild<QPushButton*>("1000"), 0, 0);
    paths->addWidget(m_inputEdit, 0, 1);
    paths->addWidget(findChild<QPushButton*>("1001"), 1, 0);
    paths->addWidget(m_outputEdit, 1, 1);
    top->addLayout(paths);
    auto* options = new QGroupBox("Output Options", this);
    auto* grid = new QGridLayout(options);
    // k / 4 picks the row and k % 4 the column; for example, Band 6 (k = 5) sits at row 1, column
    // 1. All Bands takes row 2, spanning two columns.
    for (int k = 0; k < 8; ++k) grid->addWidget(m_bands[k], k / 4, k % 4);
    grid->addWidget(m_allBands, 2, 0, 1, 2);
    top->addWidget(options);
    auto* progress = new QHBoxLayout;
    auto* label = new QLabel("Progress", this);
    label->setObjectName("1013");
    progress->addWidget(label);
    progress->addWidget(m_progress, 1);
    top->addLayout(progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(findChild<QPushButton*>("1"));
    buttons->addWidget(findChild<QPushButton*>("2"));
    top->addLayout(buttons);
}

void CSeacolorDlg::Connect() {
    // Connect runs after CreateControls, so each lookup finds its button.
    auto button = [this](const char* id) { return findChild<QPushButton*>(id); };
    connect(button("1000"), &QPushButton::clicked, this, &CSeacolorDlg::OnInputFile);
    connect(button("1001"), &QPushButton::clicked, this, &CSeacolorDlg::OnOutputPath);
    connect(button("1"), &QPushButton::clicked, this, &CSeacolorDlg::OnOK);
    connect(button("2"), &QPushButton::clicked, this, &QDialog::reject);
}

void CSeacolorDlg::OnInitDialog() {
    m_icon = oceancolour::SetProgramIcon(*this);
    // The dialog starts with All Bands ticked, so an untouched OK asks for all eight bands.
    m_allBands->setChecked(true);
    Refresh();
}

void CSeacolorDlg::Refresh() {
    m_inputEdit->setText(qs(m_inputPath));
    m_outputEdit->setText(qs(m_outputFolder));
}

void CSeacolorDlg::OnInputFile() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = kFilter;
    // value_or clears the product on cancel. The folder, by contrast, is kept when its browse is
    // cancelled.
    m_inputPath = platform::GetOpenFileName(request).value_or("");
    Refresh();
}

void CSeacolorDlg::OnOutputPath() {
    if (const auto folder = platform::BrowseForFolder("Select the folder to set Environment")) m_outputFolder = *folder;
    Refresh();
}

void CSeacolorDlg::OnOK() {
    if (m_inputPath.empty()) {
        platform::AfxMessageBox("Please Select Input filename");
        return;
    }
    if (m_outputFolder.empty()) {
        platform::AfxMessageBox("Please Select Output Path");
        return;
    }
    // An earlier import of the product is replaced only on Yes.
    oceancolour::ImportRequest request{m_inputPath, m_outputFolder, {}, oceancolour::MayReplaceEarlierRun};
    // All Bands overrides the single boxes. For example, All Bands with Band 3 requests all eight,
    // and Bands 2 and 7 alone request just those two.
    for (int k = 0; k < 8; ++k) request.bands[std::size_t(k)] = m_allBands->isChecked() || m_bands[k]->isChecked();
    oceancolour::RunOutcome outcome;
    {
        // The wait cursor lasts only while ImportProduct runs and ends before FinishRun shows a
        // message.
        platform::WaitCursor wait;
        outcome = oceancolour::ImportProduct(request, oceancolour::FollowRows(m_progress));
    }
    oceancolour::FinishRun(outcome, m_progress);
}

void CSeacolorDlg::OnAbout() {
    CAboutDlg about(this, m_icon);
    about.exec();
}
