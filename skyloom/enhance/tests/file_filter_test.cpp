#include "skyloom/enhance/FileFilter.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/TiffStructure.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using filefilter::ChooseKernel;
using filefilter::FileKernel;
using filefilter::KernelSettings;
using filefilter::Rule;

FileKernel KernelFor(const std::string& name, int dimension = 3, int engineDivisor = 9, int threshold = 20) {
    KernelSettings s;
    s.name = name;
    s.dimension = dimension;
    s.engineDivisor = engineDivisor;
    s.engineThreshold = threshold;
    return ChooseKernel(s).kernel;
}

struct KernelCase {
    std::string name;
    int dimension;
    Rule rule;
    int window, divisor;
    float offset;
};

TEST(ChooseKernel, NamesGiveTheirWindowDivisorAndOffset) {
    const KernelCase cases[] = {
        {"Mean", 3, Rule::Mean, 5, 25, 0},          {"MEAN", 5, Rule::Mean, 5, 25, 0},
        {"Median", 5, Rule::Rank, 3, 1, 0},         {"range", 3, Rule::Rank, 3, 1, 0},
        {"sobel", 3, Rule::Gradient, 3, 9, 0},      {"SobelEdge", 5, Rule::Gradient, 3, 9, 0},
        {"perwitt", 3, Rule::Gradient, 3, 9, 0},    {"SimpleEdge", 5, Rule::Kernel, 3, 1, 0},
        {"userdef", 5, Rule::Kernel, 5, 9, 0},      {"UserDefined", 3, Rule::Kernel, 3, 9, 0},
        {"EdgeSharpen", 5, Rule::Kernel, 3, 9, 0},  {"emboss", 3, Rule::Kernel, 3, 1, 128},
        {"Guassian", 3, Rule::Kernel, 5, 20, 0},    {"EdgeDetect", 5, Rule::EdgeDetect, 3, 1, 0},
        {"edgesharpen", 3, Rule::Kernel, 3, 9, 0},  {"EDGESHARPEN", 3, Rule::None, 3, 1, 0},
        {"simple_edge", 3, Rule::None, 3, 1, 0},    {"", 3, Rule::None, 3, 1, 0},
    };
    for (const KernelCase& c : cases) {
        KernelSettings s;
        s.name = c.name;
        s.dimension = c.dimension;
        s.divisor = 1;
        s.engineDivisor = 9;
        const auto choice = ChooseKernel(s);
        EXPECT_EQ(choice.kernel.rule, c.rule) << c.name;
        EXPECT_EQ(choice.kernel.window, c.window) << c.name;
        EXPECT_EQ(choice.dimension, c.window) << c.name;
        EXPECT_EQ(choice.kernel.divisor, c.divisor) << c.name;
        EXPECT_EQ(choice.kernel.offset, c.offset) << c.name;
        EXPECT_FALSE(choice.incorrectDimensions);
    }
}

TEST(ChooseKernel, OddDimensionsAreFlaggedAndPrewittSetsItsThreshold) {
    KernelSettings s;
    s.name = "Guassian";
    s.dimension = 7;
    auto choice = ChooseKernel(s);
    EXPECT_TRUE(choice.incorrectDimensions);
    EXPECT_EQ(choice.dimension, 5);
    // The user kernel keeps the dimension as its window, even one refused later.
    std::int32_t user[10][10] = {};
    user[0][0] = 7;
    s.name = "userdef";
    s.dimension = 4;
    s.userKernel = &user;
    choice = ChooseKernel(s);
    EXPECT_TRUE(choice.incorrectDimensions);
    EXPECT_EQ(choice.kernel.window, 4);
    EXPECT_EQ(choice.kernel.kernel[0][0], 7);
    s.name = "Perwitt";
    s.engineThreshold = 60;
    s.dimension = 3;
    choice = ChooseKernel(s);
    EXPECT_EQ(choice.engineThreshold, 20);
    EXPECT_EQ(choice.kernel.threshold, 20);
    s.name = "Median";
    EXPECT_TRUE(ChooseKernel(s).rankWindow);
}

// ---- one row

template <class T>
std::vector<T> OneRow(const FileKernel& k, const std::vector<std::vector<T>>& rows, int stride, int bits,
                      bool zero) {
    std::vector<const T*> window;
    for (const auto& r : rows) window.push_back(r.data());
    std::vector<T> out(rows[0].size());
    filefilter::FilterRows(k, window.data(), out.data(), stride, int(rows[0].size()) / stride, bits, zero);
    return out;
}

