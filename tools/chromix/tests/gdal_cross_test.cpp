// The outputs against GDAL: gdalinfo reads the float output as Float32 with the input's
// georeference, and gdal_calc.py computes the same values from the same files.
#include "tools/chromix/BandExpression.h"
#include "tools/chromix/tests/ChromixFixture.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using fixture::TiffRecipe;

// Every test needs both programs: gdalinfo to read georeferences and gdal_calc.py to compute
// reference values. SetUp skips the test when either one is absent.
bool HaveGdal() { return fixture::HaveProgram("gdalinfo") && fixture::HaveProgram("gdal_calc.py"); }

// If gdalinfo cannot be run, this returns an empty object. The output's emptiness is asserted, and
// an empty input object fails the non-empty WKT check.
QJsonObject GdalInfo(const std::string& path) {
    const auto out = fixture::RunProgram("gdalinfo", {"-json", path});
    return out ? QJsonDocument::fromJson(QByteArray::fromStdString(*out)).object() : QJsonObject();
}

class GdalCrossTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    }

    // EXPECT rather than ASSERT, so the path is still returned; a write that failed then shows up
    // when Run or gdalinfo reads the file.
    std::string Write(const std::string& name, const TiffRecipe& recipe) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }

    // Our run: float (bits 32) or 8 bits.
    bool Run(const std::string& expression, const std::string& first, const std::string& second,
             const std::string& output, int bits) {
        CBandExpression x;
        x.m_inputs[0].m_path = first;
        x.m_output.m_path = output;
        // Parse is given the caller's expression with "e" appended; callers pass the bare
        // expression.
        x.m_expression = expression + "e";
        // The input count becomes 2 only after the second input has opened, and Parse runs after
        // all the inputs. A false at any step lets the caller's assertion print ui.lastText().
        if (!x.OpenFirstInput()) return false;
        if (!second.empty()) {
            x.m_inputs[1].m_path = second;
            if (!x.OpenSecondInput()) return false;
            x.m_inputCount = 2;
        }
        if (!x.Parse()) return false;
        // Any bits value other than 32 takes the 8-bit path. ComputeRange must run before
        // Write8Bit, which the second test checks against levels scaled between the float result's
        // extremes.
        if (bits == 32) return x.WriteFloat();
        x.ComputeRange();
        return x.Write8Bit();
    }

    // gdal_calc.py's float result; args name the inputs and their bands.
    std::optional<fixture::Image> GdalCalc(const std::string& calc, const std::vector<std::string>& inputs) {
        // Each call overwrites the same gdal.tif (--overwrite), and the file is read back before
        // the next call can replace it.
        const std::string out = dir.file("gdal.tif");
        std::vector<std::string> args = {"--quiet", "--overwrite", "--type=Float32", "--calc=" + calc,
                                         "--outfile=" + out};
        // Input arguments follow the options, for example -A a.tif --A_band=4 -B a.tif --B_band=3.
        args.insert(args.end(), inputs.begin(), inputs.end());
        std::string errors;
        // Stderr is collected and reported as a non-fatal failure. The nullopt then stops the
        // caller at its ASSERT_TRUE.
        if (!fixture::RunProgram("gdal_calc.py", args, {}, &errors)) {
            ADD_FAILURE() << errors;
            return std::nullopt;
        }
        return fixture::readImage(out);
    }

    // Holds every file a test writes for the test's lifetime; ui keeps the last message shown, so
    // a refused Run can explain itself.
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
};

// Band b at (r, c), 1..250 so that no sum of two bands is 0.
double Value(int b, std::uint32_t r, std::uint32_t c) { return double(1 + (b * 41 + r * 13 + c * 7) % 250); }

