#pragma once
// Writes tiny product folders with the byte layout of the product CDs: an imagery
// descriptor with the fields at their fixed positions, a leader with one scene
// record, a volume whose last 360 bytes are the text record, and imagery records of
// prefix, samples and suffix after a top border. Every test builds its own scene.
// Ocean-colour folders get the ocean-colour leader (header and grid records), NOAA
// folders their 4320-byte leader and 6120-byte descriptors.
//
// Pixel values come from a function of (band, line, column), so a test can compute
// what any reader must return. Images are written row by row, so the same generator
// makes the large scenes of the benchmark.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace products::fixture {

// The value the generator writes at (band, line, column) of an 8-bit scene.
inline std::uint8_t DefaultPixel(int band, int line, int col) {
    return static_cast<std::uint8_t>((band * 64 + line * 7 + col * 3) & 0xFF);
}
// The same for 16-bit scenes.
inline std::uint16_t DefaultWord(int band, int line, int col) {
    return static_cast<std::uint16_t>((band * 1000 + line * 31 + col * 5) & 0x3FF);
}

struct Scene {
    std::string ext = "t-3";
    int shift = 0;               // descriptor fields one byte later
    int pixels = 8, lines = 6, bands = 3;
    int bits = 8;
    int sampleBytes = 1;
    int prefix = 4, suffix = 2;
    int recordLength = 0;        // 0: prefix + pixels x sample bytes + suffix
    int topBorder = 1;
    int header = 540;            // bytes before the top border
    std::string interleave = "BIL";
    // Descriptor fields only the CD windows show; not written when empty.
    std::string dataGroupText, maxRangeText;
    // Descriptor text fields as written; empty means from the numbers above.
    std::string pixelsText, linesText, bandsText;
    std::function<std::uint8_t(int, int, int)> pixel = DefaultPixel;
    std::function<std::uint16_t(int, int, int)> word = DefaultWord;

    int RecordLength() const {
        return recordLength > 0 ? recordLength : prefix + pixels * sampleBytes + suffix;
    }
};

// Fixed-position text put into a record, right-aligned in its field like the CDs.
inline void PutRight(std::vector<char>& rec, int offset, int width, const std::string& text) {
    if (offset + width > static_cast<int>(rec.size())) rec.resize(static_cast<std::size_t>(offset + width), ' ');
    std::string t = text.size() > static_cast<std::size_t>(width) ? text.substr(0, static_cast<std::size_t>(width)) : text;
    std::memset(rec.data() + offset, ' ', static_cast<std::size_t>(width));
    std::memcpy(rec.data() + offset + width - static_cast<int>(t.size()), t.data(), t.size());
}
inline void PutLeft(std::vector<char>& rec, int offset, int width, const std::string& text) {
    if (offset + width > static_cast<int>(rec.size())) rec.resize(static_cast<std::size_t>(offset + width), ' ');
    std::memset(rec.data() + offset, ' ', static_cast<std::size_t>(width));
    std::memcpy(rec.data() + offset, text.data(), std::min(text.size(), static_cast<std::size_t>(width)));
}
inline void PutInt(std::vector<char>& rec, int offset, int width, long long value) {
    PutRight(rec, offset, width, std::to_string(value));
}
inline void PutReal(std::vector<char>& rec, int offset, int width, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", value);
    PutRight(rec, offset, width, buf);
}

// The 6120-byte descriptor of a NOAA imagery or band file. The reader adds 12 to the
// prefix it finds, so the field holds the scene's prefix less 12.
inline std::vector<char> NoaaDescriptor(const Scene& s, int bandsInFile) {
    std::vector<char> d(static_cast<std::size_t>(std::max(s.header, 6120)), ' ');
    PutInt(d, 187, 6, s.RecordLength());
    PutInt(d, 217, 4, s.bits);
    PutRight(d, 233, 4, s.bandsText.empty() ? std::to_string(bandsInFile) : s.bandsText);
    PutRight(d, 237, 8, s.linesText.empty() ? std::to_string(s.lines) : s.linesText);
    PutRight(d, 249, 8, s.pixelsText.empty() ? std::to_string(s.pixels) : s.pixelsText);
    PutInt(d, 261, 4, s.topBorder);
    PutInt(d, 277, 4, s.prefix - 12);
    PutInt(d, 288, 5, s.suffix);
    return d;
}

