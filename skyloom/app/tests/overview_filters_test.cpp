// The overview's filters, wavelet fusion and band ratios in the running program: the
// Tools entries open the FILTERS dialog over the display, preview and apply a filter
// to the ".mrz" file and to a GeoTIFF (the outputs open), fuse a second ".mrz" image
// and write a band ratio.
#include "ShellFixture.h"

#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/tests/UiDriver.h"
#include "skyloom/enhance/BandRatio.h"
#include "skyloom/enhance/FilterDialog.h"

#include "raster/tests/TiffFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using shelltest::Flush;

// Fixture for the filter, fusion and band-ratio tests. Start, Frame, app, ui, dir, MakeFile and
// State are not declared here and come through shelltest::ShellTest. The helpers write test
// images, open and load them, and drive the FILTERS dialog.
class Filters : public shelltest::ShellTest {
protected:
    // An 8-bit ".mrz" of cols x rows pixels and 4 bands, band-interleaved by line.
    std::string WriteMrz(const std::string& name, int cols, int rows, const std::function<int(int, int, int)>& v) {
        // Only rows, cols and a band count of 4 go into the header. The pixel bytes follow it, so
        // the file holds the header plus rows*4*cols bytes: 40x30 gives the header plus 4800
        // bytes.
        auto info = std::make_unique<CImageInfo>();
        info->m_rows = rows;
        info->m_cols = cols;
        info->m_bands = 4;
        MrzHeaderBytes header;
        FormatMrzHeader(*info, header);
        std::string bytes(header.data(), header.size());
        // The loop order is row, then band, then column, so each row stores all of band 0, then
        // all of band 1, and so on. The uint8_t cast keeps only the low 8 bits of each value, so
        // 300 would be stored as 44.
        for (int y = 0; y < rows; ++y)
            for (int b = 0; b < 4; ++b)
                for (int x = 0; x < cols; ++x) bytes += char(std::uint8_t(v(b, y, x)));
        return MakeFile(name, bytes);
    }
    // Opens a file and loads the Load Tool's bands.
    CSkyloomDoc* OpenLoaded(const std::string& path) {
        CSkyloomDoc* doc = app->OpenDocumentFile(path);
        Flush();
        if (!doc) return nullptr;
        // "1030" is the Load Tool's LOAD button; in the Load Tool tests, clicking it sends
        // HINT_LOAD_BANDS. Nothing is typed first, so the default bands load.
        overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
        Flush();
        // This is a non-fatal check, so a failed load still returns the document and the caller's
        // own assertions report the failure.
        EXPECT_EQ(doc->m_state.bImageLoaded, 1) << path;
        return doc;
    }
    // The dynamic_cast yields null when the document's display window is not a CSkyloomView.
    static CSkyloomView* View(CSkyloomDoc* doc) { return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd); }
    // Runs ID_FILTERS through the frame's command route and returns the dialog the view holds. The
    // first test shows that a second call returns the same dialog instead of building a new one.
    CFilterDialog* ShowFilters(CSkyloomDoc* doc) {
        EXPECT_TRUE(Frame().Commands().Execute(ID_FILTERS));
        Flush();
        return View(doc)->FilterDialog();
    }
    // Writes the filter name into combo "1066" and clicks "1052". Flush lets the queued redraw
    // finish, so callers can read the filtered display right after this returns.
    static void Preview(CFilterDialog* dlg, const char* name) {
        dlg->findChild<QComboBox*>("1066")->setEditText(name);
        dlg->findChild<QPushButton*>("1052")->click();
        Flush();
    }
    // Edge detect over a step at column 20: a few white pixels in row 10, no more.
    static void ExpectOnlyTheEdgeMarked(CSkyloomDoc* doc, int w) {
        const QImage* bitmap = View(doc)->Bitmap();
        ASSERT_NE(bitmap, nullptr);
        int white = 0;
        for (int x = 0; x < w; ++x) white += qRed(bitmap->pixel(x, 10)) == 255;
        EXPECT_GE(white, 1);
        EXPECT_LE(white, 4) << "only the edge is marked";
    }
};

// Every band and row reads 10 left of column 20 and 200 from column 20 on, which makes one
// vertical edge.
int Step(int, int, int x) { return x >= 20 ? 200 : 10; }

