/*
 * Checks the file filters in layers. ChooseKernel turns a name, a dimension and engine settings
 * into a FileKernel. FilterRows and CRowFilter filter one row from a window of row pointers.
 * FilterMrzFile and FilterGeoTiffFile stream whole files through them and report refusals through
 * the scripted UI. Row results are checked three ways: against hand-traced numbers, against
 * WindowRule (which sums and sorts each window directly), and against GDAL's kernel filter and
 * numpy's median when those programs are installed. The file tests share one CImageInfo, which is
 * written into each .mrz header and also passed to FilterMrzFile, so a test can change it to make
 * a header disagree with its file.
 */
#include "skyloom/enhance/FileFilter.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/CuttingProgress.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/TiffStructure.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using filefilter::ChooseKernel;
using filefilter::FileKernel;
using filefilter::KernelSettings;
using filefilter::RankKind;
using filefilter::Rule;

// Builds settings with only the name, dimension, engine divisor and engine threshold set, and
// keeps only the kernel of ChooseKernel's choice. The defaults 3, 9 and 20 are what most cases
// below rely on, such as SobelEdge's divisor of 9 and its threshold of 20.
FileKernel KernelFor(const std::string& name, int dimension = 3, int engineDivisor = 9, int threshold = 20) {
    KernelSettings s;
    s.name = name;
    s.dimension = dimension;
    s.engineDivisor = engineDivisor;
    s.engineThreshold = threshold;
    return ChooseKernel(s).kernel;
}

// One row of the name table: the settings' name and dimension, then the rule, window, divisor and
// offset the choice must carry. The window is also the dimension the choice must report.
struct KernelCase {
    std::string name;
    int dimension;
    Rule rule;
    int window, divisor;
    float offset;
};

TEST(ChooseKernel, NamesGiveTheirWindowDivisorAndOffset) {
    // Mean takes the dimension as its window and its square as its divisor (5 gives 25). userdef
    // takes the dimension with the engine divisor 9. SobelEdge, EdgeSharpen and SimpleEdge keep a
    // window of 3, and Guassian keeps 5 with divisor 20, whatever the dimension. "MEAN" and
    // "edgesharpen" are matched, but "EDGESHARPEN", "simple_edge" and the empty name fall to
    // Rule::None with window 3.
    const KernelCase cases[] = {
        {"Mean", 3, Rule::Mean, 3, 9, 0},           {"MEAN", 5, Rule::Mean, 5, 25, 0},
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
        // The settings' own divisor is 1 and the engine divisor 9, so a divisor of 9 in the table
        // can only have come from the engine or the kernel itself, never from the settings.
        s.divisor = 1;
        s.engineDivisor = 9;
        const auto choice = ChooseKernel(s);
        EXPECT_EQ(choice.kernel.rule, c.rule) << c.name;
        EXPECT_EQ(choice.kernel.window, c.window) << c.name;
        EXPECT_EQ(choice.dimension, c.window) << c.name;
        EXPECT_EQ(choice.kernel.divisor, c.divisor) << c.name;
        EXPECT_EQ(choice.kernel.offset, c.offset) << c.name;
        // A fixed-size kernel given another dimension, such as SobelEdge at 5, is not flagged.
        EXPECT_FALSE(choice.incorrectDimensions);
    }
}

TEST(ChooseKernel, OddDimensionsAreFlaggedAndPrewittSetsItsThreshold) {
    KernelSettings s;
    s.name = "Guassian";
    s.dimension = 7;
    // Guassian at dimension 7 is flagged, yet the choice still reports its own window of 5.
    auto choice = ChooseKernel(s);
    EXPECT_TRUE(choice.incorrectDimensions);
    EXPECT_EQ(choice.dimension, 5);
    // The user kernel keeps the dimension as its window, even one refused later.
    std::int32_t user[10][10] = {};
    user[0][0] = 7;
    s.name = "userdef";
    s.dimension = 4;
    // The user kernel is passed as a pointer to a 10 x 10 array, and its weights are copied into
    // the chosen kernel, as the 7 in the corner shows.
    s.userKernel = &user;
    choice = ChooseKernel(s);
    EXPECT_TRUE(choice.incorrectDimensions);
    EXPECT_EQ(choice.kernel.window, 4);
    EXPECT_EQ(choice.kernel.kernel[0][0], 7);
    // Perwitt forces a threshold of 20 into both the choice and the kernel, whatever engine
    // threshold is set (60 here).
    s.name = "Perwitt";
    s.engineThreshold = 60;
    s.dimension = 3;
    choice = ChooseKernel(s);
    EXPECT_EQ(choice.engineThreshold, 20);
    EXPECT_EQ(choice.kernel.threshold, 20);
    // Median is marked as a rank window.
    s.name = "Median";
    EXPECT_TRUE(ChooseKernel(s).rankWindow);
}

// ---- one row

template <class T>
std::vector<T> OneRow(const FileKernel& k, const std::vector<std::vector<T>>& rows, int stride, int bits,
                      bool zero) {
    // Collects the rows' data pointers, top row first, as the window FilterRows expects, and sizes
    // the output to one row. The pixel count passed is the row length over the stride, so each row
    // must hold whole pixels.
    std::vector<const T*> window;
    for (const auto& r : rows) window.push_back(r.data());
    std::vector<T> out(rows[0].size());
    filefilter::FilterRows(k, window.data(), out.data(), stride, int(rows[0].size()) / stride, bits, zero);
    return out;
}

