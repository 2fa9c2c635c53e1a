// The shapefile reader: index header arithmetic, every record kind, companions found
// in any letter case, and files or records that lie about their sizes.
#include "skyloom/vector/ShpFormat.h"
#include "skyloom/vector/ShpHandle.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using shapefix::PutBE32;
using shapefix::PutDouble;
using shapefix::PutLE32;
using shapefix::ShpWriter;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Builds a 100-byte index header: a big-endian file code, 20 zero bytes, the big-endian file
// length in 16-bit words, little-endian version and shape type, then eight doubles 0.5, 1.5, up to
// 7.5 as bounds. Only the length and type vary between calls.
std::string IndexHeaderWithLength(std::int32_t words, int type = 5) {
    std::string b;
    PutBE32(b, 9994);
    b += std::string(20, '\0');
    PutBE32(b, words);
    PutLE32(b, 1000);
    PutLE32(b, type);
    for (int i = 0; i < 8; ++i) PutDouble(b, i + 0.5);
    return b;
}

// The count is (words - 50) / 4, as the header takes 50 words and each index entry 4. So 54 gives
// 1, 49 gives 0 because the division truncates toward zero, and 46 gives -1, which is invalid.
// 1024000050 gives 256000000, the largest count accepted; one entry more is refused.
TEST(ShpIndexHeader, RecordCountFromTheLengthField) {
    struct Case {
        std::int32_t words;
        std::int64_t count;
        bool valid;
    } cases[] = {
        {50, 0, true},  {49, 0, true},  {46, -1, false}, {54, 1, true},
        {1024000050, 256000000, true}, {1024000054, 256000001, false},
    };
    for (const auto& c : cases) {
        const std::string h = IndexHeaderWithLength(c.words);
        // ParseIndexHeader reads the raw header bytes; RecordCountValid judges the count as a
        // separate step.
        const shp::IndexHeader parsed = shp::ParseIndexHeader(reinterpret_cast<const unsigned char*>(h.data()));
        EXPECT_EQ(parsed.recordCount, c.count) << c.words;
        EXPECT_EQ(shp::RecordCountValid(parsed.recordCount), c.valid) << c.words;
    }
}

TEST(ShpIndexHeader, TypeIsTheByteAt32AndBoundsInFileOrder) {
    // 0x0105 is written little-endian, so byte 32 holds 5 and byte 33 holds 1, which is ignored.
    std::string h = IndexHeaderWithLength(50, 0x0105);  // only the low byte counts
    const shp::IndexHeader parsed = shp::ParseIndexHeader(reinterpret_cast<const unsigned char*>(h.data()));
    EXPECT_EQ(parsed.shapeType, 5);
    // Stored: x min, y min, x max, y max, z min, z max, m min, m max.
    const double mins[4] = {0.5, 1.5, 4.5, 6.5}, maxs[4] = {2.5, 3.5, 5.5, 7.5};
    // The parsed bounds are grouped as x, y, z, m, so the minimums 0.5, 1.5, 4.5 and 6.5 come from
    // stored positions 0, 1, 4 and 6.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parsed.minBound[i], mins[i]);
        EXPECT_EQ(parsed.maxBound[i], maxs[i]);
    }
}

class ShpReader : public ::testing::Test {
protected:
    std::string Write(const ShpWriter& w, const std::string& name = "layer") {
        return shapefix::WriteLayer(dir.file(name), w);
    }
    // Opens a layer's files read-only in binary mode; a null result means the layer was refused.
    std::unique_ptr<CShpHandle> Open(const std::string& path) { return CShpHandle::Open(path, "rb"); }

    TempDir dir;
    ScriptedUi ui;
};

