/*
 * Collects an input GeoTIFF, an optional seed file, report and output paths, and the k, iteration,
 * threshold and sample settings, then runs clusterra::Run with a DialogView that repaints progress
 * while the run keeps the event loop busy. Paths can be typed or chosen with buttons, so OnOK
 * first reconciles the typed fields through TakeTypedPaths. That step takes the input before the
 * seeds, because seeds are checked against the current image's size and pixels. A new input clears
 * the seeds, and loaded seeds fix k to their count and make k's edit read-only. Edits are found by
 * their numeric object names through Edit, and m_consent gates every file the run writes.
 */
#include "ClusterraDlg.h"

#include "SeedFile.h"

#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/GuiServices.h"
#include "tools/common/GeoTiffImage.h"
#include "tools/common/ToolDialog.h"
#include "tools/common/ToolFiles.h"
#include "tools/common/ToolRun.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

namespace {

// Filters use the pipe-separated form "description|pattern|...||" that platform::FileDialogRequest
// takes.
constexpr const char* kTiffFilter = "TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||";
constexpr const char* kReportFilter = "Report Files (*.dat)|*.dat||";
constexpr const char* kSeedFilter = "Pixel Grabber Files (*.pgb)|*.pgb|All Files (*.*)|*.*||";

// The run's statics (1013, 1010) and bar (1009), repainted as they change: the run
// keeps the event loop busy.
class DialogView : public clusterra::IRunView {
public:
    // The label and the bar go to CRunProgress, which shows status and position; the number label
    // is kept apart for the iteration count.
    DialogView(QLabel* label, QLabel* number, QProgressBar* bar) : m_number(number), m_progress(label, bar) {}
    void ShowIteration(int iteration) override { tools::ShowNow(m_number, QString::number(iteration)); }
    // The iteration count is blanked, and the status text then tells the user that output is being
    // written.
    void ShowWritingOutput() override {
        tools::ShowNow(m_number, QString());
        m_progress.SetStatus("Writing Output");
    }
    void SetRange(int upper) override { m_progress.SetRange(0, upper); }
    void SetPos(int pos) override { m_progress.SetPos(pos); }

private:
    QLabel* m_number;
    tools::CRunProgress m_progress;
};

// The object name is the id that Edit later searches for, so each id must be unique among the
// dialog's children.
QLineEdit* NumberEdit(QWidget* parent, const char* id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setMaximumWidth(90);
    return e;
}

// The threshold as the other values are taken: a number, then in its range; on a
// refusal the member keeps its value and the edit gets the focus.
bool ReadThreshold(QLineEdit* edit, float& member) {
    // Starts from the member, so a refused entry leaves it unchanged. The negated form also
    // refuses NaN, because every comparison with NaN is false: "0.005" and "1.5" are refused,
    // while "0.5" is stored.
    float value = member;
    if (!platform::TakeFloat(edit, value)) return false;
    if (!(value >= 0.01f && value <= 1.0f)) {
        platform::AfxMessageBox("Please enter a number between 0.01 and 1.",
                                platform::MB_OK | platform::MB_ICONEXCLAMATION);
        edit->setFocus();
        return false;
    }
    member = value;
    return true;
}

}  // namespace

// Controls are created before they are wired by their object names. OnInitDialog comes last, so
// the defaults are pushed into edits that already exist.
CClusterraDlg::CClusterraDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("K-Means Clustering");
    CreateControls();
    tools::OnClicked(this, "1000", [this] { OnInputFile(); });
    tools::OnClicked(this, "1005", [this] { OnSeedFile(); });
    tools::OnClicked(this, "1007", [this] { OnReportFile(); });
    tools::OnClicked(this, "1011", [this] { OnOutputFile(); });
    connect(m_entireImage, &QCheckBox::clicked, this, &CClusterraDlg::OnUseEntireImage);
    tools::AddAboutItem(*this, "&About Clusterra...", "About Clusterra", "Clusterra Version 1.0");
    OnInitDialog();
}

