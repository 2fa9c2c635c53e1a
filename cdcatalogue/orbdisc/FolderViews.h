#pragma once
// The drive, folder and file lists of the cataloguing windows: the drive list holds
// the roots of the mounted volumes; the folder list shows the folders of the chosen
// drive; the file list shows the files of a folder that match a pattern.
#include <QComboBox>
#include <QListView>
#include <QStringList>
#include <QTreeView>

class QFileSystemModel;

namespace orbdisc {

// The roots of the mounted volumes that can be read, in the system's order, "/" first.
QStringList mountedRoots();

class DriveList : public QComboBox {
    Q_OBJECT
public:
    DriveList(const QStringList& roots, QWidget* parent);
    QString drive() const { return currentText(); }

signals:
    void driveChosen(const QString& root);
};

// A folder is chosen by a click, by moving to it with the keys, or by Return on it;
// each choice is kept as the program's last folder, where the list opens next time.
class FolderList : public QTreeView {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent);
    // Shows the folders of the drive, whose root is then the folder chosen.
    void setDrive(const QString& root);
    // Chooses a folder as a click would.
    void choose(const QString& path);
    // Opens the list on the last folder chosen, else on the given one; on the home
    // folder when the last one cannot be listed. Highlighted and chosen, as the folder
    // the buttons use.
    void openAt(const QString& fallback);
    QString folder() const { return m_folder; }

signals:
    void folderChosen(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void take(const QString& path);  // the folder the user put the highlight on
    void reveal(const QString& path);
    QFileSystemModel* m_model;
    QString m_folder;
    QString m_opening;  // the folder the list opens on, until the user chooses
    bool m_revealing = false;
};

class FileList : public QListView {
    Q_OBJECT
public:
    // Files whose names match the patterns, in any letter case.
    FileList(const QStringList& patterns, QWidget* parent);
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    // The names shown (once the folder has been read).
    QStringList names() const;

signals:
    // A click on a name, or Return on the one the keys moved to.
    void fileClicked(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void hideFolders();
    QFileSystemModel* m_model;
    QString m_folder;
};

}  // namespace orbdisc
