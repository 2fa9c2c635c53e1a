// Tessmark's ".grd" grids: a file of any length read as the fixed-size grid, its
// reduced image and overviews at the corners and inside.
// links: tessmark_core
#include "FuzzSupport.h"

#include "tessmark/core/AsciiImages.h"
#include "tessmark/core/tests/RawFixtures.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    const int cols = tessmark::CASCIIImages::kCols;
    seeds.Add("one_row.grd", fixture::BilRaster(1, cols, 3, 2, fixture::Ramp, true));
    seeds.Add("part_row.grd", fixture::BilRaster(1, 700, 3, 2, fixture::Ramp, true));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessmark::TessmarkState state;
    state.mainViewWidth = 100;
    const std::string path = fuzz::WriteInput("input.grd", data, size);
    tessmark::CASCIIImages image(state);
    if (!image.OpenImageFile(path) || !image.ReadHeader()) return 0;
    image.StoreImage();
    const int x = size > 0 ? data[0] : 0, y = size > 1 ? data[1] : 0;
    for (platform::CPoint p : {platform::CPoint{0, 0}, platform::CPoint{x, y}, platform::CPoint{99, 99}}) {
        image.m_viewPoint = p;
        image.StoreView();
    }
    return 0;
}
