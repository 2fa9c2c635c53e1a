/*
 * Connects the platform's dialog requests to Qt. A Qt-backed IUserInterface answers message boxes
 * and file, colour, font and input dialogs, each parented to the active window or else the
 * registered main window. Message boxes map the flags' button and icon bits onto QMessageBox and
 * the pressed button back to ID results, widen to their caption, and narrow or scroll their text
 * to fit the screen. installGuiServices registers that interface together with a one-shot filter
 * that notes when the first window shows, window ownership and wait-cursor hooks. Free helpers
 * convert fonts and open local help pages in a browser.
 */
#include "GuiServices.h"

#include "Desktop.h"
#include "FileBrowsing.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace platform {

namespace {

// Held as a QPointer, so a main window that is destroyed reads back as null rather than as a
// dangling pointer.
QPointer<QWidget> g_mainWindow;

// Only the bits under MB_TYPEMASK choose the buttons; any other value gets a lone Ok.
QMessageBox::StandardButtons buttonsFor(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    case MB_SAVEDISCARDCANCEL: return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

// Only the bits under MB_ICONMASK count; none or an unknown value shows no icon.
QMessageBox::Icon iconFor(unsigned flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Save and Discard come back as IDYES and IDNO, so a caller of MB_SAVEDISCARDCANCEL reads yes as
// save and no as discard; any unknown button reads as IDCANCEL.
int resultOf(int button) {
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Save: return IDYES;
    case QMessageBox::Discard: return IDNO;
    default: return IDCANCEL;
    }
}

// The Save dialog takes a pattern in its name box ("*.tif") as the classic dialogs
// did: it filters the list and the dialog stays open, so no file of that name is made.
class SaveFileDialog : public FileDialog {
public:
    // Qt's own overwrite question is switched off when the caller asks it itself.
    SaveFileDialog(const FileDialogRequest& request, QWidget* owner)
        : FileDialog(owner, qs(request.title)), m_request(request) {
        setAcceptMode(AcceptSave);
        setFileMode(AnyFile);
        if (request.callerConfirmsOverwrite) setOption(DontConfirmOverwrite);
        present(patternAsFilter(request));
    }

    void accept() override {
        const QStringList files = selectedFiles();
        // Only the first selected name is checked; typing "*.tif" makes it the request's initial
        // name and presents the dialog again with it, instead of accepting.
        if (!files.isEmpty() && isNamePattern(files.first().toStdString())) {
            m_request.initialName = files.first().toStdString();
            present(patternAsFilter(m_request));
            // Save greys out while the name box is empty: the focus would pass to
            // Cancel, and the next Enter would close the dialog.
            if (auto* edit = findChild<QLineEdit*>("fileNameEdit")) edit->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A qualified call, so it runs QFileDialog's accept directly and passes over any accept of
        // FileDialog.
        QFileDialog::accept();
    }

private:
    void present(const FileDialogRequest& request) {
        QStringList filters;
        for (const auto& f : convertFilter(request.filter)) filters << qs(f);
        setNameFilters(filters);
        if (!filters.isEmpty()) selectNameFilter(filters.first());
        const QString name = qs(request.initialName);
        QString dir = qs(request.initialDir);
        // An absolute name carries its own folder: "/home/u/a.tif" opens in "/home/u" with "a.tif"
        // selected, and initialDir is not used.
        if (name.startsWith('/')) {
            const QFileInfo full(name);
            dir = full.path();
            if (!dir.isEmpty()) setDirectory(dir);
            selectFile(full.fileName());
            return;
        }
        if (!dir.isEmpty()) setDirectory(dir);
        if (!name.isEmpty()) selectFile(name);
        else if (auto* edit = findChild<QLineEdit*>("fileNameEdit")) edit->clear();  // the pattern goes
    }

    // A copy, so accept can replace the initial name and present the dialog again from it.
    FileDialogRequest m_request;
};

// A box narrower than its caption has the caption cut by the window manager: a
// spacer across the box's grid keeps it at least as wide as the title bar needs.
void widenToTitle(QMessageBox& box) {
    // Without a grid layout or a caption there is nothing to widen against.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.windowTitle().isEmpty()) return;
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
    // The spacer fills a new last row across every column; the layout's left and right margins are
    // taken off so the whole box, not just its content, matches the title bar width.
    grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()) - margins, 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// QMessageBox grows with its text and, on a small screen, up to the screen's whole
// width: its frame and its buttons would leave the screen. A box too large for the
// screen is narrowed to it, and when its text is then too tall, the text scrolls in
// what room the rest of the box leaves.
class ScreenMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box to its text
        fitWithinScreen();
    }

    bool event(QEvent* event) override {
        // QMessageBox sizes itself again at each layout request, to the whole text.
        if (m_fitted && event->type() == QEvent::LayoutRequest) return QDialog::event(event);
        return QMessageBox::event(event);
    }

private:
    void fitWithinScreen() {
        // frame is what the window frame adds around the client area, so room is the client size
        // the screen can hold: an available area of 1024x768 with a frame of 10x30 leaves
        // 1014x738.
        const QSize frame = expectedFrameRect(this).size() - size();
        const QSize room = availableArea(this).size() - frame;
        auto* grid = qobject_cast<QGridLayout*>(layout());
        auto* label = findChild<QLabel*>("qt_msgbox_label");
        // Runs at most once, and a box that already fits stays as Qt sized it.
        if (m_fitted || (width() <= room.width() && height() <= room.height())) return;
        // m_fitted is set only past this point, so a box without the expected label is tried again
        // at its next show.
        if (!grid || !label || grid->indexOf(label) < 0) return;
        m_fitted = true;
        // Worked case: a box 1400 wide with room 1014 wraps to 1014; if its wrapped height of 600
        // fits under 738 it is fixed at 1014x600, otherwise its text scrolls and the box takes the
        // full room height.
        const int narrowed = std::min(width(), room.width());
        label->setWordWrap(true);
        grid->activate();
        const int tall = grid->hasHeightForWidth() ? grid->totalHeightForWidth(narrowed) : height();
        if (tall <= room.height()) {
            setFixedSize(narrowed, tall);
        } else {
            scrollText(*grid, label);
            // Wider by the scroll bar where there is room, so the lines keep their breaks.
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
            // The scroll bar is added only as far as the room allows.
            setFixedSize(std::min(narrowed + bar, room.width()), room.height());
        }
        keepOnScreen(this);
    }

    // The text label moves into a scrolling area in its place.
    void scrollText(QGridLayout& grid, QLabel* label) {
        // The scroll area takes the label's exact cell and span in the grid.
        int row = 0, column = 0, rows = 0, columns = 0;
        grid.getItemPosition(grid.indexOf(label), &row, &column, &rows, &columns);
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName("qt_msgbox_scroll");
        scroll->setFrameShape(QFrame::NoFrame);
        // With no horizontal bar and a resizable widget, the label wraps to the viewport's width.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        // Keeps at least three lines of text visible however little room the rest of the box
        // leaves.
        scroll->setMinimumHeight(3 * label->fontMetrics().lineSpacing());
        grid.removeWidget(label);
        scroll->setWidget(label);
        grid.addWidget(scroll, row, column, rows, columns);
    }

    bool m_fitted = false;
};

class QtUserInterface : public IUserInterface {
public:
    int messageBox(const MessageRequest& request) override {
        ScreenMessageBox box(iconFor(request.flags), qs(request.caption), qs(request.text),
                             buttonsFor(request.flags), ownerWindow());
        if (!request.detail.empty()) box.setInformativeText(qs(request.detail));
        widenToTitle(box);
        int answer = box.exec();
        // No clicked button means the box was closed by Escape or its window button; the answer is
        // then IDOK only when defaultAnswer gives IDOK, otherwise IDCANCEL.
        if (box.clickedButton() == nullptr) return defaultAnswer(request.flags) == IDOK ? IDOK : IDCANCEL;
        return resultOf(answer);
    }

