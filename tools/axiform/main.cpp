// Axiform, the principal components program: one dialog, no command line.
#include "AxiformDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Axiform");
    platform::installGuiServices();
    platform::setApplicationCaption("Axiform");

    CAxiformDlg dialog;
    platform::setMainWindow(&dialog);
    dialog.exec();
    return 0;
}