TEST(FilterRows, StepEdgeSamplesAndBorderColumns) {
    using Row = std::vector<std::uint8_t>;
    // Three equal rows stepping from 0 to 90 between columns 2 and 3. Each 3 x 3 window therefore
    // sees a purely horizontal step, and columns 0 and 5 are the border columns.
    const std::vector<Row> step(3, Row{0, 0, 0, 90, 90, 90});
    // Among these cases the border flag changes only the SobelEdge and EdgeDetect rows: with it
    // they write 0 at the border columns, and without it they copy the source. The other rules
    // keep the source's border samples either way. SobelEdge's 40 is a sum of 360 over 9.
    // EdgeSharpen's 120 at column 3 is 17 x 90 - 5 x 90 = 1080 over 9. Emboss's 218 is its offset
    // 128 plus a weighted sum of 90, and 128 alone where the window is flat.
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
    // Each kernel uses KernelFor's defaults (dimension 3, engine divisor 9, threshold 20) over one
    // 8-bit sample a pixel.
    for (const Case& c : cases)
        EXPECT_EQ(OneRow(KernelFor(c.name), step, 1, 8, c.zeroBorders), c.expected) << c.name;
    // A sum above the threshold only survives; Sobel at divisor 1 is held to 255.
    EXPECT_EQ(OneRow(KernelFor("SobelEdge", 3, 1), step, 1, 8, true), (Row{0, 0, 255, 255, 0, 0}));
    // At threshold 40, SobelEdge's 40 is dropped too, since a value must exceed the threshold
    // rather than reach it. At divisor 1 the same sum of 360 is clipped to 255.
    EXPECT_EQ(OneRow(KernelFor("SobelEdge", 3, 9, 40), step, 1, 8, true), (Row{0, 0, 0, 0, 0, 0}));
}

TEST(FilterRows, MeanAndGaussianUseFiveRowsAndInterleavedSamples) {
    using Row = std::vector<std::uint8_t>;
    // Two samples a pixel: the first constant 50, the second a step.
    Row r;
    // Each pixel holds two samples, so the filter must step by the stride of 2 and keep the
    // constant channel of 50 apart from the step channel.
    for (int x = 0; x < 6; ++x) r.insert(r.end(), {50, std::uint8_t(x >= 3 ? 100 : 0)});
    // Five equal rows, so a 5 x 5 window only ever sees the column profile, repeated vertically.
    const std::vector<Row> rows(5, r);
    const Row mean = OneRow(KernelFor("Mean", 5), rows, 2, 8, true);
    // Columns 2 and 3 only have a full 5 x 5 window: 25 x 50 / 25; 10 x 100 / 25 and 15 x 100 / 25.
    EXPECT_EQ(mean, (Row{50, 0, 50, 0, 50, 40, 50, 60, 50, 100, 50, 100}));
    // Guassian's weights sum to 20, and its columns at offsets 0, +1 and +2 sum to 10, 4 and 1.
    // Column 2 sees the 100s at offsets +1 and +2, giving 5 x 100 / 20 = 25. Column 3 also has one
    // under its centre column, giving 15 x 100 / 20 = 75.
    const Row gauss = OneRow(KernelFor("Guassian"), rows, 2, 8, true);
    EXPECT_EQ(gauss, (Row{50, 0, 50, 0, 50, 25, 50, 75, 50, 100, 50, 100}));
}

TEST(FilterRows, SixteenBitSamplesClipAtTheirTopAndMarkHalfRange) {
    using Row = std::vector<std::uint16_t>;
    // A 16-bit step, so the clip and the EdgeDetect cut are taken at 16-bit values.
    const std::vector<Row> step(3, Row{0, 0, 0, 60000, 60000, 60000});
    // 17 x 60000 - 5 x 60000 over 9 = 80000: clipped to 65535.
    EXPECT_EQ(OneRow(KernelFor("EdgeSharpen"), step, 1, 16, false), (Row{0, 0, 20000, 65535, 60000, 60000}));
    // EdgeDetect is all or nothing: 65535 where the rounded gradient magnitude reaches half of
    // 65536, and 0 below it. The magnitude here is four times the step, which is why steps of 8000
    // and 8192 fall either side of 32768.
    EXPECT_EQ(OneRow(KernelFor("EdgeDetect"), step, 1, 16, false), (Row{0, 0, 65535, 65535, 0, 60000}));
    const std::vector<Row> low(3, Row{0, 0, 0, 8000, 8000, 8000});  // magnitude 32000 < 32768
    EXPECT_EQ(OneRow(KernelFor("EdgeDetect"), low, 1, 16, false), (Row{0, 0, 0, 0, 0, 8000}));
    const std::vector<Row> high(3, Row{0, 0, 0, 8192, 8192, 8192});  // 32768 reaches it
    EXPECT_EQ(OneRow(KernelFor("EdgeDetect"), high, 1, 16, false), (Row{0, 0, 65535, 65535, 0, 8192}));
}

// ---- rows one after another: every sample as its window's sums and sorts give it

