/*
 * Tests reading scene corners from leader files. leaderKind picks the kind from the file name, and
 * recordBase gives the base for that kind. readLeaderCorners turns leader bytes into texts for
 * named display controls, and readLeaderFile does the same from disk, with a status for files that
 * are missing, short or hold no number. The fixture builds leaders at a given base from a set of
 * points, and the last test covers the scene identifiers built from scene details.
 */
#include "OrbdiscFixture.h"
#include "cdcatalogue/orbdisc/core/LeaderCorners.h"
#include "cdcatalogue/orbdisc/core/SceneRecord.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace of = orbdisc::fixture;
using orbdisc::LeaderKind;
using orbdisc::LeaderStatus;
using Shown = std::map<std::string, std::string>;

Shown shownOf(const orbdisc::LeaderReading& r) {
    Shown shown;
    // A map by control name makes the comparison ignore order, so the first control is checked
    // separately through shown.front().
    for (const auto& s : r.shown) shown[s.control] = s.text;
    return shown;
}

TEST(LeaderCorners, SevenNamesInAnyCase) {
    const struct {
        const char* name;
        std::optional<LeaderKind> kind;
    } cases[] = {
        {"LEADER.PAN", LeaderKind::Base6120}, {"leader.t-3", LeaderKind::Base6120},
        {"Leader.Yeq", LeaderKind::Base6120}, {"LEADER.ZEQ", LeaderKind::Base6120},
        {"LEADER.T-4", LeaderKind::Base6120}, {"LEADER.T2A", LeaderKind::T2A},
        {"leader.t2b", LeaderKind::T2B},      {"LEADER.LIS", std::nullopt},
        {"LEADER.PAN.bak", std::nullopt},     {"LEAD.PAN", std::nullopt},
    };
    // Names match in any case but only whole: a suffix or a shorter prefix gives no kind, as does
    // the LIS sensor.
    for (const auto& c : cases) EXPECT_EQ(orbdisc::leaderKind(c.name), c.kind) << c.name;
    EXPECT_EQ(orbdisc::recordBase(LeaderKind::T2B), 3960);
    EXPECT_EQ(orbdisc::recordBase(LeaderKind::Base6120), 6120);
}

TEST(LeaderCorners, CornersAtBothBasesAndTheCentreWhereThereIsOne) {
    of::ScenePoints p;
    p.centreLat = 17.505;
    p.topLeftLat = 18.25;
    p.topLeftLon = 77.0;
    p.topRightLat = 18.3;
    p.topRightLon = 79.125;
    p.bottomLeftLat = 16.7;
    p.bottomLeftLon = 0.25;
    p.bottomRightLat = 16.75;
    p.bottomRightLon = 79.0;
    // Each corner shows as two-decimal text, with trailing zeros and a leading zero dropped, and
    // as degrees, minutes and seconds worked from that text. 79.125 shows as 79.13, and 0.13
    // degrees is 7.8 minutes, hence 79d 7m 48s rather than the 7m 30s of 79.125 itself.
    const Shown corners = {
        {"Text1", "18.25"}, {"Text9", "18d 15m 00s"},  {"Text2", "77."},   {"Text10", "77d 00m 00s"},
        {"Text3", "18.3"},  {"Text11", "18d 18m 00s"}, {"Text4", "79.13"}, {"Text12", "79d 7m 48s"},
        {"Text5", "16.7"},  {"Text13", "16d 42m 00s"}, {"Text6", ".25"},   {"Text14", "0d 15m 00s"},
        {"Text7", "16.75"}, {"Text15", "16d 45m 00s"}, {"Text8", "79."},   {"Text16", "79d 00m 00s"},
    };
    // Text21 and Text22 hold the centre, which T2A leaders do not give.
    Shown withCentre = corners;
    withCentre["Text21"] = "17.51";
    withCentre["Text22"] = "78.25";

    const struct {
        LeaderKind kind;
        int base;
        Shown shown;
        const char* first;  // the control shown first
    } cases[] = {
        {LeaderKind::Base6120, 6120, withCentre, "Text1"},
        {LeaderKind::T2B, 3960, withCentre, "Text21"},
        {LeaderKind::T2A, 3960, corners, "Text1"},
    };
    for (const auto& c : cases) {
        const std::vector<char> bytes = of::PointsLeader(c.base, p);
        const auto reading = orbdisc::readLeaderCorners(std::string_view(bytes.data(), bytes.size()), c.kind);
        ASSERT_EQ(reading.status, LeaderStatus::Ok) << c.base;
        EXPECT_EQ(shownOf(reading), c.shown) << c.base;
        // T2B shows the centre first; the other kinds start with a corner.
        EXPECT_EQ(reading.shown.front().control, c.first);
    }
}

