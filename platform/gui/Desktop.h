#pragma once
// How a program's windows sit on the desktop.
//
// Ownership: every window a program shows besides its main window (setMainWindow)
// belongs to the main window: it stays above it and is minimised with it, however it
// was created. installGuiServices() sets this up for the whole program; a window
// created on a parent belongs to that parent's window instead.
//
// Bringing back: the command that opens a tool window calls showToolWindow, which
// also brings an open, hidden-behind or minimised one to the front.
//
// Fitting: windows take the size of what they show, within the screen.
//
//     platform::showToolWindow(m_pNumericValues);       // Ctrl+N
//     platform::fitToContent(attributes);               // after filling it
//     platform::fitPaneTo(label, "Y : -99999999.999");  // status-bar pane
#include "platform/gui/GuiServices.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QFont;
class QLabel;
class QWidget;

namespace platform {

// Gives a top-level window without an owner its owner: the window of the widget it
// was created on, else the main window. Runs by itself for every window shown once
// installGuiServices() ran; callers need it only for a window whose native window
// they create before showing it.
void assignOwner(QWidget* window);

// The command that opens a tool window: shown, restored when minimised, raised and
// made the active window; one coming onto the screen is first placed clear of what
// the program works on (setToolWindowWorkArea).
void showToolWindow(QWidget* window);

// What the program's tool windows work on and should leave visible (global
// coordinates; empty: nothing), asked by showToolWindow for a window it brings onto
// the screen, which it then places clear of it (placeClearShrinking). Unset, tool
// windows open where they would otherwise.
void setToolWindowWorkArea(std::function<QRect()> workArea);
// The same placement now, for a tool window shown before what it works on was on
// the screen.
void placeToolWindowClear(QWidget* window);

// The area of the screen windows may take (without panels) on the screen that shows
// the window, else the primary screen's.
QRect availableArea(const QWidget* window = nullptr);
// Makes availableArea answer this rectangle whatever the screen (tests of a small
// screen); an empty rectangle restores the screens' own.
void overrideAvailableArea(const QRect& area);

// `wanted` cut to the area's size.
QSize sizeWithin(const QSize& wanted, const QRect& area);

// `frame` moved (not resized, unless larger than the area) so that it lies inside
// the area, its top-left corner kept visible first.
QRect keptInside(QRect frame, const QRect& area);

// The rectangle a top-level window takes on screen with its frame; one the window
// manager has not framed yet (not shown, or just shown) is given a usual frame.
QRect frameRect(const QWidget* window);
// The same, but a window not framed yet is given the frame the window manager gave the
// window it belongs to (its owner, ..., the main window), which it will get too: where
// two windows only just fit a small screen, a guessed taller title bar says they do not.
QRect expectedFrameRect(const QWidget* window);

// Where to put a window that should not cover `avoid` (another window the user works
// in): `preferred` kept inside the area when that leaves `avoid` clear, else beside
// `avoid` (below, left, above, right: the first that fits), else wherever it covers
// the least of it.
QRect placeClear(const QRect& preferred, const QRect& avoid, const QRect& area);
// The same for several rectangles, none of which it may cover: `preferred` kept inside
// the area, else beside one of them (below, left, above, right; in their order) where
// it covers none; nothing when there is no such place.
std::optional<QRect> placeClearOfAll(const QRect& preferred, const std::vector<QRect>& avoid, const QRect& area);

// placeClear; and when no place of the preferred size leaves `avoid` clear, the
// preferred size cut into the largest free band of the area beside `avoid` (below,
// right, above, left) that holds at least `least`.
QRect placeClearShrinking(const QRect& preferred, const QRect& avoid, const QRect& area, const QSize& least);

// Where a window goes among others it must not cover (frame rectangles, global):
// `preferred` when free, else the free place nearest to it inside the area (in its
// own row first, the same top edge, and there to its right before its left), found
// beside the windows and the area's edges;
// else the nearest free place of a shorter size, down to `least` (its width kept);
// and when there is none, at the preferred size where it covers the least of them.
QRect placeAmong(const QRect& preferred, const std::vector<QRect>& taken, const QRect& area, const QSize& least);

// Resizes a top-level window to what its layout asks for, never smaller than it is
// now nor than its minimum, within the screen, and moves it onto the screen.
void fitToContent(QWidget* window);
// Resizes a top-level window to a size the caller worked out from what it shows (not
// below its minimum), within the screen, and moves it onto the screen.
void fitToSize(QWidget* window, const QSize& wanted);

// The room a block of text takes in a font: its widest line by its lines.
QSize textExtent(const QFont& font, const QString& text);
// The width a top-level window needs for the window manager to show `title` whole in
// its title bar, beside the bar's icon and buttons.
int titleBarWidth(const QString& title);

// Sizes the document window (QMdiSubWindow) that holds `view` so that the view shows
// `content` whole, but never less than `least`, within the free room of its main
// window's client area. Sizes are those of the view's client: a scroll view's room
// inside its frame, where no scroll bar is needed. A maximised or minimised window
// is left alone.
void fitDocumentWindow(QWidget* view, const QSize& content, const QSize& least);
// The view's client size, as fitDocumentWindow counts it.
QSize viewClientSize(const QWidget* view);

// Moves a top-level window so that it lies on the screen.
void keepOnScreen(QWidget* window);

// A pane of a status bar that must show a value whole: at least as wide as the
// widest text it shows (give the longest one), so the text is never cut.
void fitPaneTo(QLabel* pane, const QString& longest);
// The width a pane needs to show the text whole, frame and margins included.
int paneWidthFor(const QLabel* pane, const QString& text);

// Installs the program-wide ownership rule (called by installGuiServices()).
void installWindowOwnership();

}  // namespace platform
