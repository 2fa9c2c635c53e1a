#pragma once
// Where the retrieval's rows of radiances come from: the eight-band float32 stack
// that Seacolor writes, or the eight band datasets of the product itself. Either
// yields row r as columns x 8 floats, the bands of a pixel together in band order.
#include "OceanProduct.h"

#include "tools/common/GeoTiffImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oceancolour {

class IRadianceRows {
public:
    virtual ~IRadianceRows() = default;
    // False when the row cannot be read; Error() says what failed.
    virtual bool ReadRow(std::uint32_t row, float* radiances) = 0;
    virtual std::string Error() const = 0;
};

// Why an open image is no band stack the retrieval can read (empty when it is one):
// eight 32-bit real samples a pixel, together or in planes.
std::string StackImageProblem(const CGeoTiffImage& image);

class CImageRadianceRows : public IRadianceRows {
public:
    // The image must be open and have passed StackImageProblem.
    explicit CImageRadianceRows(CGeoTiffImage& image);
    bool ReadRow(std::uint32_t row, float* radiances) override;
    std::string Error() const override { return "Row " + std::to_string(m_failedRow) + " cannot be read"; }

private:
    CGeoTiffImage& m_image;
    std::vector<std::uint8_t> m_line;
    std::uint32_t m_failedRow = 0;
};

class CProductRadianceRows : public IRadianceRows {
public:
    // The product must have its bands selected.
    CProductRadianceRows(COceanProduct& product, std::int32_t pixels);
    bool ReadRow(std::uint32_t row, float* radiances) override;
    std::string Error() const override { return m_product.Error(); }

private:
    COceanProduct& m_product;
    std::vector<float> m_band;
};

}  // namespace oceancolour
