/*
 * Returns the ArchiveFolder setting unchanged when it holds text; when it is empty, returns the
 * user's application data folder, creating that folder first.
 */
#include "Settings.h"

#include "platform/core/System.h"

#include <QDir>
#include <QStandardPaths>

namespace orbdisc {

std::string archiveFolder() {
    const std::string set = platform::Profile(kProfileName).getString("Settings", "ArchiveFolder");
    if (!set.empty()) return set;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder.toStdString();
}

}  // namespace orbdisc