// Covers the standard codes for point, multipoint, polyline, polygon and multipatch with their Z
// and M variants, with and without the optional M values.
TEST_F(ShpReader, ReadsEveryRecordKind) {
    const shapefix::Points square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const shapefix::Points hole = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
    const shapefix::Points line = {{1, 1}, {5, 9}, {9, 1}};
    struct Case {
        int code;
        bool withM;
        int vertices, parts;
        bool z, m;
    } cases[] = {
        {1, false, 1, 0, false, false}, {11, true, 1, 0, true, true},   {11, false, 1, 0, true, false},
        {21, true, 1, 0, false, true},  {8, false, 3, 0, false, false}, {18, true, 3, 0, true, true},
        {28, false, 3, 0, false, false}, {3, false, 3, 1, false, false}, {13, true, 3, 1, true, true},
        {23, true, 3, 1, false, true},  {5, false, 10, 2, false, false}, {15, false, 10, 2, true, false},
        {25, true, 10, 2, false, true}, {25, false, 10, 2, false, false}, {31, true, 10, 2, true, true},
    };
    for (const auto& c : cases) {
        ShpWriter w(c.code);
        switch (shp::FamilyOf(c.code)) {
        // A point at (3,4) with z 100 and, when withM is set, m 200.
        case shp::Family::Point: w.Point(c.code, 3, 4, 100, c.withM, 200); break;
        case shp::Family::MultiPoint: w.MultiPoint(c.code, line, c.withM); break;
        default:
            // Polylines get the three-vertex line as one part; the other multi-part kinds get the
            // square and its hole, 10 vertices in 2 parts, with part types 2 and 3 that only
            // multipatch records keep.
            w.MultiPart(c.code,
                        c.code == 3 || c.code == 13 || c.code == 23 ? std::vector<shapefix::Points>{line}
                                                                    : std::vector<shapefix::Points>{square, hole},
                        c.withM, {2, 3});
        }
        auto h = Open(Write(w));
        ASSERT_TRUE(h) << c.code;
        EXPECT_EQ(h->m_nShapeType, c.code);
        EXPECT_EQ(h->m_nRecords, 1);
        auto r = h->ReadObject(0);
        ASSERT_TRUE(r) << c.code;
        EXPECT_EQ(r->shapeType, c.code);
        EXPECT_EQ(r->vertexCount, c.vertices) << c.code;
        EXPECT_EQ(r->partCount, c.parts) << c.code;
        ASSERT_EQ(r->x.size(), static_cast<std::size_t>(c.vertices));
        // The m array always has one entry per vertex; when the record carries no M values they
        // read as 0.
        ASSERT_EQ(r->m.size(), static_cast<std::size_t>(c.vertices));
        if (c.z) {
            EXPECT_EQ(r->z[0], 100) << c.code;
        }
        EXPECT_EQ(r->m[0], c.m ? 200 : 0) << c.code;
        if (c.parts == 2) {
            EXPECT_EQ(r->partStarts, (std::vector<std::int32_t>{0, 5}));
            // Only a multipatch keeps its stored part types; for every other kind the reader gives
            // 5 for each part.
            EXPECT_EQ(r->partTypes, c.code == 31 ? (std::vector<std::int32_t>{2, 3}) : (std::vector<std::int32_t>{5, 5}));
            // Vertex 6 is the hole's second point (8,2) and vertex 7 its third (8,8).
            EXPECT_EQ(r->x[6], 8);
            EXPECT_EQ(r->y[7], 8);
            EXPECT_EQ(r->xMax, 10);
        }
        // A single-vertex record's box collapses onto that vertex.
        if (c.vertices == 1) {
            EXPECT_EQ(r->xMin, 3);
            EXPECT_EQ(r->xMax, 3);
            EXPECT_EQ(r->yMin, 4);
            EXPECT_EQ(r->yMax, 4);
            if (c.z) {
                EXPECT_EQ(r->zMin, 100);
            }
            if (c.m) {
                EXPECT_EQ(r->mMax, 200);
            }
        }
    }
}

