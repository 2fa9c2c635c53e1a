/*
 * Tests CSampleFile and its helpers against sample files written from known area lists. The tests
 * cover writing a new file byte for byte, reading header, class records, samples and end markers
 * back in file order, and refusing bad files while the file opened earlier stays in use. They also
 * cover dialog and extension rules, class edits, deleting samples and classes through a copy that
 * must not linger, and appending an area whole or not at all. The fixture shares a temp folder, a
 * scripted UI and one open file, and most expectations are whole files rebuilt with
 * SampleFileBytes from the same edited area list. Dialog and message answers must be queued on the
 * UI before the call that asks for them.
 */
#include "classifier/core/PathRules.h"
#include "classifier/core/SampleFile.h"
#include "classifier/core/tests/SampleFixture.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using fixture::Area;
using fixture::AreaOf;
using fixture::SampleFileBytes;
using fixture::SampleScene;
using sky::testing::readFile;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;
using sky::testing::writeFile;

// Turns each pair of hex digits into one byte. The loop condition drops a trailing odd digit, and
// std::stoi throws on a pair that is not hex.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Header (100.5, -200.25, 2 bands, 3 x 4), area WATER (3, sample 1, one pixel) and an
// area with a 22-character name (5, sample 2, two pixels), from the layout tables.
const std::string kTwoAreas = FromHex(
    "000000000020594000000000000869c0020003000000040000002020202020202020202020202020"
    "500100000001000000020000000100000002000000ff0000000a0003000100574154455200000000"
    "000000000000000000000000000000000000000000000000000000000001000000020000002c0107"
    "004550020000000000000000000000010000000000000000008000000005000200464f524553545f"
    "414e445f53435255425f4c414e445f00000000000000000000000000000000000000000000000001"
    "0002000100000000000000ffff000045");

// Builds a class record from loose values, with the box given as column min, row min, column max,
// row max. The name goes through classifier::SetClassName, and any field not set here keeps what
// SampleClassRecord's construction gives it.
SampleClassRecord Record(std::uint16_t value, std::uint16_t number, const std::string& name, std::uint16_t r,
                         std::uint16_t g, std::uint16_t b, std::uint32_t bbox[4]) {
    SampleClassRecord rec;
    rec.value = value;
    rec.sampleNumber = number;
    classifier::SetClassName(rec, name);
    rec.red = r;
    rec.green = g;
    rec.blue = b;
    rec.columnMin = bbox[0];
    rec.rowMin = bbox[1];
    rec.columnMax = bbox[2];
    rec.rowMax = bbox[3];
    return rec;
}

// Each test gets a fresh temp folder, scripted UI and file object, so no open file or queued
// answer carries over between tests.
class SampleFileTest : public ::testing::Test {
protected:
    // A file of the given areas, opened.
    void Open(const std::vector<Area>& areas, SampleScene scene = {}) {
        // The bytes are kept so a later check can prove a refused or failed edit left the file
        // exactly as written.
        bytes = SampleFileBytes(scene, areas);
        writeFile(path, bytes);
        // An ASSERT inside a helper only returns from the helper, so a failed open still lets the
        // calling test go on. The last UI text is printed to show the reason.
        ASSERT_TRUE(file.OpenPath(path)) << ui.lastText();
    }
    // Counts entries in the temp folder, which proves no temporary copy is left behind after a
    // delete or a failed write.
    std::size_t Entries() const {
        return std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
    }

    TempDir dir;
    ScriptedUi ui;
    CSampleFile file;
    // Members are built in declaration order, so dir exists before this line asks it for a file
    // name.
    std::string path = dir.file("train.sam");
    std::string bytes;
};

