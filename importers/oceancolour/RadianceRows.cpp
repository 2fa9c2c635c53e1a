/*
 * Checks that an image is an eight-band float32 stack, then turns its rows, or the product's band
 * rows, into one layout: columns x 8 floats per row, with each pixel's bands together. Contiguous
 * images are copied straight across, while planar images and the product are gathered one band at
 * a time.
 */
#include "RadianceRows.h"

#include <tiffio.h>

#include <cstring>

namespace oceancolour {

std::string StackImageProblem(const CGeoTiffImage& image) {
    if (image.m_samplesPerPixel != kBandCount) return "does not hold 8 bands";
    std::uint16_t format = SAMPLEFORMAT_UINT;
    // TIFFGetFieldDefaulted falls back to the default when the tag is absent, and format starts as
    // unsigned integer in case it is not set.
    TIFFGetFieldDefaulted(image.Handle(), TIFFTAG_SAMPLEFORMAT, &format);
    if (format != SAMPLEFORMAT_IEEEFP || image.m_bitsPerSample != 32) return "does not hold 32-bit real samples";
    const bool together = image.m_planarConfig == PLANARCONFIG_CONTIG;
    if (!together && image.m_planarConfig != PLANARCONFIG_SEPARATE) return "has an unknown sample organisation";
    // Each scanline must hold exactly the samples read from it.
    const std::uint64_t expected = std::uint64_t(image.m_imageWidth) * 4 * (together ? kBandCount : 1);
    if (std::uint64_t(TIFFScanlineSize64(image.Handle())) != expected) return "has rows of an unexpected size";
    return {};
}

CImageRadianceRows::CImageRadianceRows(CGeoTiffImage& image) : m_image(image), m_line(image.GetScanlineBuffer()) {}

bool CImageRadianceRows::ReadRow(std::uint32_t row, float* radiances) {
    // The row is recorded before reading so that Error() names the row that failed.
    m_failedRow = row;
    const std::size_t columns = m_image.m_imageWidth;
    if (m_image.m_planarConfig == PLANARCONFIG_CONTIG) {
        if (m_image.ReadScanline(m_line.data(), row) != 1) return false;
        // The contiguous scanline already has the output layout, so it is copied whole.
        std::memcpy(radiances, m_line.data(), columns * kBandCount * sizeof(float));
        return true;
    }
    for (std::uint16_t band = 0; band < kBandCount; ++band) {
        if (m_image.ReadScanline(m_line.data(), row, band) != 1) return false;
        for (std::size_t c = 0; c < columns; ++c)
            std::memcpy(&radiances[c * kBandCount + band], m_line.data() + c * sizeof(float), sizeof(float));
    }
    return true;
}

CProductRadianceRows::CProductRadianceRows(COceanProduct& product, std::int32_t pixels)
    : m_product(product), m_band(std::size_t(pixels)) {}

bool CProductRadianceRows::ReadRow(std::uint32_t row, float* radiances) {
    for (int band = 0; band < kBandCount; ++band) {
        if (!m_product.ReadBandRow(band, row, m_band.data())) return false;
        // Band b of pixel c goes to radiances[c*8+b]. The row length is the pixels given at
        // construction.
        for (std::size_t c = 0; c < m_band.size(); ++c) radiances[c * kBandCount + std::size_t(band)] = m_band[c];
    }
    return true;
}

}  // namespace oceancolour
