/*
 * Tests Register, which resamples an input image through an inverse polynomial model onto an
 * output grid, writes a TIFF and reports progress once per output line. The Engine fixture writes
 * inputs into a temporary folder, runs a job and reads the result back. Outputs are compared with
 * values computed directly from the whole input by the nearest, bilinear and cubic rules,
 * including margins and clipping. The tests cover TIFF layouts, sample depths, BIL and BSQ
 * products, memory budgets and decode counts, and check that every refusal or failed write leaves
 * no output file.
 */
#include "tools/alignor/core/RegistrationEngine.h"

#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/tests/AlignorFixture.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffStriles.h"
#include "raster/tests/BigTiffCheck.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace alignor;
using namespace alignor::testing;

namespace {

// Each test gets its own temporary folder. Inputs and outputs are paths inside it, so reusing a
// name overwrites the earlier file.
class Engine : public ::testing::Test {
protected:
    // An input TIFF whose band b holds f(b, r, c).
    InputImage Input(fixture::TiffRecipe r, const std::string& name = "in.tif") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, r));
        return TiffInput(path, r);
    }

    // Runs one job and returns the image it wrote, or an empty Image when none can be read.
    // Progress must span 0 to the grid's line count and record one position per output line.
    fixture::Image Run(const RegistrationJob& job) {
        RecordingProgress progress;
        const EngineResult r = Register(job, progress);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(progress.range, std::make_pair(0, job.grid.lines));
        EXPECT_EQ(progress.positions.size(), std::size_t(job.grid.lines));
        return fixture::readImage(job.outputPath).value_or(fixture::Image{});
    }

    std::string Out() const { return dir.file("out.tif"); }

    sky::testing::TempDir dir;
};

// Sets the size, the band count and the value function. Every other recipe field keeps the
// fixture's default.
fixture::TiffRecipe Recipe(std::uint32_t cols, std::uint32_t rows, std::uint16_t bands,
                           std::function<double(int, std::uint32_t, std::uint32_t)> f) {
    fixture::TiffRecipe r;
    r.cols = cols, r.rows = rows, r.bands = bands;
    r.value = std::move(f);
    return r;
}

double Ramp(int b, std::uint32_t r, std::uint32_t c) { return 1 + b * 10 + 3.0 * c + 7.0 * r; }

}  // namespace

TEST(Resampling, RoundPixelSendsAnExactHalfDown) {
    struct Case {
        double u;
        int column;
    };
    // 10.5 and 0.5 go down to 10 and 0, while 10.51 and 0.6 go up. 11.999 gives 12.
    for (const Case& c : {Case{10.5, 10}, Case{10.51, 11}, Case{10.49, 10}, Case{10.0, 10}, Case{0.5, 0}, Case{0.6, 1},
                          Case{11.999, 12}})
        EXPECT_EQ(RoundPixel(c.u), c.column) << c.u;
}

// Which output pixels a rule fills on an identity map: u = c, v = r must lie inside the
// image by the rule's margin, so the first and last rows and columns stay 0.
TEST_F(Engine, MarginsOfEachRule) {
    const InputImage in = Input(Recipe(12, 9, 1, Ramp));
    struct Case {
        int method;
        int firstFilled, lastFilledFromEnd;
    };
    // Nearest fills every pixel. Bilinear leaves two leading and one trailing row and column
    // empty, and cubic leaves three and two. In 12 columns, bilinear therefore fills 2 to 10 and
    // cubic 3 to 9.
    for (const Case& c : {Case{kNearest, 0, 0}, Case{kBilinear, 2, 1}, Case{kCubic, 3, 2}}) {
        const fixture::Image out = Run(PixelJob(in, Out(), c.method, ShiftModel(in.rows, 0, 0)));
        for (int r = 0; r < in.rows; ++r)
            for (int col = 0; col < in.cols; ++col) {
                const bool filled = col >= c.firstFilled && col <= in.cols - 1 - c.lastFilledFromEnd &&
                                    r >= c.firstFilled && r <= in.rows - 1 - c.lastFilledFromEnd;
                EXPECT_EQ(out.at(0, r, col), filled ? Ramp(0, r, col) : 0) << c.method << " " << r << " " << col;
            }
    }
}

// Nearest takes the closest pixel centre, an exact half going down, in both directions.
TEST_F(Engine, NearestShiftsByRoundPixel) {
    const InputImage in = Input(Recipe(10, 8, 2, Ramp));
    struct Case {
        double du, dv;
        int sc, sr;  // source column and line offsets
    };
    // Each case is a shift in columns and lines plus the source offset it must select. 0.5 stays
    // (an exact half goes down), 0.51 moves one, −0.4 stays, 0.7 and 1.3 move one, and −0.6 moves
    // back one.
    for (const Case& k : {Case{0.5, 0.5, 0, 0}, Case{0.51, 0.2, 1, 0}, Case{-0.4, 0.7, 0, 1}, Case{1.3, -0.6, 1, -1}}) {
        const fixture::Image out = Run(PixelJob(in, Out(), kNearest, ShiftModel(in.rows, k.du, k.dv)));
        // Rows 2 to 5 and columns 2 to 6 keep every shifted source inside the 10 × 8 image.
        for (int b = 0; b < 2; ++b)
            for (int r = 2; r < 6; ++r)
                for (int c = 2; c < 7; ++c) EXPECT_EQ(out.at(b, r, c), Ramp(b, r + k.sr, c + k.sc)) << k.du << " " << k.dv;
    }
}

