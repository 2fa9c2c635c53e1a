#pragma once
// The classifier's progress window: a caption and one bar of 0 to 100 %, created
// hidden; its owner captions it, shows it, moves the bar and hides it again.
#include "platform/gui/BarProgressDlg.h"

class QGroupBox;

class CProgressBarDlg : public platform::CBarProgressDlg {
    Q_OBJECT
public:
    enum { IDD = 141 };

    explicit CProgressBarDlg(QWidget* parent = nullptr);

    void SetCaption(const std::string& caption) override;

private:
    QGroupBox* m_group = nullptr;
};
