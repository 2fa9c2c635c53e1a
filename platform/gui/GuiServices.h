#pragma once
// Installs the Qt Widgets answers to the platform's message, dialog, progress and
// wait-cursor seams, and the ownership of the program's windows by its main window
// (Desktop.h). Programs call it once after creating their QApplication.
#include "platform/core/Messages.h"

#include <QFont>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace platform {

void installGuiServices();

// The window that owns modal boxes and progress windows: the active window, else
// the main window registered here.
void setMainWindow(QWidget* window);
QWidget* ownerWindow();
// The window registered with setMainWindow, or null. Every other window of the
// program belongs to it (Desktop.h).
QWidget* mainWindow();

// The picker's font as a Qt font and back (face, points, weight, italic, underline,
// strike-out); labels and samples draw with toQFont.
QFont toQFont(const FontChoice& choice);
FontChoice fromQFont(const QFont& font);

// Opens a local help page with the desktop's browser. A page that is not there gives
// "The help page <page> is missing"; a desktop without a web browser (whose opener
// would fail later without a word) gives `noBrowserText`, by default "The help page
// <page> could not be opened", saying beneath it that no program to show the page was
// found; a desktop that cannot open it otherwise that default text alone. False then.
bool openHelpPage(const std::string& page, const std::string& noBrowserText = {});

// Whether the desktop has a web browser to open pages with: $BROWSER, or one of the
// usual browsers on the search path.
bool browserAvailable();

// Qt forms of the callers' texts.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace platform
