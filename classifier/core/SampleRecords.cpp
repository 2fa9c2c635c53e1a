/*
 * Converts the sample file's header, class records and pixel records between structs and
 * little-endian bytes, field by field at fixed offsets, and reads them from an open stream. The
 * Put and Get helpers underlie every encoder and decoder. The stream readers decode only after a
 * full read, so a short read leaves the caller's struct untouched. WalkSampleAreas jumps from area
 * to area by each record's computed size, and CheckSampleFile builds on it to check the band
 * count, the class values and that each area's pixel records lie inside the file.
 */
#include "SampleRecords.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace classifier {

// Low byte first: 0x1234 is written as 0x34, then 0x12.
void PutU16(std::uint8_t* out, std::uint16_t v) {
    out[0] = std::uint8_t(v);
    out[1] = std::uint8_t(v >> 8);
}

// Byte i holds bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
void PutU32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(v >> (8 * i));
}

std::uint16_t GetU16(const std::uint8_t* in) { return std::uint16_t(in[0] | (in[1] << 8)); }

std::uint32_t GetU32(const std::uint8_t* in) {
    return std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16) |
           (std::uint32_t(in[3]) << 24);
}

namespace {

// bit_cast keeps the exact IEEE bit pattern, which is then stored low byte first like the
// integers, whatever the host's byte order.
void PutDouble(std::uint8_t* out, double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out[i] = std::uint8_t(u >> (8 * i));
}

double GetDouble(const std::uint8_t* in) {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= std::uint64_t(in[i]) << (8 * i);
    return std::bit_cast<double>(u);
}

// A short read counts as failure, and callers decode only after it succeeds.
bool ReadExactly(std::FILE* file, void* out, std::size_t n) { return std::fread(out, 1, n, file) == n; }

}  // namespace

// Layout: X origin at 0, Y origin at 8, bands at 16, rows at 18, columns at 22; bytes 26 to 39
// keep the blanks from the fill.
std::array<std::uint8_t, kSampleHeaderSize> EncodeHeader(const SampleFileHeader& h) {
    std::array<std::uint8_t, kSampleHeaderSize> out;
    out.fill(' ');  // the reserved tail is blanks
    PutDouble(&out[0], h.xOrigin);
    PutDouble(&out[8], h.yOrigin);
    PutU16(&out[16], h.bands);
    PutU32(&out[18], h.rows);
    PutU32(&out[22], h.columns);
    return out;
}

SampleFileHeader DecodeHeader(const std::uint8_t* in) {
    SampleFileHeader h;
    h.xOrigin = GetDouble(in);
    h.yOrigin = GetDouble(in + 8);
    h.bands = GetU16(in + 16);
    h.rows = GetU32(in + 18);
    h.columns = GetU32(in + 22);
    return h;
}

// Every byte from 0 to 68 is written with no gap: the marker, five 32-bit fields up to 21, five
// 16-bit fields up to 31, 22 name bytes up to 53, then the threshold and reserved fields up to 69.
std::array<std::uint8_t, kClassRecordSize> EncodeClassRecord(const SampleClassRecord& r) {
    std::array<std::uint8_t, kClassRecordSize> out{};
    out[0] = r.marker;
    PutU32(&out[1], r.pixelCount);
    PutU32(&out[5], r.columnMin);
    PutU32(&out[9], r.rowMin);
    PutU32(&out[13], r.columnMax);
    PutU32(&out[17], r.rowMax);
    PutU16(&out[21], r.red);
    PutU16(&out[23], r.green);
    PutU16(&out[25], r.blue);
    PutU16(&out[27], r.value);
    PutU16(&out[29], r.sampleNumber);
    std::memcpy(&out[kNameOffset], r.name, kClassNameSize);
    PutU16(&out[53], r.threshold);
    PutU16(&out[55], r.reserved16);
    PutU32(&out[57], r.reserved1);
    PutU32(&out[61], r.reserved2);
    PutU32(&out[65], r.reserved3);
    return out;
}

