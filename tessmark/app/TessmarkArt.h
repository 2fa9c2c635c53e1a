#pragma once
// Pictures of the rectification program drawn at run time: tool-bar buttons and the
// windows' icon.
#include <QIcon>

namespace tessmark::app {

// Picture of a tool-bar button of the command, width x height pixels.
QIcon ButtonIcon(int id, int width, int height);
QIcon AppIcon();

}  // namespace tessmark::app
