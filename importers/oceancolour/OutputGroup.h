#pragma once
// Files of one run that appear together or not at all. Each is written to a
// temporary file beside its destination (raster::CSafeOutput); CommitAll moves them
// into place once the whole run has succeeded. A group destroyed without CommitAll
// leaves no file behind and every destination as it was.
#include "raster/core/SafeReplace.h"

#include <memory>
#include <string>
#include <vector>

namespace oceancolour {

class COutputGroup {
public:
    // The path to write `destination` at, or empty when its folder is not writable.
    std::string Add(const std::string& destination);
    // The write path of a destination already added, or empty.
    std::string WritePathOf(const std::string& destination) const;
    // Writes a whole text file for `destination`; false when it cannot be written.
    bool AddText(const std::string& destination, const std::string& text);
    // Moves every file into place, all or none. When one cannot be moved, every
    // destination is as it was before (an earlier file put back byte for byte, a name
    // that was free freed again), `failed` names the destination; false.
    bool CommitAll(std::string& failed);
    void AbandonAll();
    // The system's reason why the last Add, AddText or CommitAll failed.
    const std::string& Error() const { return m_error; }

private:
    struct Entry {
        std::string destination;
        std::unique_ptr<raster::CSafeOutput> output;
    };
    std::vector<Entry> m_entries;
    std::string m_error;
};

}  // namespace oceancolour
