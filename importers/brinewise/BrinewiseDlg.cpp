/*
 * Builds Brinewise's main dialog and starts a run from it. The constructor calls CreateControls,
 * LayOut, Connect and OnInitDialog in that order. LayOut and Connect find the buttons by object
 * name, so those buttons must already exist. Each handler first pulls the edits into the members
 * with UpdateData(true), then pushes the members back with UpdateData(false). As a result, text
 * typed in one edit survives a pick made in another. OK checks the three paths and then hands the
 * members to the image run or the product run according to m_source.
 */
#include "BrinewiseDlg.h"

#include "AlgorithmChooserDlg.h"

#include "importers/oceancolour/OceanRuns.h"
#include "importers/oceancolour/gui/OceanDialog.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "platform/gui/GuiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

using platform::qs;

namespace {

// The filter is chosen in OnInputFile by m_source: TIFF for the image source, HDF for the product.
constexpr const char* kImageFilter = "TIF Files (*.tif)|*.tif|All Files (*.*)|*.*||";
constexpr const char* kProductFilter = "HDF Files (*.hdf)|*.hdf|All Files (*.*)|*.*||";
constexpr const char* kFolderTitle = "Select the folder to set Environment";

// Check boxes of the nine parameters, in the order of the flags.
constexpr struct {
    // Entry k matches both m_outputBoxes[k] and m_outputs[k]. The ids skip 1009, which the
    // progress bar uses.
    int id;
    const char* caption;
} kOutputBoxes[9] = {{1008, "Chlorophyll"}, {1010, "Suspended matter"}, {1011, "Yellow substance"},
                     {1012, "RFL 1"},       {1013, "RFL 2"},            {1014, "RFL 3"},
                     {1015, "RFL 4"},       {1016, "RFL 5"},            {1017, "Aerosal"}};

// The About box (template 100).
class CAboutDlg : public oceancolour::CProgramAboutDlg {
public:
    CAboutDlg(QWidget* parent, const QIcon& icon)
        : CProgramAboutDlg(parent, icon, "About Brinewise", "Brinewise Version 1.0") {}
};

using oceancolour::AddButton;

}  // namespace

CBrinewiseDlg::CBrinewiseDlg(QWidget* parent)
    : QDialog(parent, oceancolour::ProgramDialogFlags()) {
    setObjectName("102");
    setWindowTitle("Ocean Parameter Retrieval from QRV - W6 TQM Data");
    CreateControls();
    LayOut();
    Connect();
    OnInitDialog();
}

void CBrinewiseDlg::CreateControls() {
    m_sourceRadios[0] = new QRadioButton("From Image File", this);
    m_sourceRadios[0]->setObjectName("1000");
    m_sourceRadios[1] = new QRadioButton("From CD", this);
    m_sourceRadios[1]->setObjectName("1001");
    // The buttons are not kept as members. LayOut and Connect fetch them again by these names, so
    // the strings must match in all three places.
    AddButton(this, "1002", "Input  File");
    AddButton(this, "1004", "Wind Directory");
    AddButton(this, "1006", "Output Path");
    const char* editIds[3] = {"1003", "1005", "1007"};
    for (int k = 0; k < 3; ++k) {
        m_edits[k] = new QLineEdit(this);
        m_edits[k]->setObjectName(editIds[k]);
        m_edits[k]->setMinimumWidth(340);
    }
    for (int k = 0; k < 9; ++k) {
        m_outputBoxes[k] = new QCheckBox(kOutputBoxes[k].caption, this);
        m_outputBoxes[k]->setObjectName(QString::number(kOutputBoxes[k].id));
    }
    m_allParameters = new QCheckBox("All Parameters", this);
    m_allParameters->setObjectName("1018");
    m_progress = oceancolour::AddProgressBar(this, "1009");
    AddButton(this, "1024", "Algorithm...");
    // As the default button, OK is what Enter triggers in the dialog.
    AddButton(this, "1", "OK")->setDefault(true);
    AddButton(this, "2", "Cancel");
    // The system menu's About item: the dialog's own menu.
    oceancolour::AddAboutItem(*this, "&About Brinewise...", [this] { OnAbout(); });
}

