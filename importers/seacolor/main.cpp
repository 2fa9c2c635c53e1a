// Seacolor, the ocean-colour product importer.
#include "SeacolorDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Seacolor");
    platform::installGuiServices();
    platform::setApplicationCaption("Seacolor");

    // The dialog is the main window. exec returns when it closes, and the program returns 0
    // whatever the result.
    CSeacolorDlg dialog;
    platform::setMainWindow(&dialog);
    dialog.exec();
    return 0;
}
