/*
 * Reads the fixed-position fields of the product CD records and lays them out as the scene's info
 * text. ParseImageryDescriptor, with the family's shift, or ParseNoaaDescriptor fills an
 * ImageryDescriptor; ApplyZeroCountRule turns zero counts into 1 and CheckRecordLayout tests
 * whether the counts fit the record. ParseLeader6120, ParseLeader3960, ParseNoaaLeader and
 * ParseVolumeRecord read the scene records, and the Build*Text functions join the gathered values
 * with Format. Each field goes through FieldInt, FieldReal or FieldText, so one lying beyond a
 * short record reads as 0 or empty.
 */
#include "ProductHeader.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace products {

namespace {

// Imagery descriptor, positions for shift 0.
namespace desc {
// Offsets are 0-based; a family's descriptorShift of 1 moves every one of these fields a byte
// later.
constexpr FieldSlice kRecordLength{186, 6}, kBits{216, 4}, kBands{232, 4}, kLines{236, 8},
    kPixels{248, 8}, kTopBorder{260, 4}, kInterleave{268, 4}, kPrefix{276, 4}, kSuffix{288, 4};
}

// NOAA imagery descriptor.
namespace noaa {
// Each field sits a byte after its desc position except the suffix, read as five bytes from 288;
// there is no interleaving field, so ParseNoaaDescriptor leaves interleave empty.
constexpr FieldSlice kRecordLength{187, 6}, kBits{217, 4}, kBands{233, 4}, kLines{237, 8},
    kPixels{249, 8}, kTopBorder{261, 4}, kPrefix{277, 4}, kSuffix{288, 5};
// Second leader record.
constexpr FieldSlice kDate{22, 8}, kTopLeftLat{54, 20}, kTopLeftLong{74, 20},
    kBottomRightLat{94, 20}, kBottomRightLong{114, 20}, kOrbit{142, 8}, kAscend{150, 2};
}

namespace l6120 {
// kAltitude supplies only its width: ParseLeader6120 takes the offset from the family's
// altitudeOffset.
constexpr FieldSlice kPath{20, 8}, kRow{28, 8}, kCentreLat{100, 16}, kCentreLong{116, 16},
    kCentreLine{132, 8}, kCentrePixel{140, 8}, kTopLeftLat{148, 16}, kTopLeftLong{164, 16},
    kBottomRightLat{292, 16}, kBottomRightLong{308, 16}, kBottomRightLine{324, 8},
    kBottomRightPixel{332, 8}, kPixelSizeX{356, 8}, kPixelSizeY{364, 8}, kAltitude{420, 16},
    kSunAzimuth{573, 16}, kSunElevation{589, 16};
}

namespace l3960 {
constexpr FieldSlice kPath{20, 8}, kRow{28, 8}, kDate{36, 9}, kTime{46, 7}, kSensor{55, 6},
    kCentreLat{84, 16}, kCentreLong{100, 16}, kTopLeftLat{148, 16}, kTopLeftLong{164, 16},
    kBottomRightLat{340, 16}, kBottomRightLong{356, 16}, kAltitude{420, 16},
    kSunAzimuth{468, 16}, kSunElevation{484, 16}, kBands{1045, 15}, kPixelSizeX{1364, 16},
    kPixelSizeY{1380, 16};
}

namespace volume {
constexpr FieldSlice kDate{80, 9}, kTime{91, 7}, kSensor{98, 4};
}

// The first three characters of an interleaving field after its leading blanks.
std::string interleaveText(std::string text) {
    // Only spaces are skipped, not tabs; "  BSQ " gives "BSQ", and text of only blanks gives
    // empty.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i, 3);
}

// Each of the two formats must hold exactly one double conversion, as Format passes it one value.
void appendLatLong(std::string& t, const SceneTextValues& v, const char* brLatFormat,
                   const char* brLongFormat) {
    t += Format("\r\nTop Left Lat \t\t:  %lf", v.topLeftLat);
    t += Format("\r\nTop Left Long\t\t:  %lf", v.topLeftLong);
    t += Format(brLatFormat, v.bottomRightLat);
    t += Format(brLongFormat, v.bottomRightLong);
}

void appendCentreToSun(std::string& t, const SceneTextValues& v) {
    t += Format("\r\nScene Center Lat \t:  %lf", v.centreLat);
    t += Format("\r\nScene Center Long\t:  %lf", v.centreLong);
    t += Format("\r\nPixel size x\t\t:  %lf", v.pixelSizeX);
    t += Format("\r\nPixel size y\t\t:  %lf", v.pixelSizeY);
    t += Format("\r\nSun Elivation\t\t:  %lf", v.sunElevation);
    t += Format("\r\nSun Azimuth\t\t:  %lf", v.sunAzimuth);
}

}  // namespace

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A first vsnprintf with no buffer measures the text; it works on a copy because a va_list
    // read once cannot be read again.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // An n of 0 (empty text) or below 0 (encoding error) leaves the result empty; Format("%d", 42)
    // gives n = 2, a 3-byte buffer for the NUL, and "42".
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

