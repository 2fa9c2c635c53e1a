#pragma once
// What the classifier's windows ask of the desktop: modal dialogs, the report viewer
// and the companion programs. Tests replace the dialog runner and the viewer.
#include <functional>
#include <string>

class QDialog;

namespace sortwell {

// Runs a dialog modally and gives its result (QDialog::Accepted or Rejected). The
// dialog has been filled by its caller.
int RunModal(QDialog& dialog);
// Tests answer dialogs with a runner that works the dialog and returns its result;
// null restores QDialog::exec.
void SetModalRunner(std::function<int(QDialog&)> runner);

// Opens a text report in the desktop's viewer for text files, without waiting.
void OpenReport(const std::string& path);
void SetReportViewer(std::function<void(const std::string&)> viewer);

// Starts the companion program `name` from the classifier's own folder without
// waiting, with one argument (a path with blanks stays one argument). A program that
// is not there, or cannot be started, is reported in a message box; false then.
bool StartCompanion(const std::string& name, const std::string& argument);

// "Give Sample File", saying how to get one: for a command that needs a sample file
// while none is open.
void TellNoSampleFile();

}  // namespace sortwell
