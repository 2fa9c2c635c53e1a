/*
 * Chooses where dialogs start and remembers where the user went. dialogStartFolder tries the
 * folder of the document reported by the registered source, then the folder stored in the settings
 * under the application's name. rememberChosenPath writes that setting, and every read checks it
 * again with canListFolder.
 */
#include "DialogFolders.h"

#include "System.h"

#include <QCoreApplication>

#include <dirent.h>

#include <filesystem>

namespace platform {

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kKey = "Last Folder";

DocumentPathSource& sourceStore() {
    // Function-local static, created on first use.
    static DocumentPathSource source;
    return source;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    // The error_code overload returns false for an unreadable path instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// Settings belong to the running program; without an application object there is
// nowhere to keep them.
std::string applicationName() {
    // With no application object the name is empty, and both reading and writing the setting are
    // skipped.
    if (!QCoreApplication::instance()) return {};
    return QCoreApplication::applicationName().toStdString();
}

}  // namespace

void setDocumentPathSource(DocumentPathSource source) { sourceStore() = std::move(source); }

std::string documentInHand() { return sourceStore() ? sourceStore()() : std::string(); }

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    // "/a.tif" gives "/", "a.tif" gives empty, and "/a/b/c.tif" gives "/a/b".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool canListFolder(const std::string& folder) {
    // opendir fails for a missing, unreadable or non-folder path.
    DIR* entries = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!entries) return false;
    closedir(entries);
    return true;
}

std::string rememberedFolder() {
    const std::string app = applicationName();
    if (app.empty()) return {};
    const std::string folder = Profile(app).getString(kSection, kKey);
    return canListFolder(folder) ? folder : std::string();
}

void rememberChosenPath(const std::string& path, bool chosenFolder) {
    const std::string app = applicationName();
    const std::string folder = chosenFolder ? path : folderOf(path);
    // Only an existing folder is stored, so a chosen file whose folder is gone changes nothing.
    if (app.empty() || !isFolder(folder)) return;
    Profile(app).setString(kSection, kKey, folder);
}

std::string dialogStartFolder() {
    std::string document = documentInHand();
    // A document named on the command line may be relative to where the program started.
    std::error_code ec;
    // On failure absolute returns an empty path, which folderOf turns into empty, so the
    // remembered folder is used.
    if (!document.empty() && document[0] != '/') document = std::filesystem::absolute(document, ec).string();
    const std::string documentFolder = folderOf(document);
    if (isFolder(documentFolder)) return documentFolder;
    return rememberedFolder();
}

}  // namespace platform