// Each sample computed from its own n x n window, products summed and values sorted
// one by one: the rules as they read, against which the row filter's shortcuts
// (sliding box sums, sorted columns, skipped zero weights) must give the same bytes.
template <class T>
long WindowRule(const FileKernel& k, const std::vector<const T*>& win, std::size_t i, int stride, int bits) {
    // n is the window and h its half. Window row r and column c map to the sample at i shifted by
    // (c - h) whole pixels, so win must hold n row pointers and i must lie at least h pixels from
    // both row ends.
    const int n = k.window, h = (n - 1) / 2;
    const long maxval = (1L << bits) - 1;
    auto at = [&](int r, int c) { return long(win[std::size_t(r)][i + std::ptrdiff_t(c - h) * stride]); };
    // a is the weighted sum (a plain sum for Mean) and b the same sum with the kernel transposed.
    // gx and gy are the two edge sums, and values gathers every sample for the rank rules. All of
    // them are built for every window so each rule below can pick its own.
    long a = 0, b = 0;
    double gx = 0, gy = 0;
    std::vector<long> values;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            a += (k.rule == Rule::Mean ? 1 : k.kernel[r][c]) * at(r, c);
            b += k.kernel[c][r] * at(r, c);
            gx += k.edgeX[r][c] * at(r, c);
            gy += k.edgeY[r][c] * at(r, c);
            values.push_back(at(r, c));
        }
    // Sorted largest first: for a 3 x 3 window, values[4] is the median, front minus back is the
    // range, front is the maximum and back is the minimum.
    std::sort(values.begin(), values.end(), std::greater<long>());
    // Rule::None leaves the centre sample as it is.
    long v = at(h, h);
    switch (k.rule) {
    case Rule::Mean: v = long(k.offset + a) / std::max(k.divisor, 1); break;
    // Rule::Kernel takes the magnitude of offset plus sum before dividing, so EdgeSharpen's -270
    // at a rising step becomes 270 / 9 = 30 rather than 0.
    case Rule::Kernel: v = long(std::fabs(double(k.offset) + double(a))) / std::max(k.divisor, 1); break;
    // The magnitude is rounded and then binarised at half the range: 128 for 8 bits, 32768 for 16.
    case Rule::EdgeDetect: v = long(std::sqrt(gx * gx + gy * gy) + 0.5) >= (1L << bits) / 2 ? maxval : 0; break;
    // The sum of both orientations is divided, and the quotient is kept only if it exceeds the
    // threshold.
    case Rule::Gradient: v = (a + b) / std::max(k.divisor, 1), v = v > k.threshold ? v : 0; break;
    case Rule::Rank:
        v = k.rank == RankKind::Median    ? values[values.size() / 2]
            : k.rank == RankKind::Range   ? values.front() - values.back()
            : k.rank == RankKind::Maximum ? values.front()
                                          : values.back();
        break;
    case Rule::None: break;
    }
    // Every rule's value is clipped to 0 through 2^bits - 1; this is where 80000 becomes 65535 at
    // 16 bits.
    return std::clamp(v, 0L, maxval);
}

// A bare rank kernel of any window. ChooseKernel does not give these: Median at dimension 5 still
// gets window 3.
FileKernel Rank(RankKind kind, int window) {
    FileKernel k;
    k.rule = Rule::Rank;
    k.rank = kind;
    k.window = window;
    return k;
}

// A Rule::Kernel whose weight at each row and column comes from the function, with the given
// divisor and offset. Every other field keeps FileKernel's defaults.
FileKernel User(int window, const std::function<int(int r, int c)>& weight, int divisor, float offset = 0) {
    FileKernel k;
    k.rule = Rule::Kernel;
    k.window = window;
    k.divisor = divisor;
    k.offset = offset;
    for (int r = 0; r < window; ++r)
        for (int c = 0; c < window; ++c) k.kernel[r][c] = weight(r, c);
    return k;
}

template <class T>
void ExpectRowsAsTheirWindows(const FileKernel& k, const std::string& what, int bits) {
    // A fixed seed makes every run, and so any failure, reproduce the same images.
    std::mt19937 random(7);
    const long top = (1L << bits) - 1;
    // Widths below the window leave no interior column to compare, so those cases only run the
    // filter on rows shorter than its window.
    for (int stride : {1, 3})
        for (int width : {1, 2, 3, 6, 9, 41}) {
            const int rows = 12, n = k.window, h = (n - 1) / 2;
            std::vector<std::vector<T>> image(rows, std::vector<T>(std::size_t(width) * stride));
            for (auto& row : image)
                for (T& v : row)  // runs of equal values as well as noise, the extremes among them
                    v = T(random() % 4 == 0 ? (random() % 2 ? top : 0) : long(random() % (top + 1)));
            // One filter serves every row of an image, so whatever it carries from one call to the
            // next is exercised as the window moves down.
            filefilter::CRowFilter<T> filter(k, stride, width, bits, true);
            std::vector<T> out(image[0].size());
            // Windows sliding down one row at a time, the edge rows repeated beyond the image.
            for (int y = 0; y < rows; ++y) {
                std::vector<const T*> win;
                // Row indices above and below the image are clamped, so the edge rows repeat.
                for (int i = 0; i < n; ++i) win.push_back(image[std::size_t(std::clamp(y - h + i, 0, rows - 1))].data());
                filter.Filter(win.data(), out.data());
                // Only columns with a full window are compared; the border columns follow the
                // rules tested above.
                for (int x = h; x < width - h; ++x)
                    for (int s = 0; s < stride; ++s) {
                        const std::size_t i = std::size_t(x) * stride + s;
                        // Each interior sample must equal what its own window gives under the
                        // reference rule.
                        ASSERT_EQ(long(out[i]), WindowRule<T>(k, win, i, stride, bits))
                            << what << ", " << bits << " bits, stride " << stride << ", width " << width << ", row "
                            << y << ", column " << x;
                    }
            }
        }
}