// NewFile takes the name from the dialog and appends .sam, and a header alone makes 40 bytes. Two
// appends and Save must then give exactly kTwoAreas.
TEST_F(SampleFileTest, NewFileWithTwoAreasHasTheGoldenBytes) {
    ui.answerDialogs({dir.file("golden")});
    ASSERT_TRUE(file.NewFile());
    EXPECT_EQ(file.GetPath(), dir.file("golden.sam"));
    EXPECT_EQ(ui.dialogs.at(0).filter, "Sample files (*.SAM;*.sam)|*.sam; *.SAM||");
    ASSERT_TRUE(file.WriteHeader({100.5, -200.25, 2, 3, 4}));
    EXPECT_EQ(readFile(file.GetPath()).size(), 40u);  // a new file holds the header only

    // The first box, with column and row min and max both 1 and 2, is the single pixel (1,2) that
    // its one sample lies on.
    std::uint32_t box1[4] = {1, 2, 1, 2}, box2[4] = {0, 0, 1, 0};
    // 300 and 65535 need both bytes of a 16-bit value, so a byte-order or truncation slip shows in
    // the golden comparison.
    std::uint16_t v1[2] = {300, 7}, v2[2] = {1, 2}, v3[2] = {65535, 0};
    ASSERT_TRUE(file.AppendArea(Record(3, 1, "WATER", 255, 0, 10, box1), {{1, 2, v1}}, 2));
    ASSERT_TRUE(file.AppendArea(Record(5, 2, "FOREST_AND_SCRUB_LAND_", 0, 128, 0, box2), {{0, 0, v2}, {1, 0, v3}}, 2));
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(readFile(file.GetPath()), kTwoAreas);
}

// Reads kTwoAreas back by hand with the same protocol a reader must follow: class record, then
// pixelCount samples, then an 'E' marker.
TEST_F(SampleFileTest, ReadersWalkTheAreasInFileOrder) {
    writeFile(path, kTwoAreas);
    ASSERT_TRUE(file.OpenPath(path));
    SampleFileHeader h;
    ASSERT_TRUE(file.ReadHeader(h));
    EXPECT_EQ(h.xOrigin, 100.5);
    EXPECT_EQ(h.yOrigin, -200.25);
    EXPECT_EQ(h.bands, 2);
    EXPECT_EQ(h.rows, 3u);
    EXPECT_EQ(h.columns, 4u);

    std::vector<std::string> seen;
    SampleClassRecord rec;
    // The marker is reset before every read, so a read that fails or hits the end leaves ' ' and
    // ends the loop instead of repeating the old 'P'.
    rec.marker = ' ';
    file.ReadClassRecord(rec);
    std::uint16_t values[2];
    // ReadSample writes the band values through this pointer into values, so the array must hold
    // at least the 2 bands asked for.
    SampleRecord s{0, 0, values};
    while (rec.marker == 'P') {
        std::string line = classifier::ClassName(rec) + " " + std::to_string(rec.value) + "/" +
                           std::to_string(rec.sampleNumber) + ":";
        for (std::uint32_t i = 0; i < rec.pixelCount; ++i) {
            ASSERT_TRUE(file.ReadSample(s, 2));
            line += " (" + std::to_string(s.column) + "," + std::to_string(s.row) + ")=" + std::to_string(values[0]) +
                    "," + std::to_string(values[1]);
        }
        EXPECT_EQ(file.ReadMarker(), 'E');
        rec.marker = ' ';
        file.ReadClassRecord(rec);
        seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"WATER 3/1: (1,2)=300,7",
                                              "FOREST_AND_SCRUB_LAND_ 5/2: (0,0)=1,2 (1,0)=65535,0"}));
}