// Row 0 holds the input path, row 1 the three number edits, rows 2 to 4 the seed, report and
// output paths, row 5 the sampling group, row 6 progress, and row 7 Apply and Cancel.
void CClusterraDlg::CreateControls() {
    auto* grid = new QGridLayout(this);
    // Paths are typed or chosen with the buttons.
    tools::AddPathRow(grid, 0, this, "Input File", "1000", "1001", 1)->setReadOnly(false);
    auto* numbers = new QHBoxLayout;
    const struct {
        const char* label;
        const char* id;
    } values[] = {{"No. of Clusters", "1002"}, {"Max. Iterations", "1003"}, {"Movement Threshold", "1004"}};
    for (const auto& v : values) {
        numbers->addWidget(new QLabel(v.label, this));
        numbers->addWidget(NumberEdit(this, v.id));
    }
    numbers->addStretch();
    grid->addLayout(numbers, 1, 0, 1, 2);
    const struct {
        const char* text;
        const char* button;
        const char* edit;
    } paths[] = {{"Seed File", "1005", "1006"}, {"Report File", "1007", "1008"}, {"Output File", "1011", "1012"}};
    int row = 2;
    for (const auto& p : paths) tools::AddPathRow(grid, row++, this, p.text, p.button, p.edit, 1)->setReadOnly(false);
    auto* sampling = new QGroupBox("Sampling Parameters", this);
    auto* samplingRow = new QHBoxLayout(sampling);
    samplingRow->addWidget(new QLabel("NSAM", sampling));
    samplingRow->addWidget(NumberEdit(sampling, "1019"));
    m_entireImage = new QCheckBox("Use Entire Image", sampling);
    m_entireImage->setObjectName("1020");
    samplingRow->addWidget(m_entireImage);
    samplingRow->addStretch();
    grid->addWidget(sampling, row++, 0, 1, 2);
    auto* progressRow = new QHBoxLayout;
    m_iterationLabel = new QLabel("Iteration", this);
    m_iterationLabel->setObjectName("1013");
    m_iterationNumber = new QLabel(this);
    m_iterationNumber->setObjectName("1010");
    m_iterationNumber->setMinimumWidth(30);
    m_progress = tools::IdProgressBar(this, "1009");
    progressRow->addWidget(m_iterationLabel);
    progressRow->addWidget(m_iterationNumber);
    progressRow->addWidget(m_progress, 1);
    grid->addLayout(progressRow, row++, 0, 1, 2);
    grid->addLayout(tools::ApplyCancelRow(this, [this] { OnOK(); }), row, 0, 1, 2);
}

// Returns null when no child has that name; every id passed here is created in CreateControls.
QLineEdit* CClusterraDlg::Edit(const char* id) const { return findChild<QLineEdit*>(id); }

// The iteration number stays hidden until OnOK shows it for a run.
void CClusterraDlg::OnInitDialog() {
    m_k = 16;
    m_iterations = 20;
    m_threshold = 0.01f;
    m_nsam = 262144;
    m_iterationNumber->hide();
    ShowValues();
}

// k's edit is read-only while seeds are loaded, and NSAM's edit is disabled while the entire image
// is used.
void CClusterraDlg::ShowValues() {
    Edit("1001")->setText(platform::qs(m_inputPath));
    Edit("1006")->setText(platform::qs(m_seedPath));
    Edit("1008")->setText(platform::qs(m_reportPath));
    Edit("1012")->setText(platform::qs(m_outputPath));
    Edit("1002")->setText(QString::number(m_k));
    Edit("1002")->setReadOnly(m_seeds.has_value());
    Edit("1003")->setText(QString::number(m_iterations));
    Edit("1004")->setText(QString::number(double(m_threshold), 'g', 6));
    Edit("1019")->setText(QString::number(m_nsam));
    Edit("1019")->setEnabled(!m_entireImage->isChecked());
}

// Refreshes only the seed path and k's read-only state; the other fields keep whatever was typed.
void CClusterraDlg::ShowSeeds() {
    Edit("1006")->setText(platform::qs(m_seedPath));
    Edit("1002")->setReadOnly(m_seeds.has_value());
}

void CClusterraDlg::ClearSeeds() {
    m_seedPath.clear();
    m_seeds.reset();
}

// A cancelled dialog yields an empty path and changes nothing.
void CClusterraDlg::OnInputFile() {
    platform::FileDialogRequest request;
    request.filter = kTiffFilter;
    const std::string path = platform::GetOpenFileName(request).value_or("");
    if (!path.empty()) TakeInput(path);
}