ImageryDescriptor ParseImageryDescriptor(std::span<const char> r, int shift) {
    ImageryDescriptor d;
    d.recordLength = FieldInt(r, desc::kRecordLength, shift);
    d.bitsPerPixel = FieldInt(r, desc::kBits, shift);
    d.bands = FieldInt(r, desc::kBands, shift);
    d.lines = FieldInt(r, desc::kLines, shift);
    d.pixels = FieldInt(r, desc::kPixels, shift);
    // The top border is read as a real; CheckRecordLayout bounds it to [0, 1e9).
    d.topBorder = FieldReal(r, desc::kTopBorder, shift);
    d.interleave = interleaveText(FieldText(r, desc::kInterleave, shift));
    d.prefix = FieldInt(r, desc::kPrefix, shift);
    d.suffix = FieldInt(r, desc::kSuffix, shift);
    return d;
}

ImageryDescriptor ParseNoaaDescriptor(std::span<const char> r) {
    ImageryDescriptor d;
    d.recordLength = FieldInt(r, noaa::kRecordLength);
    d.bitsPerPixel = FieldInt(r, noaa::kBits);
    d.bands = FieldInt(r, noaa::kBands);
    d.lines = FieldInt(r, noaa::kLines);
    d.pixels = FieldInt(r, noaa::kPixels);
    d.topBorder = FieldReal(r, noaa::kTopBorder);
    d.prefix = FieldInt(r, noaa::kPrefix);
    d.suffix = FieldInt(r, noaa::kSuffix);
    return d;
}

void ApplyZeroCountRule(ImageryDescriptor& d) {
    // A blank count field parses as 0 and becomes 1 here; a negative count is left for
    // CheckRecordLayout to refuse.
    if (d.lines == 0) d.lines = 1;
    if (d.pixels == 0) d.pixels = 1;
    if (d.bands == 0) d.bands = 1;
}

std::string CheckRecordLayout(const ImageryDescriptor& d, int sampleBytes) {
    // An empty result means the layout fits; any other text is the message to show. Bands must lie
    // in 1..kMaxBands.
    if (d.bands < 1 || d.bands > kMaxBands) return Format("Invalid No of bands : %d", d.bands);
    // These bounds keep each term small enough that the sum below cannot overflow long long, and
    // refuse negative or zero sizes before it is formed.
    bool sizes = d.lines >= 1 && d.pixels >= 1 && d.recordLength >= 1 && d.topBorder >= 0.0 && d.topBorder < 1e9 &&
                 d.prefix >= 0 && d.prefix <= 0xFFFF && d.suffix >= 0 && d.suffix <= 0xFFFF;
    if (sizes) {
        // Prefix 32, 3000 pixels of 2 bytes and suffix 0 need 6032 bytes, so a record length of
        // 6040 passes and 6000 fails.
        long long needed = static_cast<long long>(d.prefix) +
                           static_cast<long long>(d.pixels) * sampleBytes + d.suffix;
        if (needed <= d.recordLength) return {};
    }
    // This message names the record length even when a bad line count or top border caused it.
    return Format("Record length %d does not hold prefix, samples and suffix of the imagery",
                  d.recordLength);
}

