/*
 * Reads the fixed-layout leader, imagery and level 1-B records, and builds file names and the
 * header report from them. Text fields go through products::FieldInt and FieldText at 1-based
 * inclusive positions. Binary values are assembled byte by byte in a fixed order, little-endian
 * for leader floats and BIL counts and big-endian for level 1-B words, so the host's byte order
 * plays no part. Text files of numbers are read with NumberScanner, and names and report lines are
 * built with snprintf-based Format helpers.
 */
#include "WeatherRecords.h"

#include "skyloom/products/ProductFields.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace thermascan {

namespace {

// 1-based, inclusive positions as the layouts give them.
products::FieldSlice Field(int first, int last) { return {first - 1, last - first + 1}; }

// Positions go through Field: 37 to 53 become offset 36 and length 17.
std::int32_t FieldInt(std::span<const char> bytes, int first, int last) {
    return products::FieldInt(bytes, Field(first, last));
}

std::string FieldText(std::span<const char> bytes, int first, int last) {
    return products::FieldText(bytes, Field(first, last));
}

// The bytes are built into a little-endian value and copied into the float, so neither the host's
// byte order nor aliasing plays a part.
float LittleFloat(const char* p) {
    std::uint32_t bits = std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8 |
                         std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::uint16_t LittleWord(const char* p) {
    return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}

std::uint32_t BigLong(const char* p) {
    return std::uint32_t(std::uint8_t(p[0])) << 24 | std::uint32_t(std::uint8_t(p[1])) << 16 |
           std::uint32_t(std::uint8_t(p[2])) << 8 | std::uint32_t(std::uint8_t(p[3]));
}

// Reads numbers one after another as scanf's "%d" and "%f" do: blanks skipped, the
// longest number taken; false at the end of the text or on anything else.
class NumberScanner {
public:
    explicit NumberScanner(std::string_view text) : m_text(text) {}

    // from_chars takes no leading plus, so one is skipped first. On failure, m_pos stays just
    // after the skipped blanks.
    bool Int(int& value) {
        SkipBlanks();
        const char* begin = m_text.data() + m_pos;
        const char* end = m_text.data() + m_text.size();
        if (begin < end && *begin == '+') ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc()) return false;
        m_pos = std::size_t(ptr - m_text.data());
        return true;
    }

    bool Real(float& value) {
        SkipBlanks();
        const char* begin = m_text.data() + m_pos;
        const char* end = m_text.data() + m_text.size();
        if (begin < end && *begin == '+') ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
        if (ec != std::errc()) return false;
        m_pos = std::size_t(ptr - m_text.data());
        return true;
    }

private:
    void SkipBlanks() {
        while (m_pos < m_text.size() && std::strchr(" \t\r\n\v\f", m_text[m_pos]) && m_text[m_pos] != '\0') ++m_pos;
    }
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Makes each field value a single name part: a slash would add a directory level, and a NUL would
// end the path early.
std::string SafeName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name;
}

// Each Format writes through a 256-byte buffer, so longer results are cut; a string stops at its
// first NUL.
std::string Format(const char* pattern, const std::string& value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

std::string Format(const char* pattern, long long value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string Format(const char* pattern, int band, double value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, band, value);
    return text;
}

}  // namespace

// Four corner texts of 20 characters each, from position 54 on.
LeaderScene ParseLeaderScene(std::span<const char> record2) {
    LeaderScene s;
    s.sceneId = FieldText(record2, 37, 53);
    for (int i = 0; i < 4; ++i) s.corners[i] = FieldText(record2, 54 + 20 * i, 73 + 20 * i);
    s.countA = FieldInt(record2, 199, 204);
    s.calibrationRecords = FieldInt(record2, 211, 216);
    s.countB = FieldInt(record2, 223, 228);
    s.countC = FieldInt(record2, 235, 240);
    return s;
}

// The calibration records follow the first two records and the three counted groups: counts 3, 0
// and 1 give 6 records times kLeaderRecordBytes. A negative count gives no offset, and the 64-bit
// sum cannot overflow.
std::optional<std::uint64_t> CalibrationOffset(const LeaderScene& s) {
    if (s.countA < 0 || s.countB < 0 || s.countC < 0) return std::nullopt;
    const std::uint64_t records = std::uint64_t(s.countA) + std::uint64_t(s.countB) + std::uint64_t(s.countC) + 2;
    return records * kLeaderRecordBytes;
}

SceneId SplitSceneId(std::string_view id) {
    // Parts are 1-based and inclusive. A part that starts past the end is empty, and one that runs
    // past it is cut: an 8-character id leaves the last two parts empty.
    auto part = [&](std::size_t first, std::size_t last) {
        if (first > id.size()) return std::string();
        return std::string(id.substr(first - 1, last - first + 1));
    };
    return {part(1, 2), part(3, 6), part(7, 8), part(9, 10), part(11, 16)};
}

std::optional<CalibrationRecord> ParseCalibrationRecord(std::span<const char> record) {
    // Shorter records give nothing. Gain, bias and the count table are little-endian floats at
    // offsets 20 and 24, and from 28 on.
    if (record.size() < kCalibrationBytes) return std::nullopt;
    CalibrationRecord r;
    r.gain = LittleFloat(record.data() + 20);
    r.bias = LittleFloat(record.data() + 24);
    for (int c = 0; c < kCounts; ++c) r.values[c] = LittleFloat(record.data() + 28 + 4 * c);
    return r;
}

ImageryDescriptor ParseImageryDescriptor(std::span<const char> d) {
    ImageryDescriptor r;
    r.recordLength = FieldInt(d, 187, 192);
    r.bands = FieldInt(d, 233, 236);
    r.lines = FieldInt(d, 237, 244);
    r.pixels = FieldInt(d, 249, 256);
    r.prefix = FieldInt(d, 277, 280);
    r.suffix = FieldInt(d, 289, 292);
    return r;
}

bool ParseBilAnchors(std::span<const char> record, Anchors& anchors) {
    if (record.size() < kBilAnchorOffset + 4 * kAnchors) return false;
    for (int k = 0; k < kAnchors; ++k) anchors[k] = LittleFloat(record.data() + kBilAnchorOffset + 4 * k);
    return true;
}

bool ParseBilCounts(std::span<const char> record, std::size_t pixels, std::uint16_t* counts) {
    // The test divides what remains after the offset, so a large pixel count cannot overflow it.
    if (record.size() < kBilCountOffset || (record.size() - kBilCountOffset) / 2 < pixels) return false;
    const char* p = record.data() + kBilCountOffset;
    for (std::size_t i = 0; i < pixels; ++i) counts[i] = LittleWord(p + 2 * i);
    return true;
}

Level1bHeader ParseLevel1bHeader(std::span<const char> header) {
    Level1bHeader h;
    h.twoDigitYear = FieldInt(header, 44, 45);
    h.dayOfYear = FieldInt(header, 46, 48);
    h.orbit = FieldText(header, 63, 67);
    h.first = FieldInt(header, 75, 77);
    h.second = FieldInt(header, 79, 80);
    return h;
}

Level1bHeaderRecord ParseLevel1bHeaderRecord(std::span<const char> record) {
    Level1bHeaderRecord r;
    if (record.size() < 10) return r;
    // Records under 10 bytes keep the defaults. The satellite number is the first byte plus 2, and
    // the line count is the 16-bit big-endian value in bytes 8 and 9.
    r.satelliteNumber = std::uint8_t(record[0]) + 2;
    r.lines = std::uint32_t(std::uint8_t(record[8])) << 8 | std::uint8_t(record[9]);
    return r;
}

bool ParseLevel1bAnchors(std::span<const char> record, Anchors& anchors) {
    if (record.size() < kL1bAnchorOffset + kAnchors) return false;
    for (int k = 0; k < kAnchors; ++k)
        anchors[k] = float(static_cast<std::int8_t>(record[kL1bAnchorOffset + k])) / 2.0f;
    return true;
}

bool UnpackLevel1bCounts(std::span<const char> record, std::uint16_t* counts) {
    // All kL1bWords words must be present, even though unpacking stops after kChannels times
    // kScanPixels counts.
    if (record.size() < kL1bWordOffset + 4 * kL1bWords) return false;
    constexpr std::size_t kUsed = std::size_t(kChannels) * kScanPixels;
    std::size_t n = 0;
    for (std::size_t w = 0; w < kL1bWords && n < kUsed; ++w) {
        const std::uint32_t word = BigLong(record.data() + kL1bWordOffset + 4 * w);
        // Each word carries three 10-bit counts, high to low: (5 << 20) | (7 << 10) | 9 unpacks to
        // 5, 7 and 9, and the top two bits are unused.
        for (int shift : {20, 10, 0})
            if (n < kUsed) counts[n++] = std::uint16_t((word >> shift) & 0x3FF);
    }
    return true;
}

// 70 to 99 mean 1970 to 1999; anything else is added to 2000. So 98 gives 1998, and 5 gives 2005.
int Level1bYear(int twoDigitYear) { return twoDigitYear >= 70 && twoDigitYear <= 99 ? 1900 + twoDigitYear : 2000 + twoDigitYear; }

// Years from 2000 on get a leading blank: 2005 becomes " 2005".
std::string FormatLevel1bYear(int year) { return Format(year < 2000 ? "%lld" : " %lld", year); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::optional<MonthDay> DayOfYearToMonth(int year, int dayOfYear) {
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The months are walked with a running day total. In 2004, day 60 is past January's 31 and
    // within February's 29, giving 29 February. Days past the year's end give nothing.
    if (dayOfYear < 1) return std::nullopt;
    int before = 0;
    for (int m = 0; m < 12; ++m) {
        const int length = kLengths[m] + (m == 1 && IsLeapYear(year) ? 1 : 0);
        if (dayOfYear <= before + length) return MonthDay{m + 1, dayOfYear - before};
        before += length;
    }
    return std::nullopt;
}

// Pads to two digits: 7 becomes 07.
std::string TwoDigits(int value) { return Format(value < 10 ? "0%lld" : "%lld", value); }

std::optional<ChannelTables> ParseCalibrationLut(std::string_view text) {
    ChannelTables tables{};
    NumberScanner scan(text);
    // Each of kCounts lines holds a count, which is discarded, then one real per channel, filed
    // into that channel's table at the line's index. Text after the last line is ignored; a short
    // or malformed text gives nothing.
    for (int c = 0; c < kCounts; ++c) {
        int unused = 0;
        if (!scan.Int(unused)) return std::nullopt;
        for (int ch = 0; ch < kChannels; ++ch)
            if (!scan.Real(tables[ch][c])) return std::nullopt;
    }
    return tables;
}

std::optional<std::array<float, 8>> ParseSstParameters(std::string_view text) {
    std::array<float, 8> values{};
    NumberScanner scan(text);
    // Exactly eight reals are taken; anything after them is ignored.
    for (float& v : values)
        if (!scan.Real(v)) return std::nullopt;
    return values;
}

std::string DiscReportName(const SceneId& id) {
    return SafeName("N" + id.satellite + "_" + id.day + "_" + id.month + "_" + id.year + "_" + id.orbit + ".DAT");
}

std::string DiscBandImageName(const SceneId& id) {
    // SafeName keeps the length, so the name always ends in .DAT, which is swapped for .tif.
    std::string name = DiscReportName(id);
    return name.substr(0, name.size() - 4) + ".tif";
}

std::string Level1bBandImageName(int satellite, MonthDay date, int year, const std::string& orbit, char pass) {
    return SafeName("N" + std::to_string(satellite) + "_" + TwoDigits(date.day) + "_" + TwoDigits(date.month) + "_" +
                    FormatLevel1bYear(year) + "_" + orbit + pass + ".tif");
}

std::string SstImageName(const std::string& bandImageName) {
    if (bandImageName.empty()) return bandImageName;
    // The temperature image takes the band image's name with S as its first letter: N14_x.tif
    // becomes S14_x.tif.
    return "S" + bandImageName.substr(1);
}

std::string PanoramicImageName(const std::string& inputFileName) { return "PC_" + inputFileName; }

namespace {

struct ReportLine {
    std::string text;
    bool blankAfter = false;
};

std::vector<ReportLine> ReportLines(const ReportValues& v) {
    const SceneId id = SplitSceneId(v.scene.sceneId);
    std::vector<ReportLine> lines = {
        {"NOAA THERMASCAN Header Record"},
        {"------------------------", true},
        {Format("Scene  Identification               :%s", v.scene.sceneId), true},
        {Format("Satellite                           :NOAA-%s", id.satellite)},
        {Format("Day                                 :%s", id.day)},
        {Format("Month                               :%s", id.month)},
        {Format("Year                                :%s", id.year)},
        {Format("Orbit                               :%s", id.orbit), true},
        {Format("Geographic Location of 1st corner   :%s", v.scene.corners[0])},
        {Format("Geographic Location of 2nd corner   :%s", v.scene.corners[1])},
        {Format("Geographic Location of 3rd corner   :%s", v.scene.corners[2])},
        {Format("Geographic Location of 4th corner   :%s", v.scene.corners[3]), true},
        {Format("No of image pixels                  :%lld", v.descriptor.pixels)},
        {Format("No of image lines                   :%lld", v.descriptor.lines)},
        {Format("No of image Bands                   :%lld", v.descriptor.bands), true},
        {Format("Image Record Length                 :%lld", v.descriptor.recordLength)},
        {Format("No of image Prefix bytes            :%lld", v.descriptor.prefix)},
        {Format("No of image Suffix bytes            :%lld", v.descriptor.suffix), true},
    };
    for (int b = 0; b < kChannels; ++b) {
        lines.push_back({Format("Gain Value of Band%d                :%f", b + 1, v.gains[b])});
        lines.push_back({Format("Bias Value of Band%d                :%f", b + 1, v.biases[b])});
    }
    return lines;
}

}  // namespace

std::vector<std::string> HeaderReportTexts(const ReportValues& values) {
    std::vector<std::string> texts;
    // The lines shown on screen are cut at 100 characters and have no empty lines between groups.
    for (auto& line : ReportLines(values)) texts.push_back(line.text.substr(0, 100));
    return texts;
}

std::string HeaderReportFile(const ReportValues& values) {
    std::string file;
    // The file keeps the full lines, with an empty line after each group.
    for (auto& line : ReportLines(values)) file += line.text + (line.blankAfter ? "\n\n" : "\n");
    return file;
}

}  // namespace thermascan
