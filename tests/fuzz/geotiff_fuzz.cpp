// GeoTIFFs: the header and key report, the display load (strips and tiles, samples
// together or in planes) and the full-resolution readers.
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "raster/tests/TiffFixture.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (const char* kind : {"u8", "u16", "f32"}) {
            fixture::TiffRecipe recipe;
            for (const fixture::Kind& k : fixture::kKinds)
                if (std::string(k.name) == kind) recipe = fixture::recipeOf(k);
            fixture::applyLayout(recipe, layout);
            recipe.cols = 37;
            recipe.rows = 19;
            recipe.bands = 3;
            const std::string name = "seed" + std::to_string(n++) + ".tif";
            if (fixture::writeTiff(seeds.Scratch(name), recipe)) seeds.AddFile(name, seeds.Scratch(name));
        }
    fixture::TiffRecipe palette;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.colorMap.assign(3 * 256, 0x1234);
    palette.keys.push_back({GeogCitationGeoKey, TYPE_ASCII, 0, "WGS 84"});
    if (fixture::writeTiff(seeds.Scratch("palette.tif"), palette))
        seeds.AddFile("palette.tif", seeds.Scratch("palette.tif"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.tif", data, size);
    fuzz::Handler h(path, "tif");
    if (!h.formats.ReadTiffInfo(path)) return 0;
    // An image the readers take is walked in a time of its size, as GDAL reads it:
    // fuzzing keeps to small ones, whose checks and reads are the same.
    const CDisplayImageInfo& shown = h.doc->m_display;
    if (std::uint64_t(shown.rows) * shown.cols * shown.bands > 2'000'000) return 0;
    h.ChooseBands(h.doc->m_display.bands);
    h.formats.LoadGeoTiff(path);
    fuzz::WindowRows rows;
    if (rows.Place(int(h.doc->m_display.cols), int(h.doc->m_display.rows)))
        fullres::ReadGeoTiff(fuzz::SourceOf(*h.doc), rows.target);
    return 0;
}
