// The small tools' GeoTIFF image: opening and its refusals, rows in any order, the
// statistics, and a new file written in bounded strips with the georeference copied.
// links: tools_common
#include "FuzzSupport.h"

#include "raster/tests/TiffFixture.h"
#include "tools/common/GeoTiffImage.h"

#include <cstdio>
#include <cstdlib>

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            fixture::TiffRecipe recipe;
            recipe.bits = bits;
            if (n % 4 == 3) recipe.format = SAMPLEFORMAT_INT;
            recipe.cols = 23;
            recipe.rows = 11;
            recipe.bands = n % 2 ? 3 : 1;
            fixture::applyLayout(recipe, layout);
            if (n % 3 == 1) recipe.transformation = {30, 0, 0, 500000, 0, -30, 0, 4000000, 0, 0, 0, 0, 0, 0, 0, 1};
            if (n % 3 == 2) recipe.keys.push_back({GTCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 43N"});
            const std::string name = "image" + std::to_string(n++) + ".tif";
            if (fixture::writeTiff(seeds.Scratch(name), recipe)) seeds.AddFile(name, seeds.Scratch(name));
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    // The statistics print their figures.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CGeoTiffImage in;
    if (!in.Open(fuzz::WriteInput("input.tif", data, size))) {
        if (in.Problem().empty()) std::abort();  // every refusal says why
        return 0;
    }
    // Claimed sizes far beyond the input are left to the row reads to refuse.
    const std::uint64_t samples = std::uint64_t(in.m_imageLength) * in.m_imageWidth * in.m_samplesPerPixel;
    if (in.IsAnalysable() && samples <= 2'000'000) {
        std::vector<std::uint16_t> line(std::size_t(in.m_imageWidth) * in.m_samplesPerPixel);
        for (std::uint32_t r = in.m_imageLength; r-- > 0;)
            if (!in.ReadPixels(r, line.data())) break;
        if (std::uint64_t(in.m_samplesPerPixel) * in.m_samplesPerPixel * in.m_imageWidth * in.m_imageLength <= 4'000'000)
            in.ComputeStatistics();
    } else if (samples <= 2'000'000) {
        std::vector<std::uint8_t> buffer = in.GetScanlineBuffer();
        in.ReadScanline(buffer.data(), in.m_imageLength / 2);
    }
    in.Problem();
    CGeoTiffImage out;
    if (out.Create(fuzz::Folder() + "/output.tif", in)) {
        std::vector<std::uint8_t> row(in.m_imageWidth <= 100000 ? in.m_imageWidth : 0, 1);
        for (std::uint32_t r = 0; !row.empty() && r < in.m_imageLength && r < 3; ++r) out.WriteScanline(row.data(), r);
        in.CopyGeoreference(out);
        out.Close();
    }
    return 0;
}
