/*
 * Runs one principal component transformation of a GeoTIFF. Transformation opens the input and
 * computes its band statistics, passes the covariance to Analyse, and flattens the first k
 * eigenvectors into m_coefficients. It then creates the k-band output through a CSafeOutput and
 * projects the rows with ProjectRows. In float mode a single pass both finds each component's
 * range and writes the rows. Byte mode needs the full range before it can scale, so it makes a
 * second pass. Finish writes the image and the ReportText report together.
 */
#include "PrincipalComponents.h"

#include "SymmetricEigen.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/SafeReplace.h"
#include "tools/common/ToolRun.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace axiform {
namespace {

using raster::CFormat;

// The starting values of a component's range, kept for the components not written.
constexpr double kNoMinimum = 99999.0;
constexpr double kNoMaximum = -99999.0;

class Transformation {
public:
    Transformation(const Request& request, platform::IProgress& progress) : m_request(request), m_progress(progress) {}
    bool Run();

private:
    static constexpr tools::RunTexts kTexts{kCannotOpenInput, kUnsupported, kCannotCreateOutput, kWriteError,
                                            kReportError};
    bool ReadFailed() const {
        return tools::Fail(kReadError, m_request.inputPath, m_in.ReadFailure());
    }
    bool WriteFailed() const { return tools::FailWriting(kWriteError, m_request.outputPath, m_out.Problem()); }
    bool OpenInput();
    bool CreateOutput(raster::CSafeOutput& output);
    bool FindRanges();
    bool WriteBytes();
    // Every row projected: the components of each pixel, k per pixel, to the visitor.
    template <class Visit>
    bool ProjectRows(Visit&& visit);
    bool Finish(raster::CSafeOutput& output);

    // References: a Transformation lives only inside Run, so the request and the progress outlive
    // it.
    const Request& m_request;
    platform::IProgress& m_progress;
    CGeoTiffImage m_in;
    CGeoTiffImage m_out;
    Components m_components;
    std::size_t m_bands = 0;
    std::size_t m_k = 0;
    double m_offset = 0.0;  // added to the values read to give the samples' own
    std::vector<double> m_coefficients;  // k x bands
    bool m_leftOut = false;  // some pixel holds no data: NaN or 0 in the output
};

bool Transformation::Run() {
    m_progress.SetStatus("Computing Cov..");
    if (!OpenInput()) return false;
    m_components = Analyse(m_in.m_covariance);
    // The row count is clamped to the int range that SetRange takes.
    m_progress.SetRange(0, int(std::min<std::uint32_t>(m_in.m_imageLength, INT32_MAX)));
    m_progress.SetStatus("Scaling Info");
    // Out-of-range counts are pulled into 1 to bands: 0 becomes 1, and 9 on a 4-band image becomes
    // 4.
    m_k = std::size_t(std::clamp(m_request.components, 1, int(m_bands)));
    // Row-major k by bands: band j of component c sits at c * bands + j.
    for (std::size_t c = 0; c < m_k; ++c)
        m_coefficients.insert(m_coefficients.end(), m_components.coefficients[c].begin(),
                              m_components.coefficients[c].end());
    raster::CSafeOutput output(m_request.outputPath);
    if (!CreateOutput(output)) return false;
    // In float mode the first pass already writes, so the status is set before it; in byte mode
    // that pass only measures.
    if (!m_request.eightBit) m_progress.SetStatus("Writing Output");
    if (!FindRanges()) return false;
    if (m_request.eightBit) {
        m_progress.SetStatus("Writing Output");
        if (!WriteBytes()) return false;
    }
    return Finish(output);
}

bool Transformation::OpenInput() {
    const std::string& path = m_request.inputPath;
    if (!tools::OpenAnalysable(m_in, path, kTexts)) return false;
    m_bands = m_in.m_samplesPerPixel;
    m_offset = m_in.SampleOffset();
    platform::WaitCursor wait;
    if (!m_in.ComputeStatistics())
        return tools::Fail(kReadError, path, m_in.ReadFailure().empty() ? "a row cannot be read" : m_in.ReadFailure());
    const std::uint64_t pixels = std::uint64_t(m_in.m_imageWidth) * m_in.m_imageLength;
    // An image where every pixel is no-data gives nothing to project; one such pixel is enough to
    // set m_leftOut.
    if (m_in.m_noDataPixels == pixels)
        return tools::Fail(kNoData, path,
                           "every pixel holds the no-data value " + m_in.NoDataText() + " that it declares");
    m_leftOut = m_in.m_noDataPixels > 0;
    return true;
}

bool Transformation::CreateOutput(raster::CSafeOutput& output) {
    const std::string& path = m_request.outputPath;
    if (!output.IsOpen()) return tools::Fail(kCannotCreateOutput, path, output.Error());
    // For example, k = 3 gives 3 bytes per pixel, or 12 in float mode.
    const std::uint64_t pixelBytes = std::uint64_t(m_k) * (m_request.eightBit ? 1 : 4);
    if (!m_out.Create(output.WritePath(), m_in, pixelBytes)) return tools::Fail(kCannotCreateOutput, path, m_out.Problem());
    TIFF* tif = m_out.Handle();
    bool ok = TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(m_k)) != 0;
    if (!m_request.eightBit)
        ok = ok && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32) && TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    if (m_leftOut) ok = ok && raster::WriteNoData(tif, m_request.eightBit ? "0" : "nan");
    // When any tag fails, the function returns Fail's result with libtiff's last message.
    return ok || tools::Fail(kCannotCreateOutput, path, raster::LastTiffMessage());
}

