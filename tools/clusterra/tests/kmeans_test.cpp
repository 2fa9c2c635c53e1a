// Clusterra's clustering without its window: the sample size, the band statistics,
// the starting means, nearest clusters and convergence, and whole runs on images
// small enough to work by hand.
#include "tools/clusterra/KMeans.h"

#include "platform/testing/PeakMemory.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/NoDataTag.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

using clusterra::ClusterMeans;
using sky::testing::TempDir;

TEST(KMeansSteps, SampleRows) {
    const struct {
        std::int64_t nsam;
        std::uint32_t rows, cols;
        bool entire;
        std::uint32_t expected;
    } cases[] = {
        {262144, 6000, 6000, false, 44}, {262144, 512, 512, false, 512}, {262144, 512, 512, true, 512},
        {25, 10, 10, false, 3},          {10, 10, 10, true, 10},          {9999, 10, 1000, false, 10},
        {0, 10, 10, false, 1},           {-5, 10, 10, false, 1},          {100, 10, 10, false, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clusterra::SampleRows(c.nsam, c.rows, c.cols, c.entire), c.expected)
            << c.nsam << " of " << c.rows << " x " << c.cols;
}

// The sample's rows sit in the middle of equal shares of the image, top to bottom.
TEST(KMeansSteps, SampleRowsAreSpreadOverTheImage) {
    const struct {
        std::uint32_t count, rows;
        std::vector<std::uint32_t> expected;
    } cases[] = {{4, 100, {12, 37, 62, 87}}, {3, 3, {0, 1, 2}}, {1, 10, {5}},     {2, 3, {0, 2}},
                 {5, 5, {0, 1, 2, 3, 4}},    {0, 10, {}},       {7, 4, {0, 1, 2, 3}}};
    for (const auto& c : cases)
        EXPECT_EQ(clusterra::SampleRowNumbers(c.count, c.rows), c.expected) << c.count << " of " << c.rows;
    const auto many = clusterra::SampleRowNumbers(44, 6000);
    ASSERT_EQ(many.size(), 44u);
    EXPECT_EQ(many.front(), 68u);
    EXPECT_EQ(many.back(), 5931u);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
}

TEST(KMeansSteps, BandStatisticsOfASample) {
    const auto two = clusterra::ComputeStatistics({1, 10, 2, 20, 3, 30, 4, 40}, 2);
    EXPECT_DOUBLE_EQ(two.mean[0], 2.5);
    EXPECT_DOUBLE_EQ(two.mean[1], 25.0);
    EXPECT_DOUBLE_EQ(two.sd[0], std::sqrt(1.25));
    EXPECT_DOUBLE_EQ(two.sd[1], std::sqrt(125.0));
    // 70,000 pixels of 65,535: value x count no longer fits 32 bits.
    const auto bright = clusterra::ComputeStatistics(std::vector<std::uint16_t>(70000, 65535), 1);
    EXPECT_DOUBLE_EQ(bright.mean[0], 65535.0);
    EXPECT_DOUBLE_EQ(bright.sd[0], 0.0);
    // Signed samples as the image gives them, shifted by half the range.
    const auto dem = clusterra::ComputeStatistics({0, 32768, 32768 + 100, 65535}, 1, -32768);
    EXPECT_DOUBLE_EQ(dem.mean[0], (-32768.0 + 0 + 100 + 32767) / 4);
}

TEST(KMeansSteps, EmptyClustersAreNamed) {
    const struct {
        std::vector<int> empty;
        int k;
        const char* expected;
    } cases[] = {{{}, 5, ""},
                 {{3}, 5, "Cluster 3 received no pixel: the class image holds 4 classes, not 5."},
                 {{1, 3}, 3, "Clusters 1 and 3 received no pixel: the class image holds 1 class, not 3."},
                 {{2, 4, 16}, 16, "Clusters 2, 4 and 16 received no pixel: the class image holds 13 classes, not 16."}};
    for (const auto& c : cases) EXPECT_EQ(clusterra::EmptyClustersText(c.empty, c.k), c.expected) << c.k;
}

TEST(KMeansSteps, MeansSpreadOverSixStandardDeviations) {
    const clusterra::BandStatistics s{{100, 50}, {10, 2}};
    const struct {
        int k;
        std::vector<double> band0, band1;
    } cases[] = {{2, {70, 130}, {44, 56}}, {5, {70, 85, 100, 115, 130}, {44, 47, 50, 53, 56}}};
    for (const auto& c : cases) {
        const ClusterMeans m = clusterra::SpreadMeans(s, c.k);
        for (int i = 0; i < c.k; ++i) {
            EXPECT_DOUBLE_EQ(m.At(0, i), c.band0[i]) << "k " << c.k << " cluster " << i;
            EXPECT_DOUBLE_EQ(m.At(1, i), c.band1[i]) << "k " << c.k << " cluster " << i;
        }
    }
}

ClusterMeans Means(std::vector<std::vector<double>> clusters) {
    ClusterMeans m(int(clusters[0].size()), int(clusters.size()));
    for (std::size_t c = 0; c < clusters.size(); ++c)
        for (std::size_t b = 0; b < clusters[c].size(); ++b) m.At(int(b), int(c)) = clusters[c][b];
    return m;
}

TEST(KMeansSteps, NearestClusterTakesTheLowerNumberOnTies) {
    const ClusterMeans m = Means({{0, 0}, {10, 0}, {0, 10}, {10, 10}});
    const struct {
        std::vector<double> pixel;
        int expected;
    } cases[] = {{{1, 1}, 0}, {{9, 1}, 1}, {{2, 9}, 2}, {{8, 8}, 3}, {{5, 0}, 0}, {{10, 5}, 1}, {{5, 5}, 0}, {{5, 10}, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(clusterra::NearestCluster(c.pixel.data(), m), c.expected) << c.pixel[0] << "," << c.pixel[1];
}

TEST(KMeansSteps, ConvergenceWeighsTheSizeOfEveryMove) {
    const struct {
        const char* name;
        double before, after;
        bool converged;
    } cases[] = {
        {"a small rise", 100, 100.5, true}, {"a large rise", 100, 120, false},   {"a large fall", 100, 50, false},
        {"a small fall", 100, 99.5, true},  {"zero stays zero", 0, 0, true},       {"zero moves", 0, 0.5, false},
        {"negative, small", -50, -50.2, true}, {"negative, large", -50, -40, false}, {"at the threshold", 100, 101, false},
    };
    for (const auto& c : cases) {
        const ClusterMeans before = Means({{7, 7}, {c.before, 3}});
        const ClusterMeans after = Means({{7, 7}, {c.after, 3}});
        EXPECT_EQ(clusterra::HasConverged(before, after, 0.01f), c.converged) << c.name;
    }
}

// A whole run on a generated image.
class KMeansRun : public ::testing::Test {
protected:
    fixture::TiffRecipe Image(std::uint32_t cols, std::uint32_t rows, std::uint16_t bands,
                              std::function<double(int, std::uint32_t, std::uint32_t)> value) {
        fixture::TiffRecipe r;
        r.cols = cols;
        r.rows = rows;
        r.bands = bands;
        r.value = std::move(value);
        return r;
    }
    bool Run(const fixture::TiffRecipe& recipe, clusterra::Settings settings,
             std::optional<ClusterMeans> seeds = std::nullopt) {
        EXPECT_TRUE(fixture::writeTiff(dir.file("area.tif"), recipe));
        clusterra::Request q;
        q.inputPath = dir.file("area.tif");
        q.outputPath = dir.file("classes.tif");
        q.settings = settings;
        q.seeds = std::move(seeds);
        clusterra::NullRunView view;
        const bool ok = clusterra::Run(q, view, &outcome);
        report = sky::testing::readFile(dir.file("area_clusterra.dat"));
        return ok;
    }
    std::vector<double> Output() {
        const auto image = fixture::readImage(dir.file("classes.tif"));
        return image ? image->samples[0] : std::vector<double>{};
    }
    // Frequencies of the block that starts with the title.
    std::vector<long> Frequencies(const std::string& title) {
        std::vector<long> out;
        std::istringstream in(report.substr(report.find(title)));
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        std::getline(in, line);
        while (std::getline(in, line) && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            std::istringstream fields(line);
            long cluster = 0, count = 0;
            fields >> cluster >> count;
            out.push_back(count);
        }
        return out;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    TempDir dir;
    sky::testing::ScriptedUi ui;
    std::string report;
    clusterra::Outcome outcome;
};

// Mean 5 and sd 5 start the clusters at -10 and 20; the pixels take 0 and 10 after
// one iteration, and the second converges although one old mean is 0.
TEST_F(KMeansRun, TwoClustersOfAHandWorkedImage) {
    const auto image = Image(2, 2, 1, [](int, std::uint32_t r, std::uint32_t) { return r == 0 ? 0.0 : 10.0; });
    ASSERT_TRUE(Run(image, {2, 20, 0.01f, 262144, false})) << ui.lastText();
    const std::string block = "Number of Clusters : 2\n"
                              "Cluster\tFrequency\tMean Positions:\n"
                              "1\t\t2         \t0.000000\t\n"
                              "2\t\t2         \t10.000000\t\n";
    EXPECT_EQ(report, "Initial Stats:\n"
                      "Channel\t\tMean\t\tSD\n"
                      "1\t\t5.000000\t\t5.000000\n"
                      "Initial Means\n"
                      "Cluster\tMean Positions:\n"
                      "1\t\t-10.000000\t\n"
                      "2\t\t20.000000\t\n"
                      "Iteration 1:\n" +
                          block + "Iteration 2:\n" + block + "Final Statistics :\n" + block);
    EXPECT_EQ(Output(), (std::vector<double>{1, 1, 2, 2}));
    EXPECT_TRUE(ui.messages.empty());
}

// Spread at -10, 5 and 20, every pixel goes to the middle cluster; the empty ones
// keep their means, so the first iteration converges.
TEST_F(KMeansRun, EmptyClustersKeepTheirMeans) {
    const auto image = Image(2, 2, 1, [](int, std::uint32_t r, std::uint32_t) { return r == 0 ? 0.0 : 10.0; });
    ASSERT_TRUE(Run(image, {3, 20, 0.01f, 262144, false}));
    EXPECT_EQ(Count(report, "Iteration "), 1);
    const std::string block = "Cluster\tFrequency\tMean Positions:\n"
                              "1\t\t0         \t-10.000000\t\n"
                              "2\t\t4         \t5.000000\t\n"
                              "3\t\t0         \t20.000000\t\n";
    EXPECT_NE(report.find("Iteration 1:\nNumber of Clusters : 3\n" + block), std::string::npos) << report;
    EXPECT_NE(report.find("Final Statistics :\nNumber of Clusters : 3\n" + block), std::string::npos) << report;
    EXPECT_EQ(Output(), std::vector<double>(4, 2));
    // k = 3 gave one class: the run says which clusters are missing.
    EXPECT_EQ(outcome.emptyClusters, (std::vector<int>{1, 3}));
}

// Seeds on 0 and 10: the pixel of 5 lies between them and joins the lower cluster.
TEST_F(KMeansRun, SeedsSetKAndTiesGoToTheLowerCluster) {
    const auto image = Image(3, 1, 1, [](int, std::uint32_t, std::uint32_t c) { return double(c * 5); });
    ASSERT_TRUE(Run(image, {16, 20, 0.01f, 262144, false}, Means({{0}, {10}})));
    EXPECT_NE(report.find("Iteration 1:\nNumber of Clusters : 2\nCluster\tFrequency\tMean Positions:\n"
                          "1\t\t2         \t2.500000\t\n2\t\t1         \t10.000000\t\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(Output(), (std::vector<double>{1, 1, 2}));
}

// Scattered values with a tiny threshold run every iteration, one block each; the
// output holds only cluster numbers 1..k.
TEST_F(KMeansRun, OneBlockPerIterationAndOutputValuesOneToK) {
    const auto image = Image(31, 23, 3, [](int b, std::uint32_t r, std::uint32_t c) {
        return double((b * 71 + r * r * 13 + c * 29 + (r * c) % 17) % 251);
    });
    for (int iterations : {1, 3, 7}) {
        ASSERT_TRUE(Run(image, {6, iterations, 1e-9f, 262144, false}));
        EXPECT_EQ(Count(report, "Iteration "), iterations);
        const auto out = Output();
        ASSERT_EQ(out.size(), 31u * 23u);
        const auto [lowest, highest] = std::minmax_element(out.begin(), out.end());
        EXPECT_GE(*lowest, 1);
        EXPECT_LE(*highest, 6);
        EXPECT_LT(*lowest, *highest);
        long total = 0;
        for (long n : Frequencies("Final Statistics")) total += n;
        EXPECT_EQ(total, 31 * 23);
    }
}

// The sample holds R rows: NSAM / rows rounded up, never beyond the image.
TEST_F(KMeansRun, TheSampleHoldsRRows) {
    const struct {
        std::uint32_t cols, rows;
        std::int32_t nsam;
        long sampled;
    } cases[] = {{10, 10, 25, 30}, {200, 3, 500, 600}, {10, 10, 1000, 100}};
    for (const auto& c : cases) {
        const auto image = Image(c.cols, c.rows, 2, [](int b, std::uint32_t r, std::uint32_t x) { return double(b + r * 3 + x % 5); });
        ASSERT_TRUE(Run(image, {3, 1, 0.01f, c.nsam, false}));
        long total = 0;
        for (long n : Frequencies("Iteration 1:")) total += n;
        EXPECT_EQ(total, c.sampled) << c.cols << " x " << c.rows << ", NSAM " << c.nsam;
    }
}

// Land above, sea below: a sample of the top rows sees only land; one spread over the
// image sees both halves alike.
TEST_F(KMeansRun, TheSampleIsSpreadOverTheWholeImage) {
    const auto image = Image(10, 100, 1, [](int, std::uint32_t r, std::uint32_t) { return r < 50 ? 10.0 : 200.0; });
    ASSERT_TRUE(Run(image, {2, 5, 0.01f, 400, false}));
    EXPECT_NE(report.find("Initial Stats:\nChannel\t\tMean\t\tSD\n1\t\t105.000000\t\t95.000000\n"),
              std::string::npos)
        << report.substr(0, 120);
    EXPECT_EQ(Frequencies("Iteration 1:"), (std::vector<long>{20, 20}));
}

// A DEM's heights below sea level stay below it: -32768 is the lowest value, not the
// highest, and the clusters split the terrain by height.
TEST_F(KMeansRun, SignedSamplesClusterAsSigned) {
    auto image = Image(4, 2, 1, [](int, std::uint32_t r, std::uint32_t c) { return r == 0 ? -30000.0 + c : 1000.0 + c; });
    image.bits = 16;
    image.format = SAMPLEFORMAT_INT;
    ASSERT_TRUE(Run(image, {2, 10, 0.01f, 262144, false})) << ui.lastText();
    EXPECT_NE(report.find("1\t\t-14498.500000\t\t15500.000040\n"), std::string::npos) << report.substr(0, 120);
    EXPECT_NE(report.find("Final Statistics :\nNumber of Clusters : 2\nCluster\tFrequency\tMean Positions:\n"
                          "1\t\t4         \t-29998.500000\t\n2\t\t4         \t1001.500000\t\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(Output(), (std::vector<double>{1, 1, 1, 1, 2, 2, 2, 2}));
}

// The class image is a palette image as the classifier writes them: each cluster in a
// colour of its own, 0 black, every other value white.
TEST_F(KMeansRun, TheClassImageCarriesAColourTable) {
    const auto image = Image(6, 4, 2, [](int b, std::uint32_t r, std::uint32_t c) { return double(b * 40 + r * 30 + c * 9); });
    ASSERT_TRUE(Run(image, {4, 5, 0.01f, 262144, false}));
    TIFF* tif = TIFFOpen(dir.file("classes.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t photometric = 0;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue));
    EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
    const auto colours = clusterra::ClusterColours(4);
    ASSERT_EQ(colours.size(), 4u);
    for (int c = 1; c <= 4; ++c) {
        const platform::COLORREF colour = colours[std::size_t(c - 1)].colour;
        EXPECT_EQ(colours[std::size_t(c - 1)].value, std::uint32_t(c));
        EXPECT_EQ(red[c], platform::GetRValue(colour) * 257) << c;
        EXPECT_EQ(green[c], platform::GetGValue(colour) * 257) << c;
        EXPECT_EQ(blue[c], platform::GetBValue(colour) * 257) << c;
    }
    EXPECT_EQ(red[0] + green[0] + blue[0], 0);
    EXPECT_EQ(red[5], 65535);
    EXPECT_EQ(blue[255], 65535);
    TIFFClose(tif);
    // Colours differ from cluster to cluster, for every k the dialog takes.
    for (int k : {2, 16, 255}) {
        const auto all = clusterra::ClusterColours(k);
        for (std::size_t i = 1; i < all.size(); ++i) EXPECT_NE(all[i].colour, all[i - 1].colour) << k << " " << i;
        EXPECT_NE(all.front().colour, 0u) << k;
    }
}

// libtiff holds a single-strip output whole until it closes: the classes go out in
// strips, whatever the image's height.
TEST_F(KMeansRun, TheClassImageGoesOutInStrips) {
    const auto image = Image(1000, 300, 1, [](int, std::uint32_t r, std::uint32_t c) { return double((r + c) % 200); });
    ASSERT_TRUE(Run(image, {2, 1, 0.01f, 1000, false}));
    // As written: without "c" libtiff cuts one uncompressed strip into small ones on reading.
    TIFF* tif = TIFFOpen(dir.file("classes.tif").c_str(), "rc");
    ASSERT_NE(tif, nullptr);
    std::uint32_t rows = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    EXPECT_LT(rows, 300u);
    EXPECT_GT(TIFFNumberOfStrips(tif), 1u);
    TIFFClose(tif);
}

// A class image whose samples pass the classic limit is a BigTIFF.
TEST_F(KMeansRun, AClassImagePastTheClassicLimitIsBigTiff) {
    const auto image = Image(30, 20, 2, [](int b, std::uint32_t r, std::uint32_t c) {
        return double((b * 40 + r * 9 + c * 4) % 200);
    });
    const auto cluster = [&] { return Run(image, {3, 5, 0.01f, 1000, false}); };
    EXPECT_EQ(fixture::BigTiffProblem(dir.file("classes.tif"), cluster), "") << ui.lastText();
}

// Every organisation of the same pixels gives the same report and classes.
TEST_F(KMeansRun, LayoutTwinsGiveTheSameResult) {
    auto image = Image(37, 21, 3, [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 40 + r * 9 + c * 4) % 200); });
    ASSERT_TRUE(Run(image, {5, 10, 0.01f, 300, false}));
    const std::string first = report;
    const auto classes = Output();
    for (const fixture::Layout& layout : fixture::kLayouts) {
        fixture::applyLayout(image, layout);
        ASSERT_TRUE(Run(image, {5, 10, 0.01f, 300, false})) << layout.name;
        EXPECT_EQ(report, first) << layout.name;
        EXPECT_EQ(Output(), classes) << layout.name;
    }
}

TEST_F(KMeansRun, TheOutputCarriesTheInputsGeoreference) {
    auto image = Image(4, 3, 1, [](int, std::uint32_t r, std::uint32_t c) { return double(r * 4 + c); });
    image.bits = 16;
    image.tiePoints = {0, 0, 0, 612345.5, 2345678.25, 0};
    image.pixelScale = {23.5, 23.5, 0};
    image.keys.push_back({GTCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 43N"});
    ASSERT_TRUE(Run(image, {2, 5, 0.01f, 262144, false}));
    TIFF* tif = XTIFFOpen(dir.file("classes.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t count = 0, bits = 0, spp = 0;
    double* values = nullptr;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(spp, 1);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &count, &values));
    EXPECT_EQ(std::vector<double>(values, values + count), image.tiePoints);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &count, &values));
    EXPECT_EQ(std::vector<double>(values, values + count), image.pixelScale);
    GTIF* gtif = GTIFNew(tif);
    char citation[64] = {};
    EXPECT_GT(GTIFKeyGet(gtif, GTCitationGeoKey, citation, 0, sizeof citation), 0);
    EXPECT_STREQ(citation, "WGS 84 / UTM zone 43N");
    unsigned short code = 0;
    EXPECT_EQ(GTIFKeyGet(gtif, ProjectedCSTypeGeoKey, &code, 0, 1), 1);
    EXPECT_EQ(code, 32643);
    GTIFFree(gtif);
    XTIFFClose(tif);
}

TEST_F(KMeansRun, SeedsAreReadFromTheirRows) {
    auto image = Image(5, 4, 2, [](int b, std::uint32_t r, std::uint32_t c) { return double(b * 100 + r * 10 + c); });
    image.planar = PLANARCONFIG_SEPARATE;
    ASSERT_TRUE(fixture::writeTiff(dir.file("seeded.tif"), image));
    CGeoTiffImage in;
    ASSERT_TRUE(in.Open(dir.file("seeded.tif")));
    const auto seeds = clusterra::ReadSeedMeans(in, {{4, 3}, {0, 0}, {2, 1}});
    ASSERT_TRUE(seeds.means) << seeds.error;
    EXPECT_EQ(*seeds.means, Means({{34, 134}, {0, 100}, {12, 112}}));
}

// A cluster started on a pixel without data would stand for no data: such a seed is
// refused, naming it.
TEST_F(KMeansRun, ASeedOnNoDataIsRefused) {
    auto image = Image(3, 2, 1, [](int, std::uint32_t r, std::uint32_t c) { return r == 1 && c == 2 ? -9999.0 : c; });
    image.bits = 16;
    image.format = SAMPLEFORMAT_INT;
    image.noData = "-9999";
    ASSERT_TRUE(fixture::writeTiff(dir.file("seeded.tif"), image));
    CGeoTiffImage in;
    ASSERT_TRUE(in.Open(dir.file("seeded.tif")));
    const auto seeds = clusterra::ReadSeedMeans(in, {{0, 0}, {2, 1}});
    EXPECT_FALSE(seeds.means);
    EXPECT_STREQ(seeds.error.c_str(), clusterra::kSeedOnNoData);
    EXPECT_EQ(seeds.reason, "seed 2 (column 2, row 1) holds the no-data value -9999 that the input declares");
}

// A DEM whose top row and one more pixel hold its declared no-data value: they take
// no part in the statistics, the iterations or the final pass, are 0 in the class
// image (which declares 0 as no data), and the report says how many and why.
TEST_F(KMeansRun, DeclaredNoDataTakesNoPart) {
    auto image = Image(4, 3, 1, [](int, std::uint32_t r, std::uint32_t c) {
        return r == 0 || (r == 2 && c == 1) ? -32768.0 : r == 1 ? 100.0 + c : 500.0 + c;
    });
    image.bits = 16;
    image.format = SAMPLEFORMAT_INT;
    image.noData = "-32768";
    ASSERT_TRUE(Run(image, {2, 10, 0.01f, 262144, false})) << ui.lastText();
    // (100 + 101 + 102 + 103 + 500 + 502 + 503) / 7
    EXPECT_EQ(report.rfind("Initial Stats:\nChannel\t\tMean\t\tSD\n1\t\t273.000000\t\t", 0), 0u) << report;
    EXPECT_NE(report.find("\nSample pixels left out : 5 of 12 hold the no-data value -32768 that the input "
                          "declares\nInitial Means\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Final Statistics :\nNumber of Clusters : 2\nCluster\tFrequency\tMean Positions:\n"
                          "1\t\t4         \t101.500000\t\n2\t\t3         \t501.666667\t\n"
                          "Pixels left out (0, no cluster, in the class image) : 5 of 12 hold the no-data value "
                          "-32768 that the input declares\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("-32768.000000"), std::string::npos) << report;
    EXPECT_EQ(Output(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1, 2, 0, 2, 2}));
    EXPECT_EQ(outcome.noDataPixels, 5u);
    TIFF* tif = XTIFFOpen(dir.file("classes.tif").c_str(), "r");
    ASSERT_TRUE(tif);
    EXPECT_EQ(raster::ReadNoDataText(tif).value_or("none"), "0");
    XTIFFClose(tif);
}

// Which pixels are left out: any band holding the declared value takes the whole
// pixel out; a declaration no sample can hold leaves every pixel in, and says nothing.
TEST_F(KMeansRun, NoDataIsAPixelOfWhichABandHoldsTheValue) {
    const struct {
        const char* name;
        std::uint16_t bits, format;
        const char* noData;
        std::uint64_t leftOut;
        bool told;
    } cases[] = {{"8 bits, 9", 8, SAMPLEFORMAT_UINT, "9", 3, true},
                 {"8 bits, 300", 8, SAMPLEFORMAT_UINT, "300", 0, false},
                 {"8 bits, 9.5", 8, SAMPLEFORMAT_UINT, "9.5", 0, false},
                 {"signed 16 bits, 9", 16, SAMPLEFORMAT_INT, "9", 3, true},
                 {"none", 8, SAMPLEFORMAT_UINT, "", 0, false}};
    for (const auto& c : cases) {
        // Band 0 holds 9 in column 0, band 1 holds it in column 3 of the top row.
        auto image = Image(4, 2, 2, [](int b, std::uint32_t r, std::uint32_t x) {
            return (b == 0 && x == 0) || (b == 1 && x == 3 && r == 0) ? 9.0 : 20.0 + 30 * r + x;
        });
        image.bits = c.bits;
        image.format = c.format;
        image.noData = c.noData;
        ASSERT_TRUE(Run(image, {2, 5, 0.01f, 262144, false})) << c.name << ": " << ui.lastText();
        EXPECT_EQ(outcome.noDataPixels, c.leftOut) << c.name;
        long total = 0;
        for (long n : Frequencies("Final Statistics")) total += n;
        EXPECT_EQ(total, long(8 - c.leftOut)) << c.name;
        EXPECT_EQ(report.find("left out") != std::string::npos, c.told) << c.name;
        const auto out = Output();
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.0), long(c.leftOut)) << c.name;
    }
}

// A sample of rows that hold no data at all (here the middle row, the only one taken)
// gives nothing to learn from: told, and
// nothing is written.
TEST_F(KMeansRun, ASampleWithoutDataIsRefused) {
    auto image = Image(3, 10, 1, [](int, std::uint32_t r, std::uint32_t) { return r == 5 ? 0.0 : 50.0 + r; });
    image.noData = "0";
    ASSERT_FALSE(Run(image, {2, 5, 0.01f, 3, false}));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{clusterra::kNoDataSample});
    EXPECT_EQ(ui.messages[0].detail, dir.file("area.tif") + ": every pixel of its 1 sample rows holds the no-data "
                                                            "value 0 that it declares; tick Use Entire Image or raise NSAM");
    EXPECT_FALSE(std::filesystem::exists(dir.file("classes.tif")));
}

TEST_F(KMeansRun, FailuresSayWhyAndLeaveNoFiles) {
    const auto good = Image(3, 3, 1, [](int, std::uint32_t r, std::uint32_t c) { return double(r + c); });
    ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), good));
    auto real = good;
    real.bits = 32;
    real.format = SAMPLEFORMAT_IEEEFP;
    ASSERT_TRUE(fixture::writeTiff(dir.file("real.tif"), real));
    const auto big = Image(400, 300, 1, [](int, std::uint32_t r, std::uint32_t c) { return double((r * 7 + c) % 256); });
    ASSERT_TRUE(fixture::writeTiff(dir.file("big.tif"), big));
    // The pixels come after the directory: a copy cut short has lost its last rows.
    std::string cut = fixture::BuildPlainTiff(fixture::PlainImage{});
    sky::testing::writeFile(dir.file("cut.tif"), cut.substr(0, cut.size() - 50));
    std::vector<std::string> inputs;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) inputs.push_back(e.path().filename());
    std::sort(inputs.begin(), inputs.end());
    const struct {
        const char* name;
        std::string input, output, report;
        const char* message;
        bool fullDisk;
        std::string detail;  // what the message's detail begins with
    } cases[] = {
        {"missing input", dir.file("none.tif"), dir.file("c.tif"), dir.file("c.dat"), clusterra::kCannotOpenInput, false,
         dir.file("none.tif") + ": No such file or directory"},
        {"cut short", dir.file("cut.tif"), dir.file("c.tif"), dir.file("c.dat"), clusterra::kCannotOpenInput, false,
         dir.file("cut.tif") + ": the file is cut short"},
        {"real samples", dir.file("real.tif"), dir.file("c.tif"), dir.file("c.dat"), clusterra::kUnsupported, false,
         dir.file("real.tif") + ": its samples are 32-bit real numbers"},
        {"no output folder", dir.file("in.tif"), dir.file("no/c.tif"), dir.file("c.dat"), clusterra::kCannotCreateOutput,
         false, dir.file("no/c.tif") + ": "},
        {"no report folder", dir.file("in.tif"), dir.file("c.tif"), dir.file("no/c.dat"), clusterra::kReportError, false,
         dir.file("no/c.dat") + ": "},
        {"full disk", dir.file("big.tif"), dir.file("c.tif"), dir.file("c.dat"), clusterra::kWriteError, true,
         dir.file("c.tif") + ": writing failed: " + std::strerror(EFBIG)},
    };
    for (const auto& c : cases) {
        sky::testing::ScriptedUi messages;
        clusterra::Request q;
        q.inputPath = c.input;
        q.outputPath = c.output;
        q.reportPath = c.report;
        q.settings = {2, 3, 0.01f, 262144, false};
        clusterra::NullRunView view;
        bool ok = true;
        if (c.fullDisk) {
            fixture::FileSizeLimit limit(50000);
            ok = clusterra::Run(q, view);
        } else {
            ok = clusterra::Run(q, view);
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message}) << c.name;
        ASSERT_FALSE(messages.messages.empty()) << c.name;
        EXPECT_EQ(messages.messages[0].detail.rfind(c.detail, 0), 0u) << c.name << ": " << messages.messages[0].detail;
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, inputs) << c.name;
    }
}

