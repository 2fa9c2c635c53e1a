// The supervised classifier Sortwell.
#include "Sortwell.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName(CTrialsortApp::kProfileName);
    platform::installGuiServices();
    platform::setApplicationCaption(CTrialsortApp::kAppTitle);

    // Every argument after the program name goes to InitInstance, in order, as a standard string.
    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

    CTrialsortApp app;
    // A failed start still goes through ExitInstance, with exit code 1, and the event loop never
    // runs.
    if (!app.InitInstance(args)) return app.ExitInstance(1);
    // The program ends with its main window, whatever task windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    // The queued connection posts quit to the event loop, so the frame's close handler finishes
    // before exec returns.
    QObject::connect(app.m_pMainWnd, &CMainFrame::frameClosed, &qapp, &QApplication::quit, Qt::QueuedConnection);
    // ExitInstance receives the event loop's exit code and returns it as the program's.
    return app.ExitInstance(qapp.exec());
}
