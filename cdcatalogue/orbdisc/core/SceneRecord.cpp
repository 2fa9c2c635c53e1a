/*
 * Builds scene identifiers from four CD details. It finds those details for a leader file by
 * reading the CD information file one folder above the leader's folder. The identifier then heads
 * the nine-field scene record, ahead of the eight corner texts.
 */
#include "SceneRecord.h"

#include "CdDetails.h"

#include "cdcatalogue/core/CdFiles.h"
#include "cdcatalogue/core/HeaderFields.h"

#include <filesystem>

namespace orbdisc {

namespace {

// For satellite " 1C", sensor "PAN", path-row "101-057" and date "12-MAR-97", the library form
// gives "QRV_1C_PAN_101-057_12-MAR-97". The database form keeps the blank, "QRV_ 1C_...". A date
// shorter than nine characters is taken whole.
std::string sceneId(std::string satellite, const SceneDetails& d) {
    return "QRV_" + satellite + "_" + cdcatalogue::trimmedText(d.sensor) + "_" + cdcatalogue::trimmedText(d.pathRow) + "_" +
           cdcatalogue::trimmedText(d.date).substr(0, 9);
}

}  // namespace

std::string sceneIdForLibrary(const SceneDetails& details) {
    return sceneId(cdcatalogue::trimmedText(details.satellite), details);
}

std::string sceneIdForDatabase(const SceneDetails& details) {
    return sceneId(details.satellite, details);
}

LeaderDetails detailsOfLeader(const std::string& leaderFolder) {
    namespace fs = std::filesystem;
    const std::string root = fs::path(leaderFolder).lexically_normal().parent_path().string();
    // The information file is matched in any letter case.
    const auto info = cdcatalogue::findNoCase(root, "CDINFO", cdcatalogue::EntryKind::File);
    if (!info) return {std::nullopt, "no CD information file CDINFO in " + root};
    const auto file = cdcatalogue::readCdInfoFile(info->path, rulesOf(Reading::FillDetails));
    if (file.status != cdcatalogue::CdInfoStatus::Ok) return {std::nullopt, info->path + " cannot be read"};
    const std::vector<std::string> values = detailsOf(file, Reading::FillDetails).values;
    // Values 2 to 5: satellite, sensor, path-row, date.
    if (values.size() < 5) return {std::nullopt, info->path + " holds fewer than five details"};
    // A CD whose information leaves the sensor empty names it by its volume file.
    const SceneDetails details{values[1], cdcatalogue::trimmedText(values[2]).empty() ? volumeSensor(root) : values[2],
                               values[3], values[4]};
    // Checked after the sensor fallback, so a volume file that yields no sensor is refused here
    // too.
    for (const std::string* v : {&details.satellite, &details.sensor, &details.pathRow, &details.date})
        if (cdcatalogue::trimmedText(*v).empty()) return {std::nullopt, info->path + " holds an empty detail"};
    return {details, {}};
}

std::vector<std::string> sceneFields(const std::string& sceneId, const CornerTexts& corners) {
    std::vector<std::string> fields{sceneId};
    fields.insert(fields.end(), corners.begin(), corners.end());
    return fields;
}

}  // namespace orbdisc