// The 540-byte descriptor of an imagery or band file; the header bytes after it up to
// `scene.header` are blanks.
inline std::vector<char> Descriptor(const Scene& s, int bandsInFile) {
    if (s.ext == "avh") return NoaaDescriptor(s, bandsInFile);
    std::vector<char> d(static_cast<std::size_t>(std::max(s.header, 540)), ' ');
    const int k = s.shift;
    PutInt(d, 180 + k, 6, s.lines * bandsInFile);
    PutInt(d, 186 + k, 6, s.RecordLength());
    PutInt(d, 216 + k, 4, s.bits);
    PutRight(d, 232 + k, 4, s.bandsText.empty() ? std::to_string(bandsInFile) : s.bandsText);
    PutRight(d, 236 + k, 8, s.linesText.empty() ? std::to_string(s.lines) : s.linesText);
    PutRight(d, 248 + k, 8, s.pixelsText.empty() ? std::to_string(s.pixels) : s.pixelsText);
    PutInt(d, 260 + k, 4, s.topBorder);
    PutLeft(d, 268 + k, 4, s.interleave);
    PutInt(d, 276 + k, 4, s.prefix);
    PutInt(d, 280 + k, 8, s.pixels * s.sampleBytes);
    PutInt(d, 288 + k, 4, s.suffix);
    if (!s.dataGroupText.empty()) PutRight(d, 220 + k, 4, s.dataGroupText);
    if (!s.maxRangeText.empty()) PutRight(d, 440 + k, 8, s.maxRangeText);
    return d;
}

// One record: prefix bytes 0xAA, samples, suffix bytes 0x55 (so a reader that takes
// them for samples is caught).
inline void Record(const Scene& s, int band, int line, std::vector<char>& rec) {
    const int length = s.RecordLength();
    rec.assign(static_cast<std::size_t>(std::max(length, 0)), static_cast<char>(0x55));
    // A lying descriptor may announce more than the record holds: write what fits.
    const int prefix = std::clamp(s.prefix, 0, length);
    std::memset(rec.data(), 0xAA, static_cast<std::size_t>(prefix));
    for (int c = 0; c < s.pixels; ++c) {
        const int at = prefix + c * s.sampleBytes;
        if (at + s.sampleBytes > length) break;
        if (s.sampleBytes == 1) {
            rec[static_cast<std::size_t>(at)] = static_cast<char>(s.pixel(band, line, c));
        } else {
            std::uint16_t w = s.word(band, line, c);
            rec[static_cast<std::size_t>(at)] = static_cast<char>(w & 0xFF);
            rec[static_cast<std::size_t>(at) + 1] = static_cast<char>(w >> 8);
        }
    }
}

inline bool WriteBytes(std::FILE* fp, const std::vector<char>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
}

// Writes an imagery file holding `bands` bands of `firstBand` on, interleaved by line.
// Cut short to `keepBytes` when that is not negative.
inline bool WriteImagery(const std::string& path, const Scene& s, int firstBand, int bands, long long keepBytes = -1) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    std::vector<char> header = Descriptor(s, bands);
    header.resize(static_cast<std::size_t>(s.header), ' ');
    bool ok = WriteBytes(fp, header);
    std::vector<char> border(static_cast<std::size_t>(s.RecordLength()), static_cast<char>(0x33));
    for (int i = 0; ok && i < s.topBorder; ++i) ok = WriteBytes(fp, border);
    std::vector<char> rec;
    for (int line = 0; ok && line < s.lines; ++line)
        for (int b = 0; ok && b < bands; ++b) {
            Record(s, firstBand + b, line, rec);
            ok = WriteBytes(fp, rec);
        }
    ok = std::fclose(fp) == 0 && ok;
    if (ok && keepBytes >= 0) std::filesystem::resize_file(path, static_cast<std::uintmax_t>(keepBytes));
    return ok;
}

// One point of an ocean-colour grid record.
struct TqmGridPointText {
    int scan = 0, pixel = 0;
    double lat = 0, lon = 0, sunZenith = 0, sunAzimuth = 0, view = 0, viewAzimuth = 0;
};

