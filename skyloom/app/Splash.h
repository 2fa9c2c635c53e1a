#pragma once
// The start-up picture: shown once while the main frame is created, gone after
// 750 milliseconds or at the first key press or mouse click, which it swallows.
#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QEvent;
class QObject;

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerPeriod = 750;

    static void EnableSplashScreen(bool enable = true);
    static void ShowSplashScreen(QWidget* parent);
    // The application's first look at every event: true when the event was consumed.
    static bool PreTranslateAppMessage(QObject* receiver, QEvent* event);
    static void HideSplashScreen();

    // Whether the splash may be shown, and the one splash window (or null).
    static bool c_bShowSplashWnd;
    static QPointer<CSplashWnd> c_pSplashWnd;

    ~CSplashWnd() override;

    QPixmap m_bitmap;
    int TimerInterval() const { return kTimerPeriod; }
    bool TimerActive() const { return m_timer.isActive(); }

protected:
    explicit CSplashWnd(QWidget* owner);
    bool Create(QWidget* owner);
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    QBasicTimer m_timer;
};
