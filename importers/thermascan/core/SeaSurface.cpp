/*
 * Turns calibrated scan lines into a screened sea-surface temperature image. CalibrateLine maps
 * each pixel's counts through the channel tables. SstLines::AddLine stores each line's T4 and
 * cloud-screened SST in ring buffers three and two lines deep. Once three lines of T4 are held,
 * Screen keeps line y - 1's SST only where the 3 x 3 T4 block is uniform. The secants used by the
 * formulas come from the line's zenith angles and are recomputed only when those angles change.
 * Lines must arrive with y rising from 0, since the rings are indexed by y modulo their depth.
 */
#include "SeaSurface.h"

#include <algorithm>
#include <cmath>

namespace thermascan {

void InterpolateZenith(const Anchors& a, float* z) {
    constexpr int kFirst = 24, kStep = 40;
    for (int k = 0; k < kAnchors; ++k) {
        // Anchor k sits at pixel 24 + 40k, so anchor 1 is pixel 64, and each gap of 40 pixels is
        // filled linearly.
        const int at = kFirst + kStep * k;
        z[at] = a[k];
        if (k + 1 < kAnchors) {
            // For example, anchors of 60 and 58 degrees make each pixel between them 0.05 degrees
            // lower than the one before.
            const float fall = (a[k] - a[k + 1]) / float(kStep);
            for (int p = at + 1; p < at + kStep; ++p) z[p] = z[p - 1] - fall;
        }
    }
    // The ends run on with the slope of the outer anchors, spread over 24 pixels.
    const float before = (a[0] - a[1]) / 24.0f;
    for (int p = kFirst - 1; p >= 0; --p) z[p] = z[p + 1] + before;
    const float after = (a[kAnchors - 2] - a[kAnchors - 1]) / 24.0f;
    for (int p = kFirst + kStep * (kAnchors - 1) + 1; p < kScanPixels; ++p) z[p] = z[p - 1] - after;
}

// Degrees are converted to radians; 60 degrees gives a secant of 2.
float SecantOfZenith(float zenithDegrees) { return float(1.0 / std::cos(zenithDegrees * 0.017453292519943295)); }

bool PassesCloudScreen(const std::array<float, 4>& c, float v1, float v2, float t4, float t5) {
    return t5 >= c[0] && v2 <= c[1] && t4 - t5 <= c[2] && v2 / v1 <= c[3];
}

float SstValue(SceneKind kind, const SstSettings& s, float t3, float t4, float t5, float seczen) {
    const auto& a = s.a;
    // Level 1-B lines use this form with A1..A4 whatever the algorithm, and a negative result is
    // not clamped.
    if (kind == SceneKind::Level1b)
        return a[0] * t4 + a[1] * (t4 - t5) + a[2] * (t4 - t5) * (seczen - 1) + a[3];
    float sst;
    // Algorithm 3 uses all three channels and A1..A6, algorithm 4 uses T4 and T5 with A1..A3, and
    // any other value uses the level 1-B form.
    switch (s.algorithm) {
    case 3: sst = a[0] * t4 + a[1] * t3 + a[2] * t5 + a[3] * (t3 - t5) * (seczen - 1) + a[4] * (seczen - 1) + a[5]; break;
    case 4: sst = a[0] * t5 + a[1] * (t4 - t5) + a[2]; break;
    default: sst = a[0] * t4 + a[1] * (t4 - t5) + a[2] * (t4 - t5) * (seczen - 1) + a[3]; break;
    }
    return sst < 0 ? 0.0f : sst;
}

void CalibratedLine::Resize(std::size_t pixels) {
    for (auto& channel : v) channel.assign(pixels, 0.0f);
    zenith.assign(pixels, 0.0f);
}

void CalibrateLine(const std::uint16_t* counts, std::size_t stride, std::size_t pixels, const ChannelTables& tables,
                   CalibratedLine& line) {
    for (std::size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < kChannels; ++c) {
            // A count past the table is clamped to its last entry instead of indexing beyond it.
            const std::uint16_t count = std::min<std::uint16_t>(counts[p * stride + c], kCounts - 1);
            line.v[c][p] = tables[c][count];
        }
}

SstLines::SstLines(SceneKind kind, const SstSettings& settings, std::size_t pixels, std::size_t lines)
    : m_kind(kind), m_settings(settings), m_pixels(pixels), m_lines(lines) {
    for (auto& ring : m_t4) ring.assign(pixels, 0.0f);
    for (auto& ring : m_sst) ring.assign(pixels, 0.0f);
    m_columnSum.assign(pixels, 0.0);
    m_columnSquares.assign(pixels, 0.0);
}

void SstLines::Temperatures(const CalibratedLine& line, std::vector<float>& t4, std::vector<float>& sst) {
    // A pass's lines share their scan geometry: the cosines are taken once a column.
    if (m_zenith != line.zenith) {
        m_zenith = line.zenith;
        m_secant.resize(m_zenith.size());
        for (std::size_t p = 0; p < m_zenith.size(); ++p) m_secant[p] = SecantOfZenith(m_zenith[p]);
    }
    const float *v1 = line.v[0].data(), *v2 = line.v[1].data(), *t3 = line.v[2].data(), *t4l = line.v[3].data(),
                *t5 = line.v[4].data();
    for (std::size_t p = 0; p < m_pixels; ++p) {
        t4[p] = t4l[p];
        sst[p] = PassesCloudScreen(m_settings.c, v1[p], v2[p], t4l[p], t5[p])
                     ? SstValue(m_kind, m_settings, t3[p], t4l[p], t5[p], m_secant[p])
                     : 0.0f;
    }
}

void SstLines::AddLine(std::size_t y, const CalibratedLine& line, float* row) {
    Temperatures(line, m_t4[y % 3], m_sst[y % 2]);
    std::fill(row, row + m_pixels, 0.0f);
    // The first two rows, the last row and lines under three pixels wide stay all zero.
    if (y < 2 || y + 1 >= m_lines || m_pixels <= 2) return;
    m_block = {m_t4[(y - 2) % 3].data(), m_t4[(y - 1) % 3].data(), m_t4[y % 3].data()};
    Screen(y, row);
}

// Row y takes the temperature of line y - 1 where the T4 of the 3 x 3 block around a
// pixel varies by no more than 0.2 K (its population deviation).
void SstLines::Screen(std::size_t y, float* row) {
    const float *a = m_block[0], *b = m_block[1], *c = m_block[2];
    for (std::size_t p = 0; p < m_pixels; ++p) {
        const double x = a[p], u = b[p], w = c[p];
        // Each column's sum and sum of squares is computed once and shared by the three blocks
        // that overlap it.
        m_columnSum[p] = x + u + w;
        m_columnSquares[p] = x * x + u * u + w * w;
    }
    const float* sst = m_sst[(y - 1) % 2].data();
    // A deviation of 0.2 K is a variance of 0.04, and nine times that is 0.36.
    constexpr double kLimit = 0.2 * 0.2 * 9.0;  // of nine times the variance
    for (std::size_t p = 1; p + 1 < m_pixels; ++p) {
        const double sum = m_columnSum[p - 1] + m_columnSum[p] + m_columnSum[p + 1];
        const double squares = m_columnSquares[p - 1] + m_columnSquares[p] + m_columnSquares[p + 1];
        // The result equals nine times the population variance of the nine values.
        const double spread = squares - sum * sum / 9.0;
        // The difference of two large sums carries their rounding: near the limit the
        // block is summed again as a mean and squared deviations.
        const double doubt = 1e-9 * squares + 1e-12;
        bool uniform;
        if (spread > kLimit + doubt) uniform = false;
        else if (spread < kLimit - doubt) uniform = true;
        else uniform = UniformExactly(p);
        // Columns 0 and pixels - 1 have no full block and keep the zero written by AddLine.
        row[p] = uniform ? sst[p] : 0.0f;
    }
}

bool SstLines::UniformExactly(std::size_t p) const {
    constexpr double kNinth = 0.1111111111111111;
    double sum = 0;
    for (const float* line : m_block)
        for (std::size_t q = p - 1; q <= p + 1; ++q) sum += line[q];
    const double mean = sum * kNinth;
    double squares = 0;
    for (const float* line : m_block)
        for (std::size_t q = p - 1; q <= p + 1; ++q) squares += (line[q] - mean) * (line[q] - mean);
    // A deviation of exactly 0.2 K counts as uniform.
    return !(std::sqrt(squares * kNinth) > 0.2);
}

}  // namespace thermascan
