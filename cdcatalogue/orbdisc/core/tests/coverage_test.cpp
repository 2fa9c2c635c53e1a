/*
 * Tests the grid search that finds which map sheets a scene overlaps. sheetGrid and sceneGrid lay
 * points over a sheet or scene, at a step chosen from the scene's height, and gridPointText and
 * gridPointKey name each point. halvingSearch looks points up in a sorted grid, and check250 and
 * check50 build on these to pick 1:250000 sheets and then 1:50000 sheets under given prefixes. The
 * expectations pin down edges: sheets that only touch a scene are left out, and sheets are still
 * found when a scene's grid never lands on their edges.
 */
#include "OrbdiscFixture.h"
#include "cdcatalogue/orbdisc/core/Coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace of = orbdisc::fixture;
using orbdisc::CoverageScene;
using orbdisc::GridStep;
using orbdisc::SheetRecord;
using Names = std::vector<std::string>;

SheetRecord sheet(const std::string& name, int bottom, int left, int top, int right) {
    // Whole-degree edges made with the fixture's Degrees texts, with no state or districts.
    return {name, of::Degrees(bottom), of::Degrees(left), of::Degrees(top), of::Degrees(right), {}, {}};
}

// Quarter-degree sheets "<name>/1".."/16" of the degree at (lat0, lon0), west to east
// from the south.
std::vector<SheetRecord> quarters(const std::string& name, int lat0, int lon0) {
    std::vector<SheetRecord> rows;
    // at(d, q) is q quarter degrees past d, as degrees and minutes: q = 1 gives d and 15 minutes,
    // q = 4 gives d + 1 and 0 minutes.
    auto at = [](int degrees, int quarter) { return of::DegreesMinutes(degrees + quarter / 4, (quarter % 4) * 15); };
    // i runs over latitude rows and j over longitude columns, so /1 is the south-west quarter, /4
    // the south-east and /16 the north-east; i = 2, j = 1 gives /10, 30' to 45' north and 15' to
    // 30' east of the degree.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            rows.push_back({name + "/" + std::to_string(i * 4 + j + 1), at(lat0, i), at(lon0, j), at(lat0, i + 1),
                            at(lon0, j + 1), "Corvane", "North"});
    return rows;
}

CoverageScene scene(double bottom, double left, double top, double right) {
    return {bottom, left, top, top, right};
}

TEST(Coverage, SheetGridSumsItsSteps) {
    // Latitude steps by 0.1 and longitude by 0.01, with the right edge included: 76.00 to 76.05
    // gives six columns.
    const auto grid = orbdisc::sheetGrid({21, 76, 22, 76.05});
    ASSERT_EQ(grid.size(), 60u);  // ten latitudes: the tenth addition of 0.1 passes 22
    EXPECT_EQ(grid.front(), "21.00 76.00");
    EXPECT_EQ(grid[5], "21.00 76.05");
    // Latitude is the outer loop: all six longitudes of 21.00 come before 21.10.
    EXPECT_EQ(grid[6], "21.10 76.00");
    EXPECT_EQ(grid.back(), "21.90 76.05");
    EXPECT_EQ(orbdisc::sheetGrid({21, 76, 22, 77}).size(), 10u * 101u);
    // Latitudes 20.25, 20.35 and 20.45, the next one passing 20.5, times 26 longitudes from 76.50
    // to 76.75.
    EXPECT_EQ(orbdisc::sheetGrid({20.25, 76.5, 20.5, 76.75}).size(), 3u * 26u);
    EXPECT_TRUE(orbdisc::sheetGrid({22, 76, 21, 77}).empty());
    // Points print with two decimals and no leading zero, so 0.5 reads .50 and 8.004 reads 8.00.
    EXPECT_EQ(orbdisc::gridPointText(0.5, 8.004), ".50 8.00");
}

TEST(Coverage, SceneStepsByHeight) {
    const struct {
        double height;
        GridStep step250, step50;
    } cases[] = {
        {0.5, {0.01, 0.01}, {0.01, 0.01}},
        {1.0, {0.02, 0.02}, {0.02, 0.02}},   // exactly 1: a grid in both
        {1.05, {0.02, 0.02}, {0.02, 0.02}},
        {1.1, {0.02, 0.02}, {0.02, 0.02}},
        {1.15, {0.01, 0.01}, {0.01, 0.01}},  // between 1.1 and 1.2: the 0.01 grid
        {1.2, {0.01, 0.01}, {0.01, 0.02}},
        {3.0, {0.01, 0.01}, {0.01, 0.02}},
        {3.5, {0.01, 0.01}, {0.05, 0.05}},
        {-1, {0.01, 0.01}, {0.01, 0.01}},
    };
    // Across these heights the 1:250000 step is 0.02 only from 1.0 to 1.1. The 1:50000 step also
    // widens its longitude to 0.02 from 1.2 to 3.0 and goes to 0.05 above that, and a negative
    // height falls back to 0.01.
    for (const auto& c : cases) {
        const GridStep s250 = orbdisc::sceneStep250(c.height);
        const GridStep s50 = orbdisc::sceneStep50(c.height);
        EXPECT_EQ(std::make_pair(s250.lat, s250.lon), std::make_pair(c.step250.lat, c.step250.lon)) << c.height;
        EXPECT_EQ(std::make_pair(s50.lat, s50.lon), std::make_pair(c.step50.lat, c.step50.lon)) << c.height;
    }
}

