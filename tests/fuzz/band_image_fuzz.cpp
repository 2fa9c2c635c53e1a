// The band-arithmetic program's GeoTIFF inputs: header checks, every row of every
// plane, and a whole evaluation through the pixel buffers into a float output.
// links: chromix_core
#include "FuzzSupport.h"

#include "raster/tests/TiffFixture.h"
#include "tools/chromix/BandExpression.h"

#include <string>

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            fixture::TiffRecipe recipe;
            recipe.bits = bits;
            recipe.cols = 23;
            recipe.rows = 17;
            recipe.bands = std::uint16_t(1 + n % 4);
            fixture::applyLayout(recipe, layout);
            if (n % 3 == 1)
                recipe.keys = {{ProjCoordTransGeoKey, TYPE_SHORT, 8},   {ProjStdParallel1GeoKey, TYPE_DOUBLE, 12},
                               {ProjStdParallel2GeoKey, TYPE_DOUBLE, 35}, {ProjFalseOriginLatGeoKey, TYPE_DOUBLE, 30},
                               {ProjFalseOriginEastingGeoKey, TYPE_DOUBLE, 4e6}};
            if (n % 3 == 2)
                recipe.keys = {{ProjCoordTransGeoKey, TYPE_SHORT, 1}, {ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 0.9996},
                               {ProjNatOriginLongGeoKey, TYPE_DOUBLE, 75}, {GTCitationGeoKey, TYPE_ASCII, 0, "VANTOREL"}};
            if (n % 4 == 3) recipe.pixelScale.clear();
            const std::string name = "band" + std::to_string(n++) + ".tif";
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
    const std::string input = fuzz::WriteInput("input.tif", data, size);
    CBandImage image;
    image.m_path = input;
    if (!image.Open() || !image.ReadHeader()) return 0;
    // Claimed sizes beyond the input are left to the row reads to refuse. Every row of
    // every band costs the reads and the evaluation's passes alike however narrow it
    // is: a million rows of one column take longer than a run may.
    const std::uint64_t rows = std::uint64_t(image.m_rows) * image.m_bands;
    if (rows * image.m_columns > 1'000'000 || rows > 100'000) return 0;
    std::vector<std::uint8_t> line(image.LineBytes());
    for (std::uint32_t r = 0; r < image.m_rows; ++r)
        for (std::uint8_t p = 0; p < image.m_lineBuffers; ++p) {
            image.m_plane = p;
            image.ReadScanline(line.data(), r);
        }
    image.FormatCoordinates(image.m_columns, image.m_rows, 3);

    CBandExpression x;
    x.m_inputs[0].m_path = input;
    x.m_output.m_path = fuzz::Folder() + "/output.tif";
    x.m_expression = "(FB1-FB" + std::to_string(image.m_bands) + ")/(FB1+0.5FB" + std::to_string(image.m_bands) + ")e";
    if (x.OpenFirstInput() && x.Parse()) {
        if (x.ComputeRange()) x.Write8Bit();
    }
    return 0;
}
