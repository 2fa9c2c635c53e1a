// The mosaic polygon: vertices with their uncorrected positions, the closing slot and
// the vertex limit, FINISH, and the ".mos" file: golden bytes, round trip, refused
// counts and short files.
#include "tessmark/core/MosaicPolygon.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

namespace {

using platform::CPoint;

// The fixture has a scripted UI that records messages and gives answers, a temporary directory for
// files, and a state whose inverse fit is set by hand.
class Mosaic : public ::testing::Test {
protected:
    Mosaic() {
        // Uncorrected = master + (20, 5), first order.
        state.inverseCoefX = {20, 1, 0, 0, 0, 0};
        // Coefficients run constant, column, line: {5, 0, 1} gives line + 5, just as {20, 1, 0}
        // gives column + 20.
        state.inverseCoefY = {5, 0, 1, 0, 0, 0};
        state.firstOrder = true;
        // Both flags are set directly, which marks these coefficients as a ready first-order fit
        // without any GCP fitting.
        state.fitReady = true;
    }
    // This leaves three open vertices with last index 2; under the fixture's fit their uncorrected
    // positions are (120, 45), (320, 65) and (220, 255).
    void Triangle() {
        tessmark::StartMosaic(state);
        for (CPoint p : {CPoint{100, 40}, CPoint{300, 60}, CPoint{200, 250}}) ASSERT_TRUE(tessmark::AddMosaicVertex(state, p));
    }
    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    tessmark::TessmarkState state;
};

TEST_F(Mosaic, VerticesTakeTheirUncorrectedPositionTruncated) {
    state.inverseCoefX = {0.0f, 0.5f, 0, 0, 0, 0};
    state.inverseCoefY = {-10.0f, 0, 0.5f, 0, 0, 0};
    tessmark::StartMosaic(state);
    // A started polygon holds no vertex, and -1 is the empty last index.
    EXPECT_EQ(state.mosaicLast, -1);
    EXPECT_TRUE(state.mosaicEditing);
    ASSERT_TRUE(tessmark::AddMosaicVertex(state, {7, 9}));
    EXPECT_EQ(state.mosaicMasterPts[0], (CPoint{7, 9}));
    EXPECT_EQ(state.mosaicUncorrPts[0], (CPoint{3, -5}));  // 3.5 and -5.5, toward zero
    // The list line shows the uncorrected pair, not the clicked master point (7, 9).
    EXPECT_EQ(tessmark::MosaicListLine(state, 0), "    3     -5");
}

TEST_F(Mosaic, FinishClosesAfterThreeVerticesOnly) {
    tessmark::StartMosaic(state);
    tessmark::AddMosaicVertex(state, {1, 1});
    tessmark::AddMosaicVertex(state, {9, 1});
    // With only two vertices there is no area, so FINISH warns and leaves the polygon open for
    // more clicks.
    EXPECT_FALSE(tessmark::FinishMosaic(state));
    EXPECT_EQ(ui.lastText(), "Mosaic Polygon is not complete");
    EXPECT_EQ(state.mosaicLast, 1);
    EXPECT_TRUE(state.mosaicEditing);
    tessmark::AddMosaicVertex(state, {5, 9});
    ASSERT_TRUE(tessmark::FinishMosaic(state));
    EXPECT_EQ(state.mosaicLast, 3);
    // FINISH appends a copy of vertex 0 at index 3, in both arrays, as the closing entry.
    EXPECT_EQ(state.mosaicMasterPts[3], state.mosaicMasterPts[0]);
    EXPECT_EQ(state.mosaicUncorrPts[3], state.mosaicUncorrPts[0]);
    EXPECT_FALSE(state.mosaicEditing);
    EXPECT_TRUE(state.mosaicDefined);
    EXPECT_TRUE(tessmark::MosaicClosed(state));
    // Deleting the last entry removes that closing copy, which reopens the polygon.
    EXPECT_TRUE(tessmark::DeleteMosaicVertex(state));
    EXPECT_FALSE(tessmark::MosaicClosed(state));
    tessmark::DeleteMosaic(state);
    EXPECT_EQ(state.mosaicLast, -1);
    // After DeleteMosaic there is nothing left to delete, and both flags are cleared.
    EXPECT_FALSE(tessmark::DeleteMosaicVertex(state));
    EXPECT_FALSE(state.mosaicDefined || state.mosaicEditing);
}

// DELETE LINE with a chosen line drops that vertex, not the last one; a closed
// polygon stays closed while it keeps three vertices.
TEST_F(Mosaic, DeletingAChosenVertex) {
    // Collects the master column of each vertex from 0 to mosaicLast, including any closing copy.
    const auto masters = [this] {
        std::vector<int> xs;
        for (int i = 0; i <= state.mosaicLast; ++i) xs.push_back(state.mosaicMasterPts[std::size_t(i)].x);
        return xs;
    };
    const struct {
        const char* name;
        std::vector<int> clicked;  // master columns, line = column
        bool closed;
        int chosen;
        std::vector<int> left;  // master columns after
        bool closedAfter;
    } cases[] = {
        {"an inner vertex of an open polygon", {10, 20, 30, 40}, false, 1, {10, 30, 40}, false},
        {"the first of an open polygon", {10, 20, 30, 40}, false, 0, {20, 30, 40}, false},
        {"the last of an open polygon", {10, 20, 30, 40}, false, 3, {10, 20, 30}, false},
        {"an inner vertex of a closed square", {10, 20, 30, 40}, true, 2, {10, 20, 40, 10}, true},
        {"the first of a closed square: the next one closes it", {10, 20, 30, 40}, true, 0, {20, 30, 40, 20}, true},
        {"the closing copy stands for the first", {10, 20, 30, 40}, true, 4, {20, 30, 40, 20}, true},
        {"a closed triangle keeps no area", {10, 20, 30}, true, 1, {10, 30}, false},
        {"its first vertex neither", {10, 20, 30}, true, 0, {20, 30}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case relies on StartMosaic clearing the vertices left by the previous case.
        tessmark::StartMosaic(state);
        for (int x : c.clicked) ASSERT_TRUE(tessmark::AddMosaicVertex(state, {x, x}));
        if (c.closed) ASSERT_TRUE(tessmark::CloseMosaic(state));
        // A closed square holds 10, 20, 30, 40 and the copy 10 at index 4; removing index 0 or
        // index 4 rewrites the copy to the new first vertex, giving 20, 30, 40, 20, while a closed
        // triangle drops to two vertices and opens.
        ASSERT_TRUE(tessmark::DeleteMosaicVertexAt(state, c.chosen));
        EXPECT_EQ(masters(), c.left);
        EXPECT_EQ(tessmark::MosaicClosed(state), c.closedAfter);
        // Each vertex keeps its own uncorrected position.
        for (int i = 0; i <= state.mosaicLast; ++i)
            EXPECT_EQ(state.mosaicUncorrPts[std::size_t(i)].x, state.mosaicMasterPts[std::size_t(i)].x + 20);
    }
    // After the last case two vertices remain (last index 1), so index 2 is out of range; so are
    // -1 and index 0 of a freshly started, empty polygon.
    EXPECT_FALSE(tessmark::DeleteMosaicVertexAt(state, state.mosaicLast + 1));
    EXPECT_FALSE(tessmark::DeleteMosaicVertexAt(state, -1));
    tessmark::StartMosaic(state);
    EXPECT_FALSE(tessmark::DeleteMosaicVertexAt(state, 0));
}

// Saving a polygon that is not closed asks first; No writes nothing.
TEST_F(Mosaic, SavingAnOpenPolygonAsksFirst) {
    Triangle();
    ASSERT_TRUE(tessmark::AddMosaicVertex(state, {150, 200}));  // four open vertices: count 3
    // The scripted No answer makes the confirmation return false.
    ui.answerMessages({platform::IDNO});
    EXPECT_FALSE(tessmark::ConfirmSaveOpenMosaic(state));
    EXPECT_EQ(ui.lastText(), "Mosaic Polygon is not complete");
    EXPECT_EQ(ui.messages.back().flags & platform::MB_TYPEMASK, unsigned(platform::MB_YESNO));
    ui.answerMessages({platform::IDYES});
    EXPECT_TRUE(tessmark::ConfirmSaveOpenMosaic(state));
    // Messages are cleared so the closed case can show that no question is asked at all.
    ui.messages.clear();
    ASSERT_TRUE(tessmark::CloseMosaic(state));
    EXPECT_TRUE(tessmark::ConfirmSaveOpenMosaic(state));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Mosaic, TheClosingSlotIsAlwaysKept) {
    tessmark::StartMosaic(state);
    int added = 0;
    // Each accepted add counts 1; the remaining clicks of the 70 are refused once the arrays are
    // full except for one slot.
    for (int i = 0; i < 70; ++i) added += tessmark::AddMosaicVertex(state, {i, i * 2}) ? 1 : 0;
    EXPECT_EQ(added, tessmark::kMosaicVertices - 1);
    EXPECT_EQ(state.mosaicLast, tessmark::kMosaicVertices - 2);
    // FINISH still succeeds because that slot was kept, and it fills the slot with a copy of the
    // first click, (0, 0).
    ASSERT_TRUE(tessmark::FinishMosaic(state));
    EXPECT_EQ(state.mosaicLast, tessmark::kMosaicVertices - 1);
    EXPECT_EQ(state.mosaicMasterPts.back(), (CPoint{0, 0}));
    // Clicks after the closing copy (the loaded state) and a second close find no slot.
    EXPECT_FALSE(tessmark::AddMosaicVertex(state, {1, 1}));
    EXPECT_FALSE(tessmark::CloseMosaic(state));
    EXPECT_EQ(state.mosaicLast, tessmark::kMosaicVertices - 1);
}

TEST_F(Mosaic, SavedFileHasTheGoldenBytes) {
    Triangle();
    ASSERT_TRUE(tessmark::FinishMosaic(state));
    // The header is the last index, 3 here for four records; each record is uncorrected x, y, then
    // master x, y, each left-aligned in six characters with a tab between fields and CRLF after
    // the record.
    const std::string expected =
        "3 \r\n"
        "120   \t45    \t100   \t40    \r\n"
        "320   \t65    \t300   \t60    \r\n"
        "220   \t255   \t200   \t250   \r\n"
        "120   \t45    \t100   \t40    \r\n";
    EXPECT_EQ(tessmark::FormatMosaicFile(state), expected);
    ASSERT_TRUE(tessmark::SaveMosaicFile(state, dir.file("area.mos")));
    EXPECT_EQ(sky::testing::readFile(dir.file("area.mos")), expected);
}

TEST_F(Mosaic, RoundTripAndSixDigitCoordinates) {
    Triangle();
    // Both uncorrected coordinates, 999999 and 123461, fill the six-character field exactly.
    tessmark::AddMosaicVertex(state, {999979, 123456});  // uncorrected 999999
    tessmark::FinishMosaic(state);
    ASSERT_TRUE(tessmark::SaveMosaicFile(state, dir.file("a.mos")));
    tessmark::TessmarkState loaded;
    // Loading into a fresh state has to rebuild both arrays and the last index.
    ASSERT_TRUE(tessmark::LoadMosaicFile(loaded, dir.file("a.mos")));
    EXPECT_EQ(loaded.mosaicLast, state.mosaicLast);
    for (int i = 0; i <= state.mosaicLast; ++i) {
        EXPECT_EQ(loaded.mosaicMasterPts[std::size_t(i)], state.mosaicMasterPts[std::size_t(i)]) << i;
        EXPECT_EQ(loaded.mosaicUncorrPts[std::size_t(i)], state.mosaicUncorrPts[std::size_t(i)]) << i;
    }
    // A loaded polygon comes back defined and still in editing mode.
    EXPECT_TRUE(loaded.mosaicEditing);
    EXPECT_TRUE(loaded.mosaicDefined);
}

TEST_F(Mosaic, SaveRefusesSmallPolygons) {
    Triangle();  // three open vertices: last index 2
    // Nothing is written: the path is expected to read back empty.
    EXPECT_FALSE(tessmark::SaveMosaicFile(state, dir.file("small.mos")));
    EXPECT_EQ(ui.lastText(), "No of vertices is insufficient to save");
    EXPECT_TRUE(sky::testing::readFile(dir.file("small.mos")).empty());
}

TEST_F(Mosaic, LoadRefusesBadFilesAndKeepsThePolygon) {
    const struct {
        const char* name;
        std::string text;
        std::string message;  // empty: accepted
        // This is the expected last index when the file is accepted; a header of N needs N + 1
        // records.
        int last;
    } cases[] = {
        {"LF line ends", "1 \n1 2 3 4\n5 6 7 8\n", "", 1},
        {"negative count", "-1 \r\n", "holds a vertex count", 0},
        {"count beyond the arrays", "60 \r\n", "holds a vertex count", 0},
        {"no count", "abc", "holds a vertex count", 0},
        {"fewer records than the count", "2 \r\n1 2 3 4\r\n5 6 7 8\r\n", "fewer vertices", 0},
        {"a record cut short", "0 \r\n1 2 3\r\n", "fewer vertices", 0},
        {"seven digits split at six", "0 \r\n1234567 1 2\r\n", "", 0},
        {"the largest count", "59 \r\n" + [] {
             // Sixty records for header 59, the largest index accepted, since a header of 60 is
             // refused.
             std::string r;
             for (int i = 0; i < 60; ++i) r += "1 2 3 4\r\n";
             return r;
         }(), "", 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the closed triangle (last index 3, vertex 1 at (300, 60)), so a
        // refused load can be seen to leave it intact.
        Triangle();
        tessmark::FinishMosaic(state);
        ui.messages.clear();
        sky::testing::writeFile(dir.file("in.mos"), c.text);
        const bool ok = tessmark::LoadMosaicFile(state, dir.file("in.mos"));
        EXPECT_EQ(ok, c.message.empty());
        if (ok) {
            EXPECT_EQ(state.mosaicLast, c.last);
            EXPECT_TRUE(ui.messages.empty());
        } else {
            // Refusals are matched on a fragment of the message text.
            EXPECT_NE(ui.lastText().find(c.message), std::string::npos) << ui.lastText();
            EXPECT_EQ(state.mosaicLast, 3);
            EXPECT_EQ(state.mosaicMasterPts[1], (CPoint{300, 60}));
        }
    }
    EXPECT_FALSE(tessmark::LoadMosaicFile(state, dir.file("missing.mos")));
    EXPECT_EQ(ui.lastText(), "File does not exist or Sharing Violation");
    // The detail line names the path, the operation and the system error text.
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing.mos") + ": reading failed: No such file or directory");
    // Saving into a directory that does not exist fails with the same headline but a writing
    // detail.
    EXPECT_FALSE(tessmark::SaveMosaicFile(state, dir.file("missing/out.mos")));
    EXPECT_EQ(ui.lastText(), "File does not exist or Sharing Violation");
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing/out.mos") + ": writing failed: No such file or directory");
}

TEST_F(Mosaic, SevenDigitsAreReadSixAtATime) {
    // Numbers are read at most six digits at a time, so 1234567 becomes 123456 and 7, and the
    // record's four values are 123456, 7, 1, 2.
    sky::testing::writeFile(dir.file("seven.mos"), "0 \r\n1234567 1 2\r\n");
    ASSERT_TRUE(tessmark::LoadMosaicFile(state, dir.file("seven.mos")));
    EXPECT_EQ(state.mosaicUncorrPts[0], (CPoint{123456, 7}));
    EXPECT_EQ(state.mosaicMasterPts[0], (CPoint{1, 2}));
}

}  // namespace
