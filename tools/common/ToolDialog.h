#pragma once
// What the small tools' dialogs are made of alike: buttons and edits named by their
// ids, the file boxes filled only by the file dialogs, the About box of template 100
// behind the window's menu item (id 101, in place of the system menu's), and a label
// and bar that follow a run as it goes. Each program keeps its own texts.
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace tools {

// A push button whose object name is its id. Without autoDefault, Enter in the dialog
// goes to its default button, not to the button last focused.
QPushButton* IdButton(QWidget* parent, const QString& text, const char* id, bool autoDefault = false);
// A read-only path box wide enough to read a path: paths come from the file dialogs.
QLineEdit* PathEdit(QWidget* parent, const char* id);
// A progress bar without text, named by its id.
QProgressBar* IdProgressBar(QWidget* parent, const char* id);

// A browse button and its path box in one row of the grid, the box over `span` columns.
QLineEdit* AddPathRow(QGridLayout* grid, int row, QWidget* parent, const QString& text, const char* buttonId,
                      const char* editId, int span);
// Apply (id 1, the default button, calls onApply) and Cancel (id 2, rejects), at the right.
QHBoxLayout* ApplyCancelRow(QDialog* dialog, const std::function<void()>& onApply);
// Calls the handler when the parent's button of that id is clicked.
void OnClicked(QWidget* parent, const char* id, const std::function<void()>& handler);

// A save dialog; its choice, named by `name` when one is given, is refused (told)
// when it is one of the inputs and asked about when it exists (MayReplace). The path,
// or empty on Cancel, a refusal or No.
std::string AskSavePath(platform::FileDialogRequest request, const std::function<std::string(const std::string&)>& name,
                        const std::vector<std::string>& inputs);
// The same with the filter and the extension added to a bare name.
std::string AskSavePath(const char* filter, const char* defaultExt, const std::vector<std::string>& inputs = {});

// The About box (title, one line of text, OK) ...
void ShowAbout(QWidget* parent, const char* title, const char* text);
// ... and the dialog's menu item that shows it.
void AddAboutItem(QDialog& dialog, const char* menuText, const char* title, const char* text);

// Sets a label's text and repaints it at once: a run keeps the event loop busy.
void ShowNow(QLabel* label, const QString& text);

// A run's status label and bar, repainted as they change.
class CRunProgress : public platform::NullProgress {
public:
    CRunProgress(QLabel* label, QProgressBar* bar) : m_label(label), m_bar(bar) {}
    void SetStatus(const std::string& text) override;
    void SetRange(int lower, int upper) override;
    int SetPos(int pos) override;

private:
    QLabel* m_label;
    QProgressBar* m_bar;
};

}  // namespace tools
