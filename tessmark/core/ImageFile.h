#pragma once
// The image file of the rectification program: one object per open file, of the
// class that reads its format. It keeps the file, its size and bands, the three bands
// chosen for display and two display products: the image (the whole file reduced by
// whole sampling steps to fit the main window) and the overview (a full-resolution
// window around a point of the image, bounded by the child window size).
//
// Display buffers are rows of bytes. GeoTIFF rows hold red, green and blue per pixel;
// the other formats keep three rows (planes) per display row: 3r red, 3r + 1 green,
// 3r + 2 blue. PixelInterleaved() tells which; ImagePixel and OverviewPixel read
// either.
#include "platform/core/Geometry.h"
#include "tessmark/core/ImageLayout.h"
#include "tessmark/core/LoadProgressDlg.h"
#include "tessmark/core/RawFile.h"
#include "tessmark/core/TessmarkState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessmark {

struct RegisterSource;  // RectifyFiles.h
struct PositionGrid;    // Resample.h

using ByteRows = std::vector<std::vector<std::uint8_t>>;

// The Rectify command's corner record: the four forward-mapped corners of the image,
// then the smallest and the largest column and line (master pixel grid).
using CornerPoints = std::array<platform::CPoint, 6>;

// A master's map grid: upper-left map coordinates and pixel sizes, when it has them.
struct MapGrid {
    bool known = false;
    double upperLeftX = 0.0, upperLeftY = 0.0;
    double pixelSizeX = 1.0, pixelSizeY = 1.0;
    std::string geoTiffPath;  // a GeoTIFF master, whose GeoKeys a GeoTIFF output takes
};

class IImageFile {
public:
    explicit IImageFile(TessmarkState& state);
    virtual ~IImageFile();
    IImageFile(const IImageFile&) = delete;
    IImageFile& operator=(const IImageFile&) = delete;

    // Byte offset of the raster data.
    virtual int GetHeaderSize() const { return m_headerSize; }
    // Reads the header into the members. False when the file is not in the format or
    // holds less than one row or column.
    virtual bool ReadHeader() = 0;
    // Builds the reduced image from the three display bands.
    virtual bool StoreImage() = 0;
    // Builds the overview around m_viewPoint.
    virtual bool StoreView() = 0;
    // Free the image or overview buffers; safe when nothing is allocated.
    virtual void DeleteImage();
    virtual void DeleteOverview();
    virtual int GetRows() const { return m_rows; }
    virtual int GetCols() const { return m_cols; }
    // Size of the displayed image.
    virtual int GetViewRows() const { return m_viewRows; }
    virtual int GetViewCols() const { return m_viewCols; }
    virtual bool PixelInterleaved() const { return false; }

    // Rectification of this (uncorrected) image: CreateBlank asks for the output,
    // writes its header and runs Rectify, which fills rows x cols output pixels from
    // master position m_outputOrigin on through the inverse polynomial. False when
    // nothing was written (cancelled or failed; the failure was shown).
    virtual bool CreateBlank(int rows, int cols, const CornerPoints& corners);
    virtual bool Rectify(int rows, int cols);
    // Burns this image into the master file (the state's corrected path) over the
    // master area of rows x cols from column x0, line y0. False when the master was
    // left as it was.
    virtual bool RegisterImage(int rows, int cols, int x0, int y0);
    // The map grid of this image when it is the master (upper left, pixel sizes).
    virtual MapGrid Grid() const { return {}; }
    // This image as registration reads it (bands, line layout, reader);
    // false for a class that does not register through the inverse mapping.
    virtual bool RegistrationSource(RegisterSource& source);
    // False, its refusal shown, when rectification and registration cannot read this
    // image; asked before any dialog, output or progress window.
    virtual bool SourceReadable() { return true; }
    // False, its refusal shown, when rectifying (or registering) this image over the
    // master positions of `grid` would hold more of its lines at once than reading one
    // file may (a turned image: one output line reaches many of its lines, or, mapped
    // forward, one of its lines many output lines). Asked after the fit, before any
    // dialog, output or progress window.
    virtual bool MappingFits(const PositionGrid& grid, bool registering);
    // Ends a step of the program that reads the image (an opening with its views, a
    // band choice, a reload at the marker): what the reads held for it is given back.
    virtual void EndStep() {}
    // Mosaic preview on this (master) image: inside the registration area the pixels
    // registration would take from `other` (the uncorrected image), elsewhere this
    // image's own display; target 0 over the image, 1 over the overview. The GeoTIFF
    // class fills its own mosaic buffers; the others paint `canvas` (rows of red,
    // green, blue per pixel), through the state's look-up tables when `useLut`.
    // False when nothing was painted.
    virtual bool PreviewMosaic(int target, IImageFile& other, bool useLut, ByteRows& canvas);