// Every grid record holds all 53 point slots; the value of each tells its record and place.
inline TqmGridPointText DefaultGridPoint(int record, int j) {
    TqmGridPointText p;
    p.scan = record * 100 + j;
    p.pixel = j * 4 + 1;
    p.lat = 10.0 + record + j / 100.0;
    p.lon = 70.0 + record + j / 100.0;
    p.sunZenith = 30.0 + record + j / 100.0;
    p.sunAzimuth = 120.0 + record + j / 100.0;
    p.view = 5.0 + record + j / 100.0;
    p.viewAzimuth = 200.0 + record + j / 100.0;
    return p;
}

struct TqmCornerText {
    double lat = 0, lon = 0;
    int scan = 0, pixel = 0;
};

// The ocean-colour leader: record 1 (the header record) and the grid records 8 to 17.
struct TqmLeaderText {
    int path = 10, row = 12, day = 5;
    std::string month = "JAN";
    int year = 2005;
    std::string sceneRest = " OCM P10R12";  // scene identification after the date
    TqmCornerText centre{15.25, 72.5, 400, 500};
    TqmCornerText upperLeft{16.5, 71.25, 1, 2}, upperRight{16.25, 73.75, 3, 4};
    TqmCornerText lowerLeft{14.0, 71.0, 5, 6}, lowerRight{13.75, 73.5, 7, 8};
    double inclination = 98.25, altitude = 720.5;
    int endian = 1;
    double heading = 192.125;
    int orbit = 4321;
    double fov = 1420.5, sunAzimuth = 130.5, sunElevation = 55.25;
    double predictedLat = 15.125, predictedLong = 72.375, observedLat = 15.2, observedLong = 72.45;
    std::string tiltText = "      -8.1250000";  // 16 characters, blanks first
    int bands = 8;
    int pixels = 1000, lines = 800;
    double pixelSpacing = 360.0;
    std::string interleaving = "BIL", processingLevel = "GEO", resampling = "CC";
    int gridTotal = 30;
    std::vector<int> gridCounts = {21, 9, 0, 0, 0, 0, 0, 0, 0, 0};  // records 8 to 17
    std::function<TqmGridPointText(int, int)> point = DefaultGridPoint;
    // Read by the scene reader from the same record.
    double pixelSizeX = 360.0, pixelSizeY = 236.0;
};

inline void PutTqmCorner(std::vector<char>& l, int offset, const TqmCornerText& c) {
    PutReal(l, offset, 16, c.lat);
    PutReal(l, offset + 16, 16, c.lon);
    PutInt(l, offset + 32, 8, c.scan);
    PutInt(l, offset + 40, 8, c.pixel);
}

inline void PutTqmBands(std::vector<char>& l, int o) {
    const double low[8] = {0.402, 0.433, 0.480, 0.500, 0.545, 0.610, 0.725, 0.845};
    for (int k = 0; k < 8; ++k) {
        PutInt(l, o + 984 + 4 * k, 4, k + 1);
        PutReal(l, o + 1124 + 10 * k, 5, low[k]);
        PutReal(l, o + 1129 + 10 * k, 5, low[k] + 0.02);
        PutReal(l, o + 1268 + 16 * k, 8, 1.5 * k);
        PutReal(l, o + 1276 + 16 * k, 8, 100.0 + 10.25 * k);
        PutInt(l, o + 1524 + 8 * k, 8, 1000 + k);
    }
}

