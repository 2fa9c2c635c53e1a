/*
 * Tests burning the document's display look into a copy of a GeoTIFF. A sample of a shown band is
 * turned into a level by LutLevel and then looked up in that channel's display table. Unless the
 * file holds unsigned bytes, the result is mapped back into the band's range. Brightness and
 * contrast are applied last, and ClampToSample clips the value to its sample type. The SampleRules
 * tests call these raster rules directly. The BurnLut fixture sets band ranges with SetRange,
 * writes a source through the TIFF fixture, saves it with SaveGeoTiffWithLut or
 * SaveTiledGeoTiffWithLut, and compares each sample with Expected, which restates the rule on its
 * own. Further cases cover no-data, kept tags and keys, progress calls, saving onto the open file,
 * refusals and write failures.
 */
#include "raster/core/NoDataTag.h"
#include "raster/core/SampleTransform.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "raster/tests/SmallerJpegFixture.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using fixture::Kind;
using fixture::TiffRecipe;
using sky::testing::readFile;

// Format uses TIFF's SampleFormat codes (1 unsigned, 2 signed, 3 floating point). Only 8, 16 and
// 32 bits are taken as integers and only 32 bits as reals; 8 bits with code 4 reads as unsigned
// bytes, and every other pair has no kind.
TEST(SampleRules, SampleKindsTakenAndRefused) {
    using raster::SampleKind;
    struct Case { int bits, format; std::optional<SampleKind> kind; };
    const Case cases[] = {
        {8, 1, SampleKind::UInt8},   {8, 2, SampleKind::Int8},    {16, 1, SampleKind::UInt16},
        {16, 2, SampleKind::Int16},  {32, 1, SampleKind::UInt32}, {32, 2, SampleKind::Int32},
        {32, 3, SampleKind::Float32}, {8, 4, SampleKind::UInt8},  {4, 1, std::nullopt},
        {12, 1, std::nullopt},       {16, 3, std::nullopt},       {64, 3, std::nullopt},
        {8, 3, std::nullopt},        {8, 5, std::nullopt},        {1, 1, std::nullopt},
    };
    // The bits/format pair is streamed on failure so the failing row of the table can be told
    // apart.
    for (const auto& c : cases) EXPECT_EQ(raster::SampleKindOf(c.bits, c.format), c.kind) << c.bits << "/" << c.format;
}