TEST(FilterRows, StepEdgeSamplesAndBorderColumns) {
    using Row = std::vector<std::uint8_t>;
    const std::vector<Row> step(3, Row{0, 0, 0, 90, 90, 90});
    struct Case {
        std::string name;
        bool zeroBorders;
        Row expected;
    } cases[] = {
        {"SobelEdge", false, {0, 0, 40, 40, 0, 90}},   // (a + b) / 9, a the kernel, b its transpose
        {"SobelEdge", true, {0, 0, 40, 40, 0, 0}},     // the ".mrz" road writes 0 at the borders
        {"EdgeDetect", true, {0, 0, 255, 255, 0, 0}},
        {"EdgeDetect", false, {0, 0, 255, 255, 0, 90}},
        {"Emboss", true, {0, 128, 218, 218, 128, 90}},
        {"Median", true, {0, 0, 0, 90, 90, 90}},
        {"Range", true, {0, 0, 90, 90, 0, 90}},        // not binarised on files
        {"Maximum", true, {0, 0, 90, 90, 90, 90}},
        {"Minimum", true, {0, 0, 0, 0, 90, 90}},
        {"EdgeSharpen", true, {0, 0, 30, 120, 90, 90}},  // |-270| / 9: files take the magnitude
        {"SimpleEdge", true, {0, 0, 90, 90, 0, 90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneRow(KernelFor(c.name), step, 1, 8, c.zeroBorders), c.expected) << c.name;
    // A sum above the threshold only survives; Sobel at divisor 1 is held to 255.
    EXPECT_EQ(OneRow(KernelFor("SobelEdge", 3, 1), step, 1, 8, true), (Row{0, 0, 255, 255, 0, 0}));
    EXPECT_EQ(OneRow(KernelFor("SobelEdge", 3, 9, 40), step, 1, 8, true), (Row{0, 0, 0, 0, 0, 0}));
}

TEST(FilterRows, MeanAndGaussianUseFiveRowsAndInterleavedSamples) {
    using Row = std::vector<std::uint8_t>;
    // Two samples a pixel: the first constant 50, the second a step.
    Row r;
    for (int x = 0; x < 6; ++x) r.insert(r.end(), {50, std::uint8_t(x >= 3 ? 100 : 0)});
    const std::vector<Row> rows(5, r);
    const Row mean = OneRow(KernelFor("Mean"), rows, 2, 8, true);
    // Columns 2 and 3 only have a full 5 x 5 window: 25 x 50 / 25; 10 x 100 / 25 and 15 x 100 / 25.
    EXPECT_EQ(mean, (Row{50, 0, 50, 0, 50, 40, 50, 60, 50, 100, 50, 100}));
    const Row gauss = OneRow(KernelFor("Guassian"), rows, 2, 8, true);
    EXPECT_EQ(gauss, (Row{50, 0, 50, 0, 50, 25, 50, 75, 50, 100, 50, 100}));
}

TEST(FilterRows, SixteenBitSamplesClipAtTheirTopAndMarkHalfRange) {
    using Row = std::vector<std::uint16_t>;
    const std::vector<Row> step(3, Row{0, 0, 0, 60000, 60000, 60000});
    // 17 x 60000 - 5 x 60000 over 9 = 80000: clipped to 65535.
    EXPECT_EQ(OneRow(KernelFor("EdgeSharpen"), step, 1, 16, false), (Row{0, 0, 20000, 65535, 60000, 60000}));
    EXPECT_EQ(OneRow(KernelFor("EdgeDetect"), step, 1, 16, false), (Row{0, 0, 65535, 65535, 0, 60000}));
    const std::vector<Row> low(3, Row{0, 0, 0, 8000, 8000, 8000});  // magnitude 32000 < 32768
    EXPECT_EQ(OneRow(KernelFor("EdgeDetect"), low, 1, 16, false), (Row{0, 0, 0, 0, 0, 8000}));
    const std::vector<Row> high(3, Row{0, 0, 0, 8192, 8192, 8192});  // 32768 reaches it
    EXPECT_EQ(OneRow(KernelFor("EdgeDetect"), high, 1, 16, false), (Row{0, 0, 65535, 65535, 0, 8192}));
}

// ---- files

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct FileFilterTest : ::testing::Test {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    platform::NullProgress progress;
    std::unique_ptr<CImageInfo> info = std::make_unique<CImageInfo>();

    // A band-interleaved-by-line 8-bit ".mrz" file.
    std::string WriteMrz(const std::string& name, int cols, int rows, int bands,
                         const std::function<int(int b, int y, int x)>& value) {
        info->m_rows = rows;
        info->m_cols = cols;
        info->m_bands = bands;
        MrzHeaderBytes header;
        FormatMrzHeader(*info, header);
        std::string bytes(header.data(), header.size());
        for (int y = 0; y < rows; ++y)
            for (int b = 0; b < bands; ++b)
                for (int x = 0; x < cols; ++x) bytes += char(std::uint8_t(value(b, y, x)));
        const std::string path = dir.file(name);
        sky::testing::writeFile(path, bytes);
        return path;
    }
    int Sample(const std::string& bytes, int b, int y, int x) const {
        const std::size_t at = MRZ_HEADER_LENGTH + (std::size_t(y) * info->m_bands + b) * info->m_cols + x;
        return std::uint8_t(bytes.at(at));
    }
    std::string WriteTiff(const std::string& name, fixture::TiffRecipe recipe) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
};

TEST_F(FileFilterTest, MrzEdgeRowsStayAndBorderColumnsAreCopiedOrZero) {
    const auto value = [](int b, int y, int x) { return b == 0 ? (x >= 3 ? 90 : 0) : 10 * y + x; };
    const std::string src = WriteMrz("in.mrz", 6, 6, 2, value);
    const std::string out = dir.file("out.mrz");
    ASSERT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("Guassian"), &progress), 1);
    const std::string bytes = ReadAll(out);
    ASSERT_EQ(bytes.size(), ReadAll(src).size());
    EXPECT_EQ(bytes.substr(0, MRZ_HEADER_LENGTH), ReadAll(src).substr(0, MRZ_HEADER_LENGTH));
    for (int b = 0; b < 2; ++b)
        for (int x = 0; x < 6; ++x)
            for (int y : {0, 1, 4, 5}) EXPECT_EQ(Sample(bytes, b, y, x), value(b, y, x)) << b << y << x;
    // Row 2 of band 0: columns 0, 1, 4, 5 copied; 2 and 3 are 450 / 20 and 1350 / 20.
    const int row2[] = {0, 0, 22, 67, 90, 90};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Sample(bytes, 0, 2, x), row2[x]) << x;
    // Band 1 is a plane 10y + x: the kernel's weighted mean keeps it.
    EXPECT_EQ(Sample(bytes, 1, 3, 2), 32);
    ASSERT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("EdgeDetect"), &progress), 1);
    const std::string edges = ReadAll(out);
    const int edgeRow[] = {0, 0, 255, 255, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Sample(edges, 0, 3, x), edgeRow[x]) << x;
    EXPECT_EQ(Sample(edges, 0, 0, 5), 90) << "an edge row stays as it was";
    EXPECT_TRUE(ui.texts().empty());
}

