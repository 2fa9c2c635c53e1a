#pragma once
// The one road by which every module of the suite shows a message box, asks for
// a file or folder name, or lets the user pick a colour or a font. Core code calls
// these functions; the GUI installs handlers backed by Qt dialogs, tests install
// scripted ones (sky::testing::ScriptedUi).
#include "platform/core/Geometry.h"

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
    // Save / Discard / Cancel before work is dropped: answers IDYES, IDNO, IDCANCEL.
    MB_SAVEDISCARDCANCEL = 0x7,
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
    // Shown beneath the text: which file and why, where the text names neither.
    std::string detail;
};

enum class FileDialogKind { Open, Save, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;        // window title; empty gives the default ("Open", "Save As")
    std::string filter;       // "(*.tif)|*.tif|(*.mrz)|*.mrz||" as the callers write it
    std::string defaultExt;   // appended (after a dot) to a name chosen without extension
    std::string initialName;  // file name proposed in the dialog, in initialDir unless a full path
    std::string initialDir;   // empty: where DialogFolders.h says (the document's folder ...)
    // Save: the caller asks itself before it replaces an existing file (after the
    // default extension is appended), so the dialog does not ask as well.
    bool callerConfirmsOverwrite = false;
    // Save: what the name box shows when initialName is a pattern (see patternAsFilter);
    // empty leaves it empty. Callers may give the document's name here.
    std::string patternName;
};

// The colour picker's question: the colour it opens on (callers pass 0, black,
// when they give none) and its title.
struct ColorRequest {
    COLORREF initial = 0;
    std::string title;
};

// A font as the font picker shows and returns it. Callers read what they need:
// the vector labels take face, weight, italic and underline only.
struct FontChoice {
    std::string faceName;  // empty: the platform's default face
    int pointSize = 0;     // whole points; 0 = the platform's default size
    int weight = 400;      // 100..900 as the classic font weights: 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontChoice&) const = default;
};

struct FontRequest {
    FontChoice initial;
    std::string title;
};

// A one-line text asked for with a prompt, as an input box does.
struct InputRequest {
    std::string prompt;
    std::string title;    // empty gives the application's name
    std::string initial;  // the text the box opens with
};

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    virtual int messageBox(const MessageRequest& request) = 0;
    // The chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
    // The chosen colour, or nothing when the user cancels. The default cancels.
    virtual std::optional<COLORREF> colorDialog(const ColorRequest&) { return std::nullopt; }
    // The chosen font, or nothing when the user cancels. The default cancels.
    virtual std::optional<FontChoice> fontDialog(const FontRequest&) { return std::nullopt; }
    // The text typed (possibly empty), or nothing when the user cancels. The default cancels.
    virtual std::optional<std::string> inputBox(const InputRequest&) { return std::nullopt; }
};

// Installs the handler that answers every message box and dialog; null restores the
// fallback, which writes the text to stderr and answers the default button.
void setUserInterface(IUserInterface* ui);
IUserInterface* userInterface();

// The application name used as caption when a caller gives none.
void setApplicationCaption(const std::string& caption);
const std::string& applicationCaption();

// detail (may be empty) stands beneath the text, which stays as the caller has it.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK,
               const std::string& detail = {});
// Caption: the application's name.
int AfxMessageBox(const std::string& text, unsigned flags = MB_OK, const std::string& detail = {});

std::optional<std::string> GetOpenFileName(const FileDialogRequest& request);
std::optional<std::string> GetSaveFileName(const FileDialogRequest& request);
std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialDir = {});

// The colour picker: the chosen colour, or nothing on Cancel (and when no user
// interface is installed). A chosen black is 0, so callers that treat 0 as
// "nothing chosen" keep doing so.
std::optional<COLORREF> ChooseColor(COLORREF initial = 0, const std::string& title = {});
// The font picker: the chosen font, or nothing on Cancel or without a user interface.
std::optional<FontChoice> ChooseFont(const FontRequest& request = {});

// The input box: the text typed, which may be empty, or nothing on Cancel (and when
// no user interface is installed).
std::optional<std::string> InputBox(const std::string& prompt, const std::string& title = {},
                                    const std::string& initial = {});

// The answer a box gives without a user: its first button.
int defaultAnswer(unsigned flags);

// "(*.tif)|*.tif|(*.mrz)|*.mrz||" -> {"(*.tif) (*.tif *.TIF)", "(*.mrz) (*.mrz *.MRZ)"}: name
// filters for Qt that ignore case as the callers expect; "*.*", every file, becomes "*".
std::vector<std::string> convertFilter(const std::string& filter);
// The filters an Open dialog offers: the caller's, then "All Files (*)" unless one of
// them already takes every file.
std::vector<std::string> openDialogFilters(const std::string& filter);
// A file name holding * or ? is a pattern, as the classic file dialogs take it: it
// lists the files it matches and names no file to write.
bool isNamePattern(const std::string& path);
// A Save request whose proposed name (initialName, or a chosen path) is a pattern:
// the pattern becomes the first filter, its folder the starting folder, and the name
// box shows patternName. Any other request comes back unchanged. The Save road applies
// it to a chosen pattern and asks again, so no caller is handed one to write.
FileDialogRequest patternAsFilter(FileDialogRequest request);
// Appends "." + defaultExt to a path whose file name has no extension.
std::string appendDefaultExtension(const std::string& path, const std::string& defaultExt);

}  // namespace platform
