// The stretch engine on small images with a windowless sheet: what each mode leaves
// in the table, the shown rows, the document and the working LUT file, and what it
// tells its owner.
#include "skyloom/enhance/HistoWorking.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/RowTable.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using namespace stretch;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Records the message number of every sent and posted message and counts invalidations, so a test
// can check exactly what the engine told its owner; SendMessage always answers 0.
struct Owner : platform::IMessageWindow {
    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t) override {
        sent.push_back(message);
        return 0;
    }
    void PostMessage(unsigned message, std::uintptr_t, std::intptr_t) override { posted.push_back(message); }
    void Invalidate() override { ++invalidated; }
    std::vector<unsigned> sent, posted;
    int invalidated = 0;
};

using Pixel = std::function<std::array<int, 3>(int row, int col)>;

// Display rows of three bytes a pixel, the shown rows and the raw values.
struct Image {
    // Unstretched and shown start as the same bytes, and raw holds ten times each byte, so bytes
    // 0, 1, 2 give raw values 0, 10, 20. Channel k of pixel c sits at byte 3 * c + k of its row.
    Image(int rows, int cols, const Pixel& pixel) : rows(rows), cols(cols) {
        unstretched.Allocate(rows, 3 * cols);
        shown.Allocate(rows, 3 * cols);
        raw.Allocate(rows, 3 * cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const auto p = pixel(r, c);
                for (int k = 0; k < 3; ++k) {
                    unstretched[r][3 * c + k] = static_cast<std::uint8_t>(p[k]);
                    shown[r][3 * c + k] = static_cast<std::uint8_t>(p[k]);
                    raw[r][3 * c + k] = static_cast<float>(p[k] * 10);
                }
            }
    }
    int rows, cols;
    RowTable<std::uint8_t> unstretched, shown;
    RowTable<float> raw;
};

// 16 x 16 pixels: red runs through every level once, green backwards, blue is 100.
std::array<int, 3> Ramp(int r, int c) { return {16 * r + c, 255 - (16 * r + c), 100}; }

// SetUp's title becomes part of the sheet caption, and its three bands make each channel use its
// own page. Each test calls Attach before opening a sheet, because the engine reads the image
// through the pointers Attach gives it.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        doc->SetTitle("scene.tif");
        doc->m_display.bands = 3;
    }

    // The engine keeps raw row pointers into the image's tables, so the Image must outlive every
    // engine call that follows; the looping tests build a fresh image and attach again for each
    // case.
    void Attach(Image& image) {
        engine.m_nRows = image.rows;
        engine.m_nCols = image.cols;
        engine.m_ppUnstretched = image.unstretched.data();
        engine.m_ppDisplay = image.shown.data();
        engine.m_ppRaw = image.raw.data();
        engine.m_pDoc = doc.get();
        engine.m_pOwner = &owner;
        engine.m_strLutFile = dir.file("temp$lut.sys");
        engine.m_nNotifyMessage = WM_STRETCH_DONE;
    }

    // Every shown byte is its channel's table entry at the unstretched byte (held at 255).
    void ExpectShownFollowsTable(const Image& image) {
        // Byte c of a row belongs to channel c % 3, so the red, green and blue tables are checked
        // against their own bytes.
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < 3 * image.cols; ++c) {
                const int k = c % 3;
                ASSERT_EQ(image.shown[r][c], ShownLevel(engine.m_lut[k][image.unstretched[r][c]]))
                    << "row " << r << " byte " << c;
            }
    }

    // The document's display LUT must match the engine's table entry by entry, and the working
    // file must hold FormatLut of that same table.
    void ExpectDocumentAndFileFollowTable() {
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 256; ++v) ASSERT_EQ(doc->m_displayLut[k][v], engine.m_lut[k][v]) << k << " " << v;
        EXPECT_EQ(sky::testing::readFile(engine.m_strLutFile), FormatLut(engine.m_lut));
    }

    ScriptedUi ui;
    TempDir dir;
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    Owner owner;
    CHistoWorking engine;
};

