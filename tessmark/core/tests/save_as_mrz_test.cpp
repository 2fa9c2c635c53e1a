// Save As into ".mrz": a three-band GeoTIFF (contiguous or planar) read back band for
// band, the band map's targets, refusals that leave nothing behind, a Z9 copied byte
// for byte, and the command's naming, overwrite and kind rules.
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/SaveAsMrz.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <filesystem>
#include <optional>

namespace {

using tessmark::SaveAsSource;

// A 5 x 7 raster keeps every file small. Sizes below are 5000 header bytes plus rows * bands *
// cols, e.g. 5000 + 5 * 3 * 7 = 5105 for three bands.
constexpr int kRows = 5, kCols = 7;

class SaveAs : public fixture::ImageTest {
protected:
    // Each call rewrites the same scene.tif in the test folder, so each case gets its own band
    // count, depth and layout. A failed write is reported, but the path is still returned.
    std::string Tiff(std::uint16_t bands, std::uint16_t bits = 8, std::uint16_t planar = PLANARCONFIG_CONTIG) {
        fixture::TiffRecipe r;
        r.rows = kRows;
        r.cols = kCols;
        r.bands = bands;
        r.bits = bits;
        r.planar = planar;
        // Sample of band b at line l, column c. Every value fits a byte only up to band 2 (140 +
        // 36 + 6 = 182), so wider tests mask with 0xFF.
        r.value = [](int b, std::uint32_t l, std::uint32_t c) { return double(b * 70 + l * 9 + c); };
        const std::string path = dir.file("scene.tif");
        EXPECT_TRUE(fixture::writeTiff(path, r));
        return path;
    }
    // Installs the band-map answer for the next save. Every request is recorded for later checks,
    // and the captured texts are returned, with nullopt standing for a cancelled dialog.
    void Answer(std::optional<std::vector<std::string>> texts) {
        state.askBandMap = [this, texts](const tessmark::BandMapRequest& r) {
            requests.push_back(r);
            return texts;
        };
    }
    static unsigned At(const std::string& file, int bands, int band, int line, int col) {
        return static_cast<unsigned char>(file[5000 + (std::size_t(line) * bands + band) * kCols + col]);
    }
    // Every band-map request seen by the fixture in order; the tests check the latest through
    // back().
    std::vector<tessmark::BandMapRequest> requests;
};

// SaveAsHeader takes rows, columns, bands and data type. Here 512 rows, 1024 columns, 3 bands and
// type 1 must parse back as 8 bits per pixel, band-interleaved.
TEST_F(SaveAs, HeaderIsZeroFilledAndReadsBack) {
    const auto h = tessmark::SaveAsHeader(512, 1024, 3, 1);
    // std::string on the raw buffer stops at the first zero byte, so this also checks the field
    // ends right after its trailing space.
    EXPECT_EQ(std::string(h.data()), "512 1024 3 1 1 0 0      ve 1   8 ");
    EXPECT_EQ(std::string(h.data() + 101).substr(0, 17), "METER      0     ");
    EXPECT_EQ(std::string(h.data() + 201), "0.000000 0.000000 0.000000 0.000000 0.000000 ");
    // Everything past the third field, up to the header's end, must be zero.
    EXPECT_TRUE(std::all_of(h.begin() + 301, h.end(), [](char c) { return c == 0; }));
    auto info = std::make_unique<CImageInfo>();
    std::string text, error;
    ASSERT_TRUE(ParseMrzHeader(h.data(), h.size(), *info, text, error)) << error;
    EXPECT_EQ(info->m_rows, 512);
    EXPECT_EQ(info->m_cols, 1024);
    EXPECT_EQ(info->m_bands, 3);
    EXPECT_EQ(info->m_dataType, 1);
    EXPECT_EQ(info->m_interleave, 1);
    EXPECT_EQ(info->m_bitsPerPixel, 8);
}

// A georeferenced source keeps its map geometry where the suite's reader finds it,
// and 16-bit samples say 16 bits.
TEST_F(SaveAs, HeaderKeepsTheMapGeometry) {
    // Type 2 must read back as 16 bits. The bottom-right corner comes from the size and pixel
    // steps: X grows (500000 + 600 * 30 = 518000) while Y falls (4000000 - 400 * 28.5 = 3988600).
    const auto h = tessmark::SaveAsHeader(400, 600, 6, 2, tessmark::SaveAsGeoref{500000.0, 4000000.0, 30.0, 28.5});
    auto info = std::make_unique<CImageInfo>();
    std::string text, error;
    ASSERT_TRUE(ParseMrzHeader(h.data(), h.size(), *info, text, error)) << error;
    EXPECT_EQ(info->m_bands, 6);
    EXPECT_EQ(info->m_dataType, 2);
    EXPECT_EQ(info->m_bitsPerPixel, 16);
    EXPECT_DOUBLE_EQ(info->m_topLeftX, 500000.0);
    EXPECT_DOUBLE_EQ(info->m_topLeftY, 4000000.0);
    EXPECT_DOUBLE_EQ(info->m_bottomRightX, 500000.0 + 600 * 30.0);
    EXPECT_DOUBLE_EQ(info->m_bottomRightY, 4000000.0 - 400 * 28.5);
    EXPECT_DOUBLE_EQ(info->m_pixelSizeX, 30.0);
    EXPECT_DOUBLE_EQ(info->m_pixelSizeY, 28.5);
    EXPECT_EQ(info->m_bottomRightPixel, 600);
    EXPECT_EQ(info->m_bottomRightLine, 400);
}

// A master of more than three bands: every band the header names holds its samples
// (the band map places the first three), and the georeference comes along.
TEST_F(SaveAs, EveryBandOfAMultiBandMasterIsWritten) {
    // sourceOfTarget[t] is the source band whose samples must land in target band t. "1 -> 3"
    // sends source band 1 to target 3 (both 1-based), so target index 2 takes source 0; with the
    // other two lines this gives {1, 2, 0}.
    const struct {
        const char* name;
        std::uint16_t planar;
        std::vector<std::string> texts;
        std::vector<int> sourceOfTarget;
    } cases[] = {
        {"six bands", PLANARCONFIG_CONTIG, {"", "", "", "", "", ""}, {0, 1, 2, 3, 4, 5}},
        {"six planes", PLANARCONFIG_SEPARATE, {"", "", "", "", "", ""}, {0, 1, 2, 3, 4, 5}},
        {"six bands, first three crossed", PLANARCONFIG_CONTIG, {"1 -> 3", "2 -> 1", "3 -> 2", "", "", ""},
         {1, 2, 0, 3, 4, 5}},
        {"four planes", PLANARCONFIG_SEPARATE, {"", "", "", ""}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The band count is taken from the expected mapping, so the TIFF, the header and the size
        // check agree.
        const int bands = int(c.sourceOfTarget.size());
        Answer(c.texts);
        const std::string out = dir.file("six.mrz");
        ASSERT_EQ(tessmark::SaveTiffAsMrz(state, Tiff(std::uint16_t(bands), 8, c.planar), out), 1);
        const std::string file = sky::testing::readFile(out);
        // Six bands: 5000 + 5 * 6 * 7 = 5210 bytes.
        ASSERT_EQ(file.size(), 5000u + std::size_t(kRows) * bands * kCols);
        for (int t = 0; t < bands; ++t)
            for (int l = 0; l < kRows; ++l)
                for (int col = 0; col < kCols; ++col)
                    ASSERT_EQ(At(file, bands, t, l, col),
                              unsigned(c.sourceOfTarget[std::size_t(t)] * 70 + l * 9 + col) & 0xFFu)
                        << t << " " << l << " " << col;
        auto info = std::make_unique<CImageInfo>();
        std::string text, error;
        // Only the first 5000 bytes are the header.
        ASSERT_TRUE(ParseMrzHeader(file.data(), 5000, *info, text, error)) << error;
        EXPECT_EQ(info->m_bands, bands);
        EXPECT_DOUBLE_EQ(info->m_topLeftX, 500000.0);
        EXPECT_DOUBLE_EQ(info->m_topLeftY, 4000000.0);
        EXPECT_DOUBLE_EQ(info->m_pixelSizeX, 30.0);
        // Bottom-right Y falls by rows times the pixel step: 4000000 - 5 * 30 = 3999850.
        EXPECT_DOUBLE_EQ(info->m_bottomRightY, 4000000.0 - kRows * 30.0);
    }
}

TEST_F(SaveAs, GeoTiffBandsGoWhereTheBandMapSendsThem) {
    const struct {
        const char* name;
        std::uint16_t planar;
        std::vector<std::string> texts;
        // sourceOfTarget holds the source band for each target band.
        std::array<int, 3> sourceOfTarget;  // -1: nothing written
    } cases[] = {
        {"untouched", PLANARCONFIG_CONTIG, {"", "", ""}, {0, 1, 2}},
        {"planar, untouched", PLANARCONFIG_SEPARATE, {"", "", ""}, {0, 1, 2}},
        {"crossed", PLANARCONFIG_CONTIG, {"1 -> 3", "2 -> 1", "3 -> 2"}, {1, 2, 0}},
        {"two to one: the later wins", PLANARCONFIG_SEPARATE, {"1 -> 2", "", "3 -> 2"}, {-1, 2, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.texts);
        const std::string out = dir.file("out.mrz");
        ASSERT_EQ(tessmark::SaveTiffAsMrz(state, Tiff(3, 8, c.planar), out), 1);
        // The band-map dialog must offer one label per source band and exactly three targets, in
        // its TIFF mode.
        EXPECT_EQ(requests.back().labels, (std::vector<std::string>{"Band1 : ", "Band2 : ", "Band3 : "}));
        EXPECT_EQ(requests.back().targets, 3);
        EXPECT_TRUE(requests.back().tiffMode);
        const std::string file = sky::testing::readFile(out);
        ASSERT_EQ(file.size(), 5000u + kRows * 3 * kCols);
        for (int t = 0; t < 3; ++t)
            for (int l = 0; l < kRows; ++l)
                for (int col = 0; col < kCols; ++col) {
                    const int s = c.sourceOfTarget[std::size_t(t)];
                    // An unwritten target reads as zero, not as leftover bytes.
                    ASSERT_EQ(At(file, 3, t, l, col), s < 0 ? 0u : unsigned(s * 70 + l * 9 + col)) << t << l << col;
                }
    }
}

// Each case must return 0 and leave no file. A cancel shows no message; a text after "->" that is
// not a number reads as target 0; 16-bit GeoTIFF samples are refused.
TEST_F(SaveAs, RefusalsWriteNothing) {
    const struct {
        const char* name;
        std::uint16_t bits;
        std::optional<std::vector<std::string>> texts;
        std::string message;
    } cases[] = {
        {"band map cancelled", 8, std::nullopt, ""},
        {"target beyond 3", 8, std::vector<std::string>{"1 -> 4", "", ""}, "Band 1 is mapped to band 4"},
        {"target not a number", 8, std::vector<std::string>{"", "2 ->", ""}, "Band 2 is mapped to band 0"},
        {"16-bit samples", 16, std::vector<std::string>{"", "", ""}, "Unsupported Data type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the message check sees only this case.
        ui.messages.clear();
        Answer(c.texts);
        EXPECT_EQ(tessmark::SaveTiffAsMrz(state, Tiff(3, c.bits), dir.file("none.mrz")), 0);
        EXPECT_FALSE(std::filesystem::exists(dir.file("none.mrz")));
        if (c.message.empty()) EXPECT_TRUE(ui.messages.empty());
        else EXPECT_NE(ui.lastText().find(c.message), std::string::npos) << ui.lastText();
    }
}

TEST_F(SaveAs, OneBandGeoTiffFillsBandOne) {
    Answer(std::vector<std::string>{""});
    ASSERT_EQ(tessmark::SaveTiffAsMrz(state, Tiff(1), dir.file("one.mrz")), 1);
    const std::string file = sky::testing::readFile(dir.file("one.mrz"));
    ASSERT_EQ(file.size(), 5000u + kRows * 3 * kCols);
    EXPECT_EQ(At(file, 3, 0, 2, 3), 2u * 9 + 3);
    EXPECT_EQ(At(file, 3, 2, 2, 3), 0u);
}

TEST_F(SaveAs, Z9IsCopiedByteForByteAndSavedIsShownAfter) {
    // Eight bands of 2-byte samples, since b * 4000 + ... passes 255: 5 * 7 * 8 * 2 = 560 pixel
    // bytes.
    const std::string raster = fixture::BilRaster(kRows, kCols, 8, 2, [](int b, int l, int c) { return unsigned(b * 4000 + l * 300 + c); });
    const std::string source = Write("scene.z9", fixture::SizeHeader(kRows, kCols) + raster);
    ASSERT_EQ(tessmark::SaveZ9AsMrz(source, dir.file("z.mrz")), 1);
    const std::string file = sky::testing::readFile(dir.file("z.mrz"));
    EXPECT_EQ(file.substr(5000), raster);
    // The header keeps rows 5, columns 7, 8 bands and type 2, with 16 bits per pixel.
    EXPECT_EQ(std::string(file.data()), "5 7 8 1 2 0 0      ve 1   16 ");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Saved"}));
    // A source shorter than its size fields: nothing saved.
    ui.messages.clear();
    // 100 of the 560 bytes the size fields promise: the save must fail with the row and column
    // counts in its message and leave no file.
    const std::string cut = Write("cut.z9", fixture::SizeHeader(kRows, kCols) + raster.substr(0, 100));
    EXPECT_EQ(tessmark::SaveZ9AsMrz(cut, dir.file("cut.mrz")), 0);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"R 5 C 7 Not Converted"}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut.mrz")));
}

// A target that cannot be written keeps "R .. C .. Not Converted" and names the
// target and the system's reason beneath it; nothing is left behind.
TEST_F(SaveAs, FailedWritesNameTheTargetAndTheReason) {
    const std::string tiff = Tiff(3);
    const std::string z9 = Write("scene.z9", fixture::SizeHeader(kRows, kCols) + std::string(kRows * kCols * 16, '\1'));
    // A plain file named "plain" makes any path under "plain/" fail with "Not a directory".
    sky::testing::writeFile(dir.file("plain"), "a file, not a folder");
    const struct {
        const char* name;
        SaveAsSource kind;
        std::string target;
        // 5050 bytes lets the 5000-byte header through but not the whole file (5105 for the
        // GeoTIFF, 5560 for the Z9), so the write fails partway.
        rlim_t sizeLimit;  // 0: none
        const char* reason;
    } cases[] = {
        {"GeoTIFF, a file where the folder should be", SaveAsSource::Tiff, dir.file("plain/out.mrz"), 0,
         "Not a directory"},
        {"GeoTIFF, no room for the pixels", SaveAsSource::Tiff, dir.file("out.mrz"), 5050, "File too large"},
        {"Z9, a file where the folder should be", SaveAsSource::Z9, dir.file("plain/out.mrz"), 0, "Not a directory"},
        {"Z9, no room for the pixels", SaveAsSource::Z9, dir.file("out.mrz"), 5050, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        Answer(std::vector<std::string>{"", "", ""});
        // Starts at -1 so that a call that never ran cannot pass as 0.
        int result = -1;
        {
            // The limit lives only in this block, so it is lifted before the checks and before the
            // next case.
            std::optional<fixture::FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            result = c.kind == SaveAsSource::Tiff ? tessmark::SaveTiffAsMrz(state, tiff, c.target)
                                                  : tessmark::SaveZ9AsMrz(z9, c.target);
        }
        EXPECT_EQ(result, 0);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "R 5 C 7 Not Converted");
        EXPECT_EQ(ui.messages[0].detail, c.target + ": writing failed: " + c.reason);
        // Even after the header was written, the partial target must be gone.
        EXPECT_FALSE(std::filesystem::exists(c.target));
    }
    // A source cut short names the source and why.
    ui.messages.clear();
    const std::string cut = Write("cut.z9", fixture::SizeHeader(kRows, kCols) + std::string(100, '\1'));
    EXPECT_EQ(tessmark::SaveZ9AsMrz(cut, dir.file("cut.mrz")), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    // For a short source, the detail names the source file instead of the target.
    EXPECT_EQ(ui.messages[0].detail, cut + ": it is shorter than its header's lines and columns");
}

// Save As never writes over the image it copies (here named through a link) nor over
// another open image.
TEST_F(SaveAs, NeverReplacesTheImageOrAnotherOpenOne) {
    const std::string source = Write("scene.z9", fixture::SizeHeader(kRows, kCols) + std::string(kRows * kCols * 16, '\1'));
    const std::string master = Write("master.mrz", "the master");
    // The chosen name "alias" gains ".mrz" and so becomes a link to the source itself.
    std::filesystem::create_symlink(source, dir.file("alias.mrz"));
    state.openImages = {master};
    const struct {
        const char* name;
        std::string chosen, input;
    } cases[] = {{"the image through a link", dir.file("alias"), source}, {"the open master", master, master}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = sky::testing::readFile(c.input);
        ui.messages.clear();
        // The empty second answer is a cancel, as in the next test, should the dialog be shown
        // again.
        ui.answerDialogs({c.chosen, ""});
        EXPECT_EQ(tessmark::SaveImageAsMrz(state, source, SaveAsSource::Z9), 0);
        ASSERT_EQ(ui.messages.size(), 1u);
        // The detail names the file actually reached: the source path for the link, not the alias.
        EXPECT_NE(ui.messages[0].detail.find("Input: " + c.input), std::string::npos) << ui.messages[0].detail;
        EXPECT_TRUE(sky::testing::readFile(c.input) == before);
    }
}

TEST_F(SaveAs, CommandNamesAsksAndKeepsToItsKinds) {
    const std::string source = Write("scene.z9", fixture::SizeHeader(kRows, kCols) + std::string(kRows * kCols * 16, '\1'));
    const struct {
        const char* name;
        std::string chosen;
        SaveAsSource kind;
        std::vector<int> answers;  // message boxes: overwrite question
        std::string written;       // empty: nothing
    } cases[] = {
        {"name without extension", "a", SaveAsSource::Z9, {}, "a.mrz"},
        {"already ends in .mrz", "b.mrz", SaveAsSource::Z9, {}, "b.mrz"},
        {"another kind writes nothing", "c", SaveAsSource::Other, {}, ""},
        {"cancel", "", SaveAsSource::Z9, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty answer stands for a cancelled file dialog.
        ui.answerDialogs({c.chosen.empty() ? std::string() : dir.file(c.chosen)});
        const int result = tessmark::SaveImageAsMrz(state, source, c.kind);
        // The command returns 1 only when it wrote a file.
        EXPECT_EQ(result, c.written.empty() ? 0 : 1);
        EXPECT_EQ(ui.dialogs.back().filter, "(*.mrz)|*.mrz|(*.*)|*.*|");
        EXPECT_EQ(ui.dialogs.back().initialName, "*.mrz");
        if (!c.written.empty()) EXPECT_TRUE(std::filesystem::exists(dir.file(c.written)));
    }
    // A name already ending in ".mrz" must not get a second extension.
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.mrz.mrz")));
    // SaveAsSource::Other writes nothing, even with a name given.
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.mrz")));
    // An existing target is replaced only after Yes.
    sky::testing::writeFile(dir.file("d.mrz"), "old");
    ui.answerDialogs({dir.file("d.mrz")});
    // The existing target is kept after No, and the command returns 0.
    ui.answerMessages({platform::IDNO});
    EXPECT_EQ(tessmark::SaveImageAsMrz(state, source, SaveAsSource::Z9), 0);
    EXPECT_EQ(sky::testing::readFile(dir.file("d.mrz")), "old");
    ui.answerDialogs({dir.file("d.mrz")});
    ui.answerMessages({platform::IDYES});
    EXPECT_EQ(tessmark::SaveImageAsMrz(state, source, SaveAsSource::Z9), 1);
    EXPECT_NE(sky::testing::readFile(dir.file("d.mrz")), "old");
}

}  // namespace
