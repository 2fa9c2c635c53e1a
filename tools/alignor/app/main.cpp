// Alignor, image registration: one dialog; the program ends when it closes or when a
// registration has been written.
#include "AlignorDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Numbers in tables and edits are read and written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Alignor");
    platform::installGuiServices();
    platform::setApplicationCaption("Alignor");

    CAlignorDlg dlg;
    platform::setMainWindow(&dlg);
    dlg.exec();
    return 0;
}
