#pragma once
// A progress window of one bar, for the programs whose long tasks own a window of
// their own: created hidden, shown while a task runs, moved by position or step and
// hidden again. The bar repaints at once when it moves, as the task keeps the event
// loop busy. Each program's dialog places the bar and names it; this keeps the
// position, the range and the showing.
#include "platform/core/Progress.h"

#include <QDialog>

class QProgressBar;

namespace platform {

class CBarProgressDlg : public QDialog, public IProgress {
    Q_OBJECT
public:
    // The bar's object name is its control number in the program's template.
    CBarProgressDlg(QWidget* parent, Qt::WindowFlags flags, const char* barId);

    // The window exists from construction; nothing more to create.
    bool Create() override { return true; }
    void SetCaption(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override { m_step = step; }
    int SetPos(int pos) override;
    int StepIt() override { return SetPos(m_pos + m_step); }
    void Show() override;
    void Hide() override { hide(); }
    bool DestroyWindow() override;

    QProgressBar* Bar() const { return m_bar; }

private:
    QProgressBar* m_bar = nullptr;
    int m_pos = 0;
    int m_step = 1;
};

}  // namespace platform
