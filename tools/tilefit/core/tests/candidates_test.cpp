// Candidate list lines, the initial model and the refits, the RMS text, and the GCP
// table the candidates are saved as (read back through Alignor's reader).
#include "tools/tilefit/core/Candidates.h"

#include "tools/alignor/core/TextNumbers.h"
#include "tools/tilefit/core/tests/TilefitFixture.h"

#include "platform/testing/TempDir.h"
#include "tools/alignor/core/GcpTable.h"

#include <gtest/gtest.h>

using namespace tilefit;
namespace tf = tilefit::fixture;

namespace {

// Candidates at true scene places (map coordinates from the fixture's map), their
// stored positions off by the given amounts.
std::vector<Candidate> Make(const std::vector<std::array<double, 4>>& places) {
    std::vector<Candidate> out;
    for (const auto& p : places) {
        Candidate c;
        tf::SceneToMap(p[0], p[1], &c.refX, &c.refY);
        c.pixel = p[0] + p[2], c.line = p[1] + p[3];
        out.push_back(c);
    }
    return out;
}

}  // namespace

TEST(CandidateLine, FormatsPositionsAsTheTableSavesThemAndParsesBack) {
    Candidate c;
    c.refX = 512345.678, c.refY = 1999000.04, c.pixel = 130.99, c.line = -7.5, c.residualX = 1.005, c.residualY = -0.25;
    const std::string line = FormatCandidateLine(12, c);
    EXPECT_EQ(line, "12  1.00    -0.25   512345.7   1999000.0  130.99   -7.50    ");
    // Under the heading's columns, and no wider than it by more than the last blank.
    EXPECT_EQ(std::string(kListHeading).find("Uncorr X"), line.find("130.99"));
    EXPECT_LE(line.size(), std::string(kListHeading).size() + 2);
    // Numbers that fill their column still stand apart.
    Candidate wide;
    wide.refX = 12345678.9, wide.refY = -1234567.8, wide.pixel = 123456.78, wide.line = 99999.99;
    wide.residualX = -1234.56, wide.residualY = 12345.67;
    const auto back = ParseCandidateLine(FormatCandidateLine(1234, wide));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->number, 1234);
    EXPECT_DOUBLE_EQ(back->residualX, -1234.56);
    EXPECT_DOUBLE_EQ(back->residualY, 12345.67);
    EXPECT_DOUBLE_EQ(back->refY, -1234567.8);
    EXPECT_DOUBLE_EQ(back->pixel, 123456.78);
    EXPECT_DOUBLE_EQ(back->line, 99999.99);
    const auto parsed = ParseCandidateLine(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->number, 12);
    EXPECT_EQ(parsed->pixel, 130.99);
    EXPECT_EQ(parsed->line, -7.5);
    EXPECT_DOUBLE_EQ(parsed->refX, 512345.7);
    EXPECT_FALSE(ParseCandidateLine(kListHeading));
    EXPECT_FALSE(ParseCandidateLine("1 2 3"));
    c.deleted = true;
    std::vector<Candidate> list{Candidate{}, c, Candidate{}};
    const auto lines = ListLines(list);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kListHeading);
    EXPECT_EQ(lines[2].substr(0, 4), "3   ");
}

// A prediction just short of a whole pixel was listed one pixel short (171 against
// the table's 172.00): the list shows the table's figures, and the chip is cut and an
// accept starts at the whole pixel of them.
TEST(CandidateLine, ShowsThePositionTheTableSaves) {
    struct Case {
        double position;
        const char* shown;
        int whole;
    };
    const Case cases[] = {{171.9996, "172.00", 172}, {171.6, "171.60", 171}, {64.0, "64.00", 64},
                          {-0.004, "-0.00", 0},      {99.995001, "100.00", 100}};
    for (const Case& c : cases) {
        Candidate cand;
        cand.pixel = cand.line = c.position;
        const std::string line = FormatCandidateLine(7, cand);
        const auto words = alignor::SplitWords(line);
        ASSERT_EQ(words.size(), 7u);
        EXPECT_EQ(words[5], c.shown) << c.position;
        EXPECT_EQ(words[6], c.shown) << c.position;
        const std::string saved = alignor::FormatGcpTable(MakeGcpTable("in", {cand}));
        EXPECT_NE(saved.find(std::string("\t") + c.shown + "\t" + c.shown + "\n"), std::string::npos) << saved;
        EXPECT_EQ(ShownPixel(c.position), c.whole) << c.position;
    }
}

