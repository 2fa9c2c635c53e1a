#pragma once
// The launcher: the strip `main` with its tool bar Toolbar1, the group windows, and
// what their buttons do. Each window exists once; group windows are made when first
// shown and from then on only moved, shown and hidden.
#include "LauncherForms.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QToolBar;

namespace launcher {

// The strip: a fixed window holding Toolbar1 over its whole width.
class CMainForm : public QWidget {
    Q_OBJECT
public:
    explicit CMainForm(std::function<void(const std::string& key)> buttonClick);
    QToolBar* ToolBar() const { return m_toolBar; }

signals:
    // The user closes the strip through its window frame.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QToolBar* m_toolBar = nullptr;
};

// How far each further group window opened under the strip stands from the one before.
inline constexpr int kCascadeStep = 28;

// A group window: its column of push buttons, some inside frames; at least as wide as
// its title.
class CGroupForm : public QWidget {
    Q_OBJECT
public:
    CGroupForm(const GroupFormDef& def, std::function<void(const Action&, CGroupForm&)> pressed);
    const GroupFormDef& Def() const { return m_def; }
    // The size of the template, widened to the title.
    QSize TemplateSize() const { return m_templateSize; }
    // Takes the template's width and this height: shorter where the screen has no room.
    void SetHeight(int height);

private:
    const GroupFormDef& m_def;
    QSize m_templateSize;
};

class CLauncher : public QObject {
    Q_OBJECT
public:
    CLauncher();
    ~CLauncher() override;

    CMainForm& Main() { return *m_main; }
    // Toolbar1's ButtonClick: the pressed button's key, compared in the fixed order;
    // a key that matches none does nothing.
    void ButtonClick(const std::string& key);
    // Opens help/start.htm of the launcher's folder in the desktop's browser.
    void GetHelp();
    // Ends the launcher with all its windows; started programs keep running.
    void Exit();
    // The group window of that name, or null before it was first shown.
    CGroupForm* Form(const std::string& name) const;

signals:
    // The launcher has ended; the program leaves its event loop.
    void ended();

private:
    void Perform(const Action& action, CGroupForm* opener);
    void ShowForm(const std::string& name, CGroupForm* opener);
    CGroupForm& FormToShow(const std::string& name);
    QPoint CascadeSpot(QPoint under, const CGroupForm& form) const;
    QRect BesideSpot(const CGroupForm& opener, const CGroupForm& form) const;

    std::unique_ptr<CMainForm> m_main;
    std::map<std::string, std::unique_ptr<CGroupForm>> m_forms;
};

}  // namespace launcher