// A null record (type 0) and a record of unknown type 77 read as shape id and type only, with no
// vertices; the id equals the zero-based index.
TEST_F(ShpReader, NullAndUnknownCodesGiveTypeAndIdOnly) {
    ShpWriter w(5);
    w.MultiPart(5, {{{0, 0}, {1, 1}, {1, 0}, {0, 0}}});
    w.Null();
    std::string unknown;
    // Unknown record content: type 77 followed by 40 filler bytes.
    PutLE32(unknown, 77);
    unknown += std::string(40, '\x7f');
    w.Raw(unknown);
    auto h = Open(Write(w));
    ASSERT_TRUE(h);
    for (int id : {1, 2}) {
        auto r = h->ReadObject(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->shapeId, id);
        EXPECT_EQ(r->shapeType, id == 1 ? 0 : 77);
        EXPECT_EQ(r->vertexCount, 0);
        EXPECT_TRUE(r->x.empty());
    }
}

// Indices below zero or past the last record answer null without showing any message.
TEST_F(ShpReader, IndexOutsideTheRecordsGivesNothing) {
    ShpWriter w(1);
    w.Point(1, 2);
    w.Point(3, 4);
    auto h = Open(Write(w));
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->ReadObject(-1));
    EXPECT_FALSE(h->ReadObject(2));
    auto r = h->ReadObject(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x[0], 3);
    EXPECT_TRUE(ui.messages.empty());
}

