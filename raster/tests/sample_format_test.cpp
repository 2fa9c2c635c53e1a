// Samples the row walker cannot take are refused with what they are: their width and
// their format together, never a width that contradicts the refusal.
#include "TiffBytes.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSamples.h"

#include <gtest/gtest.h>

#include <tiffio.h>

namespace {

// Complex widths are split between the two parts: 32 gives complex 16-bit integers and 64 gives
// complex 32-bit reals. An odd 33 cannot be split, so the whole width is stated, and an unknown
// format is named by its number.
TEST(SampleFormatText, WidthAndFormatInWords) {
    const struct {
        int bits, format;
        const char* text;
    } cases[] = {
        {8, 1, "8-bit unsigned integers"},     {16, 2, "16-bit signed integers"},
        {16, 3, "16-bit reals"},               {64, 3, "64-bit reals"},
        {12, 4, "12-bit samples of no stated format"},
        {32, 5, "complex 16-bit integers"},    {64, 6, "complex 32-bit reals"},
        {33, 5, "complex samples of 33 bits"}, {16, 9, "16-bit samples of format 9"},
    };
    for (const auto& c : cases) EXPECT_EQ(raster::SampleFormatText(c.bits, c.format), c.text);
}

TEST(SampleFormatText, TheWalkerNamesTheSamplesItRefuses) {
    sky::testing::TempDir dir;
    const struct {
        std::uint32_t bits, format;
        const char* refusal;  // "" when the walker takes them
    } cases[] = {
        {16, SAMPLEFORMAT_IEEEFP, "its samples are 16-bit reals, not 8-, 16- or 32-bit integers or 32-bit reals"},
        {32, SAMPLEFORMAT_COMPLEXINT, "its samples are complex 16-bit integers, not 8-, 16- or 32-bit integers or 32-bit reals"},
        {12, SAMPLEFORMAT_UINT, "its samples are 12-bit unsigned integers, not 8-, 16- or 32-bit integers or 32-bit reals"},
        {16, SAMPLEFORMAT_INT, ""},
        {32, SAMPLEFORMAT_IEEEFP, ""},
    };
    for (const auto& c : cases) {
        // The pixel data is one strip of 4 * 2 samples. For 12-bit samples each takes (12 + 7) / 8
        // = 2 bytes, giving 16 bytes of 0x01 in all.
        const std::uint32_t bytes = 4 * 2 * ((c.bits + 7) / 8);
        const std::string path = dir.file("samples.tif");
        sky::testing::writeFile(
            path, fixture::BuildTiff({{256, 4, {4}}, {257, 4, {2}}, {258, 3, {c.bits}}, {259, 3, {1}}, {262, 3, {1}},
                                      {273, 4, {0}}, {277, 3, {1}}, {278, 4, {2}}, {279, 4, {bytes}},
                                      {339, 3, {c.format}}},
                                     std::string(bytes, '\x01')));
        // The file must open whatever its samples are, because the refusal comes from WalkRefusal,
        // not from libtiff.
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif) << c.bits << "/" << c.format << ": " << raster::LastTiffMessage();
        // An empty refusal means the walker takes these samples: here only 16-bit signed integers
        // and 32-bit reals.
        EXPECT_EQ(raster::WalkRefusal(tif.get(), raster::TiffLayout::Read(tif.get())), c.refusal)
            << c.bits << "/" << c.format;
    }
}

}  // namespace
