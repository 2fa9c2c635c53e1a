#include "Messages.h"

#include <cstdio>

namespace platform {

namespace {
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

int defaultAnswer(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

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

static std::optional<std::string> runDialog(FileDialogRequest request, FileDialogKind kind) {
    request.kind = kind;
    if (!g_ui) return std::nullopt;
    auto path = g_ui->fileDialog(request);
    if (path && kind == FileDialogKind::Save) *path = appendDefaultExtension(*path, request.defaultExt);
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

std::vector<std::string> convertFilter(const std::string& filter) {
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
    if (!cur.empty()) parts.push_back(cur);
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) break;
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        out.push_back(parts[i] + " (" + patterns + ")");
    }
    return out;
}

std::string appendDefaultExtension(const std::string& path, const std::string& defaultExt) {
    if (defaultExt.empty() || path.empty()) return path;
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') != std::string::npos) return path;
    std::string ext = defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt;
    return path + "." + ext;
}

}  // namespace platform
