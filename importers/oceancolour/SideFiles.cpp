/*
 * Builds the three side files of an ocean-colour product: a header report assembled from a scene
 * block, a corners block and a sensor block, an ancillary record made from the header and the
 * angle corners, and a corner file of longitude, latitude pairs. GetField and GetFieldInt cut
 * 1-based fixed-position fields out of text; the base name and the month's wind-file name are
 * built from fields of the product name. WriteSideFiles reads the header, and the angle corners
 * only when the header was read, formats all three texts, then hands them to the output group in
 * the order .DAT, .INP, .CORNER, stopping at the first one the group refuses.
 */
#include "SideFiles.h"

#include "raster/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

namespace oceancolour {

using raster::CFormat;

namespace {

// Matched exactly and case-sensitively by WindFileNameForMonth, so "jan" or "JAN " finds no month.
constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Two overloads, so each report line passes its value as a double for a %f format or as an int32
// for a %d format.
std::string Line(const char* format, double value) { return CFormat(format, {value}); }
std::string Line(const char* format, std::int32_t value) { return CFormat(format, {value}); }

// Lines 1 to 9: title, path and row, scene name and centre.
std::string ReportScene(const ProductHeader& h) {
    std::string t = "QRV-W6 TQM Header Record\n";
    t += "------------------------\n";
    t += Line("Path                                :%d\n", h.id.path);
    t += Line("Row                                 :%d\n", h.id.row);
    t += CFormat("Scene  Identification               :%s\n", {h.id.productName});
    t += Line("Scene Center Latitude               :%f\n", double(h.centre.lat));
    t += Line("Scene Center Longitude              :%f\n", double(h.centre.lon));
    // Integer division: 4001 pixels gives a centre pixel of 2000.
    t += Line("Scene Center Pixel                  :%d\n", h.id.pixels / 2);
    t += Line("Scene Center scan                   :%d\n", h.centreScan);
    return t;
}

// Lines 10 to 13: the four corners with their pixel and scan numbers.
std::string ReportCorners(const ProductHeader& h) {
    // Each corner carries its four format strings, its position and its pixel and scan numbers, so
    // one loop writes all four corners the same way.
    struct Corner {
        const char* lat;
        const char* lon;
        const char* pixel;
        const char* scan;
        LatLon at;
        std::int32_t pixelNo, scanNo;
    };
    // Pixel and scan numbers are 1-based: left corners are pixel 1 and right corners pixel
    // `pixels`; upper corners are scan 1 and lower corners scan `lines`.
    const Corner corners[] = {
        {"Upper Left Latitude                 :%f\n", "Upper Left Longitude                :%f\n",
         "Upper Left Pixel No.                :%d\n", "Upper Left Scan No.                 :%d\n", h.upperLeft, 1, 1},
        {"Upper Right Latitude                :%f\n", "Upper Right Longitude               :%f\n",
         "Upper Right Pixel No.               :%d\n", "Upper Right Scan No.                :%d\n", h.upperRight,
         h.id.pixels, 1},
        {"Lower Left Latitude                 :%f\n", "Lower Left Longitude                :%f\n",
         "Lower Left Pixel No.                :%d\n", "Lower Left Scan No.                 :%d\n", h.lowerLeft, 1,
         h.id.lines},
        {"Lower Right Latitude                :%f\n", "Lower Right Longitude               :%f\n",
         "Lower Right Pixel No.               :%d\n", "Lower Right Scan No.                :%d\n", h.lowerRight,
         h.id.pixels, h.id.lines},
    };
    std::string t;
    // Four lines per corner (latitude, longitude, pixel, scan), in the order upper left, upper
    // right, lower left, lower right.
    for (const Corner& c : corners)
        t += Line(c.lat, double(c.at.lat)) + Line(c.lon, double(c.at.lon)) + Line(c.pixel, c.pixelNo) +
             Line(c.scan, c.scanNo);
    return t;
}

// Lines 14 to 27: orbit, sun, bands, size, level and the projection record title.
std::string ReportSensor(const ProductHeader& h, const std::string& satellite) {
    std::string t;
    t += Line("Nominal altitude (meters)           :%f\n", double(h.altitude));
    t += Line("Orbit No.                           :%d\n", h.orbit);
    t += Line("Cross Track FOV (meters)            :%f\n", double(h.acrossTrack));
    t += Line("Sun angle (Azimuth)                 :%f\n", double(h.sunAzimuth));
    t += Line("Sun angle (Elevation)               :%f\n", double(h.sunElevation));
    t += Line("Payload Tilt angle                  :%f\n", double(h.tilt));
    // The cast selects the int32 overload for the %d format.
    t += Line("Number of bands                     :%d\n", std::int32_t(kBandCount));
    for (int k = 0; k < kBandCount; ++k)
        t += CFormat("Channel %d Central WaveLength (nano):%5.2f\n", {k + 1, double(kWavelengths[std::size_t(k)])});
    for (int k = 0; k < kBandCount; ++k)
        t += CFormat("Min & Max radiance for Band %d      :%8.4f - %8.4f\n",
                     {k + 1, 0.0, double(h.saturation[std::size_t(k)])});
    t += CFormat("No of image pix/line & data lines   :%d - %d\n", {h.id.pixels, h.id.lines});
    // Both the pixel spacing and the line spacing are taken from the across-track value.
    t += CFormat("Pix & Line spacing (meters)         :%f - %f\n", {double(h.acrossTrack), double(h.acrossTrack)});
    t += CFormat("Processing Level                    :%s\n", {h.productLevel});
    // Three blank lines separate the header record from the title of the projection record.
    t += "\n\n\n";
    t += CFormat("Map Projection Record of QRV-%s TQM Geo Product\n", {satellite});
    t += "-----------------------------------------------\n";
    return t;
}

}  // namespace

std::string GetField(const std::string& text, int first, int last) {
    // Empty when first is below 1, when last comes before first, or when first lies past the end
    // of the text.
    if (first < 1 || last < first || std::size_t(first) > text.size()) return {};
    const std::size_t from = std::size_t(first - 1);
    // The length is clipped to what remains: with 10 characters of text, first 8 and last 12 give
    // characters 8 to 10.
    return text.substr(from, std::min(std::size_t(last - first + 1), text.size() - from));
}

int GetFieldInt(const std::string& text, int first, int last) {
    const std::string field = GetField(text, first, last);
    std::size_t at = 0;
    while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at]))) ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) negative = field[at++] == '-';
    long long value = 0;
    // Saturates at INT_MAX + 1, so a long run of digits cannot overflow; after negation this
    // becomes exactly INT_MIN, and the clamp brings a positive value down to INT_MAX.
    // "-2147483648" gives INT_MIN, and "99999999999" gives INT_MAX.
    for (; at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])); ++at)
        value = std::min<long long>(value * 10 + (field[at] - '0'), 1LL + INT_MAX);
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string ProductBaseName(const ProductIdentity& id) {
    // Characters 4 to 12 of the product name, or fewer when the name is shorter.
    return CFormat("W6_TQM_%d_%d_%s", {id.path, id.row, GetField(id.productName, 4, 12)});
}

