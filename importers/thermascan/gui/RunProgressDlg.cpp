#include "RunProgressDlg.h"

#include "platform/gui/GuiServices.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

CRunProgressDlg::CRunProgressDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle("Progress");
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("1024");
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
}

void CRunProgressDlg::SetRange(int lower, int upper) { m_bar->setRange(lower, std::max(lower, upper)); }

int CRunProgressDlg::SetPos(int pos) {
    const int old = m_pos;
    m_pos = pos;
    const int shown = std::clamp(pos, m_bar->minimum(), m_bar->maximum());
    if (shown != m_bar->value()) {
        m_bar->setValue(shown);
        // The task keeps the event loop busy: paint the bar now.
        if (isVisible()) m_bar->repaint();
    }
    return old;
}

void CRunProgressDlg::Show() {
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool CRunProgressDlg::DestroyWindow() {
    hide();
    return true;
}

void InstallRunProgress() {
    platform::setProgressFactory([]() -> std::unique_ptr<platform::IProgress> {
        return std::make_unique<CRunProgressDlg>(platform::ownerWindow());
    });
}