TEST_F(Engine, BilinearAndCubicOnConstantsAndRamps) {
    const InputImage ramp = Input(Recipe(14, 12, 1, Ramp), "ramp.tif");
    const InputImage flat = Input(Recipe(14, 12, 1, [](int, std::uint32_t, std::uint32_t) { return 77.0; }), "flat.tif");
    const double du = 0.25, dv = 0.6;
    // The cubic kernel here (a = -1) keeps constants but bends ramps by t(1-t)(1-2t).
    auto bend = [](double t) { return t * (1 - t) * (1 - 2 * t); };
    for (int method : {kBilinear, kCubic}) {
        const fixture::Image f = Run(PixelJob(flat, Out(), method, ShiftModel(12, du, dv)));
        // A separate output path, so the flat and ramp results can be read side by side.
        const fixture::Image g = Run(PixelJob(ramp, dir.file("r.tif"), method, ShiftModel(12, du, dv)));
        for (int r = 3; r < 8; ++r)
            for (int c = 3; c < 10; ++c) {
                EXPECT_EQ(f.at(0, r, c), 77) << method;
                double expected = 1 + 3.0 * (c + du) + 7.0 * (r + dv);
                if (method == kCubic) expected += 3.0 * bend(du) + 7.0 * bend(dv);
                // The stored value is floored, not rounded.
                EXPECT_EQ(g.at(0, r, c), std::floor(expected)) << method << " " << r << " " << c;
            }
    }
}

TEST_F(Engine, SixteenBitAndFloatSamplesKept) {
    struct Case {
        const char* name;
        std::uint16_t bits, format;
        double (*value)(int, std::uint32_t, std::uint32_t);
    };
    // The 16-bit values stay above zero and at most 60000 − 900 × 6 − 300 × 8 − 2 = 52198 at the
    // far corner. The real values are fractional and negative.
    const Case cases[] = {
        {"u16", 16, SAMPLEFORMAT_UINT, [](int b, std::uint32_t r, std::uint32_t c) { return 60000.0 - 900 * r - 300 * c - b; }},
        {"f32", 32, SAMPLEFORMAT_IEEEFP,
         [](int b, std::uint32_t r, std::uint32_t c) { return -1234.5 + 0.125 * r + 1e-3 * c + b; }},
        {"u8 planar", 8, SAMPLEFORMAT_UINT, [](int b, std::uint32_t r, std::uint32_t c) { return 1.0 + b + 9 * r + c; }},
    };
    for (const Case& k : cases) {
        fixture::TiffRecipe rec = Recipe(9, 7, 3, k.value);
        rec.bits = k.bits, rec.format = k.format;
        // The 8-bit case is planar and tiled, with 16 × 16 tiles larger than the whole 9 × 7
        // image.
        if (k.bits == 8) rec.planar = PLANARCONFIG_SEPARATE, rec.tiled = true, rec.tileWidth = rec.tileLength = 16;
        const InputImage in = Input(rec);
        const fixture::Image out = Run(PixelJob(in, Out(), kNearest, ShiftModel(in.rows, 0, 0)));
        EXPECT_EQ(out.bits, k.bits) << k.name;
        // Real input stays real, and every other input is written unsigned.
        EXPECT_EQ(out.format, k.format == SAMPLEFORMAT_IEEEFP ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT) << k.name;
        EXPECT_EQ(out.bands, 3) << k.name;
        for (int b = 0; b < 3; ++b)
            for (int r = 1; r < in.rows; ++r)
                for (int c = 1; c < in.cols; ++c) EXPECT_EQ(out.at(b, r, c), float(k.value(b, r, c))) << k.name;
    }
}

// 70 output rows: a block of 64 and a short one. A turning second-order model makes
// every block read other lines; the result equals resampling the whole image at once.
TEST_F(Engine, BlocksOfAnyModelMatchTheWholeImage) {
    // Values depend on band, line, column and a product term and range from 1 to 250, so a wrong
    // source pixel shows up.
    const InputImage in = Input(Recipe(60, 150, 2, [](int b, std::uint32_t r, std::uint32_t c) {
        return double((b * 31 + r * 5 + c * 11 + (r * c) % 7) % 250 + 1);
    }));
    const fixture::Image whole = fixture::readImage(in.path).value();
    PolyModel m;
    m.order = 2, m.terms = 6;
    // u = 5 + 0.8x + 0.1y, v = 140 - 1.9y + 0.02 (x - 30)^2: rows bend, reaching their
    // top line in the middle of the row.
    m.P = {5, 0.8, 0.1, 0, 0, 0};
    // The constant 140 + 0.02 × 900 = 158 and the x term −0.02 × 60 = −1.2 expand 0.02(x − 30)²
    // together with the x² coefficient.
    m.Q = {140 + 0.02 * 900, -0.02 * 60, -1.9, 0, 0.02, 0};
    for (int method : {kNearest, kCubic}) {
        RegistrationJob job = PixelJob(in, Out(), method, m);
        // A 60 × 70 output in unit pixels, north up, with its top at 70.
        job.grid.pixels = 60, job.grid.lines = 70, job.grid.uly = 70;
        const fixture::Image out = Run(job);
        ASSERT_EQ(out.rows, 70u);
        int filled = 0;
        for (int r = 0; r < 70; ++r)
            for (int c = 0; c < 60; ++c) {
                double u, v;
                // Pixel centres: column c sits at x = c + 0.5 and row r at y = 70 − 0.5 − r, so
                // row 0 is at 69.5.
                m.Evaluate(c + 0.5, 70 - 0.5 - r, &u, &v);
                for (int b = 0; b < 2; ++b) {
                    double expected = 0;
                    // Inside decides coverage. Nearest also drops centres that round to one past
                    // the last column or line.
                    if (Inside(method, u, v, 60, 150) && method == kNearest && RoundPixel(u) < 60 && RoundPixel(v) < 150)
                        expected = whole.at(b, RoundPixel(v), RoundPixel(u));
                    if (Inside(method, u, v, 60, 150) && method == kCubic) {
                        double wu[4], wv[4];
                        CubicWeights(u - std::floor(u), wu), CubicWeights(v - std::floor(v), wv);
                        const int c0 = int(std::floor(u)), r0 = int(std::floor(v));
                        for (int j = 0; j < 4; ++j)
                            for (int i = 0; i < 4; ++i) expected += wv[j] * wu[i] * whole.at(b, r0 - 1 + j, c0 - 1 + i);
                        // Cubic values are clamped to the 8-bit range and floored, the same way
                        // the engine stores them.
                        expected = std::floor(std::clamp(expected, 0.0, 255.0));
                    }
                    filled += expected != 0;
                    EXPECT_EQ(out.at(b, r, c), expected) << method << " " << r << " " << c;
                }
            }
        // More than 4000 of the 60 × 70 × 2 = 8400 samples must be nonzero, so an empty output
        // cannot pass.
        EXPECT_GT(filled, 4000) << method;
    }
}

