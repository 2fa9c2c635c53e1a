// Product imagery files: the fixed-position descriptor and leader parsers, the header
// reader, the display load, the conversion to a GeoTIFF and the full-resolution
// readers. The input's first byte picks the family, the rest is the imagery file.
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/products/ProductWindowReaders.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <filesystem>

namespace {

// The families whose imagery the band-interleaved and band-sequential loaders read.
const char* const kExtensions[] = {"t-3", "t-4", "pan", "zeq", "t2a", "ta1", "tb2", "t-1", "tm"};
// This is the element count of kExtensions; the selector byte is taken modulo it.
constexpr std::size_t kExtensionCount = sizeof kExtensions / sizeof *kExtensions;

void MakeSeeds(fuzz::Seeds& seeds) {
    namespace fx = products::fixture;
    for (std::size_t i = 0; i < kExtensionCount; ++i) {
        fx::Scene scene;
        scene.ext = kExtensions[i];
        const products::ProductFamily* family = products::FindFamily(scene.ext);
        // A family that FindFamily does not know gets a shift of 0 and a header of 540.
        scene.shift = family ? family->descriptorShift : 0;
        scene.header = family && family->interleavedHeader ? family->interleavedHeader : 540;
        if (scene.ext == "pan") scene.bands = 1;
        const std::string folder = seeds.Scratch("scene" + std::to_string(i));
        std::filesystem::create_directories(folder);
        const std::string path = fx::WriteInterleavedProduct(folder, scene);
        // The prefix is the seed's index i. Since i is below kExtensionCount, data[0] %
        // kExtensionCount selects the same extension again.
        if (!path.empty()) seeds.Add(std::string("imagery.") + kExtensions[i], char(i) + fuzz::ReadFile(path));
    }
}

// ParseRecords runs every fixed-position parser on the raw bytes, whatever the chosen family, and
// discards the results.
void ParseRecords(const std::uint8_t* data, std::size_t size) {
    const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    // The descriptor parser runs with both values 0 and 1 of its second argument.
    products::ParseImageryDescriptor(bytes, 0);
    products::ParseImageryDescriptor(bytes, 1);
    products::ParseNoaaDescriptor(bytes);
    products::ParseLeader6120(bytes);
    products::ParseLeader3960(bytes);
    products::ParseVolumeRecord(bytes);
    products::ParseNoaaLeader(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet("converted.tif");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The selector byte names both the written file's extension and the family the handler is
    // given.
    const std::string ext = kExtensions[data[0] % kExtensionCount];
    ParseRecords(data + 1, size - 1);
    const std::string path = fuzz::WriteInput("imagery." + ext, data + 1, size - 1);
    fuzz::Handler h(path, ext);
    // Any result other than 1 from the header reader ends the input.
    if (h.formats.ReadProductHeader(path) != 1) return 0;
    h.ChooseBands(h.doc->m_display.bands);
    // The display load runs only when the display sizes pass DisplayFits. The window read runs
    // only if rows.Place accepts those sizes.
    if (fuzz::DisplayFits(h.doc->m_display) && h.formats.LoadProduct(path, 0) == 1) {
        fuzz::WindowRows rows;
        if (rows.Place(int(h.doc->m_display.cols), int(h.doc->m_display.rows)))
            products::ReadProductWindow(fuzz::SourceOf(*h.doc), rows.target, h.doc->m_productInfo);
    }
    // Conversions of larger scenes only write zeros for longer.
    const CDisplayImageInfo& d = h.doc->m_display;
    // The cap is 8u << 20 = 8388608 samples. For example, 4 bands × 2048 columns × 1024 rows
    // equals it and passes, while one more row does not.
    if (!fuzz::DisplayFits(d) || std::uint64_t(d.bands) * d.cols * d.rows > (8u << 20)) return 0;
    // The conversion uses a fresh handler with mode 1, so nothing set by the display load carries
    // over.
    fuzz::Handler convert(path, ext, 1);
    convert.formats.LoadProduct(path, 1);
    std::error_code ec;
    // The error_code form keeps a missing output file from throwing.
    std::filesystem::remove(fuzz::Folder() + "/converted.tif", ec);
    return 0;
}
