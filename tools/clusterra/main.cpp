// Clusterra, the k-means clustering program: one dialog, no command line.
#include "ClusterraDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Clusterra");
    platform::installGuiServices();
    platform::setApplicationCaption("Clusterra");

    CClusterraDlg dialog;
    platform::setMainWindow(&dialog);
    dialog.exec();
    return 0;
}
