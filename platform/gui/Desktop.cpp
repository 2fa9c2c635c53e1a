#include "Desktop.h"

#include "GuiServices.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <tuple>

namespace platform {

namespace {

// The window manager's frame around a window it has not framed yet: a title bar
// above, thin borders elsewhere.
constexpr QMargins kAssumedFrame(5, 30, 5, 5);

// The window a window belongs to: its parent's window, else the main window.
QWidget* ownerOf(const QWidget* window) {
    return window->parentWidget() ? window->parentWidget()->window() : mainWindow();
}

// The frame a window not framed yet will get: that of the first window it belongs to
// (its owner, its owner's owner, ... the main window) that the window manager has
// framed, as it frames the program's windows alike; else the usual one.
QMargins expectedFrame(const QWidget* window) {
    for (const QWidget* owner = ownerOf(window); owner && owner != window; owner = ownerOf(owner)) {
        const QRect frame = owner->frameGeometry(), inner = owner->geometry();
        if (owner->isVisible() && frame != inner)
            return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom()};
        if (owner == mainWindow()) break;
    }
    return kAssumedFrame;
}

// A window's frame where the window manager has framed it, else `margins` round it.
QRect framedOr(const QWidget* window, const QMargins& margins) {
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (window->isVisible() && frame != inner) return frame;
    return inner.marginsAdded(margins);
}

bool ownable(const QWidget* window) {
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool: return true;
    default: return false;  // menus, tool tips, splash screens look after themselves
    }
}

// Every window shown gets its owner at its show event, which comes before the
// native window is mapped: the window manager sees the owner from the first map.
class OwnershipFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) assignOwner(static_cast<QWidget*>(watched));
        return false;
    }
};

QRect& areaOverride() {
    static QRect area;
    return area;
}

QSize frameExtra(const QWidget* window) { return frameRect(window).size() - window->size(); }

std::function<QRect()>& workAreaSource() {
    static std::function<QRect()> source;
    return source;
}

// A tool window coming onto the screen: placed, and shrunk if it must be, so that it
// leaves what the program works on visible.
void placeClearOfWork(QWidget* window) {
    const QRect avoid = workAreaSource() ? workAreaSource()() : QRect();
    if (avoid.isEmpty() || window->isMaximized()) return;
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    // Never sized yet: the size its first show would give it, not the default one.
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    const QSize extra = frameExtra(window);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize()).expandedTo(QSize(1, 1)) + extra;
    const QRect frame = frameRect(window);
    // Within the main window's client area where it has the room: not over its title bar.
    QRect area = availableArea(window);
    if (const QWidget* main = mainWindow(); main && main != window && main->isVisible()) {
        const QRect inner = area.intersected(main->geometry());
        if (inner.width() >= least.width() && inner.height() >= least.height()) area = inner;
    }
    const QRect placed = placeClearShrinking(frame, avoid, area, least);
    if (placed.size() != frame.size()) window->resize(placed.size() - extra);
    // A window not framed yet is moved by its inner corner: its frame will go round it.
    const bool framed = window->frameGeometry() != window->geometry();
    window->move(placed.topLeft() + (framed ? QPoint() : QPoint(kAssumedFrame.left(), kAssumedFrame.top())));
}

qint64 coveredBy(const QRect& r, const std::vector<QRect>& taken) {
    qint64 covered = 0;
    for (const QRect& t : taken)
        if (const QRect c = r.intersected(t); !c.isEmpty()) covered += qint64(c.width()) * c.height();
    return covered;
}

// Places of a window of `size` along the area's edges and the sides of the windows,
// kept inside the area.
std::vector<QRect> spotsAmong(const QRect& preferred, const QSize& size, const std::vector<QRect>& taken,
                              const QRect& area) {
    std::vector<int> xs{preferred.x(), area.left(), area.right() + 1 - size.width()};
    std::vector<int> ys{preferred.y(), area.top(), area.bottom() + 1 - size.height()};
    for (const QRect& t : taken) {
        xs.insert(xs.end(), {t.right() + 1, t.left() - size.width()});
        ys.insert(ys.end(), {t.bottom() + 1, t.top() - size.height()});
    }
    std::vector<QRect> spots;
    for (int x : xs)
        for (int y : ys) spots.push_back(keptInside(QRect(QPoint(x, y), size), area));
    return spots;
}

