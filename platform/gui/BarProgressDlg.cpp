/*
 * Builds the dialog's one bar, hidden from text and at 0 of 0..100, and moves it on request.
 */
#include "BarProgressDlg.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>

namespace platform {

CBarProgressDlg::CBarProgressDlg(QWidget* parent, Qt::WindowFlags flags, const char* barId)
    : QDialog(parent, flags) {
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(barId);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
}

// An upper bound below the lower one collapses the range to the lower one: SetRange(10, 5) gives
// 10..10.
void CBarProgressDlg::SetRange(int lower, int upper) { m_bar->setRange(lower, std::max(lower, upper)); }

int CBarProgressDlg::SetPos(int pos) {
    const int old = m_pos;
    m_pos = pos;
    // m_pos keeps the unclamped position so StepIt goes on from it. The bar shows it clamped, and
    // repaints only when that shown value changes.
    const int shown = std::clamp(pos, m_bar->minimum(), m_bar->maximum());
    if (shown != m_bar->value()) {
        m_bar->setValue(shown);
        if (isVisible()) m_bar->repaint();
    }
    return old;
}

void CBarProgressDlg::Show() {
    show();
    raise();
    // Let the window appear before the work that follows keeps the loop busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool CBarProgressDlg::DestroyWindow() {
    hide();
    return true;
}

}  // namespace platform
