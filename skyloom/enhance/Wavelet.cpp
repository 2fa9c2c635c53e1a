/*
 * Runs an integer lifting transform line by line and builds the two-dimensional pyramid on it.
 * Analyze2D splits the last pyramid image into row halves and then four quarters, appending six
 * images; Synthesize walks those groups back from the deepest, clearing each target before its
 * inverse writes into it. ForwardLine and InverseLine hold the lifting stages with mirrored reads
 * at the edges, and FuseDisplays applies one level to two displays to swap in the second's
 * approximation.
 */
#include "Wavelet.h"

#include "platform/core/Progress.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Rounds halves upward: 2.5 gives 3, -2.5 gives -2.
int Rnd(double v) { return int(std::floor(v + 0.5)); }

// One line of n low and n high samples from the samples x reads (mirrored by the
// caller); each lifting stage runs over the whole line before the next begins.
template <class Read>
void ForwardLine(const CLiftingWavelet97& w, Read x, std::vector<int>& s, std::vector<int>& d) {
    const int n = int(s.size());
    // Neighbours j - 1 at the start and j + 1 at the end are mirrored inside the n-sample half.
    auto at = [n](const std::vector<int>& v, int j) { return v[std::size_t(CImage2D<int>::Mirror(j, n))]; };
    // The reader is asked for indexes up to 2n, past the last pair; the caller's reader mirrors
    // them into the source.
    for (int j = 0; j < n; ++j) d[j] = x(2 * j + 1) + Rnd((x(2 * j) + x(2 * j + 2)) * w.alpha);
    for (int j = 0; j < n; ++j) s[j] = x(2 * j) + Rnd((d[j] + at(d, j - 1)) * w.beta);
    for (int j = 0; j < n; ++j) d[j] = d[j] + Rnd((s[j] + at(s, j + 1)) * w.gamma);
    for (int j = 0; j < n; ++j) s[j] = s[j] + Rnd((d[j] + at(d, j - 1)) * w.delta);
    for (int j = 0; j < n; ++j) {
        // The high half is divided by the factor the low half is multiplied by.
        s[j] = Rnd(s[j] * w.zeta);
        d[j] = Rnd(d[j] / w.zeta);
    }
}

// The line x of length `length` (zeros where the subbands give nothing) from n low and
// high samples; x is read mirrored over its whole length.
void InverseLine(const CLiftingWavelet97& w, std::vector<int>& s, std::vector<int>& d, std::vector<int>& x) {
    const int n = int(s.size()), length = int(x.size());
    auto at = [](const std::vector<int>& v, int j) {
        return v[std::size_t(CImage2D<int>::Mirror(j, int(v.size())))];
    };
    // The stages run in reverse order with reversed signs, undoing the scaling first.
    for (int j = 0; j < n; ++j) {
        s[j] = Rnd(s[j] / w.zeta);
        d[j] = Rnd(d[j] * w.zeta);
    }
    for (int j = 0; j < n; ++j) s[j] = s[j] - Rnd((d[j] + at(d, j - 1)) * w.delta);
    for (int j = 0; j < n; ++j) d[j] = d[j] - Rnd((s[j] + at(s, j + 1)) * w.gamma);
    for (int j = 0; j < n; ++j) x[2 * j] = s[j] - Rnd((d[j] + at(d, j - 1)) * w.beta);
    // Odd samples stop at the line length. at(x, 2j + 2) may read a sample no stage writes, such
    // as x[6] for length 7 and n = 3, so it keeps the target's value, zero after Synthesize2D
    // clears it.
    for (int j = 0; j < n && 2 * j + 1 < length; ++j)
        x[2 * j + 1] = d[j] - Rnd((x[2 * j] + at(x, 2 * j + 2)) * w.alpha);
}

}  // namespace

void CWaveletTransform::Analyze(CImagePyramid& pyramid, int levels) {
    // Each level splits the last image, which after a level is the low-low quarter at k + 6, so
    // deeper levels refine only the approximation.
    for (int i = 0; i < levels; ++i) Analyze2D(pyramid, pyramid.Count() - 1);
}

void CWaveletTransform::Analyze2D(CImagePyramid& pyramid, int k) {
    const int w = pyramid.At(k).Width(), h = pyramid.At(k).Height();
    // Example: a 7 x 5 image gets 3 x 5 row halves at k + 1 (low) and k + 2 (high), then four 3 x
    // 2 quarters at k + 3 .. k + 6.
    pyramid.AddNew(w / 2, h);
    pyramid.AddNew(w / 2, h);
    ForwardRows(pyramid.At(k), pyramid.At(k + 1), pyramid.At(k + 2));
    platform::WaitCursor wait;
    for (int i = 0; i < 4; ++i) pyramid.AddNew(w / 2, h / 2);
    // Columns of the low half give k + 6 (low) and k + 5; columns of the high half give k + 4
    // (low) and k + 3.
    ForwardColumns(pyramid.At(k + 1), pyramid.At(k + 6), pyramid.At(k + 5));
    ForwardColumns(pyramid.At(k + 2), pyramid.At(k + 4), pyramid.At(k + 3));
}

