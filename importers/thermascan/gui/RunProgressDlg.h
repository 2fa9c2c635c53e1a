#pragma once
// The progress window of an import or a correction: one bar, shown while the task
// runs and hidden after. Tasks reach it through platform::makeProgress() once the
// program has called InstallRunProgress().
#include "platform/gui/BarProgressDlg.h"

class CRunProgressDlg : public platform::CBarProgressDlg {
    Q_OBJECT
public:
    enum { IDD = 133 };

    explicit CRunProgressDlg(QWidget* parent = nullptr);
};

// Makes platform::makeProgress() hand out a CRunProgressDlg over the active window.
void InstallRunProgress();
