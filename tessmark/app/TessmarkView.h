#pragma once
// The image view of the rectification program: one whole image, reduced by its
// sampling steps, rendered through the look-up tables, brightness and contrast with
// the vector layers drawn in; the cross marker and the numbered GCPs over it. The
// user picks GCPs here with the mouse (click or drag) or the arrow keys; a pick in
// the master predicts the matching point in the uncorrected image once the fit
// stands. The view also carries GCP Collection, Accept, Rectify, Register, the band
// combination and Load Gcp Data.
#include "platform/core/Geometry.h"
#include "platform/core/MessageWindow.h"
#include "platform/gui/ScrollView.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CTessmarkApp;
class CTessmarkDoc;

namespace tessmark {
class CHistoWorking;
class IImageFile;
struct StretchDocState;
struct TessmarkState;
}

class CTessmarkView : public platform::CScrollView, public platform::IMessageWindow {
    Q_OBJECT
public:
    explicit CTessmarkView(CTessmarkApp& app);
    ~CTessmarkView() override;

    CTessmarkDoc* GetDocument() const;
    tessmark::IImageFile* Image() const;

    void OnInitialUpdate() override;
    void OnDestroy() override;
    void OnUpdate(platform::CView* sender, long hint) override;
    void OnDraw(QPainter& dc) override;

    // Renders the document's display into the bitmap, layers included.
    void BuildDisplay();
    // Moves the marker to the last pick (or the predicted uncorrected point) and
    // repaints.
    void DrawGcpMarker();

    // Picking, in window coordinates.
    void OnLButtonDown(QPoint p);
    void OnMouseMove(QPoint p);
    void OnLButtonUp();
    void OnKeyDown(int key);

    // Commands.
    void OnCollectGcps();
    void OnAcceptGcp();
    void OnCursorColour();
    void OnRectify();
    void OnRegister();
    void OnChooseBands();
    // The image has bands to choose from (".z9", ".mrz", GeoTIFF).
    bool HasBandChoice() const;
    void OnLoadGcpData();
    // Message 0x44E of the vector properties window: hint 1101 to every view of the
    // document. Answers 0.
    long OnVectorRedraw(std::intptr_t wParam, std::intptr_t lParam);
    // Message 0x43F of the brightness and contrast window: its two slider values.
    void OnBrightContrast(int brightnessValue, int contrastValue);

    // Save As, look-up tables, stretches and the mosaic (TessmarkViewTools.cpp).
    void OnFileSaveAs();
    void OnMountLut();
    void OnUnmountLut();
    void OnCreateLut();
    // 0: the stretch sheet (32846); else a fixed mode.
    void OnStretch(int mode);
    void OnMosaic();
    void OnDeleteLine();
    void OnCompleteMosaic();
    void OnDeselectMosaic();
    void OnPreRegistration();
    // The registration preview over the master's display.
    void BuildRegistrationPreview();
    // The stretch sheet's messages.
    long SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void Invalidate() override { platform::CScrollView::Invalidate(); }

    const QImage& Bitmap() const { return m_bitmap; }
    QPoint Marker() const { return m_marker; }

    float m_brightness = 0.0f;
    float m_contrast = 1.0f;
    QColor m_cursorColour{0, 255, 0};
    bool m_buttonDown = false;
    bool m_initialized = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MapCommands();
    tessmark::TessmarkState& State() const;
    bool InsideDisplay(QPoint p) const;
    // Stores a full-resolution pick of this view's role into the current GCP.
    void PickAt(platform::CPoint full, bool fillColumnRow);
    void PredictUncorrected(platform::CPoint reference);
    void SetPairFlag();
    void FinishAccepted();
    void DrawLayers(QPainter& dc);
    void DrawOverlays(QPainter& dc) const;
    void Print(bool preview);

    void MapToolCommands();
    bool PrepareStretch();
    void PaintStretched();
    // The pixel shown: the registration preview while it stands, else the image.
    std::array<std::uint8_t, 3> DisplayPixel(int row, int col) const;
    void DrawMosaic(QPainter& dc) const;

    CTessmarkApp& m_app;
    QImage m_bitmap;
    std::unique_ptr<tessmark::CHistoWorking> m_histo;
    std::unique_ptr<tessmark::StretchDocState> m_stretchState;
    bool m_stretchActive = false;
    std::vector<const std::uint8_t*> m_srcRows;
    std::vector<std::uint8_t*> m_dstRows;
    std::vector<std::vector<std::uint8_t>> m_preview;  // a raw master's preview
    bool m_previewShown = false;
    QPoint m_marker;
    QPoint m_prevMarker;
};
