// The classifier's scene GeoTIFFs: header checks, every row of every plane through
// the pixel buffer, the position text, the reduced display and a full-resolution block.
// links: classifier_core
#include "FuzzSupport.h"

#include "classifier/core/Buffer.h"
#include "classifier/core/GeoTiffFile.h"
#include "classifier/core/SceneDisplay.h"
#include "raster/tests/TiffFixture.h"

#include <memory>

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            fixture::TiffRecipe recipe;
            recipe.bits = bits;
            recipe.cols = 37;
            recipe.rows = 19;
            recipe.bands = 3;
            fixture::applyLayout(recipe, layout);
            // The seed counter n picks the key set: none when n % 3 is 0, a standard-parallel and
            // false-origin set when it is 1, and a scale and natural-origin set when it is 2.
            if (n % 3 == 1)
                recipe.keys = {{ProjCoordTransGeoKey, TYPE_SHORT, 8},   {ProjStdParallel1GeoKey, TYPE_DOUBLE, 12},
                               {ProjStdParallel2GeoKey, TYPE_DOUBLE, 35}, {ProjFalseOriginLatGeoKey, TYPE_DOUBLE, 30},
                               {ProjFalseOriginLongGeoKey, TYPE_DOUBLE, 70}};
            if (n % 3 == 2)
                recipe.keys = {{ProjCoordTransGeoKey, TYPE_SHORT, 1}, {ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 0.9996},
                               {ProjNatOriginLongGeoKey, TYPE_DOUBLE, 75}};
            const std::string name = "scene" + std::to_string(n++) + ".tif";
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
    CGeoTiffFile f;
    f.m_path = fuzz::WriteInput("input.tif", data, size);
    if (!f.Open() || !f.ReadHeader()) return 0;
    // Sizes the file cannot back are refused by the header; large honest ones are skipped.
    if (std::uint64_t(f.m_rows) * f.m_columns * f.m_samplesPerPixel > 4'000'000) return 0;
    // 16-bit samples get a Buffer16; every other depth gets a Buffer8.
    std::unique_ptr<Buffer> b(f.m_bitsPerSample == 16 ? static_cast<Buffer*>(new Buffer16) : new Buffer8);
    b->m_values = f.m_samplesPerPixel;
    b->m_lineCount = f.m_planeCount;
    // With separate planes, one buffer line holds one plane's columns. Otherwise one line holds
    // the interleaved samples: for 37 columns and 3 samples, that is 111 values.
    b->Alloc(f.m_planeCount > 1 ? f.m_columns : std::size_t(f.m_columns) * f.m_samplesPerPixel);
    std::vector<std::uint16_t> pixel(f.m_samplesPerPixel);
    for (std::uint32_t r = 0; r < f.m_rows; ++r) {
        bool read = true;
        for (int j = 0; j < f.m_planeCount; ++j) {
            f.m_currentSample = std::uint8_t(j);
            // Every plane is read even after one fails. The "&& read" keeps a failure once it
            // happens.
            read = f.ReadLine(b->GetBufferAddress(short(j)), r) == 1 && read;
        }
        // The pass stops at the first row where any plane failed.
        if (!read) break;
        b->m_offset = 0;
        for (std::uint32_t c = 0; c < f.m_columns; ++c) {
            b->GetValORG(pixel.data());
            // The step is samplesPerPixel − planeCount + 1. Contiguous data with 3 samples steps 3
            // − 1 + 1 = 3. Separate planes with 3 samples step 1.
            b->Move(f.m_samplesPerPixel - f.m_planeCount + 1);
        }
    }
    // Rows asked for out of order, as the training window and the value table do.
    for (std::uint32_t r = f.m_rows; r-- > 0 && r + 64 > f.m_rows;)
        for (int j = f.m_planeCount; j-- > 0;) {
            f.m_currentSample = std::uint8_t(j);
            f.ReadLine(b->GetBufferAddress(short(j)), r);
        }
    // The position text is formatted for the scene's centre pixel.
    f.FormatPosition(f.m_columns / 2, f.m_rows / 2, 1);

    std::unique_ptr<Buffer> display(f.m_bitsPerSample == 16 ? static_cast<Buffer*>(new Buffer16) : new Buffer8);
    display->m_values = f.m_samplesPerPixel;
    // The reduced display fills its own buffer, using the step that FitStep finds for a 16 × 16
    // fit.
    classifier::LoadDisplayBlock(f.m_path, classifier::FitStep(f.m_rows, f.m_columns, 16, 16), *display);
    // The full-resolution block is 24 × 16 and starts a third of the way into the scene, reusing
    // the pass's buffer.
    classifier::LoadFullResBlock(classifier::RowsOf(f), *b, f.m_columns / 3, f.m_rows / 3, 24, 16);
    return 0;
}
