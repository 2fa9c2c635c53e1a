/*
 * Encodes and decodes the GCP list in the framework's binary archive layout and formats its text
 * copy. Writing emits a count and, before each record, either the class entry (first record) or a
 * 16-bit reference to load-table index 1. Each record is five little-endian 32-bit fields.
 * ArchiveReader mirrors the archive's load table in `entries`: index 0 is null, and each class
 * entry or record read appends one. A tag is accepted only when it names our class's index.
 * Records collect in a local vector and replace the caller's list only after all are read.
 */
#include "tessmark/core/GcpData.h"

#include "raster/core/CFormat.h"
#include "tessmark/core/TessmarkConstants.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string_view>

namespace tessmark {
namespace {

// Tags of the framework's archive.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
// The high bit of a 16-bit tag marks a class reference.
constexpr std::uint16_t kClassTag = 0x8000;
// This 16-bit value means a 32-bit tag follows.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
// In the 32-bit form the class bit is the top bit; Tag widens 16-bit tags to this form.
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// The longest class name the archive accepts.
constexpr std::uint16_t kMaxClassName = 63;

void PutU16(std::ostream& out, std::uint16_t v) {
    // Low byte first, matching In::U16.
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.write(b, 2);
}

void PutI32(std::ostream& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // The bit pattern of the signed value is written, so -1 becomes four 0xFF bytes.
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    out.write(b, 4);
}

void PutRecord(std::ostream& out, const CGcpData& g) {
    // The field order must match ArchiveReader::Record. Flags and m_error are not stored.
    PutI32(out, g.m_id);
    PutI32(out, g.m_reference.x);
    PutI32(out, g.m_reference.y);
    PutI32(out, g.m_uncorrected.x);
    PutI32(out, g.m_uncorrected.y);
}

// Little-endian reads that fail once the data ends.
class In {
public:
    explicit In(std::istream& in) : m_in(in) {}
    bool Bytes(void* out, std::size_t n) {
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        // A short read returns false and sets the stream's failbit, so later reads fail too.
        return static_cast<std::size_t>(m_in.gcount()) == n;
    }
    bool U16(std::uint16_t& v) {
        unsigned char b[2];
        if (!Bytes(b, 2)) return false;
        // Bytes 0x34 0x12 give 0x1234.
        v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(std::uint32_t& v) {
        unsigned char b[4];
        if (!Bytes(b, 4)) return false;
        v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
            (std::uint32_t(b[3]) << 24);
        return true;
    }
    bool I32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!U32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }

private:
    std::istream& m_in;
};

// What each index of the archive's load table stands for; index 0 is the null object.
enum class Entry { Null, OurClass, Object };

struct ArchiveReader {
    In in;
    // Index 0 is taken up front, so the first class entry lands at index 1, as WriteGcpArchive's
    // `kClassTag | 1` assumes.
    std::vector<Entry> entries{Entry::Null};

    // The count is 16 bits; 0xFFFF escapes to 32 bits, and 0xFFFFFFFF escapes to a 64-bit value
    // read low half first. For example, 5 reads as 05 00, and 70000 as FF FF followed by 70000 in
    // four bytes.
    GcpArchiveError Count(std::uint64_t& n) {
        std::uint16_t w = 0;
        if (!in.U16(w)) return GcpArchiveError::PastEnd;
        if (w != 0xFFFF) return n = w, GcpArchiveError::None;
        std::uint32_t d = 0;
        if (!in.U32(d)) return GcpArchiveError::PastEnd;
        if (d != 0xFFFFFFFFu) return n = d, GcpArchiveError::None;
        std::uint32_t lo = 0, hi = 0;
        if (!in.U32(lo) || !in.U32(hi)) return GcpArchiveError::PastEnd;
        n = (std::uint64_t(hi) << 32) | lo;
        return GcpArchiveError::None;
    }

    // The class entry written before a record's first use of the class.
    GcpArchiveError NewClass() {
        std::uint16_t schema = 0, length = 0;
        if (!in.U16(schema) || !in.U16(length)) return GcpArchiveError::PastEnd;
        // One byte larger than the longest name, so the length check below keeps the read inside
        // the buffer.
        char name[kMaxClassName + 1] = {};
        // An overlong or truncated name counts as an unexpected object, not as the end of the
        // data.
        if (length > kMaxClassName || !in.Bytes(name, length)) return GcpArchiveError::UnexpectedObject;
        if (std::string_view(name, length) != kGcpClassName) return GcpArchiveError::UnexpectedObject;
        // The schema is checked only after the name matches, so another class is reported as an
        // unexpected object whatever its schema.
        if (schema != kGcpSchema) return GcpArchiveError::IncorrectSchema;
        entries.push_back(Entry::OurClass);
        return GcpArchiveError::None;
    }

