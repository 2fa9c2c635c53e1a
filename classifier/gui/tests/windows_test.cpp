/*
 * Checks two classifier windows through what their owners use. The progress dialog is driven only
 * through platform::IProgress, as a classification drives it. The preview dialog is fed by writing
 * its public position, size, bitmap and mark fields before calling Place and CopyBitmap, and is
 * then inspected through Shown() and a grab of what it paints.
 */
#include "classifier/gui/PreviewDlg.h"
#include "classifier/gui/ProgressBarDlg.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ProgressBarWindow, HiddenUntilShownThenFollowsItsOwner) {
    CProgressBarDlg dlg;
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Progress Bar");
    // The bar is looked up by its object name and must be the very widget Bar() returns.
    QProgressBar* bar = dlg.findChild<QProgressBar*>("1002");
    ASSERT_EQ(bar, dlg.Bar());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    // Binding a reference to the interface makes every call below go through IProgress rather than
    // the dialog's own methods.
    platform::IProgress& progress = dlg;  // what a classification drives
    progress.SetCaption("Writting Minimum Distance Classification Output");
    progress.Show();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Writting Minimum Distance Classification Output");
    for (int pos : {0, 33, 66, 99}) {
        progress.SetPos(pos);
        EXPECT_EQ(bar->value(), pos);
    }
    progress.SetPos(150);  // beyond the range: the bar stays full
    EXPECT_EQ(bar->value(), 100);
    progress.Hide();
    EXPECT_FALSE(dlg.isVisible());
}

TEST(PreviewWindow, ConstructionForgetsThePreviewSource) {
    // The path is set before construction, so the check below proves that the constructor itself
    // empties it.
    g_previewSourcePath = "/data/classes.tif";
    CPreviewDlg dlg;
    EXPECT_EQ(g_previewSourcePath, "");
    EXPECT_EQ(dlg.windowTitle(), "Classification Preview");
    EXPECT_FALSE(dlg.m_pointMarked);
    EXPECT_EQ(dlg.m_width, 300);
    EXPECT_EQ(dlg.m_height, 300);
}

TEST(PreviewWindow, ShowsWhatItsOwnersCopyIntoIt) {
    CPreviewDlg dlg;
    dlg.m_left = 10;
    dlg.m_top = 20;
    dlg.m_width = 40;
    dlg.m_height = 30;
    dlg.Place();
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(40, 30));

    dlg.m_bitmap = QImage(40, 30, QImage::Format_RGB32);
    dlg.m_bitmap.fill(QColor(0, 128, 0));
    dlg.m_bitmap.setPixel(0, 0, qRgb(255, 0, 0));
    dlg.CopyBitmap();
    EXPECT_EQ(dlg.Shown().pixel(0, 0), qRgb(255, 0, 0));
    // A zoomed part stretched over the window.
    dlg.CopyBitmap(QRect(0, 0, 10, 10));
    EXPECT_EQ(dlg.Shown().size(), QSize(40, 30));
    // The 10 x 10 source is stretched to 40 x 30, four times across and three times down. Window
    // pixel (3, 2) maps back to source (0, 0), the red one, and (39, 29) maps to (9, 9), which is
    // still green.
    EXPECT_EQ(dlg.Shown().pixel(3, 2), qRgb(255, 0, 0));
    EXPECT_EQ(dlg.Shown().pixel(39, 29), qRgb(0, 128, 0));

    dlg.m_pointMarked = true;
    dlg.m_markX = 20;
    dlg.m_markY = 15;
    const QImage grabbed = dlg.grab().toImage();
    // At the mark the test only requires a change from the background, so the mark's colour is
    // left open; (35, 5) lies away from the mark and stays green.
    EXPECT_NE(grabbed.pixel(20, 15), qRgb(0, 128, 0));  // the mark
    EXPECT_EQ(grabbed.pixel(35, 5), qRgb(0, 128, 0));

    // Enter leaves the window open.
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
}

}  // namespace
