// A full-resolution window in the running program: message 0x405 opens it on the
// active document, it reads its window once it has the focus, and a click in it writes
// the status bar and moves the document's click point.
#include "ShellFixture.h"

#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/tests/UiDriver.h"

#include "raster/core/ImageInfo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

using shelltest::Flush;

int Sample(int b, int r, int c) { return (r + 2 * c + b * 80) & 0xFF; }

void WriteMrz(const std::string& path, int cols, int rows) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = rows;
    info->m_cols = cols;
    info->m_bands = 3;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    std::string bytes(header.data(), header.size());
    for (int r = 0; r < rows; ++r)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < cols; ++c) bytes += char(Sample(b, r, c));
    sky::testing::writeFile(path, bytes);
}

class FullResFrame : public shelltest::ShellTest {
protected:
    // A document as the overview leaves it once its header is read.
    CSkyloomDoc* OpenScene() {
        const std::string path = dir.file("scene.mrz");
        WriteMrz(path, 400, 300);
        CSkyloomDoc* doc = app->OpenDocumentFile(path);
        Flush();
        doc->m_display.cols = 400;
        doc->m_display.rows = 300;
        doc->m_display.bands = 3;
        doc->m_state.strFullResTitle = "mrz";
        doc->m_state.ptClick = {200, 150};
        return doc;
    }
};

TEST_F(FullResFrame, MessageOpensAWindowThatReadsAndReadsOut) {
    Start();
    CSkyloomDoc* doc = OpenScene();
    ASSERT_NE(doc, nullptr);
    Frame().PostMessage(0x405, 2, 0);
    Flush();
    CChildFrame* frame = Frame().MDIGetActive();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CSkyloomChild*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Frame().FramesOf(doc).size(), 2u);

    view->OnSetFocus();
    Frame().grab();
    Flush();
    ASSERT_EQ(view->m_bLoaded, 1) << ui.lastText();
    EXPECT_EQ(doc->m_state.bFullResLoaded, 1);
    EXPECT_EQ(doc->m_state.rcFullRes, view->m_window);
    EXPECT_TRUE(view->m_window.PtInRect({200, 150}));

    view->OnLButtonDown(QPoint(3, 4));
    const platform::CPoint expected{view->m_window.left + 3, view->m_window.top + 4};
    EXPECT_EQ(doc->m_state.ptClick, expected);
    // A ".mrz" with map units reads out its image coordinates with two blanks.
    EXPECT_EQ(Frame().PaneText(1).toStdString(),
              "X : " + std::to_string(expected.x) + "  Y : " + std::to_string(expected.y));
    // The numeric values' raw switch is on from the start: the raw values follow.
    const std::string values = Frame().PaneText(2).toStdString();
    EXPECT_EQ(values.rfind("1: ", 0), 0u) << values;
    EXPECT_NE(values.find("  2: "), std::string::npos) << values;
    EXPECT_NE(values.find("  3: "), std::string::npos) << values;

    // Its commands run while it is the active view.
    const auto road = Frame().GetCommandRoute();
    ASSERT_EQ(road.targets().front(), view);
    for (int id : {int(ID_ZOOM_IN), int(ID_CHILD_ZOOM_NORMAL), int(ID_CROP), int(ID_FIT_TO_WINDOW), int(ID_EDIT_COPY),
                   int(ID_FILE_PRINT)})
        EXPECT_EQ(road.HandlerOf(id), view) << id;
    EXPECT_TRUE(Frame().Commands().Execute(ID_ZOOM_IN));
    EXPECT_EQ(view->m_zoom, 2);

    frame->close();
    Flush();
    EXPECT_EQ(doc->m_state.bFullResOpen, 0);
}

TEST_F(FullResFrame, ImageStatisticsStartsPixtallyWithTheImagePath) {
    Start();
    CSkyloomDoc* doc = OpenScene();
    ASSERT_NE(doc, nullptr);
    Frame().PostMessage(0x405, 2, 0);
    Flush();
    ASSERT_NE(dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView()), nullptr);

    EXPECT_TRUE(Frame().Commands().Execute(ID_RUN_STATISTICS));
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Pixtally is not installed"}));

    const std::string marker = dir.file("pixtally.ran");
    sky::testing::writeFile(dir.file("pixtally"), "#!/bin/sh\necho \"$#:$1\" > '" + marker + "'\n");
    std::filesystem::permissions(dir.file("pixtally"), std::filesystem::perms::owner_all);
    EXPECT_TRUE(Frame().Commands().Execute(ID_RUN_STATISTICS));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(sky::testing::readFile(marker)),
                              QString::fromStdString("1:" + doc->m_strImagePath + "\n"), 10000);
    EXPECT_EQ(ui.messages.size(), 1u);
}

