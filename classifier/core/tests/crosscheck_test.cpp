// The rules against peer implementations on one generated scene: minimum distance
// and parallelepiped against NumPy, maximum likelihood against GRASS i.maxlik (with
// i.gensig on the sample file's pixels). The maps must agree away from ties.
#include "classifier/core/Classification.h"
#include "platform/testing/Programs.h"
#include "classifier/core/tests/SampleFixture.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using classifier::ClassifyRule;
using sky::testing::TempDir;

constexpr std::uint32_t kCols = 48, kRows = 32;
constexpr int kBands = 3;
constexpr int kClasses = 4;

// Four classes in the four quadrants, each around its own centre with its own
// spread and correlation; a few pixels anywhere are mixtures.
struct Scene {
    std::vector<std::uint8_t> values;  // band-sequential
    std::vector<std::uint8_t> truth;   // the quadrant's class, 1..4
    std::uint8_t at(int b, std::uint32_t r, std::uint32_t c) const { return values[(b * kRows + r) * kCols + c]; }
};

Scene MakeScene() {
    const int centre[kClasses][kBands] = {{40, 60, 30}, {90, 70, 120}, {150, 160, 90}, {200, 110, 200}};
    const int spread[kClasses] = {6, 10, 14, 8};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF; };
    Scene s;
    s.values.resize(kBands * kRows * kCols);
    s.truth.resize(kRows * kCols);
    for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < kCols; ++c) {
            int k = (r >= kRows / 2) * 2 + (c >= kCols / 2);
            if (next() % 10 == 0) k = int(next() % kClasses);
            const int shared = int(next() % (2 * spread[k] + 1)) - spread[k];
            for (int b = 0; b < kBands; ++b) {
                const int own = int(next() % (2 * spread[k] + 1)) - spread[k];
                const int v = centre[k][b] + own + (b == 1 ? shared : shared / (k + 1));
                s.values[(b * kRows + r) * kCols + c] = std::uint8_t(std::clamp(v, 1, 255));
            }
            s.truth[r * kCols + c] = std::uint8_t(k + 1);
        }
    return s;
}

// Training areas: a block of pixels inside each quadrant, class 2 traced twice.
std::vector<fixture::Area> Training(const Scene& s) {
    std::vector<fixture::Area> areas;
    const std::uint32_t origin[kClasses][2] = {{2, 2}, {2, 30}, {20, 4}, {20, 32}};  // row, column
    const std::uint16_t thresholds[kClasses] = {0, 3, 5, 2};
    for (int k = 0; k < kClasses; ++k)
        for (int part = 0; part < (k == 1 ? 2 : 1); ++part) {
            fixture::Area a;
            a.value = std::uint16_t(k + 1);
            a.name = "CLASS" + std::to_string(k + 1);
            a.sampleNumber = std::uint16_t(part + 1);
            a.threshold = thresholds[k];
            a.red = std::uint16_t(60 * k);
            for (std::uint32_t r = origin[k][0] + part * 5; r < origin[k][0] + part * 5 + 5; ++r)
                for (std::uint32_t c = origin[k][1]; c < origin[k][1] + 8; ++c)
                    if (s.truth[r * kCols + c] == k + 1)
                        a.pixels.push_back({c, r, {s.at(0, r, c), s.at(1, r, c), s.at(2, r, c)}});
            areas.push_back(a);
        }
    return areas;
}

class CrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        scene = MakeScene();
        fixture::TiffRecipe r = Recipe(kBands);
        ASSERT_TRUE(fixture::writeTiff(dir.file("scene.tif"), r));
        fixture::SampleScene header;
        header.bands = kBands;
        header.rows = kRows;
        header.columns = kCols;
        sky::testing::writeFile(dir.file("train.sam"), fixture::SampleFileBytes(header, Training(scene)));
    }
    fixture::TiffRecipe Recipe(int bands) const {
        fixture::TiffRecipe r;
        r.cols = kCols;
        r.rows = kRows;
        r.bands = std::uint16_t(bands);
        r.value = [this](int b, std::uint32_t row, std::uint32_t c) {
            return b < kBands ? double(scene.at(b, row, c)) : double(TrainingValue(row, c));
        };
        return r;
    }
    // The class of a pixel of some training area, else 0.
    int TrainingValue(std::uint32_t row, std::uint32_t c) const {
        for (const auto& a : Training(scene))
            for (const auto& p : a.pixels)
                if (p.row == row && p.column == c) return a.value;
        return 0;
    }
    std::vector<std::uint8_t> Classify(ClassifyRule rule, std::vector<std::uint16_t> bands) {
        classifier::ClassifyRequest q;
        q.scenePath = dir.file("scene.tif");
        q.samplePath = dir.file("train.sam");
        q.outputPath = dir.file("classes.tif");
        q.reportPath = dir.file("report.txt");
        q.bands = std::move(bands);
        q.rule = rule;
        EXPECT_TRUE(classifier::ClassifyScene(q)) << ui.lastText();
        std::vector<std::uint8_t> map;
        if (auto image = fixture::readImage(q.outputPath))
            for (double v : image->samples[0]) map.push_back(std::uint8_t(v));
        return map;
    }
    // How many pixels of each class a map has, 0 first.
    static std::vector<int> Histogram(const std::vector<std::uint8_t>& map) {
        std::vector<int> h(kClasses + 1, 0);
        for (auto v : map) ++h.at(v);
        return h;
    }

    TempDir dir;
    sky::testing::ScriptedUi ui;
    Scene scene;
};

// Reads the sample file with struct (its own reading of the layout), computes the
// statistics and both rules with NumPy and counts the pixels where our maps differ,
// leaving out pixels within 1e-9 of a tie or of a box's bound.
const char* kNumpyCheck = R"(
import struct, sys
import numpy as np
sam, scene, ours_md, ours_pp, rows, cols, bands = sys.argv[1:8]
rows, cols, bands = int(rows), int(cols), int(bands)
chosen = [int(b) for b in sys.argv[8].split(',')]
data = open(sam, 'rb').read()
nb = struct.unpack_from('<H', data, 16)[0]
order, pix, thr = [], {}, {}
pos = 40
while pos < len(data) and data[pos:pos + 1] == b'P':
    n = struct.unpack_from('<I', data, pos + 1)[0]
    value = struct.unpack_from('<H', data, pos + 27)[0]
    if value not in pix:
        order.append(value); pix[value] = []; thr[value] = struct.unpack_from('<H', data, pos + 53)[0]
    p = pos + 69
    for i in range(n):
        pix[value].append(struct.unpack_from('<%dH' % nb, data, p + 8)); p += 8 + 2 * nb
    pos = p + 1
x = np.fromfile(scene, dtype=np.uint8).reshape(bands, rows * cols).T.astype(float)[:, chosen]
mean = np.array([np.mean(pix[v], axis=0) for v in order])[:, chosen]
sd = np.array([np.std(pix[v], axis=0) for v in order])[:, chosen]
t = np.array([thr[v] for v in order], dtype=float)[:, None]
values = np.array(order)
null = (np.fromfile(scene, dtype=np.uint8).reshape(bands, -1) == 0).all(axis=0)

d = np.sqrt(((x[:, None, :] - mean[None, :, :]) ** 2).sum(axis=2) / len(chosen))
md = values[d.argmin(axis=1)]
md[d.min(axis=1) >= 65000] = 0
md[null] = 0
ds = np.sort(d, axis=1)
tie = (ds[:, 1] - ds[:, 0]) < 1e-9

lo, hi = mean - sd - t, mean + sd + t
inside = ((x[:, None, :] >= lo[None]) & (x[:, None, :] <= hi[None])).all(axis=2)
pp = np.zeros(len(x), dtype=int)
for k in range(len(order)):
    pp[inside[:, k]] = values[k]
pp[null] = 0
edge = ((np.abs(x[:, None, :] - lo[None]) < 1e-9) | (np.abs(x[:, None, :] - hi[None]) < 1e-9)).any(axis=(1, 2))

a = np.fromfile(ours_md, dtype=np.uint8)
b = np.fromfile(ours_pp, dtype=np.uint8)
print(int(((a != md) & ~tie).sum()), int(((b != pp) & ~edge).sum()), int(tie.sum()), int(edge.sum()))
)";

