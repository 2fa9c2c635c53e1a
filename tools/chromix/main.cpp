// Chromix, the band-arithmetic program.
#include "ChromixDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

// The organization and application names set first are what Qt's QSettings uses by default to
// place the program's stored settings.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Chromix");
    platform::installGuiServices();
    platform::setApplicationCaption("Chromix");

    CChromixDlg dialog;
    platform::setMainWindow(&dialog);
    dialog.exec();
    // The dialog's result is not passed on: the program exits with 0 however the dialog closes.
    return 0;
}
