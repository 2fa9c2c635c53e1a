#pragma once
// The classifier's progress window: a caption and one bar of 0 to 100 %, created
// hidden; its owner captions it, shows it, moves the bar and hides it again. The
// bar repaints at once when it moves, as long loops do not return to the event loop.
#include "platform/core/Progress.h"

#include <QDialog>

class QGroupBox;
class QProgressBar;

class CProgressBarDlg : public QDialog, public platform::IProgress {
    Q_OBJECT
public:
    enum { IDD = 141 };

    explicit CProgressBarDlg(QWidget* parent = nullptr);

    // The window exists from construction; nothing more to create.
    bool Create() override { return true; }
    void SetCaption(const std::string& caption) override;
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
    QGroupBox* m_group = nullptr;
    QProgressBar* m_bar = nullptr;
    int m_pos = 0;
    int m_step = 1;
};
