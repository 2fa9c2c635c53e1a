// The container check run before the HDF4 library sees a file: a sound product
// passes, and each kind of damage that would crash the library or loop it is named.
#include "importers/oceancolour/HdfStructure.h"
#include "importers/oceancolour/OceanProduct.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>
#include <hdf.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace oceancolour;
using sky::testing::TempDir;

// Reads size bytes big-endian. For example, bytes 00 0a with size 2 give 10. A size above 4 shifts
// bits out.
std::uint32_t Get(const std::string& b, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int k = 0; k < size; ++k) value = (value << 8) | std::uint8_t(b[at + std::size_t(k)]);
    return value;
}

// Writes the low byte last, so Put followed by Get of the same size returns value truncated to
// size bytes.
void Put(std::string& b, std::size_t at, int size, std::uint32_t value) {
    for (int k = size - 1; k >= 0; --k, value >>= 8) b[at + std::size_t(k)] = char(value & 0xff);
}

// Where the first element with this tag is described (its descriptor) and stored.
struct Element {
    // Byte position of the element's 12-byte descriptor, which is where spoil functions change its
    // length or offset.
    std::size_t descriptor = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Walks the chain of descriptor blocks from byte 4. Each block holds a 2-byte descriptor count and
// a 4-byte offset of the next block (0 ends the chain), followed by descriptors of tag, ref,
// offset and length (2, 2, 4, 4 bytes). A missing tag is recorded as a test failure, and an
// all-zero Element is returned.
Element Find(const std::string& b, std::uint16_t tag) {
    for (std::size_t block = 4; block != 0; block = Get(b, block + 2, 4)) {
        const std::size_t count = Get(b, block, 2);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t dd = block + 6 + 12 * k;
            if (Get(b, dd, 2) == tag) return {dd, Get(b, dd + 4, 4), Get(b, dd + 8, 4)};
        }
    }
    ADD_FAILURE() << "no element with tag " << tag;
    return {};
}

// These tags appear in the fault messages, for example "its vgroup 1965/".
constexpr std::uint16_t kVdataHeader = 1962;
constexpr std::uint16_t kVdataRecords = 1963;
constexpr std::uint16_t kVgroup = 1965;
constexpr std::uint16_t kNumberType = 106;
constexpr std::uint16_t kDimensions = 701;
constexpr std::uint16_t kDataGroup = 720;

// A vdata found by its name: its header and its records element.
struct Vdata {
    // The ref shared by the header and the records element of one vdata.
    std::uint16_t ref = 0;
    Element header, records;
};

// Scans every descriptor once. Records elements are collected with their refs, and each header is
// parsed to reach its name. The last header with a matching name wins, and its records element is
// paired afterwards by ref, because the two can appear in either order.
Vdata FindVdata(const std::string& b, const std::string& name) {
    Vdata found;
    std::vector<std::pair<std::uint32_t, Element>> all;  // ref and element, of both tags
    for (std::size_t block = 4; block != 0; block = Get(b, block + 2, 4))
        for (std::size_t k = 0; k < Get(b, block, 2); ++k) {
            const std::size_t dd = block + 6 + 12 * k;
            const std::uint32_t tag = Get(b, dd, 2), ref = Get(b, dd + 2, 2);
            const Element e{dd, Get(b, dd + 4, 4), Get(b, dd + 8, 4)};
            if (tag == kVdataRecords) all.emplace_back(ref, e);
            if (tag != kVdataHeader) continue;
            // Field count at +8; four 2-byte lists per field (type, size, offset, order) follow at
            // +10, then each field's length-prefixed name.
            const std::size_t fields = Get(b, e.offset + 8, 2);
            std::size_t at = e.offset + 10 + 8 * fields;
            for (std::size_t f = 0; f < fields; ++f) at += 2 + Get(b, at, 2);
            // After the field names comes the vdata's own name, prefixed by its 2-byte length.
            if (b.substr(at + 2, Get(b, at, 2)) == name) found = {std::uint16_t(ref), e, {}};
        }
    for (const auto& [ref, e] : all)
        if (found.header.length && ref == found.ref) found.records = e;
    // A zero length on either element means the vdata was not found whole.
    if (!found.header.length || !found.records.length) ADD_FAILURE() << "no vdata " << name << " with records";
    return found;
}