// ReadBox reads the box stored at the front of a multi-part record; for a point record or an index
// past the end it answers false and leaves the four outputs as they were.
TEST_F(ShpReader, ReadBoxOnlyForMultiPartRecords) {
    ShpWriter w(3);
    w.MultiPart(3, {{{1, 2}, {7, 9}}});
    w.Point(1, 5, 5, 0, false, 0);
    auto h = Open(Write(w));
    ASSERT_TRUE(h);
    double b[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(h->ReadBox(0, b[0], b[1], b[2], b[3]));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 7);
    EXPECT_EQ(b[3], 9);
    double c[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(h->ReadBox(1, c[0], c[1], c[2], c[3]));
    EXPECT_FALSE(h->ReadBox(2, c[0], c[1], c[2], c[3]));
    EXPECT_EQ(c[0], -1);
}

// The base name comes from the opened path cut at its last dot, and each companion is found
// whatever its letter case; the dot in the folder "maps.v2" does not count, and opening
// "two.parts.dbf" still finds the .shp and .shx.
TEST_F(ShpReader, FindsItsFilesByBaseNameInAnyLetterCase) {
    ShpWriter w(1);
    w.Point(1, 2);
    std::filesystem::create_directories(dir.file("maps.v2"));
    struct Case {
        std::string shp, shx, open;
    } cases[] = {
        {"maps.v2/roads.shp", "maps.v2/roads.shx", "maps.v2/roads.SHP"},
        {"maps.v2/RIVERS.SHP", "maps.v2/Rivers.Shx", "maps.v2/rivers.shp"},
        {"maps.v2/plain.shp", "maps.v2/plain.shx", "maps.v2/plain"},  // no dot: extensions appended
        {"maps.v2/two.parts.shp", "maps.v2/two.parts.shx", "maps.v2/two.parts.dbf"},
    };
    for (const auto& c : cases) {
        sky::testing::writeFile(dir.file(c.shp), w.Shp());
        sky::testing::writeFile(dir.file(c.shx), w.Shx());
        EXPECT_TRUE(Open(dir.file(c.open))) << c.open;
    }
    EXPECT_TRUE(ui.messages.empty());
}

// Each failure shows one message, its letter case as listed, and a detail naming the file and
// reason. A count is judged against the entries the index really holds: 104 bytes leave no room
// for an 8-byte entry after the 100-byte header, so it holds 0.
TEST_F(ShpReader, FilesThatCannotBeOpenedOrReadGiveTheirMessage) {
    ShpWriter w(1);
    w.Point(1, 2);
    const std::string good = Write(w, "good");
    struct Case {
        std::string name, shp, shx, message;
        std::string detail;  // which file and why, beside the old text
    } cases[] = {
        {"no_shp", "", w.Shx(), "Exiting", dir.file("no_shp.shp") + ": No such file or directory"},
        {"no_shx", w.Shp(), "", "Exiting", dir.file("no_shx.shx") + ": No such file or directory"},
        {"short_main_header", w.Shp().substr(0, 60), w.Shx(), "exiting",
         dir.file("short_main_header.shp") + ": shorter than its 100-byte header"},
        {"short_index_header", w.Shp(), w.Shx().substr(0, 99), "Exiting",
         dir.file("short_index_header.shx") + ": shorter than its 100-byte header"},
        {"negative_count", w.Shp(), IndexHeaderWithLength(46, 1), "Shape file appears to be corrupt",
         dir.file("negative_count.shx") + ": its header gives -1 records; the index holds 0"},
        {"index_cut_short", w.Shp(), w.Shx().substr(0, 104), "Shape file appears to be corrupt",
         dir.file("index_cut_short.shx") + ": its header gives 1 records; the index holds 0"},
        {"count_beyond_file", w.Shp(), IndexHeaderWithLength(1024000050, 1), "Shape file appears to be corrupt",
         dir.file("count_beyond_file.shx") + ": its header gives 256000000 records; the index holds 0"},
    };
    for (const auto& c : cases) {
        if (!c.shp.empty()) sky::testing::writeFile(dir.file(c.name + ".shp"), c.shp);
        if (!c.shx.empty()) sky::testing::writeFile(dir.file(c.name + ".shx"), c.shx);
        // Messages are cleared per case so each case checks only its own.
        ui.messages.clear();
        EXPECT_FALSE(Open(dir.file(c.name + ".shp"))) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
        if (!ui.messages.empty()) EXPECT_EQ(ui.messages.back().detail, c.detail) << c.name;
    }
}

// A folder and a named pipe carrying the .shp name are both refused, each with its own detail.
TEST_F(ShpReader, RefusesWhatIsNotARegularFile) {
    ShpWriter w(1);
    w.Point(1, 2);
    std::filesystem::create_directories(dir.file("folder.shp"));
    sky::testing::writeFile(dir.file("folder.shx"), w.Shx());
    // mkfifo creates the named pipe, readable and writable by the owner only.
    ASSERT_EQ(mkfifo(dir.file("pipe.shp").c_str(), 0600), 0);
    sky::testing::writeFile(dir.file("pipe.shx"), w.Shx());
    for (const auto& [name, reason] : {std::pair{"folder.shp", "it is a folder, not a file"},
                                       std::pair{"pipe.shp", "it is a named pipe, not a file"}}) {
        ui.messages.clear();
        EXPECT_FALSE(Open(dir.file(name))) << name;
        EXPECT_EQ(ui.lastText(), "Exiting");
        EXPECT_EQ(ui.messages.back().detail, dir.file(name) + ": " + reason);
    }
}

// Records whose index entry or counts do not fit the file are refused one by one;
// the records around them still read.
TEST_F(ShpReader, RecordsThatDoNotFitAreRefused) {
    // Builds polygon record content: type 5, a zero box, part count k, vertex count n, the given
    // part starts and 2 * vertices coordinates, so the counts and the data can disagree.
    auto multiPart = [](std::int32_t k, std::int32_t n, std::vector<std::int32_t> starts, int vertices) {
        std::string c;
        PutLE32(c, 5);
        for (int i = 0; i < 4; ++i) PutDouble(c, 0);
        PutLE32(c, k);
        PutLE32(c, n);
        for (auto s : starts) PutLE32(c, s);
        for (int i = 0; i < 2 * vertices; ++i) PutDouble(c, 1);
        return c;
    };
    // A point record holding x but no y.
    std::string shortPoint;
    PutLE32(shortPoint, 1);
    PutDouble(shortPoint, 1);
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"two bytes", "\x05\x00"},
        {"point without y", shortPoint},
        {"negative part count", multiPart(-1, 3, {}, 3)},
        {"negative vertex count", multiPart(1, -3, {0}, 0)},
        {"more parts than bytes", multiPart(1000000, 3, {0}, 3)},
        {"more vertices than bytes", multiPart(1, 4, {0}, 3)},
        {"huge vertex count", multiPart(1, 0x7fffffff, {0}, 3)},
        {"starts falling", multiPart(2, 4, {2, 0}, 4)},
        {"starts repeated", multiPart(2, 4, {0, 0}, 4)},
        {"start past the vertices", multiPart(2, 4, {0, 4}, 4)},
        {"negative start", multiPart(1, 4, {-1}, 4)},
        {"parts without vertices", multiPart(1, 0, {0}, 0)},
    };
    // The bad record sits between two good ones, so the test shows that a refusal stays local to
    // its record.
    for (const auto& c : cases) {
        ShpWriter w(5);
        w.MultiPart(5, {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}});
        w.Raw(c.content);
        w.MultiPart(5, {{{0, 0}, {2, 0}, {2, 2}, {0, 0}}});
        auto h = Open(Write(w));
        ASSERT_TRUE(h) << c.what;
        EXPECT_TRUE(h->ReadObject(0)) << c.what;
        EXPECT_FALSE(h->ReadObject(1)) << c.what;
        EXPECT_TRUE(h->ReadObject(2)) << c.what;
    }
    // Refused records show no message.
    EXPECT_TRUE(ui.messages.empty());
}

