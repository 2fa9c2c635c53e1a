/*
 * Gathers what an import needs and runs it. The browse buttons fill m_path and m_outputFolder, and
 * the Algorithm button copies the formula choice back from CSstAlgorithmDlg. OnOK reads the file
 * edit and the band boxes, checks them, loads everything into a fresh CWeatherScene and calls
 * ImportDisc, closing only when that succeeds. OK stays disabled until a file has been picked
 * through the browser.
 */
#include "WeatherBandDlg.h"

#include "SstAlgorithmDlg.h"
#include "TaskPaths.h"

#include "importers/thermascan/core/WeatherMessages.h"
#include "importers/thermascan/core/WeatherScene.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace thermascan;

CWeatherBandDlg::CWeatherBandDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("THERMASCAN Band Selection Options");
    // The run's formula starts as the scene's own: the default set, the triple's A5
    // and A6, the usual thresholds.
    const CWeatherScene defaults;
    m_a = defaults.m_a;
    m_c = defaults.m_c;

    auto* file = MakeButton(this, "THERMASCAN File", 1005);
    auto* folder = MakeButton(this, "Output Path", 1015);
    m_fileEdit = MakeEdit(this, 1006, false);
    m_folderEdit = MakeEdit(this, 1016, true);

    auto* bands = new QGroupBox("Band Selection", this);
    auto* bandLayout = new QGridLayout(bands);
    for (int b = 0; b < 6; ++b) {
        m_bandBoxes[b] = new QCheckBox(b < 5 ? QString("Band %1").arg(b + 1) : QString("All Bands"), bands);
        m_bandBoxes[b]->setObjectName(QString::number(1007 + b));
        // Three rows and two columns: Band 1..3 in the first column, and Band 4, Band 5 and All
        // Bands in the second; e.g. b = 4 lands in row 1, column 1.
        bandLayout->addWidget(m_bandBoxes[b], b % 3, b / 3);
    }
    m_bandBoxes[5]->setChecked(true);
    auto* algorithm = MakeButton(this, "Algorithm.....", 1025);

    m_ok = MakeButton(this, "OK", 1);
    m_ok->setDefault(true);
    // Typing into the file edit alone does not enable OK; only a picked file does.
    m_ok->setEnabled(false);
    auto* cancel = MakeButton(this, "Cancel", 2);

    auto* grid = new QGridLayout(this);
    grid->addWidget(file, 0, 0);
    grid->addWidget(m_fileEdit, 0, 1);
    grid->addWidget(folder, 1, 0);
    grid->addWidget(m_folderEdit, 1, 1);
    grid->addWidget(bands, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(algorithm);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(file, &QPushButton::clicked, this, &CWeatherBandDlg::OnBrowseFile);
    connect(folder, &QPushButton::clicked, this, &CWeatherBandDlg::OnBrowseFolder);
    connect(algorithm, &QPushButton::clicked, this, &CWeatherBandDlg::OnAlgorithm);
    connect(m_ok, &QPushButton::clicked, this, &CWeatherBandDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CWeatherBandDlg::Refresh() {
    m_fileEdit->setText(platform::qs(m_path));
    m_folderEdit->setText(platform::qs(m_outputFolder));
}

void CWeatherBandDlg::OnBrowseFile() {
    if (auto chosen = ChooseFile(kThermascanFilter)) {
        m_path = *chosen;
        Refresh();
        m_ok->setEnabled(true);
    }
}

void CWeatherBandDlg::OnBrowseFolder() {
    // Cancel gives an empty folder, which OnOK then refuses.
    m_outputFolder = ChooseFolder();
    Refresh();
}

void CWeatherBandDlg::OnAlgorithm() {
    CSstAlgorithmDlg dlg(this);
    // The file and the bands chosen here stay in sight.
    PlaceClearOf(dlg, *this);
    dlg.exec();
    // Copied after Apply or Close alike; each opening starts again from the algorithm dialog's
    // default set, not from the values held here.
    m_algorithm = dlg.m_algorithm;
    m_a = dlg.m_a;
    m_c = dlg.m_c;
}

void CWeatherBandDlg::OnOK() {
    // accept() reaches OnOK on Enter even while the button is disabled, so the check is repeated
    // here.
    if (!m_ok->isEnabled()) return;
    m_path = m_fileEdit->text().toStdString();
    if (m_path.empty() || m_outputFolder.empty()) {
        platform::AfxMessageBox(msg::kSelectFileAndPath);
        return;
    }
    const bool all = m_bandBoxes[5]->isChecked();
    // All Bands overrides the single boxes. Example: with All unchecked and Band 2 and Band 4
    // ticked, the result is {false, true, false, true, false}.
    for (int b = 0; b < 5; ++b) m_bands[b] = all || m_bandBoxes[b]->isChecked();
    if (std::none_of(m_bands.begin(), m_bands.end(), [](bool chosen) { return chosen; })) {
        platform::AfxMessageBox(msg::kNoBandChosen);
        return;
    }
    CWeatherScene scene;
    scene.m_inputPath = m_path;
    scene.m_outputFolder = m_outputFolder;
    scene.m_channels = m_bands;
    scene.m_algorithm = m_algorithm;
    scene.m_a = m_a;
    scene.m_c = m_c;
    // A wrong pick is told and the dialog stays for another choice.
    if (scene.ImportDisc()) QDialog::accept();
}
