/*
 * Wraps one libtiff handle that is open either for reading or for writing, as m_writing tells.
 * Open reads the layout and no-data value and checks the file before any row; Refuse closes it and
 * wipes every size on failure. Reads go ReadPixels, then ReadPlaneRow, then the plane row reader,
 * with planes interleaved and signed samples shifted into the unsigned range. ComputeStatistics
 * drives ReadPixels row by row through AccumulateRow and FinishStatistics. Writes open through
 * OpenWriter and build the row writer on the first WriteScanline; Close flushes and keeps the
 * first write failure in m_problem.
 */
#include "GeoTiffImage.h"

#include "raster/core/CFormat.h"
#include "raster/core/GeoKeyCopy.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffSamples.h"

#include <geotiff.h>
#include <tiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

// The result of Close, and so a failed flush, is lost here; only m_problem keeps it.
CGeoTiffImage::~CGeoTiffImage() { Close(); }

bool CGeoTiffImage::Refuse(std::string problem) {
    Close();
    // Nothing of a refused file is taken: no size of it sizes an output.
    m_layout = {};
    m_imageLength = m_imageWidth = 0;
    m_planarConfig = m_samplesPerPixel = m_bitsPerSample = 0;
    m_problem = std::move(problem);
    return false;
}

bool CGeoTiffImage::Open(const std::string& path) {
    // Each open starts from nothing, so a no-data value, a read failure or a problem of an earlier
    // file cannot carry over.
    Close();
    m_problem.clear();
    m_readFailure.clear();
    m_noData.reset();
    m_noDataText.clear();
    m_isTiff = false;
    if (const std::string problem = raster::DataFileProblem(path); !problem.empty()) return Refuse(problem);
    // The error count is taken before the open so that the reason names only what this open
    // raised.
    const unsigned errors = raster::TiffErrorCount();
    m_tif = raster::OpenTiff(path, "r");
    if (!m_tif) return Refuse(raster::TiffOpenFailureReason(path, errors));
    m_isTiff = true;
    m_layout = raster::TiffLayout::Read(m_tif.get());
    m_imageLength = m_layout.rows;
    m_imageWidth = m_layout.cols;
    m_samplesPerPixel = m_layout.bands;
    m_bitsPerSample = m_layout.bits;
    m_planarConfig = m_layout.planar;
    ReadNoData();
    if (m_layout.cols == 0 || m_layout.rows == 0) return Refuse("it holds no image");
    if (std::string claim = raster::ClaimedImageProblem(m_tif.get(), m_layout); !claim.empty())
        return Refuse(std::move(claim));
    // Samples of another kind stay open, unread, so that the caller can say so.
    if (!m_layout.kind || !m_layout.UnitsFit(m_tif.get())) return true;
    // Reached only for a known kind whose units fit; without CheckRows there is no m_rows, and
    // Problem() reports why.
    return CheckRows(path);
}

// Before any row is read: the file holds every strip and tile its tags list, and can
// back the buffers they size.
bool CGeoTiffImage::CheckRows(const std::string& path) {
    TIFF* tif = m_tif.get();
    // The strips and tiles are checked against the file's length before the row reader is built on
    // them.
    if (std::string cut = raster::CutShortText(tif, m_layout); !cut.empty()) return Refuse(std::move(cut));
    m_rows = std::make_unique<raster::CTiffPlaneRows>(tif, path);
    if (!m_rows->Usable()) return Refuse(m_rows->Problem());
    return true;
}

void CGeoTiffImage::ReadNoData() {
    m_noDataText = raster::ReadNoDataText(m_tif.get()).value_or("");
    const std::optional<double> value = raster::ReadNoData(m_tif.get());
    // Only 8- and 16-bit integer kinds keep a no-data value; any other declaration is kept only as
    // text.
    if (!value || !m_layout.kind || (m_layout.bits != 8 && m_layout.bits != 16)) return;
    // Samples read are shifted into the unsigned range: so is the value.
    const double shifted = *value - SampleOffset();
    const double highest = m_layout.bits == 16 ? 65535.0 : 255.0;
    if (shifted >= 0.0 && shifted <= highest && shifted == std::floor(shifted)) m_noData = std::uint16_t(shifted);
}

bool CGeoTiffImage::IsNoData(const std::uint16_t* pixel) const {
    if (!m_noData) return false;
    // One band holding the value is enough: the whole pixel counts as no data.
    for (std::size_t b = 0; b < m_samplesPerPixel; ++b)
        if (pixel[b] == *m_noData) return true;
    return false;
}

