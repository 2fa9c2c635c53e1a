/*
 * Tests the fixed-offset header readers on fixture imagery, leader and volume files. Whole files
 * show every field, cut files stop at the first field they do not hold whole, a corner that is no
 * number is shown and then ends the reading, and mode codes are matched exactly. Further tests
 * cover trimming, byte ranges, which files are read at all, reads bounded by a count, and the
 * case-insensitive lookups and name order of CdFiles.
 */
#include "cdcatalogue/core/CdFiles.h"
#include "cdcatalogue/core/HeaderFields.h"
#include "platform/testing/TempDir.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

namespace fx = products::fixture;
using cdcatalogue::FieldReading;
using cdcatalogue::ShownText;
using Shown = std::vector<ShownText>;

std::string bytesOf(const std::vector<char>& v) {
    return std::string(v.begin(), v.end());
}

std::string imageryBytes() {
    fx::ProductCd cd;
    // The 8 pixels and 6 lines chosen here reappear among the expected texts in kImageryShown.
    cd.scene.pixels = 8;
    cd.scene.lines = 6;
    return bytesOf(fx::Descriptor(cd.scene, cd.scene.bands));
}

std::string leaderBytes(const fx::SceneText& t = {}) {
    return bytesOf(fx::Leader6120(t));
}

std::string volumeBytes(const fx::VolumeFields& v = {}) {
    return bytesOf(fx::ProductVolume(fx::SceneText{}, v));
}

// Expected pairs of control name and shown text, in table order, with the control names spelled as
// the tables spell them.
const Shown kImageryShown = {{"Imgrec", "6"}, {"REclen", "14"}, {"Nbits", "8"}, {"Text26", "1"},
                             {"Numbnd", "1"}, {"Pixpl", "8"},   {"Text19", "4"}, {"Text20", "8"},
                             {"Text21", "2"}, {"Text16", "255"}};

// Each corner shows its degree text in the pattern ("79." for 79) and then its
// degrees-minutes-seconds form: 18.25 gives 18d 15m 00s, since 0.25 x 60 = 15. Clat and Clon are
// shown as stored.
const Shown kLeaderShown = {{"Path1", "101"},          {"Row1", "57"},       {"Clat", "17.500000"},
                            {"Clon", "78.250000"},     {"Tllat", "18.25"},   {"Tllatd", "18d 15m 00s"},
                            {"Tllon", "77.5"},         {"Tllond", "77d 30m 00s"}, {"Brlat", "16.75"},
                            {"brlatdms", "16d 45m 00s"}, {"Brlon", "79."},     {"brlondms", "79d 00m 00s"}};

const Shown kVolumeShown = {{"Satid1", "1C"},      {"Mode", "Panchromatic"}, {"bndil", "BIL"},
                            {"Sensor1", "PAN"},    {"Dop1", "12-MAR-97"},    {"Quad1", "A1"}};