// On the 16 x 16 ramp, red takes every level once, so its limits are {0, 255}. Blue is 100 in all
// 256 pixels, so its histogram holds 256 at level 100, its largest count is 256 and its limits
// close to {100, 100}. The factory is handed the caption and the owner; the test records the
// caption.
TEST_F(Engine, OpeningASheetCountsTheShownRowsAndWritesTheIdentity) {
    Image image(16, 16, Ramp);
    Attach(image);
    std::string caption;
    engine.SetSheetFactory([&](const std::string& c, platform::IMessageWindow* o, CHistoWorking&) {
        caption = c;
        EXPECT_EQ(o, &owner);
        return std::make_unique<CPlainHistoSheet>();
    });
    engine.OpenStretchSheet();
    ASSERT_TRUE(engine.m_pSheet);
    EXPECT_EQ(caption, "Stretch Dialog : scene.tif");
    EXPECT_TRUE(engine.m_pSheet->HasWindow());
    // Page 2 is blue; page 0 is red.
    const CChannelPageState& blue = engine.m_pSheet->Page(2);
    EXPECT_EQ(blue.m_inputHisto[100], 256);
    EXPECT_EQ(blue.m_nInputMax, 256);
    EXPECT_EQ(blue.m_pOutputHisto, doc->m_pageHisto[2].histo);
    EXPECT_EQ(doc->m_pageHisto[0].value, 1);
    EXPECT_EQ(engine.m_pSheet->Page(0).Limits(), (Limits{0, 255}));
    EXPECT_EQ(blue.Limits(), (Limits{100, 100}));
    EXPECT_EQ(sky::testing::readFile(engine.m_strLutFile), FormatLut(engine.m_lut));
    EXPECT_TRUE(ui.messages.empty());
}

// A sheet that counts the live ones and records whether its window was destroyed.
struct CountedSheet : CPlainHistoSheet {
    // The referenced counter rises in the constructor and falls in the destructor. A count of 1
    // after two opens therefore means the first sheet was deleted when it was replaced.
    explicit CountedSheet(int& alive) : alive(alive) { ++alive; }
    ~CountedSheet() override { --alive; }
    void DestroyWindow() override {
        destroyed = true;
        CPlainHistoSheet::DestroyWindow();
    }
    int& alive;
    bool destroyed = false;
};

// The replacing sheet keeps its window until the engine destroys it. DestroyWindow answers true
// when it destroys a window and false once none is left.
TEST_F(Engine, AFurtherSheetReplacesTheShownOne) {
    Image image(4, 4, Ramp);
    Attach(image);
    int alive = 0;
    engine.SetSheetFactory([&](const std::string&, platform::IMessageWindow*, CHistoWorking&) {
        return std::make_unique<CountedSheet>(alive);
    });
    engine.OpenStretchSheet();
    engine.OpenStretchSheet();
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(static_cast<CountedSheet&>(*engine.m_pSheet).destroyed);
    EXPECT_TRUE(engine.DestroyWindow());
    EXPECT_TRUE(static_cast<CountedSheet&>(*engine.m_pSheet).destroyed);
    EXPECT_FALSE(engine.DestroyWindow());  // no window left
}

TEST_F(Engine, EachModeBuildsItsTable) {
    // Worked linear case: level 100 maps to (100 - 2) * 255 / 251 + 0.5 = 100.06, which gives 100.
    // Level 252 gives 254.48, which gives 254. The root case maps level 0 to 1 and level 255 to
    // 255.
    struct Case {
        const char* what;
        int mode;
        bool includeZeros;
        int (*red)(int v);  // expected red table
    };
    const Case cases[] = {
        {"raw", STRETCH_RAW, true, [](int v) { return v; }},
        // 256 pixels, 1 %: cuts of 2.56 pixels reached at levels 2 and 253.
        {"linear", STRETCH_LINEAR, true,
         [](int v) { return v < 2 ? 0 : v >= 253 ? 255 : int((v - 2) * 255.0 / 251 + 0.5); }},
        {"histogram equalisation", STRETCH_HISTEQ, true, [](int v) { return std::min(v + 1, 255); }},
        {"histogram equalisation without zeros", STRETCH_HISTEQ, false, [](int v) { return v; }},
        // The sheet's own root is 1 until the options page is applied.
        {"root", STRETCH_ROOT, true, [](int v) { return int((v + 1) / 256.0 * 255 + 0.5); }},
        {"no mode: the identity", STRETCH_NONE, true, [](int v) { return v; }},
    };
    // Each case gets a fresh ramp and sheet. The sent list is cleared after opening, so only
    // ApplyStretch's own messages are compared.
    for (const Case& c : cases) {
        Image image(16, 16, Ramp);
        Attach(image);
        engine.OpenStretchSheet();
        owner.sent.clear();
        engine.m_pSheet->m_nMode = c.mode;
        engine.m_pSheet->m_bIncludeZeros = c.includeZeros;
        engine.ApplyStretch();
        for (int v = 0; v < 256; ++v) ASSERT_EQ(engine.m_lut[0][v], c.red(v)) << c.what << " level " << v;
        ExpectShownFollowsTable(image);
        ExpectDocumentAndFileFollowTable();
        // Blue is one level: its output histogram holds every pixel at its new level.
        const int blueLevel = ShownLevel(engine.m_lut[2][100]);
        // Blue's output histogram is indexed by the shown level of 100, so whatever level a mode
        // gives blue, all 256 pixels must be counted there.
        EXPECT_EQ(doc->m_pageHisto[2].histo[blueLevel], 256) << c.what;
        // Every mode except STRETCH_NONE sends WM_STRETCH_DONE exactly once.
        EXPECT_EQ(owner.sent, (c.mode == STRETCH_NONE ? std::vector<unsigned>{} : std::vector<unsigned>{WM_STRETCH_DONE}))
            << c.what;
        EXPECT_TRUE(ui.messages.empty()) << c.what;
    }
}