// Rewrites a one-field vdata header as written (version 3): its version (in both
// places), record count and size, and its field's type, size and order; or takes its
// field out.
struct VdataEdit {
    // The defaults reproduce the "Path" header as written; the "as written" case applies them and
    // still expects path 10 to be read.
    int version = 3;
    std::uint32_t records = 1, recordSize = 4;
    std::uint16_t type = 24, fieldSize = 4, order = 1;
    bool noField = false;
};

// For one field, the layout is: record count (4 bytes) at +2, record size at +6, field count at
// +8, type at +10, size at +12, and order at +16. The version appears both 5 and 9 bytes before
// the header's end. The two EXPECTs confirm one field and version 3 before anything is changed.
void Rewrite(std::string& b, const Vdata& v, const VdataEdit& e) {
    const std::size_t at = v.header.offset;
    EXPECT_EQ(Get(b, at + 8, 2), 1u);
    EXPECT_EQ(Get(b, at + v.header.length - 5, 2), 3u);
    Put(b, at + 2, 4, e.records);
    Put(b, at + 6, 2, e.recordSize);
    Put(b, at + 10, 2, e.type);
    Put(b, at + 12, 2, e.fieldSize);
    Put(b, at + 16, 2, e.order);
    for (std::size_t end : {5u, 9u}) Put(b, at + v.header.length - end, 2, std::uint32_t(e.version));
    if (!e.noField) return;
    // Its four list entries and its name go; the header's descriptor gets the shorter
    // length, and every element after it stays where it is.
    const std::size_t cut = 8 + 2 + Get(b, at + 18, 2);
    Put(b, at + 8, 2, 0);
    b.erase(at + 10, cut);
    // After the erase, the header's end sits cut bytes earlier; this many zeros are inserted
    // there, so the total file size and every later offset stay unchanged.
    b.insert(at + v.header.length - cut, cut, '\0');
    Put(b, v.header.descriptor + 8, 4, std::uint32_t(v.header.length - cut));
}

// A vdata of `writes` times `records` 32-bit values, appended to after it was first
// written: the library keeps its records as linked blocks.
bool WriteAppendedVdata(const std::string& path, int records, int writes) {
    const int32 file = Hopen(path.c_str(), DFACC_CREATE, 0);
    if (file == FAIL) return false;
    Vstart(file);
    std::vector<int32> values(static_cast<std::size_t>(records), 7);
    int32 vdata = VSattach(file, -1, "w");
    const int32 ref = VSQueryref(vdata);
    bool ok = VSfdefine(vdata, "VALUES", DFNT_INT32, 1) != FAIL && VSsetfields(vdata, "VALUES") != FAIL;
    // Each write after the first reattaches by ref and seeks to the end of what is already there.
    // With 100 records and 3 writes, the vdata holds 300 values, stored in linked blocks.
    for (int w = 0; ok && w < writes; ++w) {
        if (w > 0) {
            VSdetach(vdata);
            vdata = VSattach(file, ref, "w");
            ok = VSsetfields(vdata, "VALUES") != FAIL && VSseek(vdata, w * records) != FAIL;
        }
        // The "ok &&" keeps a failed attach, set or seek from being followed by a write.
        ok = ok && VSwrite(vdata, reinterpret_cast<uint8*>(values.data()), records, FULL_INTERLACE) == records;
    }
    VSdetach(vdata);
    Vend(file);
    return Hclose(file) != FAIL && ok;
}