template <class Visit>
bool Transformation::ProjectRows(Visit&& visit) {
    const std::size_t cols = m_in.m_imageWidth;
    // One row of raw samples, bands per pixel, and its projection, k per pixel.
    std::vector<std::uint16_t> line(cols * m_bands);
    std::vector<double> s(cols * m_k);
    for (std::uint32_t r = 0; r < m_in.m_imageLength; ++r) {
        if (!m_in.ReadPixels(r, line.data())) return ReadFailed();
        for (std::size_t x = 0; x < cols; ++x) {
            const std::uint16_t* v = line.data() + x * m_bands;
            if (m_in.IsNoData(v)) {
                // NaN marks a no-data pixel; FindRanges skips it and ScaledByte turns it into 0.
                std::fill_n(s.begin() + std::ptrdiff_t(x * m_k), m_k, std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            for (std::size_t c = 0; c < m_k; ++c) {
                const double* coefficient = m_coefficients.data() + c * m_bands;
                double sum = 0.0;
                // With coefficients (0.6, 0.8), samples (10, 20) and offset 0, the component is 6
                // + 16 = 22.
                for (std::size_t j = 0; j < m_bands; ++j) sum += coefficient[j] * (double(v[j]) + m_offset);
                s[x * m_k + c] = sum;
            }
        }
        // A visitor returns false only when a scanline write fails.
        if (!visit(r, s)) return WriteFailed();
        m_progress.SetPos(int(std::min<std::uint32_t>(r, INT32_MAX)));
    }
    return true;
}

// The first pass: each component's range, and in floating-point mode the rows.
bool Transformation::FindRanges() {
    std::vector<double>& lo = m_components.minimum;
    std::vector<double>& hi = m_components.maximum;
    // Only the first k ranges restart from infinity; the rest keep the starting values from
    // Analyse for the report.
    std::fill(lo.begin(), lo.begin() + long(m_k), std::numeric_limits<double>::infinity());
    std::fill(hi.begin(), hi.begin() + long(m_k), -std::numeric_limits<double>::infinity());
    // Empty in byte mode, where this pass writes nothing.
    std::vector<float> row(m_request.eightBit ? 0 : m_in.m_imageWidth * m_k);
    return ProjectRows([&](std::uint32_t r, const std::vector<double>& s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (std::isnan(s[i])) continue;  // no data
            // s is pixel-major, so with k = 3, i = 7 is component 1 of pixel 2.
            const std::size_t c = i % m_k;
            lo[c] = std::min(lo[c], s[i]);
            hi[c] = std::max(hi[c], s[i]);
        }
        if (m_request.eightBit) return true;
        // Narrowing to float keeps NaN for no-data pixels.
        for (std::size_t i = 0; i < s.size(); ++i) row[i] = float(s[i]);
        return m_out.WriteScanline(row.data(), r) == 1;
    });
}

bool Transformation::WriteBytes() {
    std::vector<std::uint8_t> row(m_in.m_imageWidth * m_k);
    return ProjectRows([&](std::uint32_t r, const std::vector<double>& s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const std::size_t c = i % m_k;
            // When some pixels are left out, lowest is 1, so that 0 appears only where there is no
            // data.
            row[i] = ScaledByte(s[i], m_components.minimum[c], m_components.maximum[c], m_leftOut ? 1 : 0);
        }
        return m_out.WriteScanline(row.data(), r) == 1;
    });
}

bool Transformation::Finish(raster::CSafeOutput& output) {
    return tools::FinishImageAndReport(m_in, m_out, output, m_request.outputPath,
                                       tools::ReportPathOr(m_request.reportPath, m_request.inputPath, "_axiform.dat"),
                                       ReportText(m_request.inputPath, m_in, m_components, m_request.eightBit), kTexts);
}

}  // namespace

