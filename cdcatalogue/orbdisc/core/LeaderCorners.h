#pragma once
// The scene's centre and four corners as Form2 reads them from a leader file: eight
// 16-character decimal-degree fields at offsets from the record base (6120 for most
// sensors, 3960 for "LEADER.T2A" and "LEADER.T2B"), shown "###.##" and as degrees,
// minutes and seconds; the centre shown "###.##", read from all but "LEADER.T2A".
#include "cdcatalogue/core/HeaderFields.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbdisc {

enum class LeaderKind {
    Base6120,  // LEADER.T-3, .YEQ, .ZEQ, .PAN, .T-4
    T2A,       // base 3960, no centre
    T2B,       // base 3960, centre first
};

// The kind of a leader by its name, in any letter case; nothing for other names.
std::optional<LeaderKind> leaderKind(std::string_view name);
int recordBase(LeaderKind kind);
// The seven names, as a message lists them.
std::string leaderNames();

// The corner fields: control Text1..Text8 with its DMS control Text9..Text16.
std::span<const cdcatalogue::HeaderField> cornerFields(LeaderKind kind);
// The centre latitude and longitude fields (Text21, Text22); empty for T2A.
std::span<const cdcatalogue::HeaderField> centreFields(LeaderKind kind);

enum class LeaderStatus {
    Ok,
    NotOpened,   // missing, unreadable or not a regular file
    TooShort,    // ends before the last field
    NotANumber,  // a corner that is not a number
};

struct LeaderReading {
    LeaderStatus status = LeaderStatus::NotOpened;
    // What Form2 shows, in the order it is shown: the centre (T2B), the eight corners
    // each followed by its DMS text, the centre (the 6120 layout).
    std::vector<cdcatalogue::ShownText> shown;
    int lastPosition = 0;  // the last byte the kind reads
};

// Reads the whole set or nothing: on any failure shown is empty.
LeaderReading readLeaderCorners(std::string_view file, LeaderKind kind);
LeaderReading readLeaderFile(const std::string& path, LeaderKind kind);

}  // namespace orbdisc
