#pragma once
// ".grd" grids: a fixed 10046 x 10660 raster of three 16-bit bands (most significant
// byte first), band-interleaved by line, with no header. Shown as the samples' high
// bytes, the third band in red and the first in blue. Viewed only; it takes no part
// in rectification.
#include "tessmark/core/ImageFile.h"

namespace tessmark {

class CASCIIImages : public IImageFile {
public:
    static constexpr int kRows = 10046;
    static constexpr int kCols = 10660;
    static constexpr int kOverviewSize = 300;

    using IImageFile::IImageFile;

    // Sets the fixed size; the file itself is not inspected.
    bool ReadHeader() override;
    bool StoreImage() override;
    bool StoreView() override;
    // Takes no part in rectification: answers true and writes nothing.
    bool CreateBlank(int rows, int cols, const CornerPoints& corners) override;
    void DeleteImage() override;

    static BilLayout Layout();

private:
    PlaneFill Fill() const;
};

}  // namespace tessmark
