#include "ProgressBarDlg.h"

#include "platform/gui/GuiServices.h"

#include <QCoreApplication>
#include <algorithm>
#include <QGroupBox>
#include <QProgressBar>

// Pixels of the template's dialog units (MS Sans Serif 8: about 1.5 across, 1.625 down).
namespace {
int Across(int units) { return units * 3 / 2; }
int Down(int units) { return units * 13 / 8; }
}  // namespace

CProgressBarDlg::CProgressBarDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle("Progress Bar");
    setFixedSize(Across(265), Down(39));
    move(Across(300), Down(200));
    m_group = new QGroupBox(this);
    m_group->setGeometry(Across(8), Down(4), Across(248), Down(27));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("1002");
    m_bar->setGeometry(Across(10), Down(10), Across(243), Down(19));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
}

void CProgressBarDlg::SetCaption(const std::string& caption) { setWindowTitle(platform::qs(caption)); }

void CProgressBarDlg::SetRange(int lower, int upper) { m_bar->setRange(lower, upper > lower ? upper : lower); }

int CProgressBarDlg::SetPos(int pos) {
    const int old = m_pos;
    m_pos = pos;
    const int shown = std::clamp(pos, m_bar->minimum(), m_bar->maximum());
    if (shown != m_bar->value()) {
        m_bar->setValue(shown);
        if (isVisible()) m_bar->repaint();
    }
    return old;
}

void CProgressBarDlg::Show() {
    show();
    raise();
    // Let the window appear before the work that follows keeps the loop busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool CProgressBarDlg::DestroyWindow() {
    hide();
    return true;
}
