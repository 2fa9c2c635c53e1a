/*
 * Cuts fixed-position text fields out of 6120-byte leader records by offset and width tables and
 * fills TqmHeader, TqmGridPoint and TqmGridCorners, then formats the side files from those values.
 * Header fields come from named slices; per-band fields come from a first slice advanced by a
 * fixed step per band; corners come from 48-byte groups. A grid record holds a stated count and up
 * to 53 points of 108 bytes each. The text files are built with CFormat, and the ".inp" layout is
 * left to the ocean ancillary-file formatter.
 */
#include "TqmLeaderRecords.h"

#include "raster/core/AncillaryFile.h"
#include "raster/core/CFormat.h"
#include "skyloom/products/ProductFields.h"

#include <algorithm>

namespace products {

namespace {

using raster::CFormat;

// Header record, 0-based offsets and widths.
namespace hdr {
// Day (36, 2 bytes), month (38, 3) and year (41, 4) lie inside the scene identifier at 36, so the
// date is read from the start of that text.
constexpr FieldSlice kPath{20, 8}, kRow{28, 8}, kSceneId{36, 32}, kDay{36, 2}, kMonth{38, 3}, kYear{41, 4};
constexpr FieldSlice kInclination{420, 16}, kAltitude{436, 16}, kEndian{468, 2}, kHeading{501, 16},
    kOrbit{517, 8}, kFov{525, 16}, kSunAzimuth{573, 16}, kPredictedLat{605, 16}, kPredictedLong{621, 16},
    kObservedLat{637, 16}, kObservedLong{653, 16}, kTilt{929, 16}, kBands{1116, 8}, kPixels{1396, 16},
    kLines{1412, 16}, kSpacing{1428, 8}, kInterleaving{1444, 16}, kLevel{1492, 16}, kResampling{1516, 8};
// Corner groups: latitude (16), longitude (16), scan (8), pixel (8).
constexpr int kCentre = 100, kUpperLeft = 148, kUpperRight = 196, kLowerLeft = 244, kLowerRight = 292;
// Per-band fields: first offset and the step between bands.
constexpr FieldSlice kGain{984, 4}, kSpectralLow{1124, 5}, kSpectralHigh{1129, 5}, kRadianceMin{1268, 8},
    kRadianceMax{1276, 8}, kDivision{1524, 8};
// Band k starts at first offset + step × k; for example, band 3's gain (k = 2) is at 984 + 8 =
// 992, and its spectral low and high are at 1144 and 1149.
constexpr int kGainStep = 4, kSpectralStep = 10, kRadianceStep = 16, kDivisionStep = 8;
}  // namespace hdr

// Grid records.
namespace grid {
// Both counts are 6-digit fields just before the first point at 326.
constexpr FieldSlice kTotal{314, 6}, kCount{320, 6};
// 326 + 53 × 108 = 6050, which fits in the 6120-byte record; that is why a record holds 53 points.
constexpr int kFirstPoint = 326, kPointLength = 108;
// Within a point.
constexpr FieldSlice kScan{0, 6}, kPixel{6, 6}, kLat{12, 16}, kLon{28, 16}, kSunZenith{44, 16},
    kSunAzimuth{60, 16}, kView{76, 16}, kViewAzimuth{92, 16};
}  // namespace grid

// Only capitals match, so "Jan" gives index -1.
constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// February is listed as 28 days; TqmDayOfYear adds the leap day itself.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Moves the slice to band k and keeps its width.
FieldSlice nth(FieldSlice first, int step, int k) { return {first.offset + step * k, first.width}; }

TqmCorner corner(std::span<const char> r, int offset) {
    TqmCorner c;
    c.lat = FieldReal(r, {offset, 16});
    c.lon = FieldReal(r, {offset + 16, 16});
    // The record holds scan before pixel, while the ".hdr" lines print pixel before scan.
    c.scan = FieldInt(r, {offset + 32, 8});
    c.pixel = FieldInt(r, {offset + 40, 8});
    return c;
}

void parseBands(std::span<const char> r, TqmHeader& h) {
    // All eight bands are read whatever h.bands states; the arrays have eight entries.
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(k);
        h.gain[i] = FieldInt(r, nth(hdr::kGain, hdr::kGainStep, k));
        h.spectralLow[i] = FieldReal(r, nth(hdr::kSpectralLow, hdr::kSpectralStep, k));
        h.spectralHigh[i] = FieldReal(r, nth(hdr::kSpectralHigh, hdr::kSpectralStep, k));
        h.radianceMin[i] = FieldReal(r, nth(hdr::kRadianceMin, hdr::kRadianceStep, k));
        h.radianceMax[i] = FieldReal(r, nth(hdr::kRadianceMax, hdr::kRadianceStep, k));
        h.divisionFactor[i] = FieldInt(r, nth(hdr::kDivision, hdr::kDivisionStep, k));
    }
}

// The header part of the ".hdr" file, one line per value of the header record.
std::string hdrHeaderPart(const TqmHeader& h) {
    std::string t;
    t += "QRV-Z9 TQM Header Record\n";
    t += "------------------------\n";
    t += CFormat("Path                                :%d\n", {h.path});
    t += CFormat("Row                                 :%d\n", {h.row});
    t += CFormat("Scene  Identification               :%s\n", {h.sceneId});
    t += CFormat("Scene Center Latitude               :%f\n", {h.centre.lat});
    t += CFormat("Scene Center Longitude              :%f\n", {h.centre.lon});
    t += CFormat("Scene Center Pixel                  :%d\n", {h.centre.pixel});
    t += CFormat("Scene Center scan                   :%d\n", {h.centre.scan});
    t += CFormat("Upper Left Latitude                 :%f\n", {h.upperLeft.lat});
    t += CFormat("Upper Left Longitude                :%f\n", {h.upperLeft.lon});
    t += CFormat("Upper Left Pixel No.                :%d\n", {h.upperLeft.pixel});
    t += CFormat("Upper Left Scan No.                 :%d\n", {h.upperLeft.scan});
    t += CFormat("Upper Right Latitude                :%f\n", {h.upperRight.lat});
    t += CFormat("Upper Right Longitude               :%f\n", {h.upperRight.lon});
    t += CFormat("Upper Right Pixel No.               :%d\n", {h.upperRight.pixel});
    t += CFormat("Upper Right Scan No.                :%d\n", {h.upperRight.scan});
    t += CFormat("Lower Left Latitude                 :%f\n", {h.lowerLeft.lat});
    t += CFormat("Lower Left Longitude                :%f\n", {h.lowerLeft.lon});
    t += CFormat("Lower Left Pixel No.                :%d\n", {h.lowerLeft.pixel});
    t += CFormat("Lower Left Scan No.                 :%d\n", {h.lowerLeft.scan});
    t += CFormat("Lower Right Latitude                :%f\n", {h.lowerRight.lat});
    t += CFormat("Lower Right Longitude               :%f\n", {h.lowerRight.lon});
    t += CFormat("Lower Right Pixel No.               :%d\n", {h.lowerRight.pixel});
    t += CFormat("Lower Right Scan No.                :%d\n", {h.lowerRight.scan});
    return t;
}

std::string hdrOrbitPart(const TqmHeader& h) {
    std::string t;
    t += CFormat("Input Orbit inclination (Deg.)      :%f\n", {h.inclination});
    t += CFormat("Nominal altitude (meters)           :%f\n", {h.altitude});
    t += CFormat("Endian Flag (0:Big, 1:Little)       :%d\n", {h.endian});
    t += CFormat("Satellite heading angle(Deg.)       :%f\n", {h.heading});
    t += CFormat("Orbit No.                           :%d\n", {h.orbit});
    t += CFormat("Cross Track FOV (meters)            :%f\n", {h.crossTrackFov});
    t += CFormat("Sun angle (Azimuth)                 :%f\n", {h.sunAzimuth});
    t += CFormat("Predicated Scene Center Lat         :%f\n", {h.predictedLat});
    t += CFormat("Predicated Scene Center Long        :%f\n", {h.predictedLong});
    t += CFormat("Observed Scenec Center Lat          :%f\n", {h.observedLat});
    t += CFormat("Observed Scenec Center Long         :%f\n", {h.observedLong});
    t += CFormat("Payload Tilt angle                  :%f\n", {h.payloadTilt});
    return t;
}

std::string hdrBandPart(const TqmHeader& h) {
    std::string t;
    // Only the eighth band's gain is printed as the onboard gain.
    t += CFormat("Onboard Gain No                     :%d\n", {h.gain[7]});
    t += CFormat("Number of bands                     :%d\n", {h.bands});
    // Channels 1 to 5 print a low–high range; channels 6 to 8 print only their low value.
    for (int k = 0; k < 5; ++k) {
        const auto i = static_cast<std::size_t>(k);
        t += CFormat("Channel %d Spectral Range (micro-m) :%5.3f - %5.3f\n",
                     {k + 1, h.spectralLow[i], h.spectralHigh[i]});
    }
    t += CFormat("Channel 6  Spectral Range (micro-m) :%5.3f\n", {h.spectralLow[5]});
    t += CFormat("Channel 7  Spectral Range (micro-m) :%5.3f\n", {h.spectralLow[6]});
    t += CFormat("Channel 8  Spectral Range (micro-m) :%5.3f\n", {h.spectralLow[7]});
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(k);
        t += CFormat("Min & Max radiance for Band %d      :%8.4f - %8.4f\n",
                     {k + 1, h.radianceMin[i], h.radianceMax[i]});
    }
    t += CFormat("No of image pix/line & data lines   :%d - %d\n", {h.pixelsPerLine, h.dataLines});
    t += CFormat("Pix & Line spacing (meters)         :%f - %f\n", {h.pixelSpacing, h.pixelSpacing});
    t += CFormat("Interleaving indicator              :%s\n", {h.interleaving});
    t += CFormat("Processing Level                    :%s\n", {h.processingLevel});
    t += CFormat("Resampling designator               :%s\n", {h.resampling});
    for (int k = 0; k < 8; ++k)
        t += CFormat("Division factor for Band-%d         :%d\n", {k + 1, h.divisionFactor[static_cast<std::size_t>(k)]});
    // Three blank lines and the map-projection title end this part; FormatTqmHdr appends the grid
    // counts and corner angles after it.
    t += "\n\n\n";
    t += "Map Projection Record of QRV-Z9 TQM Geo Product\n";
    t += "-----------------------------------------------\n";
    return t;
}

