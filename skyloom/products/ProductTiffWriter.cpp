/*
 * Writes the output GeoTIFF of a conversion through libtiff and the raster helpers. Open creates
 * the file, sized by its image bytes, and sets its tags; SetGeoreference adds the tie point and
 * scale; WriteScanline streams the rows; Close flushes the key set and the directory. The path is
 * kept from a successful open until Close or Abandon. Any end other than a successful Close
 * removes the file, including the destructor and a second Open.
 */
#include "ProductTiffWriter.h"

#include "raster/core/TiffWriting.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <filesystem>

namespace products {

CProductTiffWriter::~CProductTiffWriter() { Abandon(); }

CProductTiffWriter::OpenResult CProductTiffWriter::Open(const std::string& path, const TiffLayout& l) {
    // Reusing the writer removes any file it left unfinished before the next one opens.
    Abandon();
    // Any depth other than 16 is written as 8 bits, so a bitsPerSample of 12 gives an 8-bit file.
    const std::uint16_t bits = l.bitsPerSample == 16 ? 16 : 8;
    m_tif = raster::OpenTiff(path, raster::TiffWriteMode(raster::ImageBytes(l.width, l.height, l.bands, bits)));
    if (!m_tif) return OpenResult::CannotOpen;
    // Kept as soon as the file exists, so that Abandon after a failed key handle removes the file
    // just created.
    m_path = path;
    m_gtif = raster::NewGtif(m_tif.get());
    if (!m_gtif) {
        Abandon();
        return OpenResult::NoKeys;
    }
    TIFF* tif = m_tif.get();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.bands);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar == 2 ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // Bands beyond the first are extra samples of a grey image; saying so keeps readers quiet.
    raster::SetExtraSamples(tif, PHOTOMETRIC_MINISBLACK, l.bands);
    // Without it libtiff makes the whole image one strip and keeps it in memory until
    // the file closes; its default strip size streams the scanlines to disk instead.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    return OpenResult::Ok;
}

bool CProductTiffWriter::SetGeoreference(double x, double y, double sizeX, double sizeY) {
    if (!m_tif) return false;
    // Raster point (0, 0) is tied to model point (x, y), so x and y place the top-left corner of
    // the first pixel.
    double tie[6] = {0.0, 0.0, 0.0, x, y, 0.0};
    double scale[3] = {sizeX, sizeY, 0.0};
    bool ok = TIFFSetField(m_tif.get(), TIFFTAG_GEOTIEPOINTS, 6, tie) != 0;
    // The scale is set even when the tie point failed; ok ends false if either call failed.
    ok = TIFFSetField(m_tif.get(), TIFFTAG_GEOPIXELSCALE, 3, scale) != 0 && ok;
    return ok;
}

std::int64_t CProductTiffWriter::ScanlineSize() const {
    return m_tif ? static_cast<std::int64_t>(TIFFScanlineSize64(m_tif.get())) : 0;
}

bool CProductTiffWriter::WriteScanline(const std::uint8_t* line, std::uint32_t row, std::uint16_t plane) {
    if (!m_tif) return false;
    return TIFFWriteScanline(m_tif.get(), const_cast<std::uint8_t*>(line), row, plane) == 1;
}

bool CProductTiffWriter::Close() {
    if (!m_tif) return false;
    // The keys are flushed while both handles still live; the key handle is then freed before the
    // TIFF handle.
    bool ok = raster::FlushGeoTiff(m_tif.get(), m_gtif.get());
    m_gtif.reset();
    m_tif.reset();
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    m_path.clear();
    return ok;
}

void CProductTiffWriter::Abandon() {
    // A writer with nothing open and no path leaves the disk alone.
    if (!m_tif && m_path.empty()) return;
    m_gtif.reset();
    m_tif.reset();
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove(m_path, ec);
    m_path.clear();
}

}  // namespace products
