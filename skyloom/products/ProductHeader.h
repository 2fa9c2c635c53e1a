#pragma once
// The fixed records of a product CD as plain values: the imagery descriptor, the two
// leader layouts, the volume text record and the NOAA leader and descriptor. Parsing
// and the scene texts work on byte buffers; the file readers only find the bytes.
#include "skyloom/products/ProductFields.h"

#include <cstdint>
#include <span>
#include <string>

namespace products {

constexpr int kDescriptorLength = 540;
constexpr int kLeader6120Offset = 6120;
constexpr int kLeader3960Offset = 3960;
constexpr int kVolumeRecordLength = 360;
constexpr int kNoaaLeaderRecordLength = 4320;
constexpr int kNoaaDescriptorLength = 6120;
// The document records describe at most this many bands.
constexpr int kMaxBands = 500;

struct ImageryDescriptor {
    std::int32_t recordLength = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t bands = 0;
    std::int32_t lines = 0;
    std::int32_t pixels = 0;
    double topBorder = 0.0;
    std::string interleave;  // three characters after any leading blanks
    std::int32_t prefix = 0;
    std::int32_t suffix = 0;
};

// The descriptor of a product imagery or band file, every field `shift` bytes later.
ImageryDescriptor ParseImageryDescriptor(std::span<const char> record, int shift);
// The descriptor of a NOAA imagery file (its own field positions).
ImageryDescriptor ParseNoaaDescriptor(std::span<const char> record);

// Zero line, pixel and band counts become 1.
void ApplyZeroCountRule(ImageryDescriptor& d);

// Empty when the records can hold their samples: a positive record length that takes
// prefix + pixels x sample size + suffix, a top border that is not negative, prefix and
// suffix within 16 bits, and 1 to 500 bands. Otherwise the message to show.
std::string CheckRecordLayout(const ImageryDescriptor& d, int sampleBytes);

struct SceneRecord {
    std::int32_t path = 0, row = 0;
    double centreLat = 0.0, centreLong = 0.0;
    std::int32_t centreLine = 0, centrePixel = 0;
    double topLeftLat = 0.0, topLeftLong = 0.0;
    double bottomRightLat = 0.0, bottomRightLong = 0.0;
    std::int32_t bottomRightLine = 0, bottomRightPixel = 0;
    double pixelSizeX = 0.0, pixelSizeY = 0.0;
    double nominalAltitude = 0.0;
    double sunAzimuth = 0.0, sunElevation = 0.0;
    // 3960 layout only.
    std::string dateOfPass, timeOfPass, sensor;
    std::int32_t bands = 0;
};

// The scene record of a leader, the bytes read from its record offset on. The
// ocean-colour header record keeps the orbit inclination where the others keep the
// nominal altitude, and the altitude 16 bytes later.
SceneRecord ParseLeader6120(std::span<const char> record, int altitudeOffset = 420);
SceneRecord ParseLeader3960(std::span<const char> record);

struct VolumeText {
    std::string dateOfPass, timeOfPass, sensor;
};
// Date, time and sensor of the volume's text record (its last 360 bytes).
VolumeText ParseVolumeRecord(std::span<const char> record);

struct NoaaLeader {
    std::string dateOfPass;
    double topLeftLat = 0.0, topLeftLong = 0.0;
    double bottomRightLat = 0.0, bottomRightLong = 0.0;
    std::int32_t orbit = 0;
    std::string ascendDescend;  // two characters
};
// The second 4320-byte record of "leader.avh".
NoaaLeader ParseNoaaLeader(std::span<const char> record);

// Values of the scene texts.
struct SceneTextValues {
    std::int32_t path = 0, row = 0, lines = 0, pixels = 0, bands = 0, bits = 0;
    std::string interleave;
    bool hasVolume = false;
    std::string dateOfPass, timeOfPass, sensor;
    double topLeftLat = 0.0, topLeftLong = 0.0, bottomRightLat = 0.0, bottomRightLong = 0.0;
    double centreLat = 0.0, centreLong = 0.0, pixelSizeX = 0.0, pixelSizeY = 0.0;
    double sunElevation = 0.0, sunAzimuth = 0.0, nominalAltitude = 0.0;
};
std::string BuildSceneText6120(const SceneTextValues& v);
std::string BuildSceneText3960(const SceneTextValues& v);

struct NoaaTextValues {
    std::int32_t recordLength = 0, prefix = 0, suffix = 0, orbit = 0;
    char ascendDescend = ' ';
    std::int32_t lines = 0, pixels = 0, bands = 0, bits = 0;
    std::string interleave, dateOfPass, timeOfPass, sensor;
    double topLeftLat = 0.0, topLeftLong = 0.0, bottomRightLat = 0.0, bottomRightLong = 0.0;
};
std::string BuildNoaaText(const NoaaTextValues& v);

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace products