std::string angles(const char* format, double a, double b) { return CFormat(format, {a, b}); }

}  // namespace

std::int32_t LeaderInt(std::span<const char> record, int first, int last) {
    // Converts 1-based inclusive positions into a 0-based slice; for example, (21, 28) becomes
    // {20, 8}, which is the path field.
    if (first < 1 || last < first) return 0;
    return FieldInt(record, {first - 1, last - first + 1});
}

double LeaderReal(std::span<const char> record, int first, int last) {
    if (first < 1 || last < first) return 0.0;
    return FieldReal(record, {first - 1, last - first + 1});
}

TqmHeader ParseTqmHeader(std::span<const char> r) {
    TqmHeader h;
    h.path = FieldInt(r, hdr::kPath);
    h.row = FieldInt(r, hdr::kRow);
    h.sceneId = FieldText(r, hdr::kSceneId);
    h.day = FieldInt(r, hdr::kDay);
    h.month = FieldText(r, hdr::kMonth);
    h.year = FieldInt(r, hdr::kYear);
    h.centre = corner(r, hdr::kCentre);
    h.upperLeft = corner(r, hdr::kUpperLeft);
    h.upperRight = corner(r, hdr::kUpperRight);
    h.lowerLeft = corner(r, hdr::kLowerLeft);
    h.lowerRight = corner(r, hdr::kLowerRight);
    h.inclination = FieldReal(r, hdr::kInclination);
    h.altitude = FieldReal(r, hdr::kAltitude);
    h.endian = FieldInt(r, hdr::kEndian);
    h.heading = FieldReal(r, hdr::kHeading);
    h.orbit = FieldInt(r, hdr::kOrbit);
    h.crossTrackFov = FieldReal(r, hdr::kFov);
    h.sunAzimuth = FieldReal(r, hdr::kSunAzimuth);
    h.predictedLat = FieldReal(r, hdr::kPredictedLat);
    h.predictedLong = FieldReal(r, hdr::kPredictedLong);
    h.observedLat = FieldReal(r, hdr::kObservedLat);
    h.observedLong = FieldReal(r, hdr::kObservedLong);
    h.payloadTilt = FieldReal(r, hdr::kTilt);
    h.bands = FieldInt(r, hdr::kBands);
    parseBands(r, h);
    h.pixelsPerLine = FieldInt(r, hdr::kPixels);
    h.dataLines = FieldInt(r, hdr::kLines);
    h.pixelSpacing = FieldReal(r, hdr::kSpacing);
    h.interleaving = FieldText(r, hdr::kInterleaving);
    h.processingLevel = FieldText(r, hdr::kLevel);
    h.resampling = FieldText(r, hdr::kResampling);
    return h;
}

