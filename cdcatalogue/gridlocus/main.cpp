// The topographic sheet index Gridlocus.
#include "GridlocusForm.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Gridlocus");
    platform::installGuiServices();
    platform::setApplicationCaption("Gridlocus");

    // The form lives on main's stack, so it outlives the event loop in app.exec() and is destroyed
    // only after that returns.
    gridlocus::GridlocusForm form(gridlocus::GridlocusForm::defaultDatabasePath());
    platform::setMainWindow(&form);
    form.show();
    return app.exec();
}