Components Analyse(const std::vector<std::vector<double>>& covariance) {
    const int n = int(covariance.size());
    // The solver works in single precision, so the covariance is narrowed to float.
    CSymmetricEigen eigen(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) eigen.m_a[i][j] = float(covariance[i][j]);
    eigen.Solve();
    Components out;
    double total = 0.0;
    for (int c = 0; c < n; ++c) {
        out.eigenvalues.push_back(double(eigen.m_d[c]));
        total += out.eigenvalues.back();
        std::vector<double> row(n);
        // After Solve, column c of m_a is the eigenvector of m_d[c], with the columns ordered by
        // SortEigen.
        for (int j = 0; j < n; ++j) row[j] = -double(eigen.m_a[j][c]);
        out.coefficients.push_back(std::move(row));
    }
    // Eigenvalues 6, 3 and 1 give 60, 30 and 10 percent.
    for (double e : out.eigenvalues) out.percent.push_back(total != 0.0 ? e * 100.0 / total : 0.0);
    out.minimum.assign(n, kNoMinimum);
    out.maximum.assign(n, kNoMaximum);
    return out;
}

// With minimum 10, maximum 30 and lowest 1, the value 20 gives t = 10 * 254 / 20 = 127 and the
// byte 128; 30 gives t = 254 and so 255; 10 gives t = 0 and so 1.
std::uint8_t ScaledByte(double value, double minimum, double maximum, std::uint8_t lowest) {
    if (std::isnan(value)) return 0;
    const double range = maximum - minimum;
    // The negated test also catches a NaN range, not only a zero one.
    if (!(range > 0.0)) return lowest;
    const double t = (value - minimum) * (255.0 - lowest) / range;
    if (!(t > 0.0)) return lowest;
    return t >= 255.0 - lowest ? 255 : std::uint8_t(lowest + std::uint8_t(t));
}

namespace {

// How many pixels took no part, why, and what they are in the components.
std::string LeftOutText(const CGeoTiffImage& image, bool eightBit) {
    // When the image declares no no-data value, the report gets no such section.
    if (!image.NoDataValue()) return {};
    const std::uint64_t pixels = std::uint64_t(image.m_imageWidth) * image.m_imageLength;
    std::string text = CFormat("Pixels left out : %lu of %lu hold the no-data value %s that the input declares\n",
                               {static_cast<unsigned long long>(image.m_noDataPixels),
                                static_cast<unsigned long long>(pixels), image.NoDataText()});
    if (image.m_noDataPixels > 0)
        text += eightBit ? "They are 0 in the components, whose other values are scaled from 1 to 255\n"
                         : "They are NaN in the components\n";
    return text + "\n";
}

}  // namespace

std::string ReportText(const std::string& inputPath, const CGeoTiffImage& image, const Components& components,
                       bool eightBit) {
    // The band count is taken from the means, which the statistics computed for each band.
    const std::size_t n = image.m_mean.size();
    std::string text = CFormat("Input Image file Name: %s\n\n", {inputPath}) + LeftOutText(image, eightBit);
    text += "Channel\tMean\t\tSD\t\tVariance \n";
    for (std::size_t b = 0; b < n; ++b)
        text += CFormat("%d\t\t%lf\t%lf\t%lf\n", {int(b + 1), image.m_mean[b], image.m_sd[b], image.m_variance[b]});
    text += "\nCovariance  Matrix\n";
    for (const auto& row : image.m_covariance) {
        for (double v : row) text += CFormat("%lf\t", {v});
        text += "\n";
    }
    text += "\nChannel \t Eigen Value\t% Variance\n";
    for (std::size_t c = 0; c < components.eigenvalues.size(); ++c)
        text += CFormat("%d\t\t%lf\t\t%.2lf %s \n",
                        {int(c + 1), components.eigenvalues[c], components.percent[c], "%"});
    text += "\nEigen Vectors of Covariance Matrix\n";
    for (const auto& row : components.coefficients) {
        for (double v : row) text += CFormat("%lf\t", {v});
        text += "\n";
    }
    text += "\nScaling Information:\n";
    text += "Channel\tMin.\t\tMax\n";
    for (std::size_t c = 0; c < components.minimum.size(); ++c)
        text += CFormat("%d\t\t%lf\t%lf\n", {int(c + 1), components.minimum[c], components.maximum[c]});
    return text;
}

// A temporary Transformation holds the state for this one run.
bool Run(const Request& request, platform::IProgress& progress) { return Transformation(request, progress).Run(); }

}  // namespace axiform
