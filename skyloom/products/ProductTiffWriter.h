#pragma once
// The GeoTIFF a product conversion writes: unsigned 8-bit or 16-bit samples, no
// compression, minimum is black, a tie point and a pixel scale and no GeoKeys. Written
// one scanline at a time; 16-bit scanlines hold native-order words.
// A file that is not finished by Close() is removed, so a failed or cut-short
// conversion never leaves a file behind that looks complete.
#include "raster/core/TiffHandles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace products {

struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bands = 1;
    // 1: the samples of one pixel together; 2: one plane per band.
    std::uint16_t planar = 1;
    std::uint16_t bitsPerSample = 8;  // 8 or 16
};

class CProductTiffWriter {
public:
    enum class OpenResult { Ok, CannotOpen, NoKeys };

    CProductTiffWriter() = default;
    ~CProductTiffWriter();  // removes an unfinished file
    CProductTiffWriter(const CProductTiffWriter&) = delete;
    CProductTiffWriter& operator=(const CProductTiffWriter&) = delete;

    OpenResult Open(const std::string& path, const TiffLayout& layout);
    // ModelTiepointTag (0, 0, 0, x, y, 0) and ModelPixelScaleTag (sizeX, sizeY, 0).
    bool SetGeoreference(double x, double y, double sizeX, double sizeY);
    // Bytes of one scanline as libtiff counts them.
    std::int64_t ScanlineSize() const;
    bool WriteScanline(const std::uint8_t* line, std::uint32_t row, std::uint16_t plane = 0);
    // Writes the (empty) key set and the directory and closes; false when any of it failed,
    // and the file is removed then.
    bool Close();
    // Closes and removes the file.
    void Abandon();
    bool IsOpen() const { return m_tif != nullptr; }
    // The file being written, empty once closed.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    raster::TiffPtr m_tif;
    raster::GtifPtr m_gtif;  // freed before the file closes
};

}  // namespace products
