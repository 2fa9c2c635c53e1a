#pragma once
// Pictures of the program, drawn at run time: the tool-bar buttons, the pictures of
// the stretch drop-down's entries and the start-up picture.
#include <QIcon>
#include <QPixmap>

namespace sky::app {

enum MenuBitmap : int {
    IDB_STRETCH_RAW = 294,
    IDB_STRETCH_LINEAR = 295,
    IDB_STRETCH_HISTEQ = 296,
    IDB_STRETCH_CUSTOM = 297,
    IDB_STRETCH_ROOT = 298,
    IDB_STRETCH_LOG = 306,
};

// Picture of a tool-bar button of the given command, size x size pixels.
QIcon ButtonIcon(int id, int size);
// Picture of a menu entry (one of MenuBitmap), 13 x 13 pixels.
QPixmap MenuPicture(int bitmap);
// Icon of the program's windows.
QIcon AppIcon();
// The start-up picture, 402 x 300 pixels.
QPixmap SplashPicture();

}  // namespace sky::app
