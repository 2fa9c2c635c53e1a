// Which samples a display stretch counts: the file's declaration as its kind of
// sample holds it, NaN and infinities never.
#include "raster/core/ShownSamples.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The no-data text is read as the sample kind holds it. -99999 fits no int16, so -32768 still
// counts; "0.1" matches the float 0.1f, and "nan", "none" and "" declare nothing that matches.
TEST(ShownSamples, TheDeclarationAsTheSamplesHoldIt) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::uint16_t bits, format;
        const char* declared;
        double sample;
        bool counts;
    } cases[] = {
        {"int16 fill", 16, SAMPLEFORMAT_INT, "-32768", -32768, false},
        {"int16 relief", 16, SAMPLEFORMAT_INT, "-32768", 141, true},
        {"int16, a declaration no sample holds", 16, SAMPLEFORMAT_INT, "-99999", -32768, true},
        {"uint16, a fraction no sample holds", 16, SAMPLEFORMAT_UINT, "0.5", 0, true},
        {"float fill", 32, SAMPLEFORMAT_IEEEFP, "-3.4028234663852886e+38", -3.4028234663852886e+38, false},
        {"float fill at float precision", 32, SAMPLEFORMAT_IEEEFP, "0.1", double(0.1f), false},
        {"float, no declaration", 32, SAMPLEFORMAT_IEEEFP, "", -32768, true},
        {"float, declared nan", 32, SAMPLEFORMAT_IEEEFP, "nan", 5, true},
        {"float NaN", 32, SAMPLEFORMAT_IEEEFP, "", NAN, false},
        {"float infinity", 32, SAMPLEFORMAT_IEEEFP, "", inf, false},
        {"text that is no number", 32, SAMPLEFORMAT_IEEEFP, "none", 0, true},
    };
    sky::testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only width, format and declared no-data vary; the recipe's other fields keep their
        // defaults, and each case overwrites the same file.
        fixture::TiffRecipe s;
        s.bits = c.bits;
        s.format = c.format;
        s.noData = c.declared;
        const std::string path = dir.file("shown.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s));
        const raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_NE(tif, nullptr);
        // Counts and Widen take the declaration that Of read from the file, not c.declared itself.
        const raster::ShownSamples shown = raster::ShownSamples::Of(tif.get(), raster::TiffLayout::Read(tif.get()));
        EXPECT_EQ(shown.Counts(c.sample), c.counts);
        // A range widens only by what counts.
        double lo = 10, hi = 20;
        // The starting range 10..20 moves only when the sample counts. The int16 relief value 141
        // raises hi to 141, while the fill -32768 leaves 10..20 as it was.
        shown.Widen(c.sample, lo, hi);
        EXPECT_EQ(lo, c.counts ? std::min(10.0, c.sample) : 10.0);
        EXPECT_EQ(hi, c.counts ? std::max(20.0, c.sample) : 20.0);
    }
}

}  // namespace
