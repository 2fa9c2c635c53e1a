// Class signatures of four bands: the matrix helpers, the covariance and its inverse
// (checked against numpy), the discriminant rule, and the classification of a
// four-band GeoTIFF of four blocks into a one-band image of class numbers.
#include "skyloom/enhance/ClassSignature.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// ---- Matrix helpers

TEST(SignatureMatrices, Determinants) {
    struct Case {
        std::vector<double> m;
        int n;
        double det;
    };
    // The 2 × 2 case gives 1·4 − 2·3 = −2. In the last 3 × 3 case the second row is twice the
    // first, so the determinant is 0. Determinant takes the data, then rows, then columns.
    const Case cases[] = {
        {{7}, 1, 7},
        {{1, 2, 3, 4}, 2, -2},
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, 1},
        {{2, 0, 1, 1, 3, 2, 1, 1, 2}, 3, 6},
        {{4, 3, 2, 1, 0, 1, 2, 3, 1, 1, 0, 2, 2, 0, 1, 1}, 4, -32},
        {{1, 2, 3, 2, 4, 6, 1, 1, 1}, 3, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CClassSignature::Determinant(c.m.data(), c.n, c.n), c.det) << c.n;
}

TEST(SignatureMatrices, MinorTransposeAndColumnProduct) {
    const double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The first argument is the row dropped and the second the column. Dropping row 1 (4 5 6) and
    // column 0 leaves 2 3 8 9.
    EXPECT_EQ(CClassSignature::Minor(1, 0, m, 3, 3), (std::vector<double>{2, 3, 8, 9}));
    EXPECT_EQ(CClassSignature::Minor(2, 2, m, 3, 3), (std::vector<double>{1, 2, 4, 5}));
    double t[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    CClassSignature::Transpose(t, 3, 3);
    EXPECT_EQ(std::vector<double>(t, t + 9), (std::vector<double>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // With unequal dimensions t is left as it was, so t[1] still holds the 4 from the square
    // transpose.
    CClassSignature::Transpose(t, 3, 2);  // not square: left alone
    EXPECT_EQ(t[1], 4);
    // The matrix is read column after column: out = transpose(m) v.
    const double a[4] = {1, 2, 3, 4}, v[2] = {10, 1};
    double out[2];
    // out[i] is the sum over j of a[j·2 + i]·v[j]: out[0] = 13 and out[1] = 24.
    CClassSignature::MultiplyMatrixVector(out, v, 2, a, 2);
    EXPECT_EQ(out[0], 1 * 10 + 3 * 1);
    EXPECT_EQ(out[1], 2 * 10 + 4 * 1);
}

// ---- One signature

// Samples whose four bands vary independently (a fixed pseudo-random sequence).
std::vector<std::array<double, 4>> spreadSamples(int n, const std::array<double, 4>& centre, unsigned seed) {
    std::vector<std::array<double, 4>> out;
    unsigned state = seed;
    // A fixed-seed linear congruential step. Taking bits 16 and up modulo 17 adds an offset from 0
    // to 16 to each band. The same seed gives the same samples on every run.
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return double((state >> 16) % 17);
    };
    for (int i = 0; i < n; ++i) out.push_back({centre[0] + next(), centre[1] + next(), centre[2] + next(), centre[3] + next()});
    return out;
}

void train(CClassSignature& s, const std::vector<std::array<double, 4>>& samples) {
    for (const auto& x : samples) s.AddSample(x.data());
}

// For bands 1 and 4 the sum of products is 1·5 + 3·1 + 2·3 = 14. The mean is {2, 3, 5/3, 3}. The
// covariance divides by n − 1 and is symmetric.
TEST(SignatureCovariance, FullFourBandSumsOverNMinusOne) {
    CClassSignature s;
    const std::vector<std::array<double, 4>> samples = {{1, 2, 0, 5}, {3, 2, 1, 1}, {2, 5, 4, 3}};
    train(s, samples);
    EXPECT_EQ(s.m_count, 3u);
    EXPECT_EQ(s.m_sumProducts[SumProductIndex(0, 3)], 1 * 5 + 3 * 1 + 2 * 3);
    EXPECT_EQ(s.m_sumProducts[SumProductIndex(3, 3)], 25 + 1 + 9);
    EXPECT_EQ(s.m_sumProducts[SumProductIndex(2, 1)], 0 + 2 + 20);
    s.ComputeCovariance();
    EXPECT_EQ(std::vector<double>(s.m_mean, s.m_mean + 4), (std::vector<double>{2, 3, 5.0 / 3, 3}));
    // Band 1 against band 4: ((1-2)(5-3) + (3-2)(1-3) + 0) / (3 - 1) = -2.
    EXPECT_DOUBLE_EQ(s.m_pCovariance[0 * 4 + 3], -2.0);
    EXPECT_DOUBLE_EQ(s.m_pCovariance[3 * 4 + 0], -2.0);
    EXPECT_DOUBLE_EQ(s.m_pCovariance[3 * 4 + 3], 4.0);  // (4 + 4 + 0) / 2
    EXPECT_DOUBLE_EQ(s.m_pCovariance[1 * 4 + 1], 3.0);  // (1 + 1 + 4) / 2
}

TEST(SignatureCovariance, SingularSignaturesAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> samples;
    };
    std::vector<std::array<double, 4>> dependent = spreadSamples(40, {10, 20, 30, 0}, 7);
    for (auto& x : dependent) x[3] = x[0] + 2 * x[1];  // band 4 follows bands 1 and 2
    std::vector<std::array<double, 4>> flat = spreadSamples(40, {10, 20, 30, 40}, 9);
    for (auto& x : flat) x[2] = 33;  // band 3 never varies
    // All five are expected to fail. One sample leaves n − 1 = 0. Identical samples and a constant
    // band give zero variance. A band built as band 1 + 2·band 2 makes the matrix singular.
    const Case cases[] = {
        {"no sample", {}},
        {"one sample", {{1, 2, 3, 4}}},
        {"identical samples", {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}},
        {"dependent bands", dependent},
        {"a constant band", flat},
    };
    for (const Case& c : cases) {
        CClassSignature s;
        train(s, c.samples);
        EXPECT_FALSE(s.ComputeCovariance()) << c.name;
    }
    CClassSignature good;
    train(good, spreadSamples(40, {10, 20, 30, 40}, 3));
    EXPECT_TRUE(good.ComputeCovariance());
    // Forty spread samples are expected to give a regular matrix with a positive determinant.
    EXPECT_GT(good.m_determinant, 0.0);
}

std::string run(const std::string& command) {
    std::string out;
    // Reads the command's whole standard output. It returns an empty string when popen fails, and
    // pclose runs when the pointer goes out of scope.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[4096];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

TEST(SignatureCovariance, DeterminantAndInverseEqualNumpys) {
    // Skipped when no Python with numpy is found.
    if (std::system("/usr/bin/python3 -c 'import numpy' > /dev/null 2>&1") != 0) GTEST_SKIP() << "numpy is not installed";
    TempDir dir;
    const auto samples = spreadSamples(57, {100, 40, 7, 300}, 11);
    CClassSignature s;
    train(s, samples);
    ASSERT_TRUE(s.ComputeCovariance());
    const std::string data = dir.file("samples.txt");
    {
        std::FILE* fp = std::fopen(data.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        // The samples are integers, so %g writes them exactly.
        for (const auto& x : samples) std::fprintf(fp, "%g %g %g %g\n", x[0], x[1], x[2], x[3]);
        std::fclose(fp);
    }
    // np.cov with rowvar=False treats each column as a band and divides by n − 1, like
    // ComputeCovariance. The script prints the determinant, then the 16 entries of the inverse in
    // row order.
    const std::string out = run("/usr/bin/python3 -c \"import numpy as np; x = np.loadtxt('" + data +
                                "'); c = np.cov(x, rowvar=False); print(repr(np.linalg.det(c))); "
                                "print(' '.join(repr(v) for v in np.linalg.inv(c).ravel()))\"");
    std::istringstream in(out);
    double det = 0;
    ASSERT_TRUE(in >> det) << out;
    EXPECT_NEAR(s.m_determinant, det, 1e-9 * std::fabs(det));
    for (int i = 0; i < 16; ++i) {
        double v = 0;
        ASSERT_TRUE(in >> v) << out;
        // The tolerance is 1e-9 relative, with a small floor so entries near zero still compare.
        EXPECT_NEAR(s.m_pInverse[static_cast<std::size_t>(i)], v, 1e-9 * (std::fabs(v) + 1e-6)) << i;
    }
}

// ---- The list and the rule

TEST(SignatureList, CreatedInOrderAndHoldingFourClasses) {
    CClassSignature owner;
    // CreateList chains four nodes from m_pFirst, and the fourth node's next is null.
    CClassSignature::CreateList(4, owner);
    EXPECT_EQ(owner.ClassCount(), 4);
    EXPECT_EQ(owner.m_pFirst->m_pNext->m_pNext->m_pNext->m_pNext, nullptr);
    CClassSignature fresh;
    // AddClass takes at most four classes: the fifth returns nullptr. The classes keep their
    // insertion order.
    for (int n : {5, 6, 7, 8}) ASSERT_NE(fresh.AddClass(n), nullptr) << n;
    EXPECT_EQ(fresh.AddClass(9), nullptr);
    EXPECT_EQ(fresh.ClassCount(), 4);
    EXPECT_EQ(fresh.m_pFirst->m_classNumber, 5);
    EXPECT_EQ(fresh.m_pFirst->m_pNext->m_classNumber, 6);
}

TEST(SignatureRule, WinnersTiesAndNoWinner) {
    ScriptedUi ui;
    CClassSignature owner;
    // Classes 3 and 4 share the seed, so their signatures and discriminants are identical. Class 1
    // has two equal samples and is singular, so PrepareClasses keeps 3 classes. It reports the
    // left-out class and its sample count in one message.
    train(*owner.AddClass(3), spreadSamples(50, {10, 10, 10, 10}, 1));
    train(*owner.AddClass(4), spreadSamples(50, {10, 10, 10, 10}, 1));  // the same signature
    train(*owner.AddClass(7), spreadSamples(50, {90, 90, 90, 90}, 2));
    train(*owner.AddClass(1), {{5, 5, 5, 5}, {5, 5, 5, 5}});              // singular: left out
    EXPECT_EQ(owner.PrepareClasses(), 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.lastText(), "Class 1 is left out: its covariance matrix is singular (2 samples)");
    const double nearFirst[4] = {15, 16, 14, 17}, nearThird[4] = {95, 96, 94, 97}, atFifth[4] = {5, 5, 5, 5};
    EXPECT_EQ(owner.ClassOf(nearFirst), 3) << "a tie goes to the first signature";
    EXPECT_EQ(owner.ClassOf(nearThird), 7);
    // {5,5,5,5} is exactly class 1's samples, yet it goes to class 3, because a left-out class can
    // win nothing.
    EXPECT_EQ(owner.ClassOf(atFifth), 3) << "the singular class wins nothing";
    const double far[4] = {50000, -40000, 90000, 70000};
    // A point far from every class falls below kLowestDiscriminant, so ClassOf returns kNoClass.
    EXPECT_LT(owner.m_pFirst->Discriminant(far), CClassSignature::kLowestDiscriminant);
    EXPECT_EQ(owner.ClassOf(far), CClassSignature::kNoClass);
}

// ---- Four-band GeoTIFFs

// Four blocks (quadrants) of 20 x 15 pixels; each band of each block its own level
// with a little independent noise, so every block's covariance is regular.
constexpr double kLevels[4][4] = {{20, 40, 60, 80}, {100, 30, 150, 60}, {200, 180, 20, 40}, {60, 220, 120, 200}};
// Rows 15 and up add 2 and columns 20 and up add 1: block 0 is top left and block 3 bottom right.
// For example, (0, 39) is block 1.
int blockOf(std::uint32_t r, std::uint32_t c) { return (r >= 15 ? 2 : 0) + (c >= 20 ? 1 : 0); }
double blockValue(int b, std::uint32_t r, std::uint32_t c) {
    // A hash of band, row and column gives noise from 0 to 8 that repeats on every call. kLevels
    // is indexed by block, then band.
    unsigned h = (unsigned(b) * 73856093u) ^ (r * 19349663u) ^ (c * 83492791u);
    h = h * 2654435761u;
    return kLevels[blockOf(r, c)][b] + double((h >> 13) % 9);
}

fixture::TiffRecipe blockRecipe() {
    fixture::TiffRecipe r;
    r.cols = 40, r.rows = 30, r.bands = 4;
    r.value = [](int b, std::uint32_t row, std::uint32_t c) { return blockValue(b, row, c); };
    return r;
}

// One training rectangle lies inside each quadrant, away from the block edges. kClassOfBlock gives
// block q the class q + 1.
const platform::CRect kTraining[4] = {{2, 2, 18, 13}, {22, 2, 38, 13}, {2, 17, 18, 28}, {22, 17, 38, 28}};
constexpr int kClassOfBlock[4] = {1, 2, 3, 4};

void trainBlocks(CClassSignature& owner, const std::string& path) {
    // On failure the ASSERT returns from trainBlocks only, not from the calling test.
    for (int q = 0; q < 4; ++q) ASSERT_TRUE(GatherSignature(path, kTraining[q], *owner.AddClass(kClassOfBlock[q]))) << q;
}

TEST(SignatureImage, AreaSignatureCountsItsPixels) {
    ScriptedUi ui;
    TempDir dir;
    const std::string path = dir.file("blocks.tif");
    ASSERT_TRUE(fixture::writeTiff(path, blockRecipe()));
    CClassSignature s;
    // Reaching past the image: clipped to it.
    ASSERT_TRUE(GatherSignature(path, {30, 25, 60, 50}, s));
    EXPECT_EQ(s.m_count, 10u * 5u);
    double sum4 = 0, sum14 = 0;
    for (std::uint32_t r = 25; r < 30; ++r)
        for (std::uint32_t c = 30; c < 40; ++c) {
            sum4 += blockValue(3, r, c) * blockValue(3, r, c);
            sum14 += blockValue(0, r, c) * blockValue(3, r, c);
        }
    EXPECT_EQ(s.m_sumProducts[SumProductIndex(3, 3)], sum4);
    EXPECT_EQ(s.m_sumProducts[SumProductIndex(0, 3)], sum14);
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

struct Organisation {
    const char* name;
    std::uint16_t bits, planar;
    bool tiled;
};

TEST(SignatureImage, TheBlockImageClassifiesToItsBlocks) {
    // Covers strips and 16-pixel tiles, 8 and 16 bits, interleaved and per-band planes.
    const Organisation organisations[] = {
        {"8-bit strips", 8, PLANARCONFIG_CONTIG, false},
        {"16-bit band planes", 16, PLANARCONFIG_SEPARATE, false},
        {"8-bit tiles", 8, PLANARCONFIG_CONTIG, true},
        {"16-bit tiled band planes", 16, PLANARCONFIG_SEPARATE, true},
    };
    for (const Organisation& o : organisations) {
        ScriptedUi ui;
        TempDir dir;
        fixture::TiffRecipe recipe = blockRecipe();
        recipe.bits = o.bits, recipe.planar = o.planar, recipe.tiled = o.tiled;
        recipe.tileWidth = recipe.tileLength = 16;
        const std::string path = dir.file("blocks.tif"), out = dir.file("classes.tif");
        ASSERT_TRUE(fixture::writeTiff(path, recipe));
        CClassSignature owner;
        trainBlocks(owner, path);
        platform::NullProgress progress;
        // Classify returns 1 and shows one "Classification Completed" message.
        ASSERT_EQ(owner.Classify(path, out, progress), 1) << o.name << ": " << ui.lastText();
        ASSERT_EQ(ui.messages.size(), 1u) << o.name;
        EXPECT_EQ(ui.lastText(), "Classification Completed");
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image) << o.name;
        // The output is one 8-bit band, tiled when the source is. Every pixel, including those
        // outside the training areas, gets its block's class.
        ASSERT_EQ(image->bands, 1) << o.name;
        EXPECT_EQ(image->bits, 8);
        EXPECT_EQ(image->tiled, o.tiled);
        for (std::uint32_t r = 0; r < 30; ++r)
            for (std::uint32_t c = 0; c < 40; ++c)
                ASSERT_EQ(image->at(0, r, c), kClassOfBlock[blockOf(r, c)]) << o.name << " " << r << "," << c;
    }
}

TEST(SignatureImage, PixelsNoClassWinsAreTen) {
    ScriptedUi ui;
    TempDir dir;
    fixture::TiffRecipe recipe = blockRecipe();
    recipe.bits = 16;
    // One far-off pixel, outside every training area.
    recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return r == 0 && c == 39 ? 60000.0 : blockValue(b, r, c); };
    const std::string path = dir.file("blocks.tif"), out = dir.file("classes.tif");
    ASSERT_TRUE(fixture::writeTiff(path, recipe));
    CClassSignature owner;
    trainBlocks(owner, path);
    platform::NullProgress progress;
    ASSERT_EQ(owner.Classify(path, out, progress), 1) << ui.lastText();
    const auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(0, 0, 39), CClassSignature::kNoClass);
    EXPECT_EQ(image->at(0, 0, 38), 2);
}

TEST(SignatureImage, RefusalsSayWhy) {
    ScriptedUi ui;
    TempDir dir;
    const std::string blocks = dir.file("blocks.tif"), three = dir.file("three.tif");
    ASSERT_TRUE(fixture::writeTiff(blocks, blockRecipe()));
    fixture::TiffRecipe rgb = blockRecipe();
    rgb.bands = 3;
    ASSERT_TRUE(fixture::writeTiff(three, rgb));
    CClassSignature s;
    // A three-band image is refused both when gathering and when classifying.
    EXPECT_FALSE(GatherSignature(three, kTraining[0], s));
    EXPECT_EQ(ui.lastText(), "Class signatures need an image of four bands or more");
    // The area starts at column 40, past the 40-column image, so it holds no pixel and m_count
    // stays 0.
    EXPECT_FALSE(GatherSignature(blocks, {40, 0, 50, 10}, s));
    EXPECT_EQ(ui.lastText(), "The area of interest holds no pixel of the image");
    EXPECT_EQ(s.m_count, 0u);
    CClassSignature owner;
    trainBlocks(owner, blocks);
    platform::NullProgress progress;
    EXPECT_EQ(owner.Classify(three, dir.file("out.tif"), progress), -1);
    EXPECT_EQ(ui.lastText(), "Class signatures need an image of four bands or more");
    // The output directory does not exist, so Classify returns -1. The detail names the path and
    // the system error text.
    EXPECT_EQ(owner.Classify(blocks, dir.file("missing/out.tif"), progress), -1);
    EXPECT_EQ(ui.lastText(), "Error in creating outputfile : 1014");
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing/out.tif") + ": writing failed: No such file or directory");
}

TEST(SignatureImageGdal, GdalinfoReadsTheClassImage) {
    // Skipped when gdalinfo is missing. The checks cover size, byte type, a single band, class
    // statistics from 1 to 4, the origin, and no warnings.
    if (std::system("gdalinfo --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "GDAL tools are not installed";
    ScriptedUi ui;
    TempDir dir;
    const std::string path = dir.file("blocks.tif"), out = dir.file("classes.tif");
    ASSERT_TRUE(fixture::writeTiff(path, blockRecipe()));
    CClassSignature owner;
    trainBlocks(owner, path);
    platform::NullProgress progress;
    ASSERT_EQ(owner.Classify(path, out, progress), 1);
    const std::string info = run("gdalinfo -stats '" + out + "' 2>&1");
    EXPECT_NE(info.find("Size is 40, 30"), std::string::npos) << info;
    EXPECT_NE(info.find("Type=Byte"), std::string::npos) << info;
    EXPECT_EQ(info.find("Band 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Minimum=1.000, Maximum=4.000"), std::string::npos) << info;
    EXPECT_NE(info.find("Origin = (500000.000000000000000,4000000.000000000000000)"), std::string::npos) << info;
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
}

// A strip that does not decode stops both the training and the classification under
// the old text, with the source and the decoder's reason beside it.
TEST(SignatureImage, DamagedSourceIsNamedWithWhy) {
    ScriptedUi ui;
    TempDir dir;
    const std::string good = dir.file("blocks.tif"), damaged = dir.file("damaged.tif"), out = dir.file("out.tif");
    ASSERT_TRUE(fixture::writeTiff(good, blockRecipe()));
    fixture::TiffRecipe recipe = blockRecipe();
    // Five rows per strip with deflate compression, so strip 1 holds rows 5–9. Those rows overlap
    // kTraining[0], which covers rows 2 to 13.
    recipe.rowsPerStrip = 5;
    recipe.compression = COMPRESSION_ADOBE_DEFLATE;
    ASSERT_TRUE(fixture::writeTiff(damaged, recipe));
    ASSERT_TRUE(fixture::DamageStrile(damaged, 1));  // rows 5 to 9, in the first training area
    CClassSignature owner;
    // The signatures are trained from the intact file, so only the damaged read can fail the
    // classification run.
    trainBlocks(owner, good);
    platform::NullProgress progress;
    CClassSignature s;
    const std::pair<const char*, std::function<bool()>> runs[] = {
        {"training", [&] { return GatherSignature(damaged, kTraining[0], s); }},
        {"classifying", [&] { return owner.Classify(damaged, out, progress) == 1; }},
    };
    for (const auto& [what, run] : runs) {
        ui.messages.clear();
        EXPECT_FALSE(run()) << what;
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error : Corrupt File / Memory Allocation"}) << what;
        const std::string& detail = ui.messages.back().detail;
        // rfind from position 0 tests that the detail begins with the path and "reading failed: ".
        EXPECT_EQ(detail.rfind(damaged + ": reading failed: ", 0), 0u) << what << ": " << detail;
        EXPECT_NE(detail.find("Decod"), std::string::npos) << what << ": " << detail;
    }
    // A failed classification leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
