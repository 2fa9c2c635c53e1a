/*
 * Implements the component over an owned drive list and database path. showDialog clears the path,
 * builds a Form7 on the stack, and copies FileImage back only after a load that succeeded.
 */
#include "PlatterlensObject.h"

#include "Form7.h"

#include <QApplication>
#include <QFile>
#include <QThread>

namespace discprobe {

PlatterlensObject::PlatterlensObject(std::unique_ptr<DriveProvider> drives, std::string databasePath)
    : m_drives(std::move(drives)), m_databasePath(std::move(databasePath)) {}

bool PlatterlensObject::showDialog() {
    m_filePath.clear();
    // The windows need the caller's QApplication, on its thread.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    Form7 form(*m_drives, m_databasePath, QApplication::activeWindow());
    if (!form.load()) return false;
    form.exec();
    // Decoded with Qt's file-name encoding.
    m_filePath = QFile::decodeName(QByteArray::fromStdString(form.FileImage));
    return true;
}

}  // namespace discprobe