SampleClassRecord DecodeClassRecord(const std::uint8_t* in) {
    SampleClassRecord r;
    r.marker = in[0];
    r.pixelCount = GetU32(in + 1);
    r.columnMin = GetU32(in + 5);
    r.rowMin = GetU32(in + 9);
    r.columnMax = GetU32(in + 13);
    r.rowMax = GetU32(in + 17);
    r.red = GetU16(in + 21);
    r.green = GetU16(in + 23);
    r.blue = GetU16(in + 25);
    r.value = GetU16(in + 27);
    r.sampleNumber = GetU16(in + 29);
    std::memcpy(r.name, in + kNameOffset, kClassNameSize);
    r.threshold = GetU16(in + 53);
    r.reserved16 = GetU16(in + 55);
    r.reserved1 = GetU32(in + 57);
    r.reserved2 = GetU32(in + 61);
    r.reserved3 = GetU32(in + 65);
    return r;
}

// Column at 0, row at 4, then one 16-bit value per band; for 3 bands that is 8 + 6 = 14 bytes,
// matching SampleRecordSize(3). values must hold at least bands entries.
void EncodeSample(const SampleRecord& s, std::uint16_t bands, std::uint8_t* out) {
    PutU32(out, s.column);
    PutU32(out + 4, s.row);
    for (std::uint16_t b = 0; b < bands; ++b) PutU16(out + 8 + 2 * b, s.values[b]);
}

void DecodeSample(const std::uint8_t* in, std::uint16_t bands, SampleRecord& s) {
    s.column = GetU32(in);
    s.row = GetU32(in + 4);
    for (std::uint16_t b = 0; b < bands; ++b) s.values[b] = GetU16(in + 8 + 2 * b);
}

// find stops at the first zero byte, or after 22 bytes when the name fills the field with no
// terminator.
std::string ClassName(const SampleClassRecord& r) {
    const char* end = std::find(r.name, r.name + kClassNameSize, '\0');
    return std::string(r.name, end);
}

// Zeroing first leaves no old bytes after a shorter new name.
void SetClassName(SampleClassRecord& r, const std::string& name) {
    std::memset(r.name, 0, kClassNameSize);
    std::memcpy(r.name, name.data(), std::min(name.size(), kClassNameSize));
}

// Seeks to 0 itself, so the caller's position does not matter.
bool ReadHeader(std::FILE* file, SampleFileHeader& header) {
    std::uint8_t bytes[kSampleHeaderSize];
    if (fseeko(file, 0, SEEK_SET) != 0 || !ReadExactly(file, bytes, sizeof bytes)) return false;
    header = DecodeHeader(bytes);
    return true;
}

bool ReadClassRecord(std::FILE* file, SampleClassRecord& record) {
    std::uint8_t bytes[kClassRecordSize];
    if (!ReadExactly(file, bytes, sizeof bytes)) return false;
    record = DecodeClassRecord(bytes);
    return true;
}

bool ReadSample(std::FILE* file, SampleRecord& sample, std::uint16_t bands) {
    std::vector<std::uint8_t> bytes(SampleRecordSize(bands));
    if (!ReadExactly(file, bytes.data(), bytes.size())) return false;
    DecodeSample(bytes.data(), bands, sample);
    return true;
}

// stat refuses folders, devices, pipes and missing paths before fopen is tried; an empty path is
// refused without a stat call.
std::FILE* OpenRegularFile(const std::string& path, const char* mode) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return std::fopen(path.c_str(), mode);
}

// Restores the caller's position after measuring; a failed seek or a negative ftello gives 0.
std::uint64_t StreamSize(std::FILE* file) {
    const off_t here = ftello(file);
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size < 0 ? 0 : std::uint64_t(size);
}

