/*
 * Builds the tests' input files byte by byte. The Put helpers write text, right-aligned numbers,
 * host-order floats, low-byte-first words and high-byte-first longs into strings that are already
 * sized. DiscRecipe and Level1bRecipe hold defaults that a test changes field by field.
 * LeaderBytes, DescriptorBytes, ImageryBytes, Level1bBytes and LutText then render a recipe into
 * the exact file layouts.
 */
#pragma once
// Small weather-satellite discs and level 1-B files for the tests, written byte by
// byte from the layouts so the readers never check themselves.
#include "importers/thermascan/core/WeatherRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace thermascan::testdata {

// first is a 1-based column. The string must already hold first − 1 + text.size() bytes; nothing
// here grows it.
inline void PutText(std::string& bytes, int first, const std::string& text) {
    std::memcpy(bytes.data() + first - 1, text.data(), text.size());
}

// A number right-aligned in the field first..last (1-based).
inline void PutNumber(std::string& bytes, int first, int last, long long value) {
    char text[32];
    // The width is last − first + 1, so field 199..204 with value 1 gets "     1". A value wider
    // than the field is written in full and runs past last. The NUL that snprintf adds is not
    // copied.
    std::snprintf(text, sizeof text, "%*lld", last - first + 1, value);
    PutText(bytes, first, text);
}

inline void PutFloat(std::string& bytes, std::size_t offset, float value) {
    std::memcpy(bytes.data() + offset, &value, 4);  // little-endian host
}