// WalkSampleAreas must yield every area in order, from none to three. When the last area lacks its
// 'E' marker, that area still counts and no message is shown.
TEST_F(SampleFileTest, AreaCountsAndAMissingLastEnd) {
    struct Case {
        const char* name;
        int areas;
        bool lastEnd;
    };
    const Case cases[] = {{"none", 0, true}, {"one", 1, true}, {"three", 3, true}, {"three, last E missing", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Area> areas;
        for (int i = 0; i < c.areas; ++i) areas.push_back(AreaOf(std::uint16_t(i + 1), "C", {{1, 2}, {3, 4}}, i));
        // Only the last area loses its end marker. A missing 'E' before another area is not among
        // these cases.
        if (!areas.empty()) areas.back().withEnd = c.lastEnd;
        Open(areas);
        int found = 0;
        // The callback checks that values arrive as 1, 2, 3 in file order and returns true each
        // time.
        classifier::WalkSampleAreas(file.GetFile(), 2, [&](const classifier::SampleArea& a) {
            EXPECT_EQ(a.record.value, found + 1);
            ++found;
            return true;
        });
        EXPECT_EQ(found, c.areas);
        EXPECT_TRUE(ui.messages.empty());
        file.Close();
    }
}

// Each refused file must produce exactly one ERROR message with the given text, leave its bytes
// untouched, and leave the file opened before usable from its start.
TEST_F(SampleFileTest, FilesThatAreNoSampleFilesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    SampleScene noBands, manyBands, two;
    noBands.bands = 0;
    manyBands.bands = 256;
    std::string cut = SampleFileBytes(two, {AreaOf(3, "A", {{1, 2}, {3, 4}})});
    // Dropping the last 3 bytes ends the file inside the last pixel record.
    cut.resize(cut.size() - 3);  // into the last pixel record
    Area lying = AreaOf(3, "A", {{1, 2}});
    // A pixel count far beyond the file's size must be reported as incomplete.
    lying.claimedPixels = 4000000000u;  // far more pixels than the file holds
    const Case cases[] = {
        {"short header", std::string(39, ' '), "Sample file is incomplete"},
        {"no bands", SampleFileBytes(noBands, {}), "Sample file has 0 bands: 1 to 255 are allowed"},
        {"a TIFF", std::string("II*\0\x08\0\0\0", 8) + std::string(200, '\0'), "File is not a sample file"},
        {"text", std::string(100, 'x'), "File is not a sample file"},
        {"a header with something else after it", SampleFileBytes(two, {}) + "E", "File is not a sample file"},
        {"256 bands", SampleFileBytes(manyBands, {}), "Sample file has 256 bands: 1 to 255 are allowed"},
        {"class 0", SampleFileBytes(two, {AreaOf(0, "A", {{1, 2}})}), "Sample file has class value 0: 1 to 254 are allowed"},
        {"class 255", SampleFileBytes(two, {AreaOf(2, "A", {{1, 2}}), AreaOf(255, "B", {{1, 2}})}),
         "Sample file has class value 255: 1 to 254 are allowed"},
        {"cut pixel record", cut, "Sample file is incomplete"},
        {"pixel count past the end", SampleFileBytes(two, {lying}), "Sample file is incomplete"},
    };
    // The file open before stays open and in use whatever is refused.
    const std::string good = dir.file("good.sam");
    // Opened first so each refusal below can be checked against it: the class value 7 must still
    // be read after every failed OpenPath.
    writeFile(good, SampleFileBytes(two, {AreaOf(7, "KEPT", {{5, 6}})}));
    ASSERT_TRUE(file.OpenPath(good));
    // Reads from the start of the kept file, so it also proves a refused open did not leave the
    // kept file's read position inside a class record.
    const auto stillOpen = [&] {
        EXPECT_TRUE(file.m_open);
        EXPECT_EQ(file.GetPath(), good);
        SampleClassRecord first;
        SampleFileHeader header;
        ASSERT_TRUE(file.ReadHeader(header));
        ASSERT_TRUE(file.ReadClassRecord(first));
        EXPECT_EQ(first.value, 7);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.bytes);
        ui.messages.clear();
        // A refusal shows one message, checked by count, text and the caption "ERROR".
        EXPECT_FALSE(file.OpenPath(path));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].caption, "ERROR");
        stillOpen();
        EXPECT_EQ(readFile(path), c.bytes);  // refused, not touched
    }
    ui.messages.clear();
    // A folder and a missing path both show "File can not be open", with the path and the system's
    // reason in the detail.
    EXPECT_FALSE(file.OpenPath(dir.path().string()));  // a folder
    EXPECT_FALSE(file.OpenPath(dir.file("missing.sam")));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"File can not be open", "File can not be open"}));
    stillOpen();
    // The file and the reason stand beneath the text.
    EXPECT_EQ(ui.messages[0].detail, dir.path().string() + "\nit is not a regular file");
    EXPECT_EQ(ui.messages[1].detail, dir.file("missing.sam") + "\nNo such file or directory");
}

