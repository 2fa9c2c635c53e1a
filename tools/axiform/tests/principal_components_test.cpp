// Axiform's transformation without its window: the exact report of a hand-worked
// image, outputs against a NumPy projection, the float output's tags, the copied
// georeference, byte scaling, and runs that fail without leaving files.
#include "tools/axiform/PrincipalComponents.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/NoDataTag.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

using sky::testing::TempDir;

// Three uncorrelated bands of 2 x 2 pixels: variances 1.25, 4 and 5, so the
// eigenvectors are the axes and every figure can be worked by hand.
fixture::TiffRecipe HandImage() {
    // The three bands are uncorrelated because every covariance sums to 0. For bands 1 and 2 that
    // sum is -1.5*2 + -0.5*-2 + 0.5*-2 + 1.5*2 = 0.
    fixture::TiffRecipe r;
    r.cols = 2;
    r.rows = 2;
    r.bands = 3;
    r.planar = PLANARCONFIG_SEPARATE;
    r.value = [](int b, std::uint32_t row, std::uint32_t c) {
        const int i = int(row * 2 + c);
        // Pixel i is row * 2 + c. The means are 2.5, 10 and 20; for band 3, the squared deviations
        // 1 + 9 + 9 + 1 = 20, divided by 4, give the variance 5.
        const double values[3][4] = {{1, 2, 3, 4}, {12, 8, 8, 12}, {19, 23, 17, 21}};
        return values[b][i];
    };
    return r;
}

// Three bands of cols x rows pixels of mixed values, samples together.
fixture::TiffRecipe MixedImage(std::uint32_t cols, std::uint32_t rows) {
    // Keeps HandImage's three bands but stores samples contiguously. For example, band 1 at row 1,
    // column 2 gives (31 + 7 + 4) % 256 = 42.
    fixture::TiffRecipe r = HandImage();
    r.cols = cols;
    r.rows = rows;
    r.planar = PLANARCONFIG_CONTIG;
    r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double((b * 31 + row * 7 + c * (b + 1)) % 256); };
    return r;
}

// Names are sorted so the listing compares the same whatever order the directory yields.
std::vector<std::string> Files(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// No report path is given, so the report lands beside the input as area_axiform.dat. Two of the
// three components are asked for.
TEST(AxiformRun, ReportOfAHandWorkedImage) {
    TempDir dir;
    sky::testing::ScriptedUi ui;
    ASSERT_TRUE(fixture::writeTiff(dir.file("area.tif"), HandImage()));
    axiform::Request q;
    q.inputPath = dir.file("area.tif");
    q.outputPath = dir.file("pc.tif");
    q.components = 2;
    platform::NullProgress progress;
    ASSERT_TRUE(axiform::Run(q, progress)) << ui.lastText();
    // Each variance share is eigenvalue / 10.25; for example, 5 / 10.25 gives 48.78 %. The
    // eigenvectors are the negated axes. Only two components were computed, so channel 3's scaling
    // row still holds the starting marks 99999 and -99999.
    const std::string expected = "Input Image file Name: " + q.inputPath +
                                 "\n\n"
                                 "Channel\tMean\t\tSD\t\tVariance \n"
                                 "1\t\t2.500000\t1.118034\t1.250000\n"
                                 "2\t\t10.000000\t2.000000\t4.000000\n"
                                 "3\t\t20.000000\t2.236068\t5.000000\n"
                                 "\nCovariance  Matrix\n"
                                 "1.250000\t0.000000\t0.000000\t\n"
                                 "0.000000\t4.000000\t0.000000\t\n"
                                 "0.000000\t0.000000\t5.000000\t\n"
                                 "\nChannel \t Eigen Value\t% Variance\n"
                                 "1\t\t5.000000\t\t48.78 % \n"
                                 "2\t\t4.000000\t\t39.02 % \n"
                                 "3\t\t1.250000\t\t12.20 % \n"
                                 "\nEigen Vectors of Covariance Matrix\n"
                                 "-0.000000\t-0.000000\t-1.000000\t\n"
                                 "-0.000000\t-1.000000\t-0.000000\t\n"
                                 "-1.000000\t-0.000000\t-0.000000\t\n"
                                 "\nScaling Information:\n"
                                 "Channel\tMin.\t\tMax\n"
                                 "1\t\t-23.000000\t-17.000000\n"
                                 "2\t\t-12.000000\t-8.000000\n"
                                 "3\t\t99999.000000\t-99999.000000\n";
    EXPECT_EQ(sky::testing::readFile(dir.file("area_axiform.dat")), expected);
    const auto out = fixture::readImage(q.outputPath);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->bands, 2);
    EXPECT_EQ(out->bits, 8);
    // Component 1 is -band 3 (19 23 17 21) scaled from -23..-17, component 2 is
    // -band 2 (12 8 8 12) scaled from -12..-8.
    EXPECT_EQ(out->samples[0], (std::vector<double>{170, 0, 255, 85}));
    EXPECT_EQ(out->samples[1], (std::vector<double>{0, 255, 255, 0}));
    EXPECT_TRUE(ui.messages.empty());
}

