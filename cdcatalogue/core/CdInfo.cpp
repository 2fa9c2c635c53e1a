/*
 * Reads the CDINFO text into numbered values under one row of rules. readCdInfoFile loads the
 * whole file, refusing one over kCdInfoLimit, and hands its bytes to readCdInfo. readCdInfo cuts
 * the bytes into lines and asks valueOf for each line's value, appending values in order.
 * CdInfoValues::value maps a number back to its index by subtracting firstNumber.
 */
#include "CdInfo.h"

#include "CdFiles.h"

namespace cdcatalogue {

namespace {

// The value of one line, or nothing when the line takes no number.
std::optional<std::string_view> valueOf(std::string_view line, const CdInfoRules& rules) {
    // The skipped line is compared after a trailing carriage return has been dropped.
    if (line.empty() || line == rules.skippedLine) return std::nullopt;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return line;
    const std::string_view value = line.substr(colon + 1);
    if (!value.empty()) return value;
    if (rules.emptyValue == EmptyValue::Skipped) return std::nullopt;
    // With WholeLine, "NAME:" gives "NAME:" itself as its value.
    return line;
}

}  // namespace

std::optional<std::string> CdInfoValues::value(int number) const {
    // The subtraction is done in long long so that no int number can overflow it; with firstNumber
    // 1, number 3 gives index 2.
    const long long index = static_cast<long long>(number) - firstNumber;
    if (index < 0 || index >= static_cast<long long>(values.size())) return std::nullopt;
    return values[static_cast<std::size_t>(index)];
}

CdInfoValues readCdInfo(std::string_view text, const CdInfoRules& rules) {
    CdInfoValues result;
    result.firstNumber = rules.firstNumber;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no line feed left, the text becomes empty and the loop ends. A final line feed
        // leaves nothing behind, so it adds no line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const auto value = valueOf(line, rules);
        if (!value) continue;
        // The limit is checked only for a line that gives a value. Empty lines after the 26th
        // component value therefore set no overflow, but a 27th value does.
        if (rules.capacity > 0 && result.values.size() >= static_cast<std::size_t>(rules.capacity)) {
            result.overflow = true;
            break;
        }
        result.values.emplace_back(*value);
    }
    return result;
}

CdInfoFile readCdInfoFile(const std::string& path, const CdInfoRules& rules) {
    const FileBytes file = readWholeFile(path, kCdInfoLimit);
    switch (file.status) {
    // The raw bytes are kept too, for readings by line names.
    case ReadStatus::Ok: return {CdInfoStatus::Ok, readCdInfo(file.bytes, rules), file.bytes};
    case ReadStatus::NotOpened: return {CdInfoStatus::NotOpened, {}};
    case ReadStatus::TooLarge:
    // A refused oversized file is reported the same as a failed read.
    case ReadStatus::ReadFailed: break;
    }
    return {CdInfoStatus::ReadFailed, {}};
}

}  // namespace cdcatalogue
