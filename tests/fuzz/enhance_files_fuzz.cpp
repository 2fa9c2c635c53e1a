// Skyloom's tools that read whole image files: the file filters (".mrz" and GeoTIFF),
// the band arithmetic, natural colour and polygon extraction. An input whose first
// 5000 bytes read as an ".mrz" header goes to the ".mrz" readers, any other to the
// GeoTIFF readers.
// links: skyloom_enhance_core skyloom_vector
#include "FuzzSupport.h"

#include "raster/core/ImageInfo.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/enhance/BandArithmetic.h"
#include "skyloom/enhance/FileFilter.h"
#include "skyloom/enhance/NaturalColour.h"
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include <algorithm>
#include <memory>

namespace {

filefilter::FileKernel Kernel(const char* name, int dimension) {
    filefilter::KernelSettings s;
    s.name = name;
    s.dimension = dimension;
    s.engineDivisor = 9;
    return filefilter::ChooseKernel(s).kernel;
}

std::string Mrz(int interleave, int bands) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = 9;
    info->m_cols = 11;
    info->m_bands = bands;
    info->m_interleave = interleave;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    std::string bytes(header.data(), header.size());
    for (int i = 0; i < 9 * 11 * bands; ++i) bytes += char((i * 37) % 256);
    return bytes;
}

void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("bil.mrz", Mrz(1, 3));
    seeds.Add("bip.mrz", Mrz(0, 2));
    int n = 0;
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            fixture::TiffRecipe recipe;
            fixture::applyLayout(recipe, layout);
            recipe.cols = 37;
            recipe.rows = 19;
            recipe.bands = bits == 8 ? 4 : 1;
            recipe.bits = bits;
            recipe.tiePoints = {0, 0, 0, 0, 190, 0};
            recipe.pixelScale = {10, 10, 0};
            const std::string name = "seed" + std::to_string(n++) + ".tif";
            if (fixture::writeTiff(seeds.Scratch(name), recipe)) seeds.AddFile(name, seeds.Scratch(name));
        }
}

// A polygon over a corner of the seeds' grid (pixel (c, r) at world (10 c, 190 - 10 r)).
CShape& Layer() {
    static std::unique_ptr<CShape> layer;
    if (!layer) {
        shapefix::ShpWriter polygons(5);
        polygons.MultiPart(5, {{{20, 20}, {20, 150}, {300, 150}, {300, 20}, {20, 20}}});
        const std::string path = shapefix::WriteLayer(fuzz::Folder() + "/cut", polygons);
        layer = std::make_unique<CShape>();
        layer->LoadFileObjects(path);
    }
    return *layer;
}

void ReadMrz(const std::string& path, const CImageInfo& info) {
    const std::string out = fuzz::Folder() + "/out.mrz";
    bandmath::WriteBandArithmetic(path, out, info, 0, std::min(1, info.m_bands - 1), bandmath::Operation::Ndvi,
                                  nullptr);
    filefilter::FilterMrzFile(path, out, info, Kernel("Mean", 5), nullptr);
    filefilter::FilterMrzFile(path, out, info, Kernel("Median", 3), nullptr);
}

void ReadTiff(const std::string& path) {
    // An image the tools take is filtered in a time of its size: fuzzing keeps to small
    // ones, whose checks and reads are the same. Claims they refuse still go through.
    if (raster::TiffPtr tif = raster::OpenTiff(path, "r")) {
        const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
        if (raster::WalkRefusal(tif.get(), l).empty() && std::uint64_t(l.rows) * l.cols * l.bands > 2'000'000) return;
    }
    const std::string out = fuzz::Folder() + "/out.tif";
    filefilter::FilterGeoTiffFile(path, out, Kernel("Mean", 5), nullptr);
    filefilter::FilterGeoTiffFile(path, out, Kernel("Median", 3), nullptr);
    colour::ProcessNaturalColour(path, out, nullptr);
    CShape& layer = Layer();
    layer.m_strImagePath = path;
    if (layer.BuildClipRegion()) layer.WriteClippedImage(path, out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input", data, size);
    static auto info = std::make_unique<CImageInfo>();
    info->SetMrzDefaults();
    std::string text, error;
    const auto header = reinterpret_cast<const char*>(data);
    if (size >= std::size_t(MRZ_HEADER_LENGTH) && ParseMrzHeader(header, MRZ_HEADER_LENGTH, *info, text, error))
        ReadMrz(path, *info);
    else
        ReadTiff(path);
    return 0;
}
