// The GCP collection and rectification program Tessmark.
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/Tessmark.h"

#include "platform/gui/GuiServices.h"
#include "raster/gui/ProgDlg.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    // Names the application by the profile name.
    QApplication::setApplicationName(CTessmarkApp::kProfileName);
    platform::installGuiServices();
    installProgressDialogs();
    platform::setApplicationCaption(tessmark::kAppTitle);

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    // Index 0, the program path, is skipped.
    for (int i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

    CTessmarkApp app;
    // A failed start still passes through ExitInstance, with code 1.
    if (!app.InitInstance(args)) return app.ExitInstance(1);
    // The event loop ends only when the main frame signals frameClosed, queued so quit runs after
    // that signal's handlers return.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(app.m_pMainWnd, &CMainFrame::frameClosed, &qapp, &QApplication::quit, Qt::QueuedConnection);
    // The loop's exit code goes through ExitInstance.
    return app.ExitInstance(qapp.exec());
}