// The hand-worked image less 1000, stored as signed samples: the same covariance and
// eigenvectors, means and component ranges moved by the offset, the same bytes.
TEST(AxiformRun, SignedSamplesAreTransformedAsSigned) {
    TempDir dir;
    sky::testing::ScriptedUi ui;
    fixture::TiffRecipe r = HandImage();
    r.bits = 16;
    r.format = SAMPLEFORMAT_INT;
    const auto hand = r.value;
    r.value = [hand](int b, std::uint32_t row, std::uint32_t c) { return hand(b, row, c) - 1000; };
    ASSERT_TRUE(fixture::writeTiff(dir.file("dem.tif"), r));
    // The fields are, in order: input, output, report, number of components, and the 8-bit flag.
    axiform::Request q{dir.file("dem.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 2, true};
    platform::NullProgress progress;
    ASSERT_TRUE(axiform::Run(q, progress)) << ui.lastText();
    const std::string report = sky::testing::readFile(q.reportPath);
    // Band 3 less 1000, negated, runs 977 to 983, and band 2 runs 988 to 992. The span is still 6
    // and 4, so the bytes match the unsigned case.
    for (const char* line : {"1\t\t-997.500000\t1.118034\t1.250000\n", "3\t\t-980.000000\t2.236068\t5.000000\n",
                             "1\t\t5.000000\t\t48.78 % \n", "1\t\t977.000000\t983.000000\n",
                             "2\t\t988.000000\t992.000000\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    const auto out = fixture::readImage(q.outputPath);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->samples[0], (std::vector<double>{170, 0, 255, 85}));
    EXPECT_EQ(out->samples[1], (std::vector<double>{0, 255, 255, 0}));
}

// libtiff holds a single-strip output whole until it closes: the components go out
// in strips, whatever the image's height.
TEST(AxiformRun, TheOutputGoesOutInStrips) {
    // A 300 x 300 image is used, and both output kinds must come out as several strips of fewer
    // than 300 rows.
    TempDir dir;
    sky::testing::ScriptedUi ui;
    ASSERT_TRUE(fixture::writeTiff(dir.file("tall.tif"), MixedImage(300, 300)));
    for (bool eightBit : {true, false}) {
        axiform::Request q{dir.file("tall.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 3, eightBit};
        platform::NullProgress progress;
        ASSERT_TRUE(axiform::Run(q, progress)) << ui.lastText();
        // As written: without "c" libtiff cuts one uncompressed strip into small ones on reading.
        TIFF* tif = TIFFOpen(q.outputPath.c_str(), "rc");
        ASSERT_NE(tif, nullptr);
        std::uint32_t rows = 0;
        // The defaulted getter returns the TIFF default when the tag is absent, so a single-strip
        // file would also report its full height here.
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        EXPECT_LT(rows, 300u) << eightBit;
        EXPECT_GT(TIFFNumberOfStrips(tif), 1u) << eightBit;
        TIFFClose(tif);
    }
}

// Components whose samples pass the classic limit are a BigTIFF: float ones by their
// four bytes a sample, 8-bit ones by their one.
TEST(AxiformRun, AnOutputPastTheClassicLimitIsBigTiff) {
    TempDir dir;
    sky::testing::ScriptedUi ui;
    ASSERT_TRUE(fixture::writeTiff(dir.file("area.tif"), MixedImage(30, 20)));
    for (bool eightBit : {true, false}) {
        const axiform::Request q{dir.file("area.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 2, eightBit};
        platform::NullProgress progress;
        // The run is handed over as a callable, and an empty string back means the check passed.
        EXPECT_EQ(fixture::BigTiffProblem(q.outputPath, [&] { return axiform::Run(q, progress); }), "")
            << eightBit << ": " << ui.lastText();
    }
}

// The byte is trunc((v - min) * 255 / (max - min)). For example, -19 gives 4 * 42.5 = 170. When
// min equals max the result is 0. 1e6 gives 254.9997, which truncates to 254, and 0.1 gives 25.5,
// which truncates to 25.
TEST(AxiformRun, ByteScalingMapsTheRangeOnto0To255) {
    const struct {
        double value, minimum, maximum;
        int expected;
    } cases[] = {{-23, -23, -17, 0}, {-17, -23, -17, 255}, {-19, -23, -17, 170}, {5, 5, 5, 0},
                 {1e6, 99999, 1e6 + 1, 254}, {0.1, 0, 1, 25}};
    for (const auto& c : cases)
        EXPECT_EQ(axiform::ScaledByte(c.value, c.minimum, c.maximum), c.expected) << c.value;
    // Off 0, where 0 marks the pixels without data.
    const struct {
        double value, minimum, maximum;
        int expected;
    } offZero[] = {{-23, -23, -17, 1}, {-17, -23, -17, 255}, {-20, -23, -17, 128}, {5, 5, 5, 1}, {NAN, -23, -17, 0}};
    for (const auto& c : offZero)
        EXPECT_EQ(axiform::ScaledByte(c.value, c.minimum, c.maximum, 1), c.expected) << c.value;
}

// The hand-worked image with a fifth column of pixels that hold the declared no-data
// value in one band: they change no figure of the report, which says they were left
// out, and are NaN in floats, 0 in bytes (the others scaled from 1), declared so.
TEST(AxiformRun, DeclaredNoDataTakesNoPart) {
    // Column 2 holds 99 in band b on row b and 50 elsewhere, so its two pixels are left out.
    // Columns 0 and 1 repeat the hand image, which is why the figures are unchanged.
    TempDir dir;
    sky::testing::ScriptedUi ui;
    fixture::TiffRecipe r = HandImage();
    r.cols = 3;
    r.noData = "99";
    const auto hand = r.value;
    r.value = [hand](int b, std::uint32_t row, std::uint32_t c) {
        return c == 2 ? (b == row ? 99.0 : 50.0) : hand(b, row, c == 0 ? 0 : 1);
    };
    ASSERT_TRUE(fixture::writeTiff(dir.file("holes.tif"), r));
    for (bool eightBit : {true, false}) {
        axiform::Request q{dir.file("holes.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 2, eightBit};
        platform::NullProgress progress;
        ASSERT_TRUE(axiform::Run(q, progress)) << ui.lastText();
        const std::string report = sky::testing::readFile(q.reportPath);
        // The report's note depends on the output kind: bytes mark missing pixels with 0 and scale
        // the rest from 1, while floats use NaN.
        const std::string note = eightBit ? "They are 0 in the components, whose other values are scaled from 1 to 255\n"
                                          : "They are NaN in the components\n";
        EXPECT_EQ(report.rfind("Input Image file Name: " + q.inputPath + "\n\n"
                               "Pixels left out : 2 of 6 hold the no-data value 99 that the input declares\n" + note +
                                   "\nChannel\tMean\t\tSD\t\tVariance \n"
                                   "1\t\t2.500000\t1.118034\t1.250000\n"
                                   "2\t\t10.000000\t2.000000\t4.000000\n"
                                   "3\t\t20.000000\t2.236068\t5.000000\n",
                               0),
                  0u)
            << report;
        EXPECT_NE(report.find("1\t\t-23.000000\t-17.000000\n2\t\t-12.000000\t-8.000000\n"), std::string::npos)
            << report;
        const auto out = fixture::readImage(q.outputPath);
        ASSERT_TRUE(out);
        TIFF* tif = XTIFFOpen(q.outputPath.c_str(), "r");
        ASSERT_TRUE(tif);
        // The output declares its no-data value as the text 0 for bytes and nan for floats.
        EXPECT_EQ(raster::ReadNoDataText(tif).value_or("none"), eightBit ? "0" : "nan");
        XTIFFClose(tif);
        if (eightBit) {
            // -band 3 (19 23 / 17 21) from -23..-17 onto 1..255.
            EXPECT_EQ(out->samples[0], (std::vector<double>{170, 1, 0, 255, 85, 0}));
        } else {
            EXPECT_EQ(out->samples[0][0], -19.0f);
            EXPECT_TRUE(std::isnan(out->samples[0][2]));
            EXPECT_TRUE(std::isnan(out->samples[1][5]));
            // Index 4 is row 1, column 1. There band 2 holds 12, so the negated component is -12.
            EXPECT_EQ(out->samples[1][4], -12.0f);
        }
    }
    // Every pixel without data: nothing to transform, nothing written.
    r.value = [](int, std::uint32_t, std::uint32_t) { return 99.0; };
    ASSERT_TRUE(fixture::writeTiff(dir.file("void.tif"), r));
    axiform::Request q{dir.file("void.tif"), dir.file("void_pc.tif"), dir.file("void.dat"), 1, true};
    platform::NullProgress progress;
    EXPECT_FALSE(axiform::Run(q, progress));
    EXPECT_EQ(ui.lastText(), axiform::kNoData);
    EXPECT_EQ(ui.messages.back().detail, q.inputPath + ": every pixel holds the no-data value 99 that it declares");
    EXPECT_FALSE(std::filesystem::exists(q.outputPath));
}

// Components beyond +-99999 (bright 16-bit bands) still span 0..255: the range
// comes from the values, not from the starting marks.
TEST(AxiformRun, BrightComponentsSpanTheWholeByteRange) {
    TempDir dir;
    sky::testing::ScriptedUi ui;
    fixture::TiffRecipe r = HandImage();
    r.bits = 16;
    // Every band holds the same four values, so one component carries all the variance.
    r.value = [](int, std::uint32_t row, std::uint32_t c) {
        const double values[4] = {60000, 61000, 62000, 65000};
        return values[row * 2 + c];
    };
    ASSERT_TRUE(fixture::writeTiff(dir.file("bright.tif"), r));
    axiform::Request q{dir.file("bright.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 1, true};
    platform::NullProgress progress;
    ASSERT_TRUE(axiform::Run(q, progress));
    const auto out = fixture::readImage(q.outputPath);
    ASSERT_TRUE(out);
    const std::vector<double>& v = out->samples[0];
    // An eigenvector's sign is free, so the test accepts either direction. For example, (61000 -
    // 60000) / 5000 * 255 = 51.
    const bool rising = v[0] == 0;
    EXPECT_EQ(v[0], rising ? 0 : 255);
    EXPECT_EQ(v[3], rising ? 255 : 0);
    EXPECT_NEAR(v[1], rising ? 51 : 204, 1);
    EXPECT_NEAR(v[2], rising ? 102 : 153, 1);
}

// With every sample 7, every variance is 0. The components come out all 0 and the variance share
// is reported as 0.00 % instead of dividing by a zero total.
TEST(AxiformRun, AConstantImageGivesZeroComponentsAndNoDivision) {
    TempDir dir;
    sky::testing::ScriptedUi ui;
    fixture::TiffRecipe r = HandImage();
    r.value = [](int, std::uint32_t, std::uint32_t) { return 7.0; };
    ASSERT_TRUE(fixture::writeTiff(dir.file("flat.tif"), r));
    axiform::Request q{dir.file("flat.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 3, true};
    platform::NullProgress progress;
    ASSERT_TRUE(axiform::Run(q, progress));
    const auto out = fixture::readImage(q.outputPath);
    for (const auto& band : out->samples) EXPECT_EQ(band, std::vector<double>(4, 0.0));
    EXPECT_NE(sky::testing::readFile(q.reportPath).find("1\t\t0.000000\t\t0.00 % \n"), std::string::npos);
}

// A correlated scene; NumPy computes the covariance and the eigenvectors itself,
// aligns each vector's sign with ours (the sign is free), projects the raw pixels
// on the negated vectors and scales them to bytes.
const char* kNumpyProjection = R"(
import sys
import numpy as np
rows, cols, bands, k = (int(a) for a in sys.argv[1:5])
for job in sys.argv[5:]:
    raw, ours = job.split(',')
    x = np.fromfile(raw, dtype='<u2').reshape(bands, rows * cols).T.astype(float)
    cov = (x.T @ x) / len(x) - np.outer(x.mean(0), x.mean(0))
    w, v = np.linalg.eigh(cov)
    coef = -v[:, np.argsort(-w, kind='stable')].T
    mine = np.array([float(t) for t in open(ours).read().split()]).reshape(bands, bands)
    for c in range(bands):
        if np.dot(coef[c], mine[c]) < 0:
            coef[c] = -coef[c]
    s = x @ coef[:k].T
    s.astype('<f4').tofile(ours + '.float')
    lo, hi = s.min(0), s.max(0)
    np.trunc((s - lo) * 255 / (hi - lo)).astype(np.uint8).tofile(ours + '.bytes')
    print(min(abs(np.dot(coef[c], mine[c])) for c in range(bands)))
)";

// The heading is 35 characters including its newline. The text between it and the blank line
// before Scaling Information is the eigenvector matrix.
std::string Coefficients(const std::string& report) {
    const std::size_t from = report.find("Eigen Vectors of Covariance Matrix\n");
    const std::size_t to = report.find("\nScaling Information");
    return report.substr(from + 35, to - from - 35);
}

TEST(AxiformRun, OutputsAgreeWithANumpyProjection) {
    // The test is skipped, not failed, when python3 cannot import NumPy.
    if (!fixture::RunProgram("/usr/bin/python3", {"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is missing";
    TempDir dir;
    sky::testing::ScriptedUi ui;
    constexpr std::uint32_t kCols = 23, kRows = 17;
    constexpr int kBands = 4;
    std::uint32_t seed = 77;
    // A fixed seed makes the scene the same on every run.
    auto next = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF); };
    std::vector<std::uint16_t> raw(kBands * kRows * kCols);
    for (std::uint32_t i = 0; i < kRows * kCols; ++i) {
        const int common = next() % 100, other = next() % 60;
        // Bands 2 and 3 move with common, and band 4 moves with other, so the covariance has large
        // off-diagonal terms.
        const int bands[kBands] = {common + next() % 20, 2 * common + other, 200 - common + next() % 10, other * 3};
        // raw is band by band, which matches the script's reshape(bands, rows * cols).
        for (int b = 0; b < kBands; ++b) raw[b * kRows * kCols + i] = std::uint16_t(bands[b]);
    }
    struct Job {
        std::uint16_t bits;
        bool eightBit;
        std::string name;
    };
    const Job jobs[] = {{8, true, "u8-bytes"}, {8, false, "u8-float"}, {16, true, "u16-bytes"}, {16, false, "u16-float"}};
    std::vector<std::string> args = {"-c", kNumpyProjection, std::to_string(kRows), std::to_string(kCols),
                                     std::to_string(kBands), "3"};
    for (const Job& job : jobs) {
        // The 16-bit jobs multiply every value by 97. The .raw file gets the same scaled values as
        // the TIFF.
        const int scale = job.bits == 16 ? 97 : 1;
        std::vector<std::uint16_t> values(raw);
        for (auto& v : values) v = std::uint16_t(v * scale);
        sky::testing::writeFile(dir.file(job.name + ".raw"),
                                std::string(reinterpret_cast<const char*>(values.data()), values.size() * 2));
        fixture::TiffRecipe r;
        r.cols = kCols;
        r.rows = kRows;
        r.bands = kBands;
        r.bits = job.bits;
        // The lambda captures values by reference; writeTiff uses it within this iteration, while
        // values still exists.
        r.value = [&](int b, std::uint32_t row, std::uint32_t c) { return double(values[(b * kRows + row) * kCols + c]); };
        ASSERT_TRUE(fixture::writeTiff(dir.file(job.name + ".tif"), r));
        axiform::Request q{dir.file(job.name + ".tif"), dir.file(job.name + "-pc.tif"), dir.file(job.name + ".dat"), 3,
                           job.eightBit};
        platform::NullProgress progress;
        ASSERT_TRUE(axiform::Run(q, progress)) << ui.lastText();
        sky::testing::writeFile(dir.file(job.name + ".coef"), Coefficients(sky::testing::readFile(q.reportPath)));
        // The script reads rows, cols, bands and 3 components, then one raw,coef pair per job, in
        // job order.
        args.push_back(dir.file(job.name + ".raw") + "," + dir.file(job.name + ".coef"));
    }
    // One Python run handles all four jobs. For each job it prints the smallest absolute dot
    // product between NumPy's eigenvectors and ours.
    const auto aligned = fixture::RunProgram("/usr/bin/python3", args);
    ASSERT_TRUE(aligned);
    std::istringstream alignments(*aligned);
    for (const Job& job : jobs) {
        double alignment = 0;
        alignments >> alignment;
        // A value above 0.9999 means every eigenvector agrees with NumPy's up to its sign.
        EXPECT_GT(alignment, 0.9999) << job.name << ": eigenvectors differ from NumPy's";
        const auto out = fixture::readImage(dir.file(job.name + "-pc.tif"));
        ASSERT_TRUE(out);
        ASSERT_EQ(out->bands, 3);
        EXPECT_EQ(out->bits, job.eightBit ? 8 : 32);
        EXPECT_EQ(out->format, job.eightBit ? SAMPLEFORMAT_UINT : SAMPLEFORMAT_IEEEFP);
        const std::string expected = sky::testing::readFile(dir.file(job.name + ".coef") + (job.eightBit ? ".bytes" : ".float"));
        // The expected size is pixels * 3 components * 1 or 4 bytes.
        ASSERT_EQ(expected.size(), kRows * kCols * 3 * (job.eightBit ? 1 : 4));
        for (std::uint32_t i = 0; i < kRows * kCols; ++i)
            for (int c = 0; c < 3; ++c) {
                const double ours = out->samples[c][i];
                if (job.eightBit) {
                    const int theirs = std::uint8_t(expected[i * 3 + c]);
                    // The bytes may differ by 1, where a truncation lands on the other side of a
                    // whole number.
                    EXPECT_LE(std::abs(int(ours) - theirs), 1) << job.name << ", pixel " << i << ", component " << c;
                } else {
                    float theirs;
                    std::memcpy(&theirs, expected.data() + (i * 3 + c) * 4, 4);
                    // The float tolerance is 1e-4 of 100 plus the value's magnitude.
                    EXPECT_NEAR(ours, theirs, 1e-4 * (100 + std::fabs(theirs)))
                        << job.name << ", pixel " << i << ", component " << c;
                }
            }
    }
}

TEST(AxiformRun, TheOutputCarriesTheInputsGeoreference) {
    TempDir dir;
    sky::testing::ScriptedUi ui;
    fixture::TiffRecipe r = HandImage();
    r.tiePoints = {0, 0, 0, 612345.5, 2345678.25, 0};
    r.pixelScale = {23.5, 23.5, 0};
    r.keys.push_back({GTCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 43N"});
    ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), r));
    axiform::Request q{dir.file("in.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 1, false};
    platform::NullProgress progress;
    ASSERT_TRUE(axiform::Run(q, progress));
    TIFF* tif = XTIFFOpen(q.outputPath.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t count = 0;
    double* values = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &count, &values));
    // The tie points and the pixel scale must come back exactly as the input's.
    EXPECT_EQ(std::vector<double>(values, values + count), r.tiePoints);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &count, &values));
    EXPECT_EQ(std::vector<double>(values, values + count), r.pixelScale);
    GTIF* gtif = GTIFNew(tif);
    unsigned short code = 0;
    EXPECT_EQ(GTIFKeyGet(gtif, ProjectedCSTypeGeoKey, &code, 0, 1), 1);
    EXPECT_EQ(code, 32643);
    char citation[64] = {};
    EXPECT_GT(GTIFKeyGet(gtif, GTCitationGeoKey, citation, 0, sizeof citation), 0);
    EXPECT_STREQ(citation, "WGS 84 / UTM zone 43N");
    GTIFFree(gtif);
    XTIFFClose(tif);
}

TEST(AxiformRun, FailuresSayWhyAndLeaveNoFiles) {
    TempDir dir;
    ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), HandImage()));
    fixture::TiffRecipe real = HandImage();
    real.bits = 32;
    real.format = SAMPLEFORMAT_IEEEFP;
    ASSERT_TRUE(fixture::writeTiff(dir.file("real.tif"), real));
    fixture::TiffRecipe big = HandImage();
    big.cols = big.rows = 300;
    big.value = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 7 + r * 3 + c) % 256); };
    ASSERT_TRUE(fixture::writeTiff(dir.file("big.tif"), big));
    // The pixels come after the directory: a copy cut short has lost its last rows.
    std::string cut = fixture::BuildPlainTiff(fixture::PlainImage{});
    sky::testing::writeFile(dir.file("cut.tif"), cut.substr(0, cut.size() - 50));
    // This listing of the inputs is what the folder must still hold after each failed run.
    const auto inputs = Files(dir);
    const struct {
        const char* name;
        axiform::Request request;
        const char* message;
        std::string detail;  // what the message's detail begins with
        bool fullDisk = false;
    } cases[] = {
        {"missing input", {dir.file("none.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 2, true},
         axiform::kCannotOpenInput, dir.file("none.tif") + ": No such file or directory"},
        {"cut short", {dir.file("cut.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 1, true},
         axiform::kCannotOpenInput, dir.file("cut.tif") + ": the file is cut short"},
        {"real samples", {dir.file("real.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 2, true},
         axiform::kUnsupported, dir.file("real.tif") + ": its samples are 32-bit real numbers"},
        {"no output folder", {dir.file("in.tif"), dir.file("no/pc.tif"), dir.file("pc.dat"), 2, true},
         axiform::kCannotCreateOutput, dir.file("no/pc.tif") + ": "},
        {"no report folder", {dir.file("in.tif"), dir.file("pc.tif"), dir.file("no/pc.dat"), 2, true},
         axiform::kReportError, dir.file("no/pc.dat") + ": "},
        {"full disk", {dir.file("big.tif"), dir.file("pc.tif"), dir.file("pc.dat"), 3, false}, axiform::kWriteError,
         dir.file("pc.tif") + ": writing failed: " + std::strerror(EFBIG), true},
    };
    for (const auto& c : cases) {
        sky::testing::ScriptedUi ui;
        platform::NullProgress progress;
        bool ok = true;
        if (c.fullDisk) {
            // The size limit is scoped to this block, so it covers this run only. The 300 x 300
            // float output with three components passes 100000 bytes.
            fixture::FileSizeLimit limit(100000);
            ok = axiform::Run(c.request, progress);
        } else {
            ok = axiform::Run(c.request, progress);
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
        ASSERT_FALSE(ui.messages.empty()) << c.name;
        // Only the start of the detail is fixed. For the folder cases the text after the path
        // comes from the system.
        EXPECT_EQ(ui.messages[0].detail.rfind(c.detail, 0), 0u) << c.name << ": " << ui.messages[0].detail;
        // A failed run must leave no output or report behind, so the folder matches the listing
        // taken before the runs.
        EXPECT_EQ(Files(dir), inputs) << c.name;
    }
}

}  // namespace
