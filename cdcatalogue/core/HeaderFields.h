#pragma once
// Fixed-position fields of the product files (imagery descriptor, leader, volume) as
// the CD windows show them: one table of (control, positions, kind) per file, read by
// one reader. A field is the run of bytes at 1-based, inclusive positions; a file that
// ends before a field's last byte stops the reading there, the fields before it kept.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cdcatalogue {

// 1-based, inclusive byte positions.
struct FixedField {
    int first = 1;
    int last = 0;
};

// The field's bytes, or nothing when the file ends before its last byte.
std::optional<std::string_view> fieldBytes(std::string_view file, FixedField field);
// The bytes up to the first NUL, blanks removed at both ends.
std::string trimmedText(std::string_view bytes);

enum class FieldKind {
    Text,    // trimmed
    Corner,  // untrimmed, shown "###.##"; DD2DMS of that text into the second control
    Mode,    // compared untrimmed: "MS" and "PA" are named, any other code is not shown
};

struct HeaderField {
    const char* control;
    FixedField at;
    FieldKind kind = FieldKind::Text;
    const char* dmsControl = nullptr;  // for corners
};

// A text the reader puts into a control.
struct ShownText {
    std::string control;
    std::string text;
    bool operator==(const ShownText&) const = default;
};

struct FieldReading {
    std::vector<ShownText> shown;  // in the order of the table
    bool complete = false;         // false: the reading stopped at a field
};

// Reads the fields in the order of the table, stopping at the first that the file
// does not hold whole, or at a corner whose shown text is not a number (after that
// text is shown).
FieldReading readHeaderFields(std::string_view file, std::span<const HeaderField> table);
// The same over a file on disk: never more than the table's last position is read. A
// missing file, or anything but a regular file, shows nothing.
FieldReading readHeaderFile(const std::string& path, std::span<const HeaderField> table);

// The information component's tables.
std::span<const HeaderField> imageryDescriptorFields();
std::span<const HeaderField> leaderSceneFields();
std::span<const HeaderField> volumeFields();
// The leader's right-top and left-bottom corners as texts (latitude, longitude each),
// not shown: with the two shown corners they make the scene's extent.
std::span<const HeaderField> leaderOtherCornerFields();
// The quadrant of the volume file, which the component's first tab shows too.
inline constexpr FixedField kVolumeQuadrant{1541, 1542};

}  // namespace cdcatalogue