TEST_F(CrossCheck, MinimumDistanceAndParallelepipedAgreeWithNumpy) {
    if (!fixture::RunProgram("/usr/bin/python3", {"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is missing";
    const std::vector<std::uint16_t> bands = {2, 0};
    const auto md = Classify(ClassifyRule::MinimumDistance, bands);
    const auto pp = Classify(ClassifyRule::Parallelepiped, bands);
    ASSERT_EQ(md.size(), kRows * kCols);
    ASSERT_EQ(pp.size(), kRows * kCols);
    for (const auto& [name, map] : {std::pair{"md.raw", &md}, {"pp.raw", &pp}})
        sky::testing::writeFile(dir.file(name), std::string(map->begin(), map->end()));
    sky::testing::writeFile(dir.file("scene.raw"), std::string(scene.values.begin(), scene.values.end()));
    sky::testing::writeFile(dir.file("check.py"), kNumpyCheck);
    std::string errors;
    const auto out = fixture::RunProgram(
        "/usr/bin/python3",
        {dir.file("check.py"), dir.file("train.sam"), dir.file("scene.raw"), dir.file("md.raw"), dir.file("pp.raw"),
         std::to_string(kRows), std::to_string(kCols), std::to_string(kBands), "2,0"},
        {}, &errors);
    ASSERT_TRUE(out) << errors;
    std::istringstream in(*out);
    int mdDiffer = -1, ppDiffer = -1, ties = -1, edges = -1;
    in >> mdDiffer >> ppDiffer >> ties >> edges;
    EXPECT_EQ(mdDiffer, 0);
    EXPECT_EQ(ppDiffer, 0);
    // Both maps are worth comparing: every class and, for boxes, the null class occur.
    for (int k = 1; k <= kClasses; ++k) {
        EXPECT_GT(Histogram(md)[k], 20) << k;
        EXPECT_GT(Histogram(pp)[k], 5) << k;
    }
    EXPECT_EQ(Histogram(md)[0], 0);
    EXPECT_GT(Histogram(pp)[0], 20);
}

// One GRASS session in a temporary location: the scene and its training map come in
// as one file (0 is no data), i.gensig takes the training pixels, i.maxlik classifies.
const char* kGrassScript = R"(set -e
r.in.gdal -o --quiet input="$1" output=in
g.region raster=in.1
i.group group=g subgroup=s input=in.1,in.2,in.3 --quiet
i.gensig trainingmap=in.4 group=g subgroup=s signaturefile=sig --quiet
i.maxlik group=g subgroup=s signaturefile=sig output=class --quiet
r.out.ascii -h input=class null_value=0
)";

TEST_F(CrossCheck, MaximumLikelihoodAgreesWithGrass) {
    if (!fixture::HaveProgram("grass")) GTEST_SKIP() << "grass-core is not installed";
    const auto ours = Classify(ClassifyRule::MaximumLikelihood, {0, 1, 2});
    ASSERT_EQ(ours.size(), kRows * kCols);

    const std::string input = dir.file("grass.tif");
    const fixture::TiffRecipe r = Recipe(kBands + 1);
    TIFF* tif = XTIFFOpen(input.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    fixture::setTags(tif, r);
    static const TIFFFieldInfo kNoData[] = {
        {TIFFTAG_GDAL_NODATA, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")}};
    TIFFMergeFieldInfo(tif, kNoData, 1);
    ASSERT_TRUE(TIFFSetField(tif, TIFFTAG_GDAL_NODATA, "0"));
    fixture::writePixels(tif, r);
    XTIFFClose(tif);
    sky::testing::writeFile(dir.file("run.sh"), kGrassScript);

    // GRASS keeps its settings under HOME: give it the test's folder.
    std::string errors;
    const auto out = fixture::RunProgram("grass", {"--tmp-location", "XY", "--exec", "bash", dir.file("run.sh"), input}, {},
                                         &errors, dir.path().string());
    ASSERT_TRUE(out) << errors;
    // The map follows the last lines of the session's output.
    std::istringstream lines(*out);
    std::vector<std::vector<int>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<int> row;
        for (int v; words >> v;) row.push_back(v);
        if (row.size() == kCols && words.eof()) rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), kRows) << *out << errors;
    // i.gensig numbers its signatures in class order, 1 to 4 here as our values.
    int differ = 0;
    for (std::uint32_t row = 0; row < kRows; ++row)
        for (std::uint32_t c = 0; c < kCols; ++c) differ += rows[row][c] != ours[row * kCols + c];
    EXPECT_EQ(differ, 0);
    for (int k = 1; k <= kClasses; ++k) EXPECT_GT(Histogram(ours)[k], 50) << k;
}

}  // namespace
