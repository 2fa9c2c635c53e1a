// Rectification of every class onto the master's grid, checked byte for byte against
// a per-pixel reference of the one mapping; output names, headers, cancel and
// overwrite; the forward mapping of ".pct".
#include "raster/core/TiffWriting.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/AsciiImages.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyCommands.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using fixture::BilRaster;
using tessmark::CornerRecord;
using tessmark::IImageFile;
using tessmark::Polynomial;
using tessmark::SourceMapping;

// The size of every source image these tests write, 12 lines by 15 columns. Both the fixtures and
// the per-pixel references read it, so they agree on the grid.
constexpr int kRows = 12, kCols = 15;

unsigned Sample(int band, int line, int col) { return static_cast<unsigned>(1 + band * 70 + line * 13 + col) % 256; }
// Spreads the byte value over both bytes of a 16-bit sample. For example, 100 becomes 100 * 257 +
// 3 = 25703, so a byte-order slip changes the value.
unsigned Sample16(int band, int line, int col) { return Sample(band, line, col) * 257 + 3; }

// A named pair of polynomials installed together. The inverse drives the reference through
// SourceMapping, and the forward is what the pct test pushes each source pixel through.
struct Map {
    const char* name;
    Polynomial inverse;  // master to uncorrected
    Polynomial forward;  // uncorrected to master
};

// Builds a first-order Polynomial from the constant, x and y coefficients of each axis, with the
// three higher terms zero and the trailing order 1. For example, Affine(-4, 1, 0, -2, 0, 1) sends
// (x, y) to (x - 4, y - 2).
Polynomial Affine(float c0, float cx, float cy, float d0, float dx, float dy) {
    return {{c0, cx, cy, 0, 0, 0}, {d0, dx, dy, 0, 0, 0}, 1};
}

// Every loop over maps runs these five: identity, a whole-pixel shift, doubling, a general affine
// and a quadratic of order 2. With the shift, the forward places source (0, 0) at master (4, 2),
// which is the origin the header test expects.
const Map kMaps[] = {
    {"identity", Affine(0, 1, 0, 0, 0, 1), Affine(0, 1, 0, 0, 0, 1)},
    {"shift +4, +2", Affine(-4, 1, 0, -2, 0, 1), Affine(4, 1, 0, 2, 0, 1)},
    {"scale 2", Affine(0, 0.5f, 0, 0, 0, 0.5f), Affine(0, 2, 0, 0, 0, 2)},
    {"affine", Affine(1.3f, 0.9f, 0.1f, -0.7f, -0.08f, 1.05f), Affine(-1.5f, 1.1f, -0.1f, 0.6f, 0.08f, 0.95f)},
    {"quadratic", {{0.2f, 1.0f, 0.004f, 0.0f, 0.0f, 0.0f}, {-0.3f, 0.0f, 0.0f, 1.0f, 0.002f, 0.003f}, 2},
     {{-0.2f, 1.0f, -0.004f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f, 1.0f, -0.002f, -0.003f}, 2}},
};

// Adds to the image fixture the helpers used below: Use to install a map and Mrz to write a ".mrz"
// input.
class Rectification : public fixture::ImageTest {
protected:
    // Puts both polynomials into the state through UseFit, so the image's rectification and the
    // reference built afterwards from Polynomial::Inverse(state) read the same map. Call it before
    // Corners and before opening the image under test.
    void Use(const Map& m) { UseFit(m.inverse, m.forward); }
    // Runs CreateBlank as the Rectify command does and answers the output's bytes.
    std::string RunCreateBlank(IImageFile& image, const CornerRecord& c) {
        // The output corner is set first, as the Rectify command does before CreateBlank. The
        // progress window is created so the test can check that CreateBlank closes it whether it
        // succeeds or fails. The bytes come from m_outputPath, which CreateBlank fills from the
        // dialog's answer.
        image.m_outputCorner = c.Origin();
        image.m_progress.Create();
        EXPECT_TRUE(image.CreateBlank(c.Height(), c.Width(), c.points));
        EXPECT_FALSE(image.m_progress.Exists());
        return sky::testing::readFile(image.m_outputPath);
    }
    // Writes a ".mrz" input with its header, then a band-interleaved-by-line raster of Sample or
    // Sample16 at bits = bytes * 8, and answers its path.
    std::string Mrz(const std::string& name, int bands, int bytes, int rows = kRows, int cols = kCols) {
        return Write(name, fixture::MrzHeader(rows, cols, bands, bytes, bytes * 8) +
                               BilRaster(rows, cols, bands, bytes, bytes == 2 ? Sample16 : Sample));
    }
};

// The raster a band-interleaved-by-line output must hold: every output pixel takes
// the source pixel the one mapping names, or 0.
std::string ReferenceBil(const SourceMapping& map, const CornerRecord& c, int bands, int bytes,
                         unsigned (*value)(int, int, int)) {
    return BilRaster(c.Height(), c.Width(), bands, bytes, [&](int b, int l, int col) {
        const auto p = map(c.Origin().x + col, c.Origin().y + l);
        return p ? value(b, p->line, p->pixel) : 0u;
    });
}

