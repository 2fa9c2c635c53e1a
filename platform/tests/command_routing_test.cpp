/*
 * Tests command routing over an ordered list of targets: Execute runs the first handler along the
 * route, Update asks update handlers for enabled and check state, and CommandActions binds Qt
 * actions and shortcuts to command ids, asking a callback for the current route.
 */
#include "platform/core/CommandTarget.h"
#include "platform/gui/CommandActions.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::CCmdTarget;
using platform::CCmdUI;
using platform::CommandRoute;

// A target that notes which of its handlers ran.
struct Target : CCmdTarget {
    explicit Target(std::string n) : name(std::move(n)) {}
    // Each call maps a handler that records "name:id", so a test can see which target ran which
    // command.
    void Handle(int id) {
        MapCommand(id, [this, id] { ran.push_back(name + ":" + std::to_string(id)); });
    }
    std::string name;
    std::vector<std::string> ran;
};

TEST(CommandRoute, FirstHandlerOnTheRoadRuns) {
    Target view("view"), doc("doc"), app("app");
    doc.Handle(1);
    app.Handle(1);
    app.Handle(2);
    // The null entry is skipped; doc answers 1 ahead of app, and 2 falls through to app, the only
    // target mapping it.
    CommandRoute route({&view, &doc, nullptr, &app});
    EXPECT_TRUE(route.Execute(1));
    EXPECT_TRUE(route.Execute(2));
    EXPECT_FALSE(route.Execute(3));
    EXPECT_EQ(doc.ran, std::vector<std::string>({"doc:1"}));
    EXPECT_EQ(app.ran, std::vector<std::string>({"app:2"}));
    EXPECT_EQ(route.HandlerOf(1), &doc);
    EXPECT_EQ(route.HandlerOf(3), nullptr);
    EXPECT_EQ(route.targets().size(), 3u);  // the null target is left out
}

TEST(CommandRoute, StateOfEntries) {
    Target view("view"), doc("doc"), app("app");
    doc.Handle(10);                                      // handler only: enabled
    app.MapUpdate(11, [](CCmdUI&) {});                   // update only: enabled, inert
    doc.Handle(12);                                      // handler, and an update later on the road
    app.MapUpdate(12, [](CCmdUI& ui) { ui.Enable(false); });
    view.MapUpdate(13, [](CCmdUI& ui) { ui.SetCheck(); });
    doc.MapUpdate(14, [](CCmdUI& ui) { ui.ContinueRouting(); });
    app.MapUpdate(14, [](CCmdUI& ui) { ui.SetCheck(1); });
    CommandRoute route({&view, &doc, &app});

    // 11 has only an update, so it shows enabled yet Execute(11) fails; 12 is disabled by app's
    // update although doc holds the handler; 13's SetCheck() with no argument gives 1; 14's first
    // update passes on, so app's SetCheck(1) decides; 15 is mapped nowhere and comes back
    // disabled.
    struct Case { int id; bool enabled; int check; bool handler; };
    const Case cases[] = {
        {10, true, 0, true}, {11, true, 0, false}, {12, false, 0, true},
        {13, true, 1, false}, {14, true, 1, false}, {15, false, 0, false},
    };
    for (const Case& c : cases) {
        const auto state = route.Update(c.id);
        EXPECT_EQ(state.enabled, c.enabled) << c.id;
        EXPECT_EQ(state.check, c.check) << c.id;
        EXPECT_EQ(state.hasHandler, c.handler) << c.id;
    }
    EXPECT_FALSE(route.Execute(11));
}

TEST(CommandRoute, DeclinedAndRangeHandlers) {
    Target frame("frame"), app("app");
    bool declined = false;
    // Returning false declines the command, so routing goes on to app's handler for 5, and Execute
    // still answers true.
    frame.MapCommandEx(5, [&] {
        declined = true;
        return false;
    });
    app.Handle(5);
    std::vector<int> range;
    // The range 20..23 is inclusive and the handler receives the id: 22 runs, 24 finds no handler.
    app.MapCommandRange(20, 23, [&](int id) { range.push_back(id); });
    CommandRoute route({&frame, &app});
    EXPECT_TRUE(route.Execute(5));
    EXPECT_TRUE(declined);
    EXPECT_EQ(app.ran.size(), 1u);
    EXPECT_TRUE(route.Execute(22));
    EXPECT_FALSE(route.Execute(24));
    EXPECT_EQ(range, std::vector<int>({22}));
    EXPECT_TRUE(route.Update(21).enabled);
    // With frame's declining handler unmapped, app is the first handler for 5 on the route.
    frame.UnmapCommand(5);
    EXPECT_EQ(route.HandlerOf(5), &app);
}

TEST(CommandActions, ActionsFollowTheRoadAndRunThroughIt) {
    QWidget host;
    Target doc("doc"), app("app");
    bool withDoc = false;
    // The route is built afresh by this callback, so flipping withDoc changes what the same
    // actions reach.
    platform::CommandActions actions(&host, [&] {
        return withDoc ? CommandRoute({&doc, &app}) : CommandRoute({&app});
    });
    doc.Handle(7);
    doc.MapUpdate(8, [](CCmdUI& ui) { ui.SetCheck(1); });
    doc.Handle(8);
    QMenu menu;
    QAction* a7 = actions.CreateAction(7, "Seven\tCtrl+7", &menu);
    QAction* b7 = actions.CreateAction(7, "Seven again", &menu);
    QAction* a8 = actions.CreateAction(8, "Eight", &menu);
    actions.UpdateAll();
    EXPECT_FALSE(a7->isEnabled());
    EXPECT_FALSE(b7->isEnabled());
    // Without doc on the route, 7 has no handler, so both actions for it are disabled and
    // triggering a7 leaves doc.ran empty.
    a7->trigger();  // a stale enabled state must not run it either
    EXPECT_TRUE(doc.ran.empty());

    withDoc = true;
    actions.UpdateAll();
    EXPECT_TRUE(a7->isEnabled());
    EXPECT_TRUE(a8->isChecked());
    b7->trigger();
    EXPECT_EQ(doc.ran, std::vector<std::string>({"doc:7"}));
    EXPECT_EQ(actions.IdOf(a8), 8);
    EXPECT_EQ(actions.ActionsOf(7).size(), 2u);

    // Deleting an action drops it from its id's list, leaving only a7 for 7.
    delete b7;
    EXPECT_EQ(actions.ActionsOf(7).size(), 1u);
    // The shortcut runs 7 through the same route, adding a second "doc:7".
    QShortcut* key = actions.AddAccelerator(QKeySequence("Ctrl+7"), 7);
    emit key->activated();
    EXPECT_EQ(doc.ran.size(), 2u);
    // Each mapped id appears once, even though 7 had two actions.
    EXPECT_EQ(actions.Ids(), std::vector<int>({7, 8}));
}

}  // namespace
