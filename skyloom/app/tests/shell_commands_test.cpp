// The command table of the program against the real command road: which entries
// are enabled with no document, with the overview view active and with a
// full-resolution view active, and which class runs them.
#include "ShellFixture.h"

#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomCommands.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomMenus.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/LoadToolDlg.h"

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

void CollectIds(const sky::app::MenuItem& item, std::set<int>& ids) {
    if (item.id) ids.insert(item.id);
    for (const auto& child : item.items) CollectIds(child, ids);
}

// Every id that a menu, a tool bar or a key of the program offers.
std::set<int> OfferedIds() {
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

TEST(CommandTable, HoldsEveryOfferedIdOnce) {
    std::set<int> tableIds;
    for (const CommandEntry& e : sky::app::CommandTable()) {
        EXPECT_TRUE(tableIds.insert(e.id).second) << "twice: " << e.id;
        EXPECT_NE(std::string(e.text), "") << e.id;
    }
    for (int id : OfferedIds()) EXPECT_TRUE(tableIds.count(id)) << "not in the table: " << id;
    // Entries that nothing offers: the framework's help ids and the profiler command.
    std::set<int> unoffered;
    const std::set<int> offered = OfferedIds();
    for (int id : tableIds)
        if (!offered.count(id)) unoffered.insert(id);
    EXPECT_EQ(unoffered, std::set<int>({ID_HELP_FINDER, ID_DEFAULT_HELP, ID_SHOW_PROFILER}));
}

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
    EXPECT_EQ(keys.size(), std::size(expected));
    for (const auto& [key, id] : expected) EXPECT_EQ(keys[key], id) << key;
}

class CommandStates : public ShellTest {};

TEST_F(CommandStates, WithNoDocumentOnlyTheApplicationsEntriesAct) {
    Start();
    ASSERT_EQ(result, CSkyloomApp::StartResult::Running);
    for (const CommandEntry& e : sky::app::CommandTable()) {
        bool expected = e.noDocument.owner != Owner::None;
        if (e.id == ID_FILE_MRU_FILE1) expected = false;  // an empty list shows greyed
        EXPECT_EQ(State(e.id).enabled, expected) << e.symbol;
    }
    // Of the keys only Ctrl+O, F1 and Shift+F1 act.
    std::set<int> acting;
    for (const auto& key : sky::app::AcceleratorTable())
        if (State(key.id).enabled) acting.insert(key.id);
    EXPECT_EQ(acting, std::set<int>({ID_FILE_OPEN, ID_HELP, ID_CONTEXT_HELP}));
    // Buttons 6 and 7 of the main tool bar stay enabled and do nothing.
    for (int id : {ID_USE_TRACKER, ID_DATA_PROFILE}) {
        EXPECT_TRUE(State(id).enabled);
        EXPECT_FALSE(Frame().GetCommandRoute().Execute(id));
    }
    Frame().UpdateCommandUI();
    std::vector<bool> buttons;
    for (QAction* a : Frame().m_wndToolBar->actions()) buttons.push_back(a->isEnabled());
    EXPECT_EQ(buttons, std::vector<bool>({true, false, false, false, false, true, true}));
    EXPECT_EQ(Frame().CurrentMenu(), IDR_MAINFRAME);
}

// Document commands whose dialogs (vector properties, numeric values, pixel grabber,
// profiler) are not part of the program yet: they stay disabled until then.
const std::set<int> kAwaitingDialogs = {ID_VECTOR_PROPS_BUTTON, ID_VECTOR_PROPERTIES, ID_RAW_VALUES,
                                        ID_ENHANCED_VALUES, ID_PIXEL_GRABBER, ID_SHOW_PROFILER};

// The state an entry has while the views handle nothing yet: the document, the frames
// and the application answer; a view's entry acts only where the document maps it too,
// and Process TQM Data reaches the application's handler.
bool ExpectedWithoutViewHandlers(const HandlerRef& ref, int id, const CSkyloomDocCommands& doc) {
    if (kAwaitingDialogs.count(id)) return false;
    if (ref.owner == Owner::View) return doc.HasCommandHandler(id) || id == ID_PROCESS_TQM_DATA;
    return ref.owner != Owner::None;
}

TEST_F(CommandStates, WithTheOverviewActive) {
    Start();
    CSkyloomDoc* doc = Open("scene.mrz");
    ASSERT_NE(doc, nullptr);
    const CSkyloomDocCommands& commands = *app->DocCommands(doc);
    ASSERT_NE(dynamic_cast<CSkyloomView*>(Frame().GetCommandRoute().targets().front()), nullptr);
    for (const CommandEntry& e : sky::app::CommandTable()) {
        bool expected = ExpectedWithoutViewHandlers(e.overview, e.id, commands);
        if (e.id == ID_USE_TRACKER) expected = false;  // only a GeoTIFF document uses the tracker
        EXPECT_EQ(State(e.id).enabled, expected) << e.symbol;
    }
    EXPECT_EQ(Frame().CurrentMenu(), IDR_SKYLOOMTYPE);
    EXPECT_FALSE(State(ID_LOAD_VECTORS).enabled);
    // The document's own commands and the framework's.
    for (int id : {int(ID_REFRESH), int(ID_CHANGE_BANDS), int(ID_PROJECTION_INFO), int(ID_FILE_CLOSE),
                   int(ID_WINDOW_CASCADE), int(ID_BRIGHT_CONTRAST), int(ID_DATA_PROFILE)})
        EXPECT_TRUE(State(id).enabled) << id;
    EXPECT_EQ(State(ID_IMAGE_COORDS).check, 1);
    EXPECT_EQ(State(ID_GEOCODED_COORDS).check, 0);
}

