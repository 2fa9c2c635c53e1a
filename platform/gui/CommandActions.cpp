/*
 * Binds numbered commands to Qt actions and keyboard shortcuts, and runs both through a route that
 * the provider gives afresh on each use. A trigger calls Execute, which checks the command is
 * enabled, runs it, emits commandExecuted and then schedules an update. UpdateAll asks the route
 * for each id's state and applies the enabled and checked flags to every action with that id. It
 * runs when a watched menu is about to show, on the idle timer, and after a command ran.
 */
#include "CommandActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <set>

namespace platform {

CommandActions::CommandActions(QWidget* host, RouteProvider route)
    : QObject(host), m_host(host), m_route(std::move(route)), m_idle(new QTimer(this)) {
    connect(m_idle, &QTimer::timeout, this, &CommandActions::UpdateAll);
}

CommandActions::~CommandActions() = default;

QAction* CommandActions::CreateAction(int id, const QString& text, QObject* owner) {
    // Without an owner the action belongs to this object and ends with it.
    auto* action = new QAction(text, owner ? owner : this);
    // Several actions may share one id; entries of one id sit together, which UpdateAll relies on.
    m_actions.emplace(id, action);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    // A destroyed action is dropped from the map, so no stale pointer stays in it.
    connect(action, &QObject::destroyed, this, [this](QObject* o) { Forget(o); });
    return action;
}

QShortcut* CommandActions::AddAccelerator(const QKeySequence& keys, int id) {
    auto* shortcut = new QShortcut(keys, m_host.data());
    // The shortcut fires only while the host's window is active.
    shortcut->setContext(Qt::WindowShortcut);
    m_accelerators.emplace_back(shortcut, id);
    connect(shortcut, &QShortcut::activated, this, [this, id] { Execute(id); });
    return shortcut;
}

void CommandActions::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &CommandActions::UpdateAll);
}

void CommandActions::Forget(QObject* object) {
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        if (it->second == object) it = m_actions.erase(it);
        else ++it;
    }
}

CommandState CommandActions::State(int id) const {
    if (!m_route) return {};
    return m_route().Update(id);
}

bool CommandActions::Execute(int id) {
    if (!m_route) return false;
    // The road is taken afresh: a stale button state must not run a command that
    // the current window no longer offers.
    CommandRoute route = m_route();
    if (!route.Update(id).enabled) return false;
    // Running the command may destroy this object. The QPointer notices that, and the signal and
    // the update are then skipped.
    QPointer<CommandActions> self(this);
    bool ran = route.Execute(id);
    if (!self) return ran;
    emit commandExecuted(id);
    if (ran) QTimer::singleShot(0, this, &CommandActions::UpdateAll);
    return ran;
}

void CommandActions::Apply(QAction* action, const CommandState& state) {
    action->setEnabled(state.enabled);
    // A non-zero check makes the action checkable for good; a zero check afterwards unchecks it.
    if (state.check != 0 && !action->isCheckable()) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked(state.check != 0);
}

void CommandActions::UpdateAll() {
    if (!m_route) return;
    CommandRoute route = m_route();
    int current = -1;
    CommandState state;
    for (auto& [id, action] : m_actions) {
        // The state is asked once per id, then reused for the adjacent actions of the same id.
        if (id != current) {
            state = route.Update(id);
            current = id;
        }
        Apply(action, state);
    }
}

void CommandActions::SetIdleInterval(int milliseconds) {
    // Zero or a negative interval stops the idle updates.
    if (milliseconds <= 0) {
        m_idle->stop();
        return;
    }
    m_idle->start(milliseconds);
}

std::vector<QAction*> CommandActions::ActionsOf(int id) const {
    std::vector<QAction*> out;
    auto [first, last] = m_actions.equal_range(id);
    for (auto it = first; it != last; ++it) out.push_back(it->second);
    return out;
}

std::vector<int> CommandActions::Ids() const {
    std::set<int> ids;
    for (const auto& entry : m_actions) ids.insert(entry.first);
    for (const auto& entry : m_accelerators) ids.insert(entry.second);
    return {ids.begin(), ids.end()};
}

std::vector<QShortcut*> CommandActions::Accelerators() const {
    std::vector<QShortcut*> out;
    for (const auto& entry : m_accelerators) out.push_back(entry.first);
    return out;
}

int CommandActions::IdOf(const QAction* action) const {
    for (const auto& [id, a] : m_actions)
        if (a == action) return id;
    // An action that was never registered here, or was already forgotten, answers -1.
    return -1;
}

}  // namespace platform
