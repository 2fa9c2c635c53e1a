#pragma once
// The scene identifier that Form2 builds from the main window's details, and the
// record it makes with the eight decimal corner texts (Text1..Text8).
#include <array>
#include <optional>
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

// The details of the CD a leader file lies on, read from the CD information text in
// the folder above the leader's (the CD's root, above PRODUCT1) as "Fill Details"
// reads it: the scene identifier is built from the leader in hand, not from whatever
// the main window shows by then. Nothing, with the reason naming the file, when that
// text is missing or holds no satellite, sensor, path-row or date.
struct LeaderDetails {
    std::optional<SceneDetails> details;
    std::string problem;
};
LeaderDetails detailsOfLeader(const std::string& leaderFolder);

using CornerTexts = std::array<std::string, 8>;  // LULAT, LULONG, RULAT, RULONG, LLLAT, LLLONG, RLLAT, RLLONG

// The scene identifier followed by the eight corner texts.
std::vector<std::string> sceneFields(const std::string& sceneId, const CornerTexts& corners);

}  // namespace orbdisc
