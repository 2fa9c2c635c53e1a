#pragma once
// What Seacolor's and Brinewise's dialogs are made of alike: the About box of
// template 100, buttons named by their ids, the system menu's About item, the icon,
// the progress bar that follows a run, the question before an earlier run's files are
// replaced, and the end of the run (its message; the
// program ends with code 0 after success, and after a failure the dialog stays with
// the user's entries for another try).
#include "importers/oceancolour/OceanRuns.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <string>
#include <vector>

class QProgressBar;
class QPushButton;

namespace oceancolour {

class CProgramAboutDlg : public QDialog {
public:
    enum { IDD = 100 };
    CProgramAboutDlg(QWidget* parent, const QIcon& icon, const char* title, const char* version);
};

// A push button whose object name is its id.
QPushButton* AddButton(QWidget* parent, const char* id, const char* text);

// The dialog's icon, and the system menu's About item (id 101) as its own menu.
QIcon SetProgramIcon(QDialog& dialog);
void AddAboutItem(QDialog& dialog, const char* text, const std::function<void()>& onAbout);

// A bar without text, named by its id.
QProgressBar* AddProgressBar(QWidget* parent, const char* id);
// Moves the bar with a run's rows; it repaints at once, as the run keeps the loop busy.
RowProgress FollowRows(QProgressBar* bar);

// The window flags of both programs' main dialogs.
Qt::WindowFlags ProgramDialogFlags();

// Both programs' question before a run replaces files of an earlier one, as Thermascan
// asks it: once, naming every one of `outputs` that is there.
bool MayReplaceEarlierRun(const std::vector<std::string>& outputs);

// The run's message (a file that could not be written with the reason beside it).
// Success ends the program with code 0; a failed or refused run wrote nothing, so the
// dialog stays as the user filled it, its progress bar back at the start.
void FinishRun(const RunOutcome& outcome, QProgressBar* bar);

}  // namespace oceancolour
