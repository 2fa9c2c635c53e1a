#pragma once
// The overview window: the second window of every document, showing the image
// object's overview (a full-resolution window of the file around the last pick),
// magnified 2, 4 or 8 times around a centre on request. The user picks GCPs and
// mosaic vertices here at full resolution, and stretches, passes through the look-up
// tables and brightens this window independently of the image view.
#include "platform/core/MessageWindow.h"
#include "platform/gui/ScrollView.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/OverviewGeometry.h"
#include "tessmark/core/TessmarkStretch.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <memory>

class CBrightContrast;
class CTessmarkApp;
class CTessmarkDoc;
class CTessmarkView;

class CImgOverview : public platform::CScrollView, public platform::IMessageWindow {
public:
    explicit CImgOverview(CTessmarkApp& app);
    ~CImgOverview() override;

    CTessmarkDoc* GetDocument() const;
    tessmark::IImageFile* Image() const;

    void OnInitialUpdate() override;
    void OnDestroy() override;
    void OnUpdate(platform::CView* sender, long hint) override;
    void OnDraw(QPainter& dc) override;

    // Renders the overview (or the mosaic preview over it) into the bitmap.
    void BuildOverview();
    // The marker to the last pick (or the predicted uncorrected point); repaint.
    void DrawMarker();
    // The mosaic preview over the master's overview, from the uncorrected image.
    void PaintMosaicPreview();
    // Pre Registration (32822) and hint 1103.
    void PreRegistration();

    // Picking, in window coordinates.
    void OnLButtonDown(QPoint p);
    void OnMouseMove(QPoint p);
    void OnLButtonUp();
    void OnRButtonDown();
    void OnKeyDown(int key);

    // Commands.
    void OnZoom(int factor);  // 1: Normal
    void OnCursorColour();
    void OnBrightContrastCommand();
    void OnLoadFullRes();
    void OnCollectGcps();
    void OnAcceptGcp();
    void OnMosaic();
    void OnMountLut();
    void OnStretch(int mode);  // 0: the custom sheet
    // Message 0x43F: the dialog's two slider values.
    void OnBrightContrast(int brightnessValue, int contrastValue);

    // IMessageWindow: the sheet's and the dialog's messages.
    long SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void Invalidate() override { platform::CScrollView::Invalidate(); }

    const QImage& Bitmap() const { return m_bitmap; }
    QPoint Marker() const { return m_marker; }

    std::unique_ptr<CBrightContrast> m_pBrightContrast;
    float m_brightness = 0.0f;
    float m_contrast = 1.0f;
    tessmark::OverviewZoom m_zoom;
    QPoint m_prevMarker;
    QPoint m_marker;
    std::unique_ptr<tessmark::CHistoWorking> m_pHisto;
    tessmark::StretchDocState m_stretchState;
    bool m_stretchActive = false;
    bool m_buttonDown = false;
    QColor m_cursorColour{255, 0, 0};

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void MapCommands();
    tessmark::TessmarkState& State() const;
    // The rows the overview shows: the preview while one stands, else the overview.
    std::array<std::uint8_t, 3> SourcePixel(int row, int col) const;
    bool PreviewShown() const;
    void DrawOverlays(QPainter& dc) const;
    void DrawLayers(QPainter& dc);
    QPoint ToWindow(platform::CPoint image) const;
    // A pick at a full-resolution point: the GCP being picked, the status bar, the
    // GCP information window and the cross of every window of the document.
    void PickAt(platform::CPoint full, bool predict);
    // The point the cross shows: the last pick, or the predicted uncorrected point.
    platform::CPoint ShownPoint() const;
    bool PrepareStretch();
    void OpenStretchSheet();
    void PaintStretched();
    // The image view of this document (any image view when it has none).
    CTessmarkView* ImageView() const;

    CTessmarkApp& m_app;
    QImage m_bitmap;
    tessmark::ByteRows m_preview;   // a raw-format master's preview canvas
    std::vector<const std::uint8_t*> m_srcRows;
    std::vector<std::uint8_t*> m_dstRows;
};
