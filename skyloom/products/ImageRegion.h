#pragma once
// A set of image pixels given as polygon rings in image pixel coordinates (x = column,
// y = line). Pixel (c, r) belongs to it when its corner (c, r) lies inside by the
// suite's even-odd rule with half-open edges, as the window system's regions do: the
// rectangle (l, t)-(r, b) holds exactly the pixels l <= c < r, t <= row < b.
#include "platform/core/Geometry.h"

#include <string>
#include <vector>

namespace products {

class ImageRegion {
public:
    ImageRegion() = default;
    explicit ImageRegion(std::vector<platform::Ring> rings) : m_rings(std::move(rings)) {}
    static ImageRegion Rectangle(const platform::CRect& rect);

    // The smallest pixel rectangle holding every pixel of the region (right and bottom
    // exclusive); empty for an empty region.
    platform::CRect Bounds() const;
    bool Contains(int col, int row) const;

private:
    std::vector<platform::Ring> m_rings;
};

// The product extensions whose regions the format handler measures (exact, lower case).
bool IsMeasuredProduct(const std::string& extension);

}  // namespace products
