// Registration into the master: inside the registration area only, unassigned bands
// and everything outside untouched, writes clipped to the master, band assignment
// from the band question (band 10 and up), refused masters and targets, cancel; the
// Z9 and PCT classes' own roads.
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <filesystem>

namespace {

using fixture::BilRaster;
using tessmark::Polynomial;
using tessmark::SourceMapping;

// The master is larger than the uncorrected image in both directions, so a shifted image still
// fits inside it and leaves pixels on every side that registration must not touch.
constexpr int kRows = 10, kCols = 12;        // uncorrected
constexpr int kMasterRows = 16, kMasterCols = 20;
// Sample returns values modulo 199, so at most 198, and a written pixel can never be mistaken for
// this fill value.
constexpr unsigned kBlank = 200;  // every master sample before registration

// Gives each band, line and column its own value; for example Sample(1, 2, 3) = (60 + 22 + 3) %
// 199 = 85.
unsigned Sample(int band, int line, int col) { return static_cast<unsigned>(band * 60 + line * 11 + col) % 199; }

class Registration : public fixture::ImageTest {
protected:
    // Inverse shift: master (x, y) shows uncorrected (x - dx, y - dy).
    void Shift(int dx, int dy) {
        // In first order the coefficients read constant, x, y, so X = -dx + x and Y = -dy + y;
        // setting firstOrder makes the remaining three coefficients count for nothing.
        state.inverseCoefX = {float(-dx), 1, 0, 0, 0, 0};
        state.inverseCoefY = {float(-dy), 0, 1, 0, 0, 0};
        state.firstOrder = true;
    }
    // Writes a master whose every sample is kBlank and makes it the registration target.
    // interleave 0 gives a master interleaved by pixel, which registration refuses; the default is
    // the layout MasterSample reads.
    std::string Master(int bands, int bytes, int interleave = 1, const std::string& name = "master.mrz") {
        state.correctedPath = Write(name, fixture::MrzHeader(kMasterRows, kMasterCols, bands, bytes, 8 * bytes, interleave) +
                                              BilRaster(kMasterRows, kMasterCols, bands, bytes,
                                                        [](int, int, int) { return kBlank; }));
        return state.correctedPath;
    }
    // The source image carries Sample values, so each master pixel shows which source pixel was
    // copied into it.
    std::unique_ptr<tessmark::CMrzImages> Uncorrected(int bands, int bytes = 1) {
        return Open<tessmark::CMrzImages>(Write("scene.mrz", fixture::MrzHeader(kRows, kCols, bands, bytes, 8 * bytes) +
                                                                 BilRaster(kRows, kCols, bands, bytes, Sample)));
    }
    // Sample (band, line, col) of the master file as it is now.
    unsigned MasterSample(int bands, int band, int line, int col, int bytes = 1) {
        // The file is read once and cached, so a test must clear masterBytes after each
        // registration or it will read the master as it was before.
        if (masterBytes.empty()) masterBytes = sky::testing::readFile(state.correctedPath);
        const std::string& m = masterBytes;
        const std::size_t at = 5000 + ((std::size_t(line) * bands + band) * kMasterCols + col) * bytes;
        unsigned v = static_cast<unsigned char>(m[at]);
        // Two-byte samples are read with the low byte first.
        if (bytes == 2) v |= unsigned(static_cast<unsigned char>(m[at + 1])) << 8;
        return v;
    }
    void AnswerBands(std::vector<std::string> texts) {
        // Records every band question it receives and gives the same answer each time, so a test
        // can count the questions and check the labels they carried.
        state.askBandMap = [this, texts](const tessmark::BandMapRequest& r) -> std::optional<std::vector<std::string>> {
            requests.push_back(r);
            return texts;
        };
    }
    // Every band question asked, in order; tests clear it before the call they check.
    std::vector<tessmark::BandMapRequest> requests;
    std::string masterBytes;  // the master as read after the last registration
};

TEST_F(Registration, WritesTheMappedPixelsInsideTheAreaOnly) {
    const struct {
        const char* name;
        int dx, dy;
        std::vector<platform::CPoint> polygon;  // none: the rectangle of the image size
    } cases[] = {
        {"rectangle, no shift", 0, 0, {}},
        {"rectangle, shifted: cut at the image size", 4, 3, {}},
        {"polygon", 4, 3, {{5, 4}, {15, 5}, {9, 14}}},
        {"polygon partly outside the master", 4, 3, {{10, 8}, {40, 8}, {40, 40}, {10, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master(3, 1);
        Shift(c.dx, c.dy);
        // Without points the area falls back to the rectangle of the image size.
        state.mosaicDefined = !c.polygon.empty();
        // mosaicLast is the index of the last point, so -1 when there are none.
        for (std::size_t i = 0; i < c.polygon.size(); ++i) state.mosaicMasterPts[i] = c.polygon[i];
        state.mosaicLast = int(c.polygon.size()) - 1;
        // Empty answers leave each band at its own number.
        AnswerBands({"", "", ""});
        auto image = Uncorrected(3);
        // Created beforehand so the test can check that registration removes the progress display.
        image->m_progress.Create();
        // The area the command would give: the shifted image, 12 x 10 from (dx, dy).
        ASSERT_TRUE(image->RegisterImage(kRows, kCols, c.dx, c.dy));
        // Drops the cached master so MasterSample reads the file this registration wrote.
        masterBytes.clear();
        EXPECT_FALSE(image->m_progress.Exists());
        EXPECT_EQ(image->m_outputPath, state.correctedPath);
        // The expected master is built from the same area and the same inverse mapping that
        // registration uses.
        const tessmark::RegisterArea area(state, kRows, kCols);
        const SourceMapping map(Polynomial::Inverse(state), kRows, kCols);
        for (int y = 0; y < kMasterRows; ++y)
            for (int x = 0; x < kMasterCols; ++x) {
                // The box is the area handed to RegisterImage. Without a polygon, the area is also
                // the rectangle [0, kCols) x [0, kRows); for dx = 4 and dy = 3 that leaves only x
                // 4..11 and y 3..9 written.
                const bool inBox = x >= c.dx && x < c.dx + kCols && y >= c.dy && y < c.dy + kRows;
                // A pixel changes only where the box, the area and the mapping all allow it;
                // everywhere else it must stay blank.
                const auto p = inBox && area.Contains(x, y) ? map(x, y) : std::nullopt;
                for (int b = 0; b < 3; ++b)
                    ASSERT_EQ(MasterSample(3, b, y, x), p ? Sample(b, p->line, p->pixel) : kBlank) << x << "," << y;
            }
    }
}

// The fit's noise (-2.2e-16 where 0 is meant) must not lose the image's first line and
// column in the master.
TEST_F(Registration, AnIdentityWithTheFitsNoiseFillsLineAndColumnZero) {
    Master(3, 1);
    // ToIndex rounds -2.2e-16 to 0, so master line and column 0 still receive source line and
    // column 0.
    state.inverseCoefX = {-2.2e-16f, 1, 0, 0, 0, 0};
    state.inverseCoefY = {-2.2e-16f, 0, 1, 0, 0, 0};
    state.firstOrder = true;
    AnswerBands({"", "", ""});
    auto image = Uncorrected(3);
    ASSERT_TRUE(image->RegisterImage(kRows, kCols, 0, 0));
    for (int y = 0; y < kMasterRows; ++y)
        for (int x = 0; x < kMasterCols; ++x)
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(MasterSample(3, b, y, x), x < kCols && y < kRows ? Sample(b, y, x) : kBlank) << x << "," << y;
}

TEST_F(Registration, BandsGoWhereTheBandQuestionSendsThem) {
    const struct {
        const char* name;
        int sourceBands, masterBands;
        std::vector<std::string> texts;
        // In "crossed", source 1 and the implicit target of source 3 both land on band 3, and the
        // later source wins; master band 2 gets nothing.
        std::vector<int> sourceOf;  // per master band, 1-based source band; 0 untouched
    } cases[] = {
        {"no targets: own numbers", 3, 3, {"", "", ""}, {1, 2, 3}},
        {"crossed", 3, 3, {"1 -> 3", "2 -> 1", ""}, {2, 0, 3}},
        {"later band wins", 3, 3, {"1 -> 2", "2 -> 2", "3 -> 2"}, {0, 3, 0}},
        {"band 10 and 11", 11, 4, {"", "", "", "", "", "", "", "", "", "10 -> 2", "11 -> 4"}, {1, 10, 3, 11}},
        {"more master bands than source", 2, 5, {"", "2 -> 5"}, {1, 0, 0, 0, 2}},
        {"implicit targets beyond the master left out", 5, 2, {"", "", "", "", ""}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master(c.masterBands, 1);
        Shift(0, 0);
        AnswerBands(c.texts);
        requests.clear();
        auto image = Uncorrected(c.sourceBands);
        ASSERT_TRUE(image->RegisterImage(kRows, kCols, 0, 0));
        masterBytes.clear();
        // Each registration asks the band question exactly once, with one label per source band
        // and the master's band count as the number of targets.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].labels.size(), std::size_t(c.sourceBands));
        EXPECT_EQ(requests[0].labels[0], "Band1 : ");
        EXPECT_EQ(requests[0].targets, c.masterBands);
        for (int t = 0; t < c.masterBands; ++t) {
            const int s = c.sourceOf[std::size_t(t)];
            // One pixel per master band is enough to see where each source band went; s - 1 turns
            // the 1-based source number into Sample's band index.
            EXPECT_EQ(MasterSample(c.masterBands, t, 2, 3), s ? Sample(s - 1, 2, 3) : kBlank) << "master band " << t + 1;
        }
    }
}

TEST_F(Registration, RefusedMastersAndTargetsLeaveTheMasterAsItWas) {
    const struct {
        const char* name;
        // Each setUp writes its own master through the fixture, which the lambda reaches through
        // its capture.
        std::function<void()> setUp;
        std::vector<std::string> texts;
        std::string message;
    } cases[] = {
        {"GeoTIFF master", [&] { Master(3, 1, 1, "master.tif"); }, {"", "", ""},
         "Registration writes only into a \".mrz\" or \".z9\" master:\n"},
        {"16-bit master", [&] { Master(3, 2); }, {"", "", ""},
         "The master must be interleaved by line with the sample width of the uncorrected image:\n"},
        {"interleaved by pixel", [&] { Master(3, 1, 0); }, {"", "", ""},
         "The master must be interleaved by line with the sample width of the uncorrected image:\n"},
        {"target beyond the master", [&] { Master(3, 1); }, {"1 -> 4", "", ""},
         "Band 1 is mapped to band 4, which the master does not have."},
        {"target 0", [&] { Master(3, 1); }, {"", "2 -> 0", ""}, "Band 2 is mapped to band 0, which the master does not have."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        // A snapshot taken before registration; the byte comparison at the end shows that a
        // refusal writes nothing.
        const std::string before = sky::testing::readFile(state.correctedPath);
        Shift(0, 0);
        AnswerBands(c.texts);
        ui.messages.clear();
        auto image = Uncorrected(3);
        image->m_progress.Create();
        EXPECT_FALSE(image->RegisterImage(kRows, kCols, 0, 0));
        EXPECT_FALSE(image->m_progress.Exists());
        // Only the beginning is compared, because the message goes on after the line shown here.
        EXPECT_EQ(ui.lastText().substr(0, c.message.size()), c.message);
        EXPECT_TRUE(sky::testing::readFile(state.correctedPath) == before);
    }
}

// A master that is the uncorrected image itself (here through a link) is refused
// before anything is asked or written.
TEST_F(Registration, TheImageIsNeverBurntIntoItself) {
    auto image = Uncorrected(3);
    // The master path differs from the source path but leads to the same file.
    std::filesystem::create_symlink(dir.file("scene.mrz"), dir.file("master.mrz"));
    state.correctedPath = dir.file("master.mrz");
    const std::string before = sky::testing::readFile(dir.file("scene.mrz"));
    Shift(1, 1);
    AnswerBands({"", "", ""});
    image->m_progress.Create();
    EXPECT_FALSE(image->RegisterImage(kRows, kCols, 0, 0));
    EXPECT_FALSE(image->m_progress.Exists());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("one of the input files"), std::string::npos);
    // The band question is never reached, because the check on the master comes first.
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(sky::testing::readFile(dir.file("scene.mrz")) == before);
}

TEST_F(Registration, CancellingTheBandQuestionClearsTheMosaic) {
    Master(3, 1);
    const std::string before = sky::testing::readFile(state.correctedPath);
    Shift(0, 0);
    state.mosaicDefined = true;
    // A missing answer is treated as cancelling the question.
    state.askBandMap = [](const tessmark::BandMapRequest&) { return std::optional<std::vector<std::string>>(); };
    auto image = Uncorrected(3);
    EXPECT_FALSE(image->RegisterImage(kRows, kCols, 0, 0));
    EXPECT_FALSE(state.mosaicDefined);
    EXPECT_TRUE(sky::testing::readFile(state.correctedPath) == before);
    // Without anyone to answer the question it counts as cancelled.
    state.askBandMap = nullptr;
    EXPECT_FALSE(image->RegisterImage(kRows, kCols, 0, 0));
}

TEST_F(Registration, Z9BurnsItsEightBandsAfterNamingTheMaster) {
    // SizeHeader carries no band count, and this master holds 8 two-byte bands filled with 60000.
    state.correctedPath = Write("master.z9", fixture::SizeHeader(kMasterRows, kMasterCols) +
                                                 BilRaster(kMasterRows, kMasterCols, 8, 2, [](int, int, int) { return 60000u; }));
    Shift(2, 1);
    auto image = Open<tessmark::CZ9Images>(Write(
        "scene.z9", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 8, 2, [](int b, int l, int c) {
                        // At most 198 * 300 = 59400, which fits in 16 bits and stays below the
                        // master's fill of 60000.
                        return Sample(b, l, c) * 300;
                    })));
    ASSERT_TRUE(image->RegisterImage(kRows, kCols, 2, 1));
    EXPECT_EQ(ui.texts().front(), state.correctedPath);
    const std::string m = sky::testing::readFile(state.correctedPath);
    auto at = [&](int b, int l, int c) {
        const std::size_t i = 5000 + ((std::size_t(l) * 8 + b) * kMasterCols + c) * 2;
        return unsigned(static_cast<unsigned char>(m[i])) | unsigned(static_cast<unsigned char>(m[i + 1])) << 8;
    };
    // With the shift of (2, 1), master (5, 3) shows source (3, 2).
    EXPECT_EQ(at(7, 3, 5), Sample(7, 2, 3) * 300);
    EXPECT_EQ(at(0, 1, 2), Sample(0, 0, 0) * 300);
    EXPECT_EQ(at(0, 0, 2), 60000u);   // above the area
    // Column 12 lies inside the shifted image, which spans columns 2..13, but outside the area
    // rectangle [0, 12).
    EXPECT_EQ(at(4, 5, 12), 60000u);  // beyond the image's columns in master coordinates
    // A master of three bands cannot take eight.
    Master(3, 2);
    EXPECT_FALSE(image->RegisterImage(kRows, kCols, 2, 1));
    EXPECT_EQ(ui.lastText().substr(0, 20), "The master has fewer");
}

TEST_F(Registration, PctMapsForwardIntoFilePct) {
    state.workingFolder = dir.path().string();
    // The forward mapping places source (x, y) at (x + 3, y + 2) in file.pct.
    state.forwardCoefX = {3, 1, 0, 0, 0, 0};
    state.forwardCoefY = {2, 0, 1, 0, 0, 0};
    auto image = Open<tessmark::CPctImages>(
        Write("scene.pct", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 3, 1, Sample)));
    // While file.pct does not yet exist in the working folder, registration fails.
    EXPECT_FALSE(image->RegisterImage(kRows, kCols, 0, 0));
    EXPECT_EQ(ui.lastText(), "RegisterImage");
    Write("file.pct", fixture::SizeHeader(8, 9) + std::string(8 * 3 * 9, char(kBlank)));
    ASSERT_TRUE(image->RegisterImage(kRows, kCols, 0, 0));
    const std::string m = sky::testing::readFile(dir.file("file.pct"));
    // The file's size is unchanged, so registration only overwrote samples in place.
    ASSERT_EQ(m.size(), 5000u + 8 * 3 * 9);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
            for (int b = 0; b < 3; ++b) {
                // Every mapped position finds a source pixel, because the file is only 9 x 8, so x
                // - 3 <= 5 and y - 2 <= 5.
                const bool mapped = x >= 3 && y >= 2;
                EXPECT_EQ(static_cast<unsigned char>(m[5000 + std::size_t((y * 3 + b) * 9 + x)]),
                          mapped ? Sample(b, y - 2, x - 3) : kBlank);
            }
}

TEST_F(Registration, GeoTiffRegistersIntoAnMrzMasterOfItsSampleWidth) {
    Master(3, 1);
    Shift(1, 1);
    AnswerBands({"", "", ""});
    fixture::TiffRecipe recipe;
    recipe.cols = kCols;
    recipe.rows = kRows;
    recipe.bands = 3;
    recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double(Sample(b, int(r), int(c))); };
    ASSERT_TRUE(fixture::writeTiff(dir.file("scene.tif"), recipe));
    auto image = Open<tessmark::CTiffImages>(dir.file("scene.tif"));
    ASSERT_TRUE(image->RegisterImage(kRows, kCols, 1, 1));
    masterBytes.clear();
    EXPECT_EQ(MasterSample(3, 2, 4, 5), Sample(2, 3, 4));
    EXPECT_EQ(MasterSample(3, 0, 0, 5), kBlank);
}

// A source line that cannot be read ends the registration: the message names the
// file and the decoder's reason beneath it, and the master stays as it was.
TEST_F(Registration, ALateReadFailureNamesTheSourceAndLeavesTheMaster) {
    const std::string before = sky::testing::readFile(Master(3, 1));
    Shift(0, 0);
    AnswerBands({"", "", ""});
    fixture::TiffRecipe recipe;
    recipe.cols = kCols;
    recipe.rows = kRows;
    recipe.bands = 3;
    // Compressed strips of two rows each, so decoding fails only when a damaged strip is actually
    // read.
    recipe.compression = COMPRESSION_ADOBE_DEFLATE;
    recipe.rowsPerStrip = 2;
    const std::string path = dir.file("damaged.tif");
    ASSERT_TRUE(fixture::writeTiff(path, recipe));
    auto image = Open<tessmark::CTiffImages>(path);
    // The strips lie before the directory libtiff has read: spoil their first bytes.
    std::string bytes = sky::testing::readFile(path);
    // The first 8 bytes hold the TIFF header; the bytes after them are overwritten.
    for (std::size_t i = 8; i < 40; ++i) bytes[i] = char(0xFF);
    sky::testing::writeFile(path, bytes);
    image->m_progress.Create();
    EXPECT_FALSE(image->RegisterImage(kRows, kCols, 0, 0));
    EXPECT_FALSE(image->m_progress.Exists());
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Rectifying..Error.");
    const std::string& detail = ui.messages.back().detail;
    // The detail begins with the source path and then gives libtiff's decoder message.
    EXPECT_EQ(detail.rfind(path + ": ", 0), 0u) << detail;
    EXPECT_NE(detail.find("ZIPDecode"), std::string::npos) << detail;
    EXPECT_TRUE(sky::testing::readFile(state.correctedPath) == before);
}

TEST(BandTarget, TheNumberAfterTheArrow) {
    const struct {
        const char* text;
        int target;
    } cases[] = {{"1 -> 3", 3}, {"12 -> 7", 7}, {"3 -> 12", 12}, {"2->5", 5}, {"", 0}, {"4 ->", 0}, {"7", 0}};
    // The number after "->", with spaces optional; 0 when there is no arrow or no number follows
    // it.
    for (const auto& c : cases) EXPECT_EQ(tessmark::BandTarget(c.text), c.target) << c.text;
}

}  // namespace
