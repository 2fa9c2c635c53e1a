/*
 * Filters rows of three bytes a pixel in place, chosen by name. Row filters (3x3 convolutions,
 * gradient pairs, the diagonal edge and the rank statistics) read a work copy or the untouched
 * rows and write only interior pixels, so a border keeps its bytes. Image filters copy the rows
 * into m_filterSource, compute every pixel of m_filterResult from mirrored windows, and copy it
 * back. RunByName stores the name in m_strFilter before dispatching, and RankFilter reads it from
 * there.
 */
#include "ImageFilter.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace {

std::uint8_t Clip(long v) { return std::uint8_t(std::clamp<long>(v, 0, 255)); }

bool IsOneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

enum class Rank { None, Median, Range, Maximum, Minimum };

// Only these spellings select a statistic; any other name gives None, and RankFilter then does
// nothing.
Rank RankOf(const std::string& name) {
    if (IsOneOf(name, {"median", "Median"})) return Rank::Median;
    if (IsOneOf(name, {"range", "Range"})) return Rank::Range;
    if (IsOneOf(name, {"maximum", "Maximum"})) return Rank::Maximum;
    if (IsOneOf(name, {"minimum", "Minimum"})) return Rank::Minimum;
    return Rank::None;
}

}  // namespace

CImageFilter::CImageFilter() = default;

// ---- helpers of the row filters

void CImageFilter::AllocWorkRows() {
    // m_work becomes a flat copy of every row, so a filter can read unfiltered neighbours while
    // writing the rows, or write there while the rows stay intact.
    const std::size_t n = RowBytes();
    m_work.resize(n * std::size_t(m_nRows));
    for (int y = 0; y < m_nRows; ++y) std::memcpy(m_work.data() + n * y, m_ppRows[y], n);
}

void CImageFilter::CopyWorkToRows() {
    const std::size_t n = RowBytes();
    for (int y = 0; y < m_nRows; ++y) std::memcpy(m_ppRows[y], m_work.data() + n * y, n);
}

// Covers every byte, borders included: 20 or more becomes 255, anything lower 0.
void CImageFilter::Binarise() {
    for (int y = 0; y < m_nRows; ++y)
        for (std::size_t i = 0; i < RowBytes(); ++i) m_ppRows[y][i] = m_ppRows[y][i] >= 20 ? 255 : 0;
}

int CImageFilter::Divisor() const { return m_nDivisor < 1 ? 1 : m_nDivisor; }

int CImageFilter::ConvolutionDivisor() const {
    if (m_nDivisor >= 1) return m_nDivisor;
    platform::AfxMessageBox("Correcting to 9");
    return 9;
}

// The work copy holds the unfiltered bytes, so outputs already written never feed later sums. The
// sum is divided with truncation and its absolute value is clipped. With divisor 9, a flat LowPass
// patch of 90 gives 810 / 9 = 90. A HighPass sum of -30 with divisor 1 gives 30.
void CImageFilter::Convolve3x3(const Kernel3& kernel) {
    const int d = ConvolutionDivisor();
    AllocWorkRows();
    const std::size_t n = RowBytes();
    for (int y = 1; y < m_nRows - 1; ++y)
        for (int x = 1; x < m_nCols - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                long s = 0;
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 3; ++k) s += kernel[r][k] * m_work[n * (y + r - 1) + 3 * (x + k - 1) + c];
                m_ppRows[y][3 * x + c] = Clip(std::labs(s / d));
            }
}

