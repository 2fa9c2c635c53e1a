#include "platform/gui/MenuBuilder.h"

#include "platform/gui/CommandActions.h"

#include <QAction>
#include <QMenu>

namespace platform {

QMenu* BuildMenu(const MenuItem& popup, CommandActions& actions, QWidget* parent, const MenuPictureFn& picture) {
    auto* menu = new QMenu(QString::fromUtf8(popup.text ? popup.text : ""), parent);
    // Leading and trailing separators are part of the menus' look: keep them drawn.
    menu->setSeparatorsCollapsible(false);
    for (const MenuItem& item : popup.items) {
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
