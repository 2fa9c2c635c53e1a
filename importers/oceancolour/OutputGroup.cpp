/*
 * Collects the outputs of one run as CSafeOutput temporaries, keyed by their destination. Add and
 * AddText register files; WritePathOf looks up where a destination is being written, so the runs
 * can read back a file before it is committed. CommitAll moves everything together, and AbandonAll
 * drops everything. Both leave the group empty.
 */
#include "OutputGroup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace oceancolour {

std::string COutputGroup::Add(const std::string& destination) {
    // A CSafeOutput that fails to open is never stored, and its error becomes the group's error.
    auto output = std::make_unique<raster::CSafeOutput>(destination);
    if (!output->IsOpen()) {
        m_error = output->Error();
        return {};
    }
    const std::string path = output->WritePath();
    m_entries.push_back(Entry{destination, std::move(output)});
    return path;
}

std::string COutputGroup::WritePathOf(const std::string& destination) const {
    // The first entry with a matching destination wins. A destination added twice resolves to its
    // first write path.
    for (const Entry& e : m_entries)
        if (e.destination == destination) return e.output->WritePath();
    return {};
}

bool COutputGroup::AddText(const std::string& destination, const std::string& text) {
    const std::string path = Add(destination);
    if (path.empty()) return false;
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    // close() flushes, so checking fail() after it also catches errors that only show up on the
    // final write.
    if (!out.fail()) return true;
    m_error = errno ? std::strerror(errno) : "the file could not be written";
    return false;
}

bool COutputGroup::CommitAll(std::string& failed) {
    std::vector<raster::CSafeOutput*> outputs;
    for (Entry& e : m_entries) outputs.push_back(e.output.get());
    // All or none: a move that fails puts back the earlier files the others replaced.
    const bool committed = raster::CSafeOutput::CommitTogether(outputs);
    for (const Entry& e : m_entries)
        if (!committed && !e.output->Error().empty()) {
            failed = e.destination;
            m_error = e.output->Error();
            break;
        }
    m_entries.clear();
    return committed;
}

void COutputGroup::AbandonAll() {
    for (Entry& e : m_entries) e.output->Abandon();
    m_entries.clear();
}

}  // namespace oceancolour
