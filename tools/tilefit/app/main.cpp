// Tilefit, registration chips: one dialog; the program ends when it closes or when
// it has started Alignor.
#include "TilefitDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Numbers in the chip index and the GCP table use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Tilefit");
    platform::installGuiServices();
    platform::setApplicationCaption("Tilefit");

    CTilefitDlg dlg;
    platform::setMainWindow(&dlg);
    dlg.exec();
    return 0;
}