SceneRecord ParseLeader6120(std::span<const char> r, int altitudeOffset) {
    using namespace l6120;
    SceneRecord s;
    s.path = FieldInt(r, kPath);
    s.row = FieldInt(r, kRow);
    s.centreLat = FieldReal(r, kCentreLat);
    s.centreLong = FieldReal(r, kCentreLong);
    s.centreLine = FieldInt(r, kCentreLine);
    s.centrePixel = FieldInt(r, kCentrePixel);
    s.topLeftLat = FieldReal(r, kTopLeftLat);
    s.topLeftLong = FieldReal(r, kTopLeftLong);
    s.bottomRightLat = FieldReal(r, kBottomRightLat);
    s.bottomRightLong = FieldReal(r, kBottomRightLong);
    s.bottomRightLine = FieldInt(r, kBottomRightLine);
    s.bottomRightPixel = FieldInt(r, kBottomRightPixel);
    s.pixelSizeX = FieldReal(r, kPixelSizeX);
    s.pixelSizeY = FieldReal(r, kPixelSizeY);
    // The offset comes from the family (436 for tqm, else 420); the width stays kAltitude's 16.
    s.nominalAltitude = FieldReal(r, {altitudeOffset, kAltitude.width});
    s.sunAzimuth = FieldReal(r, kSunAzimuth);
    s.sunElevation = FieldReal(r, kSunElevation);
    return s;
}

SceneRecord ParseLeader3960(std::span<const char> r) {
    using namespace l3960;
    SceneRecord s;
    s.path = FieldInt(r, kPath);
    s.row = FieldInt(r, kRow);
    s.dateOfPass = FieldText(r, kDate);
    s.timeOfPass = FieldText(r, kTime);
    s.sensor = FieldText(r, kSensor);
    s.centreLat = FieldReal(r, kCentreLat);
    s.centreLong = FieldReal(r, kCentreLong);
    s.topLeftLat = FieldReal(r, kTopLeftLat);
    s.topLeftLong = FieldReal(r, kTopLeftLong);
    s.bottomRightLat = FieldReal(r, kBottomRightLat);
    s.bottomRightLong = FieldReal(r, kBottomRightLong);
    s.nominalAltitude = FieldReal(r, kAltitude);
    s.sunAzimuth = FieldReal(r, kSunAzimuth);
    s.sunElevation = FieldReal(r, kSunElevation);
    // Unlike the 6120 layout, this leader carries its own band count, in a 15-byte field.
    s.bands = FieldInt(r, kBands);
    s.pixelSizeX = FieldReal(r, kPixelSizeX);
    s.pixelSizeY = FieldReal(r, kPixelSizeY);
    return s;
}

VolumeText ParseVolumeRecord(std::span<const char> r) {
    return {FieldText(r, volume::kDate), FieldText(r, volume::kTime), FieldText(r, volume::kSensor)};
}

NoaaLeader ParseNoaaLeader(std::span<const char> r) {
    NoaaLeader n;
    n.dateOfPass = FieldText(r, noaa::kDate);
    n.topLeftLat = FieldReal(r, noaa::kTopLeftLat);
    n.topLeftLong = FieldReal(r, noaa::kTopLeftLong);
    n.bottomRightLat = FieldReal(r, noaa::kBottomRightLat);
    n.bottomRightLong = FieldReal(r, noaa::kBottomRightLong);
    n.orbit = FieldInt(r, noaa::kOrbit);
    n.ascendDescend = FieldText(r, noaa::kAscend);
    return n;
}

