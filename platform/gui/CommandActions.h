#pragma once
// Qt actions bound to command ids. Menu entries, tool-bar buttons and accelerator
// keys of one id all run the command along the current command road and all show
// the state that road gives (enabled, check mark). States are refreshed when asked,
// when a menu is about to show and on an idle timer, as the tool bars need.
#include "platform/core/CommandTarget.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QShortcut;
class QTimer;
class QWidget;

namespace platform {

class CommandActions : public QObject {
    Q_OBJECT
public:
    using RouteProvider = std::function<CommandRoute()>;

    // host owns the accelerator keys; route gives the road in force at each call.
    CommandActions(QWidget* host, RouteProvider route);
    ~CommandActions() override;

    // A new action for one menu entry or button of the id; parented to owner.
    // A text with "\t" shows the part after it as the key column of a menu.
    QAction* CreateAction(int id, const QString& text, QObject* owner);
    // A key of the accelerator table: runs the id when its entry is enabled.
    QShortcut* AddAccelerator(const QKeySequence& keys, int id);
    // Keeps a popup menu's entries current when it opens.
    void WatchMenu(QMenu* menu);

    // Runs the command when the road shows it enabled; true when a handler ran.
    bool Execute(int id);
    CommandState State(int id) const;
    // Sets every action's enabled and check state from the road.
    void UpdateAll();
    // Period of the idle refresh; 0 stops it.
    void SetIdleInterval(int milliseconds);

    std::vector<QAction*> ActionsOf(int id) const;
    std::vector<int> Ids() const;
    std::vector<QShortcut*> Accelerators() const;
    int IdOf(const QAction* action) const;

signals:
    // After a command ran through Execute.
    void commandExecuted(int id);

private:
    void Forget(QObject* object);
    void Apply(QAction* action, const CommandState& state);

    QPointer<QWidget> m_host;
    RouteProvider m_route;
    std::multimap<int, QAction*> m_actions;
    std::vector<std::pair<QShortcut*, int>> m_accelerators;
    QTimer* m_idle = nullptr;
};

}  // namespace platform
