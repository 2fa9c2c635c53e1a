/*
 * Builds the one-bar progress window and installs a factory that creates a fresh one over
 * platform::ownerWindow() for each progress request.
 */
#include "RunProgressDlg.h"

#include "platform/gui/GuiServices.h"

#include <QProgressBar>
#include <QVBoxLayout>

CRunProgressDlg::CRunProgressDlg(QWidget* parent)
    : platform::CBarProgressDlg(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint, "1024") {
    setWindowTitle("Progress");
    Bar()->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Bar());
}

void InstallRunProgress() {
    platform::setProgressFactory([]() -> std::unique_ptr<platform::IProgress> {
        return std::make_unique<CRunProgressDlg>(platform::ownerWindow());
    });
}