TEST(RowFilter, SlidingRowsGiveWhatEachWindowGivesOnItsOwn) {
    // Every named kernel plus user kernels with equal negative weights and an offset, mixed signs,
    // windows up to 9, and rank windows of 5 and 7. SobelEdge and perwitt use their own divisors
    // and thresholds. Each is run at 8 and 16 bits.
    const std::pair<std::string, FileKernel> kernels[] = {
        {"Mean 3", KernelFor("Mean", 3)},
        {"Mean 5", KernelFor("Mean", 5)},
        {"Mean 7", KernelFor("Mean", 7)},
        {"Mean 9", KernelFor("Mean", 9)},
        {"box of ones", User(3, [](int, int) { return 1; }, 9)},
        {"box of -2, offset 50", User(7, [](int, int) { return -2; }, 30, 50.0f)},
        {"5 x 5 of mixed weights", User(5, [](int r, int c) { return (r * 7 + c * 3) % 9 - 4; }, 3)},
        {"Guassian", KernelFor("Guassian")},
        {"EdgeSharpen", KernelFor("EdgeSharpen")},
        {"emboss", KernelFor("emboss")},
        {"SimpleEdge", KernelFor("SimpleEdge")},
        {"EdgeDetect", KernelFor("EdgeDetect")},
        {"SobelEdge", KernelFor("SobelEdge", 3, 2, 30)},
        {"perwitt", KernelFor("perwitt", 3, 1)},
        {"Median", KernelFor("Median")},
        {"Range", KernelFor("Range")},
        {"Maximum", KernelFor("Maximum")},
        {"Minimum", KernelFor("Minimum")},
        {"median of 5 x 5", Rank(RankKind::Median, 5)},
        {"range of 7 x 7", Rank(RankKind::Range, 7)},
    };
    for (const auto& [what, k] : kernels) {
        ExpectRowsAsTheirWindows<std::uint8_t>(k, what, 8);
        ExpectRowsAsTheirWindows<std::uint16_t>(k, what, 16);
    }
}

// ---- files

std::string ReadAll(const std::string& path) {
    // Reads a whole file as bytes; a file that cannot be opened gives an empty string.
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh temporary folder, a scripted UI that records each message's text and
// detail, a progress that does nothing, and one CImageInfo shared by the .mrz writer and the
// filter calls.
struct FileFilterTest : ::testing::Test {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    platform::NullProgress progress;
    std::unique_ptr<CImageInfo> info = std::make_unique<CImageInfo>();

    // A band-interleaved-by-line 8-bit ".mrz" file.
    std::string WriteMrz(const std::string& name, int cols, int rows, int bands,
                         const std::function<int(int b, int y, int x)>& value) {
        // The size is stored in the shared info before the header is formatted, so the info later
        // passed to FilterMrzFile matches the file until a test changes it.
        info->m_rows = rows;
        info->m_cols = cols;
        info->m_bands = bands;
        MrzHeaderBytes header;
        FormatMrzHeader(*info, header);
        std::string bytes(header.data(), header.size());
        // Band-interleaved by line: each row holds every band's full row in turn.
        for (int y = 0; y < rows; ++y)
            for (int b = 0; b < bands; ++b)
                for (int x = 0; x < cols; ++x) bytes += char(std::uint8_t(value(b, y, x)));
        const std::string path = dir.file(name);
        sky::testing::writeFile(path, bytes);
        return path;
    }
    int Sample(const std::string& bytes, int b, int y, int x) const {
        // The offset past the header is (y x bands + b) x cols + x. With 6 columns and 2 bands,
        // band 1's sample at row 3, column 2 is (3 x 2 + 1) x 6 + 2 = 44 bytes in.
        const std::size_t at = MRZ_HEADER_LENGTH + (std::size_t(y) * info->m_bands + b) * info->m_cols + x;
        return std::uint8_t(bytes.at(at));
    }
    std::string WriteTiff(const std::string& name, fixture::TiffRecipe recipe) {
        const std::string path = dir.file(name);
        // A failed write fails the test, but the path is still returned.
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
};

TEST_F(FileFilterTest, MrzEdgeRowsStayAndBorderColumnsAreCopiedOrZero) {
    // Band 0 is the step from 0 to 90 at column 3 in every row; band 1 is the plane 10y + x.
    const auto value = [](int b, int y, int x) { return b == 0 ? (x >= 3 ? 90 : 0) : 10 * y + x; };
    const std::string src = WriteMrz("in.mrz", 6, 6, 2, value);
    const std::string out = dir.file("out.mrz");
    // FilterMrzFile returns 1 on success. The output must be as long as the source, with the
    // header unchanged.
    ASSERT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("Guassian"), &progress), 1);
    const std::string bytes = ReadAll(out);
    ASSERT_EQ(bytes.size(), ReadAll(src).size());
    EXPECT_EQ(bytes.substr(0, MRZ_HEADER_LENGTH), ReadAll(src).substr(0, MRZ_HEADER_LENGTH));
    // With a window of 5, the .mrz road leaves the two rows at each edge as they were, in both
    // bands.
    for (int b = 0; b < 2; ++b)
        for (int x = 0; x < 6; ++x)
            for (int y : {0, 1, 4, 5}) EXPECT_EQ(Sample(bytes, b, y, x), value(b, y, x)) << b << y << x;
    // Row 2 of band 0: columns 0, 1, 4, 5 copied; 2 and 3 are 450 / 20 and 1350 / 20.
    const int row2[] = {0, 0, 22, 67, 90, 90};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Sample(bytes, 0, 2, x), row2[x]) << x;
    // Band 1 is a plane 10y + x: the kernel's weighted mean keeps it.
    EXPECT_EQ(Sample(bytes, 1, 3, 2), 32);
    // EdgeDetect writes 0 at the border columns here, as the row filter does with the border flag,
    // and with a window of 3 it keeps one unchanged row at each edge.
    ASSERT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("EdgeDetect"), &progress), 1);
    const std::string edges = ReadAll(out);
    const int edgeRow[] = {0, 0, 255, 255, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Sample(edges, 0, 3, x), edgeRow[x]) << x;
    EXPECT_EQ(Sample(edges, 0, 0, 5), 90) << "an edge row stays as it was";
    // Successful runs put no message on the UI.
    EXPECT_TRUE(ui.texts().empty());
}

