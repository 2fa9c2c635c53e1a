#pragma once
// The ancillary file ".INP" beside an ocean-colour scene: 17 lines of corners, corner
// angles, size, the aerosol regression set-up, the wind-speed file name and the day.
// Seacolor and Brinewise write it from a product; the main display program writes
// the same lines for a product disc; Brinewise reads it back in its line order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oceancolour {

struct OceanAncillaryFile {
    // Upper-left, upper-right, lower-left, lower-right.
    std::array<double, 4> cornerLon{};
    std::array<double, 4> cornerLat{};
    std::array<double, 4> solarZenith{};
    double tilt = 0.0;
    std::array<double, 2> sensorZenith{};  // upper-left, upper-right
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    // 1-based range within the near-infrared bands 620, 740, 865 of the Angstrom fit.
    std::int32_t regressionFirst = 2;
    std::int32_t regressionLast = 3;
    std::int32_t logarithmFlag = 1;  // 1: fit against ln(wavelength)
    std::string windFileName = "wsp";
    std::int32_t day = 0;
};

// The 17 lines as "%f,%f" / "%f" / "%d" / "%s" print them (C locale); lines 14 and
// 15 are always "2,3" and "1".
std::string FormatAncillaryFile(const OceanAncillaryFile& file);

struct AncillaryParse {
    std::optional<OceanAncillaryFile> file;
    std::string error;  // why not, naming the line
};
// Reads the lines with the formats they were written with ("%lf,%lf", "%lf", "%d",
// "%d,%d", "%s"; text after a line's values is ignored, as a scanf would). Refuses a
// missing or unreadable line, rows or columns below 1, a regression range that is not
// two or three of the indices 1..3, and a wind-speed file name that is not "wsp" with
// at most three lower-case letters.
AncillaryParse ParseAncillaryFile(std::string_view text);

// "wsp" followed by at most three lower-case letters: the only names that are joined
// to the wind folder.
bool IsWindFileName(std::string_view name);

// The ".INP" beside an image: its extension replaced, found in any letter case (the
// main display program writes ".inp"). When no such file exists, the ".INP" name
// that was looked for.
std::string FindAncillaryFile(const std::string& imagePath);

}  // namespace oceancolour
