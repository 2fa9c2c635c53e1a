#pragma once
// The overview view: the view of the first document template, one per document
// window. It reads the opened file's header, asks for the bands through the Load
// Tool, loads them through its format handler, renders the display rows into its
// memory bitmap and shows it zoomed and scrolled with the marker and the area of
// interest. It also writes the status-bar read-out and runs Save As.
#include "platform/core/MessageWindow.h"
#include "platform/gui/ScrollView.h"
#include "raster/core/Utilities.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/app/AoiTracker.h"
#include "skyloom/app/DisplayRender.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/HistoWorking.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <string>

class CBrightContrast;
class CChartDlg;
class CColorRamp;
class CPsudoColorDlg;
class CClassSignature;
class CFilterDialog;
class CInfoDialog;
class QPrinter;

class CSkyloomView : public platform::CScrollView, public IDisplayWindow, public platform::IMessageWindow {
    Q_OBJECT
public:
    // Mouse flag of a left-button click (as the click handler receives it).
    static constexpr unsigned MK_LBUTTON = 0x0001;

    CSkyloomView();
    ~CSkyloomView() override;

    // The view's document, always a CSkyloomDoc (null before the view joins one).
    CSkyloomDoc* GetDocument() const;
    // The width of the view's window sizes the display.
    int DisplayWindowWidth() const override;

    // The current extension of the image, kept as the view's (never shown) window text.
    const std::string& GetWindowText() const { return m_windowText; }
    void SetWindowText(const std::string& text) { m_windowText = text; }

    // ---- Opening and load dispatch
    void OnInitialUpdate() override;
    // 1 when the file's header was read (or the product was converted or chosen for
    // display), 0 when the file was refused with a message.
    int OpenImage();
    // The initial update refused the file: the application closes the document.
    bool OpenRefused() const { return m_openRefused; }
    // How a document shows its file after a writer replaced it: the display as it was
    // (a crop keeps the samples, and the stretch shown is made again), or, when the
    // writer burnt this document's display into the file, the file as saved.
    enum class AfterWrite { KeepDisplay, ShowAsSaved };
    // After a writer replaced the open file: its header is read again and a loaded
    // image loaded again, so the views show the file as it now is.
    void ReopenImage(AfterWrite after = AfterWrite::KeepDisplay);
    // The program's answer to platform::fileWritten: every document that shows the
    // file written shows it as it now is; `displayFrom` shows it as saved.
    static void ShowWrittenFile(const std::string& written, const platform::CDocument* displayFrom);
    // 1 loaded, 0 not loaded.
    int LoadImage();
    long OnLoadChosenBands(unsigned long wParam = 0, long lParam = 0);

