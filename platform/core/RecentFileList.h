#pragma once
// The recent-file list of a program's File menu: the last files opened, newest
// first, kept in the application profile between runs.
#include <string>
#include <vector>

namespace platform {

class Profile;

class CRecentFileList {
public:
    explicit CRecentFileList(int size = 4, std::string section = "Recent File List",
                             std::string entryPrefix = "File");

    // Puts the path first; an entry of the same path moves up, the oldest falls off.
    void Add(const std::string& path);
    void Remove(int index);
    int GetSize() const { return m_size; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const std::string& operator[](int index) const { return m_files.at(index); }
    const std::vector<std::string>& Files() const { return m_files; }

    // Entries "File1" .. "FileN" of the section.
    void ReadList(const platform::Profile& profile);
    void WriteList(platform::Profile& profile) const;

    // Menu text of an entry: "&1 " and the path, shortened to maxLength characters
    // by leaving out folders in the middle ("/home/.../scene.tif").
    std::string GetDisplayName(int index, int maxLength = 30) const;

    static std::string AbbreviatePath(const std::string& path, int maxLength);

private:
    int m_size;
    std::string m_section;
    std::string m_entryPrefix;
    std::vector<std::string> m_files;
};

}  // namespace platform