    std::optional<std::string> fileDialog(const FileDialogRequest& request) override {
        QStringList filters;
        const bool open = request.kind == FileDialogKind::Open;
        // Open dialogs take openDialogFilters, Save and Folder take convertFilter.
        for (const auto& f : open ? openDialogFilters(request.filter) : convertFilter(request.filter)) filters << qs(f);
        QString dir = qs(request.initialDir);
        const QString name = qs(request.initialName);
        // The start path joins folder and name: dir "/data" with name "a.txt" gives "/data/a.txt",
        // while an empty dir or an absolute name gives the name alone. The Save dialog works from
        // the request itself instead.
        if (!name.isEmpty()) dir = dir.isEmpty() || name.startsWith('/') ? name : dir + "/" + name;
        std::unique_ptr<FileDialog> dialog;
        switch (request.kind) {
        case FileDialogKind::Open:
            dialog = std::make_unique<FileDialog>(ownerWindow(), qs(request.title));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilters(filters);
            dialog->openAt(dir);
            break;
        case FileDialogKind::Save: dialog = std::make_unique<SaveFileDialog>(request, ownerWindow()); break;
        case FileDialogKind::Folder:
            dialog = std::make_unique<FileDialog>(ownerWindow(), qs(request.title));
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            dialog->openAt(dir);
            break;
        }
        // A cancelled dialog or an empty selection gives no value; only the first selected path is
        // returned.
        if (dialog->exec() != QDialog::Accepted) return std::nullopt;
        const QString path = dialog->selectedFiles().value(0);
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    }