// The first n expected pairs, for readings that stop early.
Shown firstOf(const Shown& all, std::size_t n) {
    return Shown(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(HeaderFields, WholeFilesShowEveryField) {
    const FieldReading imagery = readHeaderFields(imageryBytes(), cdcatalogue::imageryDescriptorFields());
    EXPECT_TRUE(imagery.complete);
    EXPECT_EQ(imagery.shown, kImageryShown);
    const FieldReading leader = readHeaderFields(leaderBytes(), cdcatalogue::leaderSceneFields());
    EXPECT_TRUE(leader.complete);
    EXPECT_EQ(leader.shown, kLeaderShown);
    const FieldReading volume = readHeaderFields(volumeBytes(), cdcatalogue::volumeFields());
    EXPECT_TRUE(volume.complete);
    EXPECT_EQ(volume.shown, kVolumeShown);
}

TEST(HeaderFields, ShortFileStopsAtTheFirstFieldItDoesNotHoldWhole) {
    const struct {
        const char* what;
        std::string bytes;
        std::span<const cdcatalogue::HeaderField> table;
        std::size_t size;
        Shown shown;
    } cases[] = {
        {"imagery empty", imageryBytes(), cdcatalogue::imageryDescriptorFields(), 0, {}},
        {"imagery one byte short of the first", imageryBytes(), cdcatalogue::imageryDescriptorFields(), 185, {}},
        {"imagery up to the last byte of the third", imageryBytes(), cdcatalogue::imageryDescriptorFields(), 220,
         firstOf(kImageryShown, 3)},
        {"imagery one byte short of the last", imageryBytes(), cdcatalogue::imageryDescriptorFields(), 447,
         firstOf(kImageryShown, 9)},
        {"leader without its second record", leaderBytes(), cdcatalogue::leaderSceneFields(), 6120, {}},
        {"leader ending inside the top-left longitude", leaderBytes(), cdcatalogue::leaderSceneFields(), 6290,
         firstOf(kLeaderShown, 6)},
        {"volume of one record", volumeBytes(), cdcatalogue::volumeFields(), 360, firstOf(kVolumeShown, 4)},
        {"volume ending inside the quadrant", volumeBytes(), cdcatalogue::volumeFields(), 1541,
         firstOf(kVolumeShown, 5)},
    };
    for (const auto& c : cases) {
        // substr cuts the one fixture to each case's size, so every cut is tested on the same
        // bytes.
        const FieldReading r = readHeaderFields(std::string_view(c.bytes).substr(0, c.size), c.table);
        EXPECT_FALSE(r.complete) << c.what;
        EXPECT_EQ(r.shown, c.shown) << c.what;
    }
}

TEST(HeaderFields, CornerThatIsNoNumberIsShownThenStops) {
    std::string leader = leaderBytes();
    // The 16 bytes at offset 6412 hold the bottom-right latitude. This text is shown as it stands
    // and the reading stops, so its degrees-minutes-seconds entry never appears.
    leader.replace(6412, 16, "  NOT A NUMBER  ");  // bottom-right latitude
    const FieldReading r = readHeaderFields(leader, cdcatalogue::leaderSceneFields());
    EXPECT_FALSE(r.complete);
    Shown want = firstOf(kLeaderShown, 8);
    want.push_back({"Brlat", "  NOT A NUMBER  "});
    EXPECT_EQ(r.shown, want);
}

// Only "MS" and "PA" map to mode names. Lower case or padded codes leave no Mode entry, yet the
// reading still completes.
TEST(HeaderFields, ModeCodesAreComparedAsTheyStand) {
    const struct {
        const char* code;
        std::optional<std::string> shown;
    } cases[] = {{"MS", "Multi-Spectral Mode"}, {"PA", "Panchromatic"}, {"ms", std::nullopt},
                 {" M", std::nullopt},           {"P ", std::nullopt}};
    for (const auto& c : cases) {
        fx::VolumeFields v;
        v.mode = c.code;
        const FieldReading r = readHeaderFields(volumeBytes(v), cdcatalogue::volumeFields());
        EXPECT_TRUE(r.complete) << c.code;
        const auto mode = std::find_if(r.shown.begin(), r.shown.end(), [](const ShownText& s) { return s.control == "Mode"; });
        EXPECT_EQ(mode == r.shown.end() ? std::nullopt : std::optional<std::string>(mode->text), c.shown) << c.code;
    }
}

TEST(HeaderFields, TextFieldsAreTrimmedAndEndAtNul) {
    // Trimming removes spaces only, not tabs, and the text ends at the first NUL. fieldBytes takes
    // 1-based inclusive positions, so {2, 4} is "bcd", and it refuses position 0, a reversed
    // range, or a range past the end.
    EXPECT_EQ(cdcatalogue::trimmedText("  12 34  "), "12 34");
    EXPECT_EQ(cdcatalogue::trimmedText(std::string_view("AB\0CD", 5)), "AB");
    EXPECT_EQ(cdcatalogue::trimmedText("\t1\t"), "\t1\t");  // blanks only
    EXPECT_EQ(cdcatalogue::fieldBytes("abcdef", {2, 4}), "bcd");
    EXPECT_EQ(cdcatalogue::fieldBytes("abcdef", {6, 6}), "f");
    EXPECT_EQ(cdcatalogue::fieldBytes("abcdef", {6, 7}), std::nullopt);
    EXPECT_EQ(cdcatalogue::fieldBytes("abcdef", {0, 2}), std::nullopt);
    EXPECT_EQ(cdcatalogue::fieldBytes("abcdef", {4, 3}), std::nullopt);
}

TEST(HeaderFiles, OnlyRegularFilesAreRead) {
    sky::testing::TempDir dir;
    sky::testing::writeFile(dir.file("leader"), leaderBytes());
    std::filesystem::create_directory(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // A symlink to the leader is read through to the regular file, while missing paths, folders
    // and pipes give an empty, incomplete reading.
    std::filesystem::create_symlink(dir.file("leader"), dir.file("link"));

    const auto fields = cdcatalogue::leaderSceneFields();
    EXPECT_EQ(cdcatalogue::readHeaderFile(dir.file("leader"), fields).shown, kLeaderShown);
    EXPECT_EQ(cdcatalogue::readHeaderFile(dir.file("link"), fields).shown, kLeaderShown);
    for (const char* name : {"missing", "folder", "fifo"}) {
        const FieldReading r = cdcatalogue::readHeaderFile(dir.file(name), fields);
        EXPECT_FALSE(r.complete) << name;
        EXPECT_TRUE(r.shown.empty()) << name;
    }
}

TEST(HeaderFiles, ReadsNoMoreThanAsked) {
    sky::testing::TempDir dir;
    sky::testing::writeFile(dir.file("f"), "0123456789");
    const struct {
        std::size_t count;
        std::string bytes;
    } cases[] = {{0, ""}, {4, "0123"}, {10, "0123456789"}, {1000000000, "0123456789"}};
    for (const auto& c : cases) {
        const auto head = cdcatalogue::readFileHead(dir.file("f"), c.count);
        EXPECT_TRUE(head.ok());
        EXPECT_EQ(head.bytes, c.bytes) << c.count;
    }
    EXPECT_EQ(cdcatalogue::readWholeFile(dir.file("f"), 9).status, cdcatalogue::ReadStatus::TooLarge);
    EXPECT_EQ(cdcatalogue::readWholeFile(dir.file("f"), 10).bytes, "0123456789");
}

TEST(CdFolders, NamesInAnyCaseFirstInNameOrder) {
    sky::testing::TempDir dir;
    for (const char* name : {"volume.pan", "VOLUME.T-4", "Imagery2.pan", "imagery1.pan", "readme"})
        sky::testing::writeFile(dir.file(name), "x");
    std::filesystem::create_directory(dir.file("Product1"));
    sky::testing::writeFile(dir.file("PRODUCT1"), "a file of that name");

    using cdcatalogue::EntryKind;
    // firstEntry takes the first match in name order, which folds case before comparing bytes, so
    // "volume.pan" comes before "VOLUME.T-4" because "p" sorts before "t".
    const auto volume = cdcatalogue::firstEntry(
        dir.path().string(), [](std::string_view n) { return cdcatalogue::startsWithNoCase(n, "volume."); });
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->name, "volume.pan");  // "pan" before "t-4" whatever the case
    const auto imagery = cdcatalogue::firstEntry(
        dir.path().string(), [](std::string_view n) { return cdcatalogue::startsWithNoCase(n, "IMAGERY"); });
    ASSERT_TRUE(imagery);
    EXPECT_EQ(imagery->name, "imagery1.pan");
    EXPECT_EQ(imagery->kind, EntryKind::File);

    // findNoCase matches a whole name in any case and filters by kind, so "product1" finds both
    // the folder "Product1" and the file "PRODUCT1", while "product" finds nothing.
    const auto folder = cdcatalogue::findNoCase(dir.path().string(), "product1", EntryKind::Folder);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name, "Product1");
    const auto file = cdcatalogue::findNoCase(dir.path().string(), "product1", EntryKind::File);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "PRODUCT1");
    EXPECT_FALSE(cdcatalogue::findNoCase(dir.path().string(), "product", EntryKind::Folder));
    EXPECT_FALSE(cdcatalogue::findNoCase(dir.file("missing"), "x", EntryKind::File));

    // Names equal when folded are ordered by bytes, upper case first, and a prefix sorts before
    // the longer name.
    EXPECT_TRUE(cdcatalogue::lessInNameOrder("VOLUME.PAN", "volume.pan"));  // ties broken by bytes
    EXPECT_TRUE(cdcatalogue::lessInNameOrder("a", "B"));
    EXPECT_TRUE(cdcatalogue::lessInNameOrder("ab", "abc"));
}

