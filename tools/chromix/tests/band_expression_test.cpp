// The expression language: what Parse accepts or refuses with which message, and what
// the term table gives for one pixel.
#include "tools/chromix/BandExpression.h"

#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A quiet NaN as the expected result marks a case Parse must refuse; the test picks it out with
// std::isnan, since NaN compares unequal even to itself.
constexpr double kRefused = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// One case per expression: an empty `second` makes the test give one input, and an empty `first`
// gives the first input no bands.
struct Case {
    const char* expression;
    std::vector<std::uint16_t> first;   // band values of the first input
    std::vector<std::uint16_t> second;  // of the second; empty: one input
    double result;                      // kRefused: Parse fails
    const char* message = "";
    const char* detail = "";            // beneath the message: where the reading stopped and why
};

// Joins n copies of unit with join between them, none before the first: Repeat("FB1", 3, "+")
// gives "FB1+FB1+FB1".
std::string Repeat(const std::string& unit, int n, const std::string& join) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? join : "") + unit;
    return s;
}

// Twelve terms are at the limit and parse; thirteen go one over and are refused with "OverFlow".
// With FB1 = 2, twelve terms sum to 24.
const std::string kTwelveTerms = Repeat("FB1", 12, "+");
const std::string kThirteenTerms = Repeat("FB1", 13, "+");
// Ten nested groups are at the group limit; eleven go one over.
const std::string kTenGroups = std::string(10, '(') + "FB1" + std::string(10, ')');
const std::string kElevenGroups = std::string(11, '(') + "FB1" + std::string(11, ')');
// Six groups joined by operators fill the table: the first one takes no entry.
const std::string kSixJoinedGroups = Repeat("(FB1)", 6, "+");
// Seven joined groups take six table entries for their starts plus seven for their terms, 13 in
// all, one over the twelve allowed.
const std::string kSevenJoinedGroups = Repeat("(FB1)", 7, "+");