// Covers every map at 8 and 16 bits through CMrzImages, then every map through CZ9Images with 8
// bands of 16-bit samples.
TEST_F(Rectification, MrzAndZ9OutputsEqualThePerPixelReference) {
    for (const auto& m : kMaps)
        for (const int bytes : {1, 2}) {
            SCOPED_TRACE(std::string(m.name) + (bytes == 2 ? " 16-bit" : " 8-bit"));
            Use(m);
            auto image = Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, bytes));
            const CornerRecord c = Corners(*image);
            // The answer has no extension, and the next check expects ".mrz" to be added to it.
            ui.answerDialogs({dir.file("out")});
            const std::string out = RunCreateBlank(*image, c);
            EXPECT_EQ(image->m_outputPath, dir.file("out.mrz"));
            const SourceMapping map(Polynomial::Inverse(state), kRows, kCols);
            // A 5000-byte header comes before the raster. For example, the shift map's 12 x 15
            // output at 3 bands and 1 byte is 5000 + 540 bytes.
            ASSERT_EQ(out.size(), 5000 + std::size_t(c.Height()) * c.Width() * 3 * bytes);
            EXPECT_TRUE(out.substr(5000) == ReferenceBil(map, c, 3, bytes, bytes == 2 ? Sample16 : Sample));
        }
    for (const auto& m : kMaps) {
        SCOPED_TRACE(std::string(m.name) + " z9");
        Use(m);
        auto image = Open<tessmark::CZ9Images>(
            Write("scene.z9", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 8, 2, Sample16)));
        const CornerRecord c = Corners(*image);
        // This answer already ends in ".z9", so the name is used as given.
        ui.answerDialogs({dir.file("z9out.z9")});
        const std::string out = RunCreateBlank(*image, c);
        const SourceMapping map(Polynomial::Inverse(state), kRows, kCols);
        EXPECT_TRUE(out.substr(5000) == ReferenceBil(map, c, 8, 2, Sample16));
    }
}

// The identity maps corner to corner, so the output has the source's 15 x 12 size and the very
// bytes of the input raster.
TEST_F(Rectification, AnIdentityCopiesTheImageUnchanged) {
    Use(kMaps[0]);
    const std::string raster = BilRaster(kRows, kCols, 3, 1, Sample);
    auto image = Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1));
    const CornerRecord c = Corners(*image);
    EXPECT_EQ(c.Width(), kCols);
    EXPECT_EQ(c.Height(), kRows);
    ui.answerDialogs({dir.file("same.mrz")});
    EXPECT_TRUE(RunCreateBlank(*image, c).substr(5000) == raster);
}

// An exact fit is never exact in floating point: its constant terms come out as
// -2.2e-16 or so. Column and line 0 must still map to themselves.
TEST_F(Rectification, AnIdentityWithTheFitsNoiseKeepsTheFirstRowAndColumn) {
    // The noisy constants are set on both inverse and forward, straight into the state rather than
    // through Use.
    const Polynomial noisy = Affine(-2.2e-16f, 1, 0, -2.2e-16f, 0, 1);
    state.inverseCoefX = state.forwardCoefX = noisy.x;
    state.inverseCoefY = state.forwardCoefY = noisy.y;
    state.firstOrder = true;
    // The ".pct" class writes its fixed output name into the working folder, so that folder has to
    // be the test directory.
    state.workingFolder = dir.path().string();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IImageFile>()> open;
        std::string raster;
    };
    // The 3-band 8-bit raster is the expected output for both the mrz and the pct case, since both
    // are written from Sample at 1 byte.
    const std::string z9 = BilRaster(kRows, kCols, 8, 2, Sample16), pct = BilRaster(kRows, kCols, 3, 1, Sample);
    const Case cases[] = {
        {"mrz", [&] { return Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1)); }, pct},
        {"z9", [&] { return Open<tessmark::CZ9Images>(Write("scene.z9", fixture::SizeHeader(kRows, kCols) + z9)); }, z9},
        {"pct", [&] { return Open<tessmark::CPctImages>(Write("scene.pct", fixture::SizeHeader(kRows, kCols) + pct)); },
         pct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = c.open();
        const CornerRecord corners = Corners(*image);
        EXPECT_EQ(corners.Width(), kCols);
        EXPECT_EQ(corners.Height(), kRows);
        ui.answerDialogs({dir.file(std::string("same.") + c.name)});
        // Queues a yes so that a replace question, if one is asked, does not stop the run.
        ui.answerMessages({platform::IDYES});
        EXPECT_TRUE(RunCreateBlank(*image, corners).substr(5000) == c.raster);
    }
}

