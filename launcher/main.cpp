// The launcher Vantorel: a strip of picture buttons that starts the suite's programs.
#include "Launcher.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Vantorel");
    platform::installGuiServices();
    platform::setApplicationCaption("Vantorel");

    launcher::CLauncher launcher;
    platform::setMainWindow(&launcher.Main());
    // The launcher ends with "exit" or its strip, whatever group windows still show.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&launcher, &launcher::CLauncher::ended, &qapp, &QApplication::quit, Qt::QueuedConnection);
    launcher.Main().show();
    const int code = qapp.exec();
    platform::setMainWindow(nullptr);
    return code;
}
