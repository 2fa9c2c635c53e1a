#include "CdDetails.h"

#include "cdcatalogue/core/CdFiles.h"
#include "cdcatalogue/core/HeaderFields.h"

namespace orbdisc {

namespace {

using cdcatalogue::EntryKind;

constexpr cdcatalogue::FixedField kPanQuadrant{1541, 1542};
constexpr cdcatalogue::FixedField kWideFieldQuadrant{1542, 1542};

struct Rule {
    const char* sensor;
    const char* volume;  // nullptr: a fixed text
    cdcatalogue::FixedField at;
    bool addAllOnly;
};

constexpr Rule kRules[] = {
    {"PAN", "VOLUME.PAN", kPanQuadrant, false},
    {"T-4", nullptr, {}, false},
    {"T-3", nullptr, {}, false},
    {"YEQ", "VOLUME.YEQ", kWideFieldQuadrant, false},
    {"ZEQ", "VOLUME.ZEQ", kWideFieldQuadrant, true},
};

Quadrant readVolumeQuadrant(const Rule& rule, const std::string& cdRoot) {
    Quadrant q{QuadrantStatus::NoVolume, {}, rule.volume};
    const auto product = cdcatalogue::findNoCase(cdRoot, "PRODUCT1", EntryKind::Folder);
    if (!product) return q;
    const auto volume = cdcatalogue::findNoCase(product->path, rule.volume, EntryKind::File);
    if (!volume) return q;
    const auto head = cdcatalogue::readFileHead(volume->path, static_cast<std::size_t>(rule.at.last));
    if (!head.ok()) return q;
    const auto bytes = cdcatalogue::fieldBytes(head.bytes, rule.at);
    if (!bytes) {
        q.status = QuadrantStatus::ShortVolume;
        return q;
    }
    q.status = QuadrantStatus::Set;
    q.text = std::string(*bytes);
    return q;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string problemText(const std::string& folder, const Quadrant& q) {
    const char* what = q.status == QuadrantStatus::ShortVolume ? "ends before its quadrant" : "is missing";
    return folder + ": the volume file " + q.volumeName + " " + what;
}

}  // namespace

const cdcatalogue::CdInfoRules& rulesOf(Reading reading) {
    return reading == Reading::FillDetails ? cdcatalogue::kFillDetailsReading : cdcatalogue::kAddAllRecordsReading;
}

std::vector<std::string> detailsOf(const cdcatalogue::CdInfoValues& values) {
    std::vector<std::string> shown;
    for (int number = 1; number <= 6; ++number) {
        auto value = values.value(number);
        if (!value) break;
        shown.push_back(std::move(*value));
    }
    return shown;
}

Quadrant readQuadrant(std::string_view sensor, const std::string& cdRoot, Reading reading) {
    for (const Rule& rule : kRules) {
        if (sensor != rule.sensor || (rule.addAllOnly && reading != Reading::AddAllRecords)) continue;
        if (!rule.volume) return {QuadrantStatus::Set, "NA", {}};
        return readVolumeQuadrant(rule, cdRoot);
    }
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
            batch.passedBy.push_back(sub.path);
            continue;
        }
        const auto file = cdcatalogue::readCdInfoFile(info->path, rulesOf(Reading::AddAllRecords));
        if (file.status != cdcatalogue::CdInfoStatus::Ok) {
            batch.problems.push_back(sub.path + ": its CDINFO cannot be read");
            continue;
        }
        BatchRecord record{sub.path, info->path, {}};
        for (int number = 1; number <= 6; ++number) record.fields[number - 1] = file.values.text(number);
        record.fields[6] = project;
        const Quadrant q = readQuadrant(record.fields[2], folderOf(info->path), Reading::AddAllRecords);
        if (q.status == QuadrantStatus::NoVolume || q.status == QuadrantStatus::ShortVolume) {
            batch.problems.push_back(problemText(sub.path, q));
            continue;
        }
        record.fields[7] = q.text;  // empty for a sensor without a rule
        batch.records.push_back(std::move(record));
    }
    return batch;
}

}  // namespace orbdisc