// With the shift map the corners run from (4, 2) to (19, 14). The header's upper-left is the
// grid's X plus 4 columns of 30 and its Y minus 2 lines of 20, since Y falls going down. The
// lower-right uses 19 and 14, the corner just past the last pixel (4 + 15, 2 + 12).
TEST_F(Rectification, MrzHeaderTakesTheMastersGrid) {
    Use(kMaps[1]);
    auto image = Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1));
    image->m_masterGrid = {true, 500000.0, 4000000.0, 30.0, 20.0, {}};
    const CornerRecord c = Corners(*image);  // (4, 2) .. (19, 14)
    ui.answerDialogs({dir.file("grid.MRZ")});
    RunCreateBlank(*image, c);
    // An upper-case ".MRZ" counts as the extension, so the name is neither changed nor given a
    // second extension.
    EXPECT_EQ(image->m_outputPath, dir.file("grid.MRZ"));  // any case of ".mrz" is kept
    tessmark::CMrzImages out(state);
    ASSERT_TRUE(out.OpenImageFile(dir.file("grid.MRZ")));
    ASSERT_TRUE(out.ReadHeader());
    EXPECT_EQ(out.GetRows(), kRows);
    EXPECT_EQ(out.GetCols(), kCols);
    EXPECT_EQ(out.m_bands, 3);
    EXPECT_DOUBLE_EQ(out.m_upperLeftX, 500000.0 + 4 * 30.0);
    EXPECT_DOUBLE_EQ(out.m_upperLeftY, 4000000.0 - 2 * 20.0);
    EXPECT_DOUBLE_EQ(out.m_lowerRightX, 500000.0 + 19 * 30.0);
    EXPECT_DOUBLE_EQ(out.m_lowerRightY, 4000000.0 - 14 * 20.0);
    EXPECT_DOUBLE_EQ(out.m_pixelSizeX, 30.0);
    EXPECT_DOUBLE_EQ(out.m_pixelSizeY, 20.0);
}

TEST_F(Rectification, Z9GoesToTheChosenFolderWithItsCornerField) {
    Use(kMaps[1]);
    // The Z9 corner field is computed from these origins, as the expected text further down works
    // out.
    state.tiffOriginX = 1000.0;
    state.tiffOriginY = 2000.0;
    std::filesystem::create_directory(dir.file("sub"));
    auto image = Open<tessmark::CZ9Images>(
        Write("scene.z9", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 8, 2, Sample16)));
    // The ".dat" extension is replaced by ".z9", while the chosen subfolder is kept.
    ui.answerDialogs({dir.file("sub/result.dat")});
    const std::string out = RunCreateBlank(*image, Corners(*image));
    EXPECT_EQ(image->m_outputPath, dir.file("sub/result.z9"));
    // The header opens with the line and column counts as text, each in a five-byte field padded
    // with NULs.
    EXPECT_EQ(out.substr(0, 10), std::string("12\0\0\0" "15\0\0\0", 10));
    // First corner (4, 2): ((4 - 1) * 360 + 1000, (2 - 1) * 360 + 2000).
    EXPECT_EQ(std::string(out.c_str() + 300), "2080.000000, 2360.000000 ");
    // The shift keeps the 12 x 15 size: 5000 header bytes plus 12 * 15 * 8 bands * 2 bytes = 2880
    // raster bytes.
    EXPECT_EQ(out.size(), 5000u + kRows * kCols * 8 * 2);
}

// An empty dialog answer is a cancel. Answering no to replacing, or naming a missing folder, also
// ends CreateBlank with false and leaves the existing file as it was.
TEST_F(Rectification, CancelNoAndUnwritableOutputsWriteNothing) {
    Use(kMaps[1]);
    const std::string existing = Write("taken.mrz", "keep me");
    const struct {
        const char* name;
        std::string dialog;
        std::optional<int> answer;
        std::string message;
        std::string detail = {};  // the output and why, beside the message
    } cases[] = {
        {"cancel", "", std::nullopt, ""},
        {"no to replacing", existing, platform::IDNO, ""},
        {"folder missing", dir.file("missing/out.mrz"), std::nullopt, "Error opening file : CreateBlank ",
         dir.file("missing/out.mrz") + ": writing failed: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1));
        ui.messages.clear();
        ui.answerDialogs({c.dialog});
        // Only the "no" case is asked whether to replace, so only it needs a queued answer.
        if (c.answer) ui.answerMessages({*c.answer});
        const CornerRecord corners = Corners(*image);
        image->m_progress.Create();
        EXPECT_FALSE(image->CreateBlank(corners.Height(), corners.Width(), corners.points));
        EXPECT_FALSE(image->m_progress.Exists());
        // The replace question itself is counted as no message, so the "no" case, like the cancel
        // case, expects an empty string. Only the missing folder has an error text.
        EXPECT_EQ(ui.lastText().rfind("already exists") != std::string::npos ? "" : ui.lastText(), c.message);
        if (!c.detail.empty()) EXPECT_EQ(ui.messages.back().detail, c.detail);
        EXPECT_EQ(sky::testing::readFile(existing), "keep me");
    }
    // Yes replaces it.
    auto image = Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1));
    ui.answerDialogs({existing});
    ui.answerMessages({platform::IDYES});
    RunCreateBlank(*image, Corners(*image));
    // On yes, the question shown is this exact text, and the old content is replaced.
    EXPECT_EQ(ui.lastText(), existing + " already exists.\nDo you want to replace it?");
    EXPECT_NE(sky::testing::readFile(existing), "keep me");
}

