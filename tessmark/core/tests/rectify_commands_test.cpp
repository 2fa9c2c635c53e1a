// The Rectify and Register command cores: no fit, the refit of the chosen order, the
// corner record and output size handed to the image, the master's grid, the
// progress captions, areas no output can hold, and the master rebuilt after a
// registration.
#include "raster/core/TiffStriles.h"
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/RectifyCommands.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <filesystem>

namespace {

using tessmark::CornerPoints;
using tessmark::TessmarkState;

// An image that records what the commands ask of it.
class RecordingImage : public tessmark::IImageFile {
public:
    RecordingImage(TessmarkState& s, int rows, int cols) : IImageFile(s) {
        SetRows(rows);
        SetCols(cols);
    }
    bool ReadHeader() override { return true; }
    bool StoreImage() override { ++stores; return true; }
    bool StoreView() override { ++views; return true; }
    void EndStep() override { ++steps; }
    bool CreateBlank(int rows, int cols, const CornerPoints& corners) override {
        blank = {rows, cols};
        blankCorners = corners;
        return answer;
    }
    bool RegisterImage(int rows, int cols, int x0, int y0) override {
        registered = {rows, cols, x0, y0};
        return answer;
    }
    tessmark::MapGrid Grid() const override { return grid; }

    bool answer = true;
    std::vector<int> blank, registered;
    CornerPoints blankCorners{};
    tessmark::MapGrid grid;
    int stores = 0, views = 0, steps = 0;
};

// GCPs of reference = uncorrected shifted by (dx, dy) and scaled by s.
void Gcps(TessmarkState& state, int dx, int dy, int s, int count) {
    const platform::CPoint pts[] = {{0, 0}, {40, 0}, {0, 30}, {40, 30}, {20, 10}, {7, 25}, {33, 4}};
    for (int i = 0; i < count; ++i) {
        tessmark::CGcpData g;
        g.m_id = i + 1;
        g.m_uncorrected = pts[i];
        g.m_reference = {pts[i].x * s + dx, pts[i].y * s + dy};
        state.gcpList.push_back(g);
    }
    tessmark::RefitChosenOrder(state);
}

class RectifyCommands : public fixture::ImageTest {};

TEST_F(RectifyCommands, WithoutAFitRectifyTellsAndRegisterIsSilent) {
    RecordingImage image(state, 30, 40), master(state, 50, 60);
    EXPECT_FALSE(tessmark::RunRectify(state, image, &master));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"! GCPs Not Collected !"});
    EXPECT_FALSE(tessmark::RunRegister(state, image, &master));
    EXPECT_EQ(ui.texts().size(), 1u);
    EXPECT_TRUE(image.blank.empty());
    EXPECT_TRUE(image.registered.empty());
    EXPECT_EQ(progress.created, 0);
}

TEST_F(RectifyCommands, RectifyHandsTheBoundingRectangleOfTheCorners) {
    const struct {
        const char* name;
        bool firstOrder;
        int dx, dy, scale, gcps;
        std::vector<int> blank;  // rows, cols
        platform::CPoint origin;
    } cases[] = {
        {"integer shift, order 1", true, 12, 5, 1, 4, {30, 40}, {12, 5}},
        {"scaled by 2, order 2", false, 3, 4, 2, 7, {60, 80}, {3, 4}},
        {"shift into negative master columns", true, -10, 2, 1, 3, {30, 30}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessmarkState s;
        s.firstOrder = c.firstOrder;
        Gcps(s, c.dx, c.dy, c.scale, c.gcps);
        ASSERT_TRUE(s.fitReady);
        RecordingImage image(s, 30, 40), master(s, 100, 100);
        master.grid = {true, 1000.0, 2000.0, 30.0, 30.0};
        EXPECT_TRUE(tessmark::RunRectify(s, image, &master));
        // The fit's own noise may move a truncated corner by one.
        ASSERT_EQ(image.blank.size(), 2u);
        EXPECT_NEAR(image.blank[0], c.blank[0], 1);
        EXPECT_NEAR(image.blank[1], c.blank[1], 1);
        EXPECT_NEAR(image.m_outputCorner.x, c.origin.x, 1);
        EXPECT_NEAR(image.m_outputCorner.y, c.origin.y, 1);
        const auto expected = tessmark::MapCorners(tessmark::Polynomial::Forward(s), 30, 40);
        EXPECT_EQ(image.blankCorners, expected.points);
        EXPECT_EQ(image.blank, (std::vector<int>{expected.Height(), expected.Width()}));
        EXPECT_EQ(image.m_outputCorner, expected.Origin());
        EXPECT_TRUE(image.m_masterGrid.known);
        EXPECT_EQ(image.m_masterGrid.upperLeftX, 1000.0);
    }
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "Caption:Rectifying Image..."), progress.calls.end());
}