TEST_F(Filters, PreviewShowsTheFilteredDisplayAndReloadUndoesIt) {
    Start();
    Frame().resize(900, 700);
    CSkyloomDoc* doc = OpenLoaded(WriteMrz("step.mrz", 40, 30, Step));
    ASSERT_NE(doc, nullptr);
    CFilterDialog* dlg = ShowFilters(doc);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(ShowFilters(doc), dlg) << "made once, shown again";
    const int w = doc->m_displayWidth;
    // The scan of row 10 must reach column 20, or the step would not be on screen.
    ASSERT_GT(w, 20);
    // Records the first byte of the pixel at column w/2 (each pixel takes 3 bytes) before
    // filtering, so the byte can be compared after Reload.
    const int edge = doc->m_ppRgbRows[10][3 * (w / 2)];
    Preview(dlg, "EdgeDetect");
    ExpectOnlyTheEdgeMarked(doc, w);
    // Reload must bring back the exact unfiltered byte recorded above.
    dlg->findChild<QPushButton*>("2")->click();  // Reload
    Flush();
    EXPECT_EQ(doc->m_ppRgbRows[10][3 * (w / 2)], edge);
    dlg->grab().save("/tmp/skyloom_filters_in_program.png");
}

TEST_F(Filters, PreviewOfAGeoTiffShowsTheFilteredDisplay) {
    Start();
    Frame().resize(900, 700);
    fixture::TiffRecipe recipe;
    recipe.cols = 40;
    recipe.rows = 30;
    // This is the GeoTIFF form of Step, with 10 left of column 20 and 200 from it, so the same
    // edge check applies.
    recipe.value = [](int, std::uint32_t, std::uint32_t c) { return c >= 20 ? 200.0 : 10.0; };
    const std::string tif = dir.file("step.tif");
    ASSERT_TRUE(fixture::writeTiff(tif, recipe));
    CSkyloomDoc* doc = OpenLoaded(tif);
    ASSERT_NE(doc, nullptr);
    CFilterDialog* dlg = ShowFilters(doc);
    ASSERT_NE(dlg, nullptr);
    const int w = doc->m_displayWidth;
    ASSERT_GT(w, 20);
    Preview(dlg, "EdgeDetect");
    ExpectOnlyTheEdgeMarked(doc, w);
}

TEST_F(Filters, ApplyWritesFilesThatOpenAgain) {
    Start();
    CSkyloomDoc* doc = OpenLoaded(WriteMrz("scene.mrz", 40, 30, Step));
    ASSERT_NE(doc, nullptr);
    CFilterDialog* dlg = ShowFilters(doc);
    Preview(dlg, "Guassian");
    // The next file dialog is answered with this path. "1053" then writes the previewed filter to
    // that file.
    ui.answerDialogs({dir.file("smooth.mrz")});
    dlg->findChild<QPushButton*>("1053")->click();
    Flush();
    // On failure, the last message shown is printed to explain why no file was written.
    ASSERT_TRUE(std::filesystem::exists(dir.file("smooth.mrz"))) << (ui.texts().empty() ? "" : ui.lastText());
    CSkyloomDoc* out = OpenLoaded(dir.file("smooth.mrz"));
    ASSERT_NE(out, nullptr);

    fixture::TiffRecipe recipe;
    recipe.cols = 40;
    recipe.rows = 30;
    recipe.bands = 3;
    recipe.photometric = PHOTOMETRIC_RGB;
    const std::string tif = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(tif, recipe));
    CSkyloomDoc* tiffDoc = OpenLoaded(tif);
    ASSERT_NE(tiffDoc, nullptr);
    CFilterDialog* tiffDlg = ShowFilters(tiffDoc);
    // The GeoTIFF's view builds its own dialog, so the first document's dialog must not be
    // returned here.
    ASSERT_NE(tiffDlg, dlg) << "each overview has its own";
    Preview(tiffDlg, "Median");
    ui.answerDialogs({dir.file("median.tif")});
    tiffDlg->findChild<QPushButton*>("1053")->click();
    Flush();
    ASSERT_TRUE(std::filesystem::exists(dir.file("median.tif")));
    EXPECT_NE(OpenLoaded(dir.file("median.tif")), nullptr);
}

