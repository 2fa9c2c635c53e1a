/*
 * Collects an input image and an output folder and runs the panoramic correction on them. The
 * browse buttons store their answers in the public members, and Refresh copies those members into
 * the two edits. OnOK then reconciles the input edit with the members, checks both values and
 * hands them to CWeatherScene. The folder edit is read-only, so the folder can only come from the
 * browser, while the input path may also be typed.
 */
#include "PanoramicDlg.h"

#include "TaskPaths.h"

#include "importers/thermascan/core/WeatherMessages.h"
#include "importers/thermascan/core/WeatherScene.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace thermascan;

CPanoramicDlg::CPanoramicDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("NOAA THERMASCAN - Panoramic Correction");
    auto* input = MakeButton(this, "Input File", 1021);
    auto* folder = MakeButton(this, "Output Path", 1016);
    m_inputEdit = MakeEdit(this, 1023, false);
    m_folderEdit = MakeEdit(this, 1015, true);
    auto* apply = MakeButton(this, "Apply", 1);
    // Apply (id 1) is the default button, so Enter reaches OnOK; the ids become object names that
    // tests look buttons up by.
    apply->setDefault(true);
    auto* close = MakeButton(this, "Close", 2);

    auto* grid = new QGridLayout(this);
    grid->addWidget(input, 0, 0);
    grid->addWidget(m_inputEdit, 0, 1);
    grid->addWidget(folder, 1, 0);
    grid->addWidget(m_folderEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(input, &QPushButton::clicked, this, &CPanoramicDlg::OnBrowseInput);
    connect(folder, &QPushButton::clicked, this, &CPanoramicDlg::OnBrowseFolder);
    connect(apply, &QPushButton::clicked, this, &CPanoramicDlg::OnOK);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CPanoramicDlg::Refresh() {
    m_inputEdit->setText(platform::qs(m_inputPath));
    m_folderEdit->setText(platform::qs(m_outputFolder));
}

void CPanoramicDlg::OnBrowseInput() {
    if (auto chosen = ChooseFile(kTiffFilter)) {
        m_inputPath = *chosen;
        m_inputName = FileNameOf(*chosen);
        Refresh();
    }
}

void CPanoramicDlg::OnBrowseFolder() {
    // Cancel yields an empty string, which replaces an earlier folder and makes OnOK ask for one
    // again.
    m_outputFolder = ChooseFolder();
    Refresh();
}

void CPanoramicDlg::OnOK() {
    const std::string typed = m_inputEdit->text().toStdString();
    if (typed != m_inputPath) {  // a path typed into the box counts, with its own name
        m_inputPath = typed;
        m_inputName = FileNameOf(typed);
    }
    if (m_inputPath.empty()) {
        platform::AfxMessageBox(msg::kSelectPanoramicInput);
        return;
    }
    if (m_outputFolder.empty()) {
        platform::AfxMessageBox(msg::kSelectPanoramicFolder);
        return;
    }
    CWeatherScene scene;
    // QDialog::accept is named directly because accept() is overridden to call OnOK; a failed
    // correction leaves the dialog open for another pick.
    if (scene.ApplyPanoramicCorrection(m_inputPath, m_inputName, m_outputFolder)) QDialog::accept();
}