// With one band, StretchMinMax builds green and blue from red's limits {10, 20}, so page 1's {0,
// 255} is ignored. With three bands, green follows its own page, and {0, 255} yields the identity.
TEST_F(Engine, ASingleBandUsesTheRedLimitsEverywhere) {
    Image image(4, 4, Ramp);
    Attach(image);
    engine.OpenStretchSheet();
    engine.m_pSheet->Page(0).SetLimits({10, 20});
    engine.m_pSheet->Page(1).SetLimits({0, 255});
    doc->m_display.bands = 1;
    engine.StretchMinMax();
    EXPECT_EQ(engine.m_lut[1], MinMaxTable({10, 20}));
    EXPECT_EQ(engine.m_lut[2], MinMaxTable({10, 20}));
    doc->m_display.bands = 3;
    engine.StretchMinMax();
    EXPECT_EQ(engine.m_lut[1], IdentityTable());
}

// 10 x 10 gives 100 pixels, fewer than 256. Equalisation then keeps the reset identity table, the
// changed shown byte goes back to its unstretched 0, and the owner is sent nothing.
TEST_F(Engine, EqualisationOfFewerThan256PixelsLeavesTheReset) {
    Image image(10, 10, [](int r, int c) { return std::array<int, 3>{r * 20, c, 7}; });
    Attach(image);
    engine.OpenStretchSheet();
    image.shown[0][0] = 99;  // reset restores it
    owner.sent.clear();
    engine.m_pSheet->m_nMode = STRETCH_HISTEQ;
    engine.ApplyStretch();
    EXPECT_EQ(engine.m_lut[0], IdentityTable());
    EXPECT_EQ(image.shown[0][0], 0);
    EXPECT_TRUE(owner.sent.empty());
}

// The log stretch writes the shown bytes straight from the raw values, so m_lut stays the
// identity. The limits are per-channel (minimum, maximum) pairs: red {0, 100}, green {10, 100},
// blue {1, 10}. For green's raw 20, 0.301 * 255 = 76.8, which is shown as 76.
TEST_F(Engine, LogarithmicStretchFromTheRawValues) {
    Image image(1, 3, [](int, int c) { return std::array<int, 3>{c, c, c}; });
    Attach(image);
    // Raw values 0, 10, 20 in each channel (ten times the byte); band limits per channel.
    const float limits[6] = {0, 100, 10, 100, 1, 10};
    std::copy(limits, limits + 6, doc->m_logStretch);
    engine.OpenStretchSheet();
    engine.m_pSheet->m_nMode = STRETCH_LOG;
    owner.sent.clear();
    engine.ApplyStretch();
    const int want[3][3] = {{0, 0, 0},      // a band minimum of 0 shows black
                            {0, 0, 76},     // log10(20) - 1 = 0.301 of a range of 1
                            {0, 255, 255}};  // 10 is the maximum, 20 lies above it
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(image.shown[0][3 * c + k], want[k][c]) << "pixel " << c << " channel " << k;
    EXPECT_EQ(engine.m_lut[0], IdentityTable());
    EXPECT_EQ(owner.sent, std::vector<unsigned>{WM_STRETCH_DONE});
}

// With no raw rows, StretchLog reads the display bytes instead. Red's pixels are 0, 50 and 100.
TEST_F(Engine, LogarithmicStretchWithoutRawValuesUsesTheDisplayBytes) {
    Image image(1, 3, [](int, int c) { return std::array<int, 3>{c * 50, 0, 10}; });
    Attach(image);
    engine.m_ppRaw = nullptr;
    engine.OpenStretchSheet();
    engine.StretchLog();
    // Red runs 50..100 (100 is the whole range); a channel of zeros stays black.
    EXPECT_EQ(image.shown[0][0], 0);
    // Byte 3 is pixel 1's red, at the band minimum of 50, so it shows black.
    EXPECT_EQ(image.shown[0][3], 0);
    EXPECT_EQ(image.shown[0][6], 255);
    // Byte 7 is pixel 2's green.
    EXPECT_EQ(image.shown[0][7], 0);
}