TEST_F(GdalCrossTest, FloatOutputIsFloat32WithTheInputsGeoreference) {
    // Mercator keys, Lambert keys and the recipe's default keys. Each round writes 2 bands of 16
    // bits, planar configuration 2, over 6 columns by 5 rows.
    const std::vector<fixture::Key> keySets[] = {fixture::MercatorKeys(), fixture::LambertKeys(), TiffRecipe{}.keys};
    for (const auto& keys : keySets) {
        TiffRecipe s = fixture::BandRecipe(2, 16, 2, 6, 5, Value);
        s.keys = keys;
        // Raster point (0,0) is tied to x 612345.5, y 2345678.25, and the scale is 23.5 units.
        // gdalinfo should therefore report geoTransform [612345.5, 23.5, 0, 2345678.25, 0, -23.5]
        // for both files.
        s.tiePoints = {0, 0, 0, 612345.5, 2345678.25, 0};
        s.pixelScale = {23.5, 23.5, 0};
        const std::string in = Write("in.tif", s), out = dir.file("out.tif");
        // in.tif and out.tif are rewritten on each round, so every comparison concerns the current
        // key set only.
        ASSERT_TRUE(Run("FB1+FB2", in, "", out, 32)) << ui.lastText();
        const QJsonObject a = GdalInfo(in), b = GdalInfo(out);
        ASSERT_FALSE(b.isEmpty());
        EXPECT_EQ(b["bands"].toArray().size(), 1);
        EXPECT_EQ(b["bands"].toArray()[0].toObject()["type"].toString(), "Float32");
        EXPECT_EQ(b["geoTransform"], a["geoTransform"]);
        EXPECT_EQ(b["size"], a["size"]);
        const QString wktIn = a["coordinateSystem"].toObject()["wkt"].toString();
        // An empty input WKT would make the equality below pass trivially, so each of the three
        // key sets, the default one included, must yield a coordinate system.
        EXPECT_FALSE(wktIn.isEmpty());
        EXPECT_EQ(b["coordinateSystem"].toObject()["wkt"].toString(), wktIn);
    }
}

TEST_F(GdalCrossTest, ValuesEqualGdalCalcOnOneAndTwoInputs) {
    // The first file has 4 bands of 8 bits, contiguous, over 40 by 30 pixels. The second has 2
    // bands of 16 bits, separate, scaled by 197: at most 250*197 = 49250, which still fits in 16
    // unsigned bits.
    TiffRecipe first = fixture::BandRecipe(4, 8, 1, 40, 30, Value);
    TiffRecipe second = fixture::BandRecipe(2, 16, 2, 40, 30, [](int b, std::uint32_t r, std::uint32_t c) {
        return Value(b + 2, r, c) * 197;
    });
    const std::string a = Write("a.tif", first), b = Write("b.tif", second);
    // Each case holds a trace name, our expression, the numpy form gdal_calc.py evaluates, its
    // input arguments, and whether b.tif is passed as the second input. astype keeps numpy from
    // doing the subtraction in 8-bit integers, and FB4+FB3 is at least 2 because Value is never
    // below 1.
    struct Case {
        const char* name;
        const char* expression;
        std::string calc;
        std::vector<std::string> inputs;
        bool second;
    } cases[] = {
        {"normalised difference", "(FB4-FB3)/(FB4+FB3)", "(A.astype(numpy.float32)-B)/(A.astype(numpy.float32)+B)",
         {"-A", a, "--A_band=4", "-B", a, "--B_band=3"}, false},
        {"two inputs", "FB1*SB2-0.5FB2", "A.astype(numpy.float64)*B-0.5*C",
         {"-A", a, "--A_band=1", "-B", b, "--B_band=2", "-C", a, "--C_band=2"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference comes first; a failed gdal_calc.py run stops the case before our two runs.
        const auto theirs = GdalCalc(c.calc, c.inputs);
        ASSERT_TRUE(theirs);
        const std::string floatOut = dir.file("float.tif"), byteOut = dir.file("byte.tif");
        ASSERT_TRUE(Run(c.expression, a, c.second ? b : "", floatOut, 32)) << ui.lastText();
        ASSERT_TRUE(Run(c.expression, a, c.second ? b : "", byteOut, 8)) << ui.lastText();
        const auto ours = fixture::readImage(floatOut), ourBytes = fixture::readImage(byteOut);
        ASSERT_TRUE(ours && ourBytes);
        // gdal's own minimum and maximum define the byte scale the 8-bit output is checked
        // against.
        const auto [low, high] = std::minmax_element(theirs->samples[0].begin(), theirs->samples[0].end());
        for (std::size_t i = 0; i < theirs->samples[0].size(); ++i) {
            const double v = theirs->samples[0][i];
            // Relative tolerance of 1e-6, with an absolute floor of 1e-6 once |v| is below 1.
            ASSERT_NEAR(ours->samples[0][i], v, 1e-6 * std::max(1.0, std::fabs(v))) << i;
            // v equal to low maps to level 0 and v equal to high to 255. With low -1 and high 1, v
            // 0 gives trunc(127.5) = 127, and the tolerance of 1 allows either neighbouring level.
            const double level = std::trunc((v - *low) * 255.0 / (*high - *low));
            ASSERT_NEAR(ourBytes->samples[0][i], level, 1.0) << i;
        }
    }
}

}  // namespace