// Each case is evaluated strictly left to right: "FB1+FB2*FB3" with 1, 2, 3 gives (1+2)*3 = 9. In
// the nested case with 12, 10, 2, 4, 1: 2*4 = 8, 10-8 = 2, 12/2 = 6, 6+1 = 7.
const Case kCases[] = {
    // Strictly left to right.
    {"FB1+FB2*FB3", {1, 2, 3}, {}, 9},
    {"FB3-FB1/FB2", {1, 2, 9}, {}, 4},
    {"(FB4-FB3)/(FB4+FB3)", {0, 0, 20, 60}, {}, 0.5},
    // A zero band value becomes 1 only where it divides; the first term stays.
    {"FB1+FB2", {7, 0}, {}, 7},
    {"FB1-FB2", {7, 0}, {}, 7},
    {"FB1*FB2", {7, 0}, {}, 0},
    {"FB1/FB2", {7, 0}, {}, 7},
    {"FB2+FB1", {7, 0}, {}, 7},
    {"FB2/FB1", {7, 0}, {}, 0},
    // Coefficients.
    {"2.5FB1", {4}, {}, 10},
    {"0.5FB2+.25FB1", {8, 6}, {}, 5},
    {"3.FB1-FB1", {4}, {}, 8},
    {"123456789FB1", {1}, {}, 123456789},
    {"1234567890FB1", {1}, {}, kRefused, "Error in expresion",
     "the coefficient 1234567890 is no number of at most 9 digits with at most one point"},
    {"1.2.3FB1", {1}, {}, kRefused, "Error in expresion",
     "the coefficient 1.2.3 is no number of at most 9 digits with at most one point"},
    {"FB1+5", {1}, {}, kRefused, "Error in expresion",
     "the expression ends after '5': the number 5 stands only in front of FB or SB, as in 0.5FB2"},
    {"2(FB1)", {1}, {}, kRefused, "Error in expresion",
     "reading stopped at character 2, '(': the number 2 stands only in front of FB or SB, as in 0.5FB2"},
    // Characters outside the language, and nothing to evaluate.
    {"FB1 + FB2", {1, 2}, {}, kRefused, "Error in expresion",
     "reading stopped at character 4, a blank: + - * / or ) was expected after FB1"},
    {"FB1+", {1}, {}, kRefused, "Error in expresion", "the expression ends with '+': a band term must follow"},
    {"-FB1", {1}, {}, kRefused, "Error in expresion",
     "reading stopped at character 1, '-': a band term such as FB1 or SB2 was expected"},
    {"", {1}, {}, kRefused, "Error in expresion", "the expression is empty"},
    {"FB", {1}, {}, kRefused, "Error in expresion", "FB: a band number must follow"},
    {"F", {1}, {}, kRefused, "Error in expresion", "the expression ends in the band term F"},
    {"FB1e+FB2", {1, 2}, {}, kRefused, "Error in expresion",
     "reading stopped at character 4, 'e': + - * / or ) was expected after FB1"},
    {"fb1", {1}, {}, kRefused, "Error in expresion",
     "reading stopped at character 1, 'f': a band term such as FB1 or SB2 was expected"},
    // Band numbers and inputs.
    {"FB6", {0, 0, 0, 0, 0, 11}, {}, 11},
    {"FB7", {0, 0, 0, 0, 0, 11}, {}, kRefused, "Error in expresion", "FB7: the first input file has 6 bands"},
    {"FB1", {}, {}, kRefused, "Error in expresion", "FB1: no first input file has been read"},
    {"FB0", {1}, {}, kRefused, "Error in expresion", "FB0: bands are numbered from 1"},
    {"FB1.5", {1, 2}, {}, kRefused, "Error in expresion",
     "reading stopped at character 4, '.': + - * / or ) was expected after FB1"},
    {"SB1", {1}, {}, kRefused, "Error in expresion", "SB1: no second input file is given"},
    {"FB1+SB2", {5}, {1, 3}, 8},
    {"SB1/FB1", {4}, {10}, 2.5},
    {"SB3", {5}, {1, 3}, kRefused, "Error in expresion", "SB3: the second input file has 2 bands"},
    // Term and group limits.
    {kTwelveTerms.c_str(), {2}, {}, 24},
    {kThirteenTerms.c_str(), {2}, {}, kRefused, "OverFlow", "more than 12 band terms and groups joined by operators"},
    {kTenGroups.c_str(), {2}, {}, 2},
    {kElevenGroups.c_str(), {2}, {}, kRefused, "OverFlow", "more than 10 groups"},
    {kSixJoinedGroups.c_str(), {2}, {}, 12},
    {kSevenJoinedGroups.c_str(), {2}, {}, kRefused, "OverFlow",
     "more than 12 band terms and groups joined by operators"},
    // Groups as written, the first one too; nested; unbalanced.
    {"FB1*(FB2+FB3)", {2, 3, 4}, {}, 14},
    {"(FB1+FB2)*FB3", {2, 3, 4}, {}, 20},
    {"FB1-(FB2-(FB3-FB4))", {10, 5, 3, 1}, {}, 7},
    {"((FB1-FB2))/FB3", {9, 1, 4}, {}, 2},
    {"FB1/(FB2-(FB3*FB4))+FB5", {12, 10, 2, 4, 1}, {}, 7},
    {"(FB1+FB2", {1, 2}, {}, kRefused, "Error in expresion", "a group opened with ( is not closed with )"},
    {"FB1+FB2)", {1, 2}, {}, kRefused, "Error in expresion",
     "reading stopped at character 8, ')': it closes no group opened with ("},
    {"FB1)+(FB2", {1, 2}, {}, kRefused, "Error in expresion",
     "reading stopped at character 4, ')': it closes no group opened with ("},
    {"()", {1}, {}, kRefused, "Error in expresion",
     "reading stopped at character 2, ')': a band term such as FB1 or SB2 was expected"},
    {"(FB1)(FB1)", {1}, {}, kRefused, "Error in expresion",
     "reading stopped at character 6, '(': + - * / or ) was expected"},
    // A zero group divides as IEEE arithmetic says.
    {"FB1/(FB2-FB2)", {3, 5}, {}, kInfinite},
};

// The result for one pixel of these band values: a row of one column.
double EvaluateOnePixel(CBandExpression& x, const std::vector<std::uint16_t>& first,
                        const std::vector<std::uint16_t>& second) {
    // Input k takes its values from values[k]. With one input, the loop below never reads the
    // second entry.
    const std::vector<std::uint16_t>* values[2] = {&first, &second};
    // Every input is shaped as one pixel of 16-bit samples, one row and one column, with one line
    // buffer, so its band values fit one after another in that buffer.
    for (int k = 0; k < x.m_inputCount; ++k) {
        CBandImage& image = x.m_inputs[k];
        image.m_bits = 16;
        image.m_columns = image.m_rows = 1;
        image.m_planar = image.m_lineBuffers = 1;
    }
    // Buffers are allocated only after every input's shape is set.
    x.AllocateBuffers();
    for (int k = 0; k < x.m_inputCount; ++k)
        std::copy(values[k]->begin(), values[k]->end(), static_cast<std::uint16_t*>(x.m_buffers[k]->GetBufferAddress(0)));
    // The one-column row gives one result. at(0) throws rather than reading past an empty result.
    return x.EvaluateRow().at(0);
}