TEST_F(FileFilterTest, MrzRefusalsLeaveNoFile) {
    const std::string src = WriteMrz("in.mrz", 6, 4, 1, [](int, int, int x) { return x; });
    const std::string out = dir.file("out.mrz");
    FileKernel even = KernelFor("userdef", 4);
    EXPECT_EQ(filefilter::FilterMrzFile(src, out, *info, even, &progress), -1);
    EXPECT_EQ(ui.lastText(), "Corrupt Filter dimension");
    EXPECT_EQ(filefilter::FilterMrzFile(dir.file("none.mrz"), out, *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    info->m_dataType = MRZ_TYPE_UINT16;
    EXPECT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Cannot Support data type");
    info->m_dataType = MRZ_TYPE_UINT8;
    info->m_rows = 40;  // the file holds 4 rows
    EXPECT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FileFilterTest, SavingOntoTheSourceReplacesIt) {
    const std::string src = WriteMrz("in.mrz", 5, 5, 1, [](int, int y, int x) { return (x == 2 && y == 2) ? 200 : 0; });
    ASSERT_EQ(filefilter::FilterMrzFile(src, src, *info, KernelFor("Median"), &progress), 1);
    const std::string bytes = ReadAll(src);
    EXPECT_EQ(Sample(bytes, 0, 2, 2), 0) << "the lone bright pixel is gone";
    ASSERT_EQ(filefilter::FilterMrzFile(src, src, *info, KernelFor("Median"), nullptr), 1);
}

TEST_F(FileFilterTest, GeoTiffRowsUseClampedWindowsAndKeepTheGeoreference) {
    fixture::TiffRecipe recipe;
    recipe.cols = 6;
    recipe.rows = 4;
    recipe.bands = 2;
    recipe.value = [](int b, std::uint32_t, std::uint32_t c) { return b == 0 ? (c >= 3 ? 90.0 : 0.0) : 40.0; };
    const std::string src = WriteTiff("in.tif", recipe);
    const std::string out = dir.file("out.tif");
    ASSERT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor("Guassian"), &progress), 1);
    const auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->bands, 2);
    // Every row, the first and last included, is filtered through repeated edge rows.
    const int row[] = {0, 0, 22, 67, 90, 90};
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(image->at(0, y, x), row[x]) << y << "," << x;
            EXPECT_EQ(image->at(1, y, x), 40);
        }
    CTiffStructure a, b;
    ASSERT_TRUE(a.OpenForRead(src));
    ASSERT_TRUE(b.OpenForRead(out));
    EXPECT_EQ(a.m_tiePoints, b.m_tiePoints);
    EXPECT_EQ(a.m_pixelScale, b.m_pixelScale);
    if (!fixture::HaveProgram("gdalinfo")) GTEST_SKIP() << "gdal-bin is missing";
    auto origin = [](const std::string& info) {
        std::istringstream in(info);
        std::string line, kept;
        while (std::getline(in, line))
            if (line.rfind("Origin", 0) == 0 || line.rfind("Pixel Size", 0) == 0 || line.find("EPSG\",32643") != std::string::npos)
                kept += line + "\n";
        return kept;
    };
    const auto before = fixture::RunProgram("gdalinfo", {src});
    const auto after = fixture::RunProgram("gdalinfo", {out});
    ASSERT_TRUE(before && after);
    EXPECT_NE(origin(*after).find("Origin = (500000"), std::string::npos) << *after;
    EXPECT_EQ(origin(*before), origin(*after));
}