// "Leader.tqm": 18 records of 6120 bytes.
inline std::vector<char> TqmLeader(const TqmLeaderText& t, int records = 18) {
    std::vector<char> l(static_cast<std::size_t>(6120) * records, ' ');
    const int o = 6120;
    PutInt(l, o + 20, 8, t.path);
    PutInt(l, o + 28, 8, t.row);
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%04d", t.day, t.month.c_str(), t.year);
    PutLeft(l, o + 36, 32, date + t.sceneRest);
    PutTqmCorner(l, o + 100, t.centre);
    PutTqmCorner(l, o + 148, t.upperLeft);
    PutTqmCorner(l, o + 196, t.upperRight);
    PutTqmCorner(l, o + 244, t.lowerLeft);
    PutTqmCorner(l, o + 292, t.lowerRight);
    PutReal(l, o + 356, 8, t.pixelSizeX);
    PutReal(l, o + 364, 8, t.pixelSizeY);
    PutReal(l, o + 420, 16, t.inclination);
    PutReal(l, o + 436, 16, t.altitude);
    PutInt(l, o + 468, 2, t.endian);
    PutReal(l, o + 501, 16, t.heading);
    PutInt(l, o + 517, 8, t.orbit);
    PutReal(l, o + 525, 16, t.fov);
    PutReal(l, o + 573, 16, t.sunAzimuth);
    PutReal(l, o + 589, 16, t.sunElevation);
    PutReal(l, o + 605, 16, t.predictedLat);
    PutReal(l, o + 621, 16, t.predictedLong);
    PutReal(l, o + 637, 16, t.observedLat);
    PutReal(l, o + 653, 16, t.observedLong);
    PutLeft(l, o + 929, 16, t.tiltText);
    PutTqmBands(l, o);
    PutInt(l, o + 1116, 8, t.bands);
    PutInt(l, o + 1396, 16, t.pixels);
    PutInt(l, o + 1412, 16, t.lines);
    PutReal(l, o + 1428, 8, t.pixelSpacing);
    PutLeft(l, o + 1444, 16, t.interleaving);
    PutLeft(l, o + 1492, 16, t.processingLevel);
    PutLeft(l, o + 1516, 8, t.resampling);
    for (int r = 8; r < records && r <= 17; ++r) {
        const int g = 6120 * r;
        if (r == 8) PutInt(l, g + 314, 6, t.gridTotal);
        const std::size_t i = static_cast<std::size_t>(r - 8);
        PutInt(l, g + 320, 6, i < t.gridCounts.size() ? t.gridCounts[i] : 0);
        for (int j = 0; j < 53; ++j) {
            const TqmGridPointText p = t.point(r, j);
            const int at = g + 326 + 108 * j;
            PutInt(l, at, 6, p.scan);
            PutInt(l, at + 6, 6, p.pixel);
            PutReal(l, at + 12, 16, p.lat);
            PutReal(l, at + 28, 16, p.lon);
            PutReal(l, at + 44, 16, p.sunZenith);
            PutReal(l, at + 60, 16, p.sunAzimuth);
            PutReal(l, at + 76, 16, p.view);
            PutReal(l, at + 92, 16, p.viewAzimuth);
        }
    }
    return l;
}

// "leader.avh": two 4320-byte records, the second holding the scene.
inline std::vector<char> NoaaLeader() {
    std::vector<char> l(4320 * 2, ' ');
    const int o = 4320;
    PutLeft(l, o + 22, 8, "19970312");
    PutReal(l, o + 54, 20, 30.5);
    PutReal(l, o + 74, 20, 70.25);
    PutReal(l, o + 94, 20, 10.5);
    PutReal(l, o + 114, 20, 90.75);
    PutInt(l, o + 142, 8, 12345);
    PutLeft(l, o + 150, 2, "DA");
    return l;
}

// One scene point of a leader's scene record: centre, then the four corners.
struct ScenePointText {
    double lat = 0, lon = 0;
    int line = 0, pixel = 0;
};

struct SceneText {
    int path = 101, row = 57;
    double centreLat = 17.5, centreLong = 78.25;
    int centreLine = 3, centrePixel = 4;
    double topLeftLat = 18.25, topLeftLong = 77.5;
    double bottomRightLat = 16.75, bottomRightLong = 79.0;
    int bottomRightLine = 6, bottomRightPixel = 8;
    double pixelSizeX = 23.5, pixelSizeY = 24.5;
    double altitude = 817.0, sunAzimuth = 130.5, sunElevation = 55.25;
    std::string date = "12-MAR-97", time = "10:15:3", sensor = "LIS3";
    int bands = 4;  // leader band count of the 3960 layout
    // The five scene points (centre, top-left, top-right, bottom-left, bottom-right) of
    // the 6120 layout; when given they replace the centre and corner fields above.
    std::vector<ScenePointText> scenePoints;
    TqmLeaderText tqm;  // the leader of an ocean-colour product
};