TEST_F(Engine, ClipLeavesPixelsOutsideThePolygonAtZero) {
    const InputImage in = Input(Recipe(20, 16, 1, Ramp));
    RegistrationJob job = PixelJob(in, Out(), kNearest, ShiftModel(16, 0, 0));
    // A triangle in output units (north up: y from 16 down to 0).
    job.clip = {{2, 14}, {18, 14}, {2, 3}};
    const fixture::Image out = Run(job);
    int inside = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 20; ++c) {
            // Each pixel centre is tested with its coordinates truncated: column 2 at x 2, and row
            // 2 at y 13.
            const bool in = platform::pointInRing(job.clip, std::trunc(c + 0.5), std::trunc(16 - 0.5 - r));
            inside += in;
            EXPECT_EQ(out.at(0, r, c), in && r > 0 && c > 0 ? Ramp(0, r, c) : 0) << r << " " << c;
        }
    // More than 50 of the 320 pixels must fall inside, so the clip is actually exercised.
    EXPECT_GT(inside, 50);
}

// The same four bands interleaved by line or in four band files give the same image.
TEST_F(Engine, BilAndBsqProductsGiveTheSameImage) {
    namespace fx = products::fixture;
    fx::Scene scene;
    // A 17 × 13 scene with four bands, a 3-byte prefix and a 2-byte suffix on every record.
    scene.pixels = 17, scene.lines = 13, scene.bands = 4, scene.prefix = 3, scene.suffix = 2, scene.topBorder = 0;
    std::filesystem::create_directories(dir.path() / "bil");
    std::filesystem::create_directories(dir.path() / "bsq");
    const std::string bil = fx::WriteInterleavedProduct(dir.file("bil"), scene);
    fx::WriteBandProduct(dir.file("bsq"), scene, {2, 3, 4, 5}, {}, true);
    fixture::Image images[2];
    for (int k = 0; k < 2; ++k) {
        // The BSQ product is opened through its second band file's name.
        const std::string path = k == 0 ? bil : dir.file("bsq/IMAGERY2.T-3");
        const InputHeader h = ReadInputHeader(path);
        ASSERT_EQ(h.status, HeaderStatus::Ok);
        EXPECT_EQ(h.image.interleave, k == 0 ? "BIL" : "BSQ");
        EXPECT_EQ(h.image.prefix, 3);
        RegistrationJob job = PixelJob(h.image, dir.file("out" + std::to_string(k) + ".tif"), kNearest,
                                       ShiftModel(13, 0.2, -0.3));
        // Product imagery is read only by the ToProjection engine, as the refusal test shows for
        // TIFF input.
        job.engine = EngineKind::ToProjection;
        job.keys = KeyChoice::Projection;
        images[k] = Run(job);
    }
    // Both layouts must give identical sample buffers.
    EXPECT_EQ(images[0].samples, images[1].samples);
    EXPECT_EQ(images[0].bits, 8);
    EXPECT_EQ(images[0].at(3, 5, 7), fx::DefaultPixel(3, 5, 7));
    EXPECT_EQ(images[0].at(0, 0, 7), fx::DefaultPixel(0, 0, 7));  // 0.3 above the first line is nearest to it
}

