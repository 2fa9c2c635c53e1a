#pragma once
// GeoTIFF images in Tessmark: any three bands of 8-, 16- or 32-bit samples, strips or
// tiles, samples together or one plane per band, read through the suite's row
// readers (only the planes of the display bands): the tiles a step of the program (an
// opening with its views) decoded are kept for its next reads. The displayed samples
// are kept as floats beside the display bytes, which are scaled per band by statistics
// that widen over the object's life: unsigned 8- and 16-bit bands from 0 to their
// largest value (to 2^bits above 4096), signed and 32-bit bands from their smallest to
// their largest value, so that values below 0 keep their relief; a band without range
// shows 0.
// Samples that are no number or the declared no-data value are left out of the
// statistics and show 0.
#include "raster/core/ShownSamples.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/SourceWalk.h"

#include <memory>
#include <string>
#include <vector>

namespace tessmark {

using FloatRows = std::vector<std::vector<float>>;

class CTiffImages : public IImageFile {
public:
    explicit CTiffImages(TessmarkState& state);
    ~CTiffImages() override;

    // Opens the file of m_file through libtiff and reads its size, bands and
    // georeference; a tie point with a pixel scale also becomes the state's last
    // GeoTIFF origin.
    bool ReadHeader() override;
    bool StoreImage() override;
    bool StoreView() override;
    void DeleteImage() override;
    void DeleteOverview() override;
    int GetHeaderSize() const override { return 0; }
    int GetRows() const override { return m_tiffRows; }
    int GetCols() const override { return m_tiffCols; }
    int GetViewRows() const override { return m_storedRows; }
    int GetViewCols() const override { return m_storedCols; }
    bool PixelInterleaved() const override { return true; }
    bool CreateBlank(int rows, int cols, const CornerPoints& corners) override;
    // A new GeoTIFF of the source's bands and sample format, on the master's grid.
    bool Rectify(int rows, int cols) override;
    bool RegisterImage(int rows, int cols, int x0, int y0) override;
    bool RegistrationSource(RegisterSource& source) override;
    // Refused: samples of no kind this program takes, a line beyond the budget, sizes
    // the file cannot back, or rows of tiles as wide as the image, of every plane,
    // beyond the budget ("Rectifying..Error." with the layout, what it needs and the
    // budget beneath). What a turn holds is weighed later, by the walk's plan.
    bool SourceReadable() override;
    // A step's reads keep the row of tiles of each plane they decoded, when those of
    // every plane fit the budget: a tile as large as the image is decoded once for
    // the opening and all its views. Given back here. Strips are streamed and hold
    // nothing.
    void EndStep() override;
    bool PreviewMosaic(int target, IImageFile& other, bool useLut, ByteRows& canvas) override;
    MapGrid Grid() const override;

    bool IsOpen() const { return m_tif != nullptr; }
    // Signed and real samples, which can lie below 0: shown from the smallest value
    // their band holds, never from 0.
    bool ShownFromSmallest() const;
    const raster::TiffLayout& Layout() const { return m_layout; }

    int m_tiffBitsPerSample = 0;
    int m_tiffSamplesPerPixel = 0;
    int m_tiffRows = 0;
    int m_tiffCols = 0;
    std::uint16_t m_planarConfig = 1;
    // Per band (element b - 1 for band b), over the samples stored in the image and
    // in the overview.
    std::vector<double> m_imageMax, m_imageMin, m_imageRange;
    std::vector<double> m_overviewMax, m_overviewMin, m_overviewRange;
    FloatRows m_overviewValues;  // red, green, blue per pixel, before scaling
    FloatRows m_imageValues;
    ByteRows m_overviewWork;
    ByteRows m_imageWork;
    ByteRows m_preRegOverview;
    ByteRows m_imageMosaic;
    raster::TiffPtr m_tif;
    bool m_georeferenced = false;  // the file has a tie point and a pixel scale
    raster::ShownSamples m_shown;  // the samples the statistics and display bytes take

private:
    struct Stats {
        std::vector<double>& max;
        std::vector<double>& min;
        std::vector<double>& range;
    };
    // Rows firstRow + i * step and columns firstCol + j * step of the file, for
    // i < rows and j < cols; what lies outside the file stays 0.
    struct Window {
        std::int64_t firstRow = 0, firstCol = 0;
        int step = 1;
        int rows = 0, cols = 0;
    };
    // Fills `values` with the display bands' samples and widens their statistics.
    raster::RowsResult ReadValues(FloatRows& values, const Window& window, Stats stats);
    raster::RowsResult Walk(FloatRows& values, const Window& window, Stats stats);
    // The step's reader of a tiled file, made at its first read; none for strips, or
    // when what it would keep does not fit (each read then walks the file afresh).
    raster::CTiffPlaneRows* StepRows();
    // The window's rows of the planes that hold a display band, through the step's reader.
    raster::RowsResult ReadWindow(raster::CTiffPlaneRows& rows, const Window& window, const raster::RowVisitor& visit);
    void ScaleToBytes(const FloatRows& values, ByteRows& bytes, int rows, int cols, Stats stats);
    // Why the display bands cannot be shown, or empty.
    std::string BandsProblem() const;
    // The message with the file and libtiff's reason under it; the file is closed.
    void FailRead(const char* message, unsigned errorsBefore);
    // The message for a file that is no longer open.
    void NotOpen(const char* message) const;
    // The message and the reason of a source rectification cannot read; no reason
    // when it can.
    struct SourceRefusal {
        const char* message = nullptr;
        std::string why;
    };
    SourceRefusal RectifyRefusal() const;
    // Uncompressed strips whose rows are read at their place in the file.
    bool ReadsRowsInPlace() const;
    // Tiles as wide as the image, read as rows of tiles.
    bool ReadsRowsOfTiles() const;
    // The source as the inverse mapping reads it: uncompressed strips in parts of rows,
    // tiles whole, compressed strips and tiles as wide as the image in whole lines.
    BlockSource Blocks();

    raster::TiffLayout m_layout;
    std::string m_path;  // the file m_tif has open, for messages
    std::unique_ptr<raster::CTiffPlaneRows> m_stepRows;  // reads m_tif: goes before it
};

}  // namespace tessmark
