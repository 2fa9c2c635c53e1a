// The user's road through 16-bit products in the real program: open an ocean-colour,
// wide-field or weather-satellite imagery file, answer the Yes/No question, convert or
// choose bands and LOAD, then crop the displayed scene to an area.
#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/Splash.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/app/tests/UiDriver.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <tiffio.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// Builds a 16-bit scene of 60 pixels by 40 lines with the given band count and header value. The
// word rule gives band b, row r and column c the value 200 + 300b + 40r + 20c. Band 7 at row 39,
// column 59 is 5040, well inside 16 bits. Bands differ by 300 at every place, so no two bands
// share a value.
fx::Scene WordScene(const char* ext, int bands, int header) {
    fx::Scene s;
    s.ext = ext;
    s.sampleBytes = 2;
    s.bits = 16;
    s.header = header;
    s.bands = bands;
    s.prefix = 14, s.suffix = 6, s.topBorder = 1;
    s.pixels = 60, s.lines = 40;
    // Each band a ramp of its own, wide enough to be told apart on screen.
    s.word = [](int b, int r, int c) { return static_cast<std::uint16_t>(200 + b * 300 + r * 40 + c * 20); };
    return s;
}

class OverviewProducts : public ::testing::Test {
protected:
    void SetUp() override {
        // A start that does not reach Running stops the test before any document is opened. The
        // main window gets the same size in every test.
        ASSERT_EQ(app.InitInstance({}), CSkyloomApp::StartResult::Running);
        CSplashWnd::HideSplashScreen();
        AfxGetMainWnd()->resize(1000, 800);
    }
    void TearDown() override {
        // Documents are closed before the application exits.
        app.CloseAllDocuments();
        app.ExitInstance();
    }
    CSkyloomDoc* Open(const std::string& path) {
        // Events are processed after opening so that work the open leaves to the event loop is
        // done before the test looks at the document.
        CSkyloomDoc* doc = app.OpenDocumentFile(path);
        QApplication::processEvents();
        return doc;
    }
    static CSkyloomView* ViewOf(CSkyloomDoc* doc) { return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd); }
    // Types the red, green and blue band numbers into the load tool's fields named 1025, 1023 and
    // 1024, then clicks the button named 1030. These band numbers count from 1, while the scene's
    // word rule counts from 0.
    void Load(CSkyloomDoc* doc, int red, int green, int blue) {
        CLoadToolDlg* tool = doc->m_pLoadTool.get();
        ASSERT_TRUE(tool && tool->isVisible());
        auto type = [&](int id, int band) {
            overview_test::Type(tool->findChild<QLineEdit*>(QString::number(id)), QString::number(band));
        };
        type(1025, red);
        type(1023, green);
        type(1024, blue);
        overview_test::Click(tool->findChild<QPushButton*>("1030"));
        QApplication::processEvents();
    }
    // What the full-resolution window does for its Crop command.
    void Crop(CSkyloomDoc* doc, platform::CRect rect) {
        // AOI mode is on only around the broadcast, so views that receive HINT_CROP see the
        // rectangle as the area to write. The document is back in normal mode afterwards.
        doc->m_bAoiMode = 1;
        doc->m_productRect = rect;
        doc->UpdateAllViews(nullptr, HINT_CROP);
        doc->m_bAoiMode = 0;
    }
    // Each display row holds three floats per pixel, in red, green, blue order. Every 7th row and
    // every 11th column is checked, that is rows 0, 7, ..., 35 and columns 0, 11, ..., 55. The
    // band arguments count from 0.
    void ExpectRawRows(CSkyloomDoc* doc, const fx::Scene& s, int red, int green, int blue) {
        ASSERT_EQ(doc->m_displayWidth, s.pixels);
        ASSERT_EQ(doc->m_displayHeight, s.lines);
        for (int r = 0; r < s.lines; r += 7)
            for (int c = 0; c < s.pixels; c += 11) {
                ASSERT_EQ(doc->m_ppFloatRows[r][3 * c], s.word(red, r, c)) << r << "," << c;
                ASSERT_EQ(doc->m_ppFloatRows[r][3 * c + 1], s.word(green, r, c)) << r << "," << c;
                ASSERT_EQ(doc->m_ppFloatRows[r][3 * c + 2], s.word(blue, r, c)) << r << "," << c;
            }
    }

    // Members are built in declaration order, so the scripted UI and the temporary folder exist
    // before the application and are destroyed after it.
    ScriptedUi ui;
    TempDir dir;
    CSkyloomApp app;
};