    // The tag before a record: a new class or a reference to ours. A null object or
    // a second reference to a record already read is no record of this list.
    GcpArchiveError Tag() {
        std::uint16_t w = 0;
        if (!in.U16(w)) return GcpArchiveError::PastEnd;
        if (w == kNewClassTag) return NewClass();
        std::uint32_t tag = 0;
        if (w == kBigObjectTag) {
            if (!in.U32(tag)) return GcpArchiveError::PastEnd;
        } else {
            // The class bit moves to the top of 32 bits: 0x8001 becomes 0x80000001, which is index
            // 1.
            tag = (std::uint32_t(w & kClassTag) << 16) | (w & ~kClassTag);
        }
        // A tag without the class bit refers to an object, including the null object 0, and is
        // rejected.
        if (!(tag & kBigClassTag)) return GcpArchiveError::UnexpectedObject;
        const std::uint32_t index = tag & ~kBigClassTag;
        if (index >= entries.size() || entries[index] != Entry::OurClass) return GcpArchiveError::UnexpectedObject;
        return GcpArchiveError::None;
    }

    GcpArchiveError Record(CGcpData& g) {
        if (const auto e = Tag(); e != GcpArchiveError::None) return e;
        if (!in.I32(g.m_id) || !in.I32(g.m_reference.x) || !in.I32(g.m_reference.y) ||
            !in.I32(g.m_uncorrected.x) || !in.I32(g.m_uncorrected.y))
            return GcpArchiveError::PastEnd;
        // Each record takes a load-table index of its own, keeping later indices in step with the
        // writer's numbering.
        entries.push_back(Entry::Object);
        return GcpArchiveError::None;
    }
};

std::string Replace1(const char* text, const std::string& path) {
    std::string s = text;
    // Only the first "%1" is replaced.
    if (const auto at = s.find("%1"); at != std::string::npos) s.replace(at, 2, path);
    return s;
}

}  // namespace

void WriteGcpArchive(std::ostream& out, const std::vector<CGcpData>& list) {
    // 0xFFFF itself cannot be written as a 16-bit count, because the reader takes it as the
    // escape.
    if (list.size() < 0xFFFF) {
        PutU16(out, static_cast<std::uint16_t>(list.size()));
    } else {
        PutU16(out, 0xFFFF);
        PutI32(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(list.size())));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The first record carries the class entry: schema, name length and the name without its
        // terminator.
        if (i == 0) {
            PutU16(out, kNewClassTag);
            PutU16(out, kGcpSchema);
            PutU16(out, static_cast<std::uint16_t>(std::strlen(kGcpClassName)));
            out.write(kGcpClassName, static_cast<std::streamsize>(std::strlen(kGcpClassName)));
        } else {
            PutU16(out, kClassTag | 1);  // the class took index 1
        }
        PutRecord(out, list[i]);
    }
}

std::string EncodeGcpArchive(const std::vector<CGcpData>& list) {
    std::ostringstream out;
    WriteGcpArchive(out, list);
    return out.str();
}

GcpArchiveError ReadGcpArchive(std::istream& in, std::vector<CGcpData>& list) {
    ArchiveReader reader{In(in)};
    std::uint64_t count = 0;
    if (const auto e = reader.Count(count); e != GcpArchiveError::None) return e;
    // Records are added as they are read, so a count the data cannot hold ends
    // with the data instead of reserving memory for it.
    std::vector<CGcpData> read;
    // The count comes from the file; the loop ends at the first record that fails to read.
    for (std::uint64_t i = 0; i < count; ++i) {
        CGcpData g;
        if (const auto e = reader.Record(g); e != GcpArchiveError::None) return e;
        read.push_back(g);
    }
    // Only a fully read archive replaces the list.
    list = std::move(read);
    return GcpArchiveError::None;
}

GcpArchiveError DecodeGcpArchive(const std::string& bytes, std::vector<CGcpData>& list) {
    std::istringstream in(bytes);
    return ReadGcpArchive(in, list);
}

std::string GcpArchiveMessage(GcpArchiveError error, const std::string& path) {
    switch (error) {
    case GcpArchiveError::UnexpectedObject: return Replace1(msg::kArchiveUnexpected, path);
    case GcpArchiveError::IncorrectSchema: return Replace1(msg::kArchiveSchema, path);
    case GcpArchiveError::PastEnd: return Replace1(msg::kArchivePastEnd, path);
    // None gives an empty string, which LoadGcpData reads as a readable file.
    default: return {};
    }
}

std::string FormatGcpText(const std::string& uncorrectedPath, const std::string& correctedPath,
                          const std::vector<CGcpData>& list) {
    // The path lines were written through a text stream that turned their own
    // "\r\n" into "\r\r\n"; readers of the copy expect exactly those bytes.
    std::string text = uncorrectedPath + "\r\r\n" + correctedPath + "\r\r\n";
    // Like the archive, each line leaves out the flags and the fit error.
    for (const CGcpData& g : list)
        text += raster::CFormat("%d    %3d    %3d    %3d    %3d \r\n", {g.m_id, g.m_reference.x, g.m_reference.y,
                                                                       g.m_uncorrected.x, g.m_uncorrected.y});
    return text;
}

}  // namespace tessmark
