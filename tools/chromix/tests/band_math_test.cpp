// Whole runs of the evaluator on generated GeoTIFFs: every layout of one and two
// inputs to float, the 8-bit scaling, results that are no number, writing over an
// input, a disk that fills up, and what the progress window is told.
#include "tools/chromix/BandExpression.h"
#include "tools/chromix/tests/ChromixFixture.h"

#include "platform/core/Progress.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/BigTiffCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using fixture::TiffRecipe;
using Values = std::function<double(int, std::uint32_t, std::uint32_t)>;

class RecordingProgress : public platform::IProgress {
public:
    void SetCaption(const std::string& caption) override { calls.push_back("Caption:" + caption); }
    bool Create() override { return true; }
    void SetStatus(const std::string&) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    int SetPos(int pos) override {
        positions.push_back(pos);
        return 0;
    }
    int StepIt() override { return 0; }
    void Show() override { calls.push_back("Show"); }
    void Hide() override { calls.push_back("Hide"); }
    bool DestroyWindow() override { return true; }
    std::vector<std::string> calls;
    std::vector<int> positions;
};

class BandMathTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const TiffRecipe& recipe) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }

    // Opens the inputs and parses as the dialog does; false when any of it failed.
    bool Prepare(const std::string& expression, const std::string& first, const std::string& second,
                 const std::string& output) {
        x.m_progress = &progress;
        x.m_inputs[0].m_path = first;
        x.m_output.m_path = output;
        x.m_expression = expression + "e";
        x.m_inputCount = 1;
        if (!x.OpenFirstInput()) return false;
        if (!second.empty()) {
            x.m_inputs[1].m_path = second;
            if (!x.OpenSecondInput()) return false;
            x.m_inputCount = 2;
        }
        return x.Parse();
    }

    bool RunFloat(const std::string& expression, const std::string& first, const std::string& second,
                  const std::string& output) {
        return Prepare(expression, first, second, output) && x.WriteFloat();
    }

    bool Run8Bit(const std::string& expression, const std::string& first, const std::string& output) {
        if (!Prepare(expression, first, "", output)) return false;
        return x.ComputeRange() && x.Write8Bit();
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    RecordingProgress progress;
    CBandExpression x;
};

struct Shape {
    std::uint16_t bands, bits, planar;
};

// Band b of input k at (r, c): distinct, never 0 in band 1, up to 16 bits.
Values InputValues(int k, std::uint16_t bits) {
    return [k, bits](int b, std::uint32_t r, std::uint32_t c) {
        const double v = double(1 + (b * 37 + r * 11 + c * 5 + k * 3) % 250);
        return bits == 16 ? v * 211 : v;
    };
}