std::string BuildSceneText6120(const SceneTextValues& v) {
    // Every line starts with "\r\n"; date, time and sensor appear only when hasVolume is set, and
    // the text ends with the nominal altitude.
    std::string t = "\r\n\t\tQRVCD INFO\r\n";
    t += Format("\r\n\r\nPath\t\t\t\t:  %d", v.path);
    t += Format("\r\nRow\t\t\t\t:  %d", v.row);
    t += Format("\r\nLines\t\t\t:  %d", v.lines);
    t += Format("\r\nPixels\t\t\t:  %d", v.pixels);
    t += Format("\r\nBands\t\t\t\t:  %d", v.bands);
    t += Format("\r\nBits\t\t\t\t:  %d", v.bits);
    t += Format("\r\nBand Interleaving \t:  %s", v.interleave.c_str());
    if (v.hasVolume) {
        t += Format("\r\nDate of Pass\t:  %s", v.dateOfPass.c_str());
        t += Format("\r\nTime of Pass\t:  %s", v.timeOfPass.c_str());
        t += Format("\r\nSensor\t\t:  %s", v.sensor.c_str());
    }
    appendLatLong(t, v, "\r\nBottom Right Lat \t:  %lf", "\r\nBottom Right Long\t:  %lf");
    appendCentreToSun(t, v);
    t += Format("\r\nNominal Altitude\t:  %lf", v.nominalAltitude);
    return t;
}

// Unlike the 6120 text, date and sensor always appear, time of pass and altitude never, and Path,
// Row, Bands and Bits carry one tab less.
std::string BuildSceneText3960(const SceneTextValues& v) {
    std::string t = "\r\n\t\tQRVCD INFO\r\n";
    t += Format("\r\n\r\nPath\t\t\t:  %d", v.path);
    t += Format("\r\nRow\t\t\t:  %d", v.row);
    t += Format("\r\nLines\t\t\t:  %d", v.lines);
    t += Format("\r\nPixels\t\t\t:  %d", v.pixels);
    t += Format("\r\nBands\t\t\t:  %d", v.bands);
    t += Format("\r\nBits\t\t\t:  %d", v.bits);
    t += Format("\r\nBand Interleaving \t:  %s", v.interleave.c_str());
    t += Format("\r\nDate of Pass\t:  %s", v.dateOfPass.c_str());
    t += Format("\r\nSensor\t\t:  %s", v.sensor.c_str());
    appendLatLong(t, v, "\r\nBottom Right Lat \t:  %lf", "\r\nBottom Right Long\t:  %lf");
    appendCentreToSun(t, v);
    return t;
}

std::string BuildNoaaText(const NoaaTextValues& v) {
    // The NOAA text opens with record length, prefix and suffix before the orbit, and prints the
    // ascend or descend flag as one character.
    std::string t = Format("recl = %d \r\n prefix = %d \r\n suffix = %d", v.recordLength, v.prefix,
                           v.suffix);
    t += Format("\r\n\r\nOrbit No\t:  %d", v.orbit);
    t += Format("\r\nAscend / descent \t:  %c", v.ascendDescend);
    t += Format("\r\nLines\t\t\t:  %d", v.lines);
    t += Format("\r\nPixels\t\t\t:  %d", v.pixels);
    t += Format("\r\nBands\t:  %d", v.bands);
    t += Format("\r\nBits\t:  %d", v.bits);
    t += Format("\r\nBand Interleaving \t:  %s", v.interleave.c_str());
    t += Format("\r\nDate of Pass\t:  %s", v.dateOfPass.c_str());
    t += Format("\r\nTime of Pass\t:  %s", v.timeOfPass.c_str());
    t += Format("\r\nSensor\t\t:  %s", v.sensor.c_str());
    // The corners are written here, not through appendLatLong, and the bottom-right labels carry
    // two tabs.
    t += Format("\r\nTop Left Lat \t\t:  %lf", v.topLeftLat);
    t += Format("\r\nTop Left Long\t\t:  %lf", v.topLeftLong);
    t += Format("\r\nBottom Right Lat \t\t:  %lf", v.bottomRightLat);
    t += Format("\r\nBottom Right Long\t\t:  %lf", v.bottomRightLong);
    return t;
}

}  // namespace products