std::string WindFileNameForMonth(const std::string& month) {
    for (int m = 0; m < 12; ++m)
        if (month == kMonths[m]) {
            std::string word = kMonths[m];
            // "MAR" becomes "wspmar".
            for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
            return "wsp" + word;
        }
    return "wsp";
}

std::string FormatHeaderReport(const ProductHeader& h, const std::string& satellite) {
    // The three blocks are joined in report order.
    return ReportScene(h) + ReportCorners(h) + ReportSensor(h, satellite);
}

OceanAncillaryFile MakeAncillaryFile(const ProductHeader& h, const AngleCorners& angles) {
    OceanAncillaryFile a;
    // Corner k takes angles.solz[k], so the angles must follow the same order: upper left, upper
    // right, lower left, lower right.
    const LatLon corners[] = {h.upperLeft, h.upperRight, h.lowerLeft, h.lowerRight};
    for (std::size_t k = 0; k < 4; ++k) {
        a.cornerLon[k] = corners[k].lon;
        a.cornerLat[k] = corners[k].lat;
        a.solarZenith[k] = angles.solz[k];
    }
    a.tilt = h.tilt;
    // Only the first two sensor zenith values are kept.
    a.sensorZenith = {angles.senz[0], angles.senz[1]};
    a.rows = h.id.lines;
    a.columns = h.id.pixels;
    // The month is read from characters 6 to 8 of the product name; any other text there gives the
    // bare "wsp".
    a.windFileName = WindFileNameForMonth(GetField(h.id.productName, 6, 8));
    a.day = h.startDay;
    return a;
}

std::string FormatCornerFile(const ProductHeader& h) {
    std::string t;
    // Five lines, longitude before latitude: the four corners, then the centre.
    for (const LatLon& c : {h.upperLeft, h.upperRight, h.lowerLeft, h.lowerRight, h.centre})
        t += CFormat("%f,%f\n", {double(c.lon), double(c.lat)});
    return t;
}

SideFilePaths SideFilePathsFor(const std::string& folder, const std::string& baseName) {
    const std::filesystem::path base = std::filesystem::path(folder) / baseName;
    // The suffix is appended to the whole path string, so a dot already in the base name stays
    // where it is and is not replaced.
    return {base.string() + ".DAT", base.string() + ".INP", base.string() + ".CORNER"};
}

bool WriteSideFiles(COceanProduct& product, const SideFilePaths& paths, const std::string& satellite,
                    COutputGroup& group, std::string& message) {
    const auto header = product.ReadHeader();
    // If either the header or the angles are missing, the message carries the product's own error.
    const auto angles = header ? product.ReadAngleCorners() : std::nullopt;
    if (!angles) {
        message = FailureMessage(product.Path(), product.Error());
        return false;
    }
    // Each destination path is paired with its formatted text, in the order the group receives
    // them.
    const std::pair<const std::string*, std::string> files[] = {
        {&paths.dat, FormatHeaderReport(*header, satellite)},
        {&paths.inp, FormatAncillaryFile(MakeAncillaryFile(*header, *angles))},
        {&paths.corner, FormatCornerFile(*header)},
    };
    for (const auto& [path, text] : files)
        if (!group.AddText(*path, text)) {
            message = FailureMessage(*path, "cannot be written");
            return false;
        }
    return true;
}

std::string FailureMessage(const std::string& path, const std::string& what) {
    // The path and the reason go on separate lines.
    return path + "\n" + what;
}

}  // namespace oceancolour
