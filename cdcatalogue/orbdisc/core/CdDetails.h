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

// Text1 to Text6 of a CD information text.
struct Details {
    std::vector<std::string> values;  // in order, as far as the text gives them
    std::string missing;              // the name of the first detail the text lacks
};

// The names of the six details as the CD information text writes them.
inline constexpr const char* kDetailNames[6] = {"Product Number", "Satellite ID", "Sensor",
                                                "Path-Row",       "Date of Pass", "Product Code"};

// By the names of the lines when the text names any of the six details (names
// compared by their letters and digits, in any case; the first line of a name
// counts): each value as its line gives it, an empty value empty, so that no detail
// takes another's place. A text that names none of them is read by the reading's
// numbering: values 1 to 6 as far as they go in a row.
Details detailsOf(std::string_view text, Reading reading);
Details detailsOf(const cdcatalogue::CdInfoFile& file, Reading reading);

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
// cdRoot: "PAN" takes bytes 1541-1542 of PRODUCT1/VOLUME.PAN; "T-3" and "T-4" give
// "NA"; "YEQ" takes byte 1542 of VOLUME.YEQ; in "Add All Records." "ZEQ" takes byte
// 1542 of its own VOLUME.ZEQ. The quadrant is what the volume says, without the blanks
// that pad it. A CD whose information names no sensor is taken for the sensor its
// volume file's name carries ("VOLUME.PAN": "PAN").
Quadrant readQuadrant(std::string_view sensor, const std::string& cdRoot, Reading reading);

// The sensor the name of the CD's volume file carries ("VOLUME.PAN": "PAN"), in
// capitals; empty when PRODUCT1 holds no volume file.
std::string volumeSensor(const std::string& cdRoot);

// Text1 .. Text8 of the main window: six details, project, quadrant.
using RecordFields = std::array<std::string, 8>;
std::vector<std::string> recordLine(const RecordFields& fields);

// "Add All Records." over the sub-folders of a folder, each a copy of one CD: every
// sub-folder's own CDINFO, read afresh. A sub-folder that cannot give a record is
// skipped, with the reason, and the others give theirs.
struct BatchRecord {
    std::string folder;     // the sub-folder
    std::string infoPath;   // its CDINFO
    RecordFields fields;
};

struct SkippedFolder {
    std::string folder;
    std::string reason;  // "no CDINFO", "its CDINFO cannot be read", ...
    bool operator==(const SkippedFolder&) const = default;
};

struct Batch {
    std::vector<BatchRecord> records;     // in name order of the sub-folders
    std::vector<SkippedFolder> skipped;   // in the same order
};

Batch readBatch(const std::string& folder, const std::string& project);

}  // namespace orbdisc