    // Opens m_file for reading (regular files only).
    bool OpenImageFile(const std::string& path);
    int GetHeaderLength() const { return m_headerSize; }
    void SetRows(int rows) { m_rows = rows; }
    void SetCols(int cols) { m_cols = cols; }
    // The least-squares fit over the program's GCP list (see PolyFit.h).
    bool FitPolynomial(int order, int method);

    // Red, green and blue of a pixel of the image or the overview; black outside.
    std::array<std::uint8_t, 3> ImagePixel(int row, int col) const;
    std::array<std::uint8_t, 3> OverviewPixel(int row, int col) const;

    TessmarkState& State() const { return m_state; }

    RawFile m_file;
    int m_rows = 0;  // the whole file
    int m_cols = 0;
    int m_viewRows = 0;  // the image buffer
    int m_viewCols = 0;
    int m_interleave = 1;  // 0 by pixel, 1 by line
    int m_bands = 0;
    std::uint8_t m_bytesPerSample = 1;
    int m_dataOffset = 0;
    double m_upperLeftX = 0.0, m_upperLeftY = 0.0;
    double m_lowerRightX = 0.0, m_lowerRightY = 0.0;
    std::int16_t m_units = 0;
    double m_pixelSizeX = 1.0, m_pixelSizeY = 1.0;
    int m_bitsPerSample = 8;
    ByteRows m_imageBytes;
    ByteRows m_overviewBytes;
    int m_overviewCols = 0, m_overviewRows = 0;
    CLoadProgressDlg m_progress;
    int m_headerSize = 5000;
    platform::CPoint m_overviewCentre;
    platform::CRect m_overviewRect;
    platform::CRect m_overviewOffset;
    platform::CSize m_viewSize{50, 50};
    platform::CPoint m_viewPoint;
    int m_firstOverview = 1;
    platform::CPoint m_outputOrigin;
    int m_greenBand = 2, m_blueBand = 3, m_redBand = 1;  // 1-based
    int m_colStep = 1, m_rowStep = 1;
    std::string m_outputPath;
    platform::CPoint m_outputCorner;
    platform::CRect m_overviewClip;
    std::uint8_t m_overviewClipped = 0;
    // The grid of the master the rectified output lies on (set by the Rectify command).
    MapGrid m_masterGrid;

protected:
    int MainSize() const { return m_state.mainViewWidth; }
    int ChildSize() const { return m_state.childViewWidth; }
    // Places the overview around m_viewPoint into m_overviewCentre, m_overviewRect
    // and, when asked, the clip distances.
    void PlaceOverviewWindow(bool recordClip);
    // Three zeroed planes per display row.
    static ByteRows Planes(int rows, int cols);

    // A band-interleaved-by-line source shown in three planes: display row r shows
    // file line firstLine + r * lineStep, display column c file column
    // firstCol + c * colStep; band numbers are 0-based.
    struct PlaneFill {
        BilLayout layout;
        std::array<int, 3> bands{};
        std::int64_t firstLine = 0, lineStep = 1;
        std::int64_t firstCol = 0, colStep = 1;
        int rows = 0, cols = 0;
        std::function<std::uint8_t(std::uint16_t sample)> toByte;
        std::function<void(int displayRow, std::int64_t line)> afterRow;
    };
    // The display rows filled; fewer than asked after a read error.
    int FillPlanes(const PlaneFill& fill, ByteRows& planes) const;
    // Advances the progress window every `interval` units of `counter`.
    void AdvanceEvery(std::int64_t counter, std::int64_t interval, int below);

    TessmarkState& m_state;
    // The header CreateBlank formatted for Rectify to write.
    std::string m_pendingHeader;
    int m_storedRows = 0;  // built by the last StoreImage
    int m_storedCols = 0;
};

}  // namespace tessmark
