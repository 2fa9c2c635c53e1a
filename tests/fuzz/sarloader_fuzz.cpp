// Sarloader's stacking of single-band GeoTIFFs: the input stacked with itself, its
// tags and georeference copied onto the stack.
// links: sarloader_core
#include "FuzzSupport.h"

#include "importers/sarloader/core/StackBands.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/tests/TiffFixture.h"

#include <filesystem>

namespace {

// Larger stacks only copy more rows.
constexpr std::uint64_t kLargestImage = 4u << 20;

// There is one seed per layout and sample kind, each 23 × 9, with a citation key so the stack has
// a key to copy.
void MakeSeeds(fuzz::Seeds& seeds) {
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (const fixture::Kind& kind : fixture::kKinds) {
            fixture::TiffRecipe recipe = fixture::recipeOf(kind);
            fixture::applyLayout(recipe, layout);
            recipe.cols = 23;
            recipe.rows = 9;
            recipe.keys.push_back({GTCitationGeoKey, TYPE_ASCII, 0, "RADARSAT-2"});
            const std::string name = "seed" + std::to_string(n++) + ".tif";
            if (fixture::writeTiff(seeds.Scratch(name), recipe)) seeds.AddFile(name, seeds.Scratch(name));
        }
}

// The size estimate allows four bytes per sample. The cap 4u << 20 = 4194304 admits, for example,
// a one-band 1024 × 1024 image exactly.
bool Small(const std::string& path) {
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) return true;  // refused by the stacking itself
    const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
    return std::uint64_t(l.cols) * l.rows * l.bands * 4 <= kLargestImage;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.tif", data, size);
    if (!Small(path)) return 0;
    const std::string out = fuzz::Folder() + "/stack.tif";
    // The input is listed twice, so the stack pairs the input with itself.
    sarloader::StackBands({path, path}, out);
    std::error_code ec;
    // The error_code form keeps a missing stack file from throwing.
    std::filesystem::remove(out, ec);
    return 0;
}