void CBrinewiseDlg::LayOut() {
    auto* top = new QVBoxLayout(this);
    auto* sources = new QHBoxLayout;
    sources->addWidget(m_sourceRadios[0]);
    sources->addWidget(m_sourceRadios[1]);
    sources->addStretch();
    top->addLayout(sources);
    auto* paths = new QGridLayout;
    const char* buttons[3] = {"1002", "1004", "1006"};
    for (int k = 0; k < 3; ++k) {
        // findChild returns null for a name that no child carries.
        paths->addWidget(findChild<QPushButton*>(buttons[k]), k, 0);
        paths->addWidget(m_edits[k], k, 1);
    }
    top->addLayout(paths);
    auto* options = new QGroupBox("Output Options", this);
    auto* grid = new QGridLayout(options);
    for (int k = 0; k < 3; ++k) grid->addWidget(m_outputBoxes[k], 0, k);
    // Boxes 3 to 7 fill rows 1 and 2 from the left. For example, box 3 goes to (1, 0), box 5 to
    // (1, 2), box 6 to (2, 0) and box 7 to (2, 1). Box 8 then takes (2, 2).
    for (int k = 3; k < 8; ++k) grid->addWidget(m_outputBoxes[k], 1 + (k - 3) / 3, (k - 3) % 3);
    grid->addWidget(m_outputBoxes[8], 2, 2);
    grid->addWidget(m_allParameters, 3, 0);
    top->addWidget(options);
    auto* algorithm = new QHBoxLayout;
    algorithm->addWidget(findChild<QPushButton*>("1024"));
    algorithm->addStretch();
    top->addLayout(algorithm);
    auto* progress = new QHBoxLayout;
    progress->addWidget(new QLabel("Progress", this));
    progress->addWidget(m_progress, 1);
    top->addLayout(progress);
    auto* ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(findChild<QPushButton*>("1"));
    ok->addWidget(findChild<QPushButton*>("2"));
    top->addLayout(ok);
}

void CBrinewiseDlg::Connect() {
    auto button = [this](const char* id) { return findChild<QPushButton*>(id); };
    connect(m_sourceRadios[0], &QRadioButton::clicked, this, &CBrinewiseDlg::OnFromImageFile);
    connect(m_sourceRadios[1], &QRadioButton::clicked, this, &CBrinewiseDlg::OnFromCd);
    connect(button("1002"), &QPushButton::clicked, this, &CBrinewiseDlg::OnInputFile);
    connect(button("1004"), &QPushButton::clicked, this, &CBrinewiseDlg::OnWindDirectory);
    connect(button("1006"), &QPushButton::clicked, this, &CBrinewiseDlg::OnOutputPath);
    connect(button("1024"), &QPushButton::clicked, this, &CBrinewiseDlg::OnAlgorithm);
    // OK is not tied to accept, so the dialog closes only if the run itself ends the program; when
    // OnOK returns early, the dialog stays.
    connect(button("1"), &QPushButton::clicked, this, &CBrinewiseDlg::OnOK);
    connect(button("2"), &QPushButton::clicked, this, &QDialog::reject);
}

void CBrinewiseDlg::OnInitDialog() {
    // The icon is kept so that the About box can show it.
    m_icon = oceancolour::SetProgramIcon(*this);
    m_source = 0;
    m_sourceRadios[0]->setChecked(true);
    m_outputBoxes[0]->setChecked(true);
    m_algorithm = 0;
    // These defaults are table entry 0, the same algorithm the chooser starts on.
    m_A = kChlorophyllAlgorithms[0].a;
    UpdateData(false);
}

void CBrinewiseDlg::UpdateData(bool saveAndValidate) {
    // The three members pair with m_edits in index order: input, wind folder, output folder.
    std::string* texts[3] = {&m_inputPath, &m_windFolder, &m_outputFolder};
    for (int k = 0; k < 3; ++k) {
        if (saveAndValidate)
            *texts[k] = m_edits[k]->text().toStdString();
        else
            m_edits[k]->setText(qs(*texts[k]));
    }
    // The check boxes are only read. The false direction leaves them, and m_outputs, as they are.
    if (saveAndValidate)
        for (int k = 0; k < 9; ++k) m_outputs[std::size_t(k)] = m_outputBoxes[k]->isChecked();
}

void CBrinewiseDlg::OnFromImageFile() { m_source = 0; }

void CBrinewiseDlg::OnFromCd() { m_source = 1; }