TEST_F(OverviewProducts, YesConvertsTheOceanColourSceneAndOpensItsGeoTiff) {
    const fx::Scene s = WordScene("tqm", 8, 540);
    const std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    ASSERT_FALSE(path.empty());
    const std::string out = dir.file("ocean.tif");
    // Yes to the single Confirm load question starts the conversion. The queued path answers its
    // save dialog in place of the suggested name checked below.
    ui.answerMessages({platform::IDYES});
    ui.answerDialogs({out});
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(ui.messages.size(), 1u) << ui.lastText();
    EXPECT_EQ(ui.messages[0].caption, "Confirm load");
    EXPECT_EQ(ui.dialogs.at(0).initialName, "TQM_10_12_5_JAN_2005.tif");
    EXPECT_EQ(doc->m_strImagePath, out);
    EXPECT_EQ(doc->m_strExtension, "tif");
    // The conversion also writes side files named after the suggested stem in the same folder.
    for (const char* side : {".hdr", ".gcp", ".hgcp", ".inp"})
        EXPECT_TRUE(fs::exists(dir.file(std::string("TQM_10_12_5_JAN_2005") + side))) << side;
    // Bands 8, 4 and 1 in the tool are bands 7, 3 and 0 of the word rule, so pixel (0,0) must read
    // 2300, 1100 and 200.
    Load(doc, 8, 4, 1);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
    ExpectRawRows(doc, s, 7, 3, 0);
    // The screenshot is only saved for viewing; nothing checks it.
    ViewOf(doc)->viewport()->grab().save("/tmp/skyloom_tqm_converted.png");
}

// The conversion's save dialog opens beside the product, not beside the window that
// was active; once the GeoTIFF is open, opening the product again opens the product.
TEST_F(OverviewProducts, TheConversionStartsBesideTheProductWhichOpensAgain) {
    const fx::Scene s = WordScene("tqm", 8, 540);
    const std::string first = dir.file("first"), cd = dir.file("cd");
    fs::create_directories(first);
    fs::create_directories(cd);
    const std::string shown = fx::WriteInterleavedProduct(first, s);
    const std::string product = fx::WriteInterleavedProduct(cd, s);
    // The No keeps the first product unconverted; the Yes answers the question for the second
    // product, opened from the other folder.
    ui.answerMessages({platform::IDNO, platform::IDYES});
    ASSERT_NE(Open(shown), nullptr) << ui.lastText();
    const std::string out = dir.file("cd/ocean.tif");
    ui.answerDialogs({out});
    CSkyloomDoc* converted = Open(product);
    ASSERT_NE(converted, nullptr) << ui.lastText();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    // The save dialog starts in the second product's folder, even though the first product's
    // window was opened last.
    EXPECT_EQ(ui.dialogs[0].initialDir, cd);
    EXPECT_EQ(converted->m_strImagePath, out);
    EXPECT_EQ(converted->GetPathName(), out);

    ui.messages.clear();
    // Opening the product again asks Confirm load once more. No opens the product itself as a new
    // document rather than returning the GeoTIFF document.
    ui.answerMessages({platform::IDNO});
    CSkyloomDoc* again = Open(product);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, converted);
    ASSERT_EQ(ui.messages.size(), 1u) << ui.lastText();
    EXPECT_EQ(ui.messages[0].caption, "Confirm load");
    EXPECT_EQ(again->m_strImagePath, product);
    // Three documents are open: the first product, the GeoTIFF and the product opened again.
    EXPECT_EQ(app.Documents().size(), 3u);
    // The GeoTIFF itself is still found open.
    EXPECT_EQ(Open(out), converted);
}

