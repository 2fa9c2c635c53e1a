#pragma once
// The frame of an image window: the view and tool bar 161 docked at the bottom. A
// new frame opens at the top, beside the uncorrected image's place when it holds the
// master.
#include "platform/core/CommandTarget.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <optional>

class CTessmarkDoc;
class CTessmarkView;
class QMainWindow;
class QToolBar;

class CChildFrame : public QMdiSubWindow, public platform::CCmdTarget {
    Q_OBJECT
public:
    // Takes the view; the view joins the document.
    CChildFrame(CTessmarkDoc* doc, CTessmarkView* view);
    ~CChildFrame() override;

    bool OnCreate();
    CTessmarkView* GetActiveView() const { return m_view; }
    CTessmarkDoc* GetActiveDocument() const { return m_doc; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    // Left edge of a new frame: beside the uncorrected image for a pending master, at
    // 0 for a pending uncorrected image, else the given default.
    static int PlacedLeft(bool pendingCorrected, bool pendingUncorrected, int mainViewWidth, int fallback);
    // Shrinks the frame onto the view's display; a frame not yet shown does so once it
    // is laid out, since only then does the view know its size.
    void FitToView(QSize display);

    void OnUpdateFrameTitle();
    void DestroyView();
    bool IsClosing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CTessmarkDoc* m_doc;
    QPointer<CTessmarkView> m_view;
    QMainWindow* m_inner = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    bool m_closing = false;
    std::optional<QSize> m_pendingFit;
};
