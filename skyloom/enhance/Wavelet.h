#pragma once
// The two-dimensional integer wavelet transform: a transform splits the last image of
// a pyramid into row and column subbands (six images a level) and rebuilds it from
// them. CLiftingWavelet97 is the CDF 9/7 wavelet by lifting, rounded after each step.
#include "skyloom/enhance/Image2D.h"

#include <cstdint>

class CWaveletTransform {
public:
    using Image = CImage2D<int>;
    virtual ~CWaveletTransform() = default;

    // Each row of source into the low and high halves (low's width samples each).
    virtual void ForwardRows(const Image& source, Image& low, Image& high) = 0;
    virtual void ForwardColumns(const Image& source, Image& low, Image& high) = 0;
    virtual void InverseRows(Image& target, const Image& low, const Image& high) = 0;
    virtual void InverseColumns(Image& target, const Image& low, const Image& high) = 0;
    // Appends the six subbands of image k.
    virtual void Analyze2D(CImagePyramid& pyramid, int k);
    // Rebuilds image b from b+1 .. b+6.
    virtual void Synthesize2D(CImagePyramid& pyramid, int b);

    void Analyze(CImagePyramid& pyramid, int levels);
    // Deepest level first; the count does not change.
    void Synthesize(CImagePyramid& pyramid);
};

class CLiftingWavelet97 : public CWaveletTransform {
public:
    void ForwardRows(const Image& source, Image& low, Image& high) override;
    void ForwardColumns(const Image& source, Image& low, Image& high) override;
    void InverseRows(Image& target, const Image& low, const Image& high) override;
    void InverseColumns(Image& target, const Image& low, const Image& high) override;

    const double alpha = -1.586134342;
    const double beta = -0.05298011854;
    const double gamma = 0.8829110762;
    const double delta = 0.4435068522;
    const double zeta = 1.149604398;
};

namespace wavelet {

// Display rows of 3 x width bytes replaced by the fusion of their three colour planes
// with those of a second display of the same size: one level each, the second's
// approximation put into the first's decomposition, rebuilt and clipped to 0..255.
void FuseDisplays(std::uint8_t* const* rows, const std::uint8_t* const* second, int width, int height);

}  // namespace wavelet