// Two gradients of the unfiltered image, added; the borders keep the unfiltered bytes.
void CImageFilter::GradientPair(const Kernel3& first, const Kernel3& second) {
    if (!HasRows()) return;
    AllocWorkRows();
    const std::vector<std::uint8_t> original = m_work;
    Convolve3x3(first);
    AllocWorkRows();
    const std::vector<std::uint8_t> firstResult = m_work;
    m_work = original;
    // Restores the unfiltered bytes so the second kernel reads the same input as the first; these
    // restored border bytes remain the result's border.
    CopyWorkToRows();
    Convolve3x3(second);
    const std::size_t n = RowBytes();
    // Each interior byte becomes the sum of the two absolute gradients, clipped: 200 and 100 give
    // 255.
    for (int y = 1; y < m_nRows - 1; ++y)
        for (int x = 1; x < m_nCols - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& v = m_ppRows[y][3 * x + c];
                v = Clip(long(v) + firstResult[n * y + 3 * x + c]);
            }
    m_work.clear();
}

// ---- row filters

void CImageFilter::SimpleEdge() {
    if (!HasRows()) return;
    AllocWorkRows();
    const std::size_t n = RowBytes();
    // The absolute difference of the upper-left and lower-right neighbours, written into the work
    // copy, whose borders still hold the original bytes.
    for (int y = 1; y < m_nRows - 1; ++y)
        for (int x = 1; x < m_nCols - 1; ++x)
            for (int c = 0; c < 3; ++c)
                m_work[n * y + 3 * x + c] =
                    Clip(std::abs(int(m_ppRows[y - 1][3 * (x - 1) + c]) - int(m_ppRows[y + 1][3 * (x + 1) + c])));
    CopyWorkToRows();
    Binarise();
    m_work.clear();
}

void CImageFilter::Sobel() {
    static const Kernel3 vertical = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    static const Kernel3 horizontal = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
    GradientPair(vertical, horizontal);
}

void CImageFilter::Perwitt() {
    static const Kernel3 vertical = {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}};
    static const Kernel3 horizontal = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}};
    GradientPair(vertical, horizontal);
}

void CImageFilter::Krisch() {
    static const Kernel3 compass = {{5, -3, -3}, {5, 0, -3}, {5, -3, -3}};
    if (HasRows()) Convolve3x3(compass);
}

void CImageFilter::HighPass() {
    static const Kernel3 kernel = {{-1, -1, -1}, {-1, 8, -1}, {-1, -1, -1}};
    if (HasRows()) Convolve3x3(kernel);
}

void CImageFilter::LowPass() {
    // A plain nine-byte sum over the divisor: 9 gives the mean, and 1 clips any neighbourhood
    // summing above 255.
    static const Kernel3 kernel = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    if (HasRows()) Convolve3x3(kernel);
}

// The window sorted largest first; the name picks the statistic.
void CImageFilter::RankFilter() {
    const int n = m_nWindow;
    const Rank rank = RankOf(m_strFilter);
    // The window must be odd and positive so that it has a centre. For example, 5 gives h = 2, and
    // a band of 2 pixels at each edge keeps its bytes.
    if (!HasRows() || rank == Rank::None || n < 1 || n % 2 == 0) return;
    const int h = (n - 1) / 2;
    AllocWorkRows();
    const std::size_t bytes = RowBytes();
    std::vector<int> values(std::size_t(n) * n);
    for (int y = h; y < m_nRows - h; ++y)
        for (int c = 0; c < 3; ++c)
            for (int x = h; x < m_nCols - h; ++x) {
                for (int a = -h; a <= h; ++a)
                    for (int b = -h; b <= h; ++b)
                        values[std::size_t(a + h) * n + (b + h)] = m_ppRows[y + a][3 * (x + b) + c];
                std::sort(values.begin(), values.end(), std::greater<int>());
                int v = 0;
                switch (rank) {
                // The values are sorted largest first, so index size / 2 is the middle: 9 values
                // give index 4.
                case Rank::Median: v = values[values.size() / 2]; break;
                // Gives a binary result: a spread above m_nThreshold marks 255, so 90 - 60 = 30
                // over a threshold of 20 gives 255.
                case Rank::Range: v = values.front() - values.back() > m_nThreshold ? 255 : 0; break;
                case Rank::Maximum: v = values.front(); break;
                case Rank::Minimum: v = values.back(); break;
                case Rank::None: break;
                }
                m_work[bytes * y + 3 * x + c] = Clip(v);
            }
    CopyWorkToRows();
    m_work.clear();
}