// Every sample of a product comes from its own line, band and column, whether the
// records lie close enough to be read several at once or each is read alone.
TEST_F(Engine, ProductsGiveEverySampleOfTheirRecords) {
    namespace fx = products::fixture;
    struct Case {
        const char* name;
        int pixels, lines;
        bool bsq;
    };
    // Records of 300 pixels lie close together. Records of 9000 pixels take 3 + 9000 + 2 = 9005
    // bytes each, which makes the reader fetch them one at a time.
    const Case cases[] = {{"lines interleaved", 300, 90, false}, {"band files", 300, 90, true},
                          {"lines interleaved, records of 9005 bytes", 9000, 12, false},
                          {"band files, records of 9005 bytes", 9000, 12, true}};
    for (const Case& c : cases) {
        fx::Scene scene;
        scene.pixels = c.pixels, scene.lines = c.lines, scene.bands = 4, scene.prefix = 3, scene.suffix = 2;
        scene.topBorder = 0;
        const std::filesystem::path folder = dir.path() / (std::string(c.bsq ? "bsq" : "bil") + std::to_string(c.pixels));
        std::filesystem::create_directories(folder);
        const std::string path = c.bsq ? fx::WriteBandProduct(folder.string(), scene, {2, 3, 4, 5}, {}, true)
                                       : fx::WriteInterleavedProduct(folder.string(), scene);
        const InputHeader h = ReadInputHeader(path);
        ASSERT_EQ(h.status, HeaderStatus::Ok) << c.name;
        // Shifts of 0.2 and −0.3 round back to the same pixel under nearest, so every output
        // sample must equal its source.
        RegistrationJob job = PixelJob(h.image, (folder / "out.tif").string(), kNearest, ShiftModel(c.lines, 0.2, -0.3));
        job.engine = EngineKind::ToProjection;
        job.keys = KeyChoice::Projection;
        const fixture::Image out = Run(job);
        ASSERT_EQ(out.rows, std::uint32_t(c.lines)) << c.name;
        int wrong = 0;
        for (int b = 0; b < 4; ++b)
            for (int r = 0; r < c.lines; ++r)
                for (int col = 0; col < c.pixels; ++col)
                    wrong += out.at(b, std::uint32_t(r), std::uint32_t(col)) != fx::DefaultPixel(b, r, col);
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(Engine, RefusalsLeaveNoFile) {
    namespace fx = products::fixture;
    fx::Scene scene;
    // An 8 × 6 scene. The four-band BSQ product gets band files numbered 2 to 5, and the
    // three-band one 2 to 4.
    scene.pixels = 8, scene.lines = 6, scene.bands = 4, scene.topBorder = 0;
    std::filesystem::create_directories(dir.path() / "bsq");
    fx::WriteBandProduct(dir.file("bsq"), scene, {2, 3, 4, 5});
    std::filesystem::create_directories(dir.path() / "bsq3");
    fx::Scene three = scene;
    three.bands = 3;
    fx::WriteBandProduct(dir.file("bsq3"), three, {2, 3, 4});
    std::filesystem::create_directories(dir.path() / "short");
    const std::string shortBil = fx::WriteInterleavedProduct(dir.file("short"), scene);
    // The BIL file is cut to one byte less than the size the test works out from six lines, four
    // bands and the record length.
    std::filesystem::resize_file(shortBil, 540 + 6 * 4 * scene.RecordLength() - 1);
    fixture::TiffRecipe signedRecipe = Recipe(8, 6, 1, Ramp);
    signedRecipe.bits = 16, signedRecipe.format = SAMPLEFORMAT_INT;
    const InputImage tiff = Input(Recipe(8, 6, 1, Ramp));
    const InputImage signedTiff = Input(signedRecipe, "signed.tif");
    std::filesystem::create_directories(dir.path() / "out");

    auto product = [&](const std::string& path) {
        // Product jobs must use the ToProjection engine with projection keys.
        RegistrationJob job = PixelJob(ReadInputHeader(path).image, dir.file("out/o.tif"), kNearest, ShiftModel(6, 0, 0));
        job.engine = EngineKind::ToProjection, job.keys = KeyChoice::Projection;
        return job;
    };
    auto fromTiff = [&](const InputImage& in) { return PixelJob(in, dir.file("out/o.tif"), kNearest, ShiftModel(6, 0, 0)); };
    struct Case {
        const char* name;
        RegistrationJob job;
        const char* message;
    };
    // Jobs are built here and broken afterwards by index, so the case order and the index
    // assignments below must agree.
    std::vector<Case> cases = {
        {"TIFF onto a projection", fromTiff(tiff), "reads product imagery (.T-3) only"},
        {"band-sequential of three bands", product(dir.file("bsq3/imagery2.t-3")), "has 3 bands"},
        {"missing band file", product(dir.file("bsq/imagery2.t-3")), "Band File IMAGERY4.T-3 is missing"},
        {"product cut short", product(shortBil), "is shorter than its descriptor says"},
        {"signed samples", fromTiff(signedTiff), "holds samples that registration does not read"},
        {"window too large", fromTiff(tiff), "Not enough memory"},
        {"output folder missing", fromTiff(tiff), "cannot be created"},
        {"empty grid", fromTiff(tiff), "The output grid is empty"},
        {"no model", fromTiff(tiff), "No model"},
        {"reference keys missing", fromTiff(tiff), "Reference File"},
        {"input missing", fromTiff(TiffInput(dir.file("gone.tif"), Recipe(8, 6, 1, Ramp))), "Input File"},
    };
    cases[0].job.engine = EngineKind::ToProjection;
    // The band file is removed after its job's header was read, so the refusal has to come from
    // Register.
    std::filesystem::remove(dir.file("bsq/imagery4.t-3"));
    // A ten-byte window limit.
    cases[5].job.windowLimit = 10;
    cases[6].job.outputPath = dir.file("nowhere/o.tif");
    // Case 7 zeroes the grid's py field and expects the empty-grid refusal.
    cases[7].job.grid.py = 0;
    cases[8].job.inverse = PolyModel{};
    // Copied keys need a reference file, and this one does not exist.
    cases[9].job.keys = KeyChoice::Copied, cases[9].job.referencePath = dir.file("noref.tif");
    for (const Case& c : cases) {
        RecordingProgress progress;
        const EngineResult r = Register(c.job, progress);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
        // Every refusal must leave the output folder empty.
        EXPECT_EQ(FilesIn(dir.path() / "out"), 0u) << c.name;
    }
}

// Samples it does not read are named as every program names them, in words.
TEST_F(Engine, SamplesItDoesNotReadAreNamedInWords) {
    struct Case {
        std::uint16_t bits, format;
        const char* words;
    };
    // Each unread depth and format, paired with the words the message must use.
    const Case cases[] = {{16, SAMPLEFORMAT_INT, "16-bit signed integers"},
                          {16, SAMPLEFORMAT_IEEEFP, "16-bit reals"},
                          {32, SAMPLEFORMAT_COMPLEXINT, "complex 16-bit integers"},
                          {32, SAMPLEFORMAT_UINT, "32-bit unsigned integers"}};
    std::filesystem::create_directories(dir.path() / "out");
    for (const Case& c : cases) {
        fixture::TiffRecipe r = Recipe(8, 6, 1, Ramp);
        r.bits = c.bits, r.format = c.format;
        const InputImage in = Input(r, "kind.tif");
        RecordingProgress progress;
        const EngineResult result =
            Register(PixelJob(in, dir.file("out/o.tif"), kNearest, ShiftModel(6, 0, 0)), progress);
        EXPECT_FALSE(result.ok) << c.words;
        // The full message names the file, the kind of sample in words, and the three kinds that
        // are read.
        EXPECT_EQ(result.message, "Input File " + in.path + " holds samples that registration does not read (" +
                                      c.words + "): it reads unsigned 8-bit, unsigned 16-bit and 32-bit real samples");
        EXPECT_EQ(FilesIn(dir.path() / "out"), 0u) << c.words;
    }
}

TEST_F(Engine, FailedWriteLeavesNoFile) {
    const InputImage in = Input(Recipe(200, 150, 3, Ramp));
    std::filesystem::create_directories(dir.path() / "out");
    const std::string out = dir.file("out/o.tif");
    {
        // Inside this block the file size limit is 20000, while the 8-bit output holds 200 × 150 ×
        // 3 = 90000 bytes of samples, so the write must fail.
        fixture::FileSizeLimit limit(20000);
        RecordingProgress progress;
        const EngineResult r = Register(PixelJob(in, out, kNearest, ShiftModel(150, 0, 0)), progress);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Unable to write the output file " + out);
        // The detail starts with the path and ": ", and must carry a reason after them.
        EXPECT_EQ(r.detail.rfind(out + ": ", 0), 0u) << r.detail;
        EXPECT_GT(r.detail.size(), out.size() + 4) << "no reason";
    }
    // The partial output must be gone once the failure is reported.
    EXPECT_EQ(FilesIn(dir.path() / "out"), 0u);
    // An output folder that is not there, and an input whose last strip is cut short:
    // the file and the reason beside the message.
    {
        RecordingProgress progress;
        const EngineResult r = Register(PixelJob(in, dir.file("none/o.tif"), kNearest, ShiftModel(150, 0, 0)), progress);
        EXPECT_EQ(r.message, "Output File " + dir.file("none/o.tif") + " cannot be created");
        EXPECT_EQ(r.detail, dir.file("none/o.tif") + ": No such file or directory");
    }
    fixture::TiffRecipe cut = Recipe(40, 30, 1, Ramp);
    // 40 × 30 in strips of 10 rows, so each full strip is 400 bytes.
    cut.rowsPerStrip = 10;
    {
        TIFF* t = XTIFFOpen(dir.file("cut.tif").c_str(), "w");
        fixture::setTags(t, cut);
        std::vector<std::uint8_t> strip(400, 9);
        TIFFWriteRawStrip(t, 0, strip.data(), 400);
        TIFFWriteRawStrip(t, 1, strip.data(), 400);
        // The third strip gets only 100 of its 400 bytes.
        TIFFWriteRawStrip(t, 2, strip.data(), 100);
        XTIFFClose(t);
    }
    RecordingProgress progress;
    const EngineResult r = Register(PixelJob(TiffInput(dir.file("cut.tif"), cut), out, kNearest, ShiftModel(30, 0, 0)), progress);
    EXPECT_EQ(r.message, "Unable to read the input file " + dir.file("cut.tif"));
    EXPECT_EQ(r.detail.rfind(dir.file("cut.tif") + ": ", 0), 0u) << r.detail;
    EXPECT_EQ(FilesIn(dir.path() / "out"), 0u);
}

// A ZSTD strip of 24000 x 24000 bytes the file may well hold: the detail says the cap
// refused it, not that the file is too small.
TEST_F(Engine, StripOverTheCapIsToldAsSuch) {
    // The block budget is 512 << 20 = 536870912 bytes, below the 24000 × 24000 = 576000000 samples
    // that the single strip claims.
    const raster::ScopedBlockBudget budget(std::uint64_t(512) << 20);
    fixture::TiffRecipe huge = Recipe(24000, 24000, 1, Ramp);
    huge.rowsPerStrip = 24000, huge.compression = COMPRESSION_ZSTD;
    {
        TIFF* t = XTIFFOpen(dir.file("huge.tif").c_str(), "w");
        fixture::setTags(t, huge);
        std::vector<std::uint8_t> junk(64, 1);
        // Only 64 bytes of compressed data are written. The budget must refuse the strip because
        // of its claimed size, before any decode.
        TIFFWriteRawStrip(t, 0, junk.data(), tmsize_t(junk.size()));
        XTIFFClose(t);
    }
    std::filesystem::create_directories(dir.path() / "out");
    RecordingProgress progress;
    const EngineResult r =
        Register(PixelJob(TiffInput(dir.file("huge.tif"), huge), dir.file("out/o.tif"), kNearest, ShiftModel(30, 0, 0)), progress);
    EXPECT_EQ(r.message, "Unable to read the input file " + dir.file("huge.tif"));
    // The detail must name the 512 MB cap.
    EXPECT_NE(r.detail.find("512 MB"), std::string::npos) << r.detail;
    EXPECT_EQ(r.detail.find("larger than the file can hold"), std::string::npos) << r.detail;
}

TEST_F(Engine, GdalReadsTheKeysOfEveryChoice) {
    // gdalinfo runs as a separate program, and the test is skipped without it.
    if (!HaveTool("gdalinfo")) GTEST_SKIP() << "gdalinfo is not installed";
    const InputImage in = Input(Recipe(8, 6, 2, Ramp));
    fixture::TiffRecipe reference = Recipe(4, 4, 1, Ramp);  // UTM 43N by code
    ASSERT_TRUE(fixture::writeTiff(dir.file("ref.tif"), reference));
    ProjectionParams lcc;
    lcc.kind = kLambert, lcc.stdParallel1 = 13, lcc.stdParallel2 = 31, lcc.originLongitude = 81,
    lcc.originLatitude = 22, lcc.falseEasting = 1000000, lcc.falseNorthing = 1000000;
    ProjectionParams tm = lcc;
    tm.kind = kTransverseMercator, tm.scaleFactor = 0.9995;
    struct Case {
        const char* name;
        KeyChoice keys;
        ProjectionParams projection;
        std::vector<const char*> expected;
    };
    // Text fragments gdalinfo must print for each key choice: the Lambert and TM parameters, the
    // reference's own zone when keys are copied, and only the size and unit pixel size for pixel
    // keys.
    const Case cases[] = {
        {"LCC", KeyChoice::Projection, lcc,
         {"Lambert Conic Conformal (2SP)", "\"Latitude of 1st standard parallel\",13", "\"Easting at false origin\",1000000",
          "6377301.243", "Origin = (0.000000000000000,6.000000000000000)"}},
        {"TM", KeyChoice::Projection, tm, {"METHOD[\"Transverse Mercator\"", "\"Scale factor at natural origin\",0.9995"}},
        {"copied", KeyChoice::Copied, lcc, {"UTM zone 43N"}},
        {"pixel", KeyChoice::Pixel, lcc, {"Size is 8, 6", "Pixel Size = (1.000000000000000,-1.000000000000000)"}},
    };
    for (const Case& c : cases) {
        RegistrationJob job = PixelJob(in, Out(), kNearest, ShiftModel(6, 0, 0));
        // The reference path is set for every case, but only the copied choice relies on it.
        job.keys = c.keys, job.projection = c.projection, job.referencePath = dir.file("ref.tif");
        Run(job);
        const std::string info = RunTool("gdalinfo", {Out()}).value_or("");
        for (const char* text : c.expected) EXPECT_NE(info.find(text), std::string::npos) << c.name << ": " << text << "\n" << info;
        // No choice may produce a warning.
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    }
}

namespace {

// What a rule gives at (u, v) from the whole input, as the engine's tiles must.
double Resampled(const fixture::Image& whole, int b, int method, double u, double v, double top) {
    const int cols = int(whole.cols), rows = int(whole.rows);
    if (!Inside(method, u, v, cols, rows)) return 0;
    // Clamps to 0 through top and floors, matching the integer output samples.
    auto store = [top](double x) { return std::floor(std::clamp(x, 0.0, top)); };
    if (method == kNearest) {
        const int c = RoundPixel(u), r = RoundPixel(v);
        // A centre that rounds to one past the last column or line gives 0.
        return c < cols && r < rows ? whole.at(b, std::uint32_t(r), std::uint32_t(c)) : 0;
    }
    const int c = int(std::floor(u)), r = int(std::floor(v));
    // a and bb are the fractional offsets within the cell whose top-left is (r, c).
    const double a = u - c, bb = v - r;
    auto s = [&](int rr, int cc) { return whole.at(b, std::uint32_t(rr), std::uint32_t(cc)); };
    if (method == kBilinear)
        return store(s(r, c) * (1 - a) * (1 - bb) + s(r, c + 1) * a * (1 - bb) + s(r + 1, c) * (1 - a) * bb +
                     s(r + 1, c + 1) * a * bb);
    double wu[4], wv[4], value = 0;
    CubicWeights(a, wu), CubicWeights(bb, wv);
    // Cubic is applied one line at a time: each of the four lines r − 1 to r + 2 is weighted
    // across columns c − 1 to c + 2, and the results are combined with wv.
    for (int j = 0; j < 4; ++j) {
        const double line = wu[0] * s(r - 1 + j, c - 1) + wu[1] * s(r - 1 + j, c) + wu[2] * s(r - 1 + j, c + 1) +
                            wu[3] * s(r - 1 + j, c + 2);
        value += wv[j] * line;
    }
    return store(value);
}

}  // namespace

// An input wider and taller than many tiles, turned and bent: whatever its organisation
// the engine gives every rule's value of the whole image.
TEST_F(Engine, EveryInputLayoutGivesTheSamplesOfTheWholeImage) {
    PolyModel m;
    m.order = 2, m.terms = 6;
    // u turns with the rows (a quarter line per column), v bends along them.
    m.P = {40, 0.9, -0.25, 0.0002, 0, 0};
    // v = 8 + 0.22x + 0.85y + 0.0003x², in the term order 1, x, y, xy, x², y².
    m.Q = {8, 0.22, 0.85, 0, 0.0003, 0};
    auto recipe = [](std::uint16_t bits, std::uint16_t bands) {
        fixture::TiffRecipe r = Recipe(600, 420, bands, [bits](int b, std::uint32_t r, std::uint32_t c) {
            const double v = (b * 31 + r * 5 + c * 11 + (r * c) % 7) % 250 + 1;
            // 16-bit inputs are scaled by 211, so the largest value is 250 × 211 = 52750.
            return bits == 16 ? v * 211 : v;
        });
        r.bits = bits;
        return r;
    };
    struct Layout {
        const char* name;
        fixture::TiffRecipe r;
    };
    std::vector<Layout> layouts = {{"strips", recipe(8, 3)},   {"tiles", recipe(8, 3)},  {"deflate tiles", recipe(8, 3)},
                                   {"planes", recipe(8, 3)},   {"deflate strips", recipe(8, 2)},
                                   {"16-bit big-endian", recipe(16, 2)}};
    // The layouts are strips of 7 rows, 64 × 48 tiles, deflate 32 × 32 tiles, separate planes,
    // deflate strips of 5 rows, and big-endian 16-bit tiles of the default size.
    layouts[0].r.rowsPerStrip = 7;
    layouts[1].r.tiled = true, layouts[1].r.tileWidth = 64, layouts[1].r.tileLength = 48;
    layouts[2].r.tiled = true, layouts[2].r.tileWidth = layouts[2].r.tileLength = 32;
    layouts[2].r.compression = COMPRESSION_ADOBE_DEFLATE;
    layouts[3].r.planar = PLANARCONFIG_SEPARATE;
    layouts[4].r.compression = COMPRESSION_ADOBE_DEFLATE, layouts[4].r.rowsPerStrip = 5;
    layouts[5].r.bigEndian = true, layouts[5].r.tiled = true;
    for (const Layout& l : layouts) {
        const InputImage in = Input(l.r, "layout.tif");
        const fixture::Image whole = fixture::readImage(in.path).value();
        for (int method : {kNearest, kBilinear, kCubic}) {
            RegistrationJob job = PixelJob(in, Out(), method, m);
            // A 520 × 300 output, north up, with its top at 300.
            job.grid.pixels = 520, job.grid.lines = 300, job.grid.uly = 300;
            const fixture::Image out = Run(job);
            ASSERT_EQ(out.rows, 300u) << l.name;
            int filled = 0, wrong = 0;
            for (int r = 0; r < 300; ++r)
                for (int c = 0; c < 520; ++c) {
                    double u, v;
                    m.Evaluate(c + 0.5, 300 - 0.5 - r, &u, &v);
                    for (int b = 0; b < int(l.r.bands); ++b) {
                        // The store limit follows the depth: 65535 for 16 bits, 255 otherwise.
                        const double expected = Resampled(whole, b, method, u, v, l.r.bits == 16 ? 65535 : 255);
                        filled += expected != 0;
                        wrong += out.at(b, std::uint32_t(r), std::uint32_t(c)) != expected;
                    }
                }
            EXPECT_EQ(wrong, 0) << l.name << " method " << method;
            // More than 200000 nonzero samples out of 520 × 300 × bands, which is at least 312000.
            EXPECT_GT(filled, 200000) << l.name << " method " << method;
        }
    }
}

// A registered image whose samples pass the classic limit is a BigTIFF, each depth by
// its own sample size.
TEST_F(Engine, AnOutputPastTheClassicLimitIsBigTiff) {
    for (const std::uint16_t bits : {8, 16, 32}) {
        fixture::TiffRecipe rec = Recipe(30, 20, 2, Ramp);
        rec.bits = bits, rec.format = bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT;
        const InputImage in = Input(rec);
        const RegistrationJob job = PixelJob(in, Out(), kBilinear, ShiftModel(in.rows, 0.5, 0.25));
        RecordingProgress progress;
        // The registration runs inside BigTiffProblem, and an empty string means it found no
        // problem with the output.
        EXPECT_EQ(fixture::BigTiffProblem(Out(), [&] { return Register(job, progress).ok; }), "") << bits << " bits";
    }
}

// Whatever the memory it may hold, a registration either is refused before any work
// with the memory message, or gives the same image to the byte: with little, the
// blocks of output rows read their input a chunk at a time and let tiles go early.
TEST_F(Engine, EveryBudgetGivesTheSameImageOrIsRefused) {
    PolyModel m;
    m.order = 1, m.terms = 3;
    // First order: a turn of 0.6 radians with offsets 150 and −90.
    m.P = {150, std::cos(0.6), -std::sin(0.6), 0, 0, 0};
    m.Q = {-90, std::sin(0.6), std::cos(0.6), 0, 0, 0};
    struct Layout {
        const char* name;
        fixture::TiffRecipe r;
    };
    auto ramp = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 31 + r * 5 + c * 11 + (r * c) % 7) % 250 + 1); };
    std::vector<Layout> layouts = {{"deflate strips", Recipe(600, 420, 3, ramp)},
                                   {"deflate tiles apart", Recipe(600, 420, 3, ramp)},
                                   {"strips", Recipe(600, 420, 2, ramp)}};
    layouts[0].r.compression = COMPRESSION_ADOBE_DEFLATE, layouts[0].r.rowsPerStrip = 3;
    layouts[1].r.compression = COMPRESSION_ADOBE_DEFLATE, layouts[1].r.tiled = true, layouts[1].r.planar = PLANARCONFIG_SEPARATE;
    layouts[1].r.tileWidth = layouts[1].r.tileLength = 32;
    for (const Layout& l : layouts) {
        const InputImage in = Input(l.r, "budget.tif");
        RegistrationJob job = PixelJob(in, Out(), kBilinear, m);
        job.grid.pixels = 520, job.grid.lines = 300, job.grid.uly = 300, job.grid.mapOriented = false;
        // The reference image is made with the job's default window limit.
        const fixture::Image whole = Run(job);
        int refused = 0, done = 0;
        // Budgets from 16 to 512 KB, shifted into bytes (16 << 10 = 16384).
        for (std::uint64_t kb : {16, 32, 64, 128, 256, 512}) {
            job.windowLimit = kb << 10;
            RecordingProgress progress;
            const EngineResult r = Register(job, progress);
            if (!r.ok) {
                // Once a smaller budget has succeeded, a larger one must not be refused.
                EXPECT_EQ(done, 0) << l.name << ": a larger budget was refused after a smaller passed";
                EXPECT_EQ(r.message.rfind("Not enough memory for the registration", 0), 0u) << l.name << ": " << r.message;
                EXPECT_TRUE(progress.positions.empty()) << l.name;
                ++refused;
                continue;
            }
            ++done;
            const fixture::Image out = fixture::readImage(job.outputPath).value_or(fixture::Image{});
            EXPECT_EQ(out.samples, whole.samples) << l.name << " within " << kb << " KB";
        }
        // The range of budgets must produce both outcomes.
        EXPECT_GT(refused, 0) << l.name;
        EXPECT_GT(done, 0) << l.name;
    }
}

