// A full-resolution window in the running program: message 0x405 opens it on the
// active document, it reads its window once it has the focus, and a click in it writes
// the status bar and moves the document's click point.
#include "ShellFixture.h"

#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"

#include "raster/core/ImageInfo.h"

namespace {

using shelltest::Flush;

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
            for (int c = 0; c < cols; ++c) bytes += char((r + c + b * 80) & 0xFF);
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
    EXPECT_EQ(Frame().PaneText(2).toStdString(), "Channel R: G: B: ");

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

}  // namespace
