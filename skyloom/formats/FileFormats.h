#pragma once
// The format handler of the main display program: readers, loaders and writers of
// every raster format, working on the document it is bound to. Loaders and writers
// return 1 when done and -1 when they failed or refused, and show their own messages;
// callers only test the result. Each format keeps its code in a file of its own.
#include "platform/core/Geometry.h"
#include "platform/core/Progress.h"
#include "raster/core/Utilities.h"
#include "skyloom/doc/OwnedPtr.h"

#include <cstdint>
#include <memory>
#include <string>

class CSkyloomDoc;
class CInfoDialog;
class CTqmLeader;
namespace products {
class ImageRegion;
}

class CFileFormats {
public:
    CFileFormats();
    virtual ~CFileFormats();
    CFileFormats(const CFileFormats&) = delete;
    CFileFormats& operator=(const CFileFormats&) = delete;

    // ---- Construction, display buffers, ".mrz" header and loaders — FileFormats.cpp, FileFormatsMrz.cpp

    // Header of the document's first image record. Write: 1, or -1 when the existing
    // file cannot be opened for writing (it is never created). Read: false when the
    // file cannot be opened or its header is refused.
    std::int32_t WriteMRZHeader(const std::string& path);
    bool ReadMRZHeader(const std::string& path);

    // One loader per sample type: 8-bit, 16-bit, 32-bit real and thematic class numbers.
    std::int32_t LoadMrz8(const std::string& path);
    std::int32_t LoadMrz16(const std::string& path);
    std::int32_t LoadMrzFloat(const std::string& path);
    std::int32_t LoadMrzThematic(const std::string& path);

    // Frees and reallocates the document's display, value and copy rows at the
    // current display size. A display beyond the memory budget is refused before
    // anything is allocated, after "Not enough memory to display the image" (every
    // display road passes here, so the check cannot be skipped); an allocation that
    // fails returns false without a message.
    bool AllocDisplayBuffers();
    // AllocDisplayBuffers for a loader: when an allocation fails, shows `failure` (the
    // loader's own message; none when empty). After a refusal nothing more is said.
    bool AllocDisplayRows(const std::string& failure);
    // Bytes a display of width x height pixels takes: the display, value and copy rows
    // with a pointer a row each, and the view's bitmap.
    static std::uint64_t DisplayBytes(std::int64_t width, std::int64_t height);
    static bool DisplayFits(std::int64_t width, std::int64_t height);
    // The detail of a display refused for its size: the file, the lines and pixels it
    // claims and what their display of width x height would take.
    static std::string DisplayRefusal(const std::string& path, std::int64_t cols, std::int64_t rows,
                                      std::int64_t width, std::int64_t height);
    // Copies the display rows into the copy rows: 1, or -1 when no image is loaded.
    std::int32_t SaveDisplayBuffer();

    // ---- MRZ writers and conversions — FileFormatsMrzWrite.cpp
    std::int32_t ImportGeoTiffToMrz(const std::string& tiffPath, const std::string& mrzPath);
    std::int32_t ExportMrzToGeoTiff(const std::string& mrzPath, const std::string& tiffPath);
    std::int32_t SaveAsMrz(const std::string& sourcePath, const std::string& destPath);

    // ---- GeoTIFF loaders and savers — FileFormatsTiff.cpp
    bool ReadTiffInfo(const std::string& path);
    std::int32_t LoadGeoTiff(const std::string& path);
    std::int32_t LoadTiledGeoTiff(const std::string& path);
    std::int32_t SaveGeoTiffWithLut(std::string sourcePath, std::string destPath);
    std::int32_t SaveTiledGeoTiffWithLut(std::string sourcePath, std::string destPath);

    // ---- BMP — FileFormatsBmp.cpp
    std::int32_t LoadBmp(const std::string& path);
    std::int32_t ExportBmp(const std::string& name);

    // ---- JPEG — FileFormatsJpeg.cpp
    std::int32_t LoadJpeg(const std::string& path);

    // ---- Products — skyloom/products/
    std::int32_t ReadProductHeader(const std::string& path);
    std::int32_t ReadNoaaProductInfo(const std::string& path);
    std::int32_t ReadProductSceneInfo(const std::string& leaderPath);
    std::int32_t ReadProductSceneInfo2(const std::string& leaderPath);
    // mode 0: display, 1: convert to disk (only m_productRect while m_bAoiMode is set).
    std::int32_t LoadProduct(const std::string& path, std::int32_t mode);
    // The band-sequential half of LoadProduct: one file per band beside the imagery file.
    std::int32_t LoadProductBandFiles(const std::string& path, std::int32_t mode);
    std::int32_t LoadTqmProduct(const std::string& path, std::int32_t mode);
    // The weather-satellite scene (leader.avh with imagery.avh or imagery1-5.avh):
    // mode 0 shows three bands as display bytes, 1 converts every band to a 16-bit GeoTIFF.
    std::int32_t LoadNoaaProduct(const std::string& path, std::int32_t mode);
    // A t-3, t-4, t-1, zeq or pan product: mode 0 into the display rows, 1 into a new
    // ".mrz" file (band-interleaved by line) with "testlut.txt" beside it.
    std::int32_t ImportProductToMrz(const std::string& path, std::int32_t mode);
    // Shows the mean of the three displayed bands over the region (image pixels), read
    // from the product's files: 1, or -1 after a message or for a refused product.
    std::int32_t ComputeRegionStats(products::ImageRegion region);

    // ---- Band arithmetic of ".mrz" images — skyloom/enhance/FileFormatsBandArithmetic.cpp
    // The "Band Ratios" dialog, then one real band of two bands into a new ".mrz" file:
    // 1 written, -1 refused, cancelled or failed ("16 bit data" for 16-bit images).
    std::int32_t MrzBandArithmetic();

    // ---- Crop — FileFormatsCrop.cpp
    std::int32_t CropImage(platform::CRect rect);
    std::int32_t CropTiledGeoTiff(platform::CRect rect);

    // ---- Members

    // Ocean-colour leader reader of the product loaders; they create it on first use.
    OwnedPtr<CTqmLeader> m_tqmLeader;
    // Header text of the last header read.
    std::string m_headerText;
    // The document worked on; the view binds it before each open.
    CSkyloomDoc* m_pDoc = nullptr;
    CUtilities m_utilities;
    // The text-report window; the GUI that owns the view installs it.
    OwnedPtr<CInfoDialog> m_pInfoDialog;
    // Progress window of every loader and writer; shown only while one runs.
    std::unique_ptr<platform::IProgress> m_pProgress;
    // Rows of the display buffers last allocated.
    std::int32_t m_allocatedRows = 0;
    // The last AllocDisplayBuffers refused a display beyond the memory budget.
    bool m_displayRefused = false;
    // The file the last save or crop completed (empty when it failed or was refused),
    // so the view can tell when the open file itself was replaced.
    std::string m_writtenPath;
    // The file last said to be read without its GeoKeys: said once, not at every read.
    std::string m_keysDroppedSaid;

private:
    // The common road of the four ".mrz" loaders.
    std::int32_t LoadMrzSamples(const std::string& path, int dataType);
    std::int32_t ReadMrzDisplayRows(int fd);
};
