/*
 * Routes modal dialogs and report viewing through hooks that can be replaced, and starts companion
 * programs, telling the user in a message box when that fails. Each hook is a function-local
 * static that stays empty until its setter fills it. While a hook is empty, QDialog::exec or
 * QDesktopServices is used instead.
 */
#include "SortwellServices.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/GuiServices.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

namespace sortwell {

namespace {

std::function<int(QDialog&)>& Runner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}

std::function<void(const std::string&)>& Viewer() {
    static std::function<void(const std::string&)> viewer;
    return viewer;
}

}  // namespace

int RunModal(QDialog& dialog) {
    // Set first so that dialog.result() reads Rejected unless the dialog or the runner accepts it.
    dialog.setResult(QDialog::Rejected);
    if (Runner()) return Runner()(dialog);
    return dialog.exec();
}

void SetModalRunner(std::function<int(QDialog&)> runner) { Runner() = std::move(runner); }

void OpenReport(const std::string& path) {
    if (Viewer()) {
        Viewer()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(platform::qs(path)));
}

void SetReportViewer(std::function<void(const std::string&)> viewer) { Viewer() = std::move(viewer); }

bool StartCompanion(const std::string& name, const std::string& argument) {
    const auto program = platform::findSiblingProgram(name);
    if (!program) {
        // A missing program message names the folder that was searched; a failed start names the
        // full path that was found.
        platform::MessageBox("The program " + name + " is not in " + platform::executableDir(), "Error",
                             platform::MB_OK | platform::MB_ICONSTOP);
        return false;
    }
    if (platform::startDetached(*program, {argument})) return true;
    platform::MessageBox("The program " + *program + " could not be started", "Error",
                         platform::MB_OK | platform::MB_ICONSTOP);
    return false;
}

void TellNoSampleFile() {
    platform::AfxMessageBox("Give Sample File", platform::MB_OK,
                            "No sample file is open: create one with \"Create New Sample File\" or open one "
                            "with \"Open Sample File\" in the Training Collection Tools first.");
}

}  // namespace sortwell