// A row that cannot be decoded: the message's detail names the row and what libtiff
// found wrong, not only the row.
TEST_F(KMeansRun, AnUnreadableRowSaysWhy) {
    auto image = Image(40, 30, 2, [](int b, std::uint32_t r, std::uint32_t c) { return double((b + r * 7 + c) % 256); });
    image.compression = COMPRESSION_ADOBE_DEFLATE;
    image.rowsPerStrip = 10;
    ASSERT_TRUE(fixture::writeTiff(dir.file("area.tif"), image));
    ASSERT_TRUE(fixture::DamageStrile(dir.file("area.tif"), 1));  // rows 11 to 20
    clusterra::Request q;
    q.inputPath = dir.file("area.tif");
    q.outputPath = dir.file("classes.tif");
    q.settings = {2, 3, 0.01f, 262144, true};
    clusterra::NullRunView view;
    EXPECT_FALSE(clusterra::Run(q, view));
    ASSERT_EQ(ui.texts(), std::vector<std::string>{clusterra::kReadError});
    const std::string prefix = dir.file("area.tif") + ": row 11 cannot be read: ";
    const std::string& detail = ui.messages[0].detail;
    EXPECT_EQ(detail.rfind(prefix, 0), 0u) << detail;
    EXPECT_GT(detail.size(), prefix.size()) << detail;
}