// An output that cannot grow (a full disk, here a file size limit) stops the
// rectification under its old text, with the output and why; nothing is left.
TEST_F(Rectification, AnOutputThatCannotBeWrittenIsNamedWithWhy) {
    // Each class is written under a file size limit that it exceeds partway through. The ".mrz"
    // limit is 5100 bytes, just past its 5000-byte header, and the GeoTIFF limit is 200 bytes. The
    // two classes keep different message texts.
    Use(kMaps[1]);
    fixture::TiffRecipe recipe;
    recipe.cols = kCols;
    recipe.rows = kRows;
    recipe.bands = 3;
    const std::string tif = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(tif, recipe));
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IImageFile>()> open;
        std::string output;
        rlim_t limit;
        const char* message;
    };
    const Case cases[] = {
        {".mrz", [&]() -> std::unique_ptr<IImageFile> { return Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1)); },
         dir.file("out.mrz"), 5100, "Rectifying..."},
        {"GeoTIFF",
         [&]() -> std::unique_ptr<IImageFile> {
             auto image = Open<tessmark::CTiffImages>(tif);
             // A GeoTIFF is made ready by StoreImage before it is rectified, as in the other
             // GeoTIFF tests.
             EXPECT_TRUE(image->StoreImage());
             return image;
         },
         dir.file("out.tif"), 200, "Rectifying..Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = c.open();
        ui.messages.clear();
        ui.answerDialogs({c.output});
        const CornerRecord corners = Corners(*image);
        image->m_progress.Create();
        {
            // The limit is held only while CreateBlank runs and ends with this scope, so the
            // checks below are not under it.
            fixture::FileSizeLimit limit(c.limit);
            EXPECT_FALSE(image->CreateBlank(corners.Height(), corners.Width(), corners.points));
        }
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.lastText(), c.message);
        // The detail names the output path, then the system's reason for the failed write.
        EXPECT_EQ(ui.messages.back().detail, c.output + ": writing failed: File too large");
        // A half-written output is removed rather than left behind.
        EXPECT_FALSE(std::filesystem::exists(c.output));
    }
}

// An output that is the uncorrected image (under any spelling or through a link) or
// another open image is refused with one message naming both; the dialog comes back
// with the name chosen, and nothing is written until another name is given.
TEST_F(Rectification, AnOutputNamingAnInputIsRefusedAndAskedAgain) {
    Use(kMaps[1]);
    const std::string master = Write("master.mrz", "the master");
    // Listing the master among the open images makes it a name the output may not take.
    state.openImages = {master};
    const std::string z9Bytes = fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 8, 2, Sample16);
    std::filesystem::create_directory(dir.file("sub"));
    const struct {
        const char* name;
        std::function<std::unique_ptr<IImageFile>()> open;
        std::string chosen;  // what the user picks in the Save dialog first
        std::string input;   // the file that must stay as it was
    } cases[] = {
        {"mrz over itself", [&] { return Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1)); }, dir.file("scene.mrz"),
         dir.file("scene.mrz")},
        {"mrz by another spelling", [&] { return Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1)); },
         dir.file("sub/../scene"), dir.file("scene.mrz")},
        {"mrz over the open master", [&] { return Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1)); }, master, master},
        {"z9 over itself", [&] { return Open<tessmark::CZ9Images>(Write("scene.z9", z9Bytes)); }, dir.file("scene.z9"),
         dir.file("scene.z9")},
        {"tif through a link", [&] {
             fixture::TiffRecipe recipe;
             recipe.cols = kCols;
             recipe.rows = kRows;
             recipe.bands = 3;
             EXPECT_TRUE(fixture::writeTiff(dir.file("scene.tif"), recipe));
             // A link left by an earlier run is removed first, because create_symlink fails when
             // the link's name already exists.
             std::filesystem::remove(dir.file("link.tif"));
             std::filesystem::create_symlink(dir.file("scene.tif"), dir.file("link.tif"));
             auto image = Open<tessmark::CTiffImages>(dir.file("scene.tif"));
             EXPECT_TRUE(image->StoreImage());
             return std::unique_ptr<IImageFile>(std::move(image));
         },
         dir.file("link.tif"), dir.file("scene.tif")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = c.open();
        const std::string before = sky::testing::readFile(c.input);
        ui.messages.clear();
        ui.dialogs.clear();
        // The first answer is the refused name. The empty second answer cancels the dialog that
        // comes back, so CreateBlank answers false.
        ui.answerDialogs({c.chosen, ""});
        const CornerRecord corners = Corners(*image);
        image->m_progress.Create();
        EXPECT_FALSE(image->CreateBlank(corners.Height(), corners.Width(), corners.points));
        EXPECT_FALSE(image->m_progress.Exists());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].text.find("one of the input files"), std::string::npos);
        EXPECT_NE(ui.messages[0].detail.find("Input: " + c.input), std::string::npos) << ui.messages[0].detail;
        // Asked again, the user's choice in the dialog.
        ASSERT_EQ(ui.dialogs.size(), 2u);
        // The dialog that comes back starts from the name the user chose, not from a default.
        EXPECT_EQ(ui.dialogs[1].initialName, c.chosen);
        EXPECT_TRUE(sky::testing::readFile(c.input) == before);
    }
    // Another name then writes the output.
    auto image = Open<tessmark::CMrzImages>(Mrz("scene.mrz", 3, 1));
    const std::string scene = sky::testing::readFile(dir.file("scene.mrz"));
    // The refused name is followed by "other", which gets ".mrz" added and is written, while
    // scene.mrz keeps its bytes.
    ui.answerDialogs({dir.file("scene.mrz"), dir.file("other")});
    const std::string out = RunCreateBlank(*image, Corners(*image));
    EXPECT_EQ(image->m_outputPath, dir.file("other.mrz"));
    EXPECT_GT(out.size(), 5000u);
    EXPECT_TRUE(sky::testing::readFile(dir.file("scene.mrz")) == scene);
}