TEST_F(FileFilterTest, GeoTiffSixteenBitsClipAndOtherLayoutsAreRefused) {
    fixture::TiffRecipe recipe;
    recipe.cols = 6;
    recipe.rows = 3;
    recipe.bits = 16;
    recipe.value = [](int, std::uint32_t, std::uint32_t c) { return c >= 3 ? 60000.0 : 0.0; };
    const std::string src = WriteTiff("in16.tif", recipe);
    const std::string out = dir.file("out16.tif");
    ASSERT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor("EdgeSharpen"), &progress), 1);
    auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bits, 16);
    EXPECT_EQ(image->at(0, 1, 3), 65535);
    EXPECT_EQ(image->at(0, 1, 5), 60000) << "border columns are copied";

    struct Refusal {
        std::function<void(fixture::TiffRecipe&)> change;
        std::string message;
    } refusals[] = {
        {[](fixture::TiffRecipe& r) { r.bands = 3; r.planar = PLANARCONFIG_SEPARATE; }, "Not Implemented for this version"},
        {[](fixture::TiffRecipe& r) { r.bits = 32; }, "Cannot Support data type"},
        {[](fixture::TiffRecipe& r) { r.bits = 32; r.format = SAMPLEFORMAT_IEEEFP; }, "Cannot Support data type"},
        {[](fixture::TiffRecipe& r) { r.tiled = true; }, "Not Implemented for this version"},
    };
    for (const Refusal& r : refusals) {
        fixture::TiffRecipe bad;
        bad.cols = 20;
        bad.rows = 20;
        r.change(bad);
        const std::string path = WriteTiff("bad.tif", bad);
        EXPECT_EQ(filefilter::FilterGeoTiffFile(path, out, KernelFor("Mean"), &progress), -1);
        EXPECT_EQ(ui.lastText(), r.message);
    }
    EXPECT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor("userdef", 4), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Corrupt Filter dimension");
}