// Nearer is better; but any place in the preferred row beats one in another row,
// and in that row one further right beats one to the left.
bool nearer(const QRect& a, const QRect& b, const QRect& preferred) {
    const auto key = [&preferred](const QRect& r) {
        const QPoint d = r.topLeft() - preferred.topLeft();
        return std::tuple(d.y() != 0, d.y() == 0 && d.x() < 0, qint64(d.x()) * d.x() + qint64(d.y()) * d.y());
    };
    return key(a) < key(b);
}

std::optional<QRect> nearestFree(const QRect& preferred, const QSize& size, const std::vector<QRect>& taken,
                                 const QRect& area) {
    std::optional<QRect> best;
    for (const QRect& spot : spotsAmong(preferred, size, taken, area))
        if (coveredBy(spot, taken) == 0 && (!best || nearer(spot, *best, preferred))) best = spot;
    return best;
}

}  // namespace

QRect placeAmong(const QRect& preferred, const std::vector<QRect>& taken, const QRect& area, const QSize& least) {
    const int shortest = std::clamp(least.height(), 1, std::max(1, preferred.height()));
    for (int height = preferred.height(); height >= shortest; --height)
        if (auto spot = nearestFree(preferred, QSize(preferred.width(), height), taken, area)) return *spot;
    QRect best = keptInside(preferred, area);
    for (const QRect& spot : spotsAmong(preferred, preferred.size(), taken, area)) {
        const qint64 covered = coveredBy(spot, taken), bestCovered = coveredBy(best, taken);
        if (covered < bestCovered || (covered == bestCovered && nearer(spot, best, preferred))) best = spot;
    }
    return best;
}

void setToolWindowWorkArea(std::function<QRect()> workArea) { workAreaSource() = std::move(workArea); }

void placeToolWindowClear(QWidget* window) {
    if (window && window->isWindow()) placeClearOfWork(window);
}

QRect placeClearShrinking(const QRect& preferred, const QRect& avoid, const QRect& area, const QSize& least) {
    const QRect placed = placeClear(preferred, avoid, area);
    const QRect inside = avoid.intersected(area);
    if (!placed.intersects(avoid) || inside.isEmpty()) return placed;
    const QRect bands[4] = {QRect(QPoint(area.left(), inside.bottom() + 1), area.bottomRight()),
                            QRect(QPoint(inside.right() + 1, area.top()), area.bottomRight()),
                            QRect(area.topLeft(), QPoint(area.right(), inside.top() - 1)),
                            QRect(area.topLeft(), QPoint(inside.left() - 1, area.bottom()))};
    QRect best = placed;
    qint64 most = 0;
    for (const QRect& band : bands) {
        if (band.width() < least.width() || band.height() < least.height()) continue;
        const QRect fitted = keptInside(QRect(placed.topLeft(), placed.size().boundedTo(band.size())), band);
        const qint64 room = qint64(fitted.width()) * fitted.height();
        if (room > most) best = fitted, most = room;
    }
    return best;
}

QRect frameRect(const QWidget* window) { return framedOr(window, kAssumedFrame); }

QRect expectedFrameRect(const QWidget* window) { return framedOr(window, expectedFrame(window)); }

