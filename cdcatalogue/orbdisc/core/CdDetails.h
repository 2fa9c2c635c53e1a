#pragma once
// What the main window reads of a product CD (or a copy of one): the six details of
// its CD information text, the quadrant from its volume file, and the record line
// they make. Names on the CD are matched in any letter case.
#include "cdcatalogue/core/CdInfo.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbdisc {

// Which of the window's two readings of the CD information text is at work.
enum class Reading { FillDetails, AddAllRecords };

const cdcatalogue::CdInfoRules& rulesOf(Reading reading);

// Values 1 to 6 (for Text1 to Text6) as far as the reading holds them in a row; fewer
// than six when a number is missing.
std::vector<std::string> detailsOf(const cdcatalogue::CdInfoValues& values);

enum class QuadrantStatus {
    Unchanged,    // the sensor has no rule here
    Set,          // text holds the quadrant
    NoVolume,     // the volume file the rule reads is missing or not a regular file
    ShortVolume,  // it ends before the quadrant
};

struct Quadrant {
    QuadrantStatus status = QuadrantStatus::Unchanged;
    std::string text;
    std::string volumeName;  // the volume file the rule reads, for messages
};

// The quadrant rule for the sensor code (compared exactly) of the CD whose root is
// cdRoot: "PAN" takes bytes 1541-1542 of PRODUCT1/VOLUME.PAN, untrimmed; "T-3" and
// "T-4" give "NA"; "YEQ" takes byte 1542 of VOLUME.YEQ; in "Add All Records." "ZEQ"
// takes byte 1542 of its own VOLUME.ZEQ.
Quadrant readQuadrant(std::string_view sensor, const std::string& cdRoot, Reading reading);

// Text1 .. Text8 of the main window: six details, project, quadrant.
using RecordFields = std::array<std::string, 8>;
std::vector<std::string> recordLine(const RecordFields& fields);

// "Add All Records." over the sub-folders of a folder, each a copy of one CD: every
// sub-folder's own CDINFO, read afresh; sub-folders without one are passed by.
struct BatchRecord {
    std::string folder;     // the sub-folder
    std::string infoPath;   // its CDINFO
    RecordFields fields;
};

struct Batch {
    std::vector<BatchRecord> records;  // in name order of the sub-folders
    std::vector<std::string> passedBy; // sub-folders without CDINFO
    // Sub-folders that cannot give a record (CDINFO unreadable, volume missing or
    // short), each with the reason; when any, nothing is to be written.
    std::vector<std::string> problems;
};

Batch readBatch(const std::string& folder, const std::string& project);

}  // namespace orbdisc