// The INFO text of the 6120 layout for the default Scene and SceneText with a volume.
inline constexpr const char* kSceneText6120 =
    "\r\n\t\tQRVCD INFO\r\n"
    "\r\n\r\nPath\t\t\t\t:  101"
    "\r\nRow\t\t\t\t:  57"
    "\r\nLines\t\t\t:  6"
    "\r\nPixels\t\t\t:  8"
    "\r\nBands\t\t\t\t:  3"
    "\r\nBits\t\t\t\t:  8"
    "\r\nBand Interleaving \t:  BIL"
    "\r\nDate of Pass\t:  12-MAR-97"
    "\r\nTime of Pass\t:  10:15:3"
    "\r\nSensor\t\t:  LIS3"
    "\r\nTop Left Lat \t\t:  18.250000"
    "\r\nTop Left Long\t\t:  77.500000"
    "\r\nBottom Right Lat \t:  16.750000"
    "\r\nBottom Right Long\t:  79.000000"
    "\r\nScene Center Lat \t:  17.500000"
    "\r\nScene Center Long\t:  78.250000"
    "\r\nPixel size x\t\t:  23.500000"
    "\r\nPixel size y\t\t:  24.500000"
    "\r\nSun Elivation\t\t:  55.250000"
    "\r\nSun Azimuth\t\t:  130.500000"
    "\r\nNominal Altitude\t:  817.000000";

// A leader of the 6120 layout: 6120 bytes of volume-descriptor padding, then the record.
inline std::vector<char> Leader6120(const SceneText& t) {
    std::vector<char> l(6120 * 2, ' ');
    const int o = 6120;
    PutInt(l, o + 20, 8, t.path);
    PutInt(l, o + 28, 8, t.row);
    PutReal(l, o + 100, 16, t.centreLat);
    PutReal(l, o + 116, 16, t.centreLong);
    PutInt(l, o + 132, 8, t.centreLine);
    PutInt(l, o + 140, 8, t.centrePixel);
    PutReal(l, o + 148, 16, t.topLeftLat);
    PutReal(l, o + 164, 16, t.topLeftLong);
    PutReal(l, o + 292, 16, t.bottomRightLat);
    PutReal(l, o + 308, 16, t.bottomRightLong);
    PutInt(l, o + 324, 8, t.bottomRightLine);
    PutInt(l, o + 332, 8, t.bottomRightPixel);
    for (std::size_t i = 0; i < t.scenePoints.size() && i < 5; ++i) {
        const int at = o + 100 + 48 * int(i);
        PutReal(l, at, 16, t.scenePoints[i].lat);
        PutReal(l, at + 16, 16, t.scenePoints[i].lon);
        PutInt(l, at + 32, 8, t.scenePoints[i].line);
        PutInt(l, at + 40, 8, t.scenePoints[i].pixel);
    }
    PutReal(l, o + 356, 8, t.pixelSizeX);
    PutReal(l, o + 364, 8, t.pixelSizeY);
    PutReal(l, o + 420, 16, t.altitude);
    PutReal(l, o + 573, 16, t.sunAzimuth);
    PutReal(l, o + 589, 16, t.sunElevation);
    return l;
}

// A leader of the 3960 layout.
inline std::vector<char> Leader3960(const SceneText& t) {
    std::vector<char> l(3960 * 2, ' ');
    const int o = 3960;
    PutInt(l, o + 20, 8, t.path);
    PutInt(l, o + 28, 8, t.row);
    PutLeft(l, o + 36, 9, t.date);
    PutLeft(l, o + 46, 7, t.time);
    PutLeft(l, o + 55, 6, t.sensor);
    PutReal(l, o + 84, 16, t.centreLat);
    PutReal(l, o + 100, 16, t.centreLong);
    PutReal(l, o + 148, 16, t.topLeftLat);
    PutReal(l, o + 164, 16, t.topLeftLong);
    PutReal(l, o + 340, 16, t.bottomRightLat);
    PutReal(l, o + 356, 16, t.bottomRightLong);
    PutReal(l, o + 420, 16, t.altitude);
    PutReal(l, o + 468, 16, t.sunAzimuth);
    PutReal(l, o + 484, 16, t.sunElevation);
    PutInt(l, o + 1045, 15, t.bands);
    PutReal(l, o + 1364, 16, t.pixelSizeX);
    PutReal(l, o + 1380, 16, t.pixelSizeY);
    return l;
}