TEST_F(RectifyCommands, RectifyWithoutMasterHasNoGrid) {
    Gcps(state, 0, 0, 1, 3);
    RecordingImage image(state, 30, 40);
    image.m_masterGrid.known = true;
    EXPECT_TRUE(tessmark::RunRectify(state, image, nullptr));
    EXPECT_FALSE(image.m_masterGrid.known);
}

// Refused before anything is written, rectified or registered, saying why beneath.
TEST_F(RectifyCommands, AreasNoOutputCanHoldAreRefused) {
    const struct {
        const char* name;
        int shift, scale;
        std::string text, why;
    } cases[] = {
        // Everything maps left of and above the master: an empty rectangle at 0, 0.
        {"left of and above the master", -1000, 1, "The rectified area (0 x 0 pixels) cannot be written.",
         "the fit maps the image onto less than one pixel across: its corners fall together, or left of or above the "
         "master's first column and line"},
        {"sides beyond five digits", 0, 3000, "The rectified area (120000 x 90000 pixels) cannot be written.",
         "a side may have at most 99999 pixels: the rows and columns of this program's images are kept in five "
         "digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool registering : {false, true}) {
            state.gcpList.clear();
            Gcps(state, c.shift, c.shift, c.scale, 3);
            RecordingImage image(state, 30, 40), master(state, 100, 100);
            ui.messages.clear();
            EXPECT_FALSE(registering ? tessmark::RunRegister(state, image, &master)
                                     : tessmark::RunRectify(state, image, &master));
            ASSERT_EQ(ui.texts(), std::vector<std::string>{c.text});
            EXPECT_EQ(ui.messages.back().detail, c.why);
            EXPECT_TRUE(image.blank.empty());
            EXPECT_TRUE(image.registered.empty());
            EXPECT_FALSE(image.m_progress.Exists());
        }
    }
}

TEST_F(RectifyCommands, RegisterBurnsTheAreaAndRebuildsTheMaster) {
    Gcps(state, 12, 5, 1, 4);
    const std::string masterPath = Write("master.mrz", std::string(6000, '\0'));
    state.correctedPath = masterPath;
    RecordingImage image(state, 30, 40), master(state, 100, 100);
    EXPECT_TRUE(tessmark::RunRegister(state, image, &master));
    const auto c = tessmark::MapCorners(tessmark::Polynomial::Forward(state), 30, 40);
    EXPECT_EQ(image.registered, (std::vector<int>{c.Height(), c.Width(), c.Origin().x, c.Origin().y}));
    EXPECT_EQ(master.stores, 1);
    EXPECT_EQ(master.views, 1);
    EXPECT_EQ(master.steps, 1);  // what the rebuild held is given back
    EXPECT_TRUE(master.m_file.IsOpen());
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "Caption:Registering Image..."),
              progress.calls.end());

    image.answer = false;  // nothing written: the master keeps its displays
    EXPECT_FALSE(tessmark::RunRegister(state, image, &master));
    EXPECT_EQ(master.stores, 1);
}

