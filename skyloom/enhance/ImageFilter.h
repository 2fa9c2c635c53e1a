#pragma once
// The preview filter engine: filters rows of three bytes a pixel (the document's
// unstretched display rows, or a full-resolution window's rows) in place. Row filters
// work on the rows and leave the outermost rows and columns alone; image filters read
// a work copy with mirrored borders and write every pixel. Results are held to 0..255.
// The caller sets the name, window, divisor, threshold and rows before each run.
//
// The two work images are members, one pair per engine, rather than shared by every
// dialog of the program: they keep their last size between runs all the same.
#include "skyloom/enhance/Image2D.h"

#include <cstdint>
#include <string>

class CImageFilter {
public:
    using Kernel = std::int32_t[10][10];

    CImageFilter();
    virtual ~CImageFilter() = default;

    void SimpleEdge();
    void Sobel();
    void Perwitt();
    void Krisch();
    void RankFilter();
    void LowPass();
    void HighPass();
    void Gaussian();
    void Mean();
    void EdgeSharpen();
    void UserDefined(int window);
    void Emboss();
    void EdgeDetect();
    void Wavelets();

    // Runs the operation the name selects, in the order the dialog matches them;
    // false when no operation has that name.
    bool RunByName(const std::string& name, int userWindow);

    std::int32_t m_nWindow = 3;
    Kernel m_userKernel = {};
    std::int32_t m_nEmbossDepth = 1;
    std::string m_strImagePath;
    std::int32_t m_nDivisor = 1;
    std::int32_t m_nThreshold = 20;
    std::uint8_t* const* m_ppRows = nullptr;
    std::string m_strFilter;
    std::int32_t m_nRows = 0;
    std::int32_t m_nCols = 0;

    // The work images of the image filters.
    CImage2D<CRgbPixel> m_filterSource;
    CImage2D<CRgbPixel> m_filterResult;

private:
    using Kernel3 = int[3][3];
    bool HasRows() const { return m_ppRows && m_nRows > 0 && m_nCols > 0; }
    std::size_t RowBytes() const { return std::size_t(m_nCols) * 3; }
    void AllocWorkRows();
    void CopyWorkToRows();
    void Binarise();
    int Divisor() const;
    // The divisor of one convolution: below 1, "Correcting to 9" and 9 for this call.
    int ConvolutionDivisor() const;
    void Convolve3x3(const Kernel3& kernel);
    void GradientPair(const Kernel3& first, const Kernel3& second);
    // False (and nothing changed) when the image is too small to mirror a window of
    // half size h into.
    bool PrepareWorkImages(int h);
    void WorkImageToRows();
    template <class PixelRule>
    void EachResultPixel(PixelRule rule);
    int WindowSum(int x, int y, int c, const Kernel& kernel, int n) const;

    std::vector<std::uint8_t> m_work;  // work copy of the rows, row after row
};