// "Use Entire Image" on 200 bytes claiming one LERC tile of 16384 x 16384 16-bit
// samples: the sample of every row (512 MB) takes memory only as rows are read into
// it, so the run fails on the first row having cost little.
TEST_F(KMeansRun, TheSampleCostsWhatIsReadIntoIt) {
    if (!TIFFIsCODECConfigured(COMPRESSION_LERC)) GTEST_SKIP() << "this libtiff has no LERC";
    sky::testing::writeFile(dir.file("lerc.tif"),
                            fixture::BuildTiff({{256, 4, {16384}}, {257, 4, {16384}}, {258, 3, {16}},
                                                {259, 3, {COMPRESSION_LERC}}, {262, 3, {1}}, {277, 3, {1}},
                                                {322, 4, {16384}}, {323, 4, {16384}}, {324, 4, {0}}, {325, 4, {200}}},
                                               std::string(200, '\x5A')));
    clusterra::Request q;
    q.inputPath = dir.file("lerc.tif");
    q.outputPath = dir.file("classes.tif");
    q.settings = {2, 3, 0.01f, 262144, true};
    clusterra::NullRunView view;
    bool ok = true;
    const std::uint64_t growth = sky::testing::PeakGrowthBytes([&] { ok = clusterra::Run(q, view); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{clusterra::kReadError});
    EXPECT_LT(growth, std::uint64_t(200) << 20);
}

}  // namespace