// The image is opened only to check it and to record its size and sample layout; ReadSeeds later
// checks seed pixels against m_cols and m_rows. On failure every member keeps its old value. The
// message depends on whether the file opened at all.
bool CClusterraDlg::TakeInput(const std::string& path) {
    CGeoTiffImage image;
    if (!image.Open(path) || !image.IsAnalysable()) {
        platform::AfxMessageBox(image.IsOpen() ? clusterra::kUnsupported : clusterra::kCannotOpenInput, platform::MB_OK,
                                tools::FileDetail(path, image.Problem()));
        return false;
    }
    m_rows = image.m_imageLength;
    m_cols = image.m_imageWidth;
    m_bands = image.m_samplesPerPixel;
    m_bitsPerSample = image.m_bitsPerSample;
    m_planarConfig = image.m_planarConfig;
    m_inputPath = path;
    Edit("1001")->setText(platform::qs(m_inputPath));
    // Seeds are pixels of the image they were read from.
    ClearSeeds();
    ShowSeeds();
    return true;
}

// A typed input that differs is taken first, so the seed file is checked against that image; if it
// cannot be taken, the stored seeds are left alone.
void CClusterraDlg::OnSeedFile() {
    const std::string typedInput = Edit("1001")->text().trimmed().toStdString();
    if (typedInput != m_inputPath && !typedInput.empty() && !TakeInput(typedInput)) return;
    if (m_inputPath.empty()) {
        platform::AfxMessageBox("Please Select the Input File First");
        return;
    }
    platform::FileDialogRequest request;
    request.filter = kSeedFilter;
    TakeSeeds(platform::GetOpenFileName(request).value_or(""));
}

// An empty path just clears the seeds and succeeds. An unreadable file ends with no seeds and an
// empty seed path. A readable one sets k to the seed count.
bool CClusterraDlg::TakeSeeds(const std::string& path) {
    ClearSeeds();
    m_seedPath = path;
    if (!m_seedPath.empty() && !(m_seeds = ReadSeeds())) {
        ClearSeeds();
        ShowSeeds();
        return false;
    }
    if (m_seeds) {
        m_k = m_seeds->K();
        Edit("1002")->setText(QString::number(m_k));
    }
    ShowSeeds();
    return true;
}

// Two steps: the seed file is parsed against the image's size, then the input is reopened to read
// the seed pixels into means. For a seed on no-data, the message detail names the seed file;
// otherwise it names the input.
std::optional<clusterra::ClusterMeans> CClusterraDlg::ReadSeeds() const {
    const clusterra::SeedList list = clusterra::ReadSeedFile(m_seedPath, m_cols, m_rows);
    if (!list.error.empty()) {
        platform::AfxMessageBox(list.error, platform::MB_OK, tools::FileDetail(m_seedPath, list.reason));
        return std::nullopt;
    }
    CGeoTiffImage image;
    if (!image.Open(m_inputPath)) {
        platform::AfxMessageBox(clusterra::kReadError, platform::MB_OK,
                                tools::FileDetail(m_inputPath, image.Problem()));
        return std::nullopt;
    }
    const clusterra::SeedMeans seeds = clusterra::ReadSeedMeans(image, list.pixels);
    if (!seeds.means) {
        const bool onNoData = seeds.error == clusterra::kSeedOnNoData;
        platform::AfxMessageBox(seeds.error, platform::MB_OK,
                                tools::FileDetail(onNoData ? m_seedPath : m_inputPath, seeds.reason));
    }
    return seeds.means;
}

// Report and output paths are taken as typed, without checks. The input is taken before the seeds,
// so seeds are read against the image now in the field.
bool CClusterraDlg::TakeTypedPaths() {
    const auto typed = [this](const char* id) { return Edit(id)->text().trimmed().toStdString(); };
    // Read before anything is taken: a new input clears the seed field.
    const std::string input = typed("1001"), seeds = typed("1006");
    m_reportPath = typed("1008");
    m_outputPath = typed("1012");
    if (input != m_inputPath) {
        if (input.empty()) {
            m_inputPath.clear();
            ClearSeeds();
            ShowSeeds();
        } else if (!TakeInput(input)) {
            return false;
        }
    }
    // While there is no input, a typed seed path is not read, and the field falls back to the
    // stored seed path.
    if (seeds != m_seedPath) {
        if (!m_inputPath.empty() && !TakeSeeds(seeds)) return false;
        if (m_inputPath.empty()) Edit("1006")->setText(platform::qs(m_seedPath));
    }
    return true;
}

