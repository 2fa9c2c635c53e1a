// Sarloader: stacks single-band RADARSAT-2 GeoTIFFs into one GeoTIFF.
#include "importers/sarloader/gui/SarloaderDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Sarloader");
    // Installed before the dialog is built, so its file dialogs and message boxes go through these
    // services.
    platform::installGuiServices();
    platform::setApplicationCaption("Sarloader");

    CSarloaderDlg dlg;
    platform::setMainWindow(&dlg);
    // Returns when the dialog closes; the program returns 0 whatever the dialog's result.
    dlg.exec();
    return 0;
}
