#pragma once
// The chip library: a folder holding the index "master_gcpl.dat" and the chips in
// its sub-folder "Image_Chips". A query keeps every chip whose geographic position
// lies inside the scene outline and whose predicted scene position leaves 64 pixels
// on every side.
#include "platform/core/Geometry.h"
#include "tools/alignor/core/PolyModel.h"
#include "tools/tilefit/core/Candidates.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilefit {

constexpr int kChipHalf = 64;
constexpr const char* kChipIndexName = "master_gcpl.dat";
constexpr const char* kChipFolderName = "Image_Chips";

// A chip name that stays inside Image_Chips: not empty, no '/', '\' or "..".
bool IsPlainChipName(std::string_view name);

struct ChipQuery {
    std::vector<Candidate> candidates;
    int refusedNames = 0;   // records whose chip names would leave Image_Chips
    int unreadLines = 0;    // lines that are not eight numbers and a name
};

// The query over the index's text. Records are "f1 f2 f3 f4 f5 f6 f7 f8 name" a line:
// f1, f2 the geographic x and y, f3, f4 the map coordinates of the table.
ChipQuery QueryChips(std::string_view indexText, const std::string& libraryFolder, const alignor::PolyModel& leaderModel,
                     const platform::Ring& outline, int pixels, int lines);

// The index of the library folder; nothing when it cannot be read.
std::optional<std::string> ReadChipIndex(const std::string& libraryFolder);
// Where that index lies, and why it cannot be read (empty when it can).
std::string ChipIndexPath(const std::string& libraryFolder);
std::string ChipIndexProblem(const std::string& libraryFolder);

// The message after a query that skipped records; empty when none was skipped.
std::string SkippedRecordsText(const ChipQuery& query);

}  // namespace tilefit
