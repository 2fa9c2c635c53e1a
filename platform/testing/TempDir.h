#pragma once
// A fresh folder for one test's files, removed with the object.
#include <filesystem>
#include <string>

namespace sky::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Whole content of a file, or empty when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// A file or folder of the source tree (schemas and data the fixtures are built from).
std::string sourcePath(const std::string& relative);

}  // namespace sky::testing
