/*
 * Builds the widgets the small tools' dialogs share and drives a run's label and bar. Each widget
 * gets an id as its object name, so handlers and tests can find it with findChild. AskSavePath
 * runs four steps in a fixed order: the platform save dialog, the optional renaming, the refusal
 * of an input as output, and the overwrite question. ShowAbout shows its box through RunModal, so
 * whichever modal runner is installed decides how the box is run. CRunProgress repaints on each
 * change instead of waiting for the event loop.
 */
#include "ToolDialog.h"

#include "ModalRunner.h"
#include "OutputChecks.h"

#include "platform/core/Messages.h"
#include "raster/core/SafeReplace.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tools {

QPushButton* IdButton(QWidget* parent, const QString& text, const char* id, bool autoDefault) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setAutoDefault(autoDefault);
    return b;
}

QLineEdit* PathEdit(QWidget* parent, const char* id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setReadOnly(true);
    e->setMinimumWidth(320);
    return e;
}

QProgressBar* IdProgressBar(QWidget* parent, const char* id) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(id);
    bar->setTextVisible(false);
    return bar;
}

QLineEdit* AddPathRow(QGridLayout* grid, int row, QWidget* parent, const QString& text, const char* buttonId,
                      const char* editId, int span) {
    grid->addWidget(IdButton(parent, text, buttonId, true), row, 0);
    QLineEdit* edit = PathEdit(parent, editId);
    grid->addWidget(edit, row, 1, 1, span);
    return edit;
}

QHBoxLayout* ApplyCancelRow(QDialog* dialog, const std::function<void()>& onApply) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Apply is both autoDefault and the dialog's default, so Enter presses it unless another
    // autoDefault button, such as Cancel, has the focus.
    QPushButton* apply = IdButton(dialog, "Apply", "1", true);
    apply->setDefault(true);
    QPushButton* cancel = IdButton(dialog, "Cancel", "2", true);
    QObject::connect(apply, &QPushButton::clicked, dialog, onApply);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    return buttons;
}

void OnClicked(QWidget* parent, const char* id, const std::function<void()>& handler) {
    // The id must name a QPushButton that is already a child of parent when this is called,
    // because findChild looks it up only once, here.
    QObject::connect(parent->findChild<QPushButton*>(id), &QPushButton::clicked, parent, handler);
}

std::string AskSavePath(platform::FileDialogRequest request, const std::function<std::string(const std::string&)>& name,
                        const std::vector<std::string>& inputs) {
    request.kind = platform::FileDialogKind::Save;
    // The question is about the file that will be written, after the naming.
    request.callerConfirmsOverwrite = true;
    // value_or("") turns a cancelled dialog into an empty path, which ends the question before any
    // naming or checking.
    const std::string chosen = platform::GetSaveFileName(request).value_or("");
    if (chosen.empty()) return {};
    // The naming runs before the checks, so the input check and the overwrite question both see
    // the path that will actually be written.
    const std::string path = name ? name(chosen) : chosen;
    // The input check comes first, so an output that is one of the inputs is refused without ever
    // reaching the overwrite question.
    if (raster::RefuseOutputOverInput(path, inputs) || !raster::MayReplace(path)) return {};
    return path;
}

std::string AskSavePath(const char* filter, const char* defaultExt, const std::vector<std::string>& inputs) {
    platform::FileDialogRequest request;
    request.filter = filter;
    request.defaultExt = defaultExt;
    // With an empty name function, the chosen path is used as it stands.
    return AskSavePath(request, {}, inputs);
}

void ShowAbout(QWidget* parent, const char* title, const char* text) {
    // The box lives on the stack; its layout, label and buttons are its children, so they go with
    // it when this returns.
    QDialog about(parent);
    about.setObjectName("100");
    about.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&about);
    layout->addWidget(new QLabel(text, &about));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    RunModal(about);
}

void AddAboutItem(QDialog& dialog, const char* menuText, const char* title, const char* text) {
    auto* item = new QAction(menuText, &dialog);
    item->setObjectName("101");
    // The lambda keeps the title and text pointers and reads them again on every trigger, so both
    // must live as long as the dialog.
    QObject::connect(item, &QAction::triggered, &dialog, [&dialog, title, text] { ShowAbout(&dialog, title, text); });
    dialog.addAction(item);
    // ActionsContextMenu turns the dialog's actions, this item among them, into its right-click
    // menu.
    dialog.setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ShowNow(QLabel* label, const QString& text) {
    label->setText(text);
    // Unlike update, repaint paints at once instead of when the event loop next runs.
    label->repaint();
}

void CRunProgress::SetStatus(const std::string& text) { ShowNow(m_label, QString::fromStdString(text)); }

void CRunProgress::SetRange(int lower, int upper) {
    // An upper bound below lower is raised to lower, so the range is never inverted: (5, 2) gives
    // 5..5.
    m_bar->setRange(lower, std::max(lower, upper));
    m_bar->setValue(lower);
}

int CRunProgress::SetPos(int pos) {
    // The base class's result is handed back unchanged; the bar is set and repainted only when the
    // value differs, so repeated positions cost no repaint.
    const int old = NullProgress::SetPos(pos);
    if (pos != m_bar->value()) {
        m_bar->setValue(pos);
        m_bar->repaint();
    }
    return old;
}

}  // namespace tools
