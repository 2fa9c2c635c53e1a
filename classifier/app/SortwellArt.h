#pragma once
// Pictures of the classifier, drawn at run time: the tool-bar buttons, the tool
// strip's buttons and the program icon.
#include <QIcon>

namespace sortwell {

// The tool-bar picture of a command, 32 x 32.
QIcon ToolBarIcon(int command);
// The tool strip's button pictures (resources 174, 175, 179-183, 185), 24 x 24.
QIcon StripIcon(int bitmap);
QIcon AppIcon();

}  // namespace sortwell
