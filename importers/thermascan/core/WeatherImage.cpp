/*
 * Writes one uncompressed, contiguous, grey TIFF into the temporary file of a CSafeOutput, and
 * moves it onto its path only at the end. The calls go in order: Create opens the output and the
 * TIFF and sets the tags, WriteRow hands each row to the row writer and counts its bytes for the
 * write-behind, Close flushes the directory and releases the TIFF, and Commit moves the file. Any
 * failure goes through Fail, which releases every handle and keeps Error and Reason, so every
 * later call returns false.
 */
#include "WeatherImage.h"

#include "raster/core/TiffWriting.h"

#include <tiffio.h>

#include <cerrno>
#include <cstring>

namespace thermascan {

namespace {

constexpr const char* kCannotCreate = "Cannot create the output file";
constexpr const char* kCannotWrite = "Error writing the output file";

}  // namespace

// The row writer and the write-behind hold the raw TIFF pointer, so they are released first; the
// TIFF is closed before the output it writes into.
bool WeatherImage::Fail(const std::string& what, std::string reason) {
    m_writer.reset();
    m_behind.reset();
    m_tif.reset();
    m_out.reset();  // removes the temporary file
    m_error = what + " " + m_path;
    m_reason = std::move(reason);
    return false;
}

bool WeatherImage::FailWriting(const char* what) {
    // Read before Fail's releases can change errno.
    const int error = errno;
    return Fail(what, error ? std::strerror(error) : "the file could not be written");
}

bool WeatherImage::Create(const ImageShape& s) {
    m_out = std::make_unique<raster::CSafeOutput>(m_path);
    if (!m_out->IsOpen()) return Fail(kCannotCreate, m_out->Error());
    errno = 0;
    const std::uint64_t bytes = raster::ImageBytes(s.width, s.height, s.samples, s.bits);
    m_tif = raster::OpenTiff(m_out->WritePath(), raster::TiffWriteMode(bytes));
    if (!m_tif) return FailWriting(kCannotCreate);
    TIFF* tif = m_tif.get();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    if (s.format != 0) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.format);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    raster::SetExtraSamples(tif, PHOTOMETRIC_MINISBLACK, s.samples);
    // Strips of bounded size, written as the rows come.
    raster::SetBoundedRowsPerStrip(tif);
    // Bytes per pixel: 5 samples of 16 bits give 10.
    m_writer = std::make_unique<raster::CTiffRowWriter>(tif, std::size_t(s.samples) * (s.bits / 8));
    m_behind = std::make_unique<raster::CWriteBehind>(tif, kFlushEvery);
    m_rowBytes = std::size_t(s.width) * s.samples * (s.bits / 8);
    return true;
}

bool WeatherImage::WriteRow(const void* row, std::uint32_t y) {
    if (!m_tif) return false;
    errno = 0;
    if (!m_writer->Write(y, static_cast<const std::uint8_t*>(row))) return FailWriting(kCannotWrite);
    m_behind->Written(m_rowBytes);
    return true;
}

bool WeatherImage::Close() {
    if (!m_tif) return false;
    errno = 0;
    if (!TIFFFlush(m_tif.get())) return FailWriting(kCannotWrite);
    m_writer.reset();
    m_behind.reset();
    m_tif.reset();
    return true;
}

bool WeatherImage::Commit() {
    // Only after a successful Close: no TIFF is open, and the output is still held.
    if (m_tif || !m_out) return false;
    if (!m_out->Commit()) return Fail(kCannotWrite, m_out->Error());
    m_out.reset();
    return true;
}

}  // namespace thermascan