    // ---- Rendering and drawing
    // 0 built, -1 not built.
    int BuildDisplay();
    // Whether this view's document window is the main window's active one (or has none).
    bool IsActiveDocumentWindow() const;
    // Makes this view's document window the active one, so a tool's change shows.
    void BringDocumentWindowForward();
    bool ScaleValuesToDisplay();
    void OnDraw(QPainter& dc) override;
    // 0 drawn, -1 nothing loaded.
    int DrawImage(QPainter& dc);
    void DrawLayersOver(QPainter& dc);
    void PrintImage(QPainter& dc);
    void OnNaturalColor();
    // Printing: the standard print dialog, a print of the whole display on one page
    // (marker, layers and area of interest over it) and the print preview.
    bool OnPreparePrinting(QPrinter& printer);
    void OnPrint(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

    // ---- Update hints and messages
    void OnUpdate(platform::CView* sender, long hint) override;
    long OnVectorRedraw(unsigned long wParam, long lParam);
    // The program's own messages: sent ones run at once, posted ones from the event loop.
    long SendMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) override;
    void PostMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) override;
    void Invalidate() override { platform::CScrollView::Invalidate(); }

    // ---- Display commands
    void OnCursorColor();
    void OnChangeBands();
    bool PrepareStretch();
    bool PrepareLutSheet();
    void OnCreateLut();
    void OnLoadLut();
    void OnSaveLut();
    void OnStretch(int mode);
    void OnStretchCustom();
    // The raw values, cut to bytes, as the shown image (stretch mode 10108).
    void OnStretchRawValues();
    void OnBrightContrast();
    void OnHeaderDump();
    long OnStretchDone(unsigned long wParam = 0, long lParam = 0);
    long OnHistoApply(unsigned long wParam = 0, long lParam = 0);
    long OnStretchOptions(unsigned long wParam = 0, long lParam = 0);
    long OnHistoClosed(unsigned long wParam = 0, long lParam = 0);
    long OnBrightContrastChanged(unsigned long wParam = 0, long lParam = 0);
    // The Numeric Values window around the marker: 0 filled, -1 nothing loaded.
    int ShowNumericValues();
    void OnNumericValues();

    // ---- Tool commands
    void OnEditCopy();
    void OnFitToWindow();
    void OnCrop();
    void CropToAoi();
    void OnProcessTqmData();
    void OnRunStatistics();
    void OnImageCoords();
    void OnGeocodedCoords();
    void OnDataProfile();
    // The pseudo-colour table (8 bits, one band shown) or the colour ramp (more bits)
    // of a GeoTIFF.
    void OnColorTools();
    // The profiler at the clicked pixel: -1 nothing loaded.
    int RefreshDepthProfile();

    // ---- Mouse, keys, zoom, full-resolution windows (points in device coordinates)
    void OnLButtonDown(unsigned flags, QPoint point);
    void UpdateMarker();
    void OnMouseMove(unsigned flags, QPoint point);
    void OnKeyDown(int key);
    void OnViewFullRes();
    void OnViewFullResAoi();
    void OnRefreshFullRes();
    void Zoom(bool zoomIn);
    void OnZoomIn();
    void OnZoomOut(int id);
    void OnZoomNormal();

    // ---- Saving
    void OnFileSaveAs();
    void OnBurnLut();

    // ---- Products, legend and class signatures (SkyloomViewProducts.cpp)
    // The weather-satellite loader on the open "avh" scene: 0 shows it, 1 converts it
    // and opens the GeoTIFF as the Yes road of opening does.
    void OnNoaaLoad(int mode);
    // The product import into the display rows, then the display is built.
    void OnImportProduct();
    // The product import to a new ".mrz" file.
    void OnImportToMrz();
    void OnRegionStatistics();
    // Region statistics of a rectangle of image pixels (right and bottom exclusive).
    void MeasureRegion(const platform::CRect& imageRect);
    void OnShowLegend();
    void OnAddClassFromAoi();
    void OnClassifySignatures();
    // ---- Filters, wavelet fusion and band ratios (SkyloomViewFilters.cpp)
    // The view's FILTERS dialog, made on first use.
    void OnFilters();
    // The display fused with a second ".mrz" image of the same display size.
    void OnWaveletFusion();
    void OnBandRatio();
    // The display rows as they stand (after a filter preview) into the shown image.
    void ShowFilteredRows();
    CFilterDialog* FilterDialog() const { return m_pFilterDlg.get(); }

    // The area of interest in image pixels (right and bottom exclusive), clipped to the image.
    platform::CRect AoiImageRect() const;
    // The class signatures added so far (null before the first).
    const CClassSignature* ClassSignatures() const { return m_pClassSignatures.get(); }

    // Device <-> view (logical) coordinates: the scroll position.
    QPoint DeviceToLogical(QPoint device) const { return device + GetScrollPosition(); }
    QPoint LogicalToDevice(QPoint logical) const { return logical - GetScrollPosition(); }

    // The memory bitmap (null before the first build).
    const QImage* Bitmap() const { return m_pMemDC.get(); }

    // Members, in the order of the record.
    CHistoWorking m_histoWorking;
    QRect m_aoiRect{QPoint(10, 10), QPoint(49, 49)};  // (10, 10)-(50, 50), view coordinates
    CAoiTracker m_tracker;
    CSkyloomDoc* m_pDoc = nullptr;
    std::unique_ptr<QImage> m_pMemDC;  // the memory bitmap of the display
    CFileFormats m_fileFormats;
    CUtilities m_utilities;
    bool m_bHasFocus = false;
    QPoint m_zoomCentre{10, 10};
    QRect m_zoomRect;  // its top-left is the zoom origin
    QPoint m_displayCentre{10, 10};
    QPoint m_marker{10, 10};
    int m_bForceNewFullRes = 0;
    int m_markerHalfSize = 10;
    int m_contrast = 100;
    int m_brightness = 127;
    bool m_bStretchActive = false;
    std::unique_ptr<CBrightContrast> m_pBrightContrast;
    std::unique_ptr<CInfoDialog> m_pInfoDialog;
    std::unique_ptr<CChartDlg> m_pChartDlg;
    std::unique_ptr<CPsudoColorDlg> m_pPsudoColorDlg;
    std::unique_ptr<CColorRamp> m_pColorRamp;
    QSize m_printSize;
    QSize m_printerDpi;
    QSize m_screenDpi;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void MapCommands();
    void MapDisplayCommands();
    void MapProductCommands();
    void MapFilterCommands();
    // What the last load left in the document's rows, which decides how they are shown.
    sky::display::LoaderOutput RowsLeftByLoader() const;
    void ShowLoadedRows(const sky::display::LoaderOutput& left);
    void OnDestroy() override;
    void OpenProduct();
    enum class ProductChoice { Converted, Display, Refused };
    ProductChoice ConvertProduct();
    // Shows again the file that the last writer of the format handler wrote.
    void ReopenIfReplaced(const platform::CDocument* displayFrom = nullptr);
    // 1 loaded, 0 not: the load with the window fitted to the image, as at the first.
    int LoadFittingWindow();
    void ShowReloaded(AfterWrite after);
    // The display burnt into the file is the file's own now: no stretch, identity
    // tables, neutral brightness and contrast, as when it is first opened.
    void DropBurntDisplay();
    // Bands the replaced file no longer has give way to the Load Tool's first choice.
    void KeepShownBandsInFile();
    // A stretch shown, made again on rows just loaded: limits set on the sheet as they
    // were, a computed stretch computed afresh; without a sheet the rows show as loaded.
    void StretchAgain();
    // Closes the document whose file was replaced by one it cannot show, saying so.
    void CloseReplacedImage();
    int DispatchLoad(const std::string& ext);
    bool DisplayFitsMemory();
    void ShowBandChoice();
    bool ScaleFromRanges();
    void ComputeLogStretch(bool fromRanges);
    void SmallestShown(double smallest[3]) const;
    void RenderBitmap();
    bool HasValueRows() const;
    // The raw value a read-out shows for channel c of display pixel (x, y) (inside the
    // rows): the value row's, exact where the document keeps its samples exactly.
    double ReadoutValue(int x, int y, int c) const;
    // How the read-outs and the stretch take the document's samples.
    sky::display::SampleForm SampleFormOf() const;
    void CopyRawValues();
    static bool RowsHold(const CSkyloomDoc& doc);
    void FinishClick(QPoint logical);
    void WriteReadout(QPoint image, QPoint display, const std::string& label);
    int SetStatusText(int pane, const std::string& text);
    void PostOpenFullRes();

    std::string m_windowText;
    // Set by the loaders whose rows do not follow the extension's rule; cleared by every
    // other load.
    std::optional<sky::display::LoaderOutput> m_loaderOutput;
    std::unique_ptr<CClassSignature> m_pClassSignatures;
    std::unique_ptr<CFilterDialog> m_pFilterDlg;
    bool m_destroyed = false;
    bool m_bWindowFitted = false;  // the first load sized the window to the image
    bool m_openRefused = false;
    QPoint m_trackPoint;  // logical point of the click whose tracking is under way
};
