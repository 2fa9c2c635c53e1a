/*
 * Reads the six details of a CD information text, the quadrant from a product volume file, and,
 * for "Add All Records.", one record per sub-folder. Details come from named lines when the text
 * has any, otherwise from the reading's numbered rules. The quadrant follows the first rule in
 * kRules whose sensor matches. readBatch chains these steps: it finds CDINFO, reads it, calls
 * detailsOf, then calls readQuadrant with the sensor detail and CDINFO's folder. The first step
 * that fails skips the sub-folder, with its reason.
 */
#include "CdDetails.h"

#include "cdcatalogue/core/CdFiles.h"
#include "cdcatalogue/core/HeaderFields.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orbdisc {

namespace {

using cdcatalogue::EntryKind;

// These are the byte positions the header names: bytes 1541 to 1542 for PAN, and byte 1542 alone
// for YEQ and ZEQ.
constexpr cdcatalogue::FixedField kPanQuadrant{1541, 1542};
constexpr cdcatalogue::FixedField kWideFieldQuadrant{1542, 1542};

// The sensor is compared exactly. A null volume means the rule gives "NA" without reading a file.
// addAllOnly limits the rule to the AddAllRecords reading.
struct Rule {
    const char* sensor;
    const char* volume;  // nullptr: a fixed text
    cdcatalogue::FixedField at;
    bool addAllOnly;
};

// In the FillDetails reading ZEQ matches no rule, so its quadrant stays Unchanged.
constexpr Rule kRules[] = {
    {"PAN", "VOLUME.PAN", kPanQuadrant, false},
    {"T-4", nullptr, {}, false},
    {"T-3", nullptr, {}, false},
    {"YEQ", "VOLUME.YEQ", kWideFieldQuadrant, false},
    {"ZEQ", "VOLUME.ZEQ", kWideFieldQuadrant, true},
};

// A name as the details are matched: its letters and digits, lower case.
std::string nameKey(std::string_view name) {
    // For example, "Path-Row" becomes "pathrow" and "Date of Pass" becomes "dateofpass", so
    // spacing, punctuation and case never matter.
    std::string key;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Which detail (0 to 5) a line's name stands for; -1 for none. Besides the names the
// CDs write, the words of the archive's header and of the window's labels.
int detailOfName(std::string_view name) {
    // The index of each list is the detail's position, in the same order as kDetailNames.
    static const std::vector<std::vector<std::string>> kKeys = {
        {"productnumber", "productno", "prodnum"}, {"satelliteid", "satellite", "satid", "sid"},
        {"sensor"},                                {"pathrow"},
        {"dateofpass", "dateandtime", "date"},     {"productcode", "pcode", "prodcode"}};
    const std::string key = nameKey(name);
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (std::find(kKeys[i].begin(), kKeys[i].end(), key) != kKeys[i].end()) return static_cast<int>(i);
    return -1;
}

// The six details by the names of the lines; nothing when the text names none.
std::optional<Details> namedDetails(std::string_view text) {
    std::array<std::optional<std::string>, 6> found;
    bool any = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Lines are split on line feeds, and a trailing carriage return is dropped below, so both
        // LF and CR LF endings read the same.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const int detail = detailOfName(line.substr(0, colon));
        // The first line naming a detail wins, and later lines with the same name are ignored.
        if (detail < 0 || found[static_cast<std::size_t>(detail)]) continue;
        // The value is everything after the first colon, untrimmed. For example, "Sensor: PAN"
        // gives " PAN".
        found[static_cast<std::size_t>(detail)] = std::string(line.substr(colon + 1));
        any = true;
    }
    // A text that names none of the six details returns nothing, so detailsOf falls back to the
    // numbered reading.
    if (!any) return std::nullopt;
    Details details;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Absent details still take an empty value, so values always holds six entries here.
        // missing names the first absent one, which makes readBatch skip that folder.
        if (!found[i] && details.missing.empty()) details.missing = kDetailNames[i];
        details.values.push_back(found[i].value_or(std::string()));
    }
    return details;
}

}  // namespace

// The first entry in PRODUCT1 whose name starts with "volume." in any case is used, and it must be
// a file. The text after its last dot is upper-cased, so "volume.pan" gives "PAN".
std::string volumeSensor(const std::string& cdRoot) {
    const auto product = cdcatalogue::findNoCase(cdRoot, "PRODUCT1", EntryKind::Folder);
    if (!product) return {};
    const auto volume = cdcatalogue::firstEntry(
        product->path, [](std::string_view name) { return cdcatalogue::startsWithNoCase(name, "volume."); });
    if (!volume || volume->kind != EntryKind::File) return {};
    std::string sensor = volume->name.substr(volume->name.rfind('.') + 1);
    for (char& c : sensor) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return sensor;
}

