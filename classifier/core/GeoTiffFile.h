#pragma once
// The classifier's handle on one GeoTIFF: the scene it opens and classifies, the
// palette image a classification writes, a classified image opened for preview.
//
// Reading:  m_path = ...; Open(); ReadHeader(); ReadLine(buffer, row) with
//           m_currentSample set to the plane (bands stored apart); Close().
// Writing:  m_path = ...; CreateForWrite(bytes); CopyHeaderFrom(source); SetColorMap(...);
//           WriteLine(row 0 .. rows - 1); CloseWrite().
// Failures of Open and ReadHeader show their message (caption "Error") and return false.
#include "classifier/core/ScanTiff.h"
#include "libs/cartogen/Lambert.h"
#include "libs/cartogen/TMercator.h"

#include <cstdint>
#include <string>
#include <vector>

// "Lat:10°30'  Long:20°15'  Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20":
// degrees and minutes truncated toward zero, the sign written once; the pixel size as
// the file has it (28.5 stays 28.5).
std::string PositionText(double lat, double lon, double pixelSizeX, double pixelSizeY, double x, double y,
                         long long rasterX, long long rasterY);
// The same without latitude and longitude, for a file whose keys do not give them:
// "Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20".
std::string PositionText(double pixelSizeX, double pixelSizeY, double x, double y, long long rasterX,
                         long long rasterY);

class CGeoTiffFile {
public:
    CGeoTiffFile() = default;
    ~CGeoTiffFile();
    CGeoTiffFile(const CGeoTiffFile&) = delete;
    CGeoTiffFile& operator=(const CGeoTiffFile&) = delete;

    bool Open();
    // Refuses signed samples, sizes the file cannot back, a file cut short and a
    // photometric interpretation other than grey, RGB (JPEG YCbCr reads as RGB) or palette.
    bool ReadHeader();
    void Close();
    // Image row `row` of plane m_currentSample into buffer (LineBytes() bytes): 1 when
    // read, -1 when it could not be (the first such row of the file is told, with its
    // name and the reason; the samples are then zeros).
    int ReadLine(void* buffer, std::uint32_t row);
    // Bytes of one ReadLine: a whole row of samples (planar 1) or one band's row (planar 2).
    std::size_t LineBytes() const;
    // A row could not be read since the file was opened: nothing computed from it is good.
    bool ReadFailed() const { return m_scan.ReadFailed(); }
    // Tells (once) that rows of the file cannot be read, `where` saying which.
    void TellUnreadable(const std::string& where) { m_scan.TellUnreadable(where); }
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    // The file's red, green and blue tables; 1 when it has a colour map.
    int GetColorMap(std::uint16_t** red, std::uint16_t** green, std::uint16_t** blue) const;

    // The palette output is written beside m_path and moved there by CloseWrite.
    // Shows "File Can't be open" (with the path and why) and returns false when it
    // cannot be created. A BigTIFF when samples of `sampleBytes` in all need it.
    bool CreateForWrite(std::uint64_t sampleBytes);
    // Tags and keys of a one-band 8-bit palette image of the source's size and place.
    void CopyHeaderFrom(const CGeoTiffFile& source);
    void SetColorMap(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue);
    // One 8-bit row: 1 when written, -1 otherwise.
    int WriteLine(const void* buffer, std::uint32_t row);
    // Writes the keys, closes the file and moves it onto m_path; false when any of it
    // failed (m_path is then as it was).
    bool CloseWrite() { return m_written.Close(); }
    // CloseWrite in two steps, for an output that lands together with other files:
    // FinishWrite writes the keys and closes the file, CommitWrite moves it onto m_path
    // with `others`, all or none.
    bool FinishWrite() { return m_written.Finish(); }
    bool CommitWrite(const std::vector<raster::CSafeOutput*>& others) { return m_written.Commit(others); }
    // Drops an output that is not to be kept; m_path stays as it was.
    void AbandonWrite() { m_written.Abandon(); }
    // Why the output could not be created or finished.
    const std::string& WriteError() const { return m_written.Error(); }

    // Builds m_positionText for a displayed point.
    void FormatPosition(std::uint32_t column, std::uint32_t row, std::uint8_t step);
    // Latitude and longitude in degrees of map coordinates; false (and 0, 0) when the
    // file's keys name no projection that gives them.
    bool ToGeographic(double x, double y, double* lat, double* lon);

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
    // Map units a pixel as the file has them; 1 when the file's value is 0 or missing.
    double m_pixelSizeX = 0.0;
    double m_pixelSizeY = 0.0;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_falseEasting = -1.0;
    double m_falseNorthing = -1.0;
    bool m_open = false;
    std::uint8_t m_currentSample = 0;
    std::uint8_t m_planeCount = 0;
    std::uint16_t m_planarConfig = 0;
    std::string m_positionText;

private:
    bool ShowablePhotometric();
    void ReadProjection();
    void ReadProjectionByCode(GTIF* gtif);

    // The file's map unit in metres, for a projection read from its EPSG code.
    double m_metresPerUnit = 1.0;

    classifier::CScanInput m_scan;
    classifier::CScanOutput m_written;
};
