#pragma once
// The frame of an overview window: the overview and tool bar 146, whose drop-down
// button shows the zoom menu. Closing it closes only the overview; the document's
// other windows stay.
#include "platform/core/CommandTarget.h"

#include <QMdiSubWindow>
#include <QPointer>

class CImgOverview;
class CTessmarkApp;
class CTessmarkDoc;
class QMainWindow;
class QToolBar;

class CViewChildFrm : public QMdiSubWindow, public platform::CCmdTarget {
public:
    // Takes the view; the view joins the document.
    CViewChildFrm(CTessmarkDoc* doc, CImgOverview* view);
    ~CViewChildFrm() override;

    bool OnCreate();
    CImgOverview* GetActiveView() const { return m_view; }
    CTessmarkDoc* GetActiveDocument() const { return m_doc; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    void DestroyView();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CTessmarkDoc* m_doc;
    QPointer<CImgOverview> m_view;
    QMainWindow* m_inner = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    bool m_closing = false;
};

// The overview hooks of the program: 0x406 opens an overview window on a document,
// 32847 shows an image view's brightness and contrast dialog.
void InstallOverviewHooks(CTessmarkApp& app);
// Closes the overview windows of a document that closes.
void CloseOverviews(CTessmarkApp& app, CTessmarkDoc* doc);