TEST(InitialModel, NeedsThreeAcceptedAndMovesEveryKeptCandidateToItsPrediction) {
    auto cands = Make({{100, 90, 0, 0}, {330, 110, 0, 0}, {150, 300, 0, 0}, {320, 320, 5, -4}, {200, 200, 1, 1}});
    cands[0].accepted = cands[1].accepted = true;
    cands[4].deleted = true;
    EXPECT_FALSE(ComputeInitialModel(cands));
    EXPECT_EQ(cands[3].pixel, 325);  // nothing changed
    cands[2].accepted = true;
    const auto fit = ComputeInitialModel(cands);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->model.order, 1);
    EXPECT_NEAR(cands[3].pixel, 320, 1e-6);
    EXPECT_NEAR(cands[3].line, 320, 1e-6);
    EXPECT_NEAR(cands[3].residualX, 5, 1e-6);
    EXPECT_NEAR(cands[3].residualY, -4, 1e-6);
    EXPECT_EQ(cands[4].pixel, 201);  // deleted: left alone
    // The RMS covers the accepted candidates it was made from: exact here.
    EXPECT_NEAR(fit->rms.x, 0.0, 1e-6);
    EXPECT_NEAR(fit->rms.y, 0.0, 1e-6);
}

TEST(InitialModel, ThreeAcceptedOnOneLineFixNoModel) {
    auto cands = Make({{100, 100, 0, 0}, {200, 200, 0, 0}, {300, 300, 0, 0}});
    for (auto& c : cands) c.accepted = true;
    EXPECT_FALSE(ComputeInitialModel(cands));
}

TEST(RefitModel, FitsEveryKeptCandidateAtOrderOneOrTwoAndKeepsTheirPositions) {
    auto cands = Make({{100, 90, 1, 0}, {330, 110, -1, 0}, {150, 300, 0, 2}, {320, 320, 0, -2}, {200, 200, 0, 0},
                       {90, 250, 0, 0}, {300, 60, 0, 0}});
    const auto one = RefitModel(cands, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->model.order, 1);
    EXPECT_EQ(cands[0].pixel, 101);  // positions stay
    double sx = 0, sy = 0;
    for (const auto& c : cands) sx += c.residualX * c.residualX, sy += c.residualY * c.residualY;
    EXPECT_NEAR(one->rms.x, std::sqrt(sx / 7), 1e-9);
    EXPECT_NEAR(one->rms.y, std::sqrt(sy / 7), 1e-9);
    const auto two = RefitModel(cands, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->model.order, 2);
    EXPECT_LE(two->rms.x, one->rms.x + 1e-9);
    // Deleting down to five leaves too few for order 2: nothing changes.
    cands[5].deleted = cands[6].deleted = true;
    const double before = cands[0].residualX;
    EXPECT_FALSE(RefitModel(cands, 2));
    EXPECT_EQ(cands[0].residualX, before);
    ASSERT_TRUE(RefitModel(cands, 1));
}

TEST(RmsText, ShowsThreeDecimalsInSixteenColumns) {
    EXPECT_EQ(RmsText({1.23456, 0.5}), "X:  1.235           Y:  0.500           ");
}

TEST(GcpTable, SavesKeptCandidatesUnderTheirNumbersAndReadsBackThroughAlignor) {
    auto cands = Make({{100, 90, 0, 0}, {330, 110, 0, 0}, {150, 300, 0, 0}});
    cands[0].accepted = true;
    cands[1].deleted = true;
    cands[2].pixel = 152.456;  // never accepted: its predicted position
    const alignor::GcpTable table = MakeGcpTable("/cd/P/IMAGERY2.T-3", cands);
    ASSERT_EQ(table.gcps.size(), 2u);
    EXPECT_EQ(table.gcps[1].id, 3);
    EXPECT_EQ(table.referencePath, "");
    sky::testing::TempDir dir;
    const auto names = alignor::NameGcpPair(dir.file("scene.gcp"));
    ASSERT_TRUE(alignor::WriteGcpTable(names.table, table));
    ASSERT_TRUE(alignor::WriteGcpCountFile(names.count, std::int32_t(cands.size())));
    const auto back = alignor::ReadGcpTable(names.table);
    ASSERT_TRUE(back.table) << back.error.message;
    EXPECT_EQ(back.table->inputPath, "/cd/P/IMAGERY2.T-3");
    ASSERT_EQ(back.table->gcps.size(), 2u);
    EXPECT_EQ(back.table->gcps[0].id, 1);
    EXPECT_DOUBLE_EQ(back.table->gcps[1].pixel, 152.46);
    EXPECT_EQ(alignor::ReadGcpCountFile(names.count), 3);
    EXPECT_EQ(sky::testing::readFile(names.table).substr(0, 21), "/cd/P/IMAGERY2.T-3\n-\n");
}