TEST_F(FileFilterTest, MrzRefusalsLeaveNoFile) {
    // A 6 x 4 single-band file. Each call below changes one field of the shared info so the header
    // no longer fits the file.
    const std::string src = WriteMrz("in.mrz", 6, 4, 1, [](int, int, int x) { return x; });
    const std::string out = dir.file("out.mrz");
    // An even dimension is refused before the source is read.
    FileKernel even = KernelFor("userdef", 4);
    EXPECT_EQ(filefilter::FilterMrzFile(src, out, *info, even, &progress), -1);
    EXPECT_EQ(ui.lastText(), "Corrupt Filter dimension");
    // A missing source is reported with its name and the system's reason.
    EXPECT_EQ(filefilter::FilterMrzFile(dir.file("none.mrz"), out, *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, dir.file("none.mrz") + ": reading failed: No such file or directory");
    // 16-bit .mrz samples are refused, though the GeoTIFF road accepts them.
    info->m_dataType = MRZ_TYPE_UINT16;
    EXPECT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Cannot Support data type");
    EXPECT_EQ(ui.messages.back().detail, src + ": its samples are 16-bit unsigned integers; the filters take 8-bit samples");
    info->m_dataType = MRZ_TYPE_UINT8;
    info->m_interleave = 2;
    EXPECT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Cannot Support data type");
    EXPECT_EQ(ui.messages.back().detail, src + ": its header gives interleaving 2; only 0 (band-interleaved by pixel) "
                                               "and 1 (band-interleaved by line) are read");
    // Interleaving 0 passes, so only the row count now disagrees. The message's sums imply a
    // 5000-byte header: 40 x 6 + 5000 = 5240 claimed, against 5000 + 24 held.
    info->m_interleave = 0;
    info->m_dataType = MRZ_TYPE_UINT8;
    info->m_rows = 40;  // the file holds 4 rows
    EXPECT_EQ(filefilter::FilterMrzFile(src, out, *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail,
              src + ": the header claims 40 rows of 6 columns and 1 band of 1-byte samples (5240 bytes with the header); "
                    "the file holds 5024 bytes");
    // No refusal leaves an output or any stray file; the folder holds only in.mrz.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FileFilterTest, SavingOntoTheSourceReplacesIt) {
    const std::string src = WriteMrz("in.mrz", 5, 5, 1, [](int, int y, int x) { return (x == 2 && y == 2) ? 200 : 0; });
    // Source and output are the same path. Every 3 x 3 window around the lone 200 holds at most
    // one bright sample, so each median is 0.
    ASSERT_EQ(filefilter::FilterMrzFile(src, src, *info, KernelFor("Median"), &progress), 1);
    const std::string bytes = ReadAll(src);
    EXPECT_EQ(Sample(bytes, 0, 2, 2), 0) << "the lone bright pixel is gone";
    // A null progress is accepted.
    ASSERT_EQ(filefilter::FilterMrzFile(src, src, *info, KernelFor("Median"), nullptr), 1);
}

TEST_F(FileFilterTest, GeoTiffRowsUseClampedWindowsAndKeepTheGeoreference) {
    fixture::TiffRecipe recipe;
    recipe.cols = 6;
    recipe.rows = 4;
    recipe.bands = 2;
    // Band 0 is the same step as in the .mrz test; band 1 is a constant 40.
    recipe.value = [](int b, std::uint32_t, std::uint32_t c) { return b == 0 ? (c >= 3 ? 90.0 : 0.0) : 40.0; };
    const std::string src = WriteTiff("in.tif", recipe);
    const std::string out = dir.file("out.tif");
    // Four equal rows under a window of 5 rows: with the edge rows repeated, every window sees the
    // same column profile. So band 0's columns 2 and 3 give 450 / 20 and 1350 / 20 on all rows,
    // and band 1 keeps 40 x 20 / 20.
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
    // Tie points and pixel scale are read back through the same TIFF structure for both files and
    // must match.
    CTiffStructure a, b;
    ASSERT_TRUE(a.OpenForRead(src));
    ASSERT_TRUE(b.OpenForRead(out));
    EXPECT_EQ(a.m_tiePoints, b.m_tiePoints);
    EXPECT_EQ(a.m_pixelScale, b.m_pixelScale);
    // gdalinfo runs only when installed; without it the test ends here as skipped.
    if (!fixture::HaveProgram("gdalinfo")) GTEST_SKIP() << "gdal-bin is missing";
    // Keeps the origin, pixel size and EPSG lines of a gdalinfo report, so the two reports are
    // compared on georeference alone.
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
    // The output's report must also contain the fixture's origin, so two reports that both lack it
    // cannot pass as equal.
    EXPECT_NE(origin(*after).find("Origin = (500000"), std::string::npos) << *after;
    EXPECT_EQ(origin(*before), origin(*after));
}

TEST_F(FileFilterTest, GeoTiffSixteenBitsClipAndOtherLayoutsAreRefused) {
    fixture::TiffRecipe recipe;
    recipe.cols = 6;
    recipe.rows = 3;
    recipe.bits = 16;
    // A 16-bit step from 0 to 60000 at column 3.
    recipe.value = [](int, std::uint32_t, std::uint32_t c) { return c >= 3 ? 60000.0 : 0.0; };
    const std::string src = WriteTiff("in16.tif", recipe);
    const std::string out = dir.file("out16.tif");
    ASSERT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor("EdgeSharpen"), &progress), 1);
    auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bits, 16);
    // The clip at 65535 holds on the file road as it does in FilterRows.
    EXPECT_EQ(image->at(0, 1, 3), 65535);
    EXPECT_EQ(image->at(0, 1, 5), 60000) << "border columns are copied";

    // Each refusal changes a default 20 x 20 recipe. Separate planes of 3 bands give an empty
    // detail; the unsupported sample types give the file's name followed by why.
    struct Refusal {
        std::function<void(fixture::TiffRecipe&)> change;
        std::string message;
        std::string why;  // the detail after the file's name
    } refusals[] = {
        {[](fixture::TiffRecipe& r) { r.bands = 3; r.planar = PLANARCONFIG_SEPARATE; }, "Not Implemented for this version",
         ""},
        {[](fixture::TiffRecipe& r) { r.bits = 32; }, "Cannot Support data type",
         ": its samples are 32-bit unsigned integers; the filters take unsigned 8- and 16-bit samples"},
        {[](fixture::TiffRecipe& r) { r.bits = 32; r.format = SAMPLEFORMAT_IEEEFP; }, "Cannot Support data type",
         ": its samples are 32-bit reals; the filters take unsigned 8- and 16-bit samples"},
        {[](fixture::TiffRecipe& r) { r.bits = 16; r.format = SAMPLEFORMAT_INT; }, "Cannot Support data type",
         ": its samples are 16-bit signed integers; the filters take unsigned 8- and 16-bit samples"},
    };
    for (const Refusal& r : refusals) {
        fixture::TiffRecipe bad;
        bad.cols = 20;
        bad.rows = 20;
        r.change(bad);
        // Every refusal reuses bad.tif, each overwriting the last.
        const std::string path = WriteTiff("bad.tif", bad);
        EXPECT_EQ(filefilter::FilterGeoTiffFile(path, out, KernelFor("Mean"), &progress), -1);
        EXPECT_EQ(ui.lastText(), r.message);
        EXPECT_EQ(ui.messages.back().detail, r.why.empty() ? "" : path + r.why);
    }
    // The even dimension is refused on the GeoTIFF road with the same text as on .mrz.
    EXPECT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor("userdef", 4), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Corrupt Filter dimension");
}

