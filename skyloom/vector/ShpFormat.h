#pragma once
// The shapefile's byte layouts as pure functions over buffers: the 100-byte index
// header, the index entries and one record's content. The reader only finds bytes.
#include "skyloom/vector/ShapeRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace shp {

constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kIndexEntryBytes = 8;
constexpr std::size_t kRecordHeaderBytes = 8;
constexpr std::int64_t kMaxRecords = 256000000;

struct IndexHeader {
    std::int64_t recordCount = 0;  // may be negative for a lying length field
    int shapeType = 0;
    double minBound[4] = {0, 0, 0, 0};  // x, y, z, m
    double maxBound[4] = {0, 0, 0, 0};
};

// Counts outside 0 .. kMaxRecords mark a corrupt index.
inline bool RecordCountValid(std::int64_t count) { return count >= 0 && count <= kMaxRecords; }

// Parses the first 100 bytes of an index (".shx") file.
IndexHeader ParseIndexHeader(const unsigned char* bytes);

// One index entry, converted from 16-bit words to bytes.
struct IndexEntry {
    std::int64_t offset = 0;  // of the 8-byte record header in the main file
    std::int64_t size = 0;    // of the content, without the record header
};
IndexEntry ParseIndexEntry(const unsigned char* bytes);

// The record held in `content` (its first `length` bytes), or null when its counts,
// part starts or blocks do not fit the content. Unknown codes give a record with
// only its type and id.
std::unique_ptr<ShapeRecord> ParseRecord(const unsigned char* content, std::size_t length, int id);

}  // namespace shp
