#pragma once
// One GeoTIFF of the band-arithmetic program. An input is opened, checked (8 or 16
// bits, unsigned or signed, planar configuration 1 or 2, the whole image within the
// file) and read one scanline of one plane at a time; the output is a single-band
// file that takes the first input's layout, tie point, pixel scale and a fixed set of
// GeoKeys. The output is written beside its destination and moved there only when it
// is complete, so it may name an input.
//
// Input:  m_path = ...; Open(); ReadHeader(); m_plane = j; ReadScanline(buf, row) ...; Close();
// Output: m_path = ...; OpenForWrite(bytes); m_bits = 8 or 32 (m_dataType = 3);
//         CopyHeader(input); WriteScanline(buf, row) ...; CloseOutput() (or AbandonOutput()).
#include "classifier/core/ScanTiff.h"

#include <cstdint>
#include <optional>
#include <string>

class CBandImage {
public:
    CBandImage();
    virtual ~CBandImage();
    CBandImage(const CBandImage&) = delete;
    CBandImage& operator=(const CBandImage&) = delete;

    // Every failure below has shown its message (caption "Error") when it returns.
    bool Open();
    bool ReadHeader();
    void Close();
    // Row `row` of plane m_plane into a buffer of LineBytes(); 1, or -1 when it cannot
    // be read (the first such row of the file is told, with its name and the reason).
    int ReadScanline(void* buffer, std::uint32_t row);
    // Tells, as ReadScanline does, that row `row` of plane `plane` cannot be read,
    // with what the libraries `said` about it.
    void TellUnreadableRow(std::uint32_t row, int plane, const std::string& said);

    // A BigTIFF when samples of `sampleBytes` in all need it (raster::TiffWriteMode).
    bool OpenForWrite(std::uint64_t sampleBytes);
    void CopyHeader(const CBandImage& source);
    // One row of m_columns samples of m_bits; 1, or -1 when the write failed.
    int WriteScanline(const void* buffer, std::uint32_t row);
    // Writes the keys, closes the file and moves it onto m_path; false when any of it
    // failed (the destination is then as it was before).
    bool CloseOutput();
    // Drops an output that is not to be kept; the destination stays as it was.
    void AbandonOutput();
    // Why the output could not be created or finished.
    const std::string& WriteError() const { return m_written.Error(); }

    void ResetInfo();
    std::int16_t GetPixelSizeX() const { return m_pixelSizeX; }
    std::int16_t GetPixelSizeY() const { return m_pixelSizeY; }
    int GetColorMap(std::uint16_t** red, std::uint16_t** green, std::uint16_t** blue) const;
    int SetColorMap(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue);
    struct MapPoint {
        long long x = 0;
        long long y = 0;
    };
    MapPoint PixelToMap(std::uint32_t column, std::uint32_t line) const;
    void FormatCoordinates(std::uint32_t column, std::uint32_t line, std::uint8_t factor);
    // The path up to its last "/" (empty when it has none).
    std::string GetFolder() const;

    // Bytes of one scanline of one plane.
    std::size_t LineBytes() const;

    std::string m_path;
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0;
    std::uint8_t m_bands = 0;
    std::uint8_t m_bits = 0;
    std::int16_t m_pixelSizeX = 0;
    std::int16_t m_pixelSizeY = 0;
    double m_tieX = 0.0;
    double m_tieY = 0.0;
    double m_falseOriginEasting = -1.0;
    double m_falseOriginNorthing = -1.0;
    bool m_open = false;
    std::uint8_t m_plane = 0;
    std::uint8_t m_lineBuffers = 0;
    std::uint8_t m_planar = 0;
    std::uint8_t m_dataType = 0;
    std::string m_text;
    // The input's samples are signed integers (SampleFormat 2): a 16-bit -1 reads as
    // 65535 from the buffers and is taken as -1.
    bool m_signed = false;
    // The no-data value the input declares (GDAL_NODATA), when it declares one.
    std::optional<double> m_noData;

private:
    void ReadGeoreference();

    classifier::CScanInput m_scan;
    classifier::CScanOutput m_written;
};