// The fixed output names of ".pct" never replace the image rectified or registered.
TEST_F(Rectification, PctFixedNamesNeverReplaceTheImage) {
    // CreateBlank writes "rectfile.pct" and RegisterImage burns into "file.pct", both in the
    // working folder. Opening an input under either name makes that command refuse.
    state.workingFolder = dir.path().string();
    Use(kMaps[0]);
    const std::string bytes = fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 3, 1, Sample);
    for (const char* name : {"rectfile.pct", "file.pct"}) {
        SCOPED_TRACE(name);
        auto image = Open<tessmark::CPctImages>(Write(name, bytes));
        ui.messages.clear();
        image->m_progress.Create();
        const CornerRecord c = Corners(*image);
        // Each name is tried against the command that would write it, and the refusal is checked
        // to leave the input's bytes untouched.
        EXPECT_FALSE(std::string(name) == "file.pct" ? image->RegisterImage(kRows, kCols, 0, 0)
                                                     : image->CreateBlank(c.Height(), c.Width(), c.points));
        EXPECT_FALSE(image->m_progress.Exists());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].text.find("one of the input files"), std::string::npos);
        EXPECT_TRUE(sky::testing::readFile(dir.file(name)) == bytes);
    }
}

// Unlike the other classes, ".pct" is filled forward: each source pixel is sent through the
// forward polynomial, whatever the dialog answers.
TEST_F(Rectification, PctMapsForwardIntoRectfileInTheWorkingFolder) {
    state.workingFolder = dir.path().string();
    for (const auto& m : kMaps) {
        SCOPED_TRACE(m.name);
        Use(m);
        auto image = Open<tessmark::CPctImages>(
            Write("scene.pct", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 3, 1, Sample)));
        const CornerRecord c = Corners(*image);
        const std::string out = RunCreateBlank(*image, c);
        EXPECT_EQ(image->m_outputPath, dir.file("rectfile.pct"));
        // Reference: every source pixel to its forward position, later ones win.
        std::string expected(std::size_t(c.Height()) * c.Width() * 3, '\0');
        const Polynomial f = Polynomial::Forward(state);
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kCols; ++col) {
                // Each source pixel's forward position is turned into an index and offset by the
                // corner origin. Positions outside the output rectangle are skipped.
                const auto [fx, fy] = f.Map(col, r);
                const int x = *tessmark::ToIndex(fx) - c.Origin().x;
                const int y = *tessmark::ToIndex(fy) - c.Origin().y;
                if (x < 0 || y < 0 || x >= c.Width() || y >= c.Height()) continue;
                for (int b = 0; b < 3; ++b)
                    expected[std::size_t((y * 3 + b) * c.Width() + x)] = char(Sample(b, r, col));
            }
        ASSERT_EQ(out.size(), 5000 + expected.size());
        EXPECT_TRUE(out.substr(5000) == expected);
        // For the identity, the forward reference is itself the input raster, which checks the
        // reference as well as the output.
        if (std::string(m.name) == "identity") EXPECT_TRUE(expected == BilRaster(kRows, kCols, 3, 1, Sample));
    }
}

// Register burns into an existing "file.pct"; when that file cannot take it, the
// message keeps its text and names the file and the reason beneath it.
TEST_F(Rectification, PctRegisterNamesTheFileItCannotUse) {
    state.workingFolder = dir.path().string();
    Use(kMaps[0]);
    // Register needs an existing "file.pct" of a usable size. Each case spoils it in a different
    // way.
    const std::string target = dir.file("file.pct");
    struct Case {
        const char* name;
        std::string content;  // empty: no file
        const char* reason;
    };
    const Case cases[] = {
        {"missing", "", "No such file or directory"},
        {"no size", std::string(5000, '\0'), "no line and column count"},
        {"short", fixture::SizeHeader(kRows, kCols) + std::string(10, 'x'), "shorter than its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(target);
        // An empty content stands for no file, so the "missing" case leaves the target removed.
        if (!c.content.empty()) Write("file.pct", c.content);
        auto image = Open<tessmark::CPctImages>(
            Write("scene.pct", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 3, 1, Sample)));
        ui.messages.clear();
        EXPECT_FALSE(image->RegisterImage(kRows, kCols, 0, 0));
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, "RegisterImage");
        // The detail begins with the target's path and a colon, and the reason follows somewhere
        // after it.
        EXPECT_EQ(ui.messages.back().detail.rfind(target + ": ", 0), 0u) << ui.messages.back().detail;
        EXPECT_NE(ui.messages.back().detail.find(c.reason), std::string::npos) << ui.messages.back().detail;
    }
}

// Grid images have no part in the commands: CreateBlank answers true, while Rectify and
// RegisterImage answer false.
TEST_F(Rectification, GridImagesTakeNoPart) {
    tessmark::CASCIIImages grid(state);
    EXPECT_TRUE(grid.CreateBlank(3, 3, {}));
    EXPECT_FALSE(grid.Rectify(3, 3));
    EXPECT_FALSE(grid.RegisterImage(3, 3, 0, 0));
}

// ---- GeoTIFF -----------------------------------------------------------------------

struct TiffCase {
    const char* name;
    std::uint16_t bits, format, planar;
    bool tiled;
    std::uint16_t compression;
};