TEST_F(Filters, FusionTakesASecondImageOfTheSameSizeAndKeepsThePath) {
    Start();
    const std::string first = WriteMrz("first.mrz", 40, 30, Step);
    // The second image varies by row (y*8) rather than by column, so the fused display must differ
    // from the first image. The small image is 20 wide against 40, so it must be refused.
    const std::string second = WriteMrz("second.mrz", 40, 30, [](int, int y, int) { return y * 8; });
    const std::string small = WriteMrz("small.mrz", 20, 30, Step);
    CSkyloomDoc* doc = OpenLoaded(first);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(State(ID_WAVELET_FUSION).enabled);
    // Step gives 10 at column 5. The byte is kept to prove that the refused fusion leaves the
    // display untouched and that the accepted one changes it.
    const int before = doc->m_ppRgbRows[2][3 * 5];
    ui.answerDialogs({small});
    EXPECT_TRUE(Frame().Commands().Execute(ID_WAVELET_FUSION));
    EXPECT_EQ(ui.lastText(), "The second image must have the display size of the first");
    EXPECT_EQ(doc->m_ppRgbRows[2][3 * 5], before);
    ui.answerDialogs({second});
    EXPECT_TRUE(Frame().Commands().Execute(ID_WAVELET_FUSION));
    Flush();
    const auto texts = ui.texts();
    // Only the last three messages are compared, in order; earlier progress messages may come
    // before them.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
              (std::vector<std::string>{"Starting inverse DWT", "Ready to display (Reconstructed) transformed image!",
                                        "DWT Synthesis Analysis Completed."}));
    EXPECT_NE(doc->m_ppRgbRows[2][3 * 5], before) << "the approximation came from the second image";
    // The display changes but the document's path stays that of the first file.
    EXPECT_EQ(doc->m_strImagePath, first);
}

TEST_F(Filters, BandRatioWritesANdviThatOpens) {
    Start();
    // The band offsets of 40 make the bands differ, and no sample is zero. Bands "4" and "3" read
    // 120+x+y and 80+x+y.
    CSkyloomDoc* doc = OpenLoaded(WriteMrz("bands.mrz", 40, 30, [](int b, int y, int x) { return b * 40 + x + y; }));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(State(ID_BAND_RATIO).enabled);
    ui.answerDialogs({dir.file("ndvi.mrz")});
    // Execute blocks in the modal Band Ratio dialog. This callback, queued first, runs inside that
    // dialog's loop: it picks combo indices 3 and 2, chooses NDVI and presses OK ("1").
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CBandRatio*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->m_comboBand1->setCurrentIndex(3);  // "4"
        dlg->m_comboBand2->setCurrentIndex(2);  // "3"
        dlg->OnOperator(CBandRatio::IDC_NDVI);
        dlg->findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(Frame().Commands().Execute(ID_BAND_RATIO));
    Flush();
    ASSERT_TRUE(std::filesystem::exists(dir.file("ndvi.mrz")));
    // The written ratio file must open as a document of its own.
    EXPECT_NE(app->OpenDocumentFile(dir.file("ndvi.mrz")), nullptr);
    Flush();
}

// A header whose rows the file cannot hold (2,000,000,000 columns in 5,010 bytes) is
// refused when it opens, so Band Ratio and the filters never size a row by it.
TEST_F(Filters, AFileTooShortForItsHeaderIsNotLeftOpenForTheTools) {
    // The claimed size is 1 row x 2,000,000,000 columns x 2 bands = 4,000,000,000 bytes, plus the
    // header, giving 4,000,005,000. The file is the header plus 10 bytes, 5010 in all, so the
    // header takes 5000 bytes.
    Start();
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = 1;
    info->m_cols = 2000000000;
    info->m_bands = 2;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    const std::string path = MakeFile("wide.mrz", std::string(header.data(), header.size()) + std::string(10, '\1'));
    EXPECT_EQ(app->OpenDocumentFile(path), nullptr);
    Flush();
    EXPECT_EQ(ui.lastText(), "Error : Corrupt File / Memory Allocation");
    EXPECT_EQ(ui.messages.back().detail, path + ": the header claims 1 row of 2000000000 columns and 2 bands of "
                                                "1-byte samples (4000005000 bytes with the header); the file holds "
                                                "5010 bytes");
    // With the file refused, no document stays open. Band Ratio is disabled, and running it anyway
    // opens no dialog.
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_FALSE(State(ID_BAND_RATIO).enabled);
    Frame().Commands().Execute(ID_BAND_RATIO);
    EXPECT_TRUE(ui.dialogs.empty());
}

}  // namespace