// A volume of `records` 360-byte records; the last one is the text record.
inline std::vector<char> Volume(const SceneText& t, int records = 3) {
    std::vector<char> v(static_cast<std::size_t>(360 * records), ' ');
    const int o = 360 * (records - 1);
    PutLeft(v, o + 80, 9, t.date);
    PutLeft(v, o + 91, 7, t.time);
    PutLeft(v, o + 98, 4, t.sensor);
    return v;
}

inline bool WriteFile(const std::string& path, const std::vector<char>& bytes) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = WriteBytes(fp, bytes);
    return std::fclose(fp) == 0 && ok;
}

inline bool Uses3960(const std::string& ext) {
    return ext == "t-1" || ext == "t2a" || ext == "t2b" || ext == "ta1";
}

// Leader and volume of the scene in the folder, named in the given letter case.
inline bool WriteSceneFiles(const std::string& folder, const Scene& s, const SceneText& t, bool upperCase = false) {
    auto name = [&](std::string n) {
        if (upperCase) std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return folder + "/" + n;
    };
    if (s.ext == "avh") return WriteFile(name("leader.avh"), NoaaLeader());
    if (s.ext == "tqm" && !WriteFile(name("Leader.tqm"), TqmLeader(t.tqm))) return false;
    if (s.ext == "tqm") return WriteFile(name("volume.tqm"), Volume(t));
    bool ok = WriteFile(name("leader." + s.ext), Uses3960(s.ext) ? Leader3960(t) : Leader6120(t));
    return ok && WriteFile(name("volume." + s.ext), Volume(t));
}

// A band-interleaved product: "imagery.<ext>", its leader and volume. Returns the
// imagery path.
inline std::string WriteInterleavedProduct(const std::string& folder, const Scene& s, const SceneText& t = {},
                                           bool upperCase = false) {
    std::string name = "imagery." + s.ext;
    if (upperCase) std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string path = folder + "/" + name;
    if (!WriteImagery(path, s, 0, s.bands) || !WriteSceneFiles(folder, s, t, upperCase)) return {};
    return path;
}

// A band-sequential product: one file per band named by `numbers` ("imagery2.t-3" ...)
// or the single "imagery.<ext>" when numbers is empty. Returns the path of the first.
inline std::string WriteBandProduct(const std::string& folder, const Scene& s, const std::vector<int>& numbers,
                                    const SceneText& t = {}, bool upperCase = false) {
    Scene band = s;
    band.interleave = "BSQ";
    std::string first;
    for (std::size_t b = 0; b < std::max<std::size_t>(numbers.size(), 1); ++b) {
        std::string name = "imagery" + (numbers.empty() ? std::string() : std::to_string(numbers[b])) + "." + s.ext;
        if (upperCase) std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Every band file carries the product's band count in its descriptor.
        Scene file = band;
        if (file.bandsText.empty()) file.bandsText = std::to_string(s.bands);
        std::string path = folder + "/" + name;
        if (!WriteImagery(path, file, static_cast<int>(b), 1)) return {};
        if (first.empty()) first = path;
    }
    if (!WriteSceneFiles(folder, s, t, upperCase)) return {};
    return first;
}

// "standardlut.sys" of `lines` classes: a ramp from blue through green to red.
inline std::string StandardLutText(int lines) {
    std::string t;
    for (int i = 0; i < lines; ++i) {
        const int k = i % 256;
        t += std::to_string(k < 128 ? 0 : 2 * (k - 128)) + " " + std::to_string(k < 128 ? 2 * k : 255 - 2 * (k - 128)) +
             " " + std::to_string(k < 128 ? 255 - 2 * k : 0) + "\n";
    }
    return t;
}

// A ".wdg" value file of `lines` classes: class number, frequency, class value.
inline std::string LegendValueText(int lines) {
    std::string t;
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%d %d %d.%06d\n", i, 1000 + 37 * i, i / 10, (i % 10) * 125000);
        t += line;
    }
    return t;
}

// ---- Product CDs: the CD information text and the PRODUCT1 folder -------------------

