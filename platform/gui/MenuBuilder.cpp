/*
 * Turns MenuItem trees into QMenus whose entries are actions made by CommandActions, building
 * popups recursively. It also keeps a File menu's recent files in step with a CRecentFileList,
 * renaming the first entry and inserting the others after it.
 */
#include "platform/gui/MenuBuilder.h"

#include "platform/core/RecentFileList.h"
#include "platform/gui/CommandActions.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace platform {

QMenu* BuildMenu(const MenuItem& popup, CommandActions& actions, QWidget* parent, const MenuPictureFn& picture) {
    auto* menu = new QMenu(QString::fromUtf8(popup.text ? popup.text : ""), parent);
    // Leading and trailing separators are part of the menus' look: keep them drawn.
    menu->setSeparatorsCollapsible(false);
    for (const MenuItem& item : popup.items) {
        // A null text is a separator, and an entry with items becomes a submenu owned by this
        // menu.
        if (!item.text) {
            menu->addSeparator();
        } else if (!item.items.empty()) {
            menu->addMenu(BuildMenu(item, actions, menu, picture));
        } else {
            QAction* action = actions.CreateAction(item.id, QString::fromUtf8(item.text), menu);
            if (item.picture && picture) action->setIcon(picture(item.picture));
            menu->addAction(action);
        }
    }
    actions.WatchMenu(menu);
    return menu;
}

}  // namespace platform

namespace platform {

bool RefreshRecentFiles(QMenu* fileMenu, CommandActions& actions, const CRecentFileList& list, int firstId,
                        std::vector<QAction*>& added) {
    // Entries inserted on the previous call are removed first, so repeated openings do not pile
    // them up.
    for (QAction* action : added) delete action;
    added.clear();
    const auto entries = fileMenu->actions();
    const auto first =
        std::find_if(entries.begin(), entries.end(), [&](QAction* a) { return actions.IdOf(a) == firstId; });
    if (first == entries.end()) return false;
    (*first)->setText(list.GetCount() ? QString::fromStdString(list.GetDisplayName(0)) : "Recent File");
    // Each new entry goes before the entry that followed the first one, or at the end, so they
    // keep list order: with three files, firstId+1 and firstId+2 follow firstId.
    QAction* before = (first + 1) != entries.end() ? *(first + 1) : nullptr;
    for (int i = 1; i < list.GetCount(); ++i) {
        QAction* action = actions.CreateAction(firstId + i, QString::fromStdString(list.GetDisplayName(i)), fileMenu);
        fileMenu->insertAction(before, action);
        added.push_back(action);
    }
    return true;
}

}  // namespace platform
