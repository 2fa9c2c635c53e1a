// The eight-band float32 stack Brinewise reads: the test of its bands and samples and
// its radiance rows, pixel-interleaved or in planes.
// links: oceancolour_core oceancolour_fixture
#include "FuzzSupport.h"

#include "importers/oceancolour/OceanRuns.h"
#include "importers/oceancolour/RadianceRows.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include <vector>

namespace {

// Rows of more samples than this only take longer.
constexpr std::uint64_t kLargestRow = 1u << 20;

void MakeSeeds(fuzz::Seeds& seeds) {
    const std::string product = seeds.Scratch("product.hdf");
    if (!fixture::WriteOceanProduct(product, fixture::DefaultOceanRecipe(3, 5))) return;
    const auto outcome = oceancolour::ImportProduct({product, seeds.Scratch(""), {true, true, true, true, true, true, true, true}});
    if (outcome.ok) seeds.AddFile("stack.tif", seeds.Scratch("W6_TQM_10_12_05JAN2005.tif"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.tif", data, size);
    if (!oceancolour::CheckStackImage(path).outcome.ok) return 0;
    CGeoTiffImage image;
    if (!image.Open(path) || std::uint64_t(image.m_imageWidth) * 8 > kLargestRow) return 0;
    oceancolour::CImageRadianceRows rows(image);
    std::vector<float> radiances(std::size_t(image.m_imageWidth) * 8);
    for (std::uint32_t r : {image.m_imageLength - 1, 0u, image.m_imageLength / 2})
        if (!rows.ReadRow(r, radiances.data())) return 0;
    return 0;
}