TqmGridPoint ParseTqmGridPoint(std::span<const char> r, int j) {
    TqmGridPoint p;
    // An index outside 0..52 returns an all-zero point without reading the record.
    if (j < 0 || j >= kTqmPointsPerRecord) return p;
    // Point j starts at 326 + 108 × j; point 23 is at 2810 and point 26 at 3134, and the slices of
    // a point are read from there.
    const int at = grid::kFirstPoint + grid::kPointLength * j;
    p.scan = FieldInt(r, grid::kScan, at);
    p.pixel = FieldInt(r, grid::kPixel, at);
    p.lat = FieldReal(r, grid::kLat, at);
    p.lon = FieldReal(r, grid::kLon, at);
    p.sunZenith = FieldReal(r, grid::kSunZenith, at);
    p.sunAzimuth = FieldReal(r, grid::kSunAzimuth, at);
    p.viewAngle = FieldReal(r, grid::kView, at);
    p.viewAzimuth = FieldReal(r, grid::kViewAzimuth, at);
    return p;
}

std::int32_t TqmGridTotal(std::span<const char> record) { return FieldInt(record, grid::kTotal); }
std::int32_t TqmGridCount(std::span<const char> record) { return FieldInt(record, grid::kCount); }

std::vector<TqmGridPoint> ParseTqmGridRecord(std::span<const char> record) {
    // A negative or unparsed count gives no points, and a count above 53 is cut to 53.
    const int count = std::clamp(TqmGridCount(record), 0, kTqmPointsPerRecord);
    std::vector<TqmGridPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) points.push_back(ParseTqmGridPoint(record, j));
    return points;
}

