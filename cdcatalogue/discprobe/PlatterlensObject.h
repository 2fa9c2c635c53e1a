#pragma once
// The component's object: the file path it hands back and the call that runs the
// windows. Built over any drive list and sheet database, so that tests can give it
// their own; the library's factory gives it the system's drives and the database
// beside the library.
#include "DriveProvider.h"
#include "Platterlens.h"

#include <memory>
#include <string>

namespace discprobe {

class PlatterlensObject final : public Platterlens {
public:
    PlatterlensObject(std::unique_ptr<DriveProvider> drives, std::string databasePath);

    QString filePath() const override { return m_filePath; }
    void setFilePath(const QString& path) override { m_filePath = path; }
    bool showDialog() override;

private:
    std::unique_ptr<DriveProvider> m_drives;
    std::string m_databasePath;
    QString m_filePath;
};

}  // namespace discprobe
