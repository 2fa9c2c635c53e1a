#pragma once
// The records of the NOAA radiometer data Thermascan reads: the superstructure disc
// (leader, calibration records, imagery descriptor, band-interleaved scan records)
// and the level 1-B file, with the two small text files of the temperature run.
// Pure functions over bytes: the readers only find the bytes, and a record that is
// too short for what is asked of it is refused here, never read past.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace thermascan {

constexpr int kChannels = 5;
constexpr int kCounts = 1024;  // 10-bit counts
constexpr int kAnchors = 51;   // zenith angles at pixels 24, 64, .., 2024
constexpr int kScanPixels = 2048;

constexpr std::size_t kLeaderRecordBytes = 4320;
constexpr std::size_t kDescriptorBytes = 6120;
// A calibration record: 20 bytes not used, gain, bias, then a value per count.
constexpr std::size_t kCalibrationBytes = 20 + 4 + 4 + 4 * kCounts;
// A band record of the band-interleaved imagery: anchors after 36 bytes, counts after 648.
constexpr std::size_t kBilAnchorOffset = 36;
constexpr std::size_t kBilCountOffset = kBilAnchorOffset + 4 * kAnchors + 408;

constexpr std::size_t kL1bHeaderBytes = 122;
constexpr std::size_t kL1bRecordBytes = 14800;
constexpr std::size_t kL1bAnchorOffset = 53;
constexpr std::size_t kL1bWordOffset = 448;
constexpr std::size_t kL1bWords = 3414;

using Anchors = std::array<float, kAnchors>;
using CalibrationTable = std::array<float, kCounts>;
using ChannelTables = std::array<CalibrationTable, kChannels>;

// Record 2 of the leader file.
struct LeaderScene {
    std::string sceneId;  // 17 characters
    std::array<std::string, 4> corners;
    std::int32_t countA = 0;
    std::int32_t calibrationRecords = 0;
    std::int32_t countB = 0;
    std::int32_t countC = 0;
};
LeaderScene ParseLeaderScene(std::span<const char> record2);
// Byte offset of the first calibration record, (a + b + c + 2) records in; nothing
// when a count is negative.
std::optional<std::uint64_t> CalibrationOffset(const LeaderScene& scene);

// The five fields of a scene identification, as written in it.
struct SceneId {
    std::string satellite, year, month, day, orbit;
};
SceneId SplitSceneId(std::string_view sceneId);

struct CalibrationRecord {
    float gain = 0;
    float bias = 0;
    CalibrationTable values{};
};
std::optional<CalibrationRecord> ParseCalibrationRecord(std::span<const char> record);

struct ImageryDescriptor {
    std::int32_t recordLength = 0;
    std::int32_t bands = 0;
    std::int32_t lines = 0;
    std::int32_t pixels = 0;
    std::int32_t prefix = 0;
    std::int32_t suffix = 0;
};
ImageryDescriptor ParseImageryDescriptor(std::span<const char> descriptor);

// One band record of the band-interleaved imagery: its 51 anchors (little-endian
// floats) and `pixels` little-endian counts. False when the record is too short.
bool ParseBilAnchors(std::span<const char> record, Anchors& anchors);
bool ParseBilCounts(std::span<const char> record, std::size_t pixels, std::uint16_t* counts);

// The 122-byte text header of a level 1-B file.
struct Level1bHeader {
    std::int32_t twoDigitYear = 0;
    std::int32_t dayOfYear = 0;
    std::string orbit;  // 5 characters
    std::int32_t first = 0;
    std::int32_t second = 0;
    char PassLetter() const { return first < second ? 'A' : 'D'; }
};
Level1bHeader ParseLevel1bHeader(std::span<const char> header);

struct Level1bHeaderRecord {
    int satelliteNumber = 0;  // the code in byte 0, plus 2
    std::uint32_t lines = 0;
};
Level1bHeaderRecord ParseLevel1bHeaderRecord(std::span<const char> record);

// A scan-line record: anchors in half degrees, and the counts of 2048 pixels,
// channel 1 .. 5 of pixel 0 first (counts[p * 5 + channel]). False when short.
bool ParseLevel1bAnchors(std::span<const char> record, Anchors& anchors);
bool UnpackLevel1bCounts(std::span<const char> record, std::uint16_t* counts);

// Level 1-B dates: years 70 to 99 are 19xx, the others 20xx.
int Level1bYear(int twoDigitYear);
// "%d" for the 1900s, " %d" (a leading blank) for the 2000s.
std::string FormatLevel1bYear(int year);
bool IsLeapYear(int year);
struct MonthDay {
    int month = 0;
    int day = 0;
};
// Nothing when the day lies outside the year.
std::optional<MonthDay> DayOfYearToMonth(int year, int dayOfYear);
// "0%d" below 10, else "%d".
std::string TwoDigits(int value);

// "LUT.DAT": 1024 entries of a count (not used) and the five channels' values.
// Nothing when an entry is missing or not a number.
std::optional<ChannelTables> ParseCalibrationLut(std::string_view text);
// "sst_parameters.dat": A1 .. A4, C1 .. C4. Nothing when fewer than eight numbers.
std::optional<std::array<float, 8>> ParseSstParameters(std::string_view text);

// Output names. Characters that would lead out of the output folder ('/' and NUL)
// become '_'.
std::string DiscReportName(const SceneId& id);
std::string DiscBandImageName(const SceneId& id);
std::string Level1bBandImageName(int satellite, MonthDay date, int year, const std::string& orbit, char pass);
std::string SstImageName(const std::string& bandImageName);
std::string PanoramicImageName(const std::string& inputFileName);

// The header report: its 28 texts, and the file that holds them with the blank lines.
struct ReportValues {
    LeaderScene scene;
    ImageryDescriptor descriptor;
    std::array<float, kChannels> gains{};
    std::array<float, kChannels> biases{};
};
std::vector<std::string> HeaderReportTexts(const ReportValues& values);
std::string HeaderReportFile(const ReportValues& values);

}  // namespace thermascan