// Nothing to write into: no window may stay open (it disables the program).
TEST_F(RectifyCommands, RegisterWithoutMasterLeavesNoWindow) {
    Gcps(state, 12, 5, 1, 4);
    RecordingImage image(state, 30, 40);
    EXPECT_FALSE(tessmark::RunRegister(state, image, nullptr));
    EXPECT_TRUE(image.registered.empty());
    EXPECT_FALSE(image.m_progress.Exists());
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "Caption:Registering Image..."),
              progress.calls.end());
}

// A GeoTIFF whose blocks of every band, read as the fit reads them, are more than the
// budget, though one band's fit: tiles as wide as the image, held a row of tiles of
// every band (both commands), and strips read upwards (upside down), kept a strip of
// every band (rectified whole; the registration into a small master holds little).
// They are refused before any dialog, progress window or output, the file and the
// reason beneath the message. Read downwards, the strips stream and are not refused.
TEST_F(RectifyCommands, ASourceBeyondTheBudgetIsRefusedBeforeAnyWork) {
    const raster::ScopedBlockBudget budget(std::uint64_t(1) << 20);
    const struct {
        const char* name;
        bool tiled;
        int scale;  // 1: shifted; -1: upside down
        bool registering;  // refused by Register too
        const char* message;
        const char* reason;
    } cases[] = {
        {"a deflate strip a band, upside down", false, -1, false, "Rectifying..Error.",
         "as the fit turns it, 64 output lines reach 128 of its lines, held at once in blocks of 64 lines, beside "
         "what its reader keeps decoded (2 MB): 3 MB with the output lines, more than the 1 MB that reading one "
         "file may hold"},
        {"a deflate tile a band", true, 1, true, "Rectifying..Error.",
         "it stores its 3 bands apart, each in deflate tiles of 512 x 512 pixels, 1 across; read as this program "
         "reads it, a row of tiles of every band is held decoded at once, 2 MB, more than the 1 MB that reading "
         "one file may hold"},
        {"a deflate strip a band, shifted", false, 1, false, nullptr, ""},
    };
    const std::string masterPath = Write("master.mrz", std::string(6000, '\0'));
    state.correctedPath = masterPath;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.gcpList.clear();
        Gcps(state, c.scale == 1 ? 3 : 600, c.scale == 1 ? 2 : 600, c.scale, 4);
        fixture::TiffRecipe recipe;
        recipe.cols = recipe.rows = 512;
        recipe.bands = 3;
        recipe.bits = 16;
        recipe.planar = PLANARCONFIG_SEPARATE;
        recipe.compression = COMPRESSION_ADOBE_DEFLATE;
        recipe.rowsPerStrip = 512;
        recipe.tiled = c.tiled;
        recipe.tileWidth = recipe.tileLength = 512;
        const std::string path = dir.file("bands.tif");
        ASSERT_TRUE(fixture::writeTiff(path, recipe));
        auto image = Open<tessmark::CTiffImages>(path);
        ASSERT_TRUE(image->StoreImage()) << ui.lastText();  // a band at a time fits
        RecordingImage master(state, 100, 100);
        ui.messages.clear();
        if (!c.message) {
            const auto corners = tessmark::FitAndMapCorners(state, *image);
            ASSERT_TRUE(corners);
            EXPECT_TRUE(image->MappingFits(tessmark::RectifyGrid(corners->Origin(), corners->Height(), corners->Width()),
                                           false));
            EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
            continue;
        }
        for (const bool rectify : {true, false}) {
            if (!rectify && !c.registering) continue;
            ui.messages.clear();
            EXPECT_FALSE(rectify ? tessmark::RunRectify(state, *image, &master)
                                 : tessmark::RunRegister(state, *image, &master));
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.message);
            EXPECT_EQ(ui.messages[0].detail, path + ": " + c.reason);
        }
        EXPECT_TRUE(ui.dialogs.empty());
        EXPECT_EQ(progress.created, 0);
        EXPECT_EQ(master.stores, 0);
        EXPECT_EQ(sky::testing::readFile(masterPath), std::string(6000, '\0'));
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"bands.tif", "master.mrz"}));
    }
}

}  // namespace
