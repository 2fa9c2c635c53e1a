/*
 * Sends every message box, file or folder dialog, colour, font and input request to the installed
 * IUserInterface. Without one, a message box prints to stderr and answers its first button, and
 * every other request returns nothing. The three file dialogs share runDialog. It fills in the
 * starting folder, turns a pattern chosen in a Save box into a filter and asks again, appends the
 * default extension and records the chosen path. The filter helpers turn the callers'
 * '|'-separated filter strings into Qt name filters, each pattern in lower and upper case.
 */
#include "Messages.h"

#include "DialogFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace platform {

namespace {
// Not owned here. Null selects the fallbacks below.
IUserInterface* g_ui = nullptr;

std::string& captionStore() {
    static std::string caption = "VANTOREL";
    return caption;
}
}  // namespace

void setUserInterface(IUserInterface* ui) { g_ui = ui; }
IUserInterface* userInterface() { return g_ui; }

void setApplicationCaption(const std::string& caption) { captionStore() = caption; }
const std::string& applicationCaption() { return captionStore(); }

// Maps the button set in the low four bits to its first button: OK/Cancel gives IDOK,
// Abort/Retry/Ignore IDABORT, Yes/No and both three-button sets IDYES, Retry/Cancel IDRETRY. MB_OK
// and unknown sets give IDOK.
int defaultAnswer(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_SAVEDISCARDCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

// An empty caption takes the application's. Without a handler the line "[caption] text (detail)"
// goes to stderr, with the parentheses only when detail is non-empty, and the default answer is
// returned.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags, const std::string& detail) {
    MessageRequest request{text, caption.empty() ? applicationCaption() : caption, flags, detail};
    if (g_ui) return g_ui->messageBox(request);
    if (detail.empty()) std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), text.c_str());
    else std::fprintf(stderr, "[%s] %s (%s)\n", request.caption.c_str(), text.c_str(), detail.c_str());
    return defaultAnswer(flags);
}

int AfxMessageBox(const std::string& text, unsigned flags, const std::string& detail) {
    return MessageBox(text, applicationCaption(), flags, detail);
}

// Takes the request by value so its kind, folder and filter can be rewritten. Without a handler it
// returns nothing at once: no folder is filled in and nothing is remembered.
static std::optional<std::string> runDialog(FileDialogRequest request, FileDialogKind kind) {
    request.kind = kind;
    if (!g_ui) return std::nullopt;
    // A proposed name starting with '/' already gives its folder, so initialDir stays empty for
    // it. Otherwise an empty initialDir gets dialogStartFolder().
    const bool namedInFull = !request.initialName.empty() && request.initialName[0] == '/';
    if (request.initialDir.empty() && !namedInFull) request.initialDir = dialogStartFolder();
    auto path = g_ui->fileDialog(request);
    // A pattern typed or accepted lists files, as a filter; the user is asked again.
    while (path && kind == FileDialogKind::Save && isNamePattern(*path)) {
        request.initialName = *path;
        request = patternAsFilter(request);
        path = g_ui->fileDialog(request);
    }
    // Runs only after the loop, so a pattern never gains an extension. For example, "scan" with
    // defaultExt "tif" comes back as "scan.tif".
    if (path && kind == FileDialogKind::Save) *path = appendDefaultExtension(*path, request.defaultExt);
    if (path) rememberChosenPath(*path, kind == FileDialogKind::Folder);
    return path;
}

std::optional<std::string> GetOpenFileName(const FileDialogRequest& request) {
    return runDialog(request, FileDialogKind::Open);
}

std::optional<std::string> GetSaveFileName(const FileDialogRequest& request) {
    return runDialog(request, FileDialogKind::Save);
}

std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialDir) {
    FileDialogRequest request;
    request.title = title;
    request.initialDir = initialDir;
    return runDialog(request, FileDialogKind::Folder);
}

std::optional<COLORREF> ChooseColor(COLORREF initial, const std::string& title) {
    if (!g_ui) return std::nullopt;
    auto color = g_ui->colorDialog(ColorRequest{initial, title});
    // Keeps only the red, green and blue bytes, so a handler that sets the top byte still yields a
    // plain colour, and black stays 0.
    if (color) *color &= 0xFFFFFFu;
    return color;
}

