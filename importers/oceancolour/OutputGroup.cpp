#include "OutputGroup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace oceancolour {

std::string COutputGroup::Add(const std::string& destination) {
    auto output = std::make_unique<raster::CSafeOutput>(destination);
    if (!output->IsOpen()) return {};
    const std::string path = output->WritePath();
    m_entries.push_back(Entry{destination, std::move(output)});
    return path;
}

std::string COutputGroup::WritePathOf(const std::string& destination) const {
    for (const Entry& e : m_entries)
        if (e.destination == destination) return e.output->WritePath();
    return {};
}

bool COutputGroup::AddText(const std::string& destination, const std::string& text) {
    const std::string path = Add(destination);
    if (path.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    return !out.fail();
}

bool COutputGroup::CommitAll(std::string& failed) {
    std::vector<std::string> moved;
    for (Entry& e : m_entries) {
        if (!e.output->Commit()) {
            failed = e.destination;
            std::error_code ec;
            for (const std::string& path : moved) std::filesystem::remove(path, ec);
            AbandonAll();
            return false;
        }
        moved.push_back(e.output->FinalPath());
    }
    m_entries.clear();
    return true;
}

void COutputGroup::AbandonAll() {
    for (Entry& e : m_entries) e.output->Abandon();
    m_entries.clear();
}

}  // namespace oceancolour
