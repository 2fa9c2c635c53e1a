#include "GuiServices.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

QPointer<QWidget> g_mainWindow;

QMessageBox::StandardButtons buttonsFor(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconFor(unsigned flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int resultOf(int button) {
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

class QtUserInterface : public IUserInterface {
public:
    int messageBox(const MessageRequest& request) override {
        QMessageBox box(iconFor(request.flags), qs(request.caption), qs(request.text),
                        buttonsFor(request.flags), ownerWindow());
        int answer = box.exec();
        if (box.clickedButton() == nullptr) return defaultAnswer(request.flags) == IDOK ? IDOK : IDCANCEL;
        return resultOf(answer);
    }

    std::optional<std::string> fileDialog(const FileDialogRequest& request) override {
        QStringList filters;
        for (const auto& f : convertFilter(request.filter)) filters << qs(f);
        QString dir = qs(request.initialDir);
        if (!request.initialName.empty())
            dir = dir.isEmpty() ? qs(request.initialName) : dir + "/" + qs(request.initialName);
        QString path;
        switch (request.kind) {
        case FileDialogKind::Open:
            path = QFileDialog::getOpenFileName(ownerWindow(), qs(request.title), dir, filters.join(";;"));
            break;
        case FileDialogKind::Save:
            path = QFileDialog::getSaveFileName(ownerWindow(), qs(request.title), dir, filters.join(";;"), nullptr,
                                                request.callerConfirmsOverwrite ? QFileDialog::DontConfirmOverwrite
                                                                                : QFileDialog::Options());
            break;
        case FileDialogKind::Folder:
            path = QFileDialog::getExistingDirectory(ownerWindow(), qs(request.title), dir);
            break;
        }
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    }
};

}  // namespace

void setMainWindow(QWidget* window) { g_mainWindow = window; }

QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return g_mainWindow.data();
}

void installGuiServices() {
    static QtUserInterface ui;
    setUserInterface(&ui);
    WaitCursor::setHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                         [] { QApplication::restoreOverrideCursor(); });
}

}  // namespace platform
