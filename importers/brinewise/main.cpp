// Brinewise, the ocean-parameter program.
#include "BrinewiseDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Brinewise");
    // The GUI services are installed before any dialog is built.
    platform::installGuiServices();
    platform::setApplicationCaption("Brinewise");

    CBrinewiseDlg dialog;
    platform::setMainWindow(&dialog);
    dialog.exec();
    // exec's result is not used; this return always gives exit code 0.
    return 0;
}
