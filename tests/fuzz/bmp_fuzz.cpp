// BMP pictures: the header checks, the display load and the full-resolution reader.
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "raster/tests/BmpFixture.h"

namespace {

// Three bottom-up seeds: 24-bit 5 by 3, 8-bit 3 by 4, and an 8-bit 2 by 2 with the fifth argument
// set to 1. The lambdas give the colour and grey value of each pixel.
void MakeSeeds(fuzz::Seeds& seeds) {
    auto bgr = [](int x, int y) { return fixture::Bgr{std::uint8_t(x * 40), std::uint8_t(y * 60), 7}; };
    auto grey = [](int x, int y) { return std::uint8_t(x * 30 + y); };
    seeds.Add("rgb24.bmp", fixture::MakeBottomUpBmp(5, 3, 24, 0, bgr, grey));
    seeds.Add("grey8.bmp", fixture::MakeBottomUpBmp(3, 4, 8, 0, bgr, grey));
    seeds.Add("rle.bmp", fixture::MakeBottomUpBmp(2, 2, 8, 1, bgr, grey));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.bmp", data, size);
    fuzz::Handler h(path, "bmp");
    // Only a load that returns 1 goes on to the full-resolution reader.
    if (h.formats.LoadBmp(path) != 1) return 0;
    fuzz::WindowRows rows;
    // Place refuses an empty display, so the reader runs only for an image of at least one row and
    // one column.
    if (rows.Place(int(h.doc->m_display.cols), int(h.doc->m_display.rows)))
        fullres::ReadBmp(fuzz::SourceOf(*h.doc), rows.target);
    return 0;
}