TEST_F(BandMathTest, FloatOutputOfEveryLayoutOfOneAndTwoInputs) {
    struct Case {
        const char* expression;
        Shape first, second;  // second.bands 0: one input
        std::function<double(const std::vector<double>&, const std::vector<double>&)> expected;
    } cases[] = {
        {"(FB3-FB1)/(FB3+FB1)", {3, 8, 1}, {0, 0, 0},
         [](auto& f, auto&) { return (f[2] - f[0]) / (f[2] + f[0]); }},
        {"(FB3-FB1)/(FB3+FB1)", {4, 16, 2}, {0, 0, 0},
         [](auto& f, auto&) { return (f[2] - f[0]) / (f[2] + f[0]); }},
        {"0.5FB2*SB1-FB1", {2, 8, 2}, {1, 16, 1},
         [](auto& f, auto& s) { return 0.5 * f[1] * s[0] - f[0]; }},
        {"SB4/FB1+2FB1", {1, 16, 1}, {4, 8, 2}, [](auto& f, auto& s) { return s[3] / f[0] + 2 * f[0]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const Shape shapes[2] = {c.first, c.second};
        std::string paths[2];
        for (int k = 0; k < 2 && shapes[k].bands; ++k)
            paths[k] = Write("in" + std::to_string(k) + ".tif",
                             fixture::BandRecipe(shapes[k].bands, shapes[k].bits, shapes[k].planar, 9, 7,
                                                 InputValues(k, shapes[k].bits)));
        const std::string out = dir.file("out.tif");
        ASSERT_TRUE(RunFloat(c.expression, paths[0], paths[1], out)) << ui.lastText();
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->bands, 1);
        EXPECT_EQ(image->bits, 32);
        EXPECT_EQ(image->format, SAMPLEFORMAT_IEEEFP);
        for (std::uint32_t r = 0; r < 7; ++r)
            for (std::uint32_t col = 0; col < 9; ++col) {
                std::vector<double> v[2];
                for (int k = 0; k < 2; ++k)
                    for (int b = 0; b < shapes[k].bands; ++b) v[k].push_back(InputValues(k, shapes[k].bits)(b, r, col));
                ASSERT_EQ(image->at(0, r, col), float(c.expected(v[0], v[1]))) << r << "," << col;
            }
        // Inputs closed, buffers freed: the next run starts afresh.
        EXPECT_FALSE(x.m_inputs[0].m_open);
        EXPECT_TRUE(x.m_inputs[0].m_path.empty());
        EXPECT_FALSE(x.m_buffersReady);
    }
    EXPECT_TRUE(ui.messages.empty());
}

// One row of three bands through an expression to 8 bits.
TEST_F(BandMathTest, EightBitOutputScalesTheFiniteRange) {
    struct Case {
        const char* name;
        const char* expression;
        std::vector<std::vector<double>> bands;  // values along the row, per band
        std::vector<int> expected;
    } cases[] = {
        {"10 to 20", "FB1", {{10, 11, 15, 19, 20}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}, {0, 25, 127, 229, 255}},
        {"all negative", "FB1-FB2", {{1, 2, 3, 4, 5}, {9, 9, 9, 9, 9}, {1, 1, 1, 1, 1}}, {0, 63, 127, 191, 255}},
        {"one value", "FB1", {{7, 7, 7, 7, 7}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}, {0, 0, 0, 0, 0}},
        {"a zero group", "FB1/(FB2-FB2)", {{1, 2, 3, 4, 5}, {4, 4, 4, 4, 4}, {1, 1, 1, 1, 1}}, {0, 0, 0, 0, 0}},
        {"some zero groups", "FB1/(FB2-FB3)", {{8, 8, 8, 8, 8}, {1, 2, 3, 1, 5}, {1, 1, 1, 1, 1}},
         {0, 255, 85, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& bands = c.bands;
        TiffRecipe s = fixture::BandRecipe(3, 8, 1, 5, 1, [&](int b, std::uint32_t, std::uint32_t col) {
            return bands[b][col];
        });
        const std::string out = dir.file(std::string(c.name) + ".tif");
        ASSERT_TRUE(Run8Bit(c.expression, Write("in.tif", s), out)) << ui.lastText();
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->bits, 8);
        EXPECT_EQ(image->format, SAMPLEFORMAT_UINT);
        std::vector<int> got;
        for (std::uint32_t col = 0; col < 5; ++col) got.push_back(int(image->at(0, 0, col)));
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_TRUE(ui.messages.empty());
}

// A DEM whose GeoTIFF declares -32768 as no-data: the land is scaled over its own
// range, and the empty pixels take 0 (the declaration read by the raster core). The
// expected bytes are computed here from the samples, as numpy would.
TEST_F(BandMathTest, EightBitOutputLeavesTheDeclaredNoDataOut) {
    struct Case {
        const char* name;
        const char* expression;
        const char* noData;  // declared by the input; empty: none
    } cases[] = {
        {"elevation", "FB1", "-32768"},
        {"elevation with a second term", "FB1+0.5FB2", "-32768"},
        {"a declaration no sample takes", "FB1", "-9999"},
        {"nothing declared", "FB1", ""},
    };
    // 46 % of the pixels empty, the land 12 .. 1511 m.
    auto empty = [](std::uint32_t r, std::uint32_t c) { return (r * 7 + c * 3) % 13 < 6; };
    auto height = [](std::uint32_t r, std::uint32_t c) { return 12.0 + double((r * 131 + c * 17) % 1500); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffRecipe s = fixture::BandRecipe(2, 16, 1, 23, 17, [&](int b, std::uint32_t r, std::uint32_t col) {
            return empty(r, col) ? -32768.0 : height(r, col) + b * 3;
        });
        s.format = SAMPLEFORMAT_INT;
        s.noData = c.noData;
        const std::string in = Write("dem.tif", s), out = dir.file("scaled.tif");
        ASSERT_TRUE(Run8Bit(c.expression, in, out)) << ui.lastText();
        const auto dem = fixture::readImage(in);
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(dem && image);
        const bool declared = std::string(c.noData) == "-32768";
        auto result = [&](std::uint32_t r, std::uint32_t col) {
            const double a = dem->at(0, r, col), b2 = dem->at(1, r, col);
            return std::string(c.expression) == "FB1" ? a : a + 0.5 * b2;
        };
        double lo = 1e300, hi = -1e300;
        for (std::uint32_t r = 0; r < dem->rows; ++r)
            for (std::uint32_t col = 0; col < dem->cols; ++col) {
                if (declared && empty(r, col)) continue;
                lo = std::min(lo, result(r, col));
                hi = std::max(hi, result(r, col));
            }
        int wrong = 0, landHigh = 0, land = 0;
        for (std::uint32_t r = 0; r < dem->rows; ++r)
            for (std::uint32_t col = 0; col < dem->cols; ++col) {
                const double scaled = (result(r, col) - float(lo)) * 255.0 / (double(float(hi)) - double(float(lo)));
                const int expected = declared && empty(r, col) ? 0 : int(std::clamp(std::floor(scaled), 0.0, 255.0));
                wrong += int(image->at(0, r, col)) != expected;
                if (!empty(r, col)) {
                    ++land;
                    landHigh += image->at(0, r, col) > 240;
                }
            }
        EXPECT_EQ(wrong, 0);
        // Undeclared, the empty value stretches the range and the land crowds at the top.
        if (declared) EXPECT_LT(landHigh, land / 10);
        else EXPECT_EQ(landHigh, land);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BandMathTest, FloatOutputKeepsWhatIsNoNumber) {
    TiffRecipe s = fixture::BandRecipe(2, 8, 2, 3, 1, [](int b, std::uint32_t, std::uint32_t c) {
        return b == 0 ? double(c) : 4.0;
    });
    const std::string out = dir.file("out.tif");
    ASSERT_TRUE(RunFloat("FB1/(FB2-FB2)", Write("in.tif", s), "", out));
    const auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    EXPECT_TRUE(std::isnan(image->at(0, 0, 0)));  // 0 / 0
    EXPECT_EQ(image->at(0, 0, 1), INFINITY);
    EXPECT_EQ(image->at(0, 0, 2), INFINITY);
}

TEST_F(BandMathTest, OutputMayReplaceItsInput) {
    const std::string path = Write("in.tif", fixture::BandRecipe(2, 8, 1, 4, 3, InputValues(0, 8)));
    ASSERT_TRUE(RunFloat("FB1+FB2", path, "", path));
    const auto image = fixture::readImage(path);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->bands, 1);
    EXPECT_EQ(image->at(0, 2, 3), InputValues(0, 8)(0, 2, 3) + InputValues(0, 8)(1, 2, 3));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A full disk while rows are written or when the file closes: the file and the
// system's reason are told, and nothing half written is left.
TEST_F(BandMathTest, AFullDiskLeavesNoPartialFileAndTheEarlierOneAsItWas) {
    const struct {
        const char* name;
        std::uint32_t cols, rows;
        rlim_t limit;
    } cases[] = {{"while rows are written", 300, 200, 40000}, {"when the file closes", 4, 3, 100}};
    for (const auto& c : cases) {
        ui.messages.clear();
        const std::string in = Write("in.tif", fixture::BandRecipe(1, 8, 1, c.cols, c.rows, InputValues(0, 8)));
        const std::string out = dir.file("out.tif");
        sky::testing::writeFile(out, "earlier");
        {
            fixture::FileSizeLimit limit(c.limit);
            EXPECT_FALSE(RunFloat("FB1", in, "", out)) << c.name;
        }
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to Write to Disk"}) << c.name;
        EXPECT_EQ(ui.messages[0].detail, out + ": writing failed: " + std::strerror(EFBIG)) << c.name;
        EXPECT_EQ(sky::testing::readFile(out), "earlier") << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << c.name;
        EXPECT_EQ(progress.calls.back(), "Hide") << c.name;
        EXPECT_FALSE(x.m_inputs[0].m_open) << c.name;
    }
}

TEST_F(BandMathTest, RefusesInputsOfOtherSizesAndAnOutputItCannotCreate) {
    const std::string a = Write("a.tif", fixture::BandRecipe(1, 8, 1, 100, 200, InputValues(0, 8)));
    const std::string b = Write("b.tif", fixture::BandRecipe(1, 8, 1, 100, 201, InputValues(1, 8)));
    EXPECT_FALSE(RunFloat("FB1+SB1", a, b, dir.file("ab.tif")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("ab.tif")));
    EXPECT_FALSE(RunFloat("FB1", a, "", dir.file("no/such/folder.tif")));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Files are having different extents", "File Can't be open"}));
}

// Signed samples are taken as signed: a DEM's -32768 and -5 stay below sea level, in
// the float output and in the range that the 8-bit output scales.
TEST_F(BandMathTest, SignedSamplesAreTakenAsSigned) {
    const std::int16_t heights[2][3] = {{-32768, -5, 0}, {120, 8848, 32767}};
    for (std::uint16_t bits : {8, 16}) {
        SCOPED_TRACE(bits);
        TiffRecipe s = fixture::BandRecipe(1, bits, 1, 3, 2, [&](int, std::uint32_t r, std::uint32_t c) {
            return bits == 16 ? double(heights[r][c]) : double(heights[r][c] / 300);
        });
        s.format = SAMPLEFORMAT_INT;
        const std::string in = Write("dem.tif", s);
        ASSERT_TRUE(RunFloat("2FB1", in, "", dir.file("twice.tif"))) << ui.lastText();
        const auto twice = fixture::readImage(dir.file("twice.tif"));
        ASSERT_TRUE(twice);
        for (std::uint32_t r = 0; r < 2; ++r)
            for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(twice->at(0, r, c), 2 * s.value(0, r, c)) << r << "," << c;
        ASSERT_TRUE(Run8Bit("FB1", in, dir.file("scaled.tif")));
        EXPECT_EQ(x.m_minimum, float(s.value(0, 0, 0)));
        EXPECT_EQ(x.m_maximum, float(s.value(0, 1, 2)));
        const auto scaled = fixture::readImage(dir.file("scaled.tif"));
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->at(0, 0, 0), 0);
        EXPECT_EQ(scaled->at(0, 1, 2), 255);
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// An input row that does not decode is told once, with the file, and no output is
// written: neither the 8-bit range nor the float output is computed from zeros.
TEST_F(BandMathTest, AnUnreadableInputRowLeavesNoOutput) {
    TiffRecipe s = fixture::BandRecipe(2, 8, 1, 30, 12, InputValues(0, 8));
    s.compression = COMPRESSION_ADOBE_DEFLATE;
    s.rowsPerStrip = 4;
    const std::string in = Write("in.tif", s);
    ASSERT_TRUE(fixture::DamageStrile(in, 1));
    const std::string out = dir.file("out.tif");
    sky::testing::writeFile(out, "earlier");
    for (bool eightBit : {true, false}) {
        SCOPED_TRACE(eightBit ? "8 bit" : "float");
        ui.messages.clear();
        EXPECT_FALSE(eightBit ? Run8Bit("FB1+FB2", in, out) : RunFloat("FB1+FB2", in, "", out));
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error in Reading the Input File"});
        EXPECT_EQ(ui.messages[0].detail.rfind(in + "\nrow 5 cannot be read", 0), 0u) << ui.messages[0].detail;
        EXPECT_EQ(sky::testing::readFile(out), "earlier");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
        EXPECT_FALSE(x.m_inputs[0].m_open);
        EXPECT_EQ(progress.calls.back(), "Hide");
    }
}

// Spoils every strip or tile of the given bands (from 1), or of every band.
void DamageBands(const std::string& path, std::vector<int> bands = {}) {
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(tif);
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    XTIFFClose(tif);
    const std::uint32_t perPlane = planar == PLANARCONFIG_SEPARATE ? count / samples : count;
    if (bands.empty()) bands.push_back(1);
    for (const int b : bands)
        for (std::uint32_t s = 0; s < perPlane; ++s) ASSERT_TRUE(fixture::DamageStrile(path, (b - 1) * perPlane + s));
}

// Only the bands the expression names are read: every strip or tile of the other
// bands, and of a second input it does not name, is damaged, and the run goes through
// with the values of the bands named. A band named that is damaged is told.
TEST_F(BandMathTest, ReadsOnlyTheBandsTheExpressionNames) {
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        ui.messages.clear();
        TiffRecipe s = fixture::BandRecipe(6, 16, PLANARCONFIG_SEPARATE, 40, 33, InputValues(0, 16));
        s.compression = COMPRESSION_ADOBE_DEFLATE;
        s.tiled = tiled;
        s.tileWidth = s.tileLength = 16;
        s.rowsPerStrip = 4;
        const std::string in = Write("six.tif", s);
        DamageBands(in, {1, 3, 4, 6});
        TiffRecipe unnamed = fixture::BandRecipe(2, 8, PLANARCONFIG_CONTIG, 40, 33, InputValues(1, 8));
        unnamed.compression = COMPRESSION_ADOBE_DEFLATE;
        const std::string second = Write("unnamed.tif", unnamed);
        DamageBands(second);
        const std::string out = dir.file("out.tif");
        ASSERT_TRUE(RunFloat("(FB5-FB2)/(FB5+FB2)", in, second, out)) << ui.lastText();
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image);
        const Values v = InputValues(0, 16);
        for (std::uint32_t r = 0; r < 33; ++r)
            for (std::uint32_t c = 0; c < 40; ++c)
                ASSERT_EQ(image->at(0, r, c), float((v(4, r, c) - v(1, r, c)) / (v(4, r, c) + v(1, r, c))))
                    << r << "," << c;
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_FALSE(Run8Bit("FB2+FB3", in, out));
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error in Reading the Input File"});
        EXPECT_EQ(ui.messages[0].detail.rfind(in + "\nrow 1 of band 3 cannot be read: ", 0), 0u)
            << ui.messages[0].detail;
    }
}

// The output streams to disk in strips of bounded size, never one strip of the whole image.
TEST_F(BandMathTest, OutputIsWrittenInBoundedStrips) {
    const std::string in = Write("wide.tif", fixture::BandRecipe(1, 16, 1, 3000, 40, InputValues(0, 16)));
    ASSERT_TRUE(RunFloat("FB1", in, "", dir.file("out.tif")));
    TIFF* tif = XTIFFOpen(dir.file("out.tif").c_str(), "r");
    ASSERT_TRUE(tif);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    XTIFFClose(tif);
    EXPECT_GE(rowsPerStrip, 1u);
    EXPECT_LE(std::uint64_t(rowsPerStrip) * 3000 * 4, std::uint64_t(1) << 20);
    EXPECT_LT(rowsPerStrip, 40u);
    const auto image = fixture::readImage(dir.file("out.tif"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(0, 39, 2999), InputValues(0, 16)(0, 39, 2999));
}

// A result whose samples pass the classic limit is a BigTIFF: the float one by its four
// bytes a sample, the 8-bit one by its one.
TEST_F(BandMathTest, AnOutputPastTheClassicLimitIsBigTiff) {
    const std::string in = Write("in.tif", fixture::BandRecipe(2, 16, 2, 30, 20, InputValues(0, 16)));
    const std::string out = dir.file("out.tif");
    EXPECT_EQ(fixture::BigTiffProblem(out, [&] { return RunFloat("FB1/FB2", in, "", out); }), "") << ui.lastText();
    EXPECT_EQ(fixture::BigTiffProblem(out, [&] { return Run8Bit("FB1/FB2", in, out); }), "") << ui.lastText();
}

// The range pass and the writing pass each show the window, move it row by row and
// hide it; only the writing pass places it.
TEST_F(BandMathTest, TellsTheProgressWindowWhatItDoes) {
    std::vector<CBandExpression::ProgressRect> placed;
    x.m_placeProgress = [&](const CBandExpression::ProgressRect& r) { placed.push_back(r); };
    x.m_progressRect = {10, 20, 300, 60};
    const std::string in = Write("in.tif", fixture::BandRecipe(1, 8, 1, 3, 4, InputValues(0, 8)));
    ASSERT_TRUE(Run8Bit("FB1", in, dir.file("out.tif")));
    const std::vector<std::string> calls = {"Caption:Computing the image", "Show", "Hide",
                                            "Caption:Writting output to file", "Show", "Hide"};
    EXPECT_EQ(progress.calls, calls);
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 0, 25, 50, 75, 0, 0, 25, 50, 75}));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].left, 10);
    EXPECT_EQ(placed[0].height, 60);
}

}  // namespace