// Gives a vgroup's second vgroup or vdata member the ref of its first.
void ListOneMemberTwice(std::string& b) {
    for (std::size_t block = 4; block != 0; block = Get(b, block + 2, 4))
        for (std::size_t k = 0; k < Get(b, block, 2); ++k) {
            const std::size_t dd = block + 6 + 12 * k;
            if (Get(b, dd, 2) != kVgroup) continue;
            // A vgroup begins with its 2-byte member count, then one 2-byte tag per member, then
            // one 2-byte ref per member.
            const std::size_t at = Get(b, dd + 4, 4), members = Get(b, at, 2);
            std::vector<std::size_t> linked;
            for (std::size_t m = 0; m < members; ++m) {
                const std::uint32_t tag = Get(b, at + 2 + 2 * m, 2);
                if (tag == kVgroup || tag == kVdataHeader) linked.push_back(m);
            }
            if (linked.size() < 2) continue;
            const std::size_t refs = at + 2 + 2 * members;
            Put(b, refs + 2 * linked[1], 2, Get(b, refs + 2 * linked[0], 2));
            return;
        }
    ADD_FAILURE() << "no vgroup of two linked members";
}

// A vdata of `records` 32-bit values kept in `external`, beside the small file at `path`.
bool WriteExternalVdata(const std::string& path, const std::string& external, int records) {
    const int32 file = Hopen(path.c_str(), DFACC_CREATE, 0);
    if (file == FAIL) return false;
    Vstart(file);
    const int32 vdata = VSattach(file, -1, "w");
    std::vector<int32> values(static_cast<std::size_t>(records), 7);
    const bool ok = VSfdefine(vdata, "VALUES", DFNT_INT32, 1) != FAIL && VSsetfields(vdata, "VALUES") != FAIL &&
                    VSwrite(vdata, reinterpret_cast<uint8*>(values.data()), 1, FULL_INTERLACE) == 1 &&
                    VSsetexternalfile(vdata, external.c_str(), 0) != FAIL &&
                    VSwrite(vdata, reinterpret_cast<uint8*>(values.data()), records - 1, FULL_INTERLACE) == records - 1;
    VSdetach(vdata);
    Vend(file);
    return Hclose(file) != FAIL && ok;
}

// Covers a 40 x 60 product, a 3 x 5 product with one Int16 band, and a file whose records live
// elsewhere. All must pass with no fault, while files that are not HDF report hdf false.
TEST(HdfStructure, SoundProductsPassAndOtherFilesAreNoHdf) {
    TempDir dir;
    fixture::OceanRecipe odd = fixture::DefaultOceanRecipe(3, 5);
    odd.Dataset("L_555")->kind = fixture::OceanDataset::Int16;
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), fixture::DefaultOceanRecipe(40, 60)));
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("odd.hdf"), odd));
    // Records in another file are no claim on this one's bytes.
    ASSERT_TRUE(WriteExternalVdata(dir.file("external.hdf"), dir.file("records.bin"), 100000));
    // This confirms the 100000 records really are outside the file, so the check must not weigh
    // them against this file's size.
    ASSERT_LT(sky::testing::readFile(dir.file("external.hdf")).size(), 100000u);
    for (const char* name : {"p.hdf", "odd.hdf", "external.hdf"}) {
        const HdfStructureCheck check = CheckHdfStructure(dir.file(name));
        EXPECT_TRUE(check.hdf) << name;
        EXPECT_EQ(check.fault, "") << name;
    }
    sky::testing::writeFile(dir.file("text.hdf"), "no HDF file at all");
    // Three bytes, too few to be an HDF file.
    sky::testing::writeFile(dir.file("short.hdf"), std::string("\x0e\x03\x13", 3));
    for (const char* name : {"text.hdf", "short.hdf", "missing.hdf"}) EXPECT_FALSE(CheckHdfStructure(dir.file(name)).hdf);
}

