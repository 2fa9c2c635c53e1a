#pragma once
// The entries of the drive list: the roots of the mounted optical discs, and an entry
// that lets the user choose a folder holding a copy of a CD instead.
#include <QString>

#include <vector>

namespace discprobe {

struct DriveEntry {
    QString text;               // as the list shows it: a root ending in "/", or the folder choice
    bool choosesFolder = false;  // the root is asked for with the folder picker
};

class DriveProvider {
public:
    virtual ~DriveProvider() = default;
    virtual std::vector<DriveEntry> drives() const = 0;
};

// The folder choice's text in the list.
QString chooseFolderText();

// The mounted optical discs (devices /dev/sr*, or the file systems iso9660 and udf),
// in the system's order, then the folder choice.
class SystemDriveProvider : public DriveProvider {
public:
    std::vector<DriveEntry> drives() const override;
};

}  // namespace discprobe
