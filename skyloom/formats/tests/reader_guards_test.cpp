// What every reader does before it trusts a file: it opens regular files only (a named
// pipe would block the open for ever), and the display it sizes must fit in memory.
#include "raster/core/FullResReaders.h"
#include "raster/core/RegularFile.h"
#include "skyloom/formats/FileFormats.h"
#include "raster/tests/JpegFixtures.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "skyloom/products/tests/ProductFixture.h"

#include "platform/testing/PipeRelease.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

namespace {

class ReaderGuards : public fixture::FormatsTest {};

TEST_F(ReaderGuards, NamedPipesAreRefusedWithoutWaiting) {
    std::vector<std::uint8_t> rgb(12);
    std::vector<float> raw(12);
    std::uint8_t* rgbRows[2] = {rgb.data(), rgb.data() + 6};
    float* rawRows[2] = {raw.data(), raw.data() + 6};
    auto window = [&] {
        fullres::Target t;
        t.window = {0, 0, 2, 2};
        t.size = 2;
        t.rgbRows = rgbRows;
        t.rawRows = rawRows;
        return t;
    };
    auto source = [](const std::string& path, const char* ext) {
        fullres::Source s;
        s.path = path;
        s.extension = ext;
        s.cols = s.rows = 2;
        s.bands = 3;
        return s;
    };
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> refused;
        const char* message;
    };
    const Case cases[] = {
        {"pipe.mrz", [&](const std::string& p) { return !ff->ReadMRZHeader(p); }, "Could not open file :: ReadMRZHeader"},
        {"pipe.bmp", [&](const std::string& p) { return ff->LoadBmp(p) == -1; }, "Could not open file"},
        {"pipe.jpg", [&](const std::string& p) { return ff->LoadJpeg(p) == -1; }, "Cannot open the JPEG file"},
        {"pipe.tif", [&](const std::string& p) { return !ff->ReadTiffInfo(p); }, "failure in opening tif file\n"},
        {"load.tif", [&](const std::string& p) { return ff->LoadGeoTiff(p) == -1; },
         "Unable Opening Geotiff File : \r\n Check for permission\n"},
        {"window.mrz", [&](const std::string& p) { auto t = window(); return fullres::ReadMrz8(source(p, "mrz"), t) == -1; },
         "Could not open file"},
        {"window.bmp", [&](const std::string& p) { auto t = window(); return fullres::ReadBmp(source(p, "bmp"), t) == -1; },
         "Could not open file"},
        {"window.jpg", [&](const std::string& p) { auto t = window(); return fullres::ReadJpeg(source(p, "jpg"), t) == -1; },
         "Error Runtime jpg"},
        {"window.tif", [&](const std::string& p) { auto t = window(); return fullres::ReadGeoTiff(source(p, "tif"), t) == -1; },
         "failure in makegeo\n"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << c.name;
        ui.messages.clear();
        bool refused = false;
        const bool waited = sky::testing::WaitedOnPipe(path, [&] { refused = c.refused(path); });
        EXPECT_TRUE(refused) << c.name;
        EXPECT_FALSE(waited) << c.name << " waited in open()";
        EXPECT_EQ(ui.lastText(), c.message) << c.name;
        // The detail names the pipe and says why.
        EXPECT_NE(ui.messages.back().detail.find(path), std::string::npos) << c.name << ": " << ui.messages.back().detail;
        EXPECT_NE(ui.messages.back().detail.find("pipe"), std::string::npos) << c.name << ": " << ui.messages.back().detail;
    }
}

// Product imagery whose file is a named pipe: the header readers and the loaders of
// every road say so at once.
TEST_F(ReaderGuards, ProductImageryPipesAreRefusedWithoutWaiting) {
    namespace fx = products::fixture;
    struct Case {
        const char* ext;
        int header;
        std::function<int(CFileFormats&, const std::string&)> run;
    };
    const Case cases[] = {
        {"avh", 6210, [](CFileFormats& f, const std::string& p) { return f.LoadNoaaProduct(p, 0); }},
        {"avh", 6210, [](CFileFormats& f, const std::string& p) { return f.LoadTqmProduct(p, 0); }},
        {"tqm", 540, [](CFileFormats& f, const std::string& p) { return f.LoadTqmProduct(p, 0); }},
        {"t-3", 540, [](CFileFormats& f, const std::string& p) { return f.ReadProductHeader(p); }},
        {"t-3", 540, [](CFileFormats& f, const std::string& p) { return f.LoadProduct(p, 0); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = dir.file("scene" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        fx::Scene s;
        s.ext = c.ext;
        s.header = c.header;
        s.bands = std::string(c.ext) == "t-3" ? 4 : 5;
        if (std::string(c.ext) != "t-3") s.sampleBytes = 2, s.bits = 10;
        const std::string path = fx::WriteInterleavedProduct(folder, s);
        ASSERT_FALSE(path.empty()) << c.ext;
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << c.ext;
        doc->m_strImagePath = doc->m_state.strPath = path;
        doc->m_strExtension = c.ext;
        doc->m_redBand = 0, doc->m_greenBand = 1, doc->m_blueBand = 2;
        ui.messages.clear();
        int result = 0;
        EXPECT_FALSE(sky::testing::WaitedOnPipe(path, [&] { result = c.run(*ff, path); })) << c.ext << " waited in open()";
        EXPECT_NE(result, 1) << c.ext;
        EXPECT_FALSE(ui.messages.empty()) << c.ext << ": refused without a word";
    }
}

// The display rows cost their samples, a pointer a row in each of the three tables,
// and the view's bitmap; 2 GB at most.
TEST(DisplayMemory, CountsEveryRowItAllocates) {
    struct Case { std::int64_t width, height; std::uint64_t bytes; bool fits; };
    const Case cases[] = {
        {600, 400, 600ull * 400 * 22 + 400ull * 24, true},
        {1, 60000000, 60000000ull * (22 + 24), false},  // a column of sixty million rows
        {1, 40000000, 40000000ull * (22 + 24), true},
        {40000, 40000, 40000ull * 40000 * 22 + 40000ull * 24, false},
        {0, 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFileFormats::DisplayBytes(c.width, c.height), c.bytes) << c.width << " x " << c.height;
        EXPECT_EQ(CFileFormats::DisplayFits(c.width, c.height), c.fits) << c.width << " x " << c.height;
    }
    EXPECT_FALSE(CFileFormats::DisplayFits(INT64_MAX, INT64_MAX));
}

// A JPEG's header may declare any size: one far larger than its file can hold is
// refused as no picture, and one too large to display at full resolution goes through
// the same memory check as every other format. Neither allocates its rows.
TEST_F(ReaderGuards, PicturesTooLargeForTheirFileOrTheDisplayMakeNoRows) {
    struct Case {
        const char* name;
        int width, height;
        std::size_t padding;  // junk after the picture, to make the file that large
        const char* message;
    };
    const Case cases[] = {
        {"65500 x 599 in 300 bytes", 65500, 599, 0, ""},
        {"10000 x 10000 in 31 KB", 10000, 10000, 30000, "Not enough memory to display the image"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("declared.jpg");
        sky::testing::jpeg::writeJpeg(path, 8, 8, 1);
        std::string bytes = sky::testing::readFile(path);
        const auto sof = bytes.find("\xFF\xC0");
        ASSERT_NE(sof, std::string::npos);
        bytes[sof + 5] = char(c.height >> 8), bytes[sof + 6] = char(c.height & 0xFF);
        bytes[sof + 7] = char(c.width >> 8), bytes[sof + 8] = char(c.width & 0xFF);
        bytes += std::string(c.padding, '\0');
        sky::testing::writeFile(path, bytes);
        ui.messages.clear();
        doc->m_state.bFullResolution = 1;
        EXPECT_EQ(ff->LoadJpeg(path), -1) << c.name;
        const std::string expected = *c.message ? std::string(c.message)
                                                : "Not a valid JPEG file: a picture of 65500 x 599 pixels cannot be held in " +
                                                      std::to_string(bytes.size()) + " bytes";
        EXPECT_EQ(ui.texts(), std::vector<std::string>{expected}) << c.name;
        EXPECT_TRUE(doc->m_ppRgbRows.IsEmpty()) << c.name;
    }
}

// Small text files (colour tables, polygon files) are read whole, so what is not a
// regular file or is larger than such a file can be is never read at all.
TEST_F(ReaderGuards, SmallFilesAreReadWholeOnlyWhenRegularAndSmall) {
    const std::string text = "255-0-0\n0-255-0\n";
    const std::string small = dir.file("table.cmt");
    std::ofstream(small, std::ios::binary) << text;
    const std::string pipe = dir.file("table.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.cmt");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);

    struct Case {
        const char* name;
        std::string path;
        std::size_t cap;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"regular", small, 1 << 20, text},
        {"exactly the cap", small, text.size(), text},
        {"over the cap", small, text.size() - 1, std::nullopt},
        {"named pipe", pipe, 1 << 20, std::nullopt},
        {"folder", folder, 1 << 20, std::nullopt},
        {"missing", dir.file("none.cmt"), 1 << 20, std::nullopt},
    };
    for (const auto& c : cases) {
        sky::testing::PipeRelease release(pipe);
        EXPECT_EQ(raster::ReadSmallFile(c.path, c.cap), c.expected) << c.name;
        EXPECT_FALSE(release.Released()) << c.name << " waited in open()";
    }
}

// The one open of a regular file for reading: it never waits on a pipe, and what is
// wrong with a path is told in words for the messages.
TEST_F(ReaderGuards, RegularFilesOpenAndOthersAreToldWhy) {
    const std::string small = dir.file("data.bin");
    std::ofstream(small, std::ios::binary) << "12345";
    const std::string pipe = dir.file("data.fifo");
    ASSERT_TRUE(sky::testing::MakePipe(pipe));
    const std::string folder = dir.file("folder.bin");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::string path;
        bool opens;
        std::string problem;
    };
    const Case cases[] = {
        {"regular", small, true, ""},
        {"named pipe", pipe, false, "it is a named pipe, not a file"},
        {"folder", folder, false, "it is a folder, not a file"},
        {"missing", dir.file("none.bin"), false, "No such file or directory"},
        {"no name", "", false, "no file name is given"},
    };
    for (const auto& c : cases) {
        raster::OpenedFile f;
        EXPECT_FALSE(sky::testing::WaitedOnPipe(pipe, [&] { f = raster::OpenRegularFile(c.path); })) << c.name;
        EXPECT_EQ(f.fp != nullptr, c.opens) << c.name;
        EXPECT_EQ(raster::FileProblem(c.path), c.problem) << c.name;
        if (c.opens) {
            EXPECT_EQ(f.size, 5u);
            char bytes[8] = {};
            EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f.fp.get()), 5u);  // reads as a blocking stream does
            EXPECT_STREQ(bytes, "12345");
        }
    }
}

}  // namespace