TqmGridCorners ParseTqmGridCorners(std::span<const char> firstGrid, std::span<const char> lastGrid) {
    TqmGridCorners g;
    // Only the first grid record's total and count are taken; the last record supplies just two
    // corner points.
    g.total = TqmGridTotal(firstGrid);
    g.inFirstRecord = TqmGridCount(firstGrid);
    g.upperLeft = ParseTqmGridPoint(firstGrid, 0);
    g.upperRight = ParseTqmGridPoint(firstGrid, 23);
    g.lowerLeft = ParseTqmGridPoint(lastGrid, 3);
    g.lowerRight = ParseTqmGridPoint(lastGrid, 26);
    return g;
}

std::string TqmProductName(const TqmHeader& h) {
    return CFormat("TQM_%d_%d_%d_%s_%d", {h.path, h.row, h.day, h.month, h.year});
}

int TqmMonthIndex(const std::string& month) {
    for (int m = 0; m < 12; ++m)
        if (month == kMonths[m]) return m;
    return -1;
}

std::int32_t TqmDayOfYear(std::int32_t day, const std::string& month, std::int32_t year) {
    const int m = TqmMonthIndex(month);
    long long total = day;
    // An unknown month (-1) skips the loop and leaves the day alone; for day 10 of "MAR" this
    // gives 70 when the year divides by 4 and 69 otherwise.
    for (int k = 0; k < m; ++k) total += (k == 1 && year % 4 == 0) ? 29 : kMonthDays[k];
    return static_cast<std::int32_t>(total);
}

