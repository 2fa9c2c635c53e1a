#include "HdfStructure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace oceancolour {

namespace {

constexpr std::uint32_t kMagic = 0x0e031301;
constexpr std::uint16_t kTagNull = 1;
constexpr std::uint16_t kTagVdataHeader = 1962;
constexpr std::uint16_t kTagVdataRecords = 1963;
// A special element's tag: the base tag with this bit; its first field says how it is kept.
constexpr std::uint16_t kSpecialBit = 0x4000;
constexpr std::int32_t kSpecialLinked = 1;
constexpr std::int32_t kSpecialExternal = 2;
// User tags carry the top bit; only the others are special by the bit above.
constexpr std::uint16_t kUserTagBit = 0x8000;
// A special header: its kind, then (linked blocks) the element's length, the length of
// a block, the blocks of each block table and the first table's ref; or (external)
// the element's length, its offset in the other file and the length of that file's name.
constexpr std::int64_t kLinkedHeadBytes = 16;
constexpr std::int64_t kExternalHeadBytes = 14;
constexpr std::uint16_t kTagVgroup = 1965;
constexpr std::uint16_t kTagNumberType = 106;
constexpr std::uint16_t kTagDimensions = 701;
constexpr std::uint16_t kTagDataGroup = 720;
constexpr std::uint16_t kTagOldDataGroup = 700;
// The most dimensions a dataset has.
constexpr std::int32_t kMaxRank = 32;
constexpr std::int64_t kBlockHeadBytes = 6;
constexpr std::int64_t kDescriptorBytes = 12;
// Vgroup and vdata headers end with their version and "more" fields and one spare
// byte; the library reads the version there before anything else.
constexpr std::int64_t kHeaderTail = 5;
// The newest header layout; older ones hold a subset of it.
constexpr int kNewestVersion = 4;
// Versions up to this one store field types in the old codes.
constexpr int kOldTypesVersion = 2;
// Vdata names and classes are copied into arrays of this many characters.
constexpr int kMaxVdataName = 64;
constexpr std::uint32_t kAttributesSet = 1;

struct Descriptor {
    std::uint16_t tag = 0;
    std::uint16_t ref = 0;
    std::int32_t offset = 0;
    std::int32_t length = 0;
};

// Big-endian fields of one header, never read past its end.
class Fields {
public:
    Fields(const std::vector<std::uint8_t>& bytes, std::int64_t end) : m_bytes(bytes), m_end(end) {}
    bool Skip(std::int64_t count) {
        if (count < 0 || count > m_end - m_at) return m_ok = false;
        m_at += count;
        return true;
    }
    std::uint32_t Unsigned(int size) {
        std::uint32_t value = 0;
        if (!Skip(size)) return 0;
        for (std::int64_t k = m_at - size; k < m_at; ++k) value = (value << 8) | m_bytes[std::size_t(k)];
        return value;
    }
    std::string Text(std::int64_t length) {
        if (!Skip(length)) return {};
        return std::string(m_bytes.begin() + (m_at - length), m_bytes.begin() + m_at);
    }
    std::int32_t Int16() { return std::int16_t(Unsigned(2)); }
    std::int32_t Int32() { return std::int32_t(Unsigned(4)); }
    bool Ok() const { return m_ok; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::int64_t m_end;
    std::int64_t m_at = 0;
    bool m_ok = true;
};

int TypeSize(std::int32_t type, int version) {
    if (version <= kOldTypesVersion) {
        // char, int (read as 16 bits), float, long, byte, short, double
        static const int kOldSizes[] = {1, 2, 4, 4, 1, 2, 8};
        return type >= 1 && type <= 7 ? kOldSizes[type - 1] : 0;
    }
    switch (type) {
    case 3: case 4: case 20: case 21: return 1;    // uchar8, char8, int8, uint8
    case 22: case 23: return 2;                    // int16, uint16
    case 5: case 24: case 25: return 4;            // float32, int32, uint32
    case 6: return 8;                              // float64
    default: return 0;
    }
}

std::string Named(const Descriptor& dd) { return std::to_string(dd.tag) + "/" + std::to_string(dd.ref); }

// The version (0) or "more" (1) field the library reads from a header's tail.
int TailField(const std::vector<std::uint8_t>& header, int field) {
    const std::size_t at = header.size() - kHeaderTail + std::size_t(2 * field);
    return std::int16_t((header[at] << 8) | header[at + 1]);
}

// A vgroup: its members' tags and refs, name, class, expansion, attributes.
std::string VgroupFault(const std::vector<std::uint8_t>& header) {
    const int version = TailField(header, 0);
    if (version > kNewestVersion) return {};  // not unpacked at all
    Fields f(header, std::int64_t(header.size()) - kHeaderTail);
    // The library steps from member to member by ref alone: two vgroups or vdatas of
    // one ref among the members send it round them for ever.
    const std::int64_t members = f.Unsigned(2);
    if (members * 4 > std::int64_t(header.size())) return "claims more than its " + std::to_string(header.size()) + " bytes hold";
    std::vector<std::uint32_t> tags(static_cast<std::size_t>(members));
    for (std::uint32_t& tag : tags) tag = f.Unsigned(2);
    std::set<std::uint32_t> refs;
    for (std::uint32_t tag : tags) {
        const std::uint32_t ref = f.Unsigned(2);
        if (f.Ok() && (tag == kTagVgroup || tag == kTagVdataHeader) && !refs.insert(ref).second)
            return "lists ref " + std::to_string(ref) + " twice among its members";
    }
    f.Skip(f.Unsigned(2));  // name
    f.Skip(f.Unsigned(2));  // class
    f.Skip(4);              // expansion tag and ref
    if (version == kNewestVersion && (f.Unsigned(4) & kAttributesSet)) {
        const std::int32_t attributes = f.Int32();
        if (attributes < 0) return "claims " + std::to_string(attributes) + " attributes";
        f.Skip(std::int64_t(attributes) * 4);
    }
    return f.Ok() ? std::string() : "claims more than its " + std::to_string(header.size()) + " bytes hold";
}

// What a vdata header claims of its records.
struct VdataRecords {
    std::int64_t count = 0;
    std::int64_t recordSize = 0;  // as stored
    std::int64_t fieldBytes = 0;  // what its fields take: what the library allocates a record
    int fields = 0;
    int firstEmptyField = 0;  // 1-based, 0 for none: the first field of order 0
    std::string name;
};

// A vdata: its record layout, field names, name, class, repeated version, attributes;
// `records` gets what a sound one claims of its records.
std::string ParseVdata(const std::vector<std::uint8_t>& header, VdataRecords& records) {
    const int version = TailField(header, 0);
    if (version > kNewestVersion) return {};
    const std::string overrun = "claims more than its " + std::to_string(header.size()) + " bytes hold";
    Fields f(header, std::int64_t(header.size()) - kHeaderTail);
    f.Skip(2);  // interlace
    records.count = f.Int32();
    if (records.count < 0) return "claims fewer than no records";
    const std::uint32_t recordSize = f.Unsigned(2);
    records.recordSize = recordSize;
    const std::int32_t count = f.Int16();
    if (count < 0) return "claims " + std::to_string(count) + " fields";
    // The four lists come one after the other: all types, all sizes, all offsets, all orders.
    const std::size_t n = std::size_t(count);
    records.fields = count;
    std::vector<std::int32_t> lists(4 * n);
    for (std::int32_t& value : lists) value = std::int32_t(f.Unsigned(2));
    if (!f.Ok()) return overrun;
    std::uint32_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string field = "field " + std::to_string(k + 1);
        const std::int32_t type = std::int16_t(lists[k]), bytes = lists[n + k], offset = lists[2 * n + k],
                           order = lists[3 * n + k];
        const int size = TypeSize(type, version);
        if (size == 0) return field + " has the unknown number type " + std::to_string(type);
        records.fieldBytes += std::int64_t(order) * size;
        if (order == 0 && records.firstEmptyField == 0) records.firstEmptyField = int(k + 1);
        if (version > kOldTypesVersion && (bytes != order * size || std::uint32_t(offset) != at))
            return field + " does not fit its type, order and place";
        at += std::uint32_t(bytes);
        const std::int32_t nameLength = f.Int16();
        if (nameLength < 0) return field + " has a name shorter than nothing";
        f.Skip(nameLength);
    }
    if (version > kOldTypesVersion && at != recordSize)
        return "its records are " + std::to_string(recordSize) + " bytes, its fields " + std::to_string(at);
    for (const char* what : {"name", "class"}) {
        const std::int32_t length = f.Int16();
        if (f.Ok() && (length < 0 || length > kMaxVdataName))
            return std::string("its ") + what + " is " + std::to_string(length) + " characters long";
        std::string text = f.Text(length);
        if (std::string_view(what) == "name") records.name = std::move(text);
    }
    f.Skip(4);  // expansion tag and ref
    const std::int32_t versionAgain = f.Int16();
    const std::int32_t more = f.Int16();
    if (!f.Ok()) return overrun;
    if (versionAgain != version || more != TailField(header, 1)) return "its two version fields differ";
    if (version == kNewestVersion && (f.Unsigned(4) & kAttributesSet)) {
        const std::int32_t attributes = f.Int32();
        if (attributes < 0) return "claims " + std::to_string(attributes) + " attributes";
        f.Skip(std::int64_t(attributes) * 8);
    }
    return f.Ok() ? std::string() : overrun;
}

std::string VdataFault(const std::vector<std::uint8_t>& header) {
    VdataRecords records;
    return ParseVdata(header, records);
}

// Where a vdata's records lie: a plain element of `bytes`, or (bytes < 0) kept in
// another file; records in linked blocks or compressed are bounded by the file alone.
struct RecordRoom {
    std::int64_t bytes = 0;
    bool element = true;
};

// The library allocates all the records an attribute vdata claims, at the size its
// fields take, before it reads one: 2^31 - 1 records of a 4-byte field cost it 8 GB
// whatever record size the header gives. And one attribute vdata whose records cannot
// be read loses the file every attribute, as does one without fields (even without
// records) or whose records take no bytes (fields of order 0).
std::string RecordsFault(const std::vector<std::uint8_t>& header, const RecordRoom& room) {
    VdataRecords r;
    if (TailField(header, 0) > kNewestVersion || !ParseVdata(header, r).empty()) return {};
    const std::string named = "(\"" + r.name + "\")";
    if (r.fields == 0) return named + " has no fields";
    if (r.count > 0 && r.fieldBytes == 0)
        return named + " claims " + std::to_string(r.count) + (r.count == 1 ? " record" : " records") +
               " of no bytes: field " + std::to_string(r.firstEmptyField) + " has an order of 0";
    if (room.bytes < 0) return {};
    const std::int64_t recordBytes = std::max(r.recordSize, r.fieldBytes);
    if (recordBytes == 0 || r.count <= room.bytes / recordBytes) return {};
    std::string size = std::to_string(recordBytes) + " bytes";
    if (r.recordSize != r.fieldBytes)
        size = std::to_string(r.fieldBytes) + " bytes by its fields (" + std::to_string(r.recordSize) +
               " by its record size)";
    return named + " claims " + std::to_string(r.count) + " records of " + size + ", more than " +
           (room.element ? "the " + std::to_string(room.bytes) + " bytes of records the file holds for it"
                         : "the file (" + std::to_string(room.bytes) + " bytes) holds");
}

// A number type: version, type, width and class, one byte each, read into four bytes.
std::string NumberTypeFault(const std::vector<std::uint8_t>& element) {
    return element.size() == 4 ? std::string() : "is " + std::to_string(element.size()) + " bytes long, not 4";
}

// A dimension record: rank, the sizes, the data's number type, each scale's number type.
std::string DimensionsFault(const std::vector<std::uint8_t>& element) {
    Fields f(element, std::int64_t(element.size()));
    const std::int32_t rank = f.Int16();
    if (rank < 1 || rank > kMaxRank) return "claims a rank of " + std::to_string(rank);
    if (std::int64_t(element.size()) < 6 + 8 * rank)
        return "is " + std::to_string(element.size()) + " bytes long, too short for rank " + std::to_string(rank);
    return {};
}

// A data group: tag and ref pairs, each tag once (the library frees what a second one
// replaces twice over).
std::string DataGroupFault(const std::vector<std::uint8_t>& element) {
    if (element.size() % 4 != 0) return "is " + std::to_string(element.size()) + " bytes long, no whole list";
    Fields f(element, std::int64_t(element.size()));
    std::set<std::uint32_t> tags;
    for (std::size_t k = 0; k < element.size() / 4; ++k) {
        const std::uint32_t tag = f.Unsigned(2);
        f.Skip(2);
        if (!tags.insert(tag).second) return "lists tag " + std::to_string(tag) + " twice";
    }
    return {};
}

struct Kind {
    std::uint16_t tag;
    const char* name;
    std::int32_t leastBytes;
    std::string (*fault)(const std::vector<std::uint8_t>&);
};

const Kind kKinds[] = {
    {kTagVgroup, "vgroup", std::int32_t(kHeaderTail), VgroupFault},
    {kTagVdataHeader, "vdata header", std::int32_t(kHeaderTail), VdataFault},
    {kTagNumberType, "number type", 0, NumberTypeFault},
    {kTagDimensions, "dimension record", 2, DimensionsFault},
    {kTagDataGroup, "data group", 0, DataGroupFault},
    {kTagOldDataGroup, "data group", 0, DataGroupFault},
};

bool ReadAt(int fd, std::int64_t offset, std::int64_t size, std::vector<std::uint8_t>& bytes) {
    bytes.resize(std::size_t(size));
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, std::size_t(size - done), off_t(offset + done));
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

// Where each vdata's records lie, by its ref; a vdata without a records element has none.
std::map<std::uint16_t, RecordRoom> RecordRooms(int fd, const std::vector<Descriptor>& descriptors,
                                                std::int64_t fileBytes) {
    std::map<std::uint16_t, RecordRoom> rooms;
    std::vector<std::uint8_t> bytes;
    for (const Descriptor& dd : descriptors) {
        if (dd.tag == kTagVdataRecords) {
            rooms[dd.ref] = {std::max(dd.length, 0), true};
        } else if (dd.tag == (kTagVdataRecords | kSpecialBit)) {
            const bool external = dd.offset >= 0 && dd.length >= 2 && ReadAt(fd, dd.offset, 2, bytes) &&
                                  Fields(bytes, 2).Int16() == kSpecialExternal;
            rooms[dd.ref] = {external ? -1 : fileBytes, false};
        }
    }
    return rooms;
}

// The header of a special element, which the library reads, and sizes buffers by, as
// soon as anything opens the element: a block table of 2^31 - 1 blocks cost it 4 GB, the
// name of an external file as long again 2 GB.
std::string SpecialFault(int fd, const Descriptor& dd, std::int64_t fileBytes) {
    std::vector<std::uint8_t> bytes;
    const std::int64_t read = std::min<std::int64_t>(dd.length, kLinkedHeadBytes);
    if (read < 2 || !ReadAt(fd, dd.offset, read, bytes)) return {};
    Fields f(bytes, read);
    const std::int32_t kind = f.Int16();
    if (kind != kSpecialLinked && kind != kSpecialExternal) return {};
    const bool linked = kind == kSpecialLinked;
    const std::string named = std::string(linked ? "linked-block" : "external") + " element " + Named(dd);
    if (dd.length < (linked ? kLinkedHeadBytes : kExternalHeadBytes))
        return named + " is " + std::to_string(dd.length) + " bytes long, too short for its header";
    f.Skip(8);
    const std::int32_t claim = f.Int32();
    if (linked && (claim < 1 || 2 + 2 * std::int64_t(claim) > fileBytes))
        return named + " claims " + std::to_string(claim) + " blocks to a block table, more than the file (" +
               std::to_string(fileBytes) + " bytes) holds";
    if (!linked && (claim < 0 || claim > dd.length - kExternalHeadBytes))
        return named + " claims a file name of " + std::to_string(claim) + " characters, more than its " +
               std::to_string(dd.length) + " bytes hold";
    return {};
}

class FileCloser {
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() {
        if (m_fd >= 0) ::close(m_fd);
    }

private:
    int m_fd;
};

}  // namespace