void CWaveletTransform::Synthesize(CImagePyramid& pyramid) {
    const int count = pyramid.Count();
    // Example: 7 images give one pass rebuilding image 0; 13 images give b = 6, then b = 0,
    // deepest first.
    for (int i = 1; (count - 1) / 6 >= i; ++i) Synthesize2D(pyramid, count - 6 * i - 1);
}

void CWaveletTransform::Synthesize2D(CImagePyramid& pyramid, int b) {
    // Each target is cleared so samples its inverse never writes read as zero; the column inverses
    // come first because the row inverse reads their results.
    pyramid.At(b + 2).Clear();
    platform::WaitCursor wait;
    InverseColumns(pyramid.At(b + 2), pyramid.At(b + 4), pyramid.At(b + 3));
    pyramid.At(b + 1).Clear();
    InverseColumns(pyramid.At(b + 1), pyramid.At(b + 6), pyramid.At(b + 5));
    pyramid.At(b).Clear();
    InverseRows(pyramid.At(b), pyramid.At(b + 1), pyramid.At(b + 2));
}

void CLiftingWavelet97::ForwardRows(const Image& source, Image& low, Image& high) {
    const int n = low.Width();
    std::vector<int> s(n), d(n);
    // Only rows that both images have are transformed.
    for (int y = 0; y < low.Height() && y < source.Height(); ++y) {
        ForwardLine(*this, [&](int i) { return source.GetMirrored(i, y); }, s, d);
        for (int j = 0; j < n; ++j) {
            low.SetAt(j, y, s[j]);
            high.SetAt(j, y, d[j]);
        }
    }
}

void CLiftingWavelet97::ForwardColumns(const Image& source, Image& low, Image& high) {
    const int n = low.Height();
    std::vector<int> s(n), d(n);
    for (int x = 0; x < low.Width() && x < source.Width(); ++x) {
        ForwardLine(*this, [&](int i) { return source.GetMirrored(x, i); }, s, d);
        for (int j = 0; j < n; ++j) {
            low.SetAt(x, j, s[j]);
            high.SetAt(x, j, d[j]);
        }
    }
}

void CLiftingWavelet97::InverseRows(Image& target, const Image& low, const Image& high) {
    const int n = low.Width();
    std::vector<int> s(n), d(n), x(target.Width());
    for (int y = 0; y < low.Height() && y < target.Height(); ++y) {
        for (int j = 0; j < n; ++j) {
            s[j] = low.GetAt(j, y);
            d[j] = high.GetAt(j, y);
        }
        // The target row is loaded first so InverseLine's mirrored reads see its current, cleared
        // values.
        for (int i = 0; i < target.Width(); ++i) x[i] = target.GetAt(i, y);
        InverseLine(*this, s, d, x);
        for (int i = 0; i < target.Width(); ++i) target.SetAt(i, y, x[i]);
    }
}

void CLiftingWavelet97::InverseColumns(Image& target, const Image& low, const Image& high) {
    const int n = low.Height();
    std::vector<int> s(n), d(n), x(target.Height());
    for (int c = 0; c < low.Width() && c < target.Width(); ++c) {
        for (int j = 0; j < n; ++j) {
            s[j] = low.GetAt(c, j);
            d[j] = high.GetAt(c, j);
        }
        for (int i = 0; i < target.Height(); ++i) x[i] = target.GetAt(c, i);
        InverseLine(*this, s, d, x);
        for (int i = 0; i < target.Height(); ++i) target.SetAt(c, i, x[i]);
    }
}

namespace wavelet {

namespace {

CImagePyramid Decompose(const std::uint8_t* const* rows, int width, int height, int channel,
                        CWaveletTransform& transform) {
    CImagePyramid pyramid;
    CImage2D<int>& plane = pyramid.AddNew(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) plane.SetAt(x, y, rows[y][3 * x + channel]);
    // One level on a single image leaves the approximation at index 6.
    transform.Analyze(pyramid, 1);
    return pyramid;
}

}  // namespace

void FuseDisplays(std::uint8_t* const* rows, const std::uint8_t* const* second, int width, int height) {
    // Empty sizes leave the rows untouched.
    if (width <= 0 || height <= 0) return;
    CLiftingWavelet97 transform;
    for (int c = 0; c < 3; ++c) {
        CImagePyramid first = Decompose(rows, width, height, c, transform);
        const CImagePyramid other = Decompose(second, width, height, c, transform);
        // The first display keeps its detail subbands and takes the second's low-low quarter.
        first.At(6) = other.At(6);
        transform.Synthesize(first);
        const CImage2D<int>& out = first.At(0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) rows[y][3 * x + c] = std::uint8_t(std::clamp(out.GetAt(x, y), 0, 255));
    }
}

}  // namespace wavelet