TEST_F(FileFilterTest, TilesAndStripsFilterAlikeAndPlanesAreRefused) {
    // Three kernels at window 5 and both depths are run over every layout the fixture knows. Each
    // accepted output must keep its source's tiling and match the first layout's samples exactly.
    for (std::uint16_t bits : {8, 16})
        for (const char* name : {"Mean", "Median", "Guassian"}) {
            const FileKernel k = KernelFor(name, 5);
            std::optional<fixture::Image> stripped;
            for (const fixture::Layout& layout : fixture::kLayouts) {
                fixture::TiffRecipe recipe;
                recipe.cols = 75;  // three tiles across, the last one cut
                recipe.rows = 37;
                recipe.bands = 3;
                recipe.bits = bits;
                // A pattern that varies with band, row and column and stays below each depth's top
                // value.
                recipe.value = [bits](int b, std::uint32_t r, std::uint32_t c) {
                    return double((b * 91 + r * r * 7 + c * 13 + r * c) % (bits == 8 ? 256 : 60000));
                };
                fixture::applyLayout(recipe, layout);
                const std::string what = std::string(layout.name) + ", " + name + ", " + std::to_string(bits) + " bits";
                const std::string src = WriteTiff("layout.tif", recipe), out = dir.file("layout-out.tif");
                // Separate planes are refused, and the loop moves on to the next layout.
                if (layout.planar == PLANARCONFIG_SEPARATE) {
                    EXPECT_EQ(filefilter::FilterGeoTiffFile(src, out, k, &progress), -1) << what;
                    EXPECT_EQ(ui.lastText(), "Not Implemented for this version") << what;
                    continue;
                }
                ASSERT_EQ(filefilter::FilterGeoTiffFile(src, out, k, &progress), 1) << what << ": " << ui.lastText();
                const auto image = fixture::readImage(out);
                ASSERT_TRUE(image) << what;
                EXPECT_EQ(image->tiled, layout.tiled) << what;
                // stripped holds the first accepted output as the reference for all later layouts.
                if (!stripped) stripped = image;  // the first layout: strips, samples together
                EXPECT_EQ(image->samples, stripped->samples) << what;
            }
        }
}