class ParseCase : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCase, ParsesAndEvaluatesOnePixel) {
    const Case& c = GetParam();
    sky::testing::ScriptedUi ui;
    CBandExpression x;
    // Band counts come from the sizes of the value vectors, so an empty `first` yields the "no
    // first input file has been read" case.
    x.m_inputs[0].m_bands = static_cast<std::uint8_t>(c.first.size());
    x.m_inputs[1].m_bands = static_cast<std::uint8_t>(c.second.size());
    x.m_inputCount = c.second.empty() ? 1 : 2;
    // The cases are written without the trailing 'e'; Parse is given each one with it appended, as
    // the term-table test does.
    x.m_expression = std::string(c.expression) + "e";
    const bool parsed = x.Parse();
    if (std::isnan(c.result)) {
        EXPECT_FALSE(parsed);
        // A refused parse shows exactly one message, whose text is the case's title ("Error in
        // expresion" or "OverFlow").
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        // The detail is compared only when a message exists; a missing one has already failed the
        // line above.
        if (!ui.messages.empty()) EXPECT_EQ(ui.messages[0].detail, c.detail);
        // A refusal leaves the term table empty.
        EXPECT_EQ(x.m_termCount, 0);
        return;
    }
    // The shown text is streamed so that an unexpected refusal says why.
    ASSERT_TRUE(parsed) << ui.lastText();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_DOUBLE_EQ(EvaluateOnePixel(x, c.first, c.second), c.result);
    // After a successful parse every opened group has been closed.
    EXPECT_EQ(x.m_groupDepth, 0);
}

// Each entry of kCases runs as its own test.
INSTANTIATE_TEST_SUITE_P(Expressions, ParseCase, ::testing::ValuesIn(kCases));

// The term table of a normalised difference: the first group has no operator to
// apply, the second opens with "/", and each ends after its second band term.
TEST(TermTable, HoldsGroupStartsOperatorsAndEnds) {
    sky::testing::ScriptedUi ui;
    CBandExpression x;
    x.m_inputs[0].m_bands = 4;
    // FB4 and FB3 are stored zero-based as bands 3 and 2; 'S' marks the entry that starts the
    // second group.
    x.m_expression = "(FB4-0.5FB3)/(FB4+FB3)e";
    ASSERT_TRUE(x.Parse());
    ASSERT_EQ(x.m_termCount, 5);
    EXPECT_EQ(std::string(x.m_kind, 5), "BBSBB");
    EXPECT_EQ(std::string(x.m_operator, 5), "N-/N+");
    // Bands are compared only on 'B' entries, so the 0 listed for the 'S' entry is never checked.
    const std::uint8_t bands[] = {3, 2, 0, 3, 2}, closes[] = {0, 0, 0, 0, 1};
    for (int e = 0; e < 5; ++e) {
        if (x.m_kind[e] == 'B') {
            EXPECT_EQ(x.m_band[e], bands[e]) << e;
        }
        EXPECT_EQ(x.m_closeAfter[e], closes[e]) << e;
    }
    // Entry 1 is "0.5FB3": its coefficient comes from the number written before the band term.
    EXPECT_DOUBLE_EQ(x.m_coefficient[1], 0.5);
    // Parsing again starts from an empty table.
    x.m_expression = "FB1e";
    ASSERT_TRUE(x.Parse());
    EXPECT_EQ(x.m_termCount, 1);
    // Entry 4 was set by the earlier parse; reading 0 here shows the table is cleared beyond the
    // new count too.
    EXPECT_EQ(x.m_closeAfter[4], 0);
}

TEST(ScaleToByte, MapsTheRangeAndKeepsWhatIsNoNumberOut) {
    // The expected bytes agree with (result - minimum) / (maximum - minimum) * 255 taken down to a
    // whole number: 15 in 10..20 gives 127.5, expected 127. Values outside the range go to 0 or
    // 255.
    struct {
        double result;
        float minimum, maximum;
        int expected;
    } cases[] = {
        {10, 10, 20, 0},  {15, 10, 20, 127}, {20, 10, 20, 255}, {-7, -9, -5, 127},
        {5, 5, 5, 0},     {9.9, 10, 20, 0},  {20.1, 10, 20, 255}, {kInfinite, 10, 20, 0},
        {-kInfinite, 10, 20, 0}, {std::nan(""), 10, 20, 0}, {1, 3.4e38f, -3.4e38f, 0},
    };
    // An equal minimum and maximum, a minimum above the maximum, either infinity and NaN all
    // expect 0.
    for (const auto& c : cases) {
        EXPECT_EQ(CBandExpression::ScaleToByte(c.result, c.minimum, c.maximum), c.expected)
            << c.result << " in " << c.minimum << ".." << c.maximum;
    }
}

}  // namespace
