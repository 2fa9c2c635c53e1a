// The evaluator's outputs, sample for sample, against those of the pixel-by-pixel
// evaluator it replaced (evaluator_results.txt): every operator, coefficients, groups,
// division by zero and by a zero group, results beyond a float, 8- and 16-bit inputs
// signed and unsigned, samples together and in planes, a declared no-data value, two
// inputs, and both output types. A real-valued input is refused as before.
//
// The table was recorded by running this test with CHROMIX_RECORD=<file>; a change that
// means to alter results records it again and says why.
#include "tools/chromix/BandExpression.h"
#include "tools/chromix/tests/ChromixFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fixture::TiffRecipe;

constexpr std::uint32_t kColumns = 13, kRows = 2;

// Values of each kind that reach its ends, 0 and 1, and its sign.
const double kUnsigned8[kColumns] = {0, 1, 2, 3, 5, 7, 10, 100, 127, 128, 200, 254, 255};
const double kSigned8[kColumns] = {0, 1, -1, 2, -2, 5, -7, 100, 127, -128, -127, 50, -100};
const double kUnsigned16[kColumns] = {0, 1, 2, 3, 255, 256, 1000, 12345, 32767, 32768, 40000, 65534, 65535};
const double kSigned16[kColumns] = {0, 1, -1, 2, -2, 300, -300, 12345, -12345, 32767, -32768, -32767, 100};

struct Input {
    std::uint16_t bands, bits, format, planar;
    const double* values;
    const char* noData = "";
};

// Band b at (r, c): the bands are shifted against each other so that every value
// meets every other, zeros included.
TiffRecipe RecipeOf(const Input& in) {
    TiffRecipe s = fixture::BandRecipe(in.bands, in.bits, in.planar, kColumns, kRows,
                                       [values = in.values](int b, std::uint32_t r, std::uint32_t c) {
                                           return values[(c + 5 * b + 3 * r) % kColumns];
                                       });
    s.format = in.format;
    s.noData = in.noData;
    return s;
}

struct InputSet {
    const char* name;
    Input first;
    std::optional<Input> second;
    // Only a few expressions where what the set adds is the way samples are fetched.
    bool few = false;
};

const InputSet kInputSets[] = {
    {"u8", {3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, kUnsigned8}, {}},
    {"u8 planes", {3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, kUnsigned8}, {}, true},
    {"s8", {3, 8, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, kSigned8}, {}},
    {"u16", {3, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, kUnsigned16}, {}},
    {"u16 planes", {3, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, kUnsigned16}, {}, true},
    {"s16", {3, 16, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, kSigned16}, {}},
    {"s16 no-data -32768", {3, 16, SAMPLEFORMAT_INT, PLANARCONFIG_SEPARATE, kSigned16, "-32768"}, {}, true},
    {"u8 no-data 0", {3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, kUnsigned8, "0"}, {}, true},
    {"u8 and u16", {3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, kUnsigned8},
     Input{2, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, kUnsigned16}, true},
    {"s16 and s8", {3, 16, SAMPLEFORMAT_INT, PLANARCONFIG_SEPARATE, kSigned16},
     Input{2, 8, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, kSigned8, "-128"}, true},
};

// Expressions over the first input's three bands.
const char* const kOneInput[] = {
    "FB1",
    "FB2",
    "FB1+FB2",
    "FB1-FB2",
    "FB1*FB2",
    "FB1/FB2",
    "FB2/FB1",
    "(FB2-FB1)/(FB2+FB1)",
    "0.5FB1+2.25FB2-.125FB3",
    "FB1+FB2*FB3",
    "FB3-FB1/FB2",
    "FB1*(FB2+FB3)",
    "FB1-(FB2-(FB3-FB1))",
    "((FB1-FB2))/FB3",
    "FB1/(FB2-(FB3*FB1))+FB2",
    "FB1/(FB2-FB2)",
    "(FB1-FB1)/(FB2-FB2)",
    "FB3/0FB1",
    "0FB1+FB2",
    "FB1+FB2-FB3*FB1/FB2+FB3-FB1*FB2/FB3+FB1-FB2*FB3",
    "FB1*FB2*FB3*FB1*FB2*FB3*FB1*FB2*FB3*FB1*FB2*FB3",
    "999999999FB1*999999999FB2*999999999FB3/.00000001FB1",
    "(FB1)+(FB2)-(FB3)*(FB1)/(FB2)",
    "((((((((((FB3))))))))))",
};

// Those of them for the sets that take few.
const char* const kFew[] = {
    "FB1", "FB3", "(FB2-FB1)/(FB2+FB1)", "0.5FB1+2.25FB2-.125FB3", "FB1/(FB2-FB2)", "FB1-(FB2-(FB3-FB1))",
};

