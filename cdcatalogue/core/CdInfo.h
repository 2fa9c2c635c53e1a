#pragma once
// The CD information text "CDINFO" in the root of a product CD: one entry a line, its
// value everything after the first colon, untrimmed; a line without a colon is a value
// as a whole. The programs that read it differ in which line they skip besides empty
// ones, in what a line ending at its first colon gives, in where the numbering starts
// and in how many values they hold. Each reading is one row of rules over one reader.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cdcatalogue {

// The file's name in the CD root.
inline constexpr const char* kCdInfoName = "CDINFO";

enum class EmptyValue {
    Skipped,    // takes no number
    WholeLine,  // the whole line, colon included, is the value
};

struct CdInfoRules {
    std::string_view skippedLine;  // skipped like an empty line; compared exactly
    EmptyValue emptyValue;         // what a line that ends at its first colon gives
    int firstNumber;               // the number of the first value
    int capacity;                  // values held at most; 0 for no limit
};

// The information component: numbers 0 to 25, a 27th value is an error.
inline constexpr CdInfoRules kComponentReading{"PRODUCT1", EmptyValue::Skipped, 0, 26};
// The cataloguing program's "Fill Details": numbers from 1, no limit.
inline constexpr CdInfoRules kFillDetailsReading{"PRODUCT1", EmptyValue::Skipped, 1, 0};
// The cataloguing program's "Add All Records.": numbers 0 to 7.
inline constexpr CdInfoRules kAddAllRecordsReading{"PRODUCT1:", EmptyValue::WholeLine, 0, 8};

struct CdInfoValues {
    int firstNumber = 0;
    std::vector<std::string> values;  // values[i] has the number firstNumber + i
    // A value beyond the capacity was met; reading stopped there, values holds those
    // up to the capacity.
    bool overflow = false;

    // The value of a number, or nothing when the text gave none of that number.
    std::optional<std::string> value(int number) const;
    // The same, as the readers' tables of strings hold it: empty when none.
    std::string text(int number) const { return value(number).value_or(std::string()); }
};

// Lines end at a line feed; a carriage return before it is dropped. The last line
// needs no line end (a carriage return ending the file is dropped too).
CdInfoValues readCdInfo(std::string_view text, const CdInfoRules& rules);

// Larger files are refused unread: a CD's information text is a few hundred bytes.
inline constexpr std::size_t kCdInfoLimit = 1 << 20;

enum class CdInfoStatus {
    Ok,
    NotOpened,   // missing, not a regular file, unreadable
    ReadFailed,  // larger than kCdInfoLimit, or failed while reading
};

struct CdInfoFile {
    CdInfoStatus status = CdInfoStatus::NotOpened;
    CdInfoValues values;
    std::string text;  // the file as read, for readings by the names of the lines
};

CdInfoFile readCdInfoFile(const std::string& path, const CdInfoRules& rules);

}  // namespace cdcatalogue
