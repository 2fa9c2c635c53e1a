#pragma once
// The sample (signature) file: a 40-byte header, then sample areas, each a 69-byte
// class record beginning with "P", its pixel records and the byte "E". Numbers are
// little-endian; records move field by field, never as a block.
//
// The byte forms below are pure functions; the walk and the check read an open
// stream with 64-bit offsets. The classifier's CSampleFile and the read-only reader
// of the accuracy and separability programs both build on them.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct SampleFileHeader {
    double xOrigin = 0.0;  // map X of the scene's tie point
    double yOrigin = 0.0;
    std::uint16_t bands = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
};

struct SampleClassRecord {
    std::uint8_t marker = 'P';
    std::uint32_t pixelCount = 0;
    std::uint32_t columnMin = 0;
    std::uint32_t rowMin = 0;
    std::uint32_t columnMax = 0;
    std::uint32_t rowMax = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t value = 0;  // class value, 1..254
    std::uint16_t sampleNumber = 0;
    char name[22] = {};       // zero-padded; 22 characters have no terminator
    std::uint16_t threshold = 0;
    std::uint16_t reserved16 = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t reserved3 = 0;
};

struct SampleRecord {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    std::uint16_t* values = nullptr;  // the caller's array, one value per band
};

namespace classifier {

inline constexpr std::size_t kSampleHeaderSize = 40;
inline constexpr std::size_t kClassRecordSize = 69;
inline constexpr std::size_t kClassNameSize = 22;
inline constexpr std::uint8_t kAreaMarker = 'P';
inline constexpr std::uint8_t kAreaEnd = 'E';

// Offsets of the fields that the editing operations overwrite, inside a class record.
inline constexpr std::size_t kRedOffset = 21;
inline constexpr std::size_t kValueOffset = 27;
inline constexpr std::size_t kNameOffset = 31;
inline constexpr std::size_t kThresholdOffset = 53;
// Offset of the band count inside the header.
inline constexpr std::size_t kBandCountOffset = 16;

inline constexpr std::uint16_t kMaxSampleBands = 255;
inline constexpr std::uint16_t kMinClassValue = 1;
inline constexpr std::uint16_t kMaxClassValue = 254;

// Bytes of one pixel record and of a whole area of n pixels.
constexpr std::uint64_t SampleRecordSize(std::uint16_t bands) { return 8u + 2u * std::uint64_t(bands); }
constexpr std::uint64_t AreaSize(std::uint32_t pixels, std::uint16_t bands) {
    return kClassRecordSize + std::uint64_t(pixels) * SampleRecordSize(bands) + 1u;
}

std::array<std::uint8_t, kSampleHeaderSize> EncodeHeader(const SampleFileHeader& header);
SampleFileHeader DecodeHeader(const std::uint8_t* bytes);
std::array<std::uint8_t, kClassRecordSize> EncodeClassRecord(const SampleClassRecord& record);
SampleClassRecord DecodeClassRecord(const std::uint8_t* bytes);
// SampleRecordSize(bands) bytes.
void EncodeSample(const SampleRecord& sample, std::uint16_t bands, std::uint8_t* out);
void DecodeSample(const std::uint8_t* bytes, std::uint16_t bands, SampleRecord& sample);

void PutU16(std::uint8_t* out, std::uint16_t v);
void PutU32(std::uint8_t* out, std::uint32_t v);
std::uint16_t GetU16(const std::uint8_t* in);
std::uint32_t GetU32(const std::uint8_t* in);

// The name as text: up to its first zero byte, at most 22 characters.
std::string ClassName(const SampleClassRecord& record);
// Stores a name zero-padded to 22 bytes (longer names are cut).
void SetClassName(SampleClassRecord& record, const std::string& name);

// Stream reads shared by the sample-file classes. Each takes whole records only: a
// record cut short by the end of the file leaves the caller's record as it was.
bool ReadHeader(std::FILE* file, SampleFileHeader& header);  // from offset 0; leaves the stream at 40
bool ReadClassRecord(std::FILE* file, SampleClassRecord& record);
bool ReadSample(std::FILE* file, SampleRecord& sample, std::uint16_t bands);

// A regular file (no folder, device or pipe) opened with the given mode; null otherwise.
std::FILE* OpenRegularFile(const std::string& path, const char* mode);

// One area as a walk meets it.
struct SampleArea {
    std::uint64_t offset = 0;  // of its class record
    SampleClassRecord record;
};

// Reads the areas of a stream from offset 40 in file order. Before each call of
// visit the stream stands at the area's first pixel record; afterwards the walk goes
// on after the area's "E", whatever visit read. The walk ends at the end of the file,
// at a byte other than "P" in record position, at a record cut short, or when visit
// returns false. Returns false only when visit stopped it.
using AreaVisitor = std::function<bool(const SampleArea& area)>;
bool WalkSampleAreas(std::FILE* file, std::uint16_t bands, const AreaVisitor& visit);

// Reads n pixel records at the stream's position; false when the file ends first.
bool ReadSamples(std::FILE* file, std::uint16_t bands, std::uint32_t n,
                 const std::function<void(std::uint32_t column, std::uint32_t row, const std::uint16_t* values)>& take);

// What is wrong with a sample file, or an empty text when it can be used: a header,
// "P" where an area follows it (else it is no sample file at all), 1 to 255 bands,
// class values 1 to 254, and every area's pixel records inside the file (the last
// area's "E" may be missing).
std::string CheckSampleFile(std::FILE* file);

// The band count of the header, 0 when the file is shorter than a header.
std::uint16_t ReadBandCount(std::FILE* file);
std::uint64_t StreamSize(std::FILE* file);

}  // namespace classifier
