// The read-only sample reader: walks in the order the statistics tools drive it,
// files it refuses, and the command-line tail rules.
#include "tools/common/SampleReader.h"

#include "classifier/core/tests/SampleFixture.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using fixture::AreaOf;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

namespace {

// Walked gathers what Walk read: the header's band count and, in file order, each class record's
// value, its raw 22-byte name and every sample's band values.
struct Walked {
    std::uint16_t bands = 0;
    std::vector<std::uint16_t> classValues;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint16_t>> samples;
};

// The reading loop of the accuracy assessment.
Walked Walk(const std::string& path) {
    tools::CSampleFile reader;
    reader.m_path = path;
    Walked w;
    // A file that does not open yields a Walked with bands 0, so the caller's band check fails
    // instead of the walk reading anything.
    if (!reader.OpenForRead()) return w;
    SampleFileHeader header;
    EXPECT_TRUE(reader.ReadHeader(header));
    w.bands = header.bands;
    EXPECT_EQ(header.rows, 0u);  // the scene size is skipped
    // One buffer sized from the header is filled through s.values by each ReadSample; push_back
    // copies it, so each stored sample keeps its own values.
    std::vector<std::uint16_t> values(header.bands);
    SampleClassRecord record;
    // The marker is reset before every ReadClassRecord because a failed read leaves the record as
    // it was (see the 'Q' check later); a stale 'P' would otherwise loop forever at the end of the
    // file.
    record.marker = ' ';
    reader.ReadClassRecord(record);
    // Each record marked 'P' is followed by pixelCount samples of header.bands values each.
    while (record.marker == 'P') {
        w.classValues.push_back(record.value);
        w.names.push_back(std::string(record.name, 22));
        for (std::uint32_t i = 0; i < record.pixelCount; ++i) {
            SampleRecord s;
            s.values = values.data();
            reader.ReadSample(s, header.bands);
            w.samples.push_back(values);
        }
        // The marker after an area's samples is read and its result ignored, so a file whose last
        // end marker is missing still ends the walk with every sample read.
        reader.ReadMarker();
        record.marker = ' ';
        reader.ReadClassRecord(record);
    }
    // Close both marks the reader closed and clears m_path.
    reader.Close();
    EXPECT_FALSE(reader.m_open);
    EXPECT_TRUE(reader.m_path.empty());
    return w;
}

}  // namespace

TEST(SampleReader, WalksZeroOneAndThreeAreas) {
    TempDir dir;
    ScriptedUi ui;
    fixture::SampleScene scene;
    scene.bands = 2;
    // The three areas hold 2, 1 and 1 samples, 4 in all, and class value 1 appears twice:
    // duplicates are kept in file order, giving {1, 7, 1}.
    const std::vector<fixture::Area> three = {AreaOf(1, "WATER", {{1, 2}, {3, 4}}), AreaOf(7, "SOIL", {{5, 6}}),
                                              AreaOf(1, "WATER", {{7, 8}}, 3, 2)};
    struct Case {
        std::vector<fixture::Area> areas;
        bool lastEnd;
        std::vector<std::uint16_t> values;
        std::size_t samples;
    } cases[] = {
        {{}, true, {}, 0},
        {{three[0]}, true, {1}, 2},
        {three, true, {1, 7, 1}, 4},
        {three, false, {1, 7, 1}, 4},  // the last "E" missing
    };
    for (auto& c : cases) {
        // Only the last area's end marker is switched, so the last two cases differ only in
        // whether the final "E" is written.
        if (!c.areas.empty()) c.areas.back().withEnd = c.lastEnd;
        const std::string path = dir.file("walk.sam");
        // Every case rewrites the same file, which is why the walk after the loop sees the last
        // case's file.
        sky::testing::writeFile(path, fixture::SampleFileBytes(scene, c.areas));
        const Walked w = Walk(path);
        EXPECT_EQ(w.bands, 2);
        EXPECT_EQ(w.classValues, c.values);
        EXPECT_EQ(w.samples.size(), c.samples);
    }
    // This re-walks the file left by the last case, the one without a final "E": its last sample
    // is {7, 8}, and the name comes back as 22 bytes, "SOIL" followed by 18 zero bytes.
    const Walked w = Walk(dir.file("walk.sam"));
    EXPECT_EQ(w.samples.back(), (std::vector<std::uint16_t>{7, 8}));
    EXPECT_EQ(w.names[1], std::string("SOIL") + std::string(18, '\0'));  // exactly as stored
    // No message was shown by any walk, including the one over the file with the missing end
    // marker.
    EXPECT_TRUE(ui.messages.empty());
}

