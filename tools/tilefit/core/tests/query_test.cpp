// The chip library query: the outline, the 64-pixel margins, refused chip names, and
// no cap on the number of candidates or the length of their paths.
#include "tools/tilefit/core/ChipLibrary.h"
#include "tools/tilefit/core/ProductImage.h"
#include "tools/tilefit/core/tests/TilefitFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

using namespace tilefit;
namespace tf = tilefit::fixture;

namespace {

// Scene size shared by the leader fixture and the margin checks.
constexpr int kPixels = 448, kLines = 416;

struct Leader {
    alignor::PolyModel model;
    platform::Ring outline;
};

// Builds a leader from the fixture text, parses its points from byte 6120 on, and fits an order-1
// model plus the outline that QueryChips needs.
Leader LeaderOfScene() {
    const std::vector<char> leader = products::fixture::Leader6120(tf::LeaderText(kPixels, kLines));
    const LeaderPoints pts = ParseLeaderPoints(std::span<const char>(leader).subspan(6120));
    return {*FitLeaderModel(pts, 1), SceneOutline(pts)};
}

// Runs the query over the given index text against the fixture scene, with chip paths rooted in
// folder.
ChipQuery Query(const std::string& index, const std::string& folder = "/lib") {
    const Leader leader = LeaderOfScene();
    return QueryChips(index, folder, leader.model, leader.outline, kPixels, kLines);
}

}  // namespace

// A chip is kept only when pixel >= 64, line >= 64, pixel + 64 <= 448 and line + 64 <= 416, so 384
// is kept and 385 refused.
TEST(ChipQuery, KeepsChipsWithA64PixelMarginOnEverySide) {
    const struct {
        int pixel, line;
        bool kept;
    } cases[] = {
        {64, 200, true},   {63, 200, false},                 // left
        {200, 64, true},   {200, 63, false},                 // top
        {kPixels - 64, 200, true}, {kPixels - 63, 200, false},  // right: p + 64 <= pixels
        {200, kLines - 64, true},  {200, kLines - 63, false},   // bottom
        {-100, 200, false}, {200, 900, false},               // outside the outline
    };
    for (const auto& c : cases) {
        const ChipQuery q = Query(tf::IndexLine({c.pixel, c.line, 0, 0, "c.raw"}));
        ASSERT_EQ(q.candidates.size(), c.kept ? 1u : 0u) << c.pixel << "," << c.line;
        if (!c.kept) continue;
        const Candidate& cand = q.candidates[0];
        EXPECT_EQ(cand.pixel, c.pixel);
        EXPECT_EQ(cand.line, c.line);
        double mx, my;
        tf::SceneToMap(c.pixel, c.line, &mx, &my);
        // The reference coordinates are the map coordinates of the chip's scene position.
        EXPECT_NEAR(cand.refX, mx, 1e-3);
        EXPECT_NEAR(cand.refY, my, 1e-3);
        // Chip paths are the library folder, then Image_Chips, then the chip name.
        EXPECT_EQ(cand.chipPath, "/lib/Image_Chips/c.raw");
        // New candidates start neither accepted nor deleted.
        EXPECT_FALSE(cand.accepted || cand.deleted);
    }
}

TEST(ChipQuery, SkipsChipNamesThatLeaveTheChipFolderAndCountsThem) {
    std::string index;
    // Five names are refused: any '/', '\\' or '..' counts, so even "x..y" is out.
    for (const char* name : {"../up.raw", "a/b.raw", "a\\b.raw", "..", "x..y", "fine.raw"})
        index += tf::IndexLine({200, 200, 0, 0, name});
    // The two lines that are not records are counted; the blank line is not.
    index += "not a record\n12 13 14\n\n";
    const ChipQuery q = Query(index);
    ASSERT_EQ(q.candidates.size(), 1u);
    EXPECT_EQ(q.candidates[0].chipPath, "/lib/Image_Chips/fine.raw");
    EXPECT_EQ(q.refusedNames, 5);
    EXPECT_EQ(q.unreadLines, 2);
    EXPECT_EQ(SkippedRecordsText(q),
              "5 chip records were skipped: their chip names hold '/', '\\' or '..' and would lie outside Image_Chips\n"
              "2 lines of master_gcpl.dat were skipped: they are not eight numbers and a chip name");
    // With nothing skipped the text is empty.
    EXPECT_EQ(SkippedRecordsText(Query(tf::IndexLine({200, 200, 0, 0, "ok"}))), "");
}

TEST(ChipQuery, HasNoCapOnCandidatesOrPathLength) {
    std::string index;
    for (int i = 0; i < 150; ++i) index += tf::IndexLine({64 + i * 2, 64 + i, 0, 0, "chip" + std::to_string(i)});
    // A folder name of 181 characters checks that long paths are kept whole.
    const std::string folder = "/" + std::string(180, 'f');
    const ChipQuery q = Query(index, folder);
    ASSERT_EQ(q.candidates.size(), 150u);
    EXPECT_EQ(q.candidates[149].chipPath, folder + "/Image_Chips/chip149");
    EXPECT_EQ(q.candidates[149].pixel, 64 + 298);
}

TEST(ChipQuery, ReadsTheIndexOfTheLibraryFolder) {
    sky::testing::TempDir dir;
    // A folder with no library index gives no text.
    EXPECT_FALSE(ReadChipIndex(dir.file("lib")));
    tf::WriteLibrary(dir.file("lib"), tf::DefaultChips());
    const auto text = ReadChipIndex(dir.file("lib"));
    ASSERT_TRUE(text);
    const ChipQuery q = Query(*text, dir.file("lib"));
    ASSERT_EQ(q.candidates.size(), 4u);
    // The candidate position is the predicted one shifted by the chip's recorded offset.
    EXPECT_EQ(q.candidates[1].pixel, 330 - 4);  // predicted off by the chip's offset
    EXPECT_EQ(q.candidates[1].line, 110 + 5);
}