std::string FormatTqmGcp(const TqmHeader& h) {
    std::string t;
    // Upper left, upper right, lower left, lower right, then the centre, each as longitude before
    // latitude.
    for (const TqmCorner* c : {&h.upperLeft, &h.upperRight, &h.lowerLeft, &h.lowerRight, &h.centre})
        t += CFormat("%lf,%lf\n", {c->lon, c->lat});
    return t;
}

std::string FormatTqmHdr(const TqmHeader& h, const TqmGridCorners& g) {
    std::string t = hdrHeaderPart(h) + hdrOrbitPart(h) + hdrBandPart(h);
    t += CFormat("Total Number of Grid points         :%d\n", {g.total});
    t += CFormat("Number of Grid points in this rec.  :%d\n\n", {g.inFirstRecord});
    t += angles("Sun Zenith & Azimuth at Upper Left Corner :%f\t%f\n", g.upperLeft.sunZenith, g.upperLeft.sunAzimuth);
    t += angles("Sat. view & Azimuth at Upper Left Cornerr :%f\t%f\n\n", g.upperLeft.viewAngle, g.upperLeft.viewAzimuth);
    t += angles("Sun Zenith & Azimuth at Upper Right Corner:%f\t%f\n", g.upperRight.sunZenith, g.upperRight.sunAzimuth);
    t += angles("Sat. view & Azimuth at Upper Right Corner :%f\t%f\n\n", g.upperRight.viewAngle,
                g.upperRight.viewAzimuth);
    t += angles("Sun Zenith & Azimuth at Lower Left Corner :%f\t%f\n", g.lowerLeft.sunZenith, g.lowerLeft.sunAzimuth);
    t += angles("Sat. view & Azimuth at Lower Left Cornerr :%f\t%f\n\n", g.lowerLeft.viewAngle, g.lowerLeft.viewAzimuth);
    t += angles("Sun Zenith & Azimuth at Lower Right Corner:%f\t%f\n", g.lowerRight.sunZenith, g.lowerRight.sunAzimuth);
    t += angles("Sat. view & Azimuth at Lower Right Corner :%f\t%f\n", g.lowerRight.viewAngle, g.lowerRight.viewAzimuth);
    return t;
}

std::string FormatTqmInp(const TqmHeader& h, const TqmGridCorners& g) {
    oceancolour::OceanAncillaryFile a;
    const TqmCorner* corners[] = {&h.upperLeft, &h.upperRight, &h.lowerLeft, &h.lowerRight};
    const TqmGridPoint* points[] = {&g.upperLeft, &g.upperRight, &g.lowerLeft, &g.lowerRight};
    // The image corners and the grid corner points are paired in the same order.
    for (std::size_t k = 0; k < 4; ++k) {
        a.cornerLon[k] = corners[k]->lon;
        a.cornerLat[k] = corners[k]->lat;
        a.solarZenith[k] = points[k]->sunZenith;
    }
    a.tilt = h.payloadTilt;
    // Sensor zenith comes only from the two upper corners.
    a.sensorZenith = {g.upperLeft.viewAngle, g.upperRight.viewAngle};
    a.rows = h.dataLines;
    a.columns = h.pixelsPerLine;
    const int m = TqmMonthIndex(h.month);
    a.windFileName = "wsp";
    if (m >= 0) {
        std::string name = kMonths[m];
        // Shifting from capitals is valid because TqmMonthIndex matched only capitals; "MAR" gives
        // "wspmar". An unknown month leaves the name as "wsp".
        for (char& ch : name) ch = static_cast<char>(ch - 'A' + 'a');
        a.windFileName += name;
    }
    a.day = TqmDayOfYear(h.day, h.month, h.year);
    return oceancolour::FormatAncillaryFile(a);
}

std::string FormatTqmHgcpTitle(const std::string& outputPath) { return outputPath + "\n"; }

std::string FormatTqmHgcpLine(int number, const TqmGridPoint& p) {
    // Columns: number, pixel, scan, longitude, latitude; pixel comes before scan here, unlike in
    // the record.
    return CFormat("%d\t%d\t%d\t%f\t%f\n", {number, p.pixel, p.scan, p.lon, p.lat});
}

}  // namespace products
