// A whole session as a user runs it through the keys: open a master (Ctrl+I) and an
// uncorrected image (Ctrl+U), collect four GCPs (Ctrl+G), read the errors and the RMS,
// save and load them again, rectify (Ctrl+Shift+T). With TESSMARK_SHOTS naming a
// folder the windows are saved there as pictures.
#include "tessmark/app/tests/TessmarkFixture.h"

#include "platform/gui/GridControl.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <filesystem>

using namespace tmtest;

namespace {

class Session : public TessmarkTest {
protected:
    void Keys(const char* keys) {
        for (QShortcut* s : Frame().Commands().Accelerators())
            if (s->key() == QKeySequence(keys)) {
                emit s->activated();
                Flush();
                return;
            }
        ADD_FAILURE() << keys;
    }
    void Shot(QWidget& w, const char* name) {
        if (const char* folder = std::getenv("TESSMARK_SHOTS")) w.grab().save(QString("%1/%2.png").arg(folder, name));
    }
    void Click(CTessmarkDoc* doc, QPoint at) {
        Frame().ActivateFrame(FrameOf(doc));
        QWidget* surface = ViewOf(doc)->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, at);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    }
};

TEST_F(Session, CollectSaveLoadRectify) {
    Frame().resize(1280, 800);
    const std::string masterPath = Tiff("master.tif", 120, 160);
    const std::string uncPath = Tiff("unc.tif", 120, 160);
    ui.answerDialogs({masterPath});
    Keys("Ctrl+I");
    ui.answerDialogs({uncPath});
    Keys("Ctrl+U");
    CTessmarkDoc* master = DocOf(masterPath);
    CTessmarkDoc* unc = DocOf(uncPath);
    ASSERT_TRUE(master && unc);
    Keys("Ctrl+G");
    CPointInfoDlg& dlg = app->PointInfoDlg();
    ASSERT_TRUE(dlg.IsShown());
    const QPoint points[] = {{20, 20}, {130, 25}, {30, 100}, {140, 110}};
    for (QPoint p : points) {
        Click(master, p);
        // After three GCPs the uncorrected point is predicted; the user corrects it.
        Click(unc, p + QPoint(4, 2) + (p.x() > 100 ? QPoint(1, 0) : QPoint()));
        dlg.Button(CPointInfoDlg::IDC_ACCEPT)->click();
        Flush();
    }
    ASSERT_EQ(State().gcpList.size(), 4u);
    EXPECT_EQ(dlg.Grid().rows(), 5);
    EXPECT_FALSE(dlg.Edit(CPointInfoDlg::IDC_RMS)->text().isEmpty());
    EXPECT_FALSE(dlg.Grid().textMatrix(4, 5).empty());
    Click(master, {60, 60});
    Frame().MdiArea()->tileSubWindows();
    Flush();
    Shot(Frame(), "tessmark-session");
    Shot(dlg, "tessmark-gcp-information");

    const std::string gcp = dir.file("four.gcp");
    ui.answerDialogs({gcp});
    Run(ID_SAVE_GCP_DATA);
    EXPECT_TRUE(std::filesystem::exists(gcp));
    EXPECT_TRUE(std::filesystem::exists(dir.file("four.txt")));
    State().gcpList.clear();
    ui.answerDialogs({gcp});
    Keys("Ctrl+L");
    EXPECT_EQ(State().gcpList.size(), 4u);

    const std::string out = dir.file("rectified.tif");
    ui.answerDialogs({out});
    Keys("Ctrl+Shift+T");
    EXPECT_TRUE(std::filesystem::exists(out)) << ui.lastText();
}

}  // namespace