bool CGeoTiffImage::OpenWriter(const std::string& path, std::uint64_t sampleBytes) {
    Close();
    m_problem.clear();
    m_noData.reset();
    m_noDataText.clear();
    // The mode, and so whether the file is a BigTIFF, follows from the byte count given.
    m_tif = raster::OpenTiff(path, raster::TiffWriteMode(sampleBytes));
    m_writing = m_tif != nullptr;
    // On failure the reason is libtiff's last message.
    if (!m_writing) m_problem = raster::LastTiffMessage();
    return m_writing;
}

bool CGeoTiffImage::Create(const std::string& path, const CGeoTiffImage& templ, std::uint64_t pixelBytes) {
    if (!OpenWriter(path, raster::ImageBytes(templ.m_imageWidth, templ.m_imageLength, pixelBytes, 8))) return false;
    TIFF* tif = m_tif.get();
    m_imageLength = templ.m_imageLength;
    m_imageWidth = templ.m_imageWidth;
    m_planarConfig = PLANARCONFIG_CONTIG;
    m_bitsPerSample = 8;
    m_samplesPerPixel = 1;
    // The && chain stops at the first tag that cannot be set. SamplesPerPixel is left for the
    // caller to set.
    const bool set = TIFFSetField(tif, TIFFTAG_IMAGELENGTH, m_imageLength) &&
                     TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, m_imageWidth) &&
                     TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                     TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
                     TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
                     TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    return set;
}

bool CGeoTiffImage::OpenForWrite(const std::string& path, std::uint64_t sampleBytes) {
    return OpenWriter(path, sampleBytes);
}

bool CGeoTiffImage::Close() {
    bool ok = true;
    // Only a writer is flushed; closing a reader always returns true.
    if (m_tif && m_writing) {
        const unsigned errors = raster::TiffErrorCount();
        // errno is cleared so that a value left by an earlier call is not reported as the flush's
        // reason.
        errno = 0;
        ok = TIFFFlush(m_tif.get()) == 1;
        if (!ok) NoteWriteFailure(errno, errors);
    }
    // The row writer and the row reader were built on the handle, so they are released before it.
    m_writer.reset();
    m_rows.reset();
    m_tif.reset();
    m_writing = false;
    m_line.clear();
    return ok;
}

bool CGeoTiffImage::IsAnalysable() const { return m_tif && !m_writing && Problem().empty(); }

std::string CGeoTiffImage::Problem() const {
    using raster::SampleKind;
    // For a writer, or with nothing open, only the stored reason is told.
    if (!m_tif || m_writing) return m_problem;
    if (!m_layout.kind)
        return "its samples are of a kind that is not read (" +
               raster::SampleFormatText(m_layout.bits, m_layout.format) + ")";
    // With a known kind but no row reader, Open found units that do not fit.
    if (!m_rows) return "its samples are packed, subsampled or of an unknown organisation";
    const SampleKind kind = *m_layout.kind;
    if (kind != SampleKind::UInt8 && kind != SampleKind::UInt16 && kind != SampleKind::Int8 &&
        kind != SampleKind::Int16)
        return kind == SampleKind::Float32 ? "its samples are 32-bit real numbers; 8- or 16-bit integers are taken"
                                           : "its samples are 32-bit integers; 8- or 16-bit integers are taken";
    if (m_planarConfig != PLANARCONFIG_CONTIG && m_planarConfig != PLANARCONFIG_SEPARATE)
        return "its samples are of an unknown organisation";
    // kMaxBands bounds the 65536-bin histogram that ComputeStatistics builds for each band.
    if (m_samplesPerPixel < 1 || m_samplesPerPixel > kMaxBands)
        return "it has " + std::to_string(m_samplesPerPixel) + " bands; 1 to " + std::to_string(kMaxBands) +
               " are taken";
    return {};
}

int CGeoTiffImage::SampleOffset() const {
    if (!m_layout.kind) return 0;
    return *m_layout.kind == raster::SampleKind::Int16  ? -32768
           : *m_layout.kind == raster::SampleKind::Int8 ? -128
                                                        : 0;
}

