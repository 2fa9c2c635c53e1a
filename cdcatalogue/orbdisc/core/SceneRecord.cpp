#include "SceneRecord.h"

#include "cdcatalogue/core/HeaderFields.h"

namespace orbdisc {

namespace {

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

std::vector<std::string> sceneFields(const std::string& sceneId, const CornerTexts& corners) {
    std::vector<std::string> fields{sceneId};
    fields.insert(fields.end(), corners.begin(), corners.end());
    return fields;
}

}  // namespace orbdisc