namespace {

Quadrant readVolumeQuadrant(const Rule& rule, const std::string& cdRoot) {
    // The status starts as NoVolume, so a missing PRODUCT1, a missing volume file or a failed read
    // all report NoVolume. Only a file too short for the field reports ShortVolume.
    Quadrant q{QuadrantStatus::NoVolume, {}, rule.volume};
    const auto product = cdcatalogue::findNoCase(cdRoot, "PRODUCT1", EntryKind::Folder);
    if (!product) return q;
    const auto volume = cdcatalogue::findNoCase(product->path, rule.volume, EntryKind::File);
    if (!volume) return q;
    // Only as many bytes as the field's last position are read.
    const auto head = cdcatalogue::readFileHead(volume->path, static_cast<std::size_t>(rule.at.last));
    if (!head.ok()) return q;
    const auto bytes = cdcatalogue::fieldBytes(head.bytes, rule.at);
    if (!bytes) {
        q.status = QuadrantStatus::ShortVolume;
        return q;
    }
    q.status = QuadrantStatus::Set;
    // trimmedText drops the blanks that pad the quadrant.
    q.text = cdcatalogue::trimmedText(*bytes);
    return q;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // A path with no slash is taken to lie in the current folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string problemText(const Quadrant& q) {
    const char* what = q.status == QuadrantStatus::ShortVolume ? "ends before its quadrant" : "is missing";
    return "the volume file " + q.volumeName + " " + what;
}

}  // namespace

const cdcatalogue::CdInfoRules& rulesOf(Reading reading) {
    return reading == Reading::FillDetails ? cdcatalogue::kFillDetailsReading : cdcatalogue::kAddAllRecordsReading;
}

Details detailsOf(std::string_view text, Reading reading) {
    // Named lines take precedence. Otherwise values 1 to 6 are taken in order, stopping at the
    // first gap, so values holds only those before it and missing names the gap.
    if (auto named = namedDetails(text)) return std::move(*named);
    const cdcatalogue::CdInfoValues values = cdcatalogue::readCdInfo(text, rulesOf(reading));
    Details details;
    for (int number = 1; number <= 6; ++number) {
        auto value = values.value(number);
        if (!value) {
            details.missing = kDetailNames[number - 1];
            break;
        }
        details.values.push_back(std::move(*value));
    }
    return details;
}

Details detailsOf(const cdcatalogue::CdInfoFile& file, Reading reading) {
    return detailsOf(file.text, reading);
}

Quadrant readQuadrant(std::string_view sensor, const std::string& cdRoot, Reading reading) {
    std::string fromVolume;
    // fromVolume keeps the derived sensor text alive while sensor, a view, points into it.
    if (sensor.empty()) sensor = fromVolume = volumeSensor(cdRoot);
    for (const Rule& rule : kRules) {
        if (sensor != rule.sensor || (rule.addAllOnly && reading != Reading::AddAllRecords)) continue;
        if (!rule.volume) return {QuadrantStatus::Set, "NA", {}};
        return readVolumeQuadrant(rule, cdRoot);
    }
    // A sensor with no rule gives the default Quadrant: Unchanged, with empty text.
    return {};
}

std::vector<std::string> recordLine(const RecordFields& fields) {
    return std::vector<std::string>(fields.begin(), fields.end());
}

Batch readBatch(const std::string& folder, const std::string& project) {
    Batch batch;
    for (const auto& sub : cdcatalogue::subfolders(folder)) {
        const auto info = cdcatalogue::findNoCase(sub.path, cdcatalogue::kCdInfoName, EntryKind::File);
        if (!info) {
            batch.skipped.push_back({sub.path, "no CD information file CDINFO in it"});
            continue;
        }
        // Every sub-folder is read with the AddAllRecords rules, whatever reading the window uses.
        const auto file = cdcatalogue::readCdInfoFile(info->path, rulesOf(Reading::AddAllRecords));
        if (file.status != cdcatalogue::CdInfoStatus::Ok) {
            batch.skipped.push_back({sub.path, "its CDINFO cannot be read"});
            continue;
        }
        const Details details = detailsOf(file, Reading::AddAllRecords);
        if (!details.missing.empty()) {
            batch.skipped.push_back({sub.path, "its CDINFO has no " + details.missing});
            continue;
        }
        BatchRecord record{sub.path, info->path, {}};
        // An empty missing guarantees six values, so the copy fills fields 0 to 5.
        std::copy(details.values.begin(), details.values.end(), record.fields.begin());
        record.fields[6] = project;
        // Field 2 holds the sensor detail. The CD root is the folder that holds the CDINFO that
        // was found.
        const Quadrant q = readQuadrant(record.fields[2], folderOf(info->path), Reading::AddAllRecords);
        // Unchanged is not a failure: a sensor without a rule still gives a record, with an empty
        // quadrant.
        if (q.status == QuadrantStatus::NoVolume || q.status == QuadrantStatus::ShortVolume) {
            batch.skipped.push_back({sub.path, problemText(q)});
            continue;
        }
        record.fields[7] = q.text;  // empty for a sensor without a rule
        batch.records.push_back(std::move(record));
    }
    return batch;
}

}  // namespace orbdisc
