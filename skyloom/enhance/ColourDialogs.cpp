#include "ColourDialogs.h"

#include "platform/core/Messages.h"
#include "platform/gui/GridControl.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace colour {

namespace {

void AddItems(QMenu* menu, const std::vector<MenuCommand>& items, const std::function<void(int)>& run) {
    for (const MenuCommand& item : items) {
        if (item.id == 0) {
            AddItems(menu->addMenu(item.text), item.items, run);
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setObjectName(QString::number(item.id));
        QObject::connect(action, &QAction::triggered, menu, [run, id = item.id] { run(id); });
    }
}

}  // namespace

QMenuBar* BuildCommandMenu(QWidget* parent, const std::vector<MenuCommand>& menus, const std::function<void(int)>& run) {
    auto* bar = new QMenuBar(parent);
    for (const MenuCommand& popup : menus) AddItems(bar->addMenu(popup.text), popup.items, run);
    return bar;
}

QAction* FindCommand(QWidget* dialog, int id) {
    return dialog ? dialog->findChild<QAction*>(QString::number(id)) : nullptr;
}

QPushButton* AddApplyQuit(QDialog* dialog, QBoxLayout* layout, int applyId) {
    auto* buttons = new QHBoxLayout;
    auto* apply = new QPushButton("Apply", dialog);
    apply->setObjectName(QString::number(applyId));
    auto* quit = new QPushButton("Quit", dialog);
    quit->setObjectName("2");
    for (QPushButton* b : {apply, quit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    QObject::connect(quit, &QPushButton::clicked, dialog, [dialog] { dialog->hide(); });
    return apply;
}

bool SetStripRow(platform::GridControl& strip, int row, platform::COLORREF colour) {
    return strip.setRowHeight(row, 22) && strip.setCellBackColor(row, 0, colour);
}

std::optional<std::pair<int, int>> SelectedColourRows(const platform::GridControl& table, int colourColumn) {
    if (table.colSel() != colourColumn) return std::nullopt;
    return std::pair{std::min(table.row(), table.rowSel()), std::max(table.row(), table.rowSel())};
}

std::optional<std::string> AskPaletteFile() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.defaultExt = "tif";
    request.initialName = "output.tif";
    request.filter = "(*.tif)|*.tif|";
    return platform::GetSaveFileName(request);
}

}  // namespace colour