std::vector<std::uint8_t> CGeoTiffImage::GetScanlineBuffer() const {
    const tmsize_t size = m_tif ? TIFFScanlineSize(m_tif.get()) : 0;
    // At least one byte, so the buffer's data() is usable even with no handle or a zero scanline
    // size.
    return std::vector<std::uint8_t>(std::size_t(std::max<tmsize_t>(size, 1)), 0);
}

int CGeoTiffImage::ReadScanline(void* buffer, std::uint32_t row, std::uint16_t sample) {
    // The `sample` argument is passed on as the plane.
    if (!m_tif || m_writing || !m_rows) return -1;
    return ReadPlaneRow(sample, row, static_cast<std::uint8_t*>(buffer)) ? 1 : -1;
}

bool CGeoTiffImage::ReadPlaneRow(int plane, std::uint32_t row, std::uint8_t* samples) {
    const unsigned errors = raster::TiffErrorCount();
    if (m_rows->Read(plane, row, samples)) return true;
    const std::string why = raster::TiffFailureReason(TIFFFileName(m_tif.get()), errors);
    // Rows are counted from 1 for the user; the widening keeps row 4294967295 from wrapping to 0.
    m_readFailure = "row " + std::to_string(std::uint64_t(row) + 1) + " cannot be read";
    if (!why.empty()) m_readFailure += ": " + why;
    return false;
}

bool CGeoTiffImage::PrepareWriter() {
    TIFF* tif = m_tif.get();
    // Only a stripped file gets its rows per strip bounded; a tiled file keeps its tiles.
    if (!TIFFIsTiled(tif)) {
        std::uint32_t wanted = 0;
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &wanted);
        raster::SetBoundedRowsPerStrip(tif, wanted);
    }
    std::uint16_t samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Extra samples are declared only when the caller has not already declared them.
    if (raster::ReadExtraSamples(tif).empty()) raster::SetExtraSamples(tif, photometric, samples);
    std::uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    const auto scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif));
    // Bytes per pixel are the scanline size over the width: 300 bytes for 100 columns give 3.
    // Without either, no writer is built.
    if (width == 0 || scanline == 0) return false;
    m_writer = std::make_unique<raster::CTiffRowWriter>(tif, std::size_t(scanline / width));
    return true;
}

int CGeoTiffImage::WriteScanline(void* buffer, std::uint32_t row) {
    if (!m_tif || !m_writing) return -1;
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    const bool written =
        (m_writer || PrepareWriter()) && m_writer->Write(row, static_cast<const std::uint8_t*>(buffer));
    if (!written) NoteWriteFailure(errno, errors);
    return written ? 1 : -1;
}

// The first failure is the one to tell: later ones follow from it.
void CGeoTiffImage::NoteWriteFailure(int error, unsigned errorsBefore) {
    if (m_problem.empty()) m_problem = raster::WriteFailureReason(TIFFFileName(m_tif.get()), error, errorsBefore);
}

bool CGeoTiffImage::ReadPixels(std::uint32_t row, std::uint16_t* line) {
    if (!IsAnalysable()) return false;
    // ReadPixels fills one value per column and band: 100 columns of 3 bands give 300.
    const std::size_t values = std::size_t(m_imageWidth) * m_samplesPerPixel;
    const bool wide = m_bitsPerSample == 16;
    const std::size_t bytes = wide ? 2 : 1;
    m_line.resize(values * bytes);
    const int planes = m_layout.Planes();
    // A single plane already holds each pixel's bands together, so it is read straight into
    // m_line.
    if (planes == 1) {
        if (!ReadPlaneRow(0, row, m_line.data())) return false;
    } else {
        m_plane.resize(m_rows->RowBytes());
        for (int p = 0; p < planes; ++p) {
            if (!ReadPlaneRow(p, row, m_plane.data())) return false;
            // Plane p of column c goes to value c x planes + p: with 3 planes of 2-byte samples,
            // column 4 of plane 1 lands at byte (4 x 3 + 1) x 2 = 26.
            for (std::size_t c = 0; c < m_imageWidth; ++c)
                std::memcpy(m_line.data() + (c * planes + std::size_t(p)) * bytes, m_plane.data() + c * bytes, bytes);
        }
    }
    // Flipping the sign bit shifts two's complement values by half the range.
    const bool sign = SampleOffset() != 0;
    // For Int16, -32768 (0x8000) becomes 0 and 32767 (0x7FFF) becomes 0xFFFF, so the order of the
    // values is kept.
    if (wide) {
        const std::uint16_t flip = sign ? 0x8000 : 0;
        for (std::size_t i = 0; i < values; ++i) line[i] = raster::LoadSample<std::uint16_t>(m_line.data(), i) ^ flip;
    } else {
        const std::uint8_t flip = sign ? 0x80 : 0;
        for (std::size_t i = 0; i < values; ++i) line[i] = std::uint8_t(m_line[i] ^ flip);
    }
    return true;
}