HdfStructureCheck CheckHdfStructure(const std::string& path) {
    HdfStructureCheck check;
    // Non-blocking: a named pipe must not hold the program on opening; it is no file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return check;
    FileCloser closer(fd);
    struct stat st {};
    std::vector<std::uint8_t> bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 4 || !ReadAt(fd, 0, 4, bytes)) return check;
    if (((std::uint32_t(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]) != kMagic) return check;
    check.hdf = true;
    const std::int64_t fileBytes = st.st_size;
    const auto damaged = [&](const std::string& fault) {
        check.fault = fault;
        return check;
    };

    // The descriptor blocks: each names the next, the last names none.
    std::vector<Descriptor> descriptors;
    std::set<std::int64_t> blocks;
    for (std::int64_t block = 4; block != 0;) {
        if (block < 4 || block > fileBytes - kBlockHeadBytes)
            return damaged("its descriptor block at byte " + std::to_string(block) + " lies past the end of the file (" +
                           std::to_string(fileBytes) + " bytes)");
        if (!blocks.insert(block).second) return damaged("its descriptor blocks lead round in a circle");
        if (!ReadAt(fd, block, kBlockHeadBytes, bytes)) return check;
        Fields head(bytes, kBlockHeadBytes);
        const std::int32_t count = head.Int16();
        const std::int64_t next = head.Int32();
        if (count < 0 || block + kBlockHeadBytes + count * kDescriptorBytes > fileBytes)
            return damaged("its descriptor block at byte " + std::to_string(block) + " claims " +
                           std::to_string(count) + " descriptors, more than the file (" + std::to_string(fileBytes) +
                           " bytes) holds");
        if (!ReadAt(fd, block + kBlockHeadBytes, count * kDescriptorBytes, bytes)) return check;
        Fields list(bytes, count * kDescriptorBytes);
        for (std::int32_t k = 0; k < count; ++k) {
            Descriptor dd;
            dd.tag = std::uint16_t(list.Unsigned(2));
            dd.ref = std::uint16_t(list.Unsigned(2));
            dd.offset = list.Int32();
            dd.length = list.Int32();
            if (dd.tag != kTagNull) descriptors.push_back(dd);
        }
        block = next;
    }

    const std::map<std::uint16_t, RecordRoom> rooms = RecordRooms(fd, descriptors, fileBytes);
    for (const Descriptor& dd : descriptors) {
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (k.tag == dd.tag) kind = &k;
        // An element made but never written (a vdata without records) lies nowhere.
        if (dd.offset == -1 && dd.length == -1 && !kind) continue;
        if (dd.offset < 0 || dd.length < 0 || std::int64_t(dd.offset) + dd.length > fileBytes)
            return damaged("its element " + Named(dd) + " (" + std::to_string(dd.length) + " bytes at byte " +
                           std::to_string(dd.offset) + ") runs past the end of the file (" +
                           std::to_string(fileBytes) + " bytes)");
        if ((dd.tag & kSpecialBit) && !(dd.tag & kUserTagBit))
            if (const std::string fault = SpecialFault(fd, dd, fileBytes); !fault.empty())
                return damaged("its " + fault);
        if (!kind) continue;  // what special elements hold beyond their headers is read by the library
        if (dd.length < kind->leastBytes)
            return damaged("its " + std::string(kind->name) + " " + Named(dd) + " is " + std::to_string(dd.length) +
                           " bytes long");
        if (!ReadAt(fd, dd.offset, dd.length, bytes)) return check;
        std::string fault = kind->fault(bytes);
        if (fault.empty() && dd.tag == kTagVdataHeader) {
            const auto room = rooms.find(dd.ref);
            fault = RecordsFault(bytes, room == rooms.end() ? RecordRoom() : room->second);
        }
        if (!fault.empty()) return damaged("its " + std::string(kind->name) + " " + Named(dd) + " " + fault);
    }
    return check;
}

}  // namespace oceancolour