// The level is trunc((x - minimum) * 255 / range), clamped to 0..255. For example, 60 with minimum
// 10 and range 100 gives 50 * 2.55 = 127.5, which becomes 127. Likewise 9.6 gives -1.02, truncated
// to -1 and clamped to 0, and 110.4 gives 256.02, which becomes 255. A zero range and NaN both
// land on level 0.
TEST(SampleRules, LevelsStayOnTheTable) {
    struct Case { double x, minimum, range; int level; };
    const Case cases[] = {
        {10, 10, 100, 0},   {110, 10, 100, 255},   {60, 10, 100, 127},   {9.6, 10, 100, 0},  // a step below: 0
        {110.4, 10, 100, 255}, {1e9, 10, 100, 255}, {-1e9, 10, 100, 0},  {50, 50, 0, 0},    // no range: 0
        {NAN, 0, 10, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(raster::LutLevel(c.x, c.minimum, c.range), c.level) << c.x;
}

// Conversion truncates toward zero (12.99 gives 12, -3.7 gives -3) and then holds the value inside
// the target type's range.
TEST(SampleRules, ResultsAreClippedToTheirSamples) {
    EXPECT_EQ(raster::ClampToSample<std::uint8_t>(-3.0), 0);
    EXPECT_EQ(raster::ClampToSample<std::uint8_t>(255.9), 255);
    EXPECT_EQ(raster::ClampToSample<std::uint8_t>(300.0), 255);
    EXPECT_EQ(raster::ClampToSample<std::uint8_t>(12.99), 12);
    EXPECT_EQ(raster::ClampToSample<std::uint16_t>(70000.0), 65535);
    EXPECT_EQ(raster::ClampToSample<std::int16_t>(-40000.0), -32768);
    EXPECT_EQ(raster::ClampToSample<std::int16_t>(-3.7), -3);
    EXPECT_EQ(raster::ClampToSample<std::uint32_t>(5e9), 4294967295u);
    // A float target keeps fractions and negatives but is capped at the largest 32-bit unsigned
    // value, so 1e12 comes back as 4294967295.0f.
    EXPECT_EQ(raster::ClampToSample<float>(-5.5), -5.5f);
    EXPECT_EQ(raster::ClampToSample<float>(1e12), 4294967295.0f);
}

// The document's look: identity tables, neutral brightness and contrast, band ranges
// as the display build records them.
class BurnLut : public fixture::FormatsTest {
protected:
    // Expected and the save both read minValue and range, so all three fields are set together.
    // The range is derived here, never set apart from the two ends.
    void SetRange(int band, double minimum, double maximum) {
        doc->m_display.minValue[band] = minimum;
        doc->m_display.maxValue[band] = maximum;
        doc->m_display.range[band] = maximum - minimum;
    }

    // What a sample of band b becomes, worked out from the rules as the user sees them.
    double Expected(const Kind& k, int band, double x) const {
        // Channels are scanned in red, green, blue order, and the break stops at the first channel
        // showing the band. A band shown twice therefore takes the earlier channel's table.
        const int shown[3] = {doc->m_redBand, doc->m_greenBand, doc->m_blueBand};
        double y = x;
        for (int c = 0; c < 3; ++c) {
            if (shown[c] != band) continue;
            const double lo = doc->m_display.minValue[band], range = doc->m_display.range[band];
            // This is the same level rule as LutLevel. A zero range goes straight to level 0
            // rather than dividing.
            double level = range == 0 ? 0 : std::trunc((x - lo) * 255 / range);
            level = std::clamp(level, 0.0, 255.0);
            const double t = doc->m_displayLut[c][int(level)];
            // Unsigned bytes take the table entry itself. Other kinds map it back into the range,
            // so with range 20..220 an entry of 127 becomes 20 + 200 * 127 / 255 = 119.6.
            y = (k.bits == 8 && k.format == SAMPLEFORMAT_UINT) ? t : range * t / 255 + lo;
            break;
        }
        // Brightness is centred on 127 and contrast is a percentage. Brightness 130 with contrast
        // 90 turns 200 into 3 + 180 = 183. A band that no channel shows skips the table but still
        // passes through this step.
        y = (doc->m_brightness - 127) + doc->m_contrast / 100.0 * y;
        // Floats are only capped from above, matching ClampToSample<float>, so -17 survives as
        // -17.
        if (k.format == SAMPLEFORMAT_IEEEFP) return float(std::min(y, 4294967295.0));
        // Signed kinds span -2^(bits-1)..2^(bits-1)-1 and unsigned kinds span 0..2^bits-1. For 16
        // bits this gives -32768..32767 and 0..65535.
        const double lo = k.format == SAMPLEFORMAT_INT ? -std::ldexp(1.0, k.bits - 1) : 0;
        const double hi = k.format == SAMPLEFORMAT_INT ? std::ldexp(1.0, k.bits - 1) - 1 : std::ldexp(1.0, k.bits) - 1;
        return std::trunc(std::clamp(y, lo, hi));
    }

    // Besides the samples, the output must keep the source's band count, bit depth and tiling. The
    // assertion stops at the first sample that differs and names its band, place and source value.
    void ExpectImage(const std::string& path, const TiffRecipe& s, const Kind& k, const std::string& what) {
        auto im = fixture::readImage(path);
        ASSERT_TRUE(im) << what;
        ASSERT_EQ(im->bands, s.bands) << what;
        EXPECT_EQ(im->bits, s.bits) << what;
        EXPECT_EQ(im->tiled, s.tiled) << what;
        for (int b = 0; b < s.bands; ++b)
            for (std::uint32_t r = 0; r < s.rows; ++r)
                for (std::uint32_t c = 0; c < s.cols; ++c)
                    ASSERT_EQ(im->at(b, r, c), Expected(k, b, s.value(b, r, c)))
                        << what << " band " << b << " at " << r << "," << c << " from " << s.value(b, r, c);
    }

    // Each test rewrites the source here before saving; the saves write to dst unless a test names
    // another destination.
    std::string src = dir.file("scene.tif");
    std::string dst = dir.file("burnt.tif");
};

// One rule per sample class, whatever the file's organisation: every layout of the
// same image gives the same samples.
TEST_F(BurnLut, EveryLayoutAndSampleTypeFollowsTheSameRule) {
    // Band 2 is shown by both red and blue, so red's inverted table applies to it and blue's
    // constant table is never used. Band 1 is not shown and only gets brightness and contrast.
    doc->m_redBand = 2;
    doc->m_greenBand = 0;
    doc->m_blueBand = 2;  // shown twice: the red table wins
    for (int i = 0; i < 256; ++i) {
        doc->m_displayLut[0][i] = std::uint16_t(255 - i);
        doc->m_displayLut[1][i] = std::uint16_t(i / 2);
        doc->m_displayLut[2][i] = 7;
    }
    // The net effect is y' = 3 + 0.9 * y, so even bands without a table change.
    doc->m_brightness = 130;
    doc->m_contrast = 90;
    for (const auto& layout : fixture::kLayouts)
        for (const auto& kind : fixture::kKinds) {
            const std::string what = std::string(layout.name) + " " + kind.name;
            TiffRecipe s = fixture::recipeOf(kind);
            fixture::applyLayout(s, layout);
            // The size and band count are set after applyLayout, so every layout and kind is
            // compared on the same 37 x 21, three-band image.
            s.cols = 37;
            s.rows = 21;
            s.bands = 3;
            ASSERT_TRUE(fixture::writeTiff(src, s)) << what;
            // Each band's range comes from two of its own samples, so the range follows the values
            // of each sample kind.
            for (int b = 0; b < 3; ++b) SetRange(b, fixture::valueOf(kind, b, 0, 5), fixture::valueOf(kind, b, 9, 20));
            // The save returns 1 on success. On failure the last shown text is printed to explain
            // it.
            ASSERT_EQ(ff->SaveGeoTiffWithLut(src, dst), 1) << what << ": " << ui.lastText();
            ExpectImage(dst, s, kind, what);
            // A successful save must show nothing.
            EXPECT_TRUE(ui.messages.empty()) << what << ": " << ui.lastText();
        }
}

// Worked against range 20..220 with identity tables: 120 reaches level trunc(100 * 255 / 200) =
// 127. For u8 that level is the output. For u16 it maps back to 20 + 99.6, truncated to 119, while
// f32 keeps 119.6.
TEST_F(BurnLut, IdentityTablesStretchBytesAndQuantiseWiderSamples) {
    struct Case { int kind; double x; double expected; };
    // Band 0 shown, range 20..220; band 1 not shown.
    const Case cases[] = {
        {0, 20, 0},   {0, 120, 127}, {0, 220, 255}, {0, 250, 255}, {0, 10, 0},     // u8: the stretch itself
        {2, 120, 20 + std::trunc(200 * 127.0 / 255)},                            // u16: back into the range
        {6, 120, float(20 + 200 * 127.0 / 255)},                                 // f32: not truncated
    };
    // All three channels show band 0, so band 1, which holds 77 everywhere, must come out
    // unchanged under the neutral brightness and contrast.
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    for (const auto& c : cases) {
        const Kind& k = fixture::kKinds[c.kind];
        TiffRecipe s = fixture::recipeOf(k);
        s.bands = 2;
        // Every pixel of band 0 holds the case's value, so any pixel can be checked. The lambda
        // captures c by reference and is only called during writeTiff in the same iteration.
        s.value = [&](int b, std::uint32_t, std::uint32_t) { return b == 0 ? c.x : 77.0; };
        ASSERT_TRUE(fixture::writeTiff(src, s));
        SetRange(0, 20, 220);
        ASSERT_EQ(ff->SaveGeoTiffWithLut(src, dst), 1);
        auto im = fixture::readImage(dst);
        EXPECT_EQ(im->at(0, 1, 1), c.expected) << k.name << " " << c.x;
        EXPECT_EQ(im->at(1, 1, 1), 77.0) << "a band not shown is copied";
    }
}

TEST_F(BurnLut, BrightnessAndContrastClipPerSampleClass) {
    struct Case { int kind; int brightness, contrast; double x, expected; };
    // With brightness 127 and contrast 200, a u8 value of 200 becomes 400 and clips to 255. With
    // brightness 100, a value of 10 becomes -27 + 10 = -17, which is 0 for u8 and u16 but stays
    // -17 for f32. With brightness 137, 250 + 10 = 260 clips to 255.
    const Case cases[] = {
        {0, 127, 50, 200, 100},     {0, 127, 200, 200, 255},  {0, 127, 0, 200, 0},
        {0, 100, 100, 10, 0},       {2, 100, 100, 10, 0},     {6, 100, 100, 10, -17},
        {2, 127, 200, 60000, 65535}, {0, 137, 100, 250, 255},
    };
    // Band 5 matches no band of these sources, so no table is applied and only brightness and
    // contrast act.
    doc->m_redBand = 5;  // no band shown: brightness and contrast only
    doc->m_greenBand = doc->m_blueBand = 5;
    for (const auto& c : cases) {
        const Kind& k = fixture::kKinds[c.kind];
        TiffRecipe s = fixture::recipeOf(k);
        s.value = [&](int, std::uint32_t, std::uint32_t) { return c.x; };
        ASSERT_TRUE(fixture::writeTiff(src, s));
        doc->m_brightness = c.brightness;
        doc->m_contrast = c.contrast;
        ASSERT_EQ(ff->SaveGeoTiffWithLut(src, dst), 1);
        EXPECT_EQ(fixture::readImage(dst)->at(0, 0, 0), c.expected)
            << k.name << " b=" << c.brightness << " c=" << c.contrast << " x=" << c.x;
    }
}

TEST_F(BurnLut, ABandWithoutRangeTakesLevelZero) {
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    // A zero range sends every sample to level 0. The output is therefore table entry 0 itself,
    // 42, and not the sample 9.
    doc->m_displayLut[0][0] = 42;
    TiffRecipe s;
    s.value = [](int, std::uint32_t, std::uint32_t) { return 9.0; };
    ASSERT_TRUE(fixture::writeTiff(src, s));
    SetRange(0, 9, 9);
    ASSERT_EQ(ff->SaveGeoTiffWithLut(src, dst), 1);
    EXPECT_EQ(fixture::readImage(dst)->at(0, 2, 3), 42.0);
}

// JPEG blocks holding smaller pictures: what no decode wrote is saved as 0, as GDAL
// reads it, whatever the heap held, so two saves of one file are the same file.
TEST_F(BurnLut, SamplesNoDecodeWroteAreSavedAsZeros) {
    // The fill is expected to make freshly allocated memory non-zero while it lives. Without it, a
    // buffer the decoder never wrote would read as 0 by chance and the comparison with GDAL would
    // prove nothing.
    const fixture::FreshHeapFill fill;
    ASSERT_TRUE(fill.Active()) << "fresh heap blocks would read as 0 anyway";
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    // Band 7 is shown by no channel and brightness and contrast stay neutral, so the saved samples
    // must equal the decoded ones.
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 7;  // no table: the samples as read
    const std::string again = dir.file("again.tif");
    for (const fixture::SmallerPictures& s : fixture::kSmallerPictures) {
        ASSERT_TRUE(fixture::WriteSmallerPictures(src, s)) << s.name;
        // GDAL's reading of the same source is the reference, as a vector of samples that the loop
        // below indexes pixel by pixel.
        const auto gdal = fixture::GdalPictures(src, dir.file("gdal.bip"), s);
        ASSERT_TRUE(gdal) << s.name;
        ASSERT_TRUE(ff->ReadTiffInfo(src)) << s.name << ": " << ui.lastText();
        ASSERT_EQ(ff->SaveGeoTiffWithLut(src, dst), 1) << s.name << ": " << ui.lastText();
        // A second save of the same source to another name must give identical bytes. This only
        // holds if unwritten samples never take leftover memory contents.
        ASSERT_EQ(ff->SaveGeoTiffWithLut(src, again), 1) << s.name << ": " << ui.lastText();
        EXPECT_TRUE(readFile(dst) == readFile(again)) << s.name << ": two saves differ";
        const auto saved = fixture::readImage(dst);
        ASSERT_TRUE(saved && saved->cols == s.cols && saved->rows == s.rows && saved->bands == s.bands) << s.name;
        std::size_t differ = 0;
        // The vector is band-interleaved by pixel. With 3 bands and 10 columns, i = 35 is band 2
        // of pixel 11, that is row 1 and column 1.
        for (std::size_t i = 0; i < gdal->size(); ++i)
            differ += saved->at(int(i % s.bands), std::uint32_t(i / s.bands / s.cols),
                                std::uint32_t(i / s.bands % s.cols)) != (*gdal)[i];
        EXPECT_EQ(differ, 0u) << s.name << ": samples saved otherwise than GDAL reads them";
    }
}

// The file's no-data value. The open file is the test's own, read through libtiff.
std::string NoDataOf(const std::string& path) {
    TIFF* t = XTIFFOpen(path.c_str(), "r");
    // A file without the tag gives "(none)", which no case declares, so a dropped tag fails the
    // comparison.
    const std::string text = raster::ReadNoDataText(t).value_or("(none)");
    XTIFFClose(t);
    return text;
}

// Declared no-data stays declared; where the table requantises the samples, no-data
// samples keep the value and no valid sample takes it.
TEST_F(BurnLut, DeclaredNoDataStaysNoData) {
    struct Case {
        const char* name;
        int kind;
        std::string declared;
        double noData;   // the samples written as no-data
        double lo, hi;   // the band's display range
        int halve;       // 1: the red table halves every level
        double valid, expectedValid;
    };
    // In "u8 halved", 18 reaches level 18 and the table gives 9, the no-data value, so that valid
    // sample is moved to 10. In "i16 requantised", 300 in 0..547 reaches level trunc(139.85) = 139
    // and maps back to trunc(298.16) = 298. In the f32 cases, 60 in 0..100 reaches level 153;
    // halved that is 76, giving about 29.8, and unhalved it is 153, giving 60.
    const Case cases[] = {
        // Default display of an 8-bit file: nothing changes, the tag stays.
        {"u8 unchanged", 0, "9", 9, 0, 255, 0, 200, 200},
        // A table that sends 18 to 9: that valid sample steps to 10.
        {"u8 halved", 0, "9", 9, 0, 255, 1, 18, 10},
        {"u8 halved, other valid", 0, "9", 9, 0, 255, 1, 200, 100},
        // The elevation model: no-data below the display range would become 0.
        {"i16 requantised", 3, "-32768", -32768, 0, 547, 0, 300, std::trunc(547 * 139 / 255.0)},
        {"f32 no number", 6, "nan", NAN, 0, 100, 1, 60, float(100 * 76 / 255.0)},
        {"f32 value", 6, "-9999", -9999, 0, 100, 0, 60, float(100 * 153 / 255.0)},
        // A value no 8-bit sample can hold: declared as it was, samples by the rule.
        {"u8 unheld", 0, "-9999", 0, 0, 255, 1, 0, 0},
    };
    // Only band 0 exists in these sources and all channels show it, so the red table decides every
    // case.
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    for (const auto& c : cases) {
        // The table is rebuilt for each case because the halving flag differs from one case to the
        // next.
        for (int i = 0; i < 256; ++i) doc->m_displayLut[0][i] = std::uint16_t(c.halve ? i / 2 : i);
        TiffRecipe s = fixture::recipeOf(fixture::kKinds[c.kind]);
        s.noData = c.declared;
        // Row 0 holds the no-data value and every other row holds the valid value. The checks
        // below read column 1 of rows 0 and 1.
        s.value = [&](int, std::uint32_t r, std::uint32_t) { return r == 0 ? c.noData : c.valid; };
        ASSERT_TRUE(fixture::writeTiff(src, s)) << c.name;
        SetRange(0, c.lo, c.hi);
        ASSERT_EQ(ff->SaveGeoTiffWithLut(src, dst), 1) << c.name << ": " << ui.lastText();
        // The tag is compared as text, so "nan" and "-9999" must come back spelled as declared.
        EXPECT_EQ(NoDataOf(dst), c.declared) << c.name;
        auto im = fixture::readImage(dst);
        // NaN never compares equal to itself, so a NaN no-data value is checked with isnan.
        if (std::isnan(c.noData))
            EXPECT_TRUE(std::isnan(im->at(0, 0, 1))) << c.name;
        else
            EXPECT_EQ(im->at(0, 0, 1), c.noData) << c.name;
        EXPECT_EQ(im->at(0, 1, 1), c.expectedValid) << c.name;
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// Every value of a band's table keeps clear of the no-data value, and no-data keeps
// it, in every sample type; a file without the tag gets none.
TEST(SampleRules, NoValidSampleLandsOnNoData) {
    raster::BandRule rule;
    std::uint16_t table[256];
    // Levels 12 to 15 all map to 3, the no-data value. Only a source sample of 3 may keep 3, and
    // the others must be moved off it.
    for (int i = 0; i < 256; ++i) table[i] = std::uint16_t(i / 4);  // many levels onto each
    rule.table = table;
    rule.range = 255;
    // With mapBack false and range 255 the table entry is written as it is, like the unsigned byte
    // path.
    rule.mapBack = false;
    rule.noData = raster::NoDataRule{3, std::nullopt};
    const raster::CValueMap<std::uint8_t, std::uint8_t> map(rule);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(map(std::uint8_t(v)) == 3, v == 3) << v;
    // At the top of the type the step goes down.
    for (int i = 0; i < 256; ++i) table[i] = 255;
    rule.noData = raster::NoDataRule{255, std::nullopt};
    const raster::CValueMap<std::uint8_t, std::uint8_t> top(rule);
    EXPECT_EQ(top(7), 254);
    EXPECT_EQ(top(255), 255);
    // Written as no number: nothing else is.
    rule.noData = raster::NoDataRule{5, NAN};
    const raster::CValueMap<std::uint8_t, float> reals(rule);
    EXPECT_TRUE(std::isnan(reals(5)));
    EXPECT_EQ(reals(6), 255.0f);
    struct Held { raster::SampleKind kind; double declared; std::optional<double> held; };
    // A declared value is held by a kind only if the kind can store it exactly. An 8-bit kind
    // refuses -9999 and 9.5, and an integer kind refuses NaN, while Float32 holds 0.1 as its float
    // rounding.
    const Held held[] = {
        {raster::SampleKind::UInt8, 9, 9},        {raster::SampleKind::UInt8, -9999, std::nullopt},
        {raster::SampleKind::UInt8, 9.5, std::nullopt}, {raster::SampleKind::Int16, -32768, -32768},
        {raster::SampleKind::Float32, 0.1, double(0.1f)}, {raster::SampleKind::UInt16, NAN, std::nullopt},
    };
    for (const auto& h : held) EXPECT_EQ(raster::NoDataInKind(h.kind, h.declared), h.held) << h.declared;
}

// A 40 x 20 image in 16 x 16 tiles takes 3 x 2 = 6 tiles per plane, which makes 12 progress steps
// for the two separate planes.
TEST_F(BurnLut, OutputKeepsTagsKeysAndOrganisation) {
    TiffRecipe s;
    s.tiled = true;
    s.cols = 40;
    s.rows = 20;
    s.bands = 2;
    s.planar = PLANARCONFIG_SEPARATE;
    ASSERT_TRUE(fixture::writeTiff(src, s));
    ASSERT_EQ(ff->SaveTiledGeoTiffWithLut(src, dst), 1);
    TIFF* t = XTIFFOpen(dst.c_str(), "r");
    GTIF* g = GTIFNew(t);
    std::uint16_t planar = 0;
    std::uint32_t tw = 0;
    unsigned short pcs = 0;
    char citation[64] = {};
    TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    GTIFKeyGetSHORT(g, ProjectedCSTypeGeoKey, &pcs, 0, 1);
    GTIFKeyGet(g, GTCitationGeoKey, citation, 0, sizeof citation);
    GTIFFree(g);
    XTIFFClose(t);
    EXPECT_EQ(planar, PLANARCONFIG_SEPARATE);
    EXPECT_EQ(tw, 16u);
    // The projection code and the citation are those the fixture writes into the source, so they
    // show that GeoKeys are copied.
    EXPECT_EQ(pcs, 32643);
    EXPECT_STREQ(citation, "VANTOREL V1.0");
    const std::vector<std::string> expected = {"Caption:Progress Monitor", "Create", "Status:Saving to tif format ....",
                                               "Range:0,12", "SetStep:1", "Hide", "Destroy"};
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(progress.steps, 12);  // 3 x 2 tiles in each of the two planes
    // The tiled entry takes tiled files only; the strip entry hands them on.
    ASSERT_TRUE(fixture::writeTiff(src, TiffRecipe{}));
    // The default recipe is organised in strips, and this entry returns -1 for it.
    EXPECT_EQ(ff->SaveTiledGeoTiffWithLut(src, dst), -1);
}

TEST_F(BurnLut, SavingOntoTheOpenFileReplacesItInOneStep) {
    TiffRecipe s;
    s.cols = 30;
    s.rows = 12;
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 1;  // the band is not shown
    // Brightness 137 adds 10 to every sample of the unshown band, so 255 bounds the expected
    // value.
    doc->m_brightness = 137;
    const struct { const char* name; std::string dest; } cases[] = {
        {"same spelling", src},
        {"other spelling", dir.file("./sub/../scene.tif")},
    };
    // The folder must exist for "./sub/../scene.tif" to resolve to the source.
    fs::create_directory(dir.path() / "sub");
    for (const auto& c : cases) {
        // The source is rewritten in each case, so the second case starts from the original
        // samples and not from the first result.
        ASSERT_TRUE(fixture::writeTiff(src, s));
        ASSERT_EQ(ff->SaveGeoTiffWithLut(src, c.dest), 1) << c.name;
        auto im = fixture::readImage(src);
        EXPECT_EQ(im->at(0, 3, 4), std::min(255.0, s.value(0, 3, 4) + 10)) << c.name;
        // The two entries are the source and the sub folder; any temporary left behind would add a
        // third.
        EXPECT_EQ(Entries(), 2u) << c.name << ": no temporary file stays";
        EXPECT_TRUE(ui.messages.empty()) << c.name;
    }
}

TEST_F(BurnLut, FailuresLeaveTheSourceAsItWasAndNoTemporaryFile) {
    TiffRecipe s;
    s.cols = 200;
    s.rows = 200;
    ASSERT_TRUE(fixture::writeTiff(src, s));
    const std::string before = readFile(src);
    // Any save that succeeded would change the source, so the byte comparison below shows that
    // both failing saves left it untouched.
    doc->m_brightness = 150;
    struct Case {
        const char* name;
        std::function<void()> arrange, restore;
        std::string message, detail;
    };
    // Beside the old texts: the file, that writing it failed, and why.
    const std::vector<Case> cases = {
        {"read-only source", [&] { ::chmod(src.c_str(), 0444); }, [&] { ::chmod(src.c_str(), 0644); },
         "Error in creating outputfile : 1014", src + ": writing failed: the destination is read-only"},
        {"disk full", [] {}, [] {}, "Unable to Write to Disk", src + ": writing failed: File too large"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        c.arrange();
        // The result is declared outside the block so it survives the end of the size limit's
        // scope.
        std::int32_t result;
        {
            std::optional<fixture::FileSizeLimit> full;
            // Only the disk-full case limits file size. The limit is lifted when the block ends,
            // before the checks read files.
            if (c.message == "Unable to Write to Disk") full.emplace(20000);
            result = ff->SaveGeoTiffWithLut(src, src);
        }
        c.restore();
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(ui.messages.back().detail, c.detail) << c.name;
        // Saving onto the source itself must not leave it partly written, nor leave a temporary
        // beside it, since only one entry may remain.
        EXPECT_EQ(readFile(src), before) << c.name;
        EXPECT_EQ(Entries(), 1u) << c.name;
    }
    // A failed write to another destination leaves nothing there.
    ui.messages.clear();
    {
        // A 200 x 200 image cannot be written within 20000 bytes, so this save fails partway.
        fixture::FileSizeLimit full(20000);
        EXPECT_EQ(ff->SaveGeoTiffWithLut(src, dst), -1);
    }
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(BurnLut, SourcesThatCannotBeTakenAreRefused) {
    TiffRecipe s;
    // Four-bit samples have no sample kind, so the save is refused before anything is written.
    s.bits = 4;
    s.cols = 8;
    s.value = [](int, std::uint32_t, std::uint32_t) { return 5.0; };
    ASSERT_TRUE(fixture::writeTiff(src, s));
    EXPECT_EQ(ff->SaveGeoTiffWithLut(src, dst), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Not Supported"});
    EXPECT_FALSE(fs::exists(dst));
    ui.messages.clear();
    // A missing source and a destination that cannot be opened both give the same text, so the
    // detail is what tells them apart.
    EXPECT_EQ(ff->SaveGeoTiffWithLut(dir.file("missing.tif"), dst), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"failure in opening tif file\n"});
    ui.messages.clear();
    ASSERT_TRUE(fixture::writeTiff(src, TiffRecipe{}));
    EXPECT_EQ(ff->SaveGeoTiffWithLut(src, dir.file("no/folder/out.tif")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"failure in opening tif file\n"});
    // Beside the old text: the file and the reason (a folder nobody can write into).
    EXPECT_EQ(ui.messages.back().detail, dir.file("no/folder/out.tif") + ": writing failed: No such file or directory");
    // A regular file used as a folder fails with the system's "Not a directory" reason rather than
    // "No such file or directory".
    sky::testing::writeFile(dir.file("plain"), "a file, not a folder");
    ui.messages.clear();
    EXPECT_EQ(ff->SaveGeoTiffWithLut(src, dir.file("plain/out.tif")), -1);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"failure in opening tif file\n"});
    EXPECT_EQ(ui.messages.back().detail, dir.file("plain/out.tif") + ": writing failed: Not a directory");
}

}  // namespace
