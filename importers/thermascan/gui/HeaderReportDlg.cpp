/*
 * Dialog that takes a thermascan file and an output folder, writes the file's header report and
 * shows the report's lines. The browse buttons store their choice in m_path or m_outputFolder, and
 * Refresh copies both into the edit boxes. On OK the file path is reread from its edit, so a typed
 * path takes effect, but the folder comes only from m_outputFolder. A CWeatherScene is then filled
 * with both values to write the report.
 */
#include "HeaderReportDlg.h"

#include "TaskPaths.h"

#include "importers/thermascan/core/WeatherMessages.h"
#include "importers/thermascan/core/WeatherScene.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>

using namespace thermascan;

CHeaderReportDlg::CHeaderReportDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("NOAA THERMASCAN Header Parameters");
    auto* file = MakeButton(this, "THERMASCAN File", 1017);
    auto* folder = MakeButton(this, "Output Path", 1015);
    m_fileEdit = MakeEdit(this, 1019, false);
    m_folderEdit = MakeEdit(this, 1016, true);
    m_list = new QListWidget(this);
    m_list->setObjectName("1020");
    m_list->setMinimumSize(560, 300);
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // the report's columns line up
    auto* ok = MakeButton(this, "OK", 1);
    ok->setDefault(true);
    auto* close = MakeButton(this, "Close", 2);

    auto* grid = new QGridLayout(this);
    grid->addWidget(file, 0, 0);
    grid->addWidget(m_fileEdit, 0, 1);
    grid->addWidget(folder, 1, 0);
    grid->addWidget(m_folderEdit, 1, 1);
    grid->addWidget(m_list, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(file, &QPushButton::clicked, this, &CHeaderReportDlg::OnBrowseFile);
    connect(folder, &QPushButton::clicked, this, &CHeaderReportDlg::OnBrowseFolder);
    connect(ok, &QPushButton::clicked, this, &CHeaderReportDlg::OnOK);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The members are the source of truth here, and the edits only mirror them.
void CHeaderReportDlg::Refresh() {
    m_fileEdit->setText(platform::qs(m_path));
    m_folderEdit->setText(platform::qs(m_outputFolder));
}

void CHeaderReportDlg::OnBrowseFile() {
    // A cancelled choice yields an empty optional and leaves the previous path in place.
    if (auto chosen = ChooseFile(kThermascanFilter)) {
        m_path = *chosen;
        Refresh();
    }
}

void CHeaderReportDlg::OnBrowseFolder() {
    // The result is stored unconditionally, unlike the file choice.
    m_outputFolder = ChooseFolder();
    Refresh();
}

void CHeaderReportDlg::OnOK() {
    // The path is reread so text typed into the edit overrides the last browsed path.
    m_path = m_fileEdit->text().toStdString();
    if (m_path.empty()) {
        platform::AfxMessageBox(msg::kSelectFileForReport);
        return;
    }
    if (m_outputFolder.empty()) {
        platform::AfxMessageBox(msg::kSelectDestination);
        return;
    }
    CWeatherScene scene;
    scene.m_inputPath = m_path;
    scene.m_outputFolder = m_outputFolder;
    const auto report = scene.WriteHeaderReport();
    // On failure it returns without a message of its own.
    if (!report) return;
    // The list is never cleared, so pressing OK again appends a second copy of the lines.
    for (const auto& text : scene.m_reportTexts) m_list->addItem(platform::qs(text));
    char text[2048];
    // snprintf bounds the message to the 2048-byte buffer and truncates longer texts.
    std::snprintf(text, sizeof text, msg::kReportWritten, report->c_str());
    platform::AfxMessageBox(text);
}
