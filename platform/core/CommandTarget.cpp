/*
 * Keeps each target's command and update handlers, and walks a route of targets in order. An exact
 * id wins over ranges. Among matching ranges, the first added runs a command, while the last added
 * decides an update. Update uses HandlerOf only to settle the enabled state when no update handler
 * decides.
 */
#include "CommandTarget.h"

#include <algorithm>

namespace platform {

void CCmdTarget::MapCommand(int id, Command fn) {
    // A plain handler always claims the command, even when fn is empty.
    m_commands[id] = [fn = std::move(fn)] {
        if (fn) fn();
        return true;
    };
}

void CCmdTarget::MapCommandEx(int id, CommandEx fn) { m_commands[id] = std::move(fn); }

void CCmdTarget::MapCommandRange(int first, int last, CommandRange fn) {
    // Ranges are inclusive and only ever appended: remapping a range keeps the older entry, and
    // for commands that older entry still wins.
    m_commandRanges.push_back({{first, last}, std::move(fn)});
}

void CCmdTarget::MapUpdate(int id, Update fn) { m_updates[id] = std::move(fn); }

void CCmdTarget::MapUpdateRange(int first, int last, Update fn) {
    m_updateRanges.push_back({{first, last}, std::move(fn)});
}

void CCmdTarget::UnmapCommand(int id) { m_commands.erase(id); }

void CCmdTarget::UnmapUpdate(int id) { m_updates.erase(id); }

bool CCmdTarget::OnCmdMsg(int id) {
    if (auto it = m_commands.find(id); it != m_commands.end()) {
        // Copy: the handler may remap or destroy this target's maps.
        CommandEx fn = it->second;
        // An empty Ex handler still counts as taken. Returning false from a handler sends the
        // command on to the next target.
        return fn ? fn() : true;
    }
    for (const auto& [range, fn] : m_commandRanges) {
        if (id >= range.first && id <= range.last) {
            CommandRange copy = fn;
            if (copy) copy(id);
            return true;
        }
    }
    return false;
}

bool CCmdTarget::OnUpdateCmdMsg(CCmdUI& ui) {
    Update fn;
    if (auto it = m_updates.find(ui.m_nID); it != m_updates.end()) {
        fn = it->second;
    } else {
        for (const auto& [range, f] : m_updateRanges)
            if (ui.m_nID >= range.first && ui.m_nID <= range.last) fn = f;
        if (!fn) return false;
    }
    // Cleared first, so the handler's ContinueRouting is the only way to pass the entry on. An
    // exact-id entry with an empty handler still decides the entry.
    ui.m_continueRouting = false;
    if (fn) fn(ui);
    bool decided = !ui.m_continueRouting;
    ui.m_continueRouting = false;
    return decided;
}

bool CCmdTarget::HasCommandHandler(int id) const {
    // An Ex handler counts even if it would return false, so HandlerOf may name a target that
    // Execute then passes by.
    if (m_commands.count(id)) return true;
    return std::any_of(m_commandRanges.begin(), m_commandRanges.end(), [id](const auto& r) {
        return id >= r.first.first && id <= r.first.last;
    });
}

CommandRoute::CommandRoute(std::vector<CCmdTarget*> targets) : m_targets(std::move(targets)) {
    m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), nullptr), m_targets.end());
}

bool CommandRoute::Execute(int id) const {
    for (CCmdTarget* t : m_targets)
        if (t->OnCmdMsg(id)) return true;
    return false;
}

CCmdTarget* CommandRoute::HandlerOf(int id) const {
    for (CCmdTarget* t : m_targets)
        if (t->HasCommandHandler(id)) return t;
    return nullptr;
}

CommandState CommandRoute::Update(int id) const {
    CommandState state;
    state.hasHandler = HandlerOf(id) != nullptr;
    for (CCmdTarget* t : m_targets) {
        // A fresh CCmdUI for each target, so Enable or SetCheck from a handler that continued
        // routing does not carry over.
        CCmdUI ui(id);
        if (t->OnUpdateCmdMsg(ui)) {
            state.hasUpdate = true;
            state.enabled = ui.m_enabled;
            state.check = ui.m_check;
            return state;
        }
    }
    // No handler decided, so the entry is enabled exactly when some target handles it, and check
    // stays 0.
    state.enabled = state.hasHandler;
    return state;
}

}  // namespace platform
