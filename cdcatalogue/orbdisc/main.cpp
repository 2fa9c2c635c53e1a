// The product CD catalogue Orbdisc.
#include "FolderViews.h"
#include "QrvDataForm.h"
#include "Settings.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>
#include <QScreen>

// The organization and application names are set first, before the platform services are installed
// and the window is built.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Orbdisc");
    platform::installGuiServices();
    platform::setApplicationCaption("Orbdisc");

    // The main window gets the archive folder, where its buttons write, and the mounted roots,
    // which its drive list starts from.
    orbdisc::QrvDataForm form(orbdisc::archiveFolder(), orbdisc::mountedRoots());
    platform::setMainWindow(&form);
    // Centres the window on the screen's free area by moving its own centre onto that area's
    // centre.
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    form.show();
    return app.exec();
}