// Each case spoils a copy of one sound product. The check must still see an HDF file and name a
// fault beginning with the given text, and COceanProduct must refuse to open it with that same
// fault.
TEST(HdfStructure, DamageThatWouldCrashOrLoopTheLibraryIsNamed) {
    TempDir dir;
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), fixture::DefaultOceanRecipe(3, 5)));
    const std::string sound = sky::testing::readFile(dir.file("p.hdf"));
    const struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        const char* fault;  // the start of what is said
    } cases[] = {
        {"blocks in a circle", [](std::string& b) { Put(b, 6, 4, 4); },
         "its descriptor blocks lead round in a circle"},
        {"next block past the end", [](std::string& b) { Put(b, 6, 4, std::uint32_t(b.size())); },
         "its descriptor block at byte "},
        {"too many descriptors", [](std::string& b) { Put(b, 4, 2, 0x7fff); }, "its descriptor block at byte 4 claims"},
        {"element past the end", [](std::string& b) { Put(b, Find(b, kVdataHeader).descriptor + 8, 4, 1u << 30); },
         "its element 1962/"},
        {"vgroup of 65535 members",
         [](std::string& b) { Put(b, Find(b, kVgroup).offset, 2, 0xffff); }, "its vgroup 1965/"},
        {"vgroup listing one ref twice (the library loops)", ListOneMemberTwice, "its vgroup 1965/"},
        {"vgroup of 3 bytes", [](std::string& b) { Put(b, Find(b, kVgroup).descriptor + 8, 4, 3); }, "its vgroup 1965/"},
        {"dimension record of rank 40", [](std::string& b) { Put(b, Find(b, kDimensions).offset, 2, 40); },
         "its dimension record 701/"},
        {"number type of 8 bytes", [](std::string& b) { Put(b, Find(b, kNumberType).descriptor + 8, 4, 8); },
         "its number type 106/"},
        {"data group listing a tag twice",
         [](std::string& b) {
             const std::size_t at = Find(b, kDataGroup).offset;
             // Copies the group's first tag over the tag of its second entry, 4 bytes on.
             Put(b, at + 4, 2, Get(b, at, 2));
         },
         "its data group 720/"},
        {"vdata of 40000 fields", [](std::string& b) { Put(b, Find(b, kVdataHeader).offset + 8, 2, 40000); },
         "its vdata header 1962/"},
        // The library would allocate 8 GB for them on opening, before reading any.
        {"vdata claiming more records than the file holds",
         [](std::string& b) { Put(b, Find(b, kVdataHeader).offset + 2, 4, 0x7fffffff); },
         "its vdata header 1962/"},
        {"vdata field of an unknown type",
         [](std::string& b) { Put(b, Find(b, kVdataHeader).offset + 10, 2, 99); }, "its vdata header 1962/"},
        {"vdata record size that is not its fields'",
         [](std::string& b) {
             const std::size_t at = Find(b, kVdataHeader).offset + 6;
             // The record size becomes one more than the field sizes add up to.
             Put(b, at, 2, Get(b, at, 2) + 1);
         },
         "its vdata header 1962/"},
        {"vdata name too long for the library",
         [](std::string& b) {
             const Element vh = Find(b, kVdataHeader);
             const std::size_t fields = Get(b, vh.offset + 8, 2);
             std::size_t at = vh.offset + 10 + 8 * fields;
             // Steps past each field's length-prefixed name to reach the vdata name's length,
             // which is then set to 200.
             for (std::size_t k = 0; k < fields; ++k) at += 2 + Get(b, at, 2);
             Put(b, at, 2, 200);
         },
         "its vdata header 1962/"},
    };
    for (const Case& c : cases) {
        std::string bytes = sound;
        c.spoil(bytes);
        const std::string path = dir.file("damaged.hdf");
        sky::testing::writeFile(path, bytes);
        const HdfStructureCheck check = CheckHdfStructure(path);
        EXPECT_TRUE(check.hdf) << c.what;
        // rfind(prefix, 0) == 0 holds only when the fault starts with prefix.
        EXPECT_EQ(check.fault.rfind(c.fault, 0), 0u) << c.what << ": " << check.fault;
        COceanProduct product;
        EXPECT_FALSE(product.Open(path)) << c.what;
        EXPECT_EQ(product.Error(), "is a damaged HDF product: " + check.fault) << c.what;
    }
}