// The cases cover unsigned 8-bit strips, signed 16-bit planes, float tiles and packbits strips.
const TiffCase kTiffCases[] = {
    {"8-bit strips", 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, false, COMPRESSION_NONE},
    {"16-bit signed planes", 16, SAMPLEFORMAT_INT, PLANARCONFIG_SEPARATE, false, COMPRESSION_NONE},
    {"32-bit float tiles", 32, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_CONTIG, true, COMPRESSION_NONE},
    {"8-bit packbits strips", 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, false, COMPRESSION_PACKBITS},
};

// Band 1 is lowered by 40 so that the signed and float inputs hold negative values. The recipe
// clamps these at 0 for unsigned samples.
double TiffValue(int b, std::uint32_t r, std::uint32_t c) { return double(Sample(b, int(r), int(c))) - 40.0 * (b == 1); }

TEST_F(Rectification, GeoTiffOutputsEqualThePerPixelReferenceAndKeepTheSampleFormat) {
    for (const auto& t : kTiffCases)
        for (const auto& m : kMaps) {
            SCOPED_TRACE(std::string(t.name) + " " + m.name);
            Use(m);
            fixture::TiffRecipe recipe;
            recipe.cols = kCols;
            recipe.rows = kRows;
            recipe.bands = 3;
            recipe.bits = t.bits;
            recipe.format = t.format;
            recipe.planar = t.planar;
            recipe.tiled = t.tiled;
            recipe.compression = t.compression;
            // Five lines a strip does not divide 12, so the last strip is short.
            recipe.rowsPerStrip = 5;
            recipe.value = [&t](int b, std::uint32_t r, std::uint32_t c) {
                const double v = TiffValue(b, r, c);
                return t.format == SAMPLEFORMAT_UINT ? std::max(v, 0.0) : v;
            };
            const std::string path = dir.file("scene.tif");
            ASSERT_TRUE(fixture::writeTiff(path, recipe));
            auto image = Open<tessmark::CTiffImages>(path);
            ASSERT_TRUE(image->StoreImage());  // closes m_file; reading goes on through libtiff
            // The grid's origin and 10-unit pixels feed the output's tie point, checked below.
            image->m_masterGrid = {true, 600000.0, 5000000.0, 10.0, 10.0, {}};
            const CornerRecord c = Corners(*image);
            ui.answerDialogs({dir.file("out")});
            RunCreateBlank(*image, c);
            ASSERT_EQ(image->m_outputPath, dir.file("out.tif"));
            raster::TiffPtr out = raster::OpenTiff(image->m_outputPath, "r");
            ASSERT_TRUE(out);
            const raster::TiffLayout l = raster::TiffLayout::Read(out.get());
            EXPECT_EQ(l.cols, std::uint32_t(c.Width()));
            EXPECT_EQ(l.rows, std::uint32_t(c.Height()));
            EXPECT_EQ(l.bits, t.bits);
            EXPECT_EQ(l.format, t.format);
            std::uint16_t n = 0;
            double* tie = nullptr;
            ASSERT_TRUE(TIFFGetField(out.get(), TIFFTAG_GEOTIEPOINTS, &n, &tie));
            // The tie point's fourth and fifth values are model X and Y. They are the grid origin
            // moved 10 units east for each origin column and 10 units south for each origin line.
            EXPECT_DOUBLE_EQ(tie[3], 600000.0 + c.Origin().x * 10.0);
            EXPECT_DOUBLE_EQ(tie[4], 5000000.0 - c.Origin().y * 10.0);
            const SourceMapping map(Polynomial::Inverse(state), kRows, kCols);
            std::vector<std::uint8_t> row(TIFFScanlineSize(out.get()));
            for (int i = 0; i < c.Height(); ++i) {
                ASSERT_GE(TIFFReadScanline(out.get(), row.data(), std::uint32_t(i), 0), 0);
                for (int j = 0; j < c.Width(); ++j) {
                    const auto p = map(c.Origin().x + j, c.Origin().y + i);
                    for (int b = 0; b < 3; ++b) {
                        // The output scanline holds the samples of each pixel together. Sample b
                        // of pixel j lies at (j * 3 + b) times the sample's byte size, whatever
                        // the input's planar layout.
                        const double got = fixture::load(row.data() + (std::size_t(j) * 3 + b) * (t.bits / 8), t.bits, t.format);
                        const double want = p ? recipe.value(b, std::uint32_t(p->line), std::uint32_t(p->pixel)) : 0.0;
                        // The comparison is exact because the reference copies the named source
                        // sample without blending.
                        ASSERT_EQ(got, want) << i << "," << j << " band " << b;
                    }
                }
            }
        }
}

