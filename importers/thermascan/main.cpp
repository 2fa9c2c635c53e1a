// Thermascan: NOAA weather-satellite header reports, import with sea-surface
// temperature, and panoramic correction.
#include "importers/thermascan/gui/RunProgressDlg.h"
#include "importers/thermascan/gui/ThermascanDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

// Platform GUI services, the caption and run-progress handling are all set up before the dialog is
// constructed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Thermascan");
    platform::installGuiServices();
    platform::setApplicationCaption("Thermascan");
    InstallRunProgress();

    CThermascanDlg dlg;
    // The dialog lives on main's stack, so it stays registered as the main window until main
    // returns.
    platform::setMainWindow(&dlg);
    // The dialog's result from exec is ignored; main returns 0 whichever way the dialog closes.
    dlg.exec();
    return 0;
}
