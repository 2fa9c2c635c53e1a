/*
 * Keeps recent paths newest first, without duplicates and at most m_size of them. Reads and writes
 * them as numbered profile entries, and turns an entry into menu text.
 */
#include "platform/core/RecentFileList.h"

#include "platform/core/System.h"

#include <algorithm>

namespace platform {

// A size below one becomes one.
CRecentFileList::CRecentFileList(int size, std::string section, std::string entryPrefix)
    : m_size(std::max(size, 1)), m_section(std::move(section)), m_entryPrefix(std::move(entryPrefix)) {}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) return;
    // Removing an equal entry first moves a reopened file to the top instead of listing it twice.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_size) m_files.resize(m_size);
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < GetCount()) m_files.erase(m_files.begin() + index);
}

void CRecentFileList::ReadList(const platform::Profile& profile) {
    m_files.clear();
    for (int i = 1; i <= m_size; ++i) {
        // Only entries 1 to m_size are read. Empty and repeated values are skipped, so the list
        // can come back shorter than the profile.
        std::string path = profile.getString(m_section, m_entryPrefix + std::to_string(i));
        if (!path.empty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList(platform::Profile& profile) const {
    for (int i = 1; i <= m_size; ++i) {
        // Slots past the count are written empty, which clears entries left over from a longer
        // list.
        const std::string value = i <= GetCount() ? m_files[i - 1] : std::string();
        profile.setString(m_section, m_entryPrefix + std::to_string(i), value);
    }
}

std::string CRecentFileList::AbbreviatePath(const std::string& path, int maxLength) {
    if (static_cast<int>(path.size()) <= maxLength) return path;
    const auto nameStart = path.find_last_of('/');
    if (nameStart == std::string::npos) return path;
    // Keep the first folder, then as many trailing parts as fit after "/...".
    const auto firstEnd = path.find('/', path[0] == '/' ? 1 : 0);
    const std::string head = path.substr(0, firstEnd) + "/...";
    std::string tail = path.substr(nameStart);
    auto cut = nameStart;
    while (cut > firstEnd) {
        const auto prev = path.find_last_of('/', cut - 1);
        if (prev == std::string::npos || prev <= firstEnd) break;
        const std::string longer = path.substr(prev);
        if (static_cast<int>(head.size() + longer.size()) > maxLength) break;
        tail = longer;
        cut = prev;
    }
    if (static_cast<int>(head.size() + tail.size()) > maxLength) return tail.substr(1);
    return head + tail;
}

std::string CRecentFileList::GetDisplayName(int index, int maxLength) const {
    if (index < 0 || index >= GetCount()) return {};
    std::string name = AbbreviatePath(m_files[index], maxLength);
    // A "&" of the path must not become a menu mnemonic.
    std::string escaped;
    for (char c : name) {
        if (c == '&') escaped += '&';
        escaped += c;
    }
    return "&" + std::to_string(index + 1) + " " + escaped;
}

}  // namespace platform