TEST_F(CommandStates, TrackerFollowsTheDocumentKind) {
    Start();
    Open("scene.TIF");
    EXPECT_TRUE(State(ID_USE_TRACKER).enabled);
    EXPECT_EQ(State(ID_USE_TRACKER).check, 0);
    EXPECT_TRUE(Frame().GetCommandRoute().Execute(ID_USE_TRACKER));
    EXPECT_EQ(State(ID_USE_TRACKER).check, 1);
}

TEST_F(CommandStates, WithAFullResolutionViewActive) {
    Start();
    CSkyloomDoc* doc = Open("scene.mrz");
    ASSERT_EQ(Frame().OnNewFrameForDocument(2, 0), 0);
    Flush();
    const auto road = Frame().GetCommandRoute();
    ASSERT_NE(dynamic_cast<CSkyloomChild*>(road.targets().front()), nullptr);
    const CSkyloomDocCommands& commands = *app->DocCommands(doc);
    for (const CommandEntry& e : sky::app::CommandTable()) {
        bool expected = ExpectedWithoutViewHandlers(e.fullRes, e.id, commands);
        if (e.id == ID_USE_TRACKER) expected = false;
        EXPECT_EQ(State(e.id).enabled, expected) << e.symbol;
    }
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
    const std::vector<platform::CCmdTarget*> expected = {view, app->DocCommands(doc), child, &Frame(), app.get()};
    EXPECT_EQ(road.targets(), expected);

    // The document's Change Bands until the view maps its own.
    EXPECT_EQ(road.HandlerOf(ID_CHANGE_BANDS), app->DocCommands(doc));
    int viewRuns = 0;
    view->MapCommand(ID_CHANGE_BANDS, [&] { ++viewRuns; });
    EXPECT_TRUE(Frame().Commands().Execute(ID_CHANGE_BANDS));
    EXPECT_EQ(viewRuns, 1);
    EXPECT_FALSE(doc->m_pLoadTool->isVisible());
    view->UnmapCommand(ID_CHANGE_BANDS);
    EXPECT_TRUE(Frame().Commands().Execute(ID_CHANGE_BANDS));
    EXPECT_TRUE(doc->m_pLoadTool->isVisible());

    // Help: the document's handler while one is open, the application's without.
    EXPECT_EQ(road.HandlerOf(ID_VANTOREL_HELP), app->DocCommands(doc));
    // The Toolbar entry acts on the document window's bar, the Status Bar on the main one.
    EXPECT_EQ(road.HandlerOf(ID_VIEW_TOOLBAR), child);
    EXPECT_EQ(road.HandlerOf(ID_VIEW_STATUS_BAR), &Frame());
    EXPECT_EQ(road.HandlerOf(ID_FILE_OPEN), app.get());
}

TEST_F(Routing, ToolbarEntryTogglesTheBarOfTheActiveWindow) {
    Start();
    EXPECT_EQ(State(ID_VIEW_TOOLBAR).check, 1);
    Frame().Commands().Execute(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Frame().m_wndToolBar->isVisibleTo(&Frame()));
    Frame().Commands().Execute(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(Frame().m_wndToolBar->isVisibleTo(&Frame()));

    Open("scene.mrz");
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
    Open("scene.mrz");
    Frame().UpdateCommandUI();
    CChildFrame* child = Frame().MDIGetActive();
    // Bottom tool bar: the view commands wait for the view, Brightness has the document's
    // empty handler.
    std::map<int, bool> enabled;
    for (QAction* a : child->ToolBar()->actions())
        if (a->objectName().toInt()) enabled[a->objectName().toInt()] = a->isEnabled();
    EXPECT_EQ(enabled, (std::map<int, bool>{{ID_FIT_TO_WINDOW, false},
                                            {ID_ZOOM_IN, false},
                                            {ID_ZOOM_OUT, false},
                                            {ID_BRIGHT_CONTRAST, true},
                                            {ID_RUN_STATISTICS, false}}));
    for (int id : {ID_CUSTOM_LUT, ID_NUMERIC_VALUES, ID_CHOOSE_COORDS})
        EXPECT_FALSE(child->ToolButton(id)->defaultAction()->isEnabled()) << id;
    // The drop-down popups carry the document's check marks.
    QMenu* coords = child->DropDownMenu(ID_CHOOSE_COORDS);
    ASSERT_NE(coords, nullptr);
    emit coords->aboutToShow();
    ASSERT_EQ(coords->actions().size(), 2);
    EXPECT_TRUE(coords->actions()[0]->isChecked());
    coords->actions()[1]->trigger();
    emit coords->aboutToShow();
    EXPECT_TRUE(coords->actions()[1]->isChecked());
    EXPECT_FALSE(coords->actions()[0]->isChecked());
    QMenu* stretch = child->DropDownMenu(ID_CUSTOM_LUT);
    ASSERT_NE(stretch, nullptr);
    ASSERT_EQ(stretch->actions().size(), 6);
    for (QAction* a : stretch->actions()) EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    EXPECT_EQ(stretch->actions()[4]->text(), "Logarithemic");
}

TEST_F(Routing, ContextMenusOfTheViews) {
    Start();
    QMenu* overview = Frame().ContextMenu(IDR_OVERVIEW_POPUP);
    QStringList titles;
    for (QAction* a : overview->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"View Full Res AOI", "Fit to Window \t Ctrl + W", "Zoom", "Numeric Values",
                                   "Change Bands", "LUT", "Stretch Image", "Crop"}));
    QMenu* fullRes = Frame().ContextMenu(IDR_FULLRES_POPUP);
    EXPECT_EQ(fullRes->actions().size(), 6);
    EXPECT_EQ(Frame().ContextMenu(IDR_FULLRES_POPUP), fullRes);
}

}  // namespace