// Tiles, planes and compressed strips are read a block of lines at a time: the output
// of every layout equals the output of plain strips, byte for byte, over a rotation
// that crosses many rows of tiles back and forth, blocks as large as the image kept.
TEST_F(Rectification, EveryLayoutGivesTheSameOutputAsPlainStrips) {
    // A 10-degree rotation. The turn makes the output's rows cross the source's strips and tiles
    // in both directions.
    const float a = 0.9848f, b = 0.1736f;  // 10 degrees
    state.inverseCoefX = {-10.0f, a, -b, 0, 0, 0};
    state.inverseCoefY = {30.0f, b, a, 0, 0, 0};
    state.forwardCoefX = {20.0f, a, b, 0, 0, 0};
    state.forwardCoefY = {-28.0f, -b, a, 0, 0, 0};
    state.firstOrder = true;
    const struct {
        const char* name;
        bool tiled;
        std::uint16_t planar, compression;
        std::uint32_t rowsPerStrip;
        // Tiles default to 16 x 16. The single large tile is 96 x 128, enough to cover the whole
        // 90 x 120 image.
        std::uint32_t tileWidth = 16, tileLength = 16;
    } layouts[] = {
        {"strips", false, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 4},
        {"tiles", true, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 0},
        {"tiled planes", true, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 0},
        {"packbits strips", false, PLANARCONFIG_CONTIG, COMPRESSION_PACKBITS, 7},
        {"strip planes", false, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 5},
        {"one deflate tile as large as the image", true, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, 0, 96, 128},
        {"deflate tiles", true, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, 0},
        {"one deflate strip a plane", false, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 120},
    };
    std::string expected;
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        fixture::TiffRecipe recipe;
        recipe.cols = 90;
        recipe.rows = 120;
        recipe.bands = 4;
        recipe.tiled = l.tiled;
        recipe.planar = l.planar;
        recipe.compression = l.compression;
        recipe.rowsPerStrip = l.rowsPerStrip;
        recipe.tileWidth = l.tileWidth;
        recipe.tileLength = l.tileLength;
        ASSERT_TRUE(fixture::writeTiff(dir.file("layout.tif"), recipe));
        auto image = Open<tessmark::CTiffImages>(dir.file("layout.tif"));
        ui.answerDialogs({dir.file("layout_out.tif")});
        ui.answerMessages({platform::IDYES});
        RunCreateBlank(*image, Corners(*image));
        raster::TiffPtr out = raster::OpenTiff(dir.file("layout_out.tif"), "r");
        ASSERT_TRUE(out);
        std::string pixels;
        std::vector<std::uint8_t> row(TIFFScanlineSize(out.get()));
        for (std::uint32_t r = 0; r < raster::TiffLayout::Read(out.get()).rows; ++r) {
            ASSERT_GE(TIFFReadScanline(out.get(), row.data(), r, 0), 0);
            pixels.append(row.begin(), row.end());
        }
        // The first layout, plain strips, sets the expected bytes, and every later layout must
        // match it.
        if (expected.empty()) expected = pixels;
        EXPECT_TRUE(pixels == expected);
        // More than 20000 nonzero bytes rules out two outputs that agree only because both are
        // blank.
        EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](char c) { return c != 0; }), 20000);
    }
}

// Rows stored as they are are read in parts, the parts of blocks side by side
// together: over a turn that reaches several such blocks at once, samples together or
// a plane a band, the output equals that of the same image in tiles, byte for byte.
TEST_F(Rectification, RowsReadAcrossBlocksGiveTheOutputOfTiles) {
    const struct {
        const char* name;
        std::uint16_t bits, planar;
        float cosine, sine;
    } cases[] = {
        {"8-bit samples together, 6 degrees", 8, PLANARCONFIG_CONTIG, 0.9945f, 0.1045f},
        {"16-bit planes, 6 degrees", 16, PLANARCONFIG_SEPARATE, 0.9945f, 0.1045f},
        {"16-bit planes, half a degree", 16, PLANARCONFIG_SEPARATE, 0.99996f, 0.0087f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forward X = 20 + cos x + sin y, Y = 250 - sin x + cos y, and its inverse.
        const float fx = 20.0f, fy = 250.0f;
        state.forwardCoefX = {fx, c.cosine, c.sine, 0, 0, 0};
        state.forwardCoefY = {fy, -c.sine, c.cosine, 0, 0, 0};
        state.inverseCoefX = {-(c.cosine * fx - c.sine * fy), c.cosine, -c.sine, 0, 0, 0};
        state.inverseCoefY = {-(c.sine * fx + c.cosine * fy), c.sine, c.cosine, 0, 0, 0};
        state.firstOrder = true;
        std::string expected;
        // The tiled image runs first and sets the expected bytes, so the untiled image must
        // reproduce them.
        for (const bool tiled : {true, false}) {
            fixture::TiffRecipe recipe;
            // The image is 2300 columns wide. At sine 0.1045 the turn drifts about 240 lines
            // across the width, and at 0.0087 about 20 lines, so one output row reaches many
            // 8-line strips at once.
            recipe.cols = 2300;
            recipe.rows = 40;
            recipe.bands = 4;
            recipe.bits = c.bits;
            recipe.planar = c.planar;
            recipe.tiled = tiled;
            recipe.rowsPerStrip = 8;
            recipe.tileWidth = recipe.tileLength = 32;
            recipe.value = [](int b, std::uint32_t r, std::uint32_t col) { return double((b * 71 + r * 13 + col * 7) % 251); };
            ASSERT_TRUE(fixture::writeTiff(dir.file("wide.tif"), recipe));
            auto image = Open<tessmark::CTiffImages>(dir.file("wide.tif"));
            ui.answerDialogs({dir.file("wide_out.tif")});
            ui.answerMessages({platform::IDYES});
            RunCreateBlank(*image, Corners(*image));
            // The whole output file is compared, header and tags included, not only the pixels.
            const std::string pixels = sky::testing::readFile(dir.file("wide_out.tif"));
            if (expected.empty()) {
                expected = pixels;
                EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](char v) { return v != 0; }), 250000);
            } else {
                EXPECT_TRUE(pixels == expected);
            }
        }
    }
}

