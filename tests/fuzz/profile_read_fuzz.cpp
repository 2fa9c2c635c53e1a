// The profiler's read of one line of a GeoTIFF (strips and tiles, samples together or
// in planes, every sample type) at a point taken from the input's first bytes.
// links: skyloom_enhance_core
#include "FuzzSupport.h"

#include "raster/tests/TiffFixture.h"
#include "skyloom/enhance/ProfileRead.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (const char* kind : {"i8", "u16", "f32"}) {
            fixture::TiffRecipe recipe;
            for (const fixture::Kind& k : fixture::kKinds)
                if (std::string(k.name) == kind) recipe = fixture::recipeOf(k);
            fixture::applyLayout(recipe, layout);
            recipe.cols = 37;
            recipe.rows = 19;
            recipe.bands = 4;
            const std::string name = "seed" + std::to_string(n++) + ".tif";
            if (!fixture::writeTiff(seeds.Scratch(name), recipe)) continue;
            // Four bytes of point (column 5, line 9) before the file.
            seeds.Add(name, std::string("\x05\x00\x09\x00", 4) + fuzz::ReadFile(seeds.Scratch(name)));
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int x = int(fuzz::Take(data, size, 2));
    const int y = int(fuzz::Take(data, size, 2));
    const std::string path = fuzz::WriteInput("input.tif", data, size);
    platform::NullProgress progress;
    depth::Line line;
    if (depth::ReadLine(path, x, y, line, progress) == depth::ReadStatus::Read) {
        depth::DepthChart(line, x, y);
        depth::LineChart(line, x, y);
    }
    return 0;
}