// Qt gives a window created on a parent the parent's window as owner; X11, though,
// keeps an owned window above its owner only when it is of a dialog's kind, so an
// owned plain window's native window becomes one (the widget keeps its own flags).
void assignOwner(QWidget* window) {
    if (!window || !window->isWindow() || !ownable(window)) return;
    QWidget* ownerWidget = ownerOf(window);
    if (!ownerWidget || ownerWidget == window || !ownerWidget->isWindow()) return;
    QWindow* owner = ownerWidget->windowHandle();
    if (!owner) return;  // the owner is not on screen yet
    if (!window->windowHandle()) window->winId();
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    if (!handle->transientParent()) {
        for (QWindow* w = owner; w; w = w->transientParent())
            if (w == handle) return;  // the owner belongs to this one
        handle->setTransientParent(owner);
    }
    if ((handle->flags() & Qt::WindowType_Mask) == Qt::Window)
        handle->setFlags((handle->flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
}

void showToolWindow(QWidget* window) {
    if (!window) return;
    assignOwner(window);
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!window->isVisible()) placeClearOfWork(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void overrideAvailableArea(const QRect& area) { areaOverride() = area; }

QRect availableArea(const QWidget* window) {
    if (!areaOverride().isEmpty()) return areaOverride();
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize sizeWithin(const QSize& wanted, const QRect& area) { return wanted.boundedTo(area.size()); }

QRect keptInside(QRect frame, const QRect& area) {
    frame.setSize(frame.size().boundedTo(area.size()));
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    return frame;
}

QRect placeClear(const QRect& preferred, const QRect& avoid, const QRect& area) {
    const QRect first = keptInside(preferred, area);
    if (!first.intersects(avoid)) return first;
    QRect candidates[4] = {first, first, first, first};
    candidates[0].moveTop(avoid.bottom() + 1);
    candidates[1].moveRight(avoid.left() - 1);
    candidates[2].moveBottom(avoid.top() - 1);
    candidates[3].moveLeft(avoid.right() + 1);
    QRect best = first;
    qint64 leastCovered = qint64(first.intersected(avoid).width()) * first.intersected(avoid).height();
    for (QRect& c : candidates) {
        c = keptInside(c, area);
        const QRect covered = c.intersected(avoid);
        const qint64 amount = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (amount == 0) return c;
        if (amount < leastCovered) best = c, leastCovered = amount;
    }
    return best;
}

std::optional<QRect> placeClearOfAll(const QRect& preferred, const std::vector<QRect>& avoid, const QRect& area) {
    const auto clear = [&avoid](const QRect& r) {
        return std::none_of(avoid.begin(), avoid.end(), [&r](const QRect& a) { return r.intersects(a); });
    };
    const QRect first = keptInside(preferred, area);
    if (clear(first)) return first;
    for (const QRect& a : avoid) {
        QRect candidates[4] = {first, first, first, first};
        candidates[0].moveTop(a.bottom() + 1);
        candidates[1].moveRight(a.left() - 1);
        candidates[2].moveBottom(a.top() - 1);
        candidates[3].moveLeft(a.right() + 1);
        for (QRect& c : candidates)
            if (c = keptInside(c, area); clear(c)) return c;
    }
    return std::nullopt;
}

void fitToContent(QWidget* window) {
    if (!window) return;
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    fitToSize(window, window->sizeHint().expandedTo(window->size()));
}

void fitToSize(QWidget* window, const QSize& wanted) {
    if (!window) return;
    const QSize extra = frameExtra(window);
    const QRect area = availableArea(window);
    QSize size = wanted.expandedTo(window->minimumSize());
    size = sizeWithin(size, area.adjusted(0, 0, -extra.width(), -extra.height()));
    window->resize(size);
    keepOnScreen(window);
}

QSize textExtent(const QFont& font, const QString& text) { return QFontMetrics(font).size(0, text); }

int titleBarWidth(const QString& title) {
    // Title bars use a bold face of about the application's size; the icon and three
    // buttons take some 30 pixels each.
    QFont font = QApplication::font();
    font.setBold(true);
    constexpr int kIconAndButtons = 4 * 30 + 24;
    return textExtent(font, title).width() + kIconAndButtons;
}

void fitDocumentWindow(QWidget* view, const QSize& content, const QSize& least) {
    QMdiSubWindow* frame = nullptr;
    for (QWidget* w = view; w && !frame; w = w->parentWidget()) frame = qobject_cast<QMdiSubWindow*>(w);
    if (!frame || !frame->mdiArea() || frame->isMaximized() || frame->isMinimized()) return;
    const QSize extra = frame->size() - viewClientSize(view);
    const QRect area = frame->mdiArea()->viewport()->rect();
    const QSize room(area.width() - std::max(frame->x(), 0), area.height() - std::max(frame->y(), 0));
    // Never narrower than its caption and buttons need.
    const QSize wanted = (content.expandedTo(least) + extra).expandedTo(frame->minimumSizeHint()).boundedTo(room);
    if (wanted != frame->size()) frame->resize(wanted);
}

// A scroll view's room inside its frame, scroll bars included: they show and hide
// later (queued) and go once the content fits.
QSize viewClientSize(const QWidget* view) {
    if (!view) return {};
    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(view);
    return scroll ? scroll->contentsRect().size() : view->size();
}

void keepOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    const QRect frame = frameRect(window);
    const QRect inside = keptInside(frame, availableArea(window));
    if (inside.topLeft() != frame.topLeft()) window->move(window->pos() + (inside.topLeft() - frame.topLeft()));
}

int paneWidthFor(const QLabel* pane, const QString& text) {
    if (!pane) return 0;
    const QMargins m = pane->contentsMargins();
    const int advance = QFontMetrics(pane->font()).horizontalAdvance(text);
    return advance + m.left() + m.right() + 2 * pane->margin() + 2 * pane->frameWidth() + 4;
}

void fitPaneTo(QLabel* pane, const QString& longest) {
    if (pane) pane->setMinimumWidth(paneWidthFor(pane, longest));
}

void installWindowOwnership() {
    static OwnershipFilter filter;
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(&filter);
}

}  // namespace platform
