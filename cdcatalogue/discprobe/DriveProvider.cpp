/*
 * Builds the drive list from Qt's mounted volumes. Each ready volume that looks like an optical
 * disc gives its root, ending in "/", and the folder choice is appended last, so the list is never
 * empty.
 */
#include "DriveProvider.h"

#include <QStorageInfo>

namespace discprobe {

namespace {

bool isOpticalDisc(const QStorageInfo& volume) {
    if (!volume.isValid() || !volume.isReady()) return false;
    const QByteArray type = volume.fileSystemType().toLower();
    // A volume counts when its device name or its file system type matches. The type is lowercased
    // first, so "ISO9660" matches too.
    return volume.device().startsWith("/dev/sr") || type == "iso9660" || type == "udf";
}

QString withSlash(QString root) {
    if (!root.endsWith('/')) root += '/';
    return root;
}

}  // namespace

QString chooseFolderText() {
    return QStringLiteral("Choose folder\u2026");
}

std::vector<DriveEntry> SystemDriveProvider::drives() const {
    std::vector<DriveEntry> entries;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (isOpticalDisc(volume)) entries.push_back({withSlash(volume.rootPath()), false});
    entries.push_back({chooseFolderText(), true});
    return entries;
}

}  // namespace discprobe
