#pragma once
// The main display program's document: the shared store of everything that describes
// one opened image and its display. Three image records, the display record with
// per-band statistics, the look-up and colour tables, the display row tables, the
// views' shared state and the modeless dialogs that work on the image. It holds no
// widgets: the dialogs are owned through OwnedPtr and created by the GUI's factory.
#include "platform/core/Document.h"
#include "platform/core/Geometry.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/ShownSamples.h"
#include "raster/core/TiffSamples.h"
#include "skyloom/doc/OwnedPtr.h"
#include "skyloom/doc/ProductInfo.h"
#include "skyloom/doc/RowTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CLayers;
class CVectorProps;
class CLoadToolDlg;
class CPixelGrabber;
class CNumericValues;
class CDepthProfile;

constexpr int DOC_MAX_BANDS = MRZ_MAX_BANDS;
constexpr int DOC_LUT_SIZE = 65535;
// Display width used while no display window is bound.
constexpr int DOC_DEFAULT_DISPLAY_WIDTH = 600;

// Coordinate read-out modes.
constexpr int COORDS_IMAGE = 11024;
constexpr int COORDS_GEOCODED = 11025;

// The window whose width sizes the display (the overview view implements it).
class IDisplayWindow {
public:
    virtual ~IDisplayWindow() = default;
    virtual int DisplayWindowWidth() const = 0;
};

struct CDisplayImageInfo {
    std::uint32_t cols = 0;
    std::uint32_t rows = 0;
    std::uint16_t bands = 0;
    std::uint16_t stepX = 1;
    std::uint16_t stepY = 1;
    std::int32_t bits = 8;
    platform::CRect rcDisplay;
    double originX = 0.0, originY = 0.0;
    double pixelSizeX = 0.0, pixelSizeY = 0.0;
    double maxValue[DOC_MAX_BANDS];
    double minValue[DOC_MAX_BANDS];
    double range[DOC_MAX_BANDS] = {};
    std::int32_t histogram[DOC_MAX_BANDS][256] = {};
    // The samples the ranges and display bytes take: a GeoTIFF's loader sets its no-data.
    raster::ShownSamples shown;
    // The sample format of a GeoTIFF's bands; none where the loader does not say
    // (product imagery and the other formats go by their bits).
    std::optional<raster::SampleKind> kind;

    CDisplayImageInfo() { ResetBandRanges(); }
    // Running ranges back to "nothing seen yet".
    void ResetBandRanges();
};

constexpr double DOC_NO_MAXIMUM = -99999999999.0;
constexpr double DOC_NO_MINIMUM = 999999999999.0;

struct CDisplayState {
    platform::CRect rcFullRes;
    std::string strPath;
    std::string strFullResTitle;
    std::int32_t bFullResOpen = 0;
    platform::CPoint ptMarker;
    std::int32_t bImageLoaded = 0;
    std::int32_t bFullResLoaded = 0;
    platform::CPoint ptDrawOrigin;
    platform::CSize szDrawn{10, 10};
    platform::CRect rcImage;
    platform::CRect rcMarker;
    platform::COLORREF markerColor = 255;
    std::int32_t zoom = 1;
    std::int32_t fullResCount = 0;
    std::int32_t bFullResolution = 0;
    platform::CPoint ptClick;
};

// One stretch page's histogram and the value kept with it.
struct CPageHisto {
    std::int32_t histo[256] = {};
    std::int32_t value = 0;
};

class CSkyloomDoc : public platform::CDocument {
public:
    CSkyloomDoc();
    ~CSkyloomDoc() override;

    // The GUI installs the factory that creates the owned dialogs and the layer list
    // (layer list, vector properties, data profile, pixel grabber, Load Tool, numeric
    // values); every new document calls it. Without one the owners stay empty.
    using OwnedObjectsFactory = std::function<void(CSkyloomDoc&)>;
    static void SetOwnedObjectsFactory(OwnedObjectsFactory factory);

    // Frees the owned dialogs and the layer list in closing order.
    virtual void OnCloseDocument();