// A new sample file of a name that exists replaces it only after the question, asked
// for the name with its extension; No keeps the file open before. So does a copy saved
// under another name after a sharing violation.
TEST_F(SampleFileTest, ANewFileReplacesAnExistingOneOnlyWhenTold) {
    // A file is opened first so the test can show that answering No keeps it as the open file.
    Open({AreaOf(5, "GRASS", {{1, 1}})});
    const std::string old = dir.file("old.sam");
    writeFile(old, "old bytes");
    const std::string question = old + " already exists.\nDo you want to replace it?";
    ui.answerDialogs({dir.file("old")});
    // Answers are used in queue order: the first dialog gives the name old, and the replace
    // question gets No.
    ui.answerMessages({platform::IDNO});
    EXPECT_FALSE(file.NewFile());
    // The dialog leaves the overwrite question to the caller, which asks it with the .sam name.
    EXPECT_TRUE(ui.dialogs.back().callerConfirmsOverwrite);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{question});
    EXPECT_EQ(readFile(old), "old bytes");
    EXPECT_EQ(file.GetPath(), path);

    ::chmod(path.c_str(), 0444);
    ui.messages.clear();
    ui.answerMessages({platform::IDYES, platform::IDNO});
    ui.answerDialogs({dir.file("old")});
    EXPECT_FALSE(file.DeleteClass(5));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Sharing Violation: Do you want to save as another file", question}));
    EXPECT_EQ(readFile(old), "old bytes");
    EXPECT_EQ(readFile(path), bytes);
    ::chmod(path.c_str(), 0644);

    ui.messages.clear();
    ui.answerDialogs({dir.file("old")});
    ui.answerMessages({platform::IDYES});
    // With Yes, the existing file is truncated and becomes the open file.
    ASSERT_TRUE(file.NewFile());
    EXPECT_EQ(file.GetPath(), old);
    EXPECT_EQ(readFile(old), "");
}

TEST_F(SampleFileTest, DialogsAndTheExtensionRule) {
    // An empty dialog answer means cancel: both calls fail, nothing is opened and no message
    // appears.
    ui.answerDialogs({""});
    EXPECT_FALSE(file.OpenFile());  // cancelled
    ui.answerDialogs({""});
    EXPECT_FALSE(file.NewFile());
    EXPECT_FALSE(file.m_open);
    EXPECT_TRUE(ui.messages.empty());

    struct Case {
        const char* path;
        const char* sample;
        const char* tiff;
    };
    // .sam is appended unless the last path component already ends in .sam, in any case. The TIFF
    // rule keeps .tif or .tiff, in any case, and otherwise appends .tif. An empty path stays
    // empty.
    const Case cases[] = {
        {"/d/out", "/d/out.sam", "/d/out.tif"},
        {"/d/out.SAM", "/d/out.SAM", "/d/out.SAM.tif"},
        {"/d/out.Sam", "/d/out.Sam", "/d/out.Sam.tif"},  // any case counts
        {"/d/out.b", "/d/out.b.sam", "/d/out.b.tif"},
        {"/d/out.samples", "/d/out.samples.sam", "/d/out.samples.tif"},
        {"/d/a.sam/out", "/d/a.sam/out.sam", "/d/a.sam/out.tif"},  // a dot in a folder does not count
        {"/d/out.TIF", "/d/out.TIF.sam", "/d/out.TIF"},
        {"/d/out.Tif", "/d/out.Tif.sam", "/d/out.Tif"},
        {"/d/out.tiff", "/d/out.tiff.sam", "/d/out.tiff"},
        {"/d/a.tif/out", "/d/a.tif/out.sam", "/d/a.tif/out.tif"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifier::ApplySampleExtension(c.path), c.sample) << c.path;
        EXPECT_EQ(classifier::ApplyTiffExtension(c.path), c.tiff) << c.path;
    }
}

