#include "FileBrowsing.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QMimeDatabase>

namespace platform {

namespace {

class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        if (info.isDir()) return icon(Folder);
        const QMimeType type = byName(info);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull()) themed = QIcon::fromTheme(type.genericIconName());
        return themed.isNull() ? icon(File) : themed;
    }

    // Folders, drives and links are told from the file system's entry, which reads
    // no content; only files would be sniffed.
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType type = byName(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeType byName(const QFileInfo& info) const {
        return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_types;
};

}  // namespace

QAbstractFileIconProvider* nameOnlyIconProvider() {
    // Made once and kept to the end: models and dialogs hold it until they go.
    static auto* provider = new NameOnlyIconProvider;
    return provider;
}

QFileSystemModel* newFileSystemModel(QObject* parent) {
    auto* model = new QFileSystemModel(parent);
    model->setIconProvider(nameOnlyIconProvider());
    return model;
}

FileDialog::FileDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {
    setOption(DontUseNativeDialog);
    setIconProvider(nameOnlyIconProvider());
}

void FileDialog::openAt(const QString& folderOrFile) {
    if (folderOrFile.isEmpty()) return;
    const QFileInfo place(folderOrFile);
    if (place.isDir()) return setDirectory(folderOrFile);
    setDirectory(place.absolutePath());
    selectFile(place.fileName());
}

}  // namespace platform
