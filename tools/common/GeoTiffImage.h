#pragma once
// One GeoTIFF file of the small tools (Axiform, Clusterra, Brinewise): opened for
// reading with its basic layout, read and written a whole scanline at a time,
// created as an output the size of an input, given an input's georeference, and
// summarised by per-band statistics and the band covariance matrix.
//
//   CGeoTiffImage in, out;
//   if (!in.Open(path) || !in.IsAnalysable()) ...        // refuse the input
//   raster::CSafeOutput target(outputPath);
//   if (!out.Create(target.WritePath(), in)) ...
//   TIFFSetField(out.Handle(), TIFFTAG_SAMPLESPERPIXEL, k);  // and other tags that differ
//   ... out.WriteScanline(row, r) == 1 for every row ...
//   ok = in.CopyGeoreference(out) && out.Close() && target.Commit();
//
// An image owns its file: it cannot be copied, so no copy shares or closes a handle,
// and the file closes with the object at the latest. Close checks the write of a
// file opened for writing. Reads and writes give libtiff's 1 on success, -1 on failure.
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include <cstdint>
#include <string>
#include <vector>

class CGeoTiffImage {
public:
    // The most bands the statistics and the tools take: 256 KB of histogram each.
    static constexpr int kMaxBands = 500;

    CGeoTiffImage() = default;
    virtual ~CGeoTiffImage();
    CGeoTiffImage(const CGeoTiffImage&) = delete;
    CGeoTiffImage& operator=(const CGeoTiffImage&) = delete;

    // Opens a regular file for reading and reads its layout. False, with nothing
    // open, when it is no TIFF libtiff can open or its sizes claim more pixel data
    // than the file can hold.
    bool Open(const std::string& path);
    // Opens for writing and sets ImageLength and ImageWidth from the template,
    // PlanarConfiguration 1, BitsPerSample 8, Compression none and
    // PhotometricInterpretation min-is-black; SamplesPerPixel stays libtiff's 1.
    bool Create(const std::string& path, const CGeoTiffImage& templ);
    // Opens for writing and sets no tag.
    bool OpenForWrite(const std::string& path);
    // Closes the file; for a file open for writing, false when its last data or
    // directory could not be written.
    bool Close();
    bool IsOpen() const { return m_tif != nullptr; }
    TIFF* Handle() const { return m_tif.get(); }

    // 8- or 16-bit unsigned samples, whole per pixel, samples together or in planes,
    // 1 to kMaxBands bands: what the statistics, Axiform and Clusterra take.
    bool IsAnalysable() const;

    // A zeroed block of one scanline (libtiff's scanline size).
    std::vector<std::uint8_t> GetScanlineBuffer() const;
    // Row `row` (of plane `sample` for planar configuration 2) into the buffer.
    int ReadScanline(void* buffer, std::uint32_t row, std::uint16_t sample = 0);
    int WriteScanline(void* buffer, std::uint32_t row);
    // Row `row` as columns x bands values, the bands of a pixel together: one read
    // for samples together, one read per band for planes; bytes widened. Only for
    // analysable images; false when a read fails.
    bool ReadPixels(std::uint32_t row, std::uint16_t* line);

    // Statistics of the whole image (population: divided by the pixel count), also
    // printed to the standard output. False when the image is not analysable or a
    // row cannot be read.
    bool ComputeStatistics();
    // Gives the destination (open for writing) this file's tie points, pixel scale
    // and transformation tags and every GeoKey. False when this file's keys cannot
    // be read (nothing is copied then) or a tag or key cannot be set.
    bool CopyGeoreference(CGeoTiffImage& destination) const;

    std::vector<double> m_mean;
    std::vector<double> m_sd;
    std::vector<double> m_variance;
    std::vector<std::vector<double>> m_covariance;
    std::vector<std::vector<std::uint32_t>> m_histogram;
    raster::TiffPtr m_tif;
    std::uint32_t m_imageLength = 0;
    std::uint32_t m_imageWidth = 0;
    std::uint16_t m_planarConfig = 0;
    std::uint16_t m_samplesPerPixel = 0;
    std::uint16_t m_bitsPerSample = 0;

private:
    bool SizesFitFile(const std::string& path) const;
    bool OpenWriter(const std::string& path);
    std::uint32_t BlockHeight() const;
    int ReadBlockRow(void* buffer, std::uint32_t row, std::uint16_t plane);
    bool FillTileRow(std::uint32_t top, std::uint16_t plane, std::vector<std::uint8_t>& rows);
    void AccumulateRow(const std::uint16_t* line, std::vector<std::vector<double>>& sums);
    void FinishStatistics(const std::vector<std::vector<double>>& sums);
    void PrintStatistics() const;

    // The decoded rows of one strip, or of one row of tiles, of one plane: rows are
    // read in any order, and compressed data decode only from a strip's start.
    struct Block {
        std::uint32_t top = UINT32_MAX;
        std::vector<std::uint8_t> bytes;
    };
    raster::TiffLayout m_layout;
    std::uint32_t m_rowsPerStrip = 1;
    bool m_writing = false;
    std::vector<Block> m_blocks;
    std::vector<std::uint8_t> m_tile;
    std::vector<std::uint8_t> m_line;
};