    std::optional<COLORREF> colorDialog(const ColorRequest& request) override {
        // The COLORREF is split into its components, and the chosen colour is packed back with red
        // in the low byte; a cancelled dialog returns an invalid colour, hence no value.
        QColor initial(int(GetRValue(request.initial)), int(GetGValue(request.initial)),
                       int(GetBValue(request.initial)));
        QColor chosen = QColorDialog::getColor(initial, ownerWindow(), qs(request.title));
        if (!chosen.isValid()) return std::nullopt;
        return RGB(unsigned(chosen.red()), unsigned(chosen.green()), unsigned(chosen.blue()));
    }

    std::optional<FontChoice> fontDialog(const FontRequest& request) override {
        bool ok = false;
        // ok stays false when the dialog is cancelled.
        QFont chosen = QFontDialog::getFont(&ok, toQFont(request.initial), ownerWindow(), qs(request.title));
        if (!ok) return std::nullopt;
        return fromQFont(chosen);
    }

    std::optional<std::string> inputBox(const InputRequest& request) override {
        bool ok = false;
        const QString text = QInputDialog::getText(ownerWindow(), qs(request.title), qs(request.prompt),
                                                    QLineEdit::Normal, qs(request.initial), &ok);
        if (!ok) return std::nullopt;
        return text.toStdString();
    }
};

}  // namespace

// An empty face name or a size of 0 or less keeps QFont's default; the weight is clamped to
// 100..900, so 0 becomes 100 and 1000 becomes 900.
QFont toQFont(const FontChoice& choice) {
    QFont font;
    if (!choice.faceName.empty()) font.setFamily(qs(choice.faceName));
    if (choice.pointSize > 0) font.setPointSize(choice.pointSize);
    font.setWeight(QFont::Weight(std::clamp(choice.weight, 100, 900)));
    font.setItalic(choice.italic);
    font.setUnderline(choice.underline);
    font.setStrikeOut(choice.strikeOut);
    return font;
}

FontChoice fromQFont(const QFont& font) {
    FontChoice choice;
    choice.faceName = font.family().toStdString();
    // QFont reports -1 for a font sized in pixels; that is read back as 0.
    choice.pointSize = std::max(0, font.pointSize());
    choice.weight = int(font.weight());
    choice.italic = font.italic();
    choice.underline = font.underline();
    choice.strikeOut = font.strikeOut();
    return choice;
}

bool browserAvailable() {
    // A non-empty BROWSER variable counts as a browser without its program being checked;
    // otherwise the first listed name found on the PATH is enough.
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
    for (const char* name : {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser", "google-chrome",
                             "epiphany-browser", "epiphany", "konqueror", "falkon", "qutebrowser", "midori", "opera",
                             "brave-browser", "microsoft-edge"})
        if (!QStandardPaths::findExecutable(name).isEmpty()) return true;
    return false;
}

bool openHelpPage(const std::string& page, const std::string& noBrowserText) {
    std::error_code ec;
    // The error_code overload reports an unreadable path as missing instead of throwing.
    if (!std::filesystem::is_regular_file(page, ec)) {
        AfxMessageBox("The help page " + page + " is missing");
        return false;
    }
    const std::string notOpened = "The help page " + page + " could not be opened";
    // noBrowserText, when given, replaces the main text; the detail always names the page.
    if (!browserAvailable()) {
        AfxMessageBox(noBrowserText.empty() ? notOpened : noBrowserText, MB_OK,
                      "No program to show " + page + " was found: no web browser is installed.");
        return false;
    }
    // openUrl is false when no handler could open the file.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qs(page)))) {
        AfxMessageBox(notOpened);
        return false;
    }
    return true;
}

void setMainWindow(QWidget* window) { g_mainWindow = window; }

QWidget* mainWindow() { return g_mainWindow.data(); }

QWidget* ownerWindow() {
    // The active window comes first, so dialogs sit over whichever window is in front; the result
    // can be null when there is neither.
    if (QWidget* active = QApplication::activeWindow()) return active;
    return g_mainWindow.data();
}

namespace {

// Says the program is up when its first window shows (to a launcher that asked).
class StartNoteOnShow : public QObject {
public:
    // Reacts to the first Show of a top-level window, then removes itself so NoteStarted runs
    // once; returning false lets the event go on to its widget.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()) {
            NoteStarted();
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

void installGuiServices() {
    // Statics outlive this call, so the pointers handed to setUserInterface and installEventFilter
    // stay valid.
    static QtUserInterface ui;
    setUserInterface(&ui);
    static StartNoteOnShow startNote;
    // The start note is installed only when an application object already exists.
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(&startNote);
    installWindowOwnership();
    // Qt stacks override cursors, so each wait cursor that is set is undone by exactly one
    // restore.
    WaitCursor::setHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                         [] { QApplication::restoreOverrideCursor(); });
}

}  // namespace platform