// On a file too short for the header this gives 0, which CheckSampleFile reports as a band count
// of 0.
std::uint16_t ReadBandCount(std::FILE* file) {
    std::uint8_t bytes[2];
    if (fseeko(file, kBandCountOffset, SEEK_SET) != 0 || !ReadExactly(file, bytes, 2)) return 0;
    return GetU16(bytes);
}

// The next offset comes from the record's pixel count, not from what visit read. With 3 bands and
// 10 pixels, an area is 69 + 140 + 1 = 210 bytes, so the next area starts at 40 + 210 = 250.
bool WalkSampleAreas(std::FILE* file, std::uint16_t bands, const AreaVisitor& visit) {
    std::uint64_t offset = kSampleHeaderSize;
    std::uint8_t bytes[kClassRecordSize];
    for (;;) {
        if (fseeko(file, off_t(offset), SEEK_SET) != 0) return true;
        // Reading the marker on its own lets a byte other than "P" end the walk before the other
        // 68 bytes are needed.
        if (!ReadExactly(file, bytes, 1) || bytes[0] != kAreaMarker) return true;
        if (!ReadExactly(file, bytes + 1, kClassRecordSize - 1)) return true;
        SampleArea area{offset, DecodeClassRecord(bytes)};
        if (!visit(area)) return false;
        offset += AreaSize(area.record.pixelCount, bands);
    }
}

// At most 4096 records are buffered, so memory stays bounded for large n; n = 0 reads nothing and
// returns true. values is reused on every call, so take must copy anything it keeps.
bool ReadSamples(std::FILE* file, std::uint16_t bands, std::uint32_t n,
                 const std::function<void(std::uint32_t, std::uint32_t, const std::uint16_t*)>& take) {
    const std::size_t recordSize = std::size_t(SampleRecordSize(bands));
    constexpr std::uint32_t kChunk = 4096;  // records read at a time
    std::vector<std::uint8_t> chunk(recordSize * std::min(n, kChunk));
    std::vector<std::uint16_t> values(bands);
    SampleRecord s{0, 0, values.data()};
    for (std::uint32_t done = 0; done < n;) {
        // For n = 10000 the chunks are 4096, 4096 and 1808 records.
        const std::uint32_t count = std::min(n - done, kChunk);
        if (!ReadExactly(file, chunk.data(), recordSize * count)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            DecodeSample(chunk.data() + std::size_t(i) * recordSize, bands, s);
            take(s.column, s.row, values.data());
        }
        done += count;
    }
    return true;
}

std::string CheckSampleFile(std::FILE* file) {
    const std::uint64_t size = StreamSize(file);
    // A file of exactly 40 bytes passes here: a header with no areas.
    if (size < kSampleHeaderSize) return "Sample file is incomplete";
    // Its first area, when it has one, begins with its marker; an image or a text
    // file read as a header would otherwise be told only by the band count it seems to hold.
    if (size > kSampleHeaderSize) {
        std::uint8_t marker = 0;
        if (fseeko(file, off_t(kSampleHeaderSize), SEEK_SET) != 0 || !ReadExactly(file, &marker, 1) ||
            marker != kAreaMarker) {
            std::rewind(file);
            return "File is not a sample file";
        }
    }
    const std::uint16_t bands = ReadBandCount(file);
    // Checked before the walk, because each area's size depends on the band count.
    if (bands < 1 || bands > kMaxSampleBands)
        return "Sample file has " + std::to_string(bands) + " bands: 1 to 255 are allowed";
    std::string problem;
    WalkSampleAreas(file, bands, [&](const SampleArea& area) {
        const std::uint16_t value = area.record.value;
        if (value < kMinClassValue || value > kMaxClassValue) {
            problem = "Sample file has class value " + std::to_string(value) + ": 1 to 254 are allowed";
            return false;
        }
        // The last area may lack its "E"; its pixel records must all be there.
        if (area.offset + AreaSize(area.record.pixelCount, bands) - 1 > size) {
            problem = "Sample file is incomplete";
            return false;
        }
        return true;
    });
    std::rewind(file);
    return problem;
}

}  // namespace classifier
