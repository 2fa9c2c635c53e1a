/*
 * Helpers shared by the task dialogs: file and folder pickers over the platform dialogs, a
 * path-to-name split, a placement that keeps a new dialog off the window it came from, and button
 * and edit factories that tag each widget with its numeric id as object name.
 */
#include "TaskPaths.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"

#include <QLineEdit>
#include <QPushButton>

namespace thermascan {

std::optional<std::string> ChooseFile(const char* filter) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = filter;
    auto chosen = platform::GetOpenFileName(request);
    // An empty answer counts as Cancel, like a missing one.
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen;
}

std::string ChooseFolder() { return platform::BrowseForFolder(kFolderTitle).value_or(std::string()); }

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Splits on '/' only: "/data/N12_D.tif" gives "N12_D.tif", and a path without '/' comes back
    // whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PlaceClearOf(QWidget& dialog, const QWidget& clearOf) {
    constexpr int kGap = 8;
    // A dialog never shown takes its layout's size when it first shows: take it now.
    if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
    const QRect avoid = platform::frameRect(clearOf.window());
    const QRect area = platform::availableArea(&clearOf);
    // Example: a window framed from x 0 to 399 puts the dialog's left edge at 408, level with the
    // window's top.
    QRect preferred(QPoint(avoid.right() + 1 + kGap, avoid.top()), platform::frameRect(&dialog).size());
    // No room on the right: below it, from its left edge, when there is room there.
    const QRect below(QPoint(avoid.left(), avoid.bottom() + 1 + kGap), preferred.size());
    if (!area.contains(preferred) && area.contains(below)) preferred = below;
    dialog.move(platform::placeClear(preferred, avoid, area).topLeft());
}

QPushButton* MakeButton(QWidget* parent, const char* text, int id) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::number(id));
    // Without auto-default, Enter presses only the button a dialog marks as default.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setReadOnly(readOnly);
    edit->setMinimumWidth(320);
    return edit;
}

}  // namespace thermascan