TEST(SampleReader, RefusesWhatItCannotUseAndThenReadsNothing) {
    TempDir dir;
    fixture::SampleScene scene;
    fixture::SampleScene wide = scene;
    wide.bands = 256;
    fixture::Area cut = AreaOf(2, "CUT", {{1, 1}, {2, 2}});
    // The cut area claims 5 pixels but holds 2, so the file ends before the record's samples do.
    cut.claimedPixels = 5;
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {fixture::SampleFileBytes(scene, {AreaOf(0, "ZERO", {{1, 1}})}), "Sample file has class value 0: 1 to 254 are allowed"},
        {fixture::SampleFileBytes(scene, {AreaOf(255, "HIGH", {{1, 1}})}), "Sample file has class value 255: 1 to 254 are allowed"},
        {fixture::SampleFileBytes(wide, {}), "Sample file has 256 bands: 1 to 255 are allowed"},
        {fixture::SampleFileBytes(scene, {cut}), "Sample file is incomplete"},
        {"short", "Sample file is incomplete"},
    };
    // Every bad file is refused at OpenForRead with its own text, the caption "ERROR" and one
    // shared detail naming the file.
    for (const auto& c : cases) {
        ScriptedUi ui;
        sky::testing::writeFile(dir.file("bad.sam"), c.bytes);
        tools::CSampleFile reader;
        reader.m_path = dir.file("bad.sam");
        EXPECT_FALSE(reader.OpenForRead());
        EXPECT_EQ(ui.lastText(), c.text);
        EXPECT_EQ(ui.messages.back().caption, "ERROR");
        EXPECT_EQ(ui.messages.back().detail, dir.file("bad.sam") + ": it is not a sample file the tools can use");
        // After a refusal the reader is closed with its path cleared: ReadHeader returns false and
        // leaves the caller's header untouched (bands stays 9), and ReadBandCount gives 0.
        EXPECT_FALSE(reader.m_open);
        EXPECT_TRUE(reader.m_path.empty());
        SampleFileHeader header;
        header.bands = 9;
        EXPECT_FALSE(reader.ReadHeader(header));
        EXPECT_EQ(header.bands, 9);
        EXPECT_EQ(reader.ReadBandCount(), 0);
    }
    // A pipe is refused at once: opening it for reading would wait for a writer. A file
    // that stat sizes 0 is not read: a system file such as /proc/kmsg would be read as it grows.
    ASSERT_EQ(::mkfifo(dir.file("pipe.sam").c_str(), 0600), 0);
    sky::testing::writeFile(dir.file("empty.sam"), "");
    const struct {
        std::string path;
        std::string detail;
    } unopened[] = {{"", "no file name is given"},
                    {dir.file("missing.sam"), dir.file("missing.sam") + ": No such file or directory"},
                    {dir.path().string(), dir.path().string() + ": it is a folder, not a file"},
                    {dir.file("pipe.sam"), dir.file("pipe.sam") + ": it is a named pipe, not a file"},
                    {dir.file("empty.sam"), dir.file("empty.sam") + ": it holds no data: its size is 0"},
                    {"/proc/self/stat", "/proc/self/stat: it holds no data: its size is 0"}};
    // Each of these is refused before any content is read, with the same text and a detail giving
    // the reason; CanOpenForReading also returns false for each.
    for (const auto& c : unopened) {
        ScriptedUi ui;
        tools::CSampleFile reader;
        reader.m_path = c.path;
        EXPECT_FALSE(reader.OpenForRead()) << c.path;
        EXPECT_EQ(ui.lastText(), "File can not be open");
        EXPECT_EQ(ui.messages.back().caption, "ERROR");
        EXPECT_EQ(ui.messages.back().detail, c.detail);
        EXPECT_EQ(tools::CanOpenForReading(c.path), false) << c.path;
    }
}

TEST(SampleReader, ReadsTheBandCountAndLeavesACutRecordAlone) {
    TempDir dir;
    ScriptedUi ui;
    fixture::SampleScene scene;
    scene.bands = 4;
    const std::string path = dir.file("four.sam");
    sky::testing::writeFile(path, fixture::SampleFileBytes(scene, {AreaOf(3, "ONE", {{1, 2, 3, 4}})}));
    tools::CSampleFile reader;
    reader.m_path = path;
    ASSERT_TRUE(reader.OpenForRead());
    // The band count is read straight after opening, and ReadHeader still succeeds after it.
    EXPECT_EQ(reader.ReadBandCount(), 4);
    SampleFileHeader header;
    ASSERT_TRUE(reader.ReadHeader(header));
    SampleClassRecord record;
    ASSERT_TRUE(reader.ReadClassRecord(record));
    std::vector<std::uint16_t> values(4, 0);
    SampleRecord sample;
    sample.values = values.data();
    ASSERT_TRUE(reader.ReadSample(sample, 4));
    reader.ReadMarker();
    // 'Q' is a sentinel: after the only area's samples and marker the file is at its end, and the
    // failing read must leave the record as it was.
    record.marker = 'Q';
    EXPECT_FALSE(reader.ReadClassRecord(record));  // end of file: the record stays
    EXPECT_EQ(record.marker, 'Q');
    // The sample's four band values arrive in band order.
    EXPECT_EQ(values, (std::vector<std::uint16_t>{1, 2, 3, 4}));
}

// The case with no arguments resolves to an empty string. A path with a blank, whether given as
// one argument or split into two, resolves to the existing file. Anything up to and including the
// first ".exe" is cut, together with the character after it. In "a.exe.exe b.sam" that character
// is the second '.', which leaves "exe b.sam". A tail without ".exe" comes back unchanged even
// when no such file exists.
TEST(SampleCommandLine, TailAndTheExeCut) {
    TempDir dir;
    const std::string real = dir.file("set 1.sam");
    sky::testing::writeFile(real, "x");
    const struct {
        std::vector<std::string> args;
        std::string resolved;
    } cases[] = {
        {{}, ""},
        {{real}, real},                                      // one argument with a blank
        {{dir.file("set"), "1.sam"}, real},                  // the same path split into two
        {{"/opt/Program", "Files/dadovided.exe", real}, real},  // unquoted program path ahead
        {{"/opt/tools/dadovided.exe"}, ""},                  // nothing after ".exe"
        {{"/nowhere/set1.SAM"}, "/nowhere/set1.SAM"},        // no ".exe": stays
        {{"a.exe.exe", "b.sam"}, "exe b.sam"},              // cut after the first ".exe"
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"dadovided"};
        for (const auto& a : c.args) argv.push_back(a.c_str());
        const std::string tail = tools::CommandTail(int(argv.size()), argv.data());
        EXPECT_EQ(tools::ResolveSampleArgument(tail), c.resolved) << tail;
    }
}