inline void PutWord(std::string& bytes, std::size_t offset, std::uint16_t value) {
    // Low byte first: 0x0203 becomes bytes 03 02.
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

inline void PutBigLong(std::string& bytes, std::size_t offset, std::uint32_t value) {
    // i = 0 shifts by 24, so the high byte comes first: 0x01020304 becomes 01 02 03 04.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = char(value >> (24 - 8 * i));
}

// Calibrated values: channels 1 and 2 reflectances of count / 1000, channels 3 to 5
// brightness temperatures of 200 + count / 10 kelvin.
inline ChannelTables LinearTables() {
    ChannelTables t{};
    for (int n = 0; n < kCounts; ++n) {
        // For example, count 500 gives a reflectance of 0.5 and a temperature of 250 K.
        t[0][n] = t[1][n] = float(n) / 1000.0f;
        t[2][n] = t[3][n] = t[4][n] = 200.0f + float(n) / 10.0f;
    }
    return t;
}

struct DiscRecipe {
    std::string sceneId = "12199903271234567";  // NOAA-12, 1999-03-27, orbit 123456
    std::array<std::string, 4> corners = {"LAT 21.50 LON 072.25", "LAT 21.50 LON 088.75", "LAT 08.25 LON 072.25",
                                          "LAT 08.25 LON 088.75"};
    // With these counts the first calibration record lies (1 + 2 + 0 + 2) = 5 records in, at byte
    // 5 × 4320 = 21600.
    int countA = 1, countB = 2, countC = 0;
    int calibrationRecords = 5;
    // Each channel has a distinct gain and bias, some of them negative, so a swapped channel or a
    // lost sign shows.
    std::array<float, kChannels> gains = {0.5f, 0.25f, -0.125f, 1.5f, 2.0f};
    std::array<float, kChannels> biases = {-1.0f, 3.5f, 0.75f, -2.25f, 4.0f};
    ChannelTables tables = LinearTables();
    int pixels = 8;
    int lines = 4;
    int recordLength = 0;  // 0: just long enough for the pixels
    int prefix = 648, suffix = 0;
    int descriptorBands = 5;
    std::function<std::uint16_t(int band, int line, int pixel)> count = [](int b, int y, int p) {
        return std::uint16_t((b * 100 + y * 10 + p) % kCounts);
    };
    // The anchors run 60, 59, .., 10 on every line.
    std::function<float(int line, int anchor)> anchor = [](int, int k) { return 60.0f - float(k); };

    // By default 648 + 2 × 8 = 664 bytes.
    int RecordBytes() const { return recordLength ? recordLength : int(kBilCountOffset) + 2 * pixels; }
};

inline std::string LeaderBytes(const DiscRecipe& r) {
    // The same sum CalibrationOffset uses; every byte before it and outside record 2 stays blank.
    const std::size_t first = std::size_t(r.countA + r.countB + r.countC + 2) * kLeaderRecordBytes;
    std::string bytes(first + std::size_t(r.calibrationRecords) * kLeaderRecordBytes, ' ');
    std::string record2(kLeaderRecordBytes, ' ');
    PutText(record2, 37, r.sceneId);
    // The four corner texts start at columns 54, 74, 94 and 114, 20 characters apart.
    for (int i = 0; i < 4; ++i) PutText(record2, 54 + 20 * i, r.corners[i]);
    PutNumber(record2, 199, 204, r.countA);
    PutNumber(record2, 211, 216, r.calibrationRecords);
    PutNumber(record2, 223, 228, r.countB);
    PutNumber(record2, 235, 240, r.countC);
    // Record 2 is the second 4320-byte record, starting at byte 4320.
    bytes.replace(kLeaderRecordBytes, kLeaderRecordBytes, record2);
    for (int c = 0; c < r.calibrationRecords; ++c) {
        const std::size_t at = first + std::size_t(c) * kLeaderRecordBytes;
        // c % kChannels cycles through the channels, so records beyond the fifth repeat channel 1
        // onwards.
        PutFloat(bytes, at + 20, r.gains[c % kChannels]);
        PutFloat(bytes, at + 24, r.biases[c % kChannels]);
        // The values follow the 20 unused bytes, the gain and the bias.
        for (int n = 0; n < kCounts; ++n) PutFloat(bytes, at + 28 + 4 * n, r.tables[c % kChannels][n]);
    }
    return bytes;
}

inline std::string DescriptorBytes(const DiscRecipe& r) {
    std::string d(kDescriptorBytes, ' ');
    PutNumber(d, 187, 192, r.RecordBytes());
    PutNumber(d, 233, 236, r.descriptorBands);
    PutNumber(d, 237, 244, r.lines);
    PutNumber(d, 249, 256, r.pixels);
    PutNumber(d, 277, 280, r.prefix);
    PutNumber(d, 289, 292, r.suffix);
    return d;
}

// Descriptor, then per line the five band records.
inline std::string ImageryBytes(const DiscRecipe& r) {
    std::string bytes = DescriptorBytes(r);
    const std::size_t length = std::size_t(r.RecordBytes());
    for (int y = 0; y < r.lines; ++y)
        for (int b = 0; b < kChannels; ++b) {
            // Built zero-filled and long enough for every count, so the bytes between the anchors'
            // end (36 + 204 = 240) and 648 are zero, whatever the length.
            std::string record(std::max(length, kBilCountOffset + 2 * std::size_t(r.pixels)), '\0');
            for (int k = 0; k < kAnchors; ++k) PutFloat(record, kBilAnchorOffset + 4 * k, r.anchor(y, k));
            for (int p = 0; p < r.pixels; ++p) PutWord(record, kBilCountOffset + 2 * p, r.count(b, y, p));
            bytes += record.substr(0, length);  // a record the descriptor makes too short is cut
        }
    return bytes;
}

struct Level1bRecipe {
    std::string date = "05059";  // year 05, day 059
    std::string orbit = "54321";
    int first = 12, second = 34;  // ascending
    int satelliteCode = 14;       // NOAA-16
    int lines = 4;
    std::function<std::uint16_t(int channel, int line, int pixel)> count = [](int c, int y, int p) {
        return std::uint16_t((c * 100 + y * 10 + p) % kCounts);
    };
    std::function<std::int8_t(int line, int anchor)> anchor = [](int, int k) { return std::int8_t(100 - 2 * k); };
};

inline std::string Level1bBytes(const Level1bRecipe& r) {
    // A 122-byte text header, blank except for the date, orbit and the two pass numbers.
    std::string header(kL1bHeaderBytes, ' ');
    PutText(header, 44, r.date);
    PutText(header, 63, r.orbit);
    PutNumber(header, 75, 77, r.first);
    PutNumber(header, 79, 80, r.second);
    // The header record: byte 0 holds the satellite code, and bytes 8 and 9 the line count high
    // byte first (4 gives 00 04).
    std::string record(kL1bRecordBytes, '\0');
    record[0] = char(r.satelliteCode);
    record[8] = char((r.lines >> 8) & 0xFF);
    record[9] = char(r.lines & 0xFF);
    std::string bytes = header + record;
    for (int y = 0; y < r.lines; ++y) {
        std::string line(kL1bRecordBytes, '\0');
        // One signed byte per anchor, starting at byte 53.
        for (int k = 0; k < kAnchors; ++k) line[kL1bAnchorOffset + k] = char(r.anchor(y, k));
        // 3414 × 3 = 10242 slots hold 2048 × 5 = 10240 counts, so the last two stay zero.
        std::vector<std::uint32_t> counts(kL1bWords * 3, 0);
        for (int p = 0; p < kScanPixels; ++p)
            for (int c = 0; c < kChannels; ++c) counts[std::size_t(p) * kChannels + c] = r.count(c, y, p);
        for (std::size_t w = 0; w < kL1bWords; ++w)
            PutBigLong(line, kL1bWordOffset + 4 * w,
                       counts[3 * w] << 20 | counts[3 * w + 1] << 10 | counts[3 * w + 2]);
        bytes += line;
    }
    return bytes;
}

inline std::string LutText(const ChannelTables& t) {
    std::string text;
    char line[200];
    for (int n = 0; n < kCounts; ++n) {
        // One line per count, 1024 in all: the count, then the five channels with six decimals.
        std::snprintf(line, sizeof line, "%d %.6f %.6f %.6f %.6f %.6f\n", n, t[0][n], t[1][n], t[2][n], t[3][n],
                      t[4][n]);
        text += line;
    }
    return text;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // A temporary stream, flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace thermascan::testdata