    // Display size and sampling step from the image size and the display window width.
    void ComputeDisplaySize();
    // Folds one pixel's red, green and blue values into the displayed bands' ranges.
    void UpdateRgbBandRange(double red, double green, double blue);
    void UpdateBandRange(double value, int band);

    // 256 colour references each; the caller owns the array.
    static std::unique_ptr<platform::COLORREF[]> NewStandardColorTable();
    static std::unique_ptr<platform::COLORREF[]> NewChlorophyllColorTable();
    static std::unique_ptr<platform::COLORREF[]> NewRandomColorTable();

    // Frees the three row tables (the overview view does so when it is destroyed).
    void FreeDisplayRows();
    // The display a newly opened image starts with: identity display tables, neutral
    // brightness (127) and contrast (100).
    void ResetDisplaySettings();

    OwnedPtr<CLayers> m_pLayers;
    OwnedPtr<CVectorProps> m_pVectorProps;
    OwnedPtr<CLoadToolDlg> m_pLoadTool;
    OwnedPtr<CPixelGrabber> m_pPixelGrabber;
    OwnedPtr<CNumericValues> m_pNumericValues;
    OwnedPtr<CDepthProfile> m_pDepthProfile;
    CImageInfo m_image[3];
    CDisplayImageInfo m_display;
    std::int32_t m_lutRed[256];
    std::int32_t m_lutGreen[256];
    std::int32_t m_lutBlue[256];
    CDisplayState m_state;
    CProductInfo m_productInfo;
    std::int32_t m_stretchLimits[6] = {0, 255, 255, 0, 255, 0};
    std::uint8_t m_bStretchSheetShown = 0;
    std::string m_strImagePath;
    // Folder of the image path; the ocean-colour leader is read from it.
    std::string m_strImageDir;
    CPageHisto m_pageHisto[3];
    std::int32_t m_bNewDocument = 1;
    std::string m_strInstallDir;
    std::string m_strLutFile;
    float m_logStretch[6] = {};
    // Where the logarithmic stretch of each channel starts: 0 for bands stretched from 0
    // (unsigned 8- and 16-bit), whose curve takes the values themselves; the band's
    // minimum for the others, whose curve takes value - minimum. m_logStretch holds
    // its limits as the curve takes them.
    double m_logOrigin[3] = {};
    std::string m_strImageTitle;
    std::string m_strProductName;
    std::string m_strOutputPath;
    std::int32_t m_displayWidth = 600;
    std::int32_t m_displayHeight = 600;
    // Fit to Window: the client height the next display size must fit as well as the
    // width (0: the width alone decides, as for every other load), and that client's
    // width (0: the window's).
    std::int32_t m_fitHeight = 0;
    std::int32_t m_fitWidth = 0;
    std::int32_t m_filterSource = 0;
    IDisplayWindow* m_pDisplayWnd = nullptr;
    platform::CView* m_pFullResView = nullptr;
    RowTable<std::uint8_t> m_ppSavedRows;
    RowTable<std::uint8_t> m_ppRgbRows;
    RowTable<float> m_ppFloatRows;
    // The value rows' samples exactly, where a float cannot hold them (32-bit
    // integers, four bytes each as raster::ExactWord keeps them, read by the kind):
    // kept for the read-outs only, and empty for every other image.
    RowTable<std::uint32_t> m_ppExactRows;
    std::string m_strHeaderText;
    std::string m_strLoadNote;
    std::int32_t m_blueBand = 2;
    std::int32_t m_greenBand = 1;
    std::int32_t m_redBand = 0;
    std::int32_t m_brightness = 127;
    std::int32_t m_contrast = 100;
    std::uint8_t m_bPseudoColor = 0;
    std::uint16_t m_displayLut[3][DOC_LUT_SIZE];
    std::uint16_t m_pseudoColorLut[3][DOC_LUT_SIZE];
    std::string m_strExtension;
    std::uint8_t m_bNaturalColor = 0;
    std::uint8_t m_bTracker = 0;
    std::uint8_t m_bAoiMode = 0;
    platform::CRect m_productRect;
    std::int32_t m_coordMode = COORDS_IMAGE;
    std::uint8_t m_bColorRampLut = 0;
};