// Each case keeps the first index entry and replaces the second, bytes 108 to 115 of the index.
TEST_F(ShpReader, IndexEntriesOutsideTheMainFileAreRefused) {
    ShpWriter w(1);
    w.Point(1, 2);
    w.Point(3, 4);
    const std::string shp = w.Shp();
    const std::string shx = w.Shx();
    // An entry is a big-endian offset and content length, both in 16-bit words. The correct second
    // entry here is entry(64, 10): the first record starts at byte 100 and takes an 8-byte header
    // plus 20 bytes of point content, so the second starts at byte 128, word 64, with 10 words of
    // content.
    auto entry = [](std::int32_t offsetWords, std::int32_t lengthWords) {
        std::string e;
        PutBE32(e, offsetWords);
        PutBE32(e, lengthWords);
        return e;
    };
    // Offsets and lengths count words, so the file size is halved before comparing.
    const std::int32_t fileWords = static_cast<std::int32_t>(shp.size() / 2);
    struct Case {
        const char* what;
        std::string entry;
        std::string shp;
    } cases[] = {
        {"offset past the end", entry(fileWords + 10, 10), shp},
        {"length past the end", entry(64, 1000), shp},
        {"negative offset", entry(-8, 10), shp},
        {"offset inside the header", entry(10, 10), shp},
        {"negative length", entry(64, -4), shp},
        {"main file cut short", shx.substr(108, 8), shp.substr(0, shp.size() - 4)},
    };
    for (const auto& c : cases) {
        const std::string base = dir.file("entries");
        sky::testing::writeFile(base + ".shp", c.shp);
        // The index header still gives two records; only the second entry differs per case.
        sky::testing::writeFile(base + ".shx", shx.substr(0, 108) + c.entry);
        auto h = Open(base + ".shp");
        ASSERT_TRUE(h) << c.what;
        EXPECT_TRUE(h->ReadObject(0)) << c.what;
        EXPECT_FALSE(h->ReadObject(1)) << c.what;
    }
}

// After Close, reads answer null, and closing a second time is allowed.
TEST_F(ShpReader, ClosedHandleReadsNothing) {
    ShpWriter w(1);
    w.Point(1, 2);
    auto h = Open(Write(w));
    ASSERT_TRUE(h);
    h->Close();
    EXPECT_FALSE(h->ReadObject(0));
    h->Close();
}

}  // namespace
