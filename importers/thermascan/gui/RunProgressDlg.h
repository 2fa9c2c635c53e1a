#pragma once
// The progress window of an import or a correction: one bar, shown while the task
// runs and hidden after. Tasks reach it through platform::makeProgress() once the
// program has called InstallRunProgress().
#include "platform/core/Progress.h"

#include <QDialog>

class QProgressBar;

class CRunProgressDlg : public QDialog, public platform::IProgress {
    Q_OBJECT
public:
    enum { IDD = 133 };

    explicit CRunProgressDlg(QWidget* parent = nullptr);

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

// Makes platform::makeProgress() hand out a CRunProgressDlg over the active window.
void InstallRunProgress();
