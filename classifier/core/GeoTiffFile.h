#pragma once
// The classifier's handle on one GeoTIFF: the scene it opens and classifies, the
// palette image a classification writes, a classified image opened for preview.
//
// Reading:  m_path = ...; Open(); ReadHeader(); ReadLine(buffer, row) with
//           m_currentSample set to the plane (bands stored apart); Close().
// Writing:  m_path = ...; CreateForWrite(); CopyHeaderFrom(source); SetColorMap(...);
//           WriteLine(row 0 .. rows - 1); CloseWrite().
// Failures of Open and ReadHeader show their message (caption "Error") and return false.
#include "libs/cartogen/Lambert.h"
#include "libs/cartogen/TMercator.h"
#include "raster/core/TiffHandles.h"

#include <cstdint>
#include <string>
#include <vector>

// "Lat:10°30'  Long:20°15'  Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20":
// degrees and minutes truncated toward zero, the sign written once.
std::string PositionText(double lat, double lon, std::uint16_t pixelSizeX, std::uint16_t pixelSizeY, double x,
                         double y, long long rasterX, long long rasterY);

class CGeoTiffFile {
public:
    CGeoTiffFile() = default;
    ~CGeoTiffFile();
    CGeoTiffFile(const CGeoTiffFile&) = delete;
    CGeoTiffFile& operator=(const CGeoTiffFile&) = delete;

    bool Open();
    bool ReadHeader();
    void Close();
    // Image row `row` of plane m_currentSample into buffer (LineBytes() bytes): 1 when
    // read, -1 when it could not be.
    int ReadLine(void* buffer, std::uint32_t row);
    // Bytes of one ReadLine: a whole row of samples (planar 1) or one band's row (planar 2).
    std::size_t LineBytes() const;
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    // The file's red, green and blue tables; 1 when it has a colour map.
    int GetColorMap(std::uint16_t** red, std::uint16_t** green, std::uint16_t** blue) const;

    // Shows "File Can't be open" and returns false when the file cannot be created.
    bool CreateForWrite();
    // Tags and keys of a one-band 8-bit palette image of the source's size and place.
    void CopyHeaderFrom(const CGeoTiffFile& source);
    void SetColorMap(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue);
    // One 8-bit row: 1 when written, -1 otherwise.
    int WriteLine(const void* buffer, std::uint32_t row);
    // Writes the keys and closes the file; false when either failed.
    bool CloseWrite();

    // Builds m_positionText for a displayed point.
    void FormatPosition(std::uint32_t column, std::uint32_t row, std::uint8_t step);
    // Latitude and longitude in degrees of map coordinates (0, 0 without a projection).
    void ToGeographic(double x, double y, double* lat, double* lon);

    std::string m_path;
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0;
    std::uint8_t m_samplesPerPixel = 0;
    std::uint8_t m_bitsPerSample = 0;
    std::uint16_t m_photometric = 0;
    bool m_isLambert = false;
    bool m_isMercator = false;
    Lambert m_lambert;
    TMercator m_mercator;
    std::uint16_t m_pixelSizeX = 0;
    std::uint16_t m_pixelSizeY = 0;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_falseEasting = -1.0;
    double m_falseNorthing = -1.0;
    bool m_open = false;
    raster::TiffPtr m_tif;
    raster::GtifPtr m_gtif;  // after m_tif: freed before the file closes
    std::uint8_t m_currentSample = 0;
    std::uint8_t m_planeCount = 0;
    std::uint16_t m_planarConfig = 0;
    std::string m_positionText;

private:
    bool Refuse(const std::string& text);
    void ReadGeoreference();
    void ReadProjection();
    void PrepareRows();
    TIFF* PlaneHandle(std::uint8_t plane);
    int ReadTiledLine(void* buffer, std::uint32_t row);
    int ReadStripLine(void* buffer, std::uint32_t row);

    // Row reading: a compressed strip decodes only front to back from its first row, so
    // each plane has its own handle, which decodes the rows before the one asked for
    // when it has to; tiles are read a band of tile rows at a time, kept per plane.
    bool m_tiled = false;
    bool m_compressed = false;
    std::uint32_t m_tileWidth = 0;
    std::uint32_t m_tileLength = 0;
    std::size_t m_lineBytes = 0;
    std::uint32_t m_rowsPerStrip = 1;
    std::vector<raster::TiffPtr> m_planeHandles;
    std::vector<std::uint32_t> m_nextRow;  // per plane: the row its handle decodes next
    std::vector<std::uint8_t> m_skipped;   // rows decoded on the way to the one asked for
    struct TileBand {
        std::uint32_t firstRow = UINT32_MAX;
        std::vector<std::uint8_t> rows;
    };
    std::vector<TileBand> m_tileBands;
    std::vector<std::uint8_t> m_tile;
};