TEST(CdFolders, LastFileAndSubfoldersInNameOrder) {
    sky::testing::TempDir dir;
    for (const char* name : {"CDINFO", "readme.txt", "Zeta", "apple"}) sky::testing::writeFile(dir.file(name), "x");
    for (const char* name : {"zz-folder", "Cd2", "cd10", "CD1"}) std::filesystem::create_directory(dir.file(name));
    std::filesystem::create_directory_symlink(dir.file("CD1"), dir.file("link-to-cd1"));

    // lastFile takes the last regular file in name order and skips folders, so a folder alone or a
    // missing path gives nothing.
    const auto last = cdcatalogue::lastFile(dir.path().string());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "Zeta");  // folders are not files, however late they come
    EXPECT_FALSE(cdcatalogue::lastFile(dir.file("CD1")));  // a folder without files
    EXPECT_FALSE(cdcatalogue::lastFile(dir.file("missing")));

    std::vector<std::string> names;
    for (const auto& f : cdcatalogue::subfolders(dir.path().string())) names.push_back(f.name);
    // "cd10" comes before "Cd2" because names compare character by character, not as numbers, and
    // the symlink to a folder is listed as a subfolder.
    EXPECT_EQ(names, (std::vector<std::string>{"CD1", "cd10", "Cd2", "link-to-cd1", "zz-folder"}));
    EXPECT_TRUE(cdcatalogue::subfolders(dir.file("missing")).empty());
}

}  // namespace
