/*
 * Builds the widgets the colour dialogs share, and the small selection and colour steps around
 * them. Menu actions, buttons, grids and dialogs are named by their numeric ids, so FindCommand
 * and the dialogs can find them by name. PaintRows and SelectedColourRows work in table grid rows,
 * where row 1 holds entry 0 under the heading row. A strip grid row i holds entry i.
 */
#include "ColourDialogs.h"

#include "platform/core/Messages.h"
#include "platform/gui/GridControl.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace colour {

namespace {

void AddItems(QMenu* menu, const std::vector<MenuCommand>& items, const std::function<void(int)>& run) {
    for (const MenuCommand& item : items) {
        // An id of 0 opens a submenu and recurses into its items, so popups may nest to any depth.
        if (item.id == 0) {
            AddItems(menu->addMenu(item.text), item.items, run);
            continue;
        }
        QAction* action = menu->addAction(item.text);
        // FindCommand looks the action up by this name.
        action->setObjectName(QString::number(item.id));
        // run is copied into the slot, so it outlives the caller's function object. The connection
        // ends with the menu.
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
    // It is named "2", the Quit control id the dialogs declare.
    quit->setObjectName("2");
    for (QPushButton* b : {apply, quit}) {
        // Neither button is auto-default, so neither becomes the default button that Enter
        // presses.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // Quit only hides the dialog: it and its grids live on for the next show.
    QObject::connect(quit, &QPushButton::clicked, dialog, [dialog] { dialog->hide(); });
    return apply;
}

void InitColourDialog(QDialog* dialog, int idd, const char* title) {
    dialog->setObjectName(QString::number(idd));
    dialog->setWindowTitle(title);
    dialog->setModal(false);
}

std::pair<platform::GridControl*, platform::GridControl*> AddColourGrids(QDialog* dialog, QBoxLayout* layout,
                                                                         int tableId, int stripId,
                                                                         int tableMinWidth, bool stripFirst) {
    auto* grids = new QHBoxLayout;
    auto* table = new platform::GridControl(dialog);
    table->setObjectName(QString::number(tableId));
    table->setMinimumSize(tableMinWidth, 360);
    auto* strip = new platform::GridControl(dialog);
    strip->setObjectName(QString::number(stripId));
    // Its rows are a pixel or two high: grid lines would hide their colours.
    strip->table()->setShowGrid(false);
    // 300 twips over 15, plus 24: 20 + 24 = 44 pixels.
    strip->setFixedWidth(300 / 15 + 24);
    if (stripFirst) grids->addWidget(strip);
    grids->addWidget(table, 1);
    if (!stripFirst) grids->addWidget(strip);
    layout->addLayout(grids, 1);
    return {table, strip};
}

void HeadTableGrid(platform::GridControl& table, const std::vector<GridHeading>& headings) {
    constexpr int kCentred = 4;
    const int cols = int(headings.size());
    // The grid has 257 rows: one fixed heading row and kEntries entry rows.
    table.setRows(kEntries + 1);
    table.setCols(cols);
    table.setFixedRows(1);
    table.setFixedCols(0);
    for (int c = 0; c < cols; ++c) {
        table.setTextMatrix(0, c, headings[std::size_t(c)].text);
        table.setColWidth(c, headings[std::size_t(c)].width);
        if (c != 1) table.setCellAlignment(0, c, kCentred);
    }
}

void PaintRows(ColourTable& table, std::pair<int, int> rows, platform::COLORREF chosen) {
    // Starting at row 1 skips the heading, so rows (0, 3) paint entries 0 to 2.
    for (int r = std::max(rows.first, 1); r <= rows.second; ++r) {
        const auto e = std::size_t(r - 1);
        table.level[0][e] = int(platform::GetRValue(chosen));
        table.level[1][e] = int(platform::GetGValue(chosen));
        table.level[2][e] = int(platform::GetBValue(chosen));
    }
}

bool SetStripRow(platform::GridControl& strip, int row, platform::COLORREF colour) {
    // The height is tried first, and if the grid refuses it the colour is not set.
    return strip.setRowHeight(row, 22) && strip.setCellBackColor(row, 0, colour);
}

std::optional<std::pair<int, int>> SelectedColourRows(const platform::GridControl& table, int colourColumn) {
    if (table.colSel() != colourColumn) return std::nullopt;
    // The current row and the selection row may run either way, so 5 and 2 give (2, 5).
    return std::pair{std::min(table.row(), table.rowSel()), std::max(table.row(), table.rowSel())};
}

std::optional<std::string> AskPaletteFile() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.defaultExt = "tif";
    request.initialName = "output.tif";
    request.filter = "(*.tif)|*.tif|";
    // No title is set for this question.
    return platform::GetSaveFileName(request);
}

}  // namespace colour
