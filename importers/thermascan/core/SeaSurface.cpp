#include "SeaSurface.h"

#include <algorithm>
#include <cmath>

namespace thermascan {

void InterpolateZenith(const Anchors& a, float* z) {
    constexpr int kFirst = 24, kStep = 40;
    for (int k = 0; k < kAnchors; ++k) {
        const int at = kFirst + kStep * k;
        z[at] = a[k];
        if (k + 1 < kAnchors) {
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

float SecantOfZenith(float zenithDegrees) { return float(1.0 / std::cos(zenithDegrees * 0.017453292519943295)); }

bool PassesCloudScreen(const std::array<float, 4>& c, float v1, float v2, float t4, float t5) {
    return t5 >= c[0] && v2 <= c[1] && t4 - t5 <= c[2] && v2 / v1 <= c[3];
}

float SstValue(SceneKind kind, const SstSettings& s, float t3, float t4, float t5, float seczen) {
    const auto& a = s.a;
    if (kind == SceneKind::Level1b)
        return a[0] * t4 + a[1] * (t4 - t5) + a[2] * (t4 - t5) * (seczen - 1) + a[3];
    float sst;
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
            const std::uint16_t count = std::min<std::uint16_t>(counts[p * stride + c], kCounts - 1);
            line.v[c][p] = tables[c][count];
        }
}

SstLines::SstLines(SceneKind kind, const SstSettings& settings, std::size_t pixels, std::size_t lines)
    : m_kind(kind), m_settings(settings), m_pixels(pixels), m_lines(lines) {
    for (auto& ring : m_t4) ring.assign(pixels, 0.0f);
    for (auto& ring : m_sst) ring.assign(pixels, 0.0f);
}

void SstLines::AddLine(std::size_t y, const CalibratedLine& line, float* row) {
    std::vector<float>& t4 = m_t4[y % 3];
    std::vector<float>& sst = m_sst[y % 2];
    for (std::size_t p = 0; p < m_pixels; ++p) {
        const float v1 = line.v[0][p], v2 = line.v[1][p], t3 = line.v[2][p], t4p = line.v[3][p], t5 = line.v[4][p];
        t4[p] = t4p;
        sst[p] = 0;
        if (PassesCloudScreen(m_settings.c, v1, v2, t4p, t5))
            sst[p] = SstValue(m_kind, m_settings, t3, t4p, t5, SecantOfZenith(line.zenith[p]));
    }
    std::fill(row, row + m_pixels, 0.0f);
    if (y < 2 || y + 1 >= m_lines || m_pixels <= 2) return;
    for (std::size_t p = 1; p + 1 < m_pixels; ++p) row[p] = Uniform(y, p);
}

// The temperature of line y - 1 at p, or 0 when the T4 of the 3 x 3 block around
// it varies by more than 0.2 K.
float SstLines::Uniform(std::size_t y, std::size_t p) const {
    constexpr double kNinth = 0.1111111111111111;
    double sum = 0;
    for (std::size_t r = y - 2; r <= y; ++r)
        for (std::size_t q = p - 1; q <= p + 1; ++q) sum += m_t4[r % 3][q];
    const double mean = sum * kNinth;
    double squares = 0;
    for (std::size_t r = y - 2; r <= y; ++r)
        for (std::size_t q = p - 1; q <= p + 1; ++q) squares += (m_t4[r % 3][q] - mean) * (m_t4[r % 3][q] - mean);
    if (std::sqrt(squares * kNinth) > 0.2) return 0.0f;
    return m_sst[(y - 1) % 2][p];
}

}  // namespace thermascan
