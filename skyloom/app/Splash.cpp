/*
 * Shows a frameless picture window at start-up, with at most one instance tracked through the
 * static guarded pointer, and only after EnableSplashScreen has set the static flag.
 * ShowSplashScreen builds the window, and Create loads the picture, centres the window and starts
 * the timer. The splash goes away through HideSplashScreen in one of two ways: when the timer
 * first fires, or when PreTranslateAppMessage sees a key or mouse-button event. Hiding clears the
 * shared pointer, stops the timer, schedules deletion and repaints the owner.
 */
#include "Splash.h"

#include "SkyloomArt.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

bool CSplashWnd::c_bShowSplashWnd = false;
QPointer<CSplashWnd> CSplashWnd::c_pSplashWnd;

CSplashWnd::CSplashWnd(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_owner(owner) {
    setObjectName("CSplashWnd");
    setAttribute(Qt::WA_DeleteOnClose);
}

CSplashWnd::~CSplashWnd() {
    // Clears the static pointer while the derived object is being torn down, before the QObject
    // base would reset the guard.
    if (c_pSplashWnd == this) c_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplashScreen(bool enable) { c_bShowSplashWnd = enable; }

void CSplashWnd::ShowSplashScreen(QWidget* parent) {
    // Repeated calls while a splash exists do nothing, so at most one is shown.
    if (!c_bShowSplashWnd || c_pSplashWnd) return;
    auto* splash = new CSplashWnd(parent);
    if (!splash->Create(parent)) {
        delete splash;
        return;
    }
    c_pSplashWnd = splash;
    splash->show();
    // Paints at once, so the picture appears even before the event loop runs.
    splash->repaint();
}

bool CSplashWnd::Create(QWidget* owner) {
    m_bitmap = sky::app::SplashPicture();
    if (m_bitmap.isNull()) return false;
    resize(m_bitmap.size());
    // Centre over the owner, or over the screen while the owner is hidden.
    QRect area;
    if (owner && owner->isVisible()) area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    // Aligns the centres: area 1920 x 1040 at (0,0) has centre (959,519), and a 400 x 300 picture
    // has rect centre (199,149), giving top-left (760,370).
    if (area.isValid()) move(area.center() - rect().center());
    m_timer.start(kTimerPeriod, this);
    return true;
}

void CSplashWnd::HideSplashScreen() {
    CSplashWnd* splash = c_pSplashWnd;
    if (!splash) return;
    // Cleared first, so re-entrant calls and the event filter stop acting at once.
    c_pSplashWnd = nullptr;
    splash->m_timer.stop();
    QPointer<QWidget> owner = splash->m_owner;
    splash->hide();
    // Deferred deletion, because this can run inside the splash's own timerEvent.
    splash->deleteLater();
    if (owner) owner->repaint();
}

bool CSplashWnd::PreTranslateAppMessage(QObject*, QEvent* event) {
    if (!c_pSplashWnd) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claim the key so that no shortcut fires; its key press then hides the splash.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::Shortcut:
        // A key that a shortcut took arrives as the shortcut's event instead.
        HideSplashScreen();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        // Other buttons pass through unhandled.
        if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) return false;
        HideSplashScreen();
        return true;
    }
    default:
        return false;
    }
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
    // Other timers go to the base class.
    if (event->timerId() == m_timer.timerId()) HideSplashScreen();
    else QWidget::timerEvent(event);
}
