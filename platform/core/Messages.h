#pragma once
// The one road by which every module of the suite shows a message box or asks
// for a file or folder name. Core code calls these functions; the GUI installs
// handlers backed by Qt dialogs, tests install scripted ones.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Button sets and icons, combined with | as the callers' texts specify them.
enum MessageFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
};
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONMASK = 0xF0;

// Answers of a message box.
enum MessageResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

struct MessageRequest {
    std::string text;
    std::string caption;
    unsigned flags = MB_OK;
};

enum class FileDialogKind { Open, Save, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;        // window title; empty gives the default ("Open", "Save As")
    std::string filter;       // "(*.tif)|*.tif|(*.mrz)|*.mrz||" as the callers write it
    std::string defaultExt;   // appended (after a dot) to a name chosen without extension
    std::string initialName;  // file name proposed in the dialog
    std::string initialDir;
    // Save: the caller asks itself before it replaces an existing file (after the
    // default extension is appended), so the dialog does not ask as well.
    bool callerConfirmsOverwrite = false;
};

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    virtual int messageBox(const MessageRequest& request) = 0;
    // The chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
};

// Installs the handler that answers every message box and dialog; null restores the
// fallback, which writes the text to stderr and answers the default button.
void setUserInterface(IUserInterface* ui);
IUserInterface* userInterface();

// The application name used as caption when a caller gives none.
void setApplicationCaption(const std::string& caption);
const std::string& applicationCaption();

int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
// Caption: the application's name.
int AfxMessageBox(const std::string& text, unsigned flags = MB_OK);

std::optional<std::string> GetOpenFileName(const FileDialogRequest& request);
std::optional<std::string> GetSaveFileName(const FileDialogRequest& request);
std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialDir = {});

// The answer a box gives without a user: its first button.
int defaultAnswer(unsigned flags);

// "(*.tif)|*.tif|(*.mrz)|*.mrz||" -> {"(*.tif) (*.tif)", "(*.mrz) (*.mrz)"}: name filters for Qt.
std::vector<std::string> convertFilter(const std::string& filter);
// Appends "." + defaultExt to a path whose file name has no extension.
std::string appendDefaultExtension(const std::string& path, const std::string& defaultExt);

}  // namespace platform
