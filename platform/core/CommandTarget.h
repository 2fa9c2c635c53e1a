#pragma once
// Command targets and the road a command takes through them. Each window class,
// document or application object maps command ids to handlers; a route lists the
// targets in the order they are asked (for example view, document, child frame,
// main frame, application). The first command handler found runs. The first update
// handler found decides whether the entry is enabled and checked; an entry with no
// update handler is enabled exactly when some target on the road handles it.
#include <functional>
#include <map>
#include <vector>

namespace platform {

// What an update handler sets for one entry (menu item, button, key).
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}

    void Enable(bool on = true) { m_enabled = on; }
    // 0 no check mark, 1 checked.
    void SetCheck(int check = 1) { m_check = check; }
    // The handler passes the entry on to the next target of the road.
    void ContinueRouting() { m_continueRouting = true; }

    int m_nID;
    bool m_enabled = true;
    int m_check = 0;
    bool m_continueRouting = false;
};

// Resolved state of one command on a road.
struct CommandState {
    bool enabled = false;
    int check = 0;
    bool hasHandler = false;  // some target would run the command
    bool hasUpdate = false;   // some target's update handler decided the state
};

class CCmdTarget {
public:
    using Command = std::function<void()>;
    // Returns false to let the next target of the road try.
    using CommandEx = std::function<bool()>;
    using CommandRange = std::function<void(int id)>;
    using Update = std::function<void(CCmdUI&)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // A later mapping of the same id replaces the earlier one.
    void MapCommand(int id, Command fn);
    void MapCommandEx(int id, CommandEx fn);
    void MapCommandRange(int first, int last, CommandRange fn);
    void MapUpdate(int id, Update fn);
    void MapUpdateRange(int first, int last, Update fn);
    void UnmapCommand(int id);
    void UnmapUpdate(int id);

    // Runs this target's handler for the id; true when it took the command.
    virtual bool OnCmdMsg(int id);
    // Runs this target's update handler; true when it decided the entry.
    virtual bool OnUpdateCmdMsg(CCmdUI& ui);
    // True when OnCmdMsg would find a handler (an Ex handler counts).
    virtual bool HasCommandHandler(int id) const;

private:
    struct Range {
        int first;
        int last;
    };
    std::map<int, CommandEx> m_commands;
    std::vector<std::pair<Range, CommandRange>> m_commandRanges;
    std::map<int, Update> m_updates;
    std::vector<std::pair<Range, Update>> m_updateRanges;
};

// An ordered list of targets; null entries are skipped.
class CommandRoute {
public:
    CommandRoute() = default;
    explicit CommandRoute(std::vector<CCmdTarget*> targets);

    const std::vector<CCmdTarget*>& targets() const { return m_targets; }

    // True when a handler ran.
    bool Execute(int id) const;
    CommandState Update(int id) const;
    // The first target that would run the command, or null.
    CCmdTarget* HandlerOf(int id) const;

private:
    std::vector<CCmdTarget*> m_targets;
};

}  // namespace platform
