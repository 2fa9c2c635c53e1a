/*
 * Wraps the platform progress window and holds it only while it exists. SetPos, Advance,
 * SetCaption and DestroyWindow therefore do nothing when there is no window.
 */
#include "tessmark/core/LoadProgressDlg.h"

#include <algorithm>

namespace tessmark {

bool CLoadProgressDlg::Create() {
    m_window = platform::makeProgress();
    m_window->SetCaption(kCaption);
    m_window->SetRange(0, 100);
    m_pos = 0;
    // A failed Create drops the window, so Exists reports false afterwards.
    if (!m_window->Create()) {
        m_window.reset();
        return false;
    }
    m_window->SetPos(m_pos);
    return true;
}

void CLoadProgressDlg::SetPos(int percent) {
    if (m_window) m_window->SetPos(std::clamp(percent, 0, 100));
}

void CLoadProgressDlg::Advance() {
    // Advance counts in m_percent, which Create does not reset, unlike m_pos.
    if (m_percent >= 100) return;
    ++m_percent;
    SetPos(m_percent);
}

void CLoadProgressDlg::SetCaption(const std::string& caption) {
    if (m_window) m_window->SetCaption(caption);
}

void CLoadProgressDlg::DestroyWindow() {
    if (!m_window) return;
    m_window->DestroyWindow();
    m_window.reset();
}

}  // namespace tessmark