// A source line that cannot be read ends the rectification late: the class's message
// names the file and the decoder's reason beneath it, and no output is left.
TEST_F(Rectification, ALateReadFailureNamesTheSourceAndWhy) {
    Use(kMaps[0]);
    fixture::TiffRecipe recipe;
    recipe.cols = 40;
    recipe.rows = 40;
    recipe.compression = COMPRESSION_ADOBE_DEFLATE;
    recipe.rowsPerStrip = 8;
    const std::string path = dir.file("damaged.tif");
    ASSERT_TRUE(fixture::writeTiff(path, recipe));
    // The image is opened before its bytes are spoiled, so the open succeeds and the failure comes
    // only when lines are read.
    auto image = Open<tessmark::CTiffImages>(path);
    // The strips lie before the directory libtiff has read: spoil their bytes.
    std::string bytes = sky::testing::readFile(path);
    // Bytes 8 to 299 are overwritten with 0xFF, which leaves the 8-byte TIFF header intact and
    // damages the deflate strips behind it.
    for (std::size_t i = 8; i < 300 && i < bytes.size(); ++i) bytes[i] = char(0xFF);
    sky::testing::writeFile(path, bytes);
    const CornerRecord c = Corners(*image);
    image->m_outputCorner = c.Origin();
    image->m_progress.Create();
    ui.answerDialogs({dir.file("out.tif")});
    EXPECT_FALSE(image->CreateBlank(c.Height(), c.Width(), c.points));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Rectifying..Error.");
    const std::string& detail = ui.messages.back().detail;
    EXPECT_EQ(detail.rfind(path + ": ", 0), 0u) << detail;
    // The detail carries libtiff's deflate decoder name from its error report.
    EXPECT_NE(detail.find("ZIPDecode"), std::string::npos) << detail;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif")));
    EXPECT_FALSE(image->m_progress.Exists());
}

// The rectified GeoTIFF streams to disk in strips of bounded size, never as one strip
// that libtiff would hold until the file closes.
TEST_F(Rectification, GeoTiffOutputIsWrittenInBoundedStrips) {
    Use(kMaps[0]);
    fixture::TiffRecipe recipe;
    recipe.cols = 400;
    recipe.rows = 300;
    recipe.bands = 6;
    ASSERT_TRUE(fixture::writeTiff(dir.file("wide.tif"), recipe));
    auto image = Open<tessmark::CTiffImages>(dir.file("wide.tif"));
    ui.answerDialogs({dir.file("strips.tif")});
    RunCreateBlank(*image, Corners(*image));
    raster::TiffPtr out = raster::OpenTiff(dir.file("strips.tif"), "r");
    ASSERT_TRUE(out);
    std::uint32_t rowsPerStrip = 0;
    ASSERT_TRUE(TIFFGetField(out.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip));
    EXPECT_GE(rowsPerStrip, 1u);
    // A strip's rows times 400 columns times 6 samples must stay within 1 MiB, and the output must
    // have more than one strip.
    EXPECT_LE(std::uint64_t(rowsPerStrip) * 400 * 6, 1u << 20);
    EXPECT_LT(rowsPerStrip, 300u);
    // Five of the six samples are recorded as extra samples.
    EXPECT_EQ(raster::ReadExtraSamples(out.get()).size(), 5u);
}

// A rectified GeoTIFF whose samples pass the classic limit is a BigTIFF.
TEST_F(Rectification, AGeoTiffOutputPastTheClassicLimitIsBigTiff) {
    Use(kMaps[3]);
    fixture::TiffRecipe recipe;
    recipe.cols = kCols;
    recipe.rows = kRows;
    recipe.bands = 3;
    recipe.bits = 16;
    ASSERT_TRUE(fixture::writeTiff(dir.file("scene.tif"), recipe));
    const std::string out = dir.file("out.tif");
    // The lambda runs a full rectification into "out.tif". An empty answer from BigTiffProblem
    // means no problem was found with how that output was written.
    EXPECT_EQ(fixture::BigTiffProblem(out,
                                      [&] {
                                          auto image = Open<tessmark::CTiffImages>(dir.file("scene.tif"));
                                          ui.answerDialogs({out});
                                          return !RunCreateBlank(*image, Corners(*image)).empty();
                                      }),
              "")
        << ui.lastText();
}

// m_masterGrid is left as it was, so the output gets no GeoTIFF tie point. The upper-case ".TIF"
// name is kept unchanged.
TEST_F(Rectification, GeoTiffWithoutMasterGridHasNoTiePoint) {
    Use(kMaps[1]);
    fixture::TiffRecipe recipe;
    recipe.cols = kCols;
    recipe.rows = kRows;
    ASSERT_TRUE(fixture::writeTiff(dir.file("scene.tif"), recipe));
    auto image = Open<tessmark::CTiffImages>(dir.file("scene.tif"));
    ui.answerDialogs({dir.file("plain.TIF")});
    RunCreateBlank(*image, Corners(*image));
    EXPECT_EQ(image->m_outputPath, dir.file("plain.TIF"));
    raster::TiffPtr out = raster::OpenTiff(image->m_outputPath, "r");
    ASSERT_TRUE(out);
    std::uint16_t n = 0;
    double* tie = nullptr;
    EXPECT_FALSE(TIFFGetField(out.get(), TIFFTAG_GEOTIEPOINTS, &n, &tie));
}

}  // namespace