bool CGeoTiffImage::ComputeStatistics() {
    if (!IsAnalysable()) return false;
    const std::size_t bands = m_samplesPerPixel;
    // Each band gets 65536 bins, indexed directly by the ReadPixels value, whatever the bit depth.
    m_histogram.assign(bands, std::vector<std::uint32_t>(65536, 0));
    m_noDataPixels = 0;
    std::vector<std::vector<double>> sums(bands, std::vector<double>(bands, 0.0));
    std::vector<std::uint16_t> line(std::size_t(m_imageWidth) * bands);
    // A failed row returns false before FinishStatistics, leaving the histograms partly filled and
    // the means, deviations and covariances of any earlier run.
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
    // The offset turns each ReadPixels value back into the sample's own value, so the pair
    // products use real values.
    const double offset = SampleOffset();
    std::vector<double> v(bands);
    for (std::size_t x = 0; x < m_imageWidth; ++x) {
        const std::uint16_t* pixel = line + x * bands;
        if (IsNoData(pixel)) {
            ++m_noDataPixels;
            continue;
        }
        for (std::size_t b = 0; b < bands; ++b) {
            v[b] = double(pixel[b]) + offset;
            // The histogram is indexed by the shifted value, while v holds the sample's own value.
            ++m_histogram[b][pixel[b]];
        }
        for (std::size_t l = 0; l < bands; ++l) {
            double* row = sums[l].data();
            // Only m >= l is summed; FinishStatistics reads the lower half from the upper.
            for (std::size_t m = l; m < bands; ++m) row[m] += v[m] * v[l];
        }
    }
}

void CGeoTiffImage::FinishStatistics(const std::vector<std::vector<double>>& sums) {
    const std::size_t bands = m_samplesPerPixel;
    // The count leaves out no-data pixels: a 100 x 100 image with 400 of them gives n = 9600.
    const double n = double(m_imageWidth) * double(m_imageLength) - double(m_noDataPixels);
    const double offset = SampleOffset();
    m_mean.assign(bands, 0.0);
    m_sd.assign(bands, 0.0);
    m_variance.assign(bands, 0.0);
    for (std::size_t b = 0; b < bands; ++b) {
        const std::vector<std::uint32_t>& h = m_histogram[b];
        double total = 0.0;
        // The sum is taken from the histogram, so each band costs 65536 steps rather than a pass
        // over the pixels.
        for (std::size_t v = 0; v < h.size(); ++v) total += (double(v) + offset) * double(h[v]);
        // No pixel with data: nothing to describe.
        if (n <= 0.0) continue;
        m_mean[b] = total / n;
        double squares = 0.0;
        for (std::size_t v = 0; v < h.size(); ++v) {
            const double d = double(v) + offset - m_mean[b];
            // The squared deviations from the final mean are summed over the histogram, so no
            // second pass over the rows is needed.
            if (h[v]) squares += double(h[v]) * d * d;
        }
        m_sd[b] = std::sqrt(squares / n);
        m_variance[b] = m_sd[b] * m_sd[b];
    }
    m_covariance.assign(bands, std::vector<double>(bands, 0.0));
    // With no pixel with data the covariances stay 0.
    for (std::size_t l = 0; l < bands && n > 0.0; ++l)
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
    // The text is built whole, then written in one call and flushed.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

bool CGeoTiffImage::CopyGeoreference(CGeoTiffImage& destination) const {
    // The destination must be open for writing; a reader or a closed image is refused.
    if (!m_tif || !destination.m_tif || !destination.m_writing) return false;
    raster::GtifPtr keys = raster::NewGtif(m_tif.get());
    if (!keys) return false;
    raster::GtifPtr target = raster::NewGtif(destination.m_tif.get());
    if (!target) return false;
    bool ok = raster::CopyGeoreference(m_tif.get(), keys.get(), destination.m_tif.get(), target.get());
    // The keys are written even when a tag failed to copy; the result is then false.
    return GTIFWriteKeys(target.get()) != 0 && ok;
}