// The chosen path is recorded with m_consent, which OnOK consults through MayWrite before any file
// is written.
void CClusterraDlg::OnReportFile() {
    const std::string path = tools::AskSavePath(kReportFilter, "dat", Inputs());
    if (path.empty()) return;
    m_consent.Agree(path);
    m_reportPath = path;
    Edit("1008")->setText(platform::qs(m_reportPath));
}

void CClusterraDlg::OnOutputFile() {
    const std::string path = tools::AskSavePath(kTiffFilter, "tif", Inputs());
    if (path.empty()) return;
    m_consent.Agree(path);
    m_outputPath = path;
    Edit("1012")->setText(platform::qs(m_outputPath));
}

// Keeps NSAM's edit in step with the check box; ShowValues applies the same rule.
void CClusterraDlg::OnUseEntireImage() { Edit("1019")->setEnabled(!m_entireImage->isChecked()); }

// The && chain stops at the first refusal, so later members keep their values. k ranges from 2 to
// 255 and iterations from 1 to 999.
bool CClusterraDlg::ReadValues() {
    // While seeds are chosen, k is their count and its edit only shows it. A sample of
    // no pixel learns nothing; with the entire image NSAM is not used.
    const int fewestSamples = m_entireImage->isChecked() ? std::numeric_limits<std::int32_t>::min() : 1;
    return (m_seeds || platform::TakeInteger(Edit("1002"), m_k, 2, 255)) &&
           platform::TakeInteger(Edit("1003"), m_iterations, 1, 999) && ReadThreshold(Edit("1004"), m_threshold) &&
           platform::TakeInteger(Edit("1019"), m_nsam, fewestSamples, std::numeric_limits<std::int32_t>::max());
}

// The seed path may be empty when no seeds are chosen.
std::vector<std::string> CClusterraDlg::Inputs() const { return {m_inputPath, m_seedPath}; }

// Typed paths first, then required paths, then values, then consent; any refusal leaves the dialog
// open.
void CClusterraDlg::OnOK() {
    if (!TakeTypedPaths()) return;
    if (m_inputPath.empty()) {
        platform::AfxMessageBox("Select the Input File");
        return;
    }
    if (m_outputPath.empty()) {
        platform::AfxMessageBox("Select the Output File");
        return;
    }
    // A value refused stops the run; the fields keep what was typed.
    if (!ReadValues()) return;
    // When no report path was typed, a name is built from the input with "_clusterra.dat" for the
    // consent check, and request.reportPath keeps the typed value.
    const std::string report = tools::ReportPathOr(m_reportPath, m_inputPath, "_clusterra.dat");
    if (!m_consent.MayWrite({m_outputPath, report}, Inputs())) return;
    clusterra::Request request;
    request.inputPath = m_inputPath;
    request.outputPath = m_outputPath;
    request.reportPath = m_reportPath;
    // The check box is read here, so it decides at run time whether NSAM applies.
    request.settings = {m_k, m_iterations, m_threshold, m_nsam, m_entireImage->isChecked()};
    request.seeds = m_seeds;
    m_iterationLabel->setText("Iteration");
    m_iterationNumber->show();
    DialogView view(m_iterationLabel, m_iterationNumber, m_progress);
    clusterra::Outcome outcome;
    // A false return leaves the dialog open, with no completion message.
    if (!clusterra::Run(request, view, &outcome)) return;
    // A cluster no pixel went to leaves a number out of the class image: say so.
    const int k = m_seeds ? m_seeds->K() : m_k;
    platform::AfxMessageBox("Clustering Completed", platform::MB_OK,
                            clusterra::EmptyClustersText(outcome.emptyClusters, k));
    accept();
}

void CClusterraDlg::OnAbout() { tools::ShowAbout(this, "About Clusterra", "Clusterra Version 1.0"); }
