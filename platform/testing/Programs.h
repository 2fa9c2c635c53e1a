#pragma once
// Runs a program of the peer tools (GDAL, PROJ, Python, GRASS) for a cross-check:
// its standard output, or nothing when it is not installed or fails.
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace fixture {

// With home set, the program runs with that folder as its HOME (its settings land there).
inline std::optional<std::string> RunProgram(const std::string& program, const std::vector<std::string>& args,
                                             const std::string& input = {}, std::string* errors = nullptr,
                                             const std::string& home = {}) {
    const QString exe = program.find('/') != std::string::npos
                            ? QString::fromStdString(program)
                            : QStandardPaths::findExecutable(QString::fromStdString(program));
    if (exe.isEmpty()) return std::nullopt;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcess p;
    if (!home.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home));
        p.setProcessEnvironment(env);
    }
    p.start(exe, list);
    if (!p.waitForStarted(10000)) return std::nullopt;
    if (!input.empty()) p.write(input.data(), qint64(input.size()));
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(120000);
    if (errors) *errors = p.readAllStandardError().toStdString();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

inline bool HaveProgram(const std::string& program) {
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

}  // namespace fixture
