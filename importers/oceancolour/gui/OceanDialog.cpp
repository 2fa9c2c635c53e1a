/*
 * Builds the pieces shared by the ocean-colour importer dialogs: the About box, buttons named by
 * id, the program icon, an About action in the context menu, a progress bar that follows rows, the
 * main window flags, the question before overwriting files, and the handling at the end of a run.
 * FinishRun decides what follows a run: on success the program exits with code 0; otherwise the
 * dialog remains and its progress bar is reset.
 */
#include "OceanDialog.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "raster/core/SafeReplace.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace oceancolour {

CProgramAboutDlg::CProgramAboutDlg(QWidget* parent, const QIcon& icon, const char* title, const char* version)
    : QDialog(parent) {
    // The object name matches IDD, so the box is found by its template id.
    setObjectName("100");
    setWindowTitle(title);
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    layout->addWidget(picture);
    layout->addWidget(new QLabel(version, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QPushButton* AddButton(QWidget* parent, const char* id, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    return b;
}

QIcon SetProgramIcon(QDialog& dialog) {
    // Returned as well, so the caller can pass the same icon to the About box.
    const QIcon icon = dialog.style()->standardIcon(QStyle::SP_DriveNetIcon);
    dialog.setWindowIcon(icon);
    return icon;
}

void AddAboutItem(QDialog& dialog, const char* text, const std::function<void()>& onAbout) {
    auto* about = new QAction(text, &dialog);
    about->setObjectName("101");
    // With the dialog as the context object, the connection ends when the dialog is destroyed.
    QObject::connect(about, &QAction::triggered, &dialog, onAbout);
    dialog.addAction(about);
    // Makes a right-click on the dialog show its actions, including this About item.
    dialog.setContextMenuPolicy(Qt::ActionsContextMenu);
}

QProgressBar* AddProgressBar(QWidget* parent, const char* id) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(id);
    bar->setTextVisible(false);
    return bar;
}

RowProgress FollowRows(QProgressBar* bar) {
    return [bar](std::int32_t row, std::int32_t rows) {
        // The range is set on every call, so the bar follows the row count of whichever run
        // reports.
        bar->setRange(0, rows);
        bar->setValue(row);
        // Repaints at once instead of waiting for the event loop.
        bar->repaint();
    };
}

Qt::WindowFlags ProgramDialogFlags() {
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
           Qt::WindowMinimizeButtonHint;
}

bool MayReplaceEarlierRun(const std::vector<std::string>& outputs) {
    return raster::MayReplaceFiles(outputs, "Output Files Exist, You wantr to Overwrite, ");
}

void FinishRun(const RunOutcome& outcome, QProgressBar* bar) {
    // Shows nothing when the run was declined; otherwise an information box on success and a
    // stop-icon box on failure.
    if (!outcome.declined)  // a refusal or a No has been said already
        platform::AfxMessageBox(outcome.message, outcome.ok ? platform::MB_OK : platform::MB_OK | platform::MB_ICONSTOP,
                                outcome.detail);
    // Success exits; any other outcome falls through to reset the bar, when there is one.
    if (outcome.ok) return platform::exitProgram(0);
    // Nothing was written: the user corrects an entry and presses OK again.
    if (bar) bar->reset();
}

}  // namespace oceancolour
