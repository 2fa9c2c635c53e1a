// The ocean-colour HDF4 product: opening, every header attribute, the angle-grid
// corners, the side files formatted from them, the band datasets and some rows.
// links: oceancolour_core oceancolour_fixture
#include "FuzzSupport.h"

#include "importers/oceancolour/OceanProduct.h"
#include "importers/oceancolour/SideFiles.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    fixture::OceanRecipe small = fixture::DefaultOceanRecipe(3, 5);
    fixture::OceanRecipe shortName = small;
    shortName.Attribute("Product Name")->text = "OCM05Ja";
    fixture::OceanRecipe odd = small;
    odd.Attribute("Row")->kind = fixture::OceanAttribute::Float32;
    odd.Dataset("L_555")->kind = fixture::OceanDataset::Int16;
    odd.Dataset("senz")->rows = 1;
    const std::pair<const char*, const fixture::OceanRecipe*> recipes[] = {
        {"product.hdf", &small}, {"short.hdf", &shortName}, {"odd.hdf", &odd}};
    for (const auto& [name, recipe] : recipes)
        if (fixture::WriteOceanProduct(seeds.Scratch(name), *recipe)) seeds.AddFile(name, seeds.Scratch(name));
}

}  // namespace

// The HDF4 library loses some of its own memory on damaged files: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdfalt.so\nleak:libmfhdfalt.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input a file of its own name, as each product is: the HDF library keeps
    // what it read of a file under its path, and read again by that path, other bytes
    // are sized by the tables of the file before (the probe's child then allocated
    // gigabytes for a vdata header).
    static unsigned long inputs = 0;
    const std::string path = fuzz::WriteInput("input" + std::to_string(++inputs) + ".hdf", data, size);
    const struct Removed {
        const std::string& path;
        ~Removed() { std::remove(path.c_str()); }
    } removed{path};
    oceancolour::COceanProduct product;
    if (!product.Open(path)) return 0;
    const auto header = product.ReadHeader();
    const auto angles = product.ReadAngleCorners();
    if (header && angles) {
        oceancolour::FormatHeaderReport(*header, oceancolour::kSeacolorSatellite);
        oceancolour::FormatAncillaryFile(oceancolour::MakeAncillaryFile(*header, *angles));
        oceancolour::FormatCornerFile(*header);
    }
    const auto id = product.ReadIdentity();
    if (!id || !product.SelectBands(id->lines, id->pixels)) return 0;
    std::vector<float> row(std::size_t(id->pixels));
    for (std::uint32_t r : {0u, std::uint32_t(id->lines / 2), std::uint32_t(id->lines - 1)})
        for (int band = 0; band < oceancolour::kBandCount; ++band)
            if (!product.ReadBandRow(band, r, row.data())) return 0;
    return 0;
}