TEST(Coverage, SceneGridIsSortedAndBounded) {
    // The 0.02 step from 20.50 skips 20.51, while the right edge 76.52 is on the grid.
    const auto grid = orbdisc::sceneGridTexts(scene(20.5, 76.5, 20.56, 76.52), {0.02, 0.02});
    ASSERT_TRUE(grid);
    EXPECT_TRUE(std::is_sorted(grid->begin(), grid->end()));
    EXPECT_EQ(grid->front(), "20.50 76.50");
    EXPECT_NE(std::find(grid->begin(), grid->end(), "20.54 76.52"), grid->end());
    EXPECT_EQ(std::find(grid->begin(), grid->end(), "20.51 76.50"), grid->end());
    // An empty optional means the grid was refused, here for a huge or an infinite scene; an
    // inverted scene gives an engaged but empty grid.
    EXPECT_FALSE(orbdisc::sceneGrid(scene(0, 0, 30, 80), {0.01, 0.01}));  // far beyond a scene
    EXPECT_FALSE(orbdisc::sceneGrid(scene(0, 0, HUGE_VAL, 1), {0.01, 0.01}));
    EXPECT_TRUE(orbdisc::sceneGrid(scene(21, 76, 20, 77), {0.01, 0.01})->empty());
}

TEST(Coverage, HalvingSearch) {
    // The list is sorted as text, so "9.00 1.00" comes last, and the search has to follow text
    // order, not numeric order.
    const Names sorted = {"20.00 76.00", "20.00 76.02", "20.02 76.00", "20.02 76.02", "9.00 1.00"};
    for (const auto& key : sorted) EXPECT_TRUE(orbdisc::halvingSearch(sorted, key)) << key;
    for (const char* key : {"", "10.00 76.00", "20.00 76.01", "20.02 76.03", "99.00 0.00"})
        EXPECT_FALSE(orbdisc::halvingSearch(sorted, key)) << key;
    EXPECT_FALSE(orbdisc::halvingSearch(Names{}, "20.00 76.00"));
}

TEST(Coverage, KeysAreEqualExactlyWhenTextsAre) {
    // The values sit on or near rounding boundaries; 21.0 plus three 0.1s and 0.1 + 0.2 are
    // doubles that differ from 21.3 and 0.3. Keys must be equal exactly when the two-decimal texts
    // are.
    const double values[] = {20.0, 20.004, 20.005, 19.995, 21.0 + 0.1 + 0.1 + 0.1, 21.3, 1.005, 0.0, -0.004, -0.005,
                             76.499999, 76.5, 0.1 + 0.2, 0.3};
    for (double a : values)
        for (double b : values) {
            const bool sameText = orbdisc::gridPointText(a, b) == orbdisc::gridPointText(b, a);
            EXPECT_EQ(orbdisc::gridPointKey(a, b) == orbdisc::gridPointKey(b, a), sameText) << a << " " << b;
        }
    const auto keys = orbdisc::sceneGrid(scene(20.5, 76.5, 20.56, 76.52), {0.02, 0.02});
    ASSERT_TRUE(keys);
    EXPECT_TRUE(std::is_sorted(keys->begin(), keys->end()));
    EXPECT_EQ(keys->size(), orbdisc::sceneGridTexts(scene(20.5, 76.5, 20.56, 76.52), {0.02, 0.02})->size());
    // Keys are found by the same halving search as texts.
    EXPECT_TRUE(orbdisc::halvingSearch(*keys, *orbdisc::gridPointKey(20.54, 76.52)));
}