// ---- image filters

bool CImageFilter::PrepareWorkImages(int h) {
    // A window of half size h needs at least h + 1 rows and columns to mirror into, so a Mean
    // window of 5 needs 3.
    if (!HasRows() || m_nCols < h + 1 || m_nRows < h + 1) return false;
    // The size setters clear only when the size changes; EachResultPixel rewrites every result
    // pixel anyway.
    m_filterSource.SetWidth(m_nCols);
    m_filterSource.SetHeight(m_nRows);
    m_filterResult.SetWidth(m_nCols);
    m_filterResult.SetHeight(m_nRows);
    // This copy treats each CRgbPixel as exactly the three bytes of one row pixel.
    for (int y = 0; y < m_nRows; ++y) std::memcpy(m_filterSource.Row(y), m_ppRows[y], RowBytes());
    return true;
}

void CImageFilter::WorkImageToRows() {
    for (int y = 0; y < m_nRows; ++y) std::memcpy(m_ppRows[y], m_filterResult.Row(y), RowBytes());
}

template <class PixelRule>
void CImageFilter::EachResultPixel(PixelRule rule) {
    // The rule reads only m_filterSource, so the order of the pixels cannot change the result.
    for (int y = 0; y < m_nRows; ++y) {
        platform::WaitCursor wait;
        for (int x = 0; x < m_nCols; ++x) {
            CRgbPixel p;
            for (int c = 0; c < 3; ++c) p.c[c] = Clip(rule(x, y, c));
            m_filterResult.SetAt(x, y, p);
        }
    }
    WorkImageToRows();
}

// Sums the top-left n by n corner of the 10 by 10 kernel centred on (x, y). Reads past the edges
// are reflected, so border pixels still get a full window.
int CImageFilter::WindowSum(int x, int y, int c, const Kernel& kernel, int n) const {
    const int h = n / 2;
    int s = 0;
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) s += kernel[r][k] * m_filterSource.GetMirrored(x + k - h, y + r - h).c[c];
    return s;
}

void CImageFilter::Gaussian() {
    static const Kernel kernel = {{0, 0, 1, 0, 0}, {0, 1, 2, 1, 0}, {1, 2, 4, 2, 1}, {0, 1, 2, 1, 0}, {0, 0, 1, 0, 0}};
    if (!PrepareWorkImages(2)) return;
    // The weights total 20, so this rounds a weighted mean: a flat 100 gives 2000 / 20 = 100.
    EachResultPixel([&](int x, int y, int c) { return long(WindowSum(x, y, c, kernel, 5) / 20.0 + 0.5); });
}

// n points of the window's size: a vertical pass into the result, then a horizontal
// pass in place, left to right.
void CImageFilter::Mean() {
    const int n = m_nWindow, h = n / 2;
    if (n < 1 || n % 2 == 0 || !PrepareWorkImages(h)) return;
    EachResultPixel([&](int x, int y, int c) {
        int s = 0;
        for (int k = -h; k <= h; ++k) s += m_filterSource.GetMirrored(x, y + k).c[c];
        // Rounded mean: 10, 11 and 11 give 32 / 3 + 0.5, which is stored as 11.
        return long(s / double(n) + 0.5);
    });
    for (int y = 0; y < m_nRows; ++y)
        for (int x = 0; x < m_nCols; ++x) {
            CRgbPixel p = m_filterResult.GetAt(x, y);
            for (int c = 0; c < 3; ++c) {
                int s = 0;
                for (int k = -h; k <= h; ++k) s += m_filterResult.GetMirrored(x + k, y).c[c];
                p.c[c] = Clip(long(s / double(n) + 0.5));
            }
            m_filterResult.SetAt(x, y, p);
        }
    WorkImageToRows();
}

