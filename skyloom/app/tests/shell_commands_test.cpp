// The command table of the program against the real command road: which entries
// are enabled with no document, with the overview view active and with a
// full-resolution view active, and which class runs them.
#include "ShellFixture.h"

#include "skyloom/app/Hints.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomCommands.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomMenus.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/LoadToolDlg.h"
#include "platform/gui/Desktop.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <set>

namespace {

using namespace shelltest;
using sky::app::CommandEntry;
using sky::app::HandlerRef;
using sky::app::Owner;

// Walks a menu item and all its submenus depth-first, adding every nonzero id; items with id 0 are
// skipped but their children are still visited.
void CollectIds(const sky::app::MenuItem& item, std::set<int>& ids) {
    if (item.id) ids.insert(item.id);
    for (const auto& child : item.items) CollectIds(child, ids);
}

// Every id that a menu, a tool bar or a key of the program offers.
std::set<int> OfferedIds() {
    // A set, because the same id may come from a menu entry, a button and a key at once; each id
    // counts once.
    std::set<int> ids;
    for (int bar : {IDR_MAINFRAME, IDR_SKYLOOMTYPE})
        for (const auto& popup : sky::app::MenuBar(bar)) CollectIds(popup, ids);
    for (int popup : {IDR_OVERVIEW_POPUP, IDR_FULLRES_POPUP, IDR_STRETCH_POPUP, IDR_VALUES_POPUP, IDR_COORDS_POPUP})
        CollectIds(sky::app::PopupMenu(popup), ids);
    for (int bar : {IDR_MAINFRAME, IDR_CHILD_TOOLBAR})
        for (const auto& button : sky::app::ToolBarButtons(bar)) ids.insert(button.id);
    for (const auto& key : sky::app::AcceleratorTable()) ids.insert(key.id);
    return ids;
}

// Three checks: no id appears twice in the table and no entry has empty text, every offered id has
// an entry, and the entries that nothing offers are exactly the four listed.
TEST(CommandTable, HoldsEveryOfferedIdOnce) {
    std::set<int> tableIds;
    for (const CommandEntry& e : sky::app::CommandTable()) {
        EXPECT_TRUE(tableIds.insert(e.id).second) << "twice: " << e.id;
        EXPECT_NE(std::string(e.text), "") << e.id;
    }
    for (int id : OfferedIds()) EXPECT_TRUE(tableIds.count(id)) << "not in the table: " << id;
    // Entries that nothing offers: the framework's help ids, the profiler command and the
    // filter dialog's second command.
    std::set<int> unoffered;
    // Compared against the table after the loop, so an unoffered entry outside the four listed
    // makes the final equality fail.
    const std::set<int> offered = OfferedIds();
    for (int id : tableIds)
        if (!offered.count(id)) unoffered.insert(id);
    EXPECT_EQ(unoffered, std::set<int>({ID_HELP_FINDER, ID_DEFAULT_HELP, ID_SHOW_PROFILER, ID_FILTERS_ALT}));
}

// Each key string must parse to a non-empty QKeySequence and map to one command only; two keys may
// share a command, as Ctrl+C and Ctrl+Ins do.
TEST(CommandTable, AcceleratorKeys) {
    std::map<std::string, int> keys;
    for (const auto& a : sky::app::AcceleratorTable()) {
        EXPECT_FALSE(QKeySequence(QString::fromStdString(a.keys)).isEmpty()) << a.keys;
        EXPECT_TRUE(keys.emplace(a.keys, a.id).second) << "key twice: " << a.keys;
    }
    const std::pair<const char*, int> expected[] = {
        {"Ctrl+=", ID_ZOOM_IN}, {"Ctrl+-", ID_ZOOM_OUT},  {"Ctrl+A", ID_REFRESH_FULL_RES},
        {"Ctrl+B", ID_CHANGE_BANDS}, {"Ctrl+C", ID_EDIT_COPY}, {"Ctrl+Ins", ID_EDIT_COPY},
        {"Ctrl+E", ID_VECTOR_PROPERTIES}, {"Ctrl+F", ID_VIEW_FULL_RES}, {"Ctrl+L", ID_ACCEL_CTRL_L},
        {"Ctrl+N", ID_NUMERIC_VALUES}, {"Ctrl+O", ID_FILE_OPEN}, {"Ctrl+P", ID_FILE_PRINT},
        {"Ctrl+V", ID_EDIT_PASTE}, {"Shift+Ins", ID_EDIT_PASTE}, {"Alt+Backspace", ID_EDIT_UNDO},
        {"Ctrl+Z", ID_EDIT_UNDO}, {"Shift+Del", ID_EDIT_CUT}, {"Ctrl+X", ID_EDIT_CUT},
        {"F1", ID_HELP}, {"Shift+F1", ID_CONTEXT_HELP}, {"F6", ID_NEXT_PANE},
        {"Shift+F6", ID_PREV_PANE}, {"Ctrl+W", ID_FIT_TO_WINDOW},
    };
    // The size check rejects extra keys; a key that is missing reads as id 0 through operator[]
    // and fails its comparison below.
    EXPECT_EQ(keys.size(), std::size(expected));
    for (const auto& [key, id] : expected) EXPECT_EQ(keys[key], id) << key;
}

// Shares the shell fixture's Start, Open, State and Frame helpers.
class CommandStates : public ShellTest {};

// With no document open, an entry is enabled exactly when the table names an owner for the
// no-document state.
TEST_F(CommandStates, WithNoDocumentOnlyTheApplicationsEntriesAct) {
    Start();
    ASSERT_EQ(result, CSkyloomApp::StartResult::Running);
    for (const CommandEntry& e : sky::app::CommandTable()) {
        bool expected = e.noDocument.owner != Owner::None;
        // The first recent-file entry has an owner but stays greyed while the recent list is
        // empty.
        if (e.id == ID_FILE_MRU_FILE1) expected = false;  // an empty list shows greyed
        EXPECT_EQ(State(e.id).enabled, expected) << e.symbol;
    }
    // Of the keys only Ctrl+O, F1 and Shift+F1 act.
    std::set<int> acting;
    // Only three accelerator commands have an enabled state without a document.
    for (const auto& key : sky::app::AcceleratorTable())
        if (State(key.id).enabled) acting.insert(key.id);
    EXPECT_EQ(acting, std::set<int>({ID_FILE_OPEN, ID_HELP, ID_CONTEXT_HELP}));
    // Buttons 6 and 7 of the main tool bar stay enabled and do nothing.
    for (int id : {ID_USE_TRACKER, ID_DATA_PROFILE}) {
        // Both are reported enabled, yet Execute returns false, so no handler on the road runs
        // them.
        EXPECT_TRUE(State(id).enabled);
        EXPECT_FALSE(Frame().GetCommandRoute().Execute(id));
    }
    // Button enabled states are refreshed only by UpdateCommandUI, so it must run before they are
    // read.
    Frame().UpdateCommandUI();
    std::vector<bool> buttons;
    for (QAction* a : Frame().m_wndToolBar->actions()) buttons.push_back(a->isEnabled());
    // The seven main-bar buttons in order: Open, then four disabled without a document, then the
    // tracker and the profile buttons.
    EXPECT_EQ(buttons, std::vector<bool>({true, false, false, false, false, true, true}));
    EXPECT_EQ(Frame().CurrentMenu(), IDR_MAINFRAME);
}

// Every entry of the table is run by the class the table names for this state. A view
// entry that the view does not map (yet) falls to the document's handler where there is
// one, and Process TQM Data to the application's.
void CheckEntries(const platform::CommandRoute& road, HandlerRef CommandEntry::*state) {
    // The frame's road lists its targets in a fixed order, view first and application last; the
    // Routing test checks this order.
    const auto& t = road.targets();
    ASSERT_EQ(t.size(), 5u);
    platform::CCmdTarget *view = t[0], *doc = t[1], *child = t[2], *frame = t[3], *application = t[4];
    for (const CommandEntry& e : sky::app::CommandTable()) {
        // The member pointer picks the column of the table for the state under test, such as
        // overview or fullRes.
        const HandlerRef& ref = e.*state;
        const platform::CCmdTarget* runner = road.HandlerOf(e.id);
        switch (ref.owner) {
        case Owner::None:
            // An entry with no owner in this state must be disabled on the road.
            EXPECT_FALSE(road.Update(e.id).enabled) << e.symbol;
            break;
        case Owner::View:
            // A view entry goes to the view when the view maps it; otherwise it goes to the
            // document's handler, or to nobody if the document has none. Process TQM Data goes to
            // the application instead.
            if (view->HasCommandHandler(e.id)) EXPECT_EQ(runner, view) << e.symbol;
            else if (e.id == ID_PROCESS_TQM_DATA) EXPECT_EQ(runner, application) << e.symbol;
            else EXPECT_EQ(runner, doc->HasCommandHandler(e.id) ? doc : nullptr) << e.symbol;
            break;
        case Owner::Document:
            EXPECT_EQ(runner, doc) << e.symbol;
            break;
        case Owner::ChildFrame:
            EXPECT_EQ(runner, child) << e.symbol;
            break;
        case Owner::MainFrame:
            EXPECT_EQ(runner, frame) << e.symbol;
            break;
        case Owner::Application:
            // An update-only application entry sets the entry's state but runs nothing, so no
            // runner is found for it.
            EXPECT_EQ(runner, ref.updateOnly ? nullptr : application) << e.symbol;
            break;
        }
    }
}

TEST_F(CommandStates, WithTheOverviewActive) {
    Start();
    CSkyloomDoc* doc = Open("scene.mrz");
    ASSERT_NE(doc, nullptr);
    const auto road = Frame().GetCommandRoute();
    // With the overview open, the view heads the road.
    ASSERT_NE(dynamic_cast<CSkyloomView*>(road.targets().front()), nullptr);
    CheckEntries(road, &CommandEntry::overview);
    EXPECT_EQ(Frame().CurrentMenu(), IDR_SKYLOOMTYPE);
    // Load Vectors is off while the overview is active.
    EXPECT_FALSE(State(ID_LOAD_VECTORS).enabled);
    // The document's own commands and the framework's.
    for (int id : {int(ID_REFRESH), int(ID_CHANGE_BANDS), int(ID_PROJECTION_INFO), int(ID_FILE_CLOSE),
                   int(ID_WINDOW_CASCADE), int(ID_BRIGHT_CONTRAST), int(ID_DATA_PROFILE)})
        EXPECT_TRUE(State(id).enabled) << id;
    for (int id : {int(ID_VECTOR_PROPS_BUTTON), int(ID_VECTOR_PROPERTIES)}) EXPECT_TRUE(State(id).enabled) << id;
}

TEST_F(CommandStates, TrackerFollowsTheDocumentKind) {
    Start();
    CSkyloomDoc* doc = Open("scene.TIF");
    ASSERT_NE(doc, nullptr);
    // The document's update handler: enabled only for a GeoTIFF document.
    platform::CommandRoute docRoad({app->DocCommands(doc)});
    // A road built from the document's commands alone, so the state comes from the document's own
    // update handler and not from the view.
    EXPECT_TRUE(docRoad.Update(ID_USE_TRACKER).enabled);
    EXPECT_EQ(docRoad.Update(ID_USE_TRACKER).check, 0);
    // Run through the frame's full road; the check mark seen on the document's road then moves
    // from 0 to 1.
    EXPECT_TRUE(Frame().GetCommandRoute().Execute(ID_USE_TRACKER));
    EXPECT_EQ(docRoad.Update(ID_USE_TRACKER).check, 1);
    CSkyloomDoc* mrz = Open("scene.mrz");
    // An MRZ document disables the tracker.
    EXPECT_FALSE(platform::CommandRoute({app->DocCommands(mrz)}).Update(ID_USE_TRACKER).enabled);
}

TEST_F(CommandStates, WithAFullResolutionViewActive) {
    Start();
    Open("scene.mrz");
    // Opens a second window on the document; Flush then processes the pending events, so the new
    // window is active before the road is read.
    ASSERT_EQ(Frame().OnNewFrameForDocument(2, 0), 0);
    Flush();
    const auto road = Frame().GetCommandRoute();
    // With the full-resolution window active, a CSkyloomChild heads the road instead of the
    // overview view.
    ASSERT_NE(dynamic_cast<CSkyloomChild*>(road.targets().front()), nullptr);
    CheckEntries(road, &CommandEntry::fullRes);
    // These overview commands are unavailable in a full-resolution window.
    for (int id : {ID_HEADER_DUMP, ID_CURSOR_COLOR, ID_CREATE_LUT, ID_BURN_LUT, ID_NATURAL_COLOR,
                   ID_REFRESH_FULL_RES, ID_VIEW_FULL_RES})
        EXPECT_FALSE(State(id).enabled) << id;
    // Process TQM Data reaches the application from a full-resolution window.
    EXPECT_EQ(road.HandlerOf(ID_PROCESS_TQM_DATA), app.get());
}

class Routing : public ShellTest {};

TEST_F(Routing, ViewThenDocumentThenFramesThenApplication) {
    Start();
    CSkyloomDoc* doc = Open("scene.mrz");
    CChildFrame* child = Frame().MDIGetActive();
    ASSERT_NE(child, nullptr);
    platform::CScrollView* view = child->GetActiveView();
    const auto road = Frame().GetCommandRoute();
    // The road goes from the view to the document's commands object, then the child frame, the
    // main frame and the application.
    const std::vector<platform::CCmdTarget*> expected = {view, app->DocCommands(doc), child, &Frame(), app.get()};
    EXPECT_EQ(road.targets(), expected);

    // Refresh: the document's until the view maps its own.
    HintRecorder views;
    // The recorder collects the hints the document sends to its views, so the test can tell which
    // Refresh handler ran.
    doc->AddView(&views);
    EXPECT_EQ(road.HandlerOf(ID_REFRESH), app->DocCommands(doc));
    int viewRuns = 0;
    // While the view maps Refresh, only the view's handler runs and the document sends no hint.
    view->MapCommand(ID_REFRESH, [&] { ++viewRuns; });
    EXPECT_TRUE(Frame().Commands().Execute(ID_REFRESH));
    EXPECT_EQ(viewRuns, 1);
    EXPECT_TRUE(views.hints.empty());
    // Once the mapping is removed, Refresh falls back to the document, which sends one repaint
    // hint.
    view->UnmapCommand(ID_REFRESH);
    EXPECT_TRUE(Frame().Commands().Execute(ID_REFRESH));
    EXPECT_EQ(views.hints, std::vector<long>({HINT_REPAINT}));
    doc->RemoveView(&views);

    // Help: the document's handler while one is open, the application's without.
    EXPECT_EQ(road.HandlerOf(ID_VANTOREL_HELP), app->DocCommands(doc));
    // The Toolbar entry acts on the document window's bar, the Status Bar on the main one.
    EXPECT_EQ(road.HandlerOf(ID_VIEW_TOOLBAR), child);
    EXPECT_EQ(road.HandlerOf(ID_VIEW_STATUS_BAR), &Frame());
    EXPECT_EQ(road.HandlerOf(ID_FILE_OPEN), app.get());
}

TEST_F(Routing, ToolbarEntryTogglesTheBarOfTheActiveWindow) {
    Start();
    // isVisibleTo is used because it reports the bar's own hidden flag relative to its window,
    // whatever that window's state.
    EXPECT_EQ(State(ID_VIEW_TOOLBAR).check, 1);
    Frame().Commands().Execute(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Frame().m_wndToolBar->isVisibleTo(&Frame()));
    Frame().Commands().Execute(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(Frame().m_wndToolBar->isVisibleTo(&Frame()));

    Open("scene.mrz");
    // Once a document window is active, the Toolbar entry hides only that window's bar; the main
    // bar stays visible and the check mark follows the child's bar.
    CChildFrame* child = Frame().MDIGetActive();
    EXPECT_EQ(State(ID_VIEW_TOOLBAR).check, 1);
    Frame().Commands().Execute(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(child->ToolBar()->isVisibleTo(child));
    EXPECT_TRUE(Frame().m_wndToolBar->isVisibleTo(&Frame()));
    EXPECT_EQ(State(ID_VIEW_TOOLBAR).check, 0);
    Frame().Commands().Execute(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(Frame().m_wndStatusBar->isVisibleTo(&Frame()));
}

TEST_F(Routing, MenusAndButtonsShowTheRoadsState) {
    Start();
    CSkyloomDoc* doc = Open("scene.mrz");
    Frame().UpdateCommandUI();
    CChildFrame* child = Frame().MDIGetActive();
    // Every button shows the state of its command on the road.
    for (QAction* a : child->ToolBar()->actions()) {
        // Each button keeps its command id as the action's object name; an action without a
        // numeric name gives 0 and is skipped.
        const int id = a->objectName().toInt();
        if (id) EXPECT_EQ(a->isEnabled(), Frame().Commands().State(id).enabled) << id;
    }
    for (int id : {ID_CUSTOM_LUT, ID_NUMERIC_VALUES, ID_CHOOSE_COORDS})
        EXPECT_EQ(child->ToolButton(id)->defaultAction()->isEnabled(), Frame().Commands().State(id).enabled) << id;
    EXPECT_TRUE(Frame().Commands().State(ID_BRIGHT_CONTRAST).enabled);
    // The drop-down popups carry the document's check marks.
    QMenu* coords = child->DropDownMenu(ID_CHOOSE_COORDS);
    ASSERT_NE(coords, nullptr);
    // Emitting aboutToShow makes the popup read the document's coordinate mode and set its check
    // marks.
    emit coords->aboutToShow();
    ASSERT_EQ(coords->actions().size(), 2);
    EXPECT_TRUE(coords->actions()[0]->isChecked());
    // The mode is changed on the document directly, and the next aboutToShow moves the check from
    // the first entry to the second.
    doc->m_coordMode = COORDS_GEOCODED;
    emit coords->aboutToShow();
    EXPECT_TRUE(coords->actions()[1]->isChecked());
    EXPECT_FALSE(coords->actions()[0]->isChecked());
    QMenu* stretch = child->DropDownMenu(ID_CUSTOM_LUT);
    ASSERT_NE(stretch, nullptr);
    ASSERT_EQ(stretch->actions().size(), 7);
    // The first six stretch entries carry icons; the seventh, Raw Values, is not checked for one.
    for (QAction* a : stretch->actions().mid(0, 6)) EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    EXPECT_EQ(stretch->actions()[4]->text(), "Logarithemic");
    EXPECT_EQ(stretch->actions()[6]->text(), "Raw Values");
}

// A tool-bar drop-down opens under its button, and above it where the screen ends
// below the button (a maximized window's tool bar lies at the screen's bottom): all
// its entries stay on the screen.
TEST_F(Routing, ADropDownOpensWhereItsEntriesCanBeReached) {
    Start();
    Open("scene.mrz");
    CChildFrame* child = Frame().MDIGetActive();
    QToolButton* button = child->ToolButton(ID_CUSTOM_LUT);
    QMenu* stretch = child->DropDownMenu(ID_CUSTOM_LUT);
    ASSERT_TRUE(button && stretch);
    // The button's rectangle in global coordinates, which the popup's position is compared
    // against.
    const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
    const int height = stretch->sizeHint().height();
    struct Case {
        const char* name;
        QRect area;
        bool above;
    };
    // The first area leaves room below the button for the whole menu plus 10 pixels; the second
    // ends 5 pixels below the button, so the menu must open above it.
    const Case cases[] = {
        {"room below", QRect(0, 0, 4000, r.bottom() + 1 + height + 10), false},
        {"screen ends under the button", QRect(0, 0, 4000, r.bottom() + 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the screen's available area for the placement code; the call after the loop
        // with an empty rectangle restores it.
        platform::overrideAvailableArea(c.area);
        child->OnDropDown(ID_CUSTOM_LUT);
        // Lets the popup be shown and moved before its position is read.
        QCoreApplication::processEvents();
        const QRect shown(stretch->pos(), stretch->sizeHint());
        EXPECT_TRUE(c.area.contains(shown)) << shown.top() << " " << shown.bottom();
        if (c.above) EXPECT_LT(shown.bottom(), r.top());
        else EXPECT_GT(shown.top(), r.bottom());
        // Hidden so the next case opens it again from scratch.
        stretch->hide();
    }
    platform::overrideAvailableArea({});
}

// A menu as the user reads it: "-" a separator, "name > entry" the entries of a submenu.
QStringList Entries(const QMenu* menu, const QString& prefix = {}) {
    // Separators become "-", and entries inside a submenu are prefixed with the submenu titles,
    // joined by " > ", to any depth.
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) out << prefix + "-";
        else if (a->menu()) out << Entries(a->menu(), prefix + a->text() + " > ");
        else out << prefix + a->text();
    }
    return out;
}

TEST_F(Routing, MenuBarsReadAsTheResources) {
    Start();
    const std::vector<std::pair<const char*, QStringList>> mainMenu = {
        {"&File", {"&Open...\tCtrl+O", "-", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}},
        {"&View", {"&Toolbar", "&Status Bar"}},
        {"Tools", {QString("TQMDP"), QString("Natural Color Processing...")}},
        {"&Help", {"&Help Topics", "-"}},
    };
    const std::vector<std::pair<const char*, QStringList>> documentMenu = {
        {"&File",
         {"&Open...\tCtrl+O", "&Close", "Save &As...", "Import to MRZ...", "Print Preview", "Print  ...\tCtrl+P", "-", "Load Vectors",
          "-", "Recent File", "-", "E&xit"}},
        {"&Edit", {"-", "Copy    \tCtrl+C", "Crop", "Region Statistics"}},
        {"&View",
         {"&Toolbar", "&Status Bar", "Numeric Values  \tCtrl+N", "&Header Dump", "Data Profile",
          "Get Projection Info"}},
        {"&Window", {"&Cascade", "&Tile", "&Arrange Icons"}},
        {"Tools",
         {"Cursor Color", "Look Up Tab > Create New", "Look Up Tab > Load Lut", "Look Up Tab > Save Lut",
          "Look Up Tab > Burn Lut", "Vector Properties \t Ctrl+E", "TQMDP > Process TQM Data",
          "TQMDP > Show Legend", "Pixel Grabber", "Natural Color", "Natural Color Processing...",
          "NOAA Loader > Display",
          "NOAA Loader > Convert to GeoTIFF...", "Class Signatures > Add Class from AOI...",
          "Class Signatures > Classify...", "Filters...", "Wavelet Fusion...", "Band Ratio..."}},
        {"&Help", {"-", "&About VANTOREL..", "Vantorel Help"}},
    };
    // Each menu-bar resource is paired with its expected popups; the popup count must match before
    // each popup's entries are compared.
    for (const auto& [resource, popups] : {std::pair{int(IDR_MAINFRAME), mainMenu},
                                            std::pair{int(IDR_SKYLOOMTYPE), documentMenu}}) {
        ASSERT_EQ(sky::app::MenuBar(resource).size(), popups.size()) << resource;
        for (const auto& [title, entries] : popups) {
            QMenu* menu = Frame().MenuBarPopup(resource, title);
            ASSERT_NE(menu, nullptr) << resource << " " << title;
            EXPECT_EQ(Entries(menu), entries) << resource << " " << title;
            // Separators must not collapse, because the Edit and Help popups start with a
            // separator that Qt would otherwise hide.
            EXPECT_FALSE(menu->separatorsCollapsible()) << resource << " " << title;
        }
    }
}

TEST_F(Routing, ToolBarsShowTheirTipsInOrder) {
    Start();
    const std::pair<int, const char*> mainBar[] = {
        {ID_FILE_OPEN, " Data Loading / Display"}, {ID_CHANGE_BANDS, " Control Panel"},
        {ID_REFRESH, " Refresh"},                   {ID_COLOR_TOOLS, " Pseudo Color Table "},
        {ID_VECTOR_PROPS_BUTTON, ""},               {ID_USE_TRACKER, " use tracker"},
        {ID_DATA_PROFILE, " Data Profile"},
    };
    const auto actions = Frame().m_wndToolBar->actions();
    // Same button count as expected, so missing or extra buttons fail before the tips are
    // compared.
    ASSERT_EQ(actions.size(), qsizetype(std::size(mainBar)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // The main bar's buttons are read through widgetForAction, and each tip is compared as the
        // exact string, including its leading space.
        EXPECT_EQ(actions[i]->objectName().toInt(), mainBar[i].first) << i;
        QWidget* button = Frame().m_wndToolBar->widgetForAction(actions[i]);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->toolTip(), mainBar[i].second) << i;
    }

    Open("scene.mrz");
    CChildFrame* child = Frame().MDIGetActive();
    ASSERT_NE(child, nullptr);
    const std::pair<int, const char*> childBar[] = {
        {ID_FIT_TO_WINDOW, " Load Aoi / Fit to Window"}, {ID_ZOOM_IN, " Zoom in "},
        {ID_ZOOM_OUT, " Zoom Out"},                      {ID_BRIGHT_CONTRAST, " Brightness - Contrast"},
        {ID_CUSTOM_LUT, " Enhance Image"},               {ID_NUMERIC_VALUES, " Numeric Values"},
        {ID_CHOOSE_COORDS, " Choose Coordinate Display"}, {ID_RUN_STATISTICS, " Image Statistics"},
    };
    const auto childActions = child->ToolBar()->actions();
    ASSERT_EQ(childActions.size(), qsizetype(std::size(childBar)));
    // The document window's buttons are QToolButtons whose default action carries the command id.
    for (qsizetype i = 0; i < childActions.size(); ++i) {
        QWidget* widget = child->ToolBar()->widgetForAction(childActions[i]);
        ASSERT_NE(widget, nullptr) << i;
        auto* button = qobject_cast<QToolButton*>(widget);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->defaultAction()->objectName().toInt(), childBar[i].first) << i;
        EXPECT_EQ(button->toolTip(), childBar[i].second) << i;
    }
}

TEST_F(Routing, ContextMenusOfTheViews) {
    Start();
    QMenu* overview = Frame().ContextMenu(IDR_OVERVIEW_POPUP);
    QStringList titles;
    // Only the top-level titles are compared; the submenus' contents are not.
    for (QAction* a : overview->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"View Full Res AOI", "Fit to Window \t Ctrl + W", "Zoom", "Numeric Values",
                                   "Change Bands", "LUT", "Stretch Image", "Crop", "Region Statistics"}));
    QMenu* fullRes = Frame().ContextMenu(IDR_FULLRES_POPUP);
    EXPECT_EQ(fullRes->actions().size(), 6);
    // A second request returns the same menu object.
    EXPECT_EQ(Frame().ContextMenu(IDR_FULLRES_POPUP), fullRes);
}

}  // namespace