// Class 3 has two areas, so each class edit must rewrite both in place, while class 7's area keeps
// its bytes.
TEST_F(SampleFileTest, ClassEditsChangeEveryAreaOfTheClassInPlace) {
    const std::vector<Area> areas = {AreaOf(3, "TENLETTERS", {{1, 2}}, 0, 1), AreaOf(7, "SEVEN", {{3, 4}}, 1, 1),
                                     AreaOf(3, "TENLETTERS", {{5, 6}, {7, 8}}, 2, 2)};
    struct Case {
        const char* name;
        std::function<bool(CSampleFile&)> edit;
        std::function<void(std::vector<Area>&)> expect;
    };
    const Case cases[] = {
        {"colour", [](CSampleFile& f) { return f.SetClassColor(3, 0x00332211); },
         [](std::vector<Area>& a) {
             for (int i : {0, 2}) a[i].red = 0x11, a[i].green = 0x22, a[i].blue = 0x33;
         }},
        {"name", [](CSampleFile& f) { return f.SetClassName(3, "SHORT"); },
         [](std::vector<Area>& a) { a[0].name = a[2].name = "SHORT"; }},
        {"threshold", [](CSampleFile& f) { return f.SetThreshold(7, 12); },
         [](std::vector<Area>& a) { a[1].threshold = 12; }},
        {"value to a later class", [](CSampleFile& f) { return f.ChangeClassValue(3, 7); },
         [](std::vector<Area>& a) { a[0].value = a[2].value = 7; }},  // class 3 comes first: keeps its own
        {"value to an earlier class", [](CSampleFile& f) { return f.ChangeClassValue(7, 3); },
         [](std::vector<Area>& a) {
             a[1].value = 3;
             a[1].name = a[0].name;
             a[1].red = a[0].red, a[1].green = a[0].green, a[1].blue = a[0].blue;
         }},
        {"value of no area", [](CSampleFile& f) { return f.ChangeClassValue(9, 3); }, [](std::vector<Area>&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(areas);
        EXPECT_TRUE(c.edit(file));
        EXPECT_TRUE(file.m_open);
        std::vector<Area> expected = areas;
        c.expect(expected);
        file.Close();
        // Compared after Close, so whatever the file object holds unwritten must be on disk by
        // then.
        EXPECT_EQ(readFile(path), SampleFileBytes({}, expected));
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The two later GRASS areas are the same sample traced twice, so deleting that sample removes
// both, and the first two areas stay byte-identical.
TEST_F(SampleFileTest, DeletingASampleKeepsTheOtherAreasByteIdentical) {
    const std::vector<Area> areas = {AreaOf(5, "GRASS", {{1, 1}, {2, 2}}, 0, 1), AreaOf(4, "SOIL", {{3, 3}}, 1, 1),
                                     AreaOf(5, "GRASS", {{4, 4}, {5, 5}}, 2, 2),
                                     AreaOf(5, "GRASS", {{6, 6}}, 3, 2)};  // same number, traced again later
    Open(areas);
    // DeleteSampleAt uses the last clicked scene point held in these members, not an argument.
    file.m_pointX = 1;
    file.m_pointY = 2;  // second pixel of the third area
    ui.answerMessages({platform::IDYES});
    EXPECT_TRUE(file.DeleteSampleAt());
    // One question with caption "Deleting", then a confirmation, and the file path stays the same
    // afterwards.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Delete Sample of GRASS Class ?", "Sample has removed"}));
    EXPECT_EQ(ui.messages[0].caption, "Deleting");
    EXPECT_TRUE(file.m_open);
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_EQ(readFile(path), SampleFileBytes({}, {areas[0], areas[1]}));
    EXPECT_EQ(Entries(), 1u);  // no temporary file left

    ui.messages.clear();
    ui.answerMessages({platform::IDNO});
    file.m_pointX = 0;
    file.m_pointY = 0;
    // Answering No fails and leaves the file as it was.
    EXPECT_FALSE(file.DeleteSampleAt());  // asked, answered No
    file.m_pointX = 70;
    // A point with no sample under it gets no question, only a message whose detail starts with
    // the point. rfind at position 0 is a starts-with test.
    EXPECT_FALSE(file.DeleteSampleAt());  // no sample there: not asked, but told why
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Delete Sample of GRASS Class ?",
                                                    "No sample lies under the point clicked"}));
    EXPECT_EQ(ui.messages[1].caption, "Deleting");
    EXPECT_EQ(ui.messages[1].detail.rfind("Scene pixel 70, 0, the point last clicked", 0), 0u) << ui.messages[1].detail;
    EXPECT_EQ(readFile(path), SampleFileBytes({}, {areas[0], areas[1]}));
}

// Deleting class 5 removes both of its areas. Deleting the last remaining class leaves a file
// holding the header only.
TEST_F(SampleFileTest, DeletingAClassRemovesAllItsAreas) {
    const std::vector<Area> areas = {AreaOf(5, "GRASS", {{1, 1}}, 0, 1), AreaOf(4, "SOIL", {{3, 3}}, 1, 1),
                                     AreaOf(5, "GRASS", {{4, 4}}, 2, 2)};
    Open(areas);
    EXPECT_TRUE(file.DeleteClass(5));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Class has removed"}));
    EXPECT_EQ(readFile(path), SampleFileBytes({}, {areas[1]}));
    EXPECT_TRUE(file.DeleteClass(4));
    EXPECT_EQ(readFile(path), SampleFileBytes({}, {}));
}

// A failed delete must leave the original bytes, one folder entry and the file still open, whether
// the copy cannot be written or the file cannot be replaced.
TEST_F(SampleFileTest, AFailedDeleteLeavesTheWholeFile) {
    const std::vector<Area> areas = {AreaOf(5, "GRASS", {{1, 1}}), AreaOf(4, "SOIL", {{3, 3}}, 1)};
    Open(areas);
    {
        // The copy cannot be written: nothing changes, no temporary file stays.
        fixture::FileSizeLimit limit(60);
        // The size limit holds only inside these braces, and the copy needs more than 60 bytes.
        EXPECT_FALSE(file.DeleteClass(4));
    }
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Unable to Write to Disk"}));
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_TRUE(file.m_open);

    // The file may not be replaced (read-only): asked whether to save elsewhere.
    ::chmod(path.c_str(), 0444);
    ui.messages.clear();
    ui.answerMessages({platform::IDNO});
    EXPECT_FALSE(file.DeleteClass(4));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Sharing Violation: Do you want to save as another file"}));
    EXPECT_EQ(ui.messages[0].caption, "Option");
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_TRUE(file.m_open);

    // Yes, then a new name: the copy goes there and becomes the open file.
    ui.messages.clear();
    // Yes and the name other put the copy in other.sam, which becomes the open file, while the
    // read-only file keeps its bytes.
    ui.answerMessages({platform::IDYES});
    ui.answerDialogs({dir.file("other")});
    EXPECT_TRUE(file.DeleteClass(4));
    EXPECT_EQ(file.GetPath(), dir.file("other.sam"));
    EXPECT_EQ(readFile(dir.file("other.sam")), SampleFileBytes({}, {areas[0]}));
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(ui.texts().back(), "Class has removed");
    ::chmod(path.c_str(), 0644);
}

// Appending 50 samples of class 6 under a size limit must fail with nothing added. Without the
// limit, the same append must add the whole area.
TEST_F(SampleFileTest, AnAreaIsAppendedWholeOrNotAtAll) {
    Open({AreaOf(5, "GRASS", {{1, 1}})});
    std::vector<std::uint16_t> values(2 * 50, 9);
    std::vector<SampleRecord> samples;
    for (std::uint32_t i = 0; i < 50; ++i) samples.push_back({i, 9, values.data() + 2 * i});
    SampleClassRecord rec;
    rec.value = 6;
    {
        // The limit lets the file grow by 200 bytes, less than the 670 the area needs, so only
        // part of the area could be written.
        fixture::FileSizeLimit limit(bytes.size() + 200);  // room for part of the area only
        EXPECT_FALSE(file.AppendArea(rec, samples, 2));
    }
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Unable to Write to Disk"}));
    EXPECT_EQ(ui.messages[0].detail, path + "\nFile too large");
    file.Close();
    EXPECT_EQ(readFile(path), bytes);

    ASSERT_TRUE(file.OpenPath(path));
    EXPECT_TRUE(file.AppendArea(rec, samples, 2));
    file.Close();
    // The file grows by 69 for the class record, 12 per sample (4 column, 4 row and 2 bands of 2
    // bytes) and 1 for the end marker: 69 + 600 + 1 = 670.
    EXPECT_EQ(readFile(path).size(), bytes.size() + 69 + 50 * 12 + 1);
}

// With no file open, every call fails quietly: false, EOF, null or empty, and no message.
TEST_F(SampleFileTest, NothingHappensWithoutAnOpenFile) {
    SampleFileHeader h;
    SampleClassRecord rec;
    EXPECT_FALSE(file.ReadHeader(h));
    EXPECT_FALSE(file.ReadClassRecord(rec));
    EXPECT_EQ(file.ReadMarker(), EOF);
    EXPECT_FALSE(file.WriteHeader(h));
    EXPECT_FALSE(file.AppendArea(rec, {}, 2));
    EXPECT_FALSE(file.SetClassColor(1, 0));
    EXPECT_FALSE(file.ChangeClassValue(1, 2));
    EXPECT_FALSE(file.DeleteClass(1));
    EXPECT_FALSE(file.DeleteSampleAt());
    EXPECT_FALSE(file.Save());
    EXPECT_EQ(file.GetFile(), nullptr);
    EXPECT_EQ(file.GetPath(), "");
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
