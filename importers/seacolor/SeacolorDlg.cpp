#include "SeacolorDlg.h"

#include "importers/oceancolour/OceanRuns.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "platform/gui/GuiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using platform::qs;

namespace {

constexpr const char* kFilter = "HDF Files (*.hdf)|*.hdf|All Files (*.*)|*.*||";
constexpr const char* kOverwrite = "Output Files Exist, You wantr to Overwrite, ";

// The About box (template 100).
class CAboutDlg : public QDialog {
public:
    enum { IDD = 100 };
    CAboutDlg(QWidget* parent, const QIcon& icon) : QDialog(parent) {
        setObjectName("100");
        setWindowTitle("About Seacolor");
        auto* layout = new QHBoxLayout(this);
        auto* picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(32, 32));
        layout->addWidget(picture);
        layout->addWidget(new QLabel("Seacolor Version 1.0", this));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
    }
};

QPushButton* Button(QWidget* parent, const char* id, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    return b;
}

}  // namespace

CSeacolorDlg::CSeacolorDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint) {
    setObjectName("102");
    setWindowTitle("Read QRV W6 TQM Data");
    CreateControls();
    LayOut();
    Connect();
    OnInitDialog();
}

void CSeacolorDlg::CreateControls() {
    Button(this, "1000", "Input TQM File");
    Button(this, "1001", "Output Path");
    m_inputEdit = new QLineEdit(this);
    m_inputEdit->setObjectName("1002");
    m_outputEdit = new QLineEdit(this);
    m_outputEdit->setObjectName("1003");
    for (QLineEdit* e : {m_inputEdit, m_outputEdit}) {
        e->setReadOnly(true);
        e->setMinimumWidth(340);
    }
    for (int k = 0; k < 8; ++k) {
        m_bands[k] = new QCheckBox(QString("Band %1").arg(k + 1), this);
        m_bands[k]->setObjectName(QString::number(1004 + k));
    }
    m_allBands = new QCheckBox("All Bands", this);
    m_allBands->setObjectName("1012");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("1014");
    m_progress->setTextVisible(false);
    Button(this, "1", "OK")->setDefault(true);
    Button(this, "2", "Cancel");
    // The system menu's About item: the dialog's own menu.
    auto* about = new QAction("&About Seacolor...", this);
    about->setObjectName("101");
    connect(about, &QAction::triggered, this, &CSeacolorDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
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
    auto button = [this](const char* id) { return findChild<QPushButton*>(id); };
    connect(button("1000"), &QPushButton::clicked, this, &CSeacolorDlg::OnInputFile);
    connect(button("1001"), &QPushButton::clicked, this, &CSeacolorDlg::OnOutputPath);
    connect(button("1"), &QPushButton::clicked, this, &CSeacolorDlg::OnOK);
    connect(button("2"), &QPushButton::clicked, this, &QDialog::reject);
}

void CSeacolorDlg::OnInitDialog() {
    m_icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    setWindowIcon(m_icon);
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
    oceancolour::ImportRequest request{m_inputPath, m_outputFolder, {}, {}};
    // As Thermascan does: an earlier import of the product is replaced only on Yes.
    request.mayReplace = [](const std::string& existing) {
        return platform::AfxMessageBox(std::string(kOverwrite) + "\n" + existing, platform::MB_YESNO) ==
               platform::IDYES;
    };
    for (int k = 0; k < 8; ++k) request.bands[std::size_t(k)] = m_allBands->isChecked() || m_bands[k]->isChecked();
    oceancolour::RunOutcome outcome;
    {
        platform::WaitCursor wait;
        outcome = oceancolour::ImportProduct(request, [this](std::int32_t row, std::int32_t rows) {
            m_progress->setRange(0, rows);
            m_progress->setValue(row);
            m_progress->repaint();
        });
    }
    if (outcome.declined) return;  // the window stays for another folder
    Finish(outcome.ok, outcome.message);
}

void CSeacolorDlg::Finish(bool ok, const std::string& message) {
    platform::AfxMessageBox(message, ok ? platform::MB_OK : platform::MB_OK | platform::MB_ICONSTOP);
    platform::exitProgram(ok ? 0 : 1);
}

void CSeacolorDlg::OnAbout() {
    CAboutDlg about(this, m_icon);
    about.exec();
}