void CBrinewiseDlg::OnInputFile() {
    // Pulling first keeps whatever was typed in the other two edits, because the closing
    // UpdateData(false) rewrites all three.
    UpdateData(true);
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = m_source == 0 ? kImageFilter : kProductFilter;
    // A cancelled dialog yields an empty path, so the handler returns and the previous input
    // stays.
    const std::string path = platform::GetOpenFileName(request).value_or("");
    if (path.empty()) return;
    m_inputPath = path;
    // Only an image pick is inspected. A product is taken by its path alone, and rows, columns and
    // bands stay as they were.
    if (m_source == 0) {
        m_inputFileName = std::filesystem::path(path).filename().string();
        const oceancolour::StackInfo stack = oceancolour::CheckStackImage(path);
        if (!stack.outcome.ok) {
            // A wrong pick is told; the window stays for another.
            platform::AfxMessageBox(stack.outcome.message, platform::MB_OK | platform::MB_ICONSTOP,
                                    stack.outcome.detail);
            // Clearing the path empties the input edit, so OK then asks for the input file rather
            // than running on a refused image.
            m_inputPath.clear();
            m_inputFileName.clear();
            UpdateData(false);
            return;
        }
        // For the tests' scene, the values are 4 rows, 6 columns and 8 bands.
        m_rows = stack.rows;
        m_columns = stack.columns;
        m_bands = stack.bands;
    }
    UpdateData(false);
}

void CBrinewiseDlg::OnWindDirectory() {
    UpdateData(true);
    // A cancelled browse keeps the earlier folder.
    if (const auto folder = platform::BrowseForFolder(kFolderTitle)) m_windFolder = *folder;
    UpdateData(false);
}

void CBrinewiseDlg::OnOutputPath() {
    UpdateData(true);
    if (const auto folder = platform::BrowseForFolder(kFolderTitle)) m_outputFolder = *folder;
    UpdateData(false);
}

void CBrinewiseDlg::OnAlgorithm() {
    CAlgorithmChooserDlg chooser(this);
    chooser.exec();
    // OK or Cancel: the chooser's algorithm and the coefficients it holds.
    m_algorithm = chooser.m_algorithm;
    m_A = chooser.m_a;
}

void CBrinewiseDlg::OnOK() {
    UpdateData(true);
    // Only the first missing entry is reported, and each check returns with the dialog left open.
    if (m_inputPath.empty()) return void(platform::AfxMessageBox("Select the Input File"));
    if (m_windFolder.empty()) return void(platform::AfxMessageBox("Please choose the Folder containing Wind Speed Files"));
    if (m_outputFolder.empty()) return void(platform::AfxMessageBox("Please choose the Folder for Outputs"));
    // Every flag is set, even the flags of unchecked boxes, but the boxes themselves are not
    // changed. The next OK rereads them through UpdateData(true).
    if (m_allParameters->isChecked()) m_outputs.fill(true);
    if (m_source == 0)
        ComputeFromImage();
    else
        ComputeFromProduct();
}

void CBrinewiseDlg::ComputeFromImage() {
    oceancolour::RunOutcome outcome;
    {
        // The braces end the wait cursor's scope before FinishRun reports the outcome.
        platform::WaitCursor wait;
        // The request carries the three paths, the output flags, the algorithm with its five
        // coefficients and the permission to replace an earlier run's outputs. The tests show that
        // this replacement is asked about once.
        outcome = oceancolour::ComputeFromImage({m_inputPath, m_windFolder, m_outputFolder, m_outputs,
                                                 {m_algorithm, m_A}, oceancolour::MayReplaceEarlierRun},
                                                oceancolour::FollowRows(m_progress));
    }
    // In the tests, success shows "Ocean Parameter Computation Successful" and exits with code 0.
    // A failure shows one message, keeps the dialog and every entry, and leaves the bar below its
    // minimum.
    oceancolour::FinishRun(outcome, m_progress);
}

void CBrinewiseDlg::ComputeFromProduct() {
    oceancolour::RunOutcome outcome;
    {
        platform::WaitCursor wait;
        // The product run takes the same request, so the same outputs, algorithm and replacement
        // rule apply.
        outcome = oceancolour::ComputeFromProduct({m_inputPath, m_windFolder, m_outputFolder, m_outputs,
                                                   {m_algorithm, m_A}, oceancolour::MayReplaceEarlierRun},
                                                  oceancolour::FollowRows(m_progress));
    }
    oceancolour::FinishRun(outcome, m_progress);
}

void CBrinewiseDlg::OnAbout() {
    CAboutDlg about(this, m_icon);
    about.exec();
}