// The user's road: open an image, choose its bands, click in the overview, ask for a
// full-resolution window, click in that window.
TEST_F(FullResFrame, FromTheOverviewToAFullResolutionWindowAndBack) {
    Start();
    Frame().resize(1000, 800);
    const std::string path = dir.file("road.mrz");
    WriteMrz(path, 1500, 1200);
    CSkyloomDoc* doc = app->OpenDocumentFile(path);
    Flush();
    ASSERT_NE(doc, nullptr);
    CLoadToolDlg* tool = doc->m_pLoadTool.get();
    ASSERT_TRUE(tool && tool->isVisible());
    overview_test::Click(tool->findChild<QPushButton*>("1030"));
    Flush();
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
    auto* overview = dynamic_cast<CSkyloomView*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(overview, nullptr);
    overview->OnLButtonDown(0, QPoint(150, 120));
    const platform::CPoint click = doc->m_state.ptClick;
    ASSERT_GT(click.x, 0);

    ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES));
    Flush();
    auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    view->OnSetFocus();
    Frame().grab();
    Flush();
    ASSERT_EQ(view->m_bLoaded, 1) << ui.lastText();
    EXPECT_EQ(view->windowTitle(), "mrz");
    ASSERT_TRUE(view->m_window.PtInRect(click));
    // The marker stands on the clicked pixel, which shows the bands' samples.
    const platform::CPoint at{click.x - view->m_window.left, click.y - view->m_window.top};
    EXPECT_EQ(view->m_marker, at);
    const QRgb p = view->m_pMemDC.pixel(at.x, at.y);
    EXPECT_EQ(qRed(p), Sample(0, click.y, click.x));
    EXPECT_EQ(qGreen(p), Sample(1, click.y, click.x));
    EXPECT_EQ(qBlue(p), Sample(2, click.y, click.x));

    // A click in the full-resolution window moves the overview's marker too.
    const platform::CPoint before = doc->m_state.ptMarker;
    view->OnLButtonDown(QPoint(at.x + 40, at.y + 30));
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{click.x + 40, click.y + 30}));
    EXPECT_NE(doc->m_state.ptMarker, before);
}

// A message box runs the event loop while it is up, and the window may be painted then:
// the read that put it up is still going on and is not started again, so a file the
// window cannot read is refused once; the window, with nothing to show, then closes.
TEST_F(FullResFrame, AReadThatFailsSaysSoOnceThoughTheWindowIsPaintedMeanwhileAndTheWindowCloses) {
    Start();
    CSkyloomDoc* doc = OpenScene();
    ASSERT_NE(doc, nullptr);
    fixture::TiffRecipe separate;
    separate.cols = 400;
    separate.rows = 300;
    separate.bands = 3;
    separate.planar = PLANARCONFIG_SEPARATE;
    separate.tiled = true;
    const std::string path = dir.file("separate.tif");
    ASSERT_TRUE(fixture::writeTiff(path, separate));
    doc->m_state.strPath = path;
    doc->m_state.strFullResTitle = "tif";
    Frame().PostMessage(0x405, 2, 0);
    Flush();
    auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);

    int shown = 0;
    ui.whileShown = [&](const platform::MessageRequest&) {
        if (shown++ > 0) return;
        view->viewport()->repaint();
        Flush();
    };
    view->OnSetFocus();
    Frame().grab();
    Flush();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"NotImplemented"});
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].detail, path + ": its tiles hold one plane a band; full-resolution windows read tiles "
                                            "that hold the samples of a pixel together");
    // No empty window is left behind: the overview's frame alone stays, and the
    // document's full-resolution state is that of no window.
    ASSERT_EQ(Frame().FramesOf(doc).size(), 1u);
    EXPECT_EQ(doc->m_state.bFullResOpen, 0);
    EXPECT_EQ(doc->m_pFullResView, nullptr);
    Frame().grab();
    Flush();
    EXPECT_EQ(ui.texts().size(), 1u);
}

// The overview's marker is first placed at the middle of the view, which a picture
// smaller than the view does not reach: View Full Res AOI still opens on the clicked
// pixel (0, 0 until the first click), and reads the picture.
TEST_F(FullResFrame, ViewFullResOnAPictureSmallerThanTheView) {
    Start();
    Frame().resize(1000, 800);
    fixture::TiffRecipe small;
    small.cols = 37;
    small.rows = 19;
    small.bands = 3;
    const std::string path = dir.file("small.tif");
    ASSERT_TRUE(fixture::writeTiff(path, small));
    CSkyloomDoc* doc = app->OpenDocumentFile(path);
    Flush();
    ASSERT_TRUE(doc && doc->m_pLoadTool);
    overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
    Flush();
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
    ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES_AOI));
    Flush();
    ASSERT_EQ(Frame().FramesOf(doc).size(), 2u);
    auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    view->OnSetFocus();
    Frame().grab();
    Flush();
    ASSERT_EQ(view->m_bLoaded, 1) << ui.lastText();
    EXPECT_EQ(view->m_window, (platform::CRect{0, 0, 37, 19}));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

}  // namespace