// Expressions over both inputs.
const char* const kTwoInputs[] = {
    "FB1+SB1",
    "SB2/FB1",
    "(SB1-FB3)/(SB1+FB3)",
    "2SB1*FB2-SB2",
    "SB1/(FB1-SB2)",
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        s += two;
    }
    return s;
}

template <class T>
std::string HexOf(const T& value) {
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return Hex(bytes);
}

// The output's samples as stored, row after row.
std::string SamplesOf(const std::string& path) {
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return "unreadable";
    std::vector<std::uint8_t> all, row(TIFFScanlineSize(tif));
    std::uint32_t rows = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (TIFFReadScanline(tif, row.data(), r, 0) < 0) return "unreadable";
        all.insert(all.end(), row.begin(), row.end());
    }
    XTIFFClose(tif);
    return Hex(all);
}

class EvaluatorResults : public ::testing::Test {
protected:
    // "<set>\t<expression>\t<output>" to what the run gave: the samples, for 8 bits
    // after the range's minimum and maximum, or the message of a refusal.
    std::map<std::string, std::string> RunAll() {
        std::map<std::string, std::string> results;
        for (const InputSet& set : kInputSets) {
            const std::string first = dir.file("first.tif"), second = dir.file("second.tif");
            EXPECT_TRUE(fixture::writeTiff(first, RecipeOf(set.first)));
            if (set.second) EXPECT_TRUE(fixture::writeTiff(second, RecipeOf(*set.second)));
            std::vector<const char*> expressions(set.few ? std::begin(kFew) : std::begin(kOneInput),
                                                 set.few ? std::end(kFew) : std::end(kOneInput));
            if (set.second) expressions.insert(expressions.end(), std::begin(kTwoInputs), std::end(kTwoInputs));
            for (const char* expression : expressions)
                for (bool eightBit : {true, false}) {
                    const std::string key =
                        std::string(set.name) + "\t" + expression + "\t" + (eightBit ? "8-bit" : "float");
                    results[key] = Run(expression, first, set.second ? second : "", eightBit);
                }
        }
        // A real-valued input is refused.
        TiffRecipe real = fixture::BandRecipe(2, 32, 1, kColumns, kRows, [](int b, std::uint32_t, std::uint32_t c) {
            return kSigned16[c] / 7.0 + b;
        });
        real.format = SAMPLEFORMAT_IEEEFP;
        EXPECT_TRUE(fixture::writeTiff(dir.file("real.tif"), real));
        results[std::string("f32\tFB1+FB2\tfloat")] = Run("FB1+FB2", dir.file("real.tif"), "", false);
        return results;
    }

    std::string Run(const std::string& expression, const std::string& first, const std::string& second,
                    bool eightBit) {
        ui.messages.clear();
        const std::string out = dir.file("out.tif");
        std::remove(out.c_str());
        CBandExpression x;
        x.m_inputs[0].m_path = first;
        x.m_output.m_path = out;
        x.m_expression = expression + "e";
        bool ok = x.OpenFirstInput();
        if (ok && !second.empty()) {
            x.m_inputs[1].m_path = second;
            ok = x.OpenSecondInput();
            x.m_inputCount = 2;
        }
        ok = ok && x.Parse();
        if (ok && eightBit) ok = x.ComputeRange() && x.Write8Bit();
        else if (ok) ok = x.WriteFloat();
        if (!ok) return "refused: " + ui.lastText();
        const std::string samples = SamplesOf(out);
        return eightBit ? HexOf(x.m_minimum) + " " + HexOf(x.m_maximum) + " " + samples : samples;
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
};

TEST_F(EvaluatorResults, AreThoseRecordedSampleForSample) {
    const std::map<std::string, std::string> results = RunAll();
    if (const char* record = std::getenv("CHROMIX_RECORD")) {
        std::ofstream file(record);
        for (const auto& [key, value] : results) file << key << "\t" << value << "\n";
        GTEST_SKIP() << "recorded " << results.size() << " results in " << record;
    }
    std::ifstream file(sky::testing::sourcePath("tools/chromix/tests/evaluator_results.txt"));
    ASSERT_TRUE(file) << "the recorded results are missing";
    std::map<std::string, std::string> recorded;
    for (std::string line; std::getline(file, line);) {
        const auto tab = line.rfind('\t');
        if (tab != std::string::npos) recorded[line.substr(0, tab)] = line.substr(tab + 1);
    }
    EXPECT_EQ(recorded.size(), results.size());
    for (const auto& [key, value] : results) {
        const auto found = recorded.find(key);
        if (found == recorded.end()) {
            ADD_FAILURE() << "not recorded: " << key;
            continue;
        }
        EXPECT_EQ(value, found->second) << key;
    }
}

}  // namespace