// The fields of the volume file that the CD windows read by absolute position: four in
// the first record, the date of pass and the quadrant in the text record of a volume of
// five records (which starts at byte 1440).
struct VolumeFields {
    std::string satellite = "1C", mode = "PA", interleave = "BIL", sensor = "PAN";
    std::string quadrant = "A1";
};

// A volume of five records: the text record of Volume() with the fields above.
inline std::vector<char> ProductVolume(const SceneText& t, const VolumeFields& v) {
    std::vector<char> bytes = Volume(t, 5);
    PutLeft(bytes, 60, 2, v.satellite);
    PutLeft(bytes, 63, 2, v.mode);
    PutLeft(bytes, 66, 3, v.interleave);
    PutLeft(bytes, 70, 3, v.sensor);
    PutLeft(bytes, 1540, 2, v.quadrant);
    return bytes;
}

// A CD information text: the line "PRODUCT1", then one "name:value" line per entry
// (an entry is written as it stands when it has no colon), CR LF line ends.
inline std::string CdInfoText(const std::vector<std::string>& entries, bool productLine = true) {
    std::string text = productLine ? "PRODUCT1\r\n" : "";
    for (const auto& e : entries) text += e + "\r\n";
    return text;
}

// The entries of a typical CD: values 0 to 7, the sensor given by `sensor`.
inline std::vector<std::string> CdInfoEntries(const std::string& sensor = "PAN") {
    return {"Product Number:0412345", "Satellite ID:1C",   "Sensor:" + sensor,     "Path-Row:101-057",
            "Date of Pass:12-MAR-97", "Product Code:STD1", "Product Type:GEOREF", "Layout:FULL SCENE"};
}

struct ProductCd {
    Scene scene = [] {
        Scene s;
        s.ext = "pan";
        s.bands = 1;
        s.dataGroupText = "1";
        s.maxRangeText = "255";
        return s;
    }();
    SceneText text;
    VolumeFields volume;
    std::string cdInfo = CdInfoText(CdInfoEntries());
    bool writeCdInfo = true;
    bool upperCase = true;          // "CDINFO", "PRODUCT1", "VOLUME.PAN"; else all lower case
    bool imagery = true;            // false: PRODUCT1 holds no imagery file
    bool volumeIsFolder = false;    // a folder named like the volume file instead of the file
    long long imageryBytes = -1;    // files cut to this many bytes when not negative
    long long leaderBytes = -1;
    long long volumeBytes = -1;
};

inline std::string CdName(const ProductCd& cd, std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [&](unsigned char c) {
        return static_cast<char>(cd.upperCase ? std::toupper(c) : std::tolower(c));
    });
    return name;
}

inline bool CutTo(const std::string& path, long long bytes) {
    if (bytes < 0) return true;
    std::error_code ec;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(bytes), ec);
    return !ec;
}

// Writes a product CD into the root folder. Returns the imagery path, or the PRODUCT1
// folder ending in "/" when it holds no imagery; empty when writing failed.
inline std::string WriteProductCd(const std::string& root, const ProductCd& cd) {
    const std::string folder = root + "/" + CdName(cd, "product1");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return {};
    if (cd.writeCdInfo) {
        std::vector<char> info(cd.cdInfo.begin(), cd.cdInfo.end());
        if (!WriteFile(root + "/" + CdName(cd, "cdinfo"), info)) return {};
    }
    const std::string leader = folder + "/" + CdName(cd, "leader." + cd.scene.ext);
    const std::string volume = folder + "/" + CdName(cd, "volume." + cd.scene.ext);
    if (!WriteFile(leader, Leader6120(cd.text)) || !CutTo(leader, cd.leaderBytes)) return {};
    if (cd.volumeIsFolder) {
        std::filesystem::create_directories(volume, ec);
        if (ec) return {};
    } else if (!WriteFile(volume, ProductVolume(cd.text, cd.volume)) || !CutTo(volume, cd.volumeBytes)) {
        return {};
    }
    if (!cd.imagery) return folder + "/";
    const std::string imagery = folder + "/" + CdName(cd, "imagery." + cd.scene.ext);
    if (!WriteImagery(imagery, cd.scene, 0, cd.scene.bands, cd.imageryBytes)) return {};
    return imagery;
}

}  // namespace products::fixture