// The library allocates what a vdata's fields take for every record it claims, and an
// attribute vdata it cannot read (or whose records take no bytes) costs the file every
// attribute: both are named, with the vdata, before the library opens the file.
TEST(HdfStructure, VdataRecordsAreCountedByWhatTheirFieldsTake) {
    TempDir dir;
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), fixture::DefaultOceanRecipe(3, 5)));
    const std::string sound = sky::testing::readFile(dir.file("p.hdf"));
    const Vdata path = FindVdata(sound, "Path"), name = FindVdata(sound, "Product Name");
    // "Path" holds one 32-bit integer, which takes 4 bytes of records.
    ASSERT_EQ(path.records.length, 4u);
    const auto named = [](const Vdata& v, const std::string& what) {
        return "its vdata header 1962/" + std::to_string(v.ref) + " (" + what + ") ";
    };
    // Builds the expected prefix, for example "its vdata header 1962/<ref> (\"Path\") claims ".
    const auto header = [&](const Vdata& v, const std::string& what) { return named(v, what) + "claims "; };
    const struct Case {
        const char* what;
        const Vdata& vdata;
        VdataEdit edit;
        std::string fault;  // empty: sound
    } cases[] = {
        // Old field types: 4 is a 32-bit integer, 1 a character.
        {"records of size 0", path, {2, 0x7fffffff, 0, 4, 4, 1},
         header(path, "\"Path\"") + "2147483647 records of 4 bytes by its fields (0 by its record size), more " +
             "than the 4 bytes of records the file holds for it"},
        {"record size 1, a field of 65535 characters", name, {2, 9000, 1, 1, 0xffff, 0xffff},
         header(name, "\"Product Name\"") + "9000 records of 65535 bytes by its fields (1 by its record size), more " +
             "than the " + std::to_string(name.records.length) + " bytes of records the file holds for it"},
        {"more records than its element holds", path, {3, 2000, 4, 24, 4, 1},
         header(path, "\"Path\"") + "2000 records of 4 bytes, more than the 4 bytes of records the file holds for it"},
        // No fields, or records of no bytes: the library drops every attribute of the file.
        {"no fields", path, {3, 0x7fffffff, 0, 24, 4, 1, true}, named(path, "\"Path\"") + "has no fields"},
        {"no fields, no records", path, {3, 0, 0, 24, 4, 1, true}, named(path, "\"Path\"") + "has no fields"},
        {"a field of order 0", path, {3, 0x7fffffff, 0, 24, 0, 0},
         header(path, "\"Path\"") + "2147483647 records of no bytes: field 1 has an order of 0"},
        {"a field of order 0, old types", path, {2, 1, 4, 4, 4, 0},
         header(path, "\"Path\"") + "1 record of no bytes: field 1 has an order of 0"},
        {"a sound vdata of old types", path, {2, 1, 4, 4, 4, 1}, ""},
        {"as written", path, {}, ""},
    };
    for (const Case& c : cases) {
        std::string bytes = sound;
        Rewrite(bytes, c.vdata, c.edit);
        const std::string file = dir.file("vdata.hdf");
        sky::testing::writeFile(file, bytes);
        const HdfStructureCheck check = CheckHdfStructure(file);
        EXPECT_TRUE(check.hdf) << c.what;
        EXPECT_EQ(check.fault, c.fault) << c.what;
        // On a mismatch, the product is not opened, since it could reach the library undetected.
        if (check.fault != c.fault) continue;  // the library would be handed the damage
        COceanProduct product;
        EXPECT_EQ(product.Open(file), c.fault.empty()) << c.what;
        if (!c.fault.empty()) {
            EXPECT_EQ(product.Error(), "is a damaged HDF product: " + c.fault) << c.what;
            continue;
        }
        const auto read = product.ReadHeader();
        ASSERT_TRUE(read) << c.what << ": " << product.Error();
        // Path 10, from DefaultOceanRecipe, shows the attributes survived the rewrite.
        EXPECT_EQ(read->id.path, 10) << c.what;
    }
}

