#pragma once
// The ocean-colour leader "Leader.tqm" as plain values, and the four side files written
// beside an ocean-colour GeoTIFF (".hdr", ".gcp", ".inp", ".hgcp"), formatted from
// those values. Parsing works on one 6120-byte record, formatting on the parsed values;
// neither touches a file. The ".inp" lines are read by the ocean-parameter program in
// their order, so the order is fixed.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace products {

constexpr int kTqmRecordLength = 6120;
constexpr int kTqmHeaderRecord = 1;
constexpr int kTqmFirstGridRecord = 8;
constexpr int kTqmLastGridRecord = 17;
// 53 points of 108 bytes from offset 326 fill a record.
constexpr int kTqmPointsPerRecord = 53;

struct TqmCorner {
    double lat = 0.0, lon = 0.0;
    std::int32_t scan = 0, pixel = 0;
};

// The header record (record 1).
struct TqmHeader {
    std::int32_t path = 0, row = 0;
    std::string sceneId;  // 32 characters: day, month name, year, ...
    std::int32_t day = 0, year = 0;
    std::string month;  // three characters as written, e.g. "JAN"
    TqmCorner centre, upperLeft, upperRight, lowerLeft, lowerRight;
    double inclination = 0.0, altitude = 0.0;
    std::int32_t endian = 0;
    double heading = 0.0;
    std::int32_t orbit = 0;
    double crossTrackFov = 0.0, sunAzimuth = 0.0;
    double predictedLat = 0.0, predictedLong = 0.0, observedLat = 0.0, observedLong = 0.0;
    double payloadTilt = 0.0;
    std::array<std::int32_t, 8> gain{};
    std::int32_t bands = 0;
    std::array<double, 8> spectralLow{}, spectralHigh{}, radianceMin{}, radianceMax{};
    std::int32_t pixelsPerLine = 0, dataLines = 0;
    double pixelSpacing = 0.0;
    std::string interleaving, processingLevel, resampling;
    std::array<std::int32_t, 8> divisionFactor{};
};

struct TqmGridPoint {
    std::int32_t scan = 0, pixel = 0;
    double lat = 0.0, lon = 0.0;
    double sunZenith = 0.0, sunAzimuth = 0.0, viewAngle = 0.0, viewAzimuth = 0.0;
};

// What the ".hdr" and ".inp" files take from the grid records: the first grid record's
// counts and the points at the scene corners.
struct TqmGridCorners {
    std::int32_t total = 0;           // grid points of the whole leader, as stated
    std::int32_t inFirstRecord = 0;   // points of the first grid record, as stated
    TqmGridPoint upperLeft, upperRight, lowerLeft, lowerRight;
};

// Characters first..last (1-based, inclusive) of a record as an integer or a real; 0
// when the positions do not lie in the record or hold no number.
std::int32_t LeaderInt(std::span<const char> record, int first, int last);
double LeaderReal(std::span<const char> record, int first, int last);

TqmHeader ParseTqmHeader(std::span<const char> record);
// Point j (0..52) of a grid record, wherever the record's count stands.
TqmGridPoint ParseTqmGridPoint(std::span<const char> record, int j);
// The stated total of grid points (kept in the first grid record) and the record's own
// count, as written.
std::int32_t TqmGridTotal(std::span<const char> record);
std::int32_t TqmGridCount(std::span<const char> record);
// The points a grid record holds: its count, never more than a record has room for.
std::vector<TqmGridPoint> ParseTqmGridRecord(std::span<const char> record);
// Corners: points 0 and 23 of the first grid record, 3 and 26 of the last.
TqmGridCorners ParseTqmGridCorners(std::span<const char> firstGrid, std::span<const char> lastGrid);

// "TQM_<path>_<row>_<day>_<month>_<year>".
std::string TqmProductName(const TqmHeader& h);
// 0 for "JAN" .. 11 for "DEC" (capitals only); -1 for anything else.
int TqmMonthIndex(const std::string& month);
// The day plus the lengths of the months before the month; February has 29 days in a
// year divisible by 4. The day alone for an unknown month.
std::int32_t TqmDayOfYear(std::int32_t day, const std::string& month, std::int32_t year);

std::string FormatTqmGcp(const TqmHeader& h);
std::string FormatTqmHdr(const TqmHeader& h, const TqmGridCorners& g);
std::string FormatTqmInp(const TqmHeader& h, const TqmGridCorners& g);
// First line of the ".hgcp" file: the GeoTIFF the grid belongs to.
std::string FormatTqmHgcpTitle(const std::string& outputPath);
// One point, numbered from 1.
std::string FormatTqmHgcpLine(int number, const TqmGridPoint& p);

}  // namespace products
