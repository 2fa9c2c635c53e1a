#include "GeoTiffImage.h"

#include "raster/core/CFormat.h"
#include "raster/core/GeoKeyCopy.h"

#include <geotiff.h>
#include <tiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The decoded strips or rows of tiles held at once, one per plane, stay below this.
constexpr double kMaxHeldBytes = 512.0 * 1024 * 1024;
// Compressed data never shrinks more than this; a file claiming more is lying.
constexpr double kMaxCompression = 65536.0;

std::uint64_t RegularFileSize(const std::string& path, bool& regular) {
    struct stat st {};
    regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return regular ? std::uint64_t(st.st_size) : 0;
}

}  // namespace

CGeoTiffImage::~CGeoTiffImage() { Close(); }

bool CGeoTiffImage::Open(const std::string& path) {
    Close();
    bool regular = false;
    RegularFileSize(path, regular);
    if (!regular) return false;
    m_tif = raster::OpenTiff(path, "r");
    if (!m_tif) return false;
    m_layout = raster::TiffLayout::Read(m_tif.get());
    m_imageLength = m_layout.rows;
    m_imageWidth = m_layout.cols;
    m_samplesPerPixel = m_layout.bands;
    m_bitsPerSample = m_layout.bits;
    m_planarConfig = m_layout.planar;
    m_rowsPerStrip = m_layout.rows;
    TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, std::max<std::uint32_t>(m_layout.rows, 1));
    if (!SizesFitFile(path)) {
        Close();
        return false;
    }
    m_blocks.assign(m_layout.Planes(), Block{});
    return true;
}

bool CGeoTiffImage::SizesFitFile(const std::string& path) const {
    bool regular = false;
    const double fileBytes = double(RegularFileSize(path, regular));
    TIFF* tif = m_tif.get();
    const double rowBytes = double(TIFFScanlineSize64(tif));
    if (m_layout.cols == 0 || m_layout.rows == 0 || rowBytes <= 0) return false;
    if (rowBytes * BlockHeight() * m_layout.Planes() > kMaxHeldBytes) return false;
    if (m_layout.tiled && double(TIFFTileSize64(tif)) > kMaxHeldBytes) return false;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const double dataBytes = rowBytes * m_layout.rows * m_layout.Planes();
    if (compression == COMPRESSION_NONE) return dataBytes <= fileBytes;
    return dataBytes <= fileBytes * kMaxCompression;
}

bool CGeoTiffImage::OpenWriter(const std::string& path) {
    Close();
    m_tif = raster::OpenTiff(path, "w");
    m_writing = m_tif != nullptr;
    return m_writing;
}

bool CGeoTiffImage::Create(const std::string& path, const CGeoTiffImage& templ) {
    if (!OpenWriter(path)) return false;
    TIFF* tif = m_tif.get();
    m_imageLength = templ.m_imageLength;
    m_imageWidth = templ.m_imageWidth;
    m_planarConfig = PLANARCONFIG_CONTIG;
    m_bitsPerSample = 8;
    m_samplesPerPixel = 1;
    const bool set = TIFFSetField(tif, TIFFTAG_IMAGELENGTH, m_imageLength) &&
                     TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, m_imageWidth) &&
                     TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                     TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
                     TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
                     TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    return set;
}

bool CGeoTiffImage::OpenForWrite(const std::string& path) { return OpenWriter(path); }

bool CGeoTiffImage::Close() {
    bool ok = true;
    if (m_tif && m_writing) ok = TIFFFlush(m_tif.get()) == 1;
    m_tif.reset();
    m_writing = false;
    m_blocks.clear();
    m_tile.clear();
    m_line.clear();
    return ok;
}

bool CGeoTiffImage::IsAnalysable() const {
    using raster::SampleKind;
    return m_tif && !m_writing && m_layout.kind &&
           (*m_layout.kind == SampleKind::UInt8 || *m_layout.kind == SampleKind::UInt16) &&
           (m_planarConfig == PLANARCONFIG_CONTIG || m_planarConfig == PLANARCONFIG_SEPARATE) &&
           m_samplesPerPixel >= 1 && m_samplesPerPixel <= kMaxBands && m_layout.UnitsFit(m_tif.get());
}