// A descriptor that claims 99,999,999 lines: after No, LOAD refuses the display and
// names the file and its claim beneath the text.
TEST_F(OverviewProducts, AClaimTooLargeToDisplayIsToldWithTheFileAndTheClaim) {
    fx::Scene s = WordScene("tqm", 8, 540);
    // The line count is overridden as text, while the pixel count stays 60, which the detail below
    // repeats.
    s.linesText = "99999999";
    const std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    ASSERT_FALSE(path.empty());
    ui.answerMessages({platform::IDNO});
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr) << ui.lastText();
    // Messages from opening are cleared so the checks see only what LOAD raised.
    ui.messages.clear();
    Load(doc, 8, 4, 1);
    EXPECT_EQ(doc->m_state.bImageLoaded, 0);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.lastText(), "Not enough memory to display the image");
    const std::string& detail = ui.messages.back().detail;
    EXPECT_NE(detail.find(doc->m_strImagePath + ": it claims 99999999 lines of 60 pixels"), std::string::npos) << detail;
}

TEST_F(OverviewProducts, NoShowsTheBandsThenACropWritesTheArea) {
    // Each case gives an extension, a band count, a header value and the numbers the product's
    // band files carry; the yeq case numbers its four bands from 2.
    struct Case {
        const char* ext;
        int bands, header;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"yeq", 4, 540, {2, 3, 4, 5}},
        {"avh", 5, 6210, {1, 2, 3, 4, 5}},
        {"tqm", 8, 540, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        const std::string folder = dir.file(c.ext);
        fs::create_directories(folder);
        const fx::Scene s = WordScene(c.ext, c.bands, c.header);
        const std::string path = fx::WriteBandProduct(folder, s, c.numbers);
        ASSERT_FALSE(path.empty());
        // Messages are cleared per case. The count of one checked below then means Load raised
        // nothing beyond the open's Yes/No question.
        ui.messages.clear();
        ui.answerMessages({platform::IDNO});
        CSkyloomDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_display.bands, c.bands) << c.ext;
        // Red takes the last band, so the expected rows use band c.bands - 1, counting from 0.
        Load(doc, c.bands, 2, 1);
        ASSERT_EQ(doc->m_state.bImageLoaded, 1) << c.ext << ": " << ui.lastText();
        ASSERT_EQ(ui.messages.size(), 1u) << c.ext << ": " << ui.lastText();
        ExpectRawRows(doc, s, c.bands - 1, 1, 0);
        ViewOf(doc)->viewport()->grab().save(QString::fromStdString("/tmp/skyloom_" + std::string(c.ext) + "_bands.png"));

        const std::string out = folder + "/crop.tif";
        ui.answerDialogs({out});
        // Left 10, top 5, right 30 and bottom 25 give a 20 by 20 area whose first pixel is column
        // 10, row 5 of the scene.
        Crop(doc, {10, 5, 30, 25});
        TIFF* tif = TIFFOpen(out.c_str(), "r");
        ASSERT_NE(tif, nullptr) << c.ext << ": " << ui.lastText();
        std::uint32_t width = 0, height = 0;
        std::uint16_t samples = 0, bits = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        // The scanline holds 16-bit samples, so its byte size is halved.
        std::vector<std::uint16_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)) / 2);
        TIFFReadScanline(tif, line.data(), 0, 0);
        TIFFClose(tif);
        EXPECT_EQ(width, 20u);
        EXPECT_EQ(height, 20u);
        EXPECT_EQ(samples, c.bands);
        EXPECT_EQ(bits, 16);
        // The first sample is band 0 at row 5, column 10: 200 + 200 + 200 = 600. The crop starts
        // with the file's first band, not with the band shown as red.
        EXPECT_EQ(line[0], s.word(0, 5, 10)) << c.ext;
        // The crop writes a file and leaves the shown scene as it was.
        EXPECT_EQ(doc->m_strImagePath, path);
        EXPECT_EQ(doc->m_state.bImageLoaded, 1);
        ExpectRawRows(doc, s, c.bands - 1, 1, 0);
    }
}

}  // namespace
