// The main display program Skyloom.
#include "MainFrm.h"
#include "Skyloom.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"
#include "raster/core/TiffStructure.h"
#include "raster/gui/InfoDialog.h"
#include "raster/gui/ProgDlg.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName(CSkyloomApp::kProfileName);
    platform::installGuiServices();
    installProgressDialogs();
    platform::setApplicationCaption("Vantorel");
    // Tiff structure reports appear in a modal information dialog owned by the platform's owner
    // window.
    CTiffStructure::SetReportViewer([](const std::string& text) {
        CInfoDialog dialog(platform::ownerWindow());
        dialog.m_text = text;
        dialog.DoModal();
    });

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    // Index 0 is the program path, so args holds only the user's arguments.
    for (int i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

    CSkyloomApp app;
    // Only Running enters the event loop; Failed exits with 1 and Ended exits with 0.
    switch (app.InitInstance(args)) {
    case CSkyloomApp::StartResult::Failed: return app.ExitInstance(1);
    case CSkyloomApp::StartResult::Ended: return app.ExitInstance(0);
    case CSkyloomApp::StartResult::Running: break;
    }
    // The program ends with its main window, whatever tool windows are still open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Queued, so quit is posted and runs from the event loop after the frameClosed emission has
    // returned.
    QObject::connect(app.m_pMainWnd, &CMainFrame::frameClosed, &qapp, &QApplication::quit,
                     Qt::QueuedConnection);
    // The event loop's return code passes through ExitInstance.
    return app.ExitInstance(qapp.exec());
}
