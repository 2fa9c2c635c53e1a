#pragma once
// The full-resolution view: the view of the second document template. Each one shows
// a square area of the document's image at one view pixel per image pixel, centred on
// the document's click point. It reads that area straight from the image file with
// readers of its own, keeps its own rows, band ranges and bitmap, and records the
// area it shows in the document.
#include "AoiTracker.h"
#include "DisplayRender.h"

#include "platform/core/Geometry.h"
#include "platform/core/MessageWindow.h"
#include "platform/gui/ScrollView.h"
#include "raster/core/FullResReaders.h"
#include "raster/core/FullResWindow.h"
#include "raster/core/Utilities.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/HistoWorking.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <optional>
#include <string>

class CBrightContrast;
class CFilterDialog;
class CMainFrame;
class QPrinter;
namespace fullres {
struct DisplayBands;
}

class CSkyloomChild : public platform::CScrollView, public platform::IMessageWindow {
    Q_OBJECT
public:
    CSkyloomChild();
    ~CSkyloomChild() override;

    // The view's document, always a CSkyloomDoc (null before the view joins one).
    CSkyloomDoc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnUpdate(platform::CView* sender, long hint) override;
    void OnDraw(QPainter& dc) override;
    // The view leaves its document: the counts and flags of the document follow.
    void OnDestroy() override;
    void OnSetFocus();
    void OnKillFocus();

    // Window, buffers and ranges.
    int LoadWindow();
    void ComputeWindow();
    bool AllocateBuffers();
    bool FreeBuffers();
    int CopyDisplayRows();
    void UpdateBandRange(double value, int band);
    void UpdateRgbBandRange(double red, double green, double blue);

    // Readers: 1 when the window was read and the bitmap built, -1 when refused.
    int ReadGeoTiff();
    int ReadTiledGeoTiff();
    int ReadBmp();
    int ReadJpeg();
    int ReadMrz8();
    int ReadMrz16();
    int ReadMrzFloat();
    int ReadMrzThematic();
    // The product-CD imagery readers, by the caption.
    int ReadProduct();

    // Drawing, mouse and read-out.
    int BuildDisplay();
    bool ScaleValuesToDisplay();
    void DrawImage(QPainter& dc);
    void UpdateMarker();
    int ShowNumericValues();
    void OnLButtonDown(QPoint devicePoint);
    void OnMouseMove(QPoint devicePoint);
    void OnKeyDown(int key);
    void OnContextMenu(QPoint globalPoint);

    // Commands.
    void OnFitToWindow();
    void OnNumericValues();
    void OnColorTools();
    void OnDataProfile();
    // With the overview's image loaded the overview shows its filter dialog; else a new
    // dialog of this window filters its own rows.
    void OnFilters();
    // The rows as they stand (after a filter preview) into the bitmap.
    void ShowFilteredRows();
    CFilterDialog* FilterDialog() const { return m_pFilterDlg.get(); }
    long OnVectorRedraw();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomNormal();
    void Zoom(bool zoomIn);
    void OnCrop();
    void OnRegionStatistics();
    void OnImageCoords();
    void OnGeocodedCoords();
    void OnRunStatistics();
    void OnFileSaveAs();
    void OnChangeBands();
    void OnEditCopy();
    void OnBrightContrast();
    // The brightness and contrast dialog's values; they stay in this view.
    long OnBrightContrastChanged();
    void OnCreateLut();
    void OnStretch(int mode);
    void OnStretchCustom();
    void OnLoadLut();
    void OnSaveLut();
    int PrepareStretch();
    // Window messages of the stretch engine and its sheet.
    long ApplyStretch();
    long OnHistoApply();
    long OnStretchDone();
    long OnHistoClosed();
    // The program's own messages: sent ones run at once, posted ones from the event loop.
    long SendMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) override;
    void PostMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) override;
    void Invalidate() override { platform::CScrollView::Invalidate(); }

    // Printing: the standard print dialog, then the print itself.
    bool OnPreparePrinting(QPrinter& printer);
    void OnPrint(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void PrintImage(QPainter& dc);

    // Members, in the order the class keeps them.
    CHistoWorking m_histoWorking;
    std::unique_ptr<CBrightContrast> m_pBrightContrast;
    platform::CRect m_aoiRect{10, 10, 50, 50};
    CAoiTracker m_tracker;
    int m_markerHalfSize = 10;
    int m_contrast = 100;
    int m_brightness = 127;
    bool m_bHasFocus = false;
    CMainFrame* m_pMainWnd = nullptr;
    QSize m_printSize, m_printerDpi, m_screenDpi;
    double m_bandMin[fullres::kMaxBands];
    double m_bandMax[fullres::kMaxBands];
    RowTable<std::uint8_t> m_ppRgbRows;
    RowTable<float> m_ppFloatRows;
    RowTable<std::uint8_t> m_ppStretchedRows;
    // The raw rows' samples exactly, for the read-outs of 32-bit integer files (a
    // float rounds them), four bytes each as raster::ExactWord keeps them; empty for
    // every other file.
    RowTable<std::uint32_t> m_ppExactRows;
    bool m_bStretchActive = false;
    platform::CRect m_zoomRect;
    int m_zoom = 1;
    platform::CPoint m_zoomCentre;
    CUtilities m_utilities;
    platform::CPoint m_marker{250, 250};
    platform::CRect m_viewRect{0, 0, 500, 500};
    int m_bLoaded = 0;
    platform::CPoint m_centre;
    platform::CRect m_window;
    int m_size = 500;
    QImage m_pMemDC;  // the view's bitmap, m_size x m_size
    CSkyloomDoc* m_pDoc = nullptr;
    std::unique_ptr<CFilterDialog> m_pFilterDlg;

    // The raw rows hold the displayed bands' values (GeoTIFF, product and float
    // ".mrz" windows), and the display bytes are derived from them (all but the float
    // ".mrz" window, whose reader computes its own).
    bool m_bValueRows = false;
    bool m_bScaleValues = false;
    raster::ShownSamples m_shown;  // the samples of the window's file that the scaling takes
    std::optional<raster::SampleKind> m_kind;  // sample format of a GeoTIFF window's file
    // A read failed: paints wait for a new request instead of reading (and showing
    // the reader's message) again at every paint.
    bool m_bReadFailed = false;
    bool m_bReadPending = false;
    // Reads the window again as soon as the current event is handled.
    void QueueRead();
    // A read that failed leaves nothing to show: the window's frame closes.
    void CloseEmptyWindow();
    // The window a read at the current client size takes around the click point.
    fullres::WindowGeometry WindowForClient(const CSkyloomDoc& doc) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A window grown (maximized) beyond the area read reads the area it now shows.
    void resizeEvent(QResizeEvent* event) override;

private:
    using CoreReader = int (*)(const fullres::Source&, fullres::Target&);
    void MapCommands();
    int RunReader(CoreReader read);
    fullres::Source SourceFromDocument() const;
    fullres::ViewPlacement Placement() const;
    QPoint ToLogical(QPoint device) const;
    QPoint ToDevice(QPoint logical) const;
    void DrawMarker(QPainter& dc, platform::CPoint at, int m);
    void InvalidateMarkerBox(platform::CPoint at, int m);
    bool BufferHolds(platform::CPoint q) const;
    sky::display::SampleForm SampleFormOf() const;
    void TakeBandRanges(const fullres::DisplayBands& bands);
    // The raw value the read-outs show for channel c at buffer position (x, y).
    double ReadoutValue(int x, int y, int c) const;
    void Progress(int upper, int pos);
    void StatusText(int pane, const std::string& text);
    bool IsPrinting(const QPainter& dc) const;
};