TEST(LeaderCorners, ShortOrBrokenLeadersShowNothing) {
    sky::testing::TempDir dir;
    const std::vector<char> good = of::PointsLeader(6120, {});
    // 6444 bytes reach the end of the last longitude at base 6120, so this copy stops one byte
    // short.
    const std::vector<char> short6120(good.begin(), good.begin() + 6444 - 1);
    const std::vector<char> good3960 = of::PointsLeader(3960, {});
    std::vector<char> broken = good;
    // Text in place of one corner number makes the whole reading fail.
    std::memcpy(broken.data() + 6120 + 244, "     north", 10);  // left-bottom latitude
    const struct {
        const char* what;
        std::vector<char> bytes;
        LeaderKind kind;
        LeaderStatus status;
    } cases[] = {
        {"one byte short of the last longitude", short6120, LeaderKind::Base6120, LeaderStatus::TooShort},
        {"long enough for T2A", std::vector<char>(good3960.begin(), good3960.begin() + 4332), LeaderKind::T2A,
         LeaderStatus::Ok},
        {"a corner that is no number", broken, LeaderKind::Base6120, LeaderStatus::NotANumber},
        {"one byte", {' '}, LeaderKind::T2B, LeaderStatus::TooShort},
    };
    for (const auto& c : cases) {
        const std::string path = of::WriteBytes(dir.file("LEADER.X"), c.bytes);
        const auto reading = orbdisc::readLeaderFile(path, c.kind);
        EXPECT_EQ(reading.status, c.status) << c.what;
        // Nothing is shown unless the whole reading succeeded.
        EXPECT_EQ(reading.shown.empty(), c.status != LeaderStatus::Ok) << c.what;
    }
    EXPECT_EQ(orbdisc::readLeaderFile(dir.file("missing"), LeaderKind::T2A).status, LeaderStatus::NotOpened);
    // A directory, like a missing file, cannot be opened as a leader.
    EXPECT_EQ(orbdisc::readLeaderFile(dir.path().string(), LeaderKind::T2A).status, LeaderStatus::NotOpened);
    // lastPosition reports the byte count the kind needs even when the file cannot be opened.
    EXPECT_EQ(orbdisc::readLeaderFile(dir.file("missing"), LeaderKind::Base6120).lastPosition, 6444);
}

TEST(SceneRecord, IdentifierTrimRules) {
    // The library identifier trims every part and keeps the date only up to its first blank. The
    // database identifier does the same except that the satellite part is kept as given, blanks
    // and all. Empty parts still leave their underscores.
    const struct {
        orbdisc::SceneDetails details;
        const char* library;
        const char* database;
    } cases[] = {
        {{"1C", "PAN", "101-057", "12-MAR-97"}, "QRV_1C_PAN_101-057_12-MAR-97", "QRV_1C_PAN_101-057_12-MAR-97"},
        {{" 1C ", " PAN ", "  101-057 ", "  12-MAR-97 10:15"}, "QRV_1C_PAN_101-057_12-MAR-97",
         "QRV_ 1C _PAN_101-057_12-MAR-97"},
        {{"", "", "", ""}, "QRV____", "QRV____"},
        {{"1D", "T-4", "9", "1-1-99"}, "QRV_1D_T-4_9_1-1-99", "QRV_1D_T-4_9_1-1-99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orbdisc::sceneIdForLibrary(c.details), c.library);
        EXPECT_EQ(orbdisc::sceneIdForDatabase(c.details), c.database);
    }
    // sceneFields puts the identifier before the eight corner texts.
    EXPECT_EQ(orbdisc::sceneFields("id", {"1", "2", "3", "4", "5", "6", "7", "8"}),
              (std::vector<std::string>{"id", "1", "2", "3", "4", "5", "6", "7", "8"}));
}

}  // namespace