TEST(Coverage, CandidatePrefixesAndThe250000Check) {
    // 43A 43B / 43C 44A from the south-west; 45A lies far away.
    const std::vector<SheetRecord> rows = {sheet("43A", 20, 76, 21, 77), sheet("43B", 20, 77, 21, 78),
                                           sheet("43C", 21, 76, 22, 77), sheet("44A", 21, 77, 22, 78),
                                           sheet("45A", 30, 60, 31, 61), {std::nullopt, "20 0 0", "76 0 0", "22 0 0", "78 0 0"}};
    const CoverageScene threeAndOne = scene(20.5, 76.5, 21.5, 77.5);
    // Prefixes are the first two characters of the sheets the scene may touch, each listed once;
    // the NULL-named row adds none and the far 45A is left out.
    EXPECT_EQ(orbdisc::candidatePrefixes(threeAndOne, rows), (Names{"43", "44"}));
    // The prefix found once (44) is tested too.
    EXPECT_EQ(orbdisc::check250(threeAndOne, rows).sheets, (Names{"43A", "43B", "43C", "44A"}));

    const CoverageScene inside43A = scene(20.2, 76.2, 20.8, 76.8);
    EXPECT_EQ(orbdisc::candidatePrefixes(inside43A, rows), (Names{"43"}));
    EXPECT_EQ(orbdisc::check250(inside43A, rows).sheets, (Names{"43A"}));

    // Height 1.05 steps 0.02 from an odd hundredth, where the grids never meet: the
    // sheets the scene overlaps are found all the same.
    const CoverageScene odd = scene(20.51, 76.5, 21.56, 77.5);
    // Its latitudes run 20.51, 20.53 and so on, never landing on 21.00.
    EXPECT_EQ(orbdisc::check250(odd, rows).sheets, (Names{"43A", "43B", "43C", "44A"}));
    // A scene whose edges lie on sheet edges: the neighbours that only touch are out.
    EXPECT_EQ(orbdisc::check250(scene(20, 76, 21, 77), rows).sheets, (Names{"43A"}));
    // Starting at 20.50, twenty-five 0.02 steps land on 21.00 exactly.
    const CoverageScene even = scene(20.5, 76.5, 21.55, 77.5);
    EXPECT_EQ(orbdisc::check250(even, rows).sheets, (Names{"43A", "43B", "43C", "44A"}));

    EXPECT_EQ(orbdisc::check250(scene(0, 0, 30, 80), rows).status, orbdisc::CoverageStatus::SceneTooLarge);
    EXPECT_TRUE(orbdisc::check250(scene(50, 50, 50.5, 50.5), rows).sheets.empty());

    std::vector<int> progress;
    orbdisc::check250(threeAndOne, rows, [&](int p) { progress.push_back(p); });
    EXPECT_EQ(progress, (std::vector<int>{0, 16, 33, 50}));
}

TEST(Coverage, The50000CheckByThreeCharacterKeys) {
    std::vector<SheetRecord> rows = quarters("43A", 20, 76);
    const auto others = quarters("43B", 20, 77);
    rows.insert(rows.end(), others.begin(), others.end());
    rows.push_back({" 43A/9", "20 30 0", "76 30 0", "20 45 0", "76 45 0", {}, {}});  // " 43" is no key
    const CoverageScene s = scene(20.5, 76.5, 21.4, 77.4);  // under 1 degree high: the 0.01 grid

    // 43A/10 and 43A/14 only share the scene's west edge, where the grids meet at
    // 76.50: touching is not covering.
    EXPECT_EQ(orbdisc::check50(s, {"43A"}, rows).sheets, (Names{"43A/11", "43A/12", "43A/15", "43A/16"}));
    // Prefixes are trimmed before matching, so " 43B " selects the quarters of 43B within the
    // scene's 77.0 to 77.4 longitudes and 20.5 to 21 latitudes.
    EXPECT_EQ(orbdisc::check50(s, {" 43B "}, rows).sheets, (Names{"43B/9", "43B/10", "43B/13", "43B/14"}));
    EXPECT_EQ(orbdisc::check50(s, {"43A", "43B"}, rows).sheets.size(), 8u);
    // A key is a name's first three characters, trimmed: " 43A/9" has key "43", every other name
    // "43A" or "43B".
    EXPECT_EQ(orbdisc::check50(s, {"43"}, rows).sheets, (Names{" 43A/9"}));  // " 43" trimmed

    // Taller than 3 degrees the step is 0.05: a bottom of .52 never meets quarter
    // degrees, yet the sheets it overlaps are found.
    const Names east = {"43A/3", "43A/4", "43A/7", "43A/8", "43A/11", "43A/12", "43A/15", "43A/16"};
    // From 76.52 to 76.9 east only 43A's two eastern columns are overlapped, in every row. With
    // latitudes at 17.52 + 0.05k, the grid never lands on a quarter degree.
    EXPECT_EQ(orbdisc::check50(scene(17.52, 76.52, 20.9, 76.9), {"43A"}, rows).sheets, east);
    EXPECT_EQ(orbdisc::check50(scene(17.5, 76.5, 20.9, 76.9), {"43A"}, rows).sheets, east);
}

}  // namespace