// Writers stream their rows: a source kept in one strip gives strips of about 1 MB.
TEST_F(FileFilterTest, OutputsAreWrittenInBoundedStrips) {
    fixture::TiffRecipe recipe;
    recipe.cols = 1500;
    recipe.rows = 1200;
    // The whole source is one strip, so any bound on the output's strips must come from the
    // writer.
    recipe.rowsPerStrip = 1200;
    const std::string src = WriteTiff("one-strip.tif", recipe), out = dir.file("strips.tif");
    ASSERT_EQ(filefilter::FilterGeoTiffFile(src, out, KernelFor("Median"), &progress), 1);
    TIFF* tif = XTIFFOpen(out.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    XTIFFClose(tif);
    EXPECT_GT(rowsPerStrip, 0u);
    // The check counts 1500 bytes a row, so at most 699 rows a strip pass.
    EXPECT_LE(rowsPerStrip * 1500u, 1u << 20);
}

// Headers and tags that claim rows far longer than their file: refused with the file
// and the reason before a row is allocated (the sanitizer's allocator would end the
// test at the first attempt of gigabytes).
TEST_F(FileFilterTest, SizesTheFileCannotHoldAreRefusedBeforeAllocating) {
    // 2000000000 columns claim 2000005000 bytes with the header, against 5010 held. Each kernel
    // must make this comparison before it allocates a row.
    info->m_cols = 2000000000;
    info->m_rows = 1;
    info->m_bands = 1;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    const std::string mrz = dir.file("wide.mrz");
    sky::testing::writeFile(mrz, std::string(header.data(), header.size()) + std::string(10, '\7'));
    for (const char* name : {"Mean", "Median", "EdgeDetect"}) {
        EXPECT_EQ(filefilter::FilterMrzFile(mrz, dir.file("out.mrz"), *info, KernelFor(name), &progress), -1);
        EXPECT_EQ(ui.lastText(), "Could not open file for reading");
        EXPECT_EQ(ui.messages.back().detail,
                  mrz + ": the header claims 1 row of 2000000000 columns and 1 band of 1-byte samples "
                        "(2000005000 bytes with the header); the file holds 5010 bytes");
    }
    // A row the (sparse) file does hold, but of which the filter would keep 8 x 300 MB.
    info->m_cols = 50000000;
    info->m_bands = 6;
    FormatMrzHeader(*info, header);
    sky::testing::writeFile(mrz, std::string(header.data(), header.size()));
    // resize_file extends the file without writing its bytes.
    std::filesystem::resize_file(mrz, MRZ_HEADER_LENGTH + 300000000);
    EXPECT_EQ(filefilter::FilterMrzFile(mrz, dir.file("out.mrz"), *info, KernelFor("Median"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, mrz + ": a row of 300000000 bytes is longer than the filter can work with (it "
                                               "holds 8 such rows at once)");
    // One strip of 20 bytes whose tags claim a row of 1 GB.
    using fixture::TiffEntry;
    const std::string tif = dir.file("wide.tif");
    // A hand-built TIFF whose tags claim rows of 1 << 30 pixels while its one strip holds 20
    // bytes. The detail must start with that claim.
    sky::testing::writeFile(tif, fixture::BuildTiff({{256, 4, {1u << 30}}, {257, 4, {1}}, {258, 3, {8}},
                                                     {259, 3, {1}}, {262, 3, {1}}, {273, 4, {0}}, {277, 3, {1}},
                                                     {278, 4, {1}}, {279, 4, {20}}},
                                                    std::string(20, '\5')));
    EXPECT_EQ(filefilter::FilterGeoTiffFile(tif, dir.file("out.tif"), KernelFor("Median"), &progress), -1);
    EXPECT_EQ(ui.lastText(), "Cannot Support data type");
    EXPECT_EQ(ui.messages.back().detail.rfind(tif + ": its tags claim rows of 1073741824 pixels", 0), 0u)
        << ui.messages.back().detail;
    // No refusal here writes an output.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.mrz")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif")));
}

// A named pipe in place of the image answers at once: reading it would wait for a
// writer that never comes.
TEST_F(FileFilterTest, NamedPipesAreRefusedWithoutWaiting) {
    const std::string pipe = dir.file("pipe.mrz");
    // The pipe has no writer.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    info->m_rows = info->m_cols = info->m_bands = 2;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(filefilter::FilterMrzFile(pipe, dir.file("out.mrz"), *info, KernelFor("Mean"), &progress), -1);
    EXPECT_EQ(filefilter::FilterGeoTiffFile(pipe, dir.file("out.tif"), KernelFor("Mean"), &progress), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Each road reports the pipe once under the reading text, so exactly two messages appear.
    ASSERT_EQ(ui.texts(), std::vector<std::string>(2, "Could not open file for reading"));
    for (const auto& m : ui.messages) EXPECT_EQ(m.detail, pipe + ": reading failed: it is a named pipe, not a file");
}

using sky::testing::CuttingProgress;

// A source that cannot be opened, or whose rows stop coming (cut since it was checked,
// a strip or tile that does not decode), is told under the old text with the file and
// why; nothing is written.
TEST_F(FileFilterTest, SourcesThatFailToReadAreNamedWithWhy) {
    struct Case {
        const char* what;
        bool tiff;
        std::function<std::string(CuttingProgress&)> make;  // the source
        std::string after;                                  // the detail after the source's name
        const char* reason;                                 // within the rest
    };
    // A 64 x 64 deflate-compressed image in strips of 16 rows or in tiles, whose second strip or
    // tile is then damaged so that decoding it fails.
    const auto damaged = [this](bool tiled) {
        fixture::TiffRecipe r;
        r.cols = r.rows = 64;
        r.rowsPerStrip = 16;
        r.tiled = tiled;
        r.compression = COMPRESSION_ADOBE_DEFLATE;
        const std::string path = WriteTiff("damaged.tif", r);
        EXPECT_TRUE(fixture::DamageStrile(path, 1));
        return path;
    };
    // Cases run in order and share the info, so the missing .mrz is checked against the 6 x 5000
    // header left by the cut case. The folder case passes the temporary folder itself as the
    // source.
    const Case cases[] = {
        {"folder as .tif", true, [this](CuttingProgress&) { return dir.path().string(); },
         ": reading failed: it is a folder, not a file", ""},
        {".mrz cut while its rows are read", false,
         [this](CuttingProgress& cut) {
             // The cutting progress is given the path and the size to cut it to: the header plus
             // one row of 5000, which is the 10000 bytes the detail reports against the 35000 the
             // header claims.
             cut.path = WriteMrz("cut.mrz", 5000, 6, 1, [](int, int y, int x) { return x + y; });
             cut.bytes = MRZ_HEADER_LENGTH + 5000;
             return cut.path;
         },
         ": the header claims 6 rows of 5000 columns and 1 band of 1-byte samples (35000 bytes with the header); "
         "the file holds 10000 bytes",
         ""},
        {"missing .mrz (of the header above)", false, [this](CuttingProgress&) { return dir.file("gone.mrz"); },
         ": reading failed: No such file or directory", ""},
        {"strip that does not decode", true, [&](CuttingProgress&) { return damaged(false); }, ": reading failed: ",
         "Decod"},
        {"tile that does not decode", true, [&](CuttingProgress&) { return damaged(true); }, ": reading failed: ",
         "Decod"},
    };
    for (const Case& c : cases) {
        CuttingProgress cutting;
        const std::string src = c.make(cutting), out = dir.file(c.tiff ? "out.tif" : "out.mrz");
        // Messages are cleared for each case, so exactly one must appear.
        ui.messages.clear();
        const int result = c.tiff ? filefilter::FilterGeoTiffFile(src, out, KernelFor("Mean"), &cutting)
                                  : filefilter::FilterMrzFile(src, out, *info, KernelFor("Mean"), &cutting);
        EXPECT_EQ(result, -1) << c.what;
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Could not open file for reading"}) << c.what;
        const std::string& detail = ui.messages.back().detail;
        // The detail must begin with the source's name and the fixed words; the reason may sit
        // anywhere after them.
        EXPECT_EQ(detail.rfind(src + c.after, 0), 0u) << c.what << ": " << detail;
        EXPECT_NE(detail.find(c.reason, src.size() + c.after.size()), std::string::npos) << c.what << ": " << detail;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

TEST(OutputName, EmptyAnswersTakeTheTitleAndTheExtensionIsReplaced) {
    EXPECT_EQ(filefilter::OutputName("", "scene.mrz", "mrz"), "scene.mrz");
    EXPECT_EQ(filefilter::OutputName("/a.b/out", "x", "tif"), "/a.b/out.tif");
    EXPECT_EQ(filefilter::OutputName("/data/out.v2.TIF", "x", "tif"), "/data/out.tif");
}

// ---- the peers: GDAL's kernel filter and numpy's median

std::vector<double> Pattern(int w, int h) {
    // Values below 251, so they fit 8-bit samples, with an x * y term so the pattern is not a
    // plain ramp.
    std::vector<double> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.push_back(double((x * 37 + y * 91 + x * y * 13) % 251));
    return v;
}

// A one-band GDAL virtual dataset that filters band 1 of the source. normalized="0" keeps the raw
// weighted sums as Float32, leaving division and magnitude to the comparison.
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
    // Skipped unless gdal_translate is installed.
    if (!fixture::HaveProgram("gdal_translate")) GTEST_SKIP() << "gdal-bin is missing";
    const int w = 24, h = 20;
    const std::vector<double> values = Pattern(w, h);
    fixture::TiffRecipe recipe;
    recipe.cols = w;
    recipe.rows = h;
    recipe.value = [&](int, std::uint32_t r, std::uint32_t c) { return values[r * w + c]; };
    const std::string src = WriteTiff("peer.tif", recipe);
    // Each peer gives the name, the window, the row-major weights handed to GDAL, and the divisor
    // our filter is expected to apply.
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
        // Only samples a half window from every edge are compared, which leaves both programs'
        // edge handling out.
        const int half = p.size / 2;
        for (int y = half; y < h - half; ++y)
            for (int x = half; x < w - half; ++x) {
                // Our value is the magnitude of GDAL's sum over the divisor, truncated and held to
                // 255.
                const long expected = std::min(255L, long(std::fabs(peer->at(0, y, x))) / p.divisor);
                ASSERT_EQ(ours->at(0, y, x), expected) << p.name << " at " << x << "," << y;
            }
    }
    // The median comparison is skipped unless python3 can import numpy.
    if (!fixture::RunProgram("/usr/bin/python3", {"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is missing";
    std::ostringstream script;
    // The script rebuilds the pattern as an h x w array and prints, for each interior row, the
    // integer medians of its 3 x 3 windows, separated by spaces.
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
    // Medians are read back in the order printed, row by row from 1 to h - 2.
    std::istringstream in(*medians);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int m = -1;
            in >> m;
            ASSERT_EQ(ours->at(0, y, x), m) << x << "," << y;
        }
}

}  // namespace