TEST(OutputName, EmptyAnswersTakeTheTitleAndTheExtensionIsReplaced) {
    EXPECT_EQ(filefilter::OutputName("", "scene.mrz", "mrz"), "scene.mrz");
    EXPECT_EQ(filefilter::OutputName("/a.b/out", "x", "tif"), "/a.b/out.tif");
    EXPECT_EQ(filefilter::OutputName("/data/out.v2.TIF", "x", "tif"), "/data/out.tif");
}

// ---- the peers: GDAL's kernel filter and numpy's median

std::vector<double> Pattern(int w, int h) {
    std::vector<double> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.push_back(double((x * 37 + y * 91 + x * y * 13) % 251));
    return v;
}

std::string KernelVrt(const std::string& source, int w, int h, int size, const std::string& coefs) {
    std::ostringstream s;
    s << "<VRTDataset rasterXSize=\"" << w << "\" rasterYSize=\"" << h << "\">\n"
      << " <VRTRasterBand dataType=\"Float32\" band=\"1\">\n  <KernelFilteredSource>\n"
      << "   <SourceFilename relativeToVRT=\"0\">" << source << "</SourceFilename><SourceBand>1</SourceBand>\n"
      << "   <Kernel normalized=\"0\"><Size>" << size << "</Size><Coefs>" << coefs << "</Coefs></Kernel>\n"
      << "  </KernelFilteredSource>\n </VRTRasterBand>\n</VRTDataset>\n";
    return s.str();
}

TEST_F(FileFilterTest, InteriorSamplesMatchGdalKernelSumsAndNumpyMedians) {
    if (!fixture::HaveProgram("gdal_translate")) GTEST_SKIP() << "gdal-bin is missing";
    const int w = 24, h = 20;
    const std::vector<double> values = Pattern(w, h);
    fixture::TiffRecipe recipe;
    recipe.cols = w;
    recipe.rows = h;
    recipe.value = [&](int, std::uint32_t r, std::uint32_t c) { return values[r * w + c]; };
    const std::string src = WriteTiff("peer.tif", recipe);
    struct Peer {
        const char* name;
        int size;
        const char* coefs;
        int divisor;
    } peers[] = {
        {"Guassian", 5, "0 0 1 0 0 0 1 2 1 0 1 2 4 2 1 0 1 2 1 0 0 0 1 0 0", 20},
        {"EdgeSharpen", 3, "-1 -1 -1 -1 17 -1 -1 -1 -1", 9},
    };
    for (const Peer& p : peers) {
        const std::string vrt = dir.file(std::string(p.name) + ".vrt"), sums = dir.file(std::string(p.name) + ".tif");
        sky::testing::writeFile(vrt, KernelVrt(src, w, h, p.size, p.coefs));
        ASSERT_TRUE(fixture::RunProgram("gdal_translate", {"-q", vrt, sums}));
        const std::string out = dir.file(std::string("ours-") + p.name + ".tif");
        ASSERT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor(p.name), &progress), 1);
        const auto peer = fixture::readImage(sums);
        const auto ours = fixture::readImage(out);
        ASSERT_TRUE(peer && ours);
        const int half = p.size / 2;
        for (int y = half; y < h - half; ++y)
            for (int x = half; x < w - half; ++x) {
                const long expected = std::min(255L, long(std::fabs(peer->at(0, y, x))) / p.divisor);
                ASSERT_EQ(ours->at(0, y, x), expected) << p.name << " at " << x << "," << y;
            }
    }
    if (!fixture::RunProgram("/usr/bin/python3", {"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is missing";
    std::ostringstream script;
    script << "import numpy\nv = numpy.array([" ;
    for (std::size_t i = 0; i < values.size(); ++i) script << (i ? "," : "") << values[i];
    script << "]).reshape(" << h << "," << w << ")\n"
           << "for y in range(1," << h - 1 << "):\n"
           << "    print(' '.join(str(int(numpy.median(v[y-1:y+2, x-1:x+2]))) for x in range(1," << w - 1 << ")))\n";
    const auto medians = fixture::RunProgram("/usr/bin/python3", {"-c", script.str()});
    ASSERT_TRUE(medians);
    const std::string out = dir.file("median.tif");
    ASSERT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor("Median"), &progress), 1);
    const auto ours = fixture::readImage(out);
    std::istringstream in(*medians);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int m = -1;
            in >> m;
            ASSERT_EQ(ours->at(0, y, x), m) << x << "," << y;
        }
}

}  // namespace
