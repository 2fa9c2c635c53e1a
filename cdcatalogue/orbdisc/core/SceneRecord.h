#pragma once
// The scene identifier that Form2 builds from the main window's details, and the
// record it makes with the eight decimal corner texts (Text1..Text8).
#include <array>
#include <string>
#include <vector>

namespace orbdisc {

// Text2..Text5 of the main window.
struct SceneDetails {
    std::string satellite, sensor, pathRow, date;
};

// "QRV_" satellite "_" sensor "_" path-row "_" the first 9 characters of the date,
// each trimmed; in the database the satellite identifier is taken as it stands.
std::string sceneIdForLibrary(const SceneDetails& details);
std::string sceneIdForDatabase(const SceneDetails& details);

using CornerTexts = std::array<std::string, 8>;  // LULAT, LULONG, RULAT, RULONG, LLLAT, LLLONG, RLLAT, RLLONG

// The scene identifier followed by the eight corner texts.
std::vector<std::string> sceneFields(const std::string& sceneId, const CornerTexts& corners);

}  // namespace orbdisc
