#include "FolderViews.h"

#include "Settings.h"

#include "platform/core/DialogFolders.h"
#include "platform/core/System.h"
#include "platform/gui/FileBrowsing.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace orbdisc {

QStringList mountedRoots() {
    QStringList roots{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
    return roots;
}

DriveList::DriveList(const QStringList& roots, QWidget* parent) : QComboBox(parent) {
    addItems(roots);
    connect(this, &QComboBox::textActivated, this, &DriveList::driveChosen);
}

FolderList::FolderList(QWidget* parent) : QTreeView(parent), m_model(platform::newFileSystemModel(this)) {
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setReadOnly(true);
    setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column) hideColumn(column);
    header()->hide();
    // Long names stay readable: the column is as wide as its names, scrolled sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setIndentation(12);
    setTextElideMode(Qt::ElideNone);
    // A click or a key takes the folder where the user put the highlight; the list is
    // not scrolled under the mouse, so the highlight stays on the folder taken.
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) { take(m_model->filePath(index)); });
    // The folders on the way to the opening folder are read in the background: it is
    // brought into view again as they come.
    // The model sorts a folder's rows a moment after they came, which moves them: the
    // opening folder is brought back into view after that too.
    const auto revealLater = [this] {
        if (!m_opening.isEmpty()) QTimer::singleShot(0, this, [this] {
                if (!m_opening.isEmpty()) reveal(m_opening);
            });
    };
    connect(m_model, &QFileSystemModel::directoryLoaded, this, revealLater);
    connect(m_model, &QFileSystemModel::layoutChanged, this, revealLater);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!m_revealing && index.isValid() && m_model->filePath(index) != m_folder) take(m_model->filePath(index));
    });
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        choose(m_model->filePath(currentIndex()));
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FolderList::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    if (!m_opening.isEmpty()) QTimer::singleShot(0, this, [this] {
            if (!m_opening.isEmpty()) reveal(m_opening);
        });
}

void FolderList::reveal(const QString& path) {
    const QModelIndex index = m_model->index(path);
    if (!index.isValid()) return;
    m_revealing = true;
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    expand(index);
    // Sideways, the folder's name and its parent's start in view.
    QScrollBar* across = horizontalScrollBar();
    across->setValue(std::max(0, across->value() + visualRect(index).left() - 2 * indentation()));
    m_revealing = false;
}

void FolderList::openAt(const QString& fallback) {
    const QString last = QString::fromStdString(platform::Profile(kProfileName).getString("Settings", "LastFolder"));
    // A folder that cannot be listed now (gone, unreadable) is not entered.
    if (last.isEmpty()) m_opening = fallback;
    else m_opening = platform::canListFolder(last.toStdString()) ? last : QDir::homePath();
    // The folder highlighted is the folder the buttons use.
    m_folder = m_opening;
    reveal(m_opening);
    emit folderChosen(m_folder);
}

void FolderList::setDrive(const QString& root) {
    setRootIndex(m_model->setRootPath(root));
    m_folder = root;
    emit folderChosen(root);
}

void FolderList::take(const QString& path) {
    m_opening.clear();
    m_folder = path;
    platform::Profile(kProfileName).setString("Settings", "LastFolder", path.toStdString());
    emit folderChosen(path);
}

void FolderList::choose(const QString& path) {
    take(path);
    reveal(path);
}

FileList::FileList(const QStringList& patterns, QWidget* parent)
    : QListView(parent), m_model(platform::newFileSystemModel(this)) {
    // The model keeps the folders (the names' patterns do not apply to them): a folder
    // that the model leaves out loses its index once its parent has been read, and the
    // list would fall back to the file system's top. The list hides them.
    m_model->setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);  // names in any case
    m_model->setNameFilters(patterns);
    m_model->setNameFilterDisables(false);
    m_model->setReadOnly(true);
    setModel(m_model);
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit fileClicked(m_model->fileName(index)); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (parent == rootIndex()) hideFolders();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &FileList::hideFolders);
}

void FileList::hideFolders() {
    const QModelIndex root = rootIndex();
    for (int row = 0; row < m_model->rowCount(root); ++row)
        setRowHidden(row, m_model->isDir(m_model->index(row, 0, root)));
}

void FileList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit fileClicked(m_model->fileName(currentIndex()));
        return;
    }
    QListView::keyPressEvent(event);
}

void FileList::setFolder(const QString& folder) {
    m_folder = folder;
    setRootIndex(m_model->setRootPath(folder));
    hideFolders();
}

QStringList FileList::names() const {
    QStringList shown;
    const QModelIndex root = rootIndex();
    for (int row = 0; row < m_model->rowCount(root); ++row) {
        const QModelIndex index = m_model->index(row, 0, root);
        if (!m_model->isDir(index)) shown << m_model->fileName(index);
    }
    return shown;
}

}  // namespace orbdisc
