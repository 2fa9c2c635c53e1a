#pragma once
// The modeless progress window of long operations: status line, bar and percent.
// While it is shown its owner is disabled. A step repaints the window and lets the
// other windows paint only when the percent shown changes or 50 ms have passed since
// the last time, so a loader may step at every row without paying for it.
#include "platform/core/Progress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;

class CProgressDlg : public QDialog, public platform::IProgress {
    Q_OBJECT
public:
    CProgressDlg();
    ~CProgressDlg() override;

    std::string m_caption;

    // The owner is the window last active in the application (none: the main window).
    bool Create() override;
    bool Create(QWidget* parent);
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    void SetStatus(const std::string& text) override;
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override;
    int SetPos(int pos) override;
    int StepIt() override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    bool DestroyWindow() override;

    void PumpMessages();
    void UpdatePercent(int newPos);
    void ReEnableOwner();

    // "33%": the text of the percent label for a position in [lower, upper].
    static std::string PercentText(int lower, int upper, int pos);

    bool windowExists() const { return m_created; }
    // How often steps repainted the window and pumped the queue since Create.
    int refreshCount() const { return m_refreshes; }
    QString percentText() const;
    QString statusText() const;
    int barValue() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    void OnInitDialog();
    // Shows the position when the percent changes or the last refresh is 50 ms old.
    void Refresh(int shown, int pos);

    int m_lower = 0;
    int m_upper = 100;
    int m_step = 1;
    int m_pos = 0;
    bool m_ownerDisabled = false;
    bool m_created = false;
    int m_refreshes = 0;
    QElapsedTimer m_sinceRefresh;
    QPointer<QWidget> m_owner;
    // Disabling the owner takes the focus away; it goes back where it was.
    QPointer<QWidget> m_ownerFocus;
    QLabel* m_status = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_bar = nullptr;
};

// Makes platform::makeProgress() hand out progress dialogs (programs call it at start).
void installProgressDialogs();
