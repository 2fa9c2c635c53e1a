#pragma once
// Menus as data and their Qt form: a popup is a list of entries, separators and
// further popups; every entry runs its command id through the command actions, so
// its state follows the command road.
#include <QPixmap>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace platform {

class CommandActions;
class CRecentFileList;

struct MenuItem {
    const char* text = nullptr;   // null: a separator
    int id = 0;                   // command of an entry; 0 for a popup
    std::vector<MenuItem> items;  // entries of a popup
    int picture = 0;              // bitmap shown in place of the check mark, 0 none
};

// The picture of an entry's bitmap number.
using MenuPictureFn = std::function<QPixmap(int picture)>;

// A Qt menu of the popup's entries, titled with its text.
QMenu* BuildMenu(const MenuItem& popup, CommandActions& actions, QWidget* parent, const MenuPictureFn& picture = {});

// The recent files of a File menu, at each opening: the entry of `firstId` shows the
// newest name ("Recent File" when there is none) and the others are inserted after it
// as commands firstId + 1, ...; `added` holds those inserted, deleted again next time.
// False when the menu has no entry `firstId`.
bool RefreshRecentFiles(QMenu* fileMenu, CommandActions& actions, const CRecentFileList& list, int firstId,
                        std::vector<QAction*>& added);

}  // namespace platform
