#pragma once
// Where the file and folder dialogs open. A caller that names a folder gets it;
// otherwise a dialog opens in the folder of the document in hand, else in the folder
// the user last chose in this program (kept in the program's settings, so the next
// run starts there too). A file name proposed without a folder is proposed in that
// folder, beside the document. The dialog road (GetOpenFileName, GetSaveFileName,
// BrowseForFolder) applies this itself: programs only say which document is in hand.
//
//     platform::setDocumentPathSource([this] { return ActiveDocumentPath(); });
//     ...
//     platform::setDocumentPathSource(nullptr);  // when the main window goes
#include <functional>
#include <string>

namespace platform {

// The path of the file the user works on, or empty: multi-document programs answer
// with the active document, dialog programs with the file they were given.
using DocumentPathSource = std::function<std::string()>;
void setDocumentPathSource(DocumentPathSource source);
std::string documentInHand();

// The folder last chosen in a dialog of this program, or empty when none was chosen
// or it cannot be listed now. Kept under the application's name (QCoreApplication),
// so every program has its own.
std::string rememberedFolder();
// Remembers the folder that holds a chosen file, or a chosen folder itself.
void rememberChosenPath(const std::string& path, bool isFolder);

// The folder a dialog that names none starts in: the document's folder when it
// exists, else the remembered folder; empty when neither (the dialog's default).
std::string dialogStartFolder();

// Whether a folder's entries can be read now. A folder kept from an earlier run that
// cannot (gone, unreadable, no folder any more) is not opened at start.
bool canListFolder(const std::string& folder);

// The folder that holds a path ("/a/b/c.tif" -> "/a/b"), empty for a bare name.
std::string folderOf(const std::string& path);

}  // namespace platform
