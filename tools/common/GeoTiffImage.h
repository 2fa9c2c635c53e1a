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
#include "raster/core/TiffWriting.h"

#include <cstdint>
#include <memory>
#include <optional>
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

    // Opens a regular file with data for reading and reads its layout. False, with
    // nothing open, no size kept and Problem() telling why, when it is no TIFF libtiff
    // can open, it is cut short, its sample layout is impossible or its sizes claim more
    // pixel data than the file can hold; nothing is sized by such a claim. Rows are read
    // through the raster core's checked reader of rows in any order.
    bool Open(const std::string& path);
    // Opens for writing and sets ImageLength and ImageWidth from the template,
    // PlanarConfiguration 1, BitsPerSample 8, Compression none and
    // PhotometricInterpretation min-is-black; SamplesPerPixel stays libtiff's 1. The
    // file is a BigTIFF when its pixels, of `pixelBytes` each, need it
    // (raster::TiffWriteMode).
    bool Create(const std::string& path, const CGeoTiffImage& templ, std::uint64_t pixelBytes = 1);
    // Opens for writing and sets no tag; a BigTIFF when samples of `sampleBytes` in
    // all need it.
    bool OpenForWrite(const std::string& path, std::uint64_t sampleBytes);
    // Closes the file; for a file open for writing, false when its last data or
    // directory could not be written (Problem() then says why).
    bool Close();
    bool IsOpen() const { return m_tif != nullptr; }
    // The last Open found a TIFF that libtiff reads, whether or not it kept it open.
    bool IsTiff() const { return m_isTiff; }
    TIFF* Handle() const { return m_tif.get(); }

    // 8- or 16-bit integer samples, unsigned or signed, whole per pixel, samples
    // together or in planes, 1 to kMaxBands bands: what the statistics, Axiform and
    // Clusterra take.
    bool IsAnalysable() const;
    // Why the last Open failed, why an open image is not analysable, or why a file
    // open for writing (or just closed) could not be written: the system's reason
    // ("No space left on device") where it gave one. In words for a message's detail;
    // empty when none of these.
    std::string Problem() const;
    // What to add to a value of ReadPixels to get the sample's own value: 0 for
    // unsigned samples, -128 or -32768 for signed ones, which ReadPixels shifts into
    // the unsigned range (order kept).
    int SampleOffset() const;

    // A zeroed block of one scanline (libtiff's scanline size).
    std::vector<std::uint8_t> GetScanlineBuffer() const;
    // Row `row` (of plane `sample` for planar configuration 2) into the buffer.
    int ReadScanline(void* buffer, std::uint32_t row, std::uint16_t sample = 0);
    // Rows go out in bounded strips through the raster core's row writer; set every
    // tag before the first row.
    int WriteScanline(void* buffer, std::uint32_t row);
    // Row `row` as columns x bands values, the bands of a pixel together, signed
    // samples shifted by -SampleOffset(). Only for analysable images; false when a
    // read fails. Rows taken top to bottom decode every strip or tile once.
    bool ReadPixels(std::uint32_t row, std::uint16_t* line);
    // Why the last read of a row failed, for a message's detail: "row 5 cannot be
    // read: " and what libtiff found wrong ("tile 0 ... lies beyond the end of the
    // file"); empty before any failure.
    const std::string& ReadFailure() const { return m_readFailure; }

    // The no-data value the file declares (GDAL_NODATA) as ReadPixels gives a sample
    // of it; nothing when it declares none or none that its samples can hold.
    std::optional<std::uint16_t> NoDataValue() const { return m_noData; }
    // The declaration as the file writes it ("-32768"); empty without one.
    const std::string& NoDataText() const { return m_noDataText; }
    // A pixel of ReadPixels (bands values together) that a band marks as no data.
    bool IsNoData(const std::uint16_t* pixel) const;

    // Statistics of the pixels with data (population: divided by their count), also
    // printed to the standard output; pixels that a band marks as no data are left
    // out and counted in m_noDataPixels. False when the image is not analysable or a
    // row cannot be read. The histograms count ReadPixels' values; means, deviations
    // and covariances are of the samples' own values.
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
    std::uint64_t m_noDataPixels = 0;
    raster::TiffPtr m_tif;
    std::uint32_t m_imageLength = 0;
    std::uint32_t m_imageWidth = 0;
    std::uint16_t m_planarConfig = 0;
    std::uint16_t m_samplesPerPixel = 0;
    std::uint16_t m_bitsPerSample = 0;

private:
    bool Refuse(std::string problem);
    bool OpenWriter(const std::string& path, std::uint64_t sampleBytes);
    void NoteWriteFailure(int error, unsigned errorsBefore);
    bool PrepareWriter();
    void AccumulateRow(const std::uint16_t* line, std::vector<std::vector<double>>& sums);
    void FinishStatistics(const std::vector<std::vector<double>>& sums);
    void PrintStatistics() const;

    bool CheckRows(const std::string& path);
    // One plane's row through the row reader; a failure is kept for ReadFailure.
    bool ReadPlaneRow(int plane, std::uint32_t row, std::uint8_t* samples);
    void ReadNoData();

    raster::TiffLayout m_layout;
    std::unique_ptr<raster::CTiffPlaneRows> m_rows;  // while open for reading samples it can take
    std::unique_ptr<raster::CTiffRowWriter> m_writer;
    std::string m_problem;
    std::string m_readFailure;
    std::optional<std::uint16_t> m_noData;
    std::string m_noDataText;
    bool m_writing = false;
    bool m_isTiff = false;
    std::vector<std::uint8_t> m_line;
    std::vector<std::uint8_t> m_plane;
};