std::optional<FontChoice> ChooseFont(const FontRequest& request) {
    if (!g_ui) return std::nullopt;
    return g_ui->fontDialog(request);
}

std::optional<std::string> InputBox(const std::string& prompt, const std::string& title, const std::string& initial) {
    if (!g_ui) return std::nullopt;
    return g_ui->inputBox(InputRequest{prompt, title.empty() ? applicationCaption() : title, initial});
}

// The patterns were written for a file system that ignores case, and "*.*" meant
// every file: here each pattern also matches its upper-case form ("*.tif", "*.TIF")
// and "*.*" becomes "*", names without a dot included.
static std::string qtPatterns(const std::string& list) {
    std::vector<std::string> patterns;
    auto add = [&patterns](const std::string& p) {
        if (!p.empty() && std::find(patterns.begin(), patterns.end(), p) == patterns.end()) patterns.push_back(p);
    };
    std::string::size_type start = 0;
    // Splits at ';', trims blanks and collects the distinct non-empty patterns in first-seen
    // order, joined by blanks. For example, "*.tif;*.*" gives "*.tif *.TIF *". The <= gives the
    // text after the last ';', or an empty list, one pass; an empty list gives "".
    while (start <= list.size()) {
        auto end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string pattern = list.substr(start, end - start);
        start = end + 1;
        pattern.erase(0, pattern.find_first_not_of(' '));
        pattern.erase(pattern.find_last_not_of(' ') + 1);
        if (pattern == "*.*") {
            add("*");
            continue;
        }
        std::string lower = pattern, upper = pattern;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        add(lower);
        add(upper);
    }
    std::string joined;
    for (const auto& p : patterns) joined += (joined.empty() ? "" : " ") + p;
    return joined;
}

// The '|'-separated parts of a filter as the callers write it: text, pattern, text ...
static std::vector<std::string> filterParts(const std::string& filter) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A trailing empty part is dropped, but the empty part inside the final "||" is kept. So
    // "a|b||" gives "a", "b", "", and the callers stop at that empty text.
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::vector<std::string> convertFilter(const std::string& filter) {
    const std::vector<std::string> parts = filterParts(filter);
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;  // "||" ends the list, whatever follows
        out.push_back(parts[i] + " (" + qtPatterns(parts[i + 1]) + ")");
    }
    return out;
}

static std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isNamePattern(const std::string& path) {
    return fileNameOf(path).find_first_of("*?") != std::string::npos;
}

FileDialogRequest patternAsFilter(FileDialogRequest request) {
    if (!isNamePattern(request.initialName)) return request;
    const std::string pattern = fileNameOf(request.initialName);
    const std::string folder = request.initialName.substr(0, request.initialName.size() - pattern.size());
    if (!folder.empty()) request.initialDir = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    // The caller's filters follow, without one of the same pattern.
    const std::vector<std::string> parts = filterParts(request.filter);
    std::string filter = "(" + pattern + ")|" + pattern + "|";
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        if (parts[i + 1] != pattern) filter += parts[i] + "|" + parts[i + 1] + "|";
    request.filter = filter;
    // The pattern never stays in the name box. patternName replaces it, unless patternName is
    // itself a pattern.
    request.initialName = isNamePattern(request.patternName) ? std::string() : request.patternName;
    return request;
}

std::string appendDefaultExtension(const std::string& path, const std::string& defaultExt) {
    if (defaultExt.empty() || path.empty()) return path;
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Any dot in the file name counts as an extension, a leading one included, so ".hidden" is
    // returned unchanged. Dots in folder names are not looked at.
    if (name.find('.') != std::string::npos) return path;
    std::string ext = defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt;
    return path + "." + ext;
}

std::vector<std::string> openDialogFilters(const std::string& filter) {
    std::vector<std::string> filters = convertFilter(filter);
    // A Qt filter's patterns are the blank-separated words of its last parentheses.
    const bool everyFile = std::any_of(filters.begin(), filters.end(), [](const std::string& f) {
        const auto open = f.rfind('(');
        // For "All (*)" the words are "*", which is found as " * ". A filter without '(' has no
        // words.
        std::string words = open == std::string::npos ? std::string() : f.substr(open + 1);
        if (!words.empty()) words.pop_back();
        return (" " + words + " ").find(" * ") != std::string::npos;
    });
    if (!everyFile) filters.push_back("All Files (*)");
    return filters;
}

}  // namespace platform