// A special element's header sizes what the library allocates before it reads a byte
// of the element: the blocks of a block table, the name of an external file. Claims
// the file cannot hold are named; what the library writes passes.
TEST(HdfStructure, SpecialHeadersClaimNoMoreThanTheFileHolds) {
    TempDir dir;
    ASSERT_TRUE(WriteAppendedVdata(dir.file("linked.hdf"), 100, 3));
    ASSERT_TRUE(WriteExternalVdata(dir.file("external.hdf"), dir.file("records.bin"), 100));
    const std::string linked = sky::testing::readFile(dir.file("linked.hdf"));
    const std::string external = sky::testing::readFile(dir.file("external.hdf"));
    // The records tag with the 0x4000 bit set is the special form that both written files use.
    constexpr std::uint16_t kSpecialRecords = kVdataRecords | 0x4000;
    const Element blocks = Find(linked, kSpecialRecords), other = Find(external, kSpecialRecords);
    ASSERT_EQ(Get(linked, blocks.offset, 2), 1u);    // linked blocks
    ASSERT_EQ(Get(external, other.offset, 2), 2u);   // kept in another file
    const auto element = [](const std::string& b, const Element& e, const char* kind) {
        return std::string("its ") + kind + " element " + std::to_string(kSpecialRecords) + "/" +
               std::to_string(Get(b, e.descriptor + 2, 2)) + " ";
    };
    // The linked-block messages state the file's whole size in bytes.
    const std::string linkedBytes = std::to_string(linked.size());
    const struct Case {
        const char* what;
        const std::string& sound;
        std::function<void(std::string&)> spoil;
        std::string fault;  // empty: sound
    } cases[] = {
        {"linked blocks as written", linked, [](std::string&) {}, ""},
        {"external as written", external, [](std::string&) {}, ""},
        {"2^31 - 1 blocks to a table", linked, [&](std::string& b) { Put(b, blocks.offset + 10, 4, 0x7fffffff); },
         element(linked, blocks, "linked-block") + "claims 2147483647 blocks to a block table, more than the file (" +
             linkedBytes + " bytes) holds"},
        {"no blocks to a table", linked, [&](std::string& b) { Put(b, blocks.offset + 10, 4, 0); },
         element(linked, blocks, "linked-block") + "claims 0 blocks to a block table, more than the file (" +
             linkedBytes + " bytes) holds"},
        {"a linked-block header cut short", linked, [&](std::string& b) { Put(b, blocks.descriptor + 8, 4, 12); },
         element(linked, blocks, "linked-block") + "is 12 bytes long, too short for its header"},
        {"a file name of 2^31 - 16 characters", external,
         [&](std::string& b) { Put(b, other.offset + 10, 4, 0x7ffffff0); },
         element(external, other, "external") + "claims a file name of 2147483632 characters, more than its " +
             std::to_string(other.length) + " bytes hold"},
    };
    // Only the check is exercised here; no product is opened.
    for (const Case& c : cases) {
        std::string bytes = c.sound;
        c.spoil(bytes);
        sky::testing::writeFile(dir.file("special.hdf"), bytes);
        const HdfStructureCheck check = CheckHdfStructure(dir.file("special.hdf"));
        EXPECT_TRUE(check.hdf) << c.what;
        EXPECT_EQ(check.fault, c.fault) << c.what;
    }
}

}  // namespace
