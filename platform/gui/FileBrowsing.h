#pragma once
// Every file dialog, folder tree and file list of the suite comes from here: they
// show files by their names alone and never open a file to show it. Qt's own file
// model guesses a file's type from its first bytes, on the user-interface thread,
// and some files never answer a read (/proc/kmsg as root, devices, dead mounts): the
// program would freeze for good on merely listing their folder.
//
//     auto* model = platform::newFileSystemModel(this);   // a folder tree
//     platform::FileDialog dialog(owner, "Open");         // a Qt file dialog
#include <QFileDialog>

class QAbstractFileIconProvider;
class QFileSystemModel;

namespace platform {

// Icons and type texts from the file's name (and whether it is a folder) only. One
// for the program; models and dialogs do not own it.
QAbstractFileIconProvider* nameOnlyIconProvider();

// A file model (for trees, lists and completers) that types its files by name.
QFileSystemModel* newFileSystemModel(QObject* parent);

// Qt's file dialog, never the desktop's, typing its files by name (its list, its
// folder box and its name completer share one model). It takes its folder and file
// only once it types by name: open() or setDirectory() and selectFile().
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, const QString& caption);
    // Opens in a folder, or in the folder of a file, which is then proposed.
    void openAt(const QString& folderOrFile);
};

}  // namespace platform