std::vector<std::uint8_t> CGeoTiffImage::GetScanlineBuffer() const {
    const tmsize_t size = m_tif ? TIFFScanlineSize(m_tif.get()) : 0;
    return std::vector<std::uint8_t>(std::size_t(std::max<tmsize_t>(size, 1)), 0);
}

int CGeoTiffImage::ReadScanline(void* buffer, std::uint32_t row, std::uint16_t sample) {
    if (!m_tif || m_writing || row >= m_imageLength) return -1;
    if (!m_layout.UnitsFit(m_tif.get())) return TIFFReadScanline(m_tif.get(), buffer, row, sample) < 0 ? -1 : 1;
    return ReadBlockRow(buffer, row, sample);
}

std::uint32_t CGeoTiffImage::BlockHeight() const { return m_layout.tiled ? m_layout.tileLength : m_rowsPerStrip; }

int CGeoTiffImage::ReadBlockRow(void* buffer, std::uint32_t row, std::uint16_t plane) {
    if (plane >= m_blocks.size()) return -1;
    const std::size_t rowBytes = std::size_t(TIFFScanlineSize64(m_tif.get()));
    const std::uint32_t height = BlockHeight();
    const std::uint32_t top = row - row % height;
    Block& held = m_blocks[plane];
    if (held.top != top) {
        held.top = UINT32_MAX;
        held.bytes.resize(rowBytes * height);
        if (m_layout.tiled) {
            if (!FillTileRow(top, plane, held.bytes)) return -1;
        } else {
            const tmsize_t want = tmsize_t(std::min(height, m_layout.rows - top) * rowBytes);
            const tstrip_t strip = TIFFComputeStrip(m_tif.get(), top, plane);
            if (TIFFReadEncodedStrip(m_tif.get(), strip, held.bytes.data(), want) < want) return -1;
        }
        held.top = top;
    }
    std::memcpy(buffer, held.bytes.data() + std::size_t(row - top) * rowBytes, rowBytes);
    return 1;
}

bool CGeoTiffImage::FillTileRow(std::uint32_t top, std::uint16_t plane, std::vector<std::uint8_t>& rows) {
    const std::size_t rowBytes = std::size_t(TIFFScanlineSize64(m_tif.get()));
    const std::size_t pixelBytes = rowBytes / m_layout.cols;
    const std::size_t tileRowBytes = m_layout.tileWidth * pixelBytes;
    const std::uint32_t height = std::min(m_layout.tileLength, m_layout.rows - top);
    m_tile.resize(std::size_t(TIFFTileSize64(m_tif.get())));
    for (std::uint32_t x0 = 0; x0 < m_layout.cols; x0 += m_layout.tileWidth) {
        if (TIFFReadTile(m_tif.get(), m_tile.data(), x0, top, 0, plane) < 0) return false;
        const std::size_t width = std::min(m_layout.tileWidth, m_layout.cols - x0) * pixelBytes;
        for (std::uint32_t j = 0; j < height; ++j)
            std::memcpy(rows.data() + j * rowBytes + x0 * pixelBytes, m_tile.data() + j * tileRowBytes, width);
    }
    return true;
}

int CGeoTiffImage::WriteScanline(void* buffer, std::uint32_t row) {
    if (!m_tif || !m_writing) return -1;
    return TIFFWriteScanline(m_tif.get(), buffer, row, 0) < 0 ? -1 : 1;
}

bool CGeoTiffImage::ReadPixels(std::uint32_t row, std::uint16_t* line) {
    if (!IsAnalysable()) return false;
    const std::size_t bands = m_samplesPerPixel;
    const std::size_t cols = m_imageWidth;
    const bool wide = m_bitsPerSample == 16;
    if (m_line.empty()) m_line = GetScanlineBuffer();
    const bool planes = m_planarConfig == PLANARCONFIG_SEPARATE;
    const std::size_t perRead = planes ? cols : cols * bands;
    for (std::size_t b = 0; b < (planes ? bands : 1); ++b) {
        if (ReadScanline(m_line.data(), row, std::uint16_t(b)) != 1) return false;
        const std::size_t stride = planes ? bands : 1;
        for (std::size_t i = 0; i < perRead; ++i)
            line[i * stride + b] =
                wide ? raster::LoadSample<std::uint16_t>(m_line.data(), i) : std::uint16_t(m_line[i]);
    }
    return true;
}