// Concatenates count copies of line; each copy must carry its own newline to form separate lines.
std::string Lines(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

// Each LUT line holds three numbers, one entry each for red, green and blue. In the first case,
// 100 lines set levels 0 to 99, and level 100 keeps its identity entry of 100. The green limits
// are read from the sheet's page after loading.
TEST_F(Engine, LoadingLutFiles) {
    struct Case {
        const char* what;
        std::string text;
        Limits green;
        std::vector<std::tuple<int, int, int>> entries;  // channel, level, table entry
    };
    std::string zeroGreen;
    for (int v = 0; v < 256; ++v) zeroGreen += std::to_string(v) + " 0 " + std::to_string(v) + "\n";
    const Case cases[] = {
        {"100 lines, red above 255", Lines(100, "300 0 7\n"), {100, 255}, {{0, 5, 300}, {0, 100, 100}, {2, 99, 7}}},
        {"all-zero green", zeroGreen, {99999999, 0}, {{1, 200, 0}, {0, 200, 200}}},
        {"not a number", "5 6 seven\n", {1, 255}, {{0, 0, 5}, {1, 0, 6}, {2, 0, 0}}},
    };
    for (const Case& c : cases) {
        Image image(16, 16, Ramp);
        Attach(image);
        engine.OpenStretchSheet();
        const std::string path = dir.file("user.lut");
        sky::testing::writeFile(path, c.text);
        // The queued answer becomes the chosen path of the single file dialog LoadLut opens. The
        // document then records the engine's working file path.
        ui.answerDialogs({path});
        engine.LoadLut();
        ASSERT_EQ(ui.dialogs.size(), 1u) << c.what;
        EXPECT_EQ(ui.dialogs[0].title, "Select LUT File");
        EXPECT_EQ(ui.dialogs[0].filter, "(*.lut)|*.lut||");
        EXPECT_EQ(ui.dialogs[0].defaultExt, "lut");
        ui.dialogs.clear();
        for (auto [k, v, entry] : c.entries) EXPECT_EQ(engine.m_lut[k][v], entry) << c.what;
        EXPECT_EQ(engine.m_pSheet->Page(1).Limits(), c.green) << c.what;
        ExpectShownFollowsTable(image);
        ExpectDocumentAndFileFollowTable();
        EXPECT_EQ(doc->m_strLutFile, engine.m_strLutFile);
        EXPECT_TRUE(ui.messages.empty()) << c.what;
    }
}

// Reading a folder as a LUT resets the table to the identity, so the changed entry at level 3 is
// lost, and no message is shown. Without an owner, LoadLut opens no dialog at all.
TEST_F(Engine, ALutThatCannotBeCopiedReadsBackTheIdentity) {
    Image image(4, 4, Ramp);
    Attach(image);
    engine.OpenStretchSheet();
    engine.m_lut[0][3] = 77;
    engine.ReadLutFile(dir.path().string());  // a folder, not a file
    EXPECT_EQ(engine.m_lut[0], IdentityTable());
    EXPECT_TRUE(ui.messages.empty());
    engine.m_pOwner = nullptr;
    engine.LoadLut();  // without an owner: no dialog
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(Engine, SavingCopiesTheWorkingFileUnderTheChosenName) {
    Image image(16, 16, Ramp);
    Attach(image);
    engine.OpenStretchSheet();
    engine.m_pSheet->m_nMode = STRETCH_LINEAR;
    engine.ApplyStretch();
    std::filesystem::create_directory(dir.file("luts"));
    ui.answerDialogs({dir.file("luts/bright.txt"), ""});
    engine.SaveLut();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, "Save LUT File");
    EXPECT_EQ(ui.dialogs[0].initialName, "*.lut");
    EXPECT_EQ(ui.dialogs[0].filter, "(*.lut)|*.lut");
    EXPECT_EQ(sky::testing::readFile(dir.file("luts/bright.lut")), FormatLut(engine.m_lut));
    EXPECT_FALSE(std::filesystem::exists(dir.file("luts/bright.txt")));
    engine.SaveLut();  // cancelled
    // The folder's first entry is still bright.lut after the cancelled save.
    EXPECT_EQ(std::filesystem::directory_iterator(dir.file("luts"))->path().filename(), "bright.lut");
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// A table that cannot be saved is never taken for saved: the message names the file
// and the reason (here a folder that cannot hold files, which not even root can write).
TEST_F(Engine, SavingWhereNothingCanBeWrittenSaysSo) {
    // A path through a plain file and a path through a missing folder each give one message; its
    // detail is the chosen path followed by the system's reason. Once the working file is removed,
    // the save reports the missing working table instead.
    Image image(16, 16, Ramp);
    Attach(image);
    engine.OpenStretchSheet();
    sky::testing::writeFile(dir.file("plain"), "a file, not a folder");
    struct Case {
        const char* chosen;
        std::string detail;
    } cases[] = {
        {"plain/bright.lut", dir.file("plain/bright.lut") + ": Not a directory"},
        {"missing/bright.lut", dir.file("missing/bright.lut") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        ui.answerDialogs({dir.file(c.chosen)});
        engine.SaveLut();
        ASSERT_EQ(ui.messages.size(), 1u) << c.chosen;
        EXPECT_EQ(ui.lastText(), "The LUT file could not be saved.");
        EXPECT_EQ(ui.messages[0].detail, c.detail);
    }
    std::filesystem::remove(engine.m_strLutFile);
    ui.messages.clear();
    ui.answerDialogs({dir.file("bright.lut")});
    engine.SaveLut();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].detail, dir.file("bright.lut") + ": the working table " + engine.m_strLutFile + " is missing");
}

// The trace file luttest.txt is written in the working file's folder. When that name is taken by a
// folder, ApplyStretch still builds the same red table and updates the shown bytes, with no
// message.
TEST_F(Engine, TheTrailsTraceLiesBesideTheLutFileAndNeverStopsTheStretch) {
    Image image(16, 16, Ramp);
    Attach(image);
    engine.OpenStretchSheet();
    engine.m_pSheet->m_nMode = STRETCH_LINEAR;
    engine.ApplyStretch();
    EXPECT_EQ(engine.TracePath(), dir.file("luttest.txt"));
    EXPECT_EQ(sky::testing::readFile(dir.file("luttest.txt")).substr(0, 18), "255 - 1\n254 - 1\n25");

    std::filesystem::remove(dir.file("luttest.txt"));
    std::filesystem::create_directory(dir.file("luttest.txt"));
    const Table before = engine.m_lut[0];
    engine.ApplyStretch();
    EXPECT_EQ(engine.m_lut[0], before);
    ExpectShownFollowsTable(image);
    EXPECT_TRUE(ui.messages.empty());
}

// A working file under a missing folder or under a plain file makes OpenStretchSheet show one
// message. Its text is fixed and its detail is the path plus the reason.
TEST_F(Engine, AWorkingFileThatCannotBeWrittenIsReported) {
    Image image(4, 4, Ramp);
    Attach(image);
    // The message names no file: the path and the reason stand beside it.
    sky::testing::writeFile(dir.file("plain"), "a file, not a folder");
    const struct {
        const char* lutFile;
        const char* reason;
    } cases[] = {
        {"missing/temp$lut.sys", "No such file or directory"},
        {"plain/temp$lut.sys", "Not a directory"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        engine.m_strLutFile = dir.file(c.lutFile);
        engine.OpenStretchSheet();
        ASSERT_EQ(ui.messages.size(), 1u) << c.lutFile;
        EXPECT_EQ(ui.lastText(), "Error in creating \"lut file\". Aborting..");
        EXPECT_EQ(ui.messages[0].detail, engine.m_strLutFile + ": " + c.reason);
    }
    engine.m_strLutFile = dir.file("missing/temp$lut.sys");
    ui.messages.clear();
    // StretchMinMax reports the same failure with other wording: the path is in the text and only
    // the reason is in the detail.
    engine.StretchMinMax();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error in creating \"lutfile\". Aborting.." + engine.m_strLutFile});
    EXPECT_EQ(ui.messages.back().detail, "No such file or directory");
    ui.messages.clear();
    // Reading a missing LUT file shows two messages; the last one's detail carries the reading
    // failure.
    engine.ReadLutFile(dir.file("none.lut"));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Error in creating \"lut file\". Aborting..",
                                                    "Error in creating \"lutfile\". Aborting.." + engine.m_strLutFile}));
    EXPECT_EQ(ui.messages.back().detail, "reading failed: No such file or directory");
}

}  // namespace