// Through a turn every compressed strip and tile is decoded once, whatever the rows
// that read it, when the budget holds the band the turn needs.
TEST_F(Engine, ATurnDecodesEachCompressedBlockOnce) {
    PolyModel m;
    m.order = 1, m.terms = 3;
    m.P = {150, std::cos(0.8), -std::sin(0.8), 0, 0, 0};
    m.Q = {-120, std::sin(0.8), std::cos(0.8), 0, 0, 0};
    // A turn of 0.8 radians, so each output row crosses many input strips and tiles.
    auto ramp = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 31 + r * 5 + c * 11) % 250 + 1); };
    fixture::TiffRecipe strips = Recipe(600, 420, 3, ramp), tiles = Recipe(600, 420, 3, ramp);
    strips.compression = COMPRESSION_ADOBE_DEFLATE, strips.rowsPerStrip = 3;
    tiles.compression = COMPRESSION_ADOBE_DEFLATE, tiles.tiled = true, tiles.planar = PLANARCONFIG_SEPARATE;
    tiles.tileWidth = tiles.tileLength = 32;
    for (const fixture::TiffRecipe& recipe : {strips, tiles}) {
        const InputImage in = Input(recipe, "decoded.tif");
        TIFF* tif = XTIFFOpen(in.path.c_str(), "r");
        ASSERT_TRUE(tif);
        // Deflate strips of 3 rows give 420 / 3 = 140 strips. Separate-plane 32 × 32 tiles give 19
        // × 14 = 266 per band, 798 in all.
        const std::uint64_t blocks = recipe.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
        XTIFFClose(tif);
        for (int method : {kNearest, kCubic}) {
            RegistrationJob job = PixelJob(in, Out(), method, m);
            job.grid.pixels = 560, job.grid.lines = 520, job.grid.uly = 0, job.grid.mapOriented = false;
            // BlocksDecoded is a running total, so the count for this run is taken as a
            // difference.
            const std::uint64_t before = raster::BlocksDecoded();
            Run(job);
            const std::uint64_t decoded = raster::BlocksDecoded() - before;
            // The total may not exceed the block count, and more than half of the blocks must be
            // decoded.
            EXPECT_LE(decoded, blocks) << recipe.tiled << " " << method;
            EXPECT_GT(decoded, blocks / 2) << recipe.tiled << " " << method;
        }
    }
}

// The output streams: strips of bounded size, far fewer rows than the image.
TEST_F(Engine, OutputIsWrittenInBoundedStrips) {
    // 300 × 900 with three bands.
    const InputImage in = Input(Recipe(300, 900, 3, Ramp));
    RegistrationJob job = PixelJob(in, Out(), kNearest, ShiftModel(900, 0, 0));
    Run(job);
    TIFF* tif = XTIFFOpen(Out().c_str(), "r");
    ASSERT_TRUE(tif);
    std::uint32_t rowsPerStrip = 0;
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip));
    EXPECT_GE(rowsPerStrip, 1u);
    // Fewer than 90 rows per strip and more than ten strips.
    EXPECT_LT(rowsPerStrip, 900u / 10);
    EXPECT_GT(TIFFNumberOfStrips(tif), 10u);
    XTIFFClose(tif);
}