bool CGeoTiffImage::ComputeStatistics() {
    if (!IsAnalysable()) return false;
    const std::size_t bands = m_samplesPerPixel;
    m_histogram.assign(bands, std::vector<std::uint32_t>(65536, 0));
    std::vector<std::vector<double>> sums(bands, std::vector<double>(bands, 0.0));
    std::vector<std::uint16_t> line(std::size_t(m_imageWidth) * bands);
    for (std::uint32_t r = 0; r < m_imageLength; ++r) {
        if (!ReadPixels(r, line.data())) return false;
        AccumulateRow(line.data(), sums);
    }
    FinishStatistics(sums);
    PrintStatistics();
    return true;
}

// Products of pairs are summed once per unordered pair: v[l] x v[m] is v[m] x v[l].
void CGeoTiffImage::AccumulateRow(const std::uint16_t* line, std::vector<std::vector<double>>& sums) {
    const std::size_t bands = m_samplesPerPixel;
    std::vector<double> v(bands);
    for (std::size_t x = 0; x < m_imageWidth; ++x) {
        const std::uint16_t* pixel = line + x * bands;
        for (std::size_t b = 0; b < bands; ++b) {
            v[b] = pixel[b];
            ++m_histogram[b][pixel[b]];
        }
        for (std::size_t l = 0; l < bands; ++l) {
            double* row = sums[l].data();
            for (std::size_t m = l; m < bands; ++m) row[m] += v[m] * v[l];
        }
    }
}

void CGeoTiffImage::FinishStatistics(const std::vector<std::vector<double>>& sums) {
    const std::size_t bands = m_samplesPerPixel;
    const double n = double(m_imageWidth) * double(m_imageLength);
    m_mean.assign(bands, 0.0);
    m_sd.assign(bands, 0.0);
    m_variance.assign(bands, 0.0);
    for (std::size_t b = 0; b < bands; ++b) {
        const std::vector<std::uint32_t>& h = m_histogram[b];
        double total = 0.0;
        for (std::size_t v = 0; v < h.size(); ++v) total += double(v) * double(h[v]);
        m_mean[b] = total / n;
        double squares = 0.0;
        for (std::size_t v = 0; v < h.size(); ++v)
            if (h[v]) squares += double(h[v]) * (double(v) - m_mean[b]) * (double(v) - m_mean[b]);
        m_sd[b] = std::sqrt(squares / n);
        m_variance[b] = m_sd[b] * m_sd[b];
    }
    m_covariance.assign(bands, std::vector<double>(bands, 0.0));
    for (std::size_t l = 0; l < bands; ++l)
        for (std::size_t m = 0; m < bands; ++m)
            m_covariance[l][m] = (l <= m ? sums[l][m] : sums[m][l]) / n - m_mean[m] * m_mean[l];
}

void CGeoTiffImage::PrintStatistics() const {
    std::string text;
    for (std::size_t b = 0; b < m_mean.size(); ++b)
        text += raster::CFormat("mean = %lf\tsd = %lf\tvarience = %lf\n", {m_mean[b], m_sd[b], m_variance[b]});
    for (const auto& row : m_covariance) {
        for (double v : row) text += raster::CFormat("%lf\t", {v});
        text += "\n";
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

bool CGeoTiffImage::CopyGeoreference(CGeoTiffImage& destination) const {
    if (!m_tif || !destination.m_tif || !destination.m_writing) return false;
    raster::GtifPtr keys = raster::NewGtif(m_tif.get());
    if (!keys) return false;
    raster::GtifPtr target = raster::NewGtif(destination.m_tif.get());
    if (!target) return false;
    bool ok = raster::CopyGeoreference(m_tif.get(), keys.get(), destination.m_tif.get(), target.get());
    return GTIFWriteKeys(target.get()) != 0 && ok;
}
