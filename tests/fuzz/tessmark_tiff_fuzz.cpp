// Tessmark's GeoTIFF images: the header with its georeference, the reduced image and
// overviews of any three bands through the row walker, the display scaling, and a
// small rectification reading source lines at random.
// links: tessmark_core
#include "FuzzSupport.h"

#include "raster/tests/TiffFixture.h"
#include "tessmark/core/TiffImages.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (const char* kind : {"u8", "u16", "f32"}) {
            fixture::TiffRecipe recipe;
            for (const fixture::Kind& k : fixture::kKinds)
                if (std::string(k.name) == kind) recipe = fixture::recipeOf(k);
            fixture::applyLayout(recipe, layout);
            recipe.cols = 29;
            recipe.rows = 17;
            recipe.bands = 4;
            const std::string name = "seed" + std::to_string(n++) + ".tif";
            if (fixture::writeTiff(seeds.Scratch(name), recipe)) seeds.AddFile(name, seeds.Scratch(name));
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessmark::TessmarkState state;
    state.mainViewWidth = 16;
    state.childViewWidth = 8;
    const std::string path = fuzz::WriteInput("input.tif", data, size);
    tessmark::CTiffImages image(state);
    if (!image.OpenImageFile(path) || !image.ReadHeader()) return 0;
    // Bands from the size of the input, so that every band of the file gets shown.
    const int bands = std::max(image.m_bands, 1);
    image.m_redBand = 1 + static_cast<int>(size % bands);
    image.m_greenBand = 1 + static_cast<int>((size / 7) % bands);
    image.m_blueBand = bands;
    if (!image.StoreImage()) return 0;
    for (platform::CPoint p : {platform::CPoint{0, 0}, platform::CPoint{15, 15}, platform::CPoint{7, 3}}) {
        image.m_viewPoint = p;
        if (!image.StoreView()) break;
    }
    // Output pixel (x, y) from source (3x + y / 2, 2y + 1): lines out of order.
    state.inverseCoefX = {0, 3, 0.5f, 0, 0, 0};
    state.inverseCoefY = {1, 0, 2, 0, 0, 0};
    image.m_outputPath = path + ".out.tif";
    image.Rectify(6, 6);
    return 0;
}
