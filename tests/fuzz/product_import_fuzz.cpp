// The import of products to ".mrz" (display and to disk, one file or band files), the
// region statistics over the same files, and the legend's colour table and value file.
// The input's first byte picks the family and the layout, or the legend; the rest is
// the imagery (every band file gets the same bytes) or the legend's two texts, cut at
// the first NUL.
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "skyloom/products/ImageRegion.h"
#include "skyloom/products/LegendTable.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {

namespace fs = std::filesystem;
namespace fx = products::fixture;

const char* const kExtensions[] = {"t-3", "t-4", "pan", "zeq", "t-1"};
constexpr std::size_t kExtensionCount = sizeof kExtensions / sizeof *kExtensions;
constexpr std::size_t kChoices = 2 * kExtensionCount + 1;  // each family in two layouts, then the legend
// Exports of larger scenes only write zeros for longer.
constexpr std::uint64_t kLargestOutput = 8u << 20;

fx::Scene sceneOf(const char* ext) {
    fx::Scene s;
    s.ext = ext;
    const products::ProductFamily* family = products::FindFamily(s.ext);
    s.shift = family ? family->descriptorShift : 0;
    s.header = family && family->interleavedHeader ? family->interleavedHeader : 540;
    s.bands = s.ext == "pan" ? 1 : s.ext == "zeq" ? 2 : 4;
    return s;
}

void MakeSeeds(fuzz::Seeds& seeds) {
    for (std::size_t i = 0; i < kExtensionCount; ++i) {
        const std::string folder = seeds.Scratch(std::string("scene") + char('0' + i));
        fs::create_directories(folder);
        const std::string path = fx::WriteInterleavedProduct(folder, sceneOf(kExtensions[i]));
        if (!path.empty()) seeds.Add(std::string("imagery.") + kExtensions[i], char(2 * i) + fuzz::ReadFile(path));
    }
    seeds.Add("legend", char(kChoices - 1) + fx::StandardLutText(5) + '\0' + fx::LegendValueText(7));
}

// The family's band files hold the input too when asked, else there are none.
void WriteBandFiles(const std::string& ext, bool present, const std::uint8_t* data, std::size_t size) {
    const products::ProductFamily* family = products::FindFamily(ext);
    if (!family) return;
    std::error_code ec;
    for (int b = 0; b < 4; ++b) {
        const std::string name = products::BandFileName(family->loaderBandFiles, ext, b, 4);
        if (name.empty()) continue;
        if (present) fuzz::WriteInput(name, data, size);
        else fs::remove(fuzz::Folder() + "/" + name, ec);
    }
}

void Legend(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = std::min(text.find('\0'), text.size());
    products::ParseStandardLut(text.substr(0, cut));
    for (const auto& v : products::ParseLegendValues(text.substr(std::min(cut + 1, text.size()))))
        products::FormatLegendRow(v.value, v.frequency);
    for (int x : {-5, 0, 39, 40})
        for (int y : {-1, 0, 29, 30, 49, 5150}) products::LegendRowAt(x, y, 256);
}

void Import(const std::string& ext, const std::string& path) {
    {
        fuzz::Handler h(path, ext);
        h.doc->m_state.strPath = path;
        if (h.formats.ReadProductHeader(path) != 1) return;
        h.ChooseBands(h.doc->m_display.bands);
        if (fuzz::DisplayFits(h.doc->m_display) && h.formats.ImportProductToMrz(path, 0) == 1) {
            const CDisplayImageInfo& d = h.doc->m_display;
            const int right = int(std::min<std::uint32_t>(d.cols, 9)), bottom = int(std::min<std::uint32_t>(d.rows, 7));
            h.formats.ComputeRegionStats(products::ImageRegion::Rectangle({-2, 1, right, bottom}));
        }
        const CDisplayImageInfo& d = h.doc->m_display;
        if (std::uint64_t(d.bands) * d.cols * d.rows > kLargestOutput) return;
    }
    fuzz::Handler out(path, ext, 1);
    out.doc->m_state.strPath = path;
    out.formats.ImportProductToMrz(path, 1);
    std::error_code ec;
    fs::remove(fuzz::Folder() + "/imported.mrz", ec);
    fs::remove(fuzz::Folder() + "/testlut.txt", ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet("imported.mrz");
    // The header reader wants each family's leader and volume beside the imagery.
    for (const char* ext : kExtensions) fx::WriteSceneFiles(fuzz::Folder(), sceneOf(ext), {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t choice = data[0] % kChoices;
    if (choice == kChoices - 1) {
        Legend(data + 1, size - 1);
        return 0;
    }
    const std::string ext = kExtensions[choice / 2];
    WriteBandFiles(ext, choice % 2 == 1, data + 1, size - 1);
    Import(ext, fuzz::WriteInput("imagery." + ext, data + 1, size - 1));
    return 0;
}