void CImageFilter::EdgeSharpen() {
    static const Kernel kernel = {{-1, -1, -1}, {-1, 17, -1}, {-1, -1, -1}};
    if (!PrepareWorkImages(1)) return;
    // This leaves the engine's divisor at 9 for any later filter. The weights sum to 9, so a flat
    // area v gives 9v / 9 = v.
    m_nDivisor = 9;
    EachResultPixel([&](int x, int y, int c) { return long(WindowSum(x, y, c, kernel, 3) / 9); });
}

void CImageFilter::Emboss() {
    if (!PrepareWorkImages(1)) return;
    const int depth = m_nEmbossDepth;
    EachResultPixel([&](int x, int y, int c) {
        // Flat areas give 128. The depth scales the lower-right minus upper-left difference, so a
        // difference of 50 at depth 1 gives 178.
        return 128L + depth * (int(m_filterSource.GetMirrored(x + 1, y + 1).c[c]) -
                               int(m_filterSource.GetMirrored(x - 1, y - 1).c[c]));
    });
}

void CImageFilter::EdgeDetect() {
    static const Kernel gyKernel = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    static const Kernel gxKernel = {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}};
    if (!PrepareWorkImages(1)) return;
    EachResultPixel([&](int x, int y, int) {
        // Only channel 0 is measured, and all three channels get 255 when the rounded gradient
        // magnitude reaches 128, else 0.
        const double gx = WindowSum(x, y, 0, gxKernel, 3), gy = WindowSum(x, y, 0, gyKernel, 3);
        return long(std::sqrt(gx * gx + gy * gy) + 0.5) >= 128 ? 255L : 0L;
    });
}

void CImageFilter::UserDefined(int window) {
    if ((window != 3 && window != 5) || !PrepareWorkImages(window / 2)) return;
    // Divisor() treats values below 1 as 1 without a message. Negative sums clip to 0 here rather
    // than being made absolute.
    const int d = Divisor();
    EachResultPixel([&](int x, int y, int c) { return long(WindowSum(x, y, c, m_userKernel, window) / d); });
}

// Only copies the rows into m_filterSource; the rows are left unchanged.
void CImageFilter::Wavelets() { PrepareWorkImages(0); }

bool CImageFilter::RunByName(const std::string& name, int userWindow) {
    // Stored first because RankFilter picks its statistic from m_strFilter.
    m_strFilter = name;
    if (IsOneOf(name, {"simple_edge", "SimpleEdge"})) SimpleEdge();
    else if (IsOneOf(name, {"sobel", "SobelEdge"})) Sobel();
    else if (name == "wavelets") Wavelets();
    else if (IsOneOf(name, {"edgedetect", "EdgeDetect"})) EdgeDetect();
    else if (IsOneOf(name, {"perwitt", "Perwitt"})) Perwitt();
    else if (IsOneOf(name, {"krisch", "Krisch"})) Krisch();
    else if (IsOneOf(name, {"median", "Median", "Range", "Minimum", "Maximum"})) RankFilter();
    else if (name == "lowpass") LowPass();
    else if (name == "highpass") HighPass();
    else if (IsOneOf(name, {"guassian", "Guassian"})) Gaussian();
    else if (IsOneOf(name, {"mean", "Mean"})) Mean();
    else if (IsOneOf(name, {"edgesharpen", "EdgeSharpen"})) EdgeSharpen();
    else if (IsOneOf(name, {"userdef", "UserDefined"})) UserDefined(userWindow);
    else if (IsOneOf(name, {"emboss", "Emboss"})) {
        // Every run by name uses depth 1, whatever was set before.
        m_nEmbossDepth = 1;
        Emboss();
    } else {
        return false;
    }
    // True means a name matched, even when the filter returned without changing anything, for
    // example on missing rows or an even window.
    return true;
}
