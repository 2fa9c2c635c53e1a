/*
 * Maps the seven leader names to three field layouts and reads a layout's corner and centre fields
 * from a leader's bytes into the texts Form2 shows. Every field is 16 characters, placed by an
 * offset from the kind's record base. readLeaderFile asks only for the bytes up to the last field
 * and hands them to readLeaderCorners, which checks the length before it reads any field.
 */
#include "LeaderCorners.h"

#include "cdcatalogue/core/CdFiles.h"
#include "cdcatalogue/core/DegreeText.h"

#include <algorithm>
#include <array>

namespace orbdisc {

namespace {

using cdcatalogue::FieldKind;
using cdcatalogue::HeaderField;

// A 16-character field with both ends included: at(6120, 149) spans 6269 to 6284.
constexpr cdcatalogue::FixedField at(int base, int offset) {
    return {base + offset, base + offset + 15};
}

// Pairs the i-th decimal control Text1..Text8 with its DMS control Text9..Text16, so the corner
// reader fills both from one field.
constexpr std::array<HeaderField, 8> cornersAt(int base, const std::array<int, 8>& offsets) {
    constexpr const char* decimal[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8"};
    constexpr const char* dms[] = {"Text9", "Text10", "Text11", "Text12", "Text13", "Text14", "Text15", "Text16"};
    std::array<HeaderField, 8> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = {decimal[i], at(base, offsets[i]), FieldKind::Corner, dms[i]};
    return fields;
}

// Both layouts keep the top-left pair at 149 and 165. The other pairs step by 48 here and by 64 in
// the 3960 layout, which T2A and T2B share.
constexpr auto k6120Corners = cornersAt(6120, {149, 165, 197, 213, 245, 261, 293, 309});
constexpr auto k3960Corners = cornersAt(3960, {149, 165, 213, 229, 277, 293, 341, 357});
constexpr std::array<HeaderField, 2> k6120Centre = {{{"Text21", at(6120, 101)}, {"Text22", at(6120, 117)}}};
constexpr std::array<HeaderField, 2> kT2bCentre = {{{"Text21", at(3960, 85)}, {"Text22", at(3960, 101)}}};

struct Name {
    const char* name;
    LeaderKind kind;
};

constexpr Name kNames[] = {
    {"LEADER.T-3", LeaderKind::Base6120}, {"LEADER.YEQ", LeaderKind::Base6120}, {"LEADER.ZEQ", LeaderKind::Base6120},
    {"LEADER.PAN", LeaderKind::Base6120}, {"LEADER.T-4", LeaderKind::Base6120}, {"LEADER.T2A", LeaderKind::T2A},
    {"LEADER.T2B", LeaderKind::T2B},
};

// The highest last byte of the fields, or 0 for an empty set such as T2A's centre. For the 6120
// layout that is 6120 + 309 + 15 = 6444.
int lastOf(std::span<const HeaderField> fields) {
    int last = 0;
    for (const auto& f : fields) last = std::max(last, f.at.last);
    return last;
}

// The centre as "###.##"; text that is no number stands as it is.
void showCentre(std::string_view file, std::span<const HeaderField> fields, std::vector<cdcatalogue::ShownText>& shown) {
    // The field bytes are dereferenced without a check, so callers must first make sure the file
    // reaches the last field, as readLeaderCorners does.
    for (const auto& f : fields) shown.push_back({f.control, cdcatalogue::formatDegrees(*cdcatalogue::fieldBytes(file, f.at))});
}

}  // namespace

std::optional<LeaderKind> leaderKind(std::string_view name) {
    for (const Name& n : kNames)
        if (cdcatalogue::equalsNoCase(name, n.name)) return n.kind;
    return std::nullopt;
}

int recordBase(LeaderKind kind) {
    return kind == LeaderKind::Base6120 ? 6120 : 3960;
}

std::string leaderNames() {
    std::string names;
    for (const Name& n : kNames) names += (names.empty() ? "" : ", ") + std::string(n.name);
    return names;
}

std::span<const HeaderField> cornerFields(LeaderKind kind) {
    if (kind == LeaderKind::Base6120) return k6120Corners;
    return k3960Corners;
}

std::span<const HeaderField> centreFields(LeaderKind kind) {
    switch (kind) {
    case LeaderKind::Base6120: return k6120Centre;
    case LeaderKind::T2B: return kT2bCentre;
    case LeaderKind::T2A: break;
    }
    return {};
}

LeaderReading readLeaderCorners(std::string_view file, LeaderKind kind) {
    LeaderReading reading;
    reading.lastPosition = std::max(lastOf(cornerFields(kind)), lastOf(centreFields(kind)));
    if (file.size() < static_cast<std::size_t>(reading.lastPosition)) {
        reading.status = LeaderStatus::TooShort;
        return reading;
    }
    std::vector<cdcatalogue::ShownText> shown;
    // T2B shows its centre before the corners. It goes into a local list that is dropped if a
    // corner fails, so no partial set is returned.
    if (kind == LeaderKind::T2B) showCentre(file, centreFields(kind), shown);
    auto corners = cdcatalogue::readHeaderFields(file, cornerFields(kind));
    if (!corners.complete) {
        reading.status = LeaderStatus::NotANumber;
        return reading;
    }
    shown.insert(shown.end(), corners.shown.begin(), corners.shown.end());
    if (kind == LeaderKind::Base6120) showCentre(file, centreFields(kind), shown);
    reading.status = LeaderStatus::Ok;
    reading.shown = std::move(shown);
    return reading;
}

LeaderReading readLeaderFile(const std::string& path, LeaderKind kind) {
    const int last = std::max(lastOf(cornerFields(kind)), lastOf(centreFields(kind)));
    const auto head = cdcatalogue::readFileHead(path, static_cast<std::size_t>(last));
    if (!head.ok()) return {LeaderStatus::NotOpened, {}, last};
    return readLeaderCorners(head.bytes, kind);
}

}  // namespace orbdisc
