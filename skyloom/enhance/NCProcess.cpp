/*
 * A dialog that picks an input file (offered with the tif extension) and an output file, and shows
 * both paths in sunken labels. RUN hands the paths, with the dialog's progress object, to
 * colour::ProcessNaturalColour and then announces the output through platform::fileWritten. Each
 * widget carries its numeric id as its object name, and EXIT only accepts the dialog.
 */
#include "NCProcess.h"

#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "skyloom/enhance/NaturalColour.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(QWidget* parent, int id, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    // Keeps Enter in the dialog from pressing this button.
    b->setAutoDefault(false);
    return b;
}

QLabel* PathLabel(QWidget* parent, int id) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::number(id));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(320);
    return l;
}

platform::FileDialogRequest PathRequest(platform::FileDialogKind kind, const char* defaultExt) {
    platform::FileDialogRequest request;
    request.kind = kind;
    request.defaultExt = defaultExt;
    return request;
}

}  // namespace

CNCProcess::CNCProcess(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD));
    setWindowTitle("Natural Color Processing");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    m_inputPath = PathLabel(group, IDC_INPUT_PATH);
    m_outputPath = PathLabel(group, IDC_OUTPUT_PATH);
    auto* input = Button(group, IDC_INPUT_FILE, "Input File");
    auto* output = Button(group, IDC_OUTPUT_FILE, "Output File");
    grid->addWidget(input, 0, 0);
    grid->addWidget(m_inputPath, 0, 1);
    grid->addWidget(output, 1, 0);
    grid->addWidget(m_outputPath, 1, 1);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    auto* run = Button(this, IDC_RUN, "RUN");
    auto* exit = Button(this, IDC_EXIT, "EXIT");
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(input, &QPushButton::clicked, this, [this] { OnInputFile(); });
    connect(output, &QPushButton::clicked, this, [this] { OnOutputFile(); });
    connect(run, &QPushButton::clicked, this, [this] { OnRun(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last because UpdatePaths writes into the labels created above.
    OnInitDialog();
}

CNCProcess::~CNCProcess() = default;

void CNCProcess::OnInitDialog() {
    m_pProgress = platform::makeProgress();
    // A single space stands for no path, and OnRun's length test refuses it.
    m_strInputFile = " ";
    m_strOutputFile = " ";
    UpdatePaths();
}

void CNCProcess::UpdatePaths() {
    m_inputPath->setText(QString::fromStdString(m_strInputFile));
    m_outputPath->setText(QString::fromStdString(m_strOutputFile));
}

void CNCProcess::OnInputFile() {
    // A cancelled file dialog yields nothing, and the previous path stays.
    if (const auto path = platform::GetOpenFileName(PathRequest(platform::FileDialogKind::Open, "tif"))) {
        m_strInputFile = *path;
        UpdatePaths();
    }
}

void CNCProcess::OnOutputFile() {
    if (const auto path = platform::GetSaveFileName(PathRequest(platform::FileDialogKind::Save, ""))) {
        m_strOutputFile = *path;
        UpdatePaths();
    }
}

void CNCProcess::OnRun() {
    // Both paths must be longer than four characters, so the initial single space never runs and
    // neither does a name such as "a.tf". The result of Process is ignored here.
    if (m_strInputFile.size() > 4 && m_strOutputFile.size() > 4) Process(m_strInputFile, m_strOutputFile);
}

bool CNCProcess::Process(const std::string& input, const std::string& output) {
    // On failure nothing is announced and false is returned.
    if (!colour::ProcessNaturalColour(input, output, m_pProgress.get())) return false;
    platform::fileWritten(output);
    return true;
}

// Forwards one pixel's conversion to colour::NaturalColorPixel unchanged.
void CNCProcess::NaturalColorPixel(const std::uint8_t* input, std::uint8_t* output, int column, int samples) {
    colour::NaturalColorPixel(input, output, column, samples);
}
