// The weather-satellite loader: the imagery descriptor and its records read for display
// and converted to a 16-bit GeoTIFF, as one band-interleaved file or as the five band
// files. The input's first byte picks the layout and the shown bands; the rest is the
// file (every band file gets the same bytes).
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "skyloom/products/tests/ProductFixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace fx = products::fixture;

// Conversions of larger scenes only write zeros for longer.
constexpr std::uint64_t kLargestOutput = 8u << 20;

fx::Scene noaaScene() {
    fx::Scene s;
    s.ext = "avh";
    s.sampleBytes = 2, s.bits = 10;
    s.header = 6120;
    s.bands = 5;
    s.prefix = 16, s.suffix = 10, s.topBorder = 2;
    s.pixels = 6, s.lines = 4;
    return s;
}

void MakeSeeds(fuzz::Seeds& seeds) {
    const std::string one = seeds.Scratch("one");
    fs::create_directories(one);
    const std::string path = fx::WriteInterleavedProduct(one, noaaScene());
    if (!path.empty()) seeds.Add("imagery.avh", char(0) + fuzz::ReadFile(path));
    const std::string bands = seeds.Scratch("bands");
    fs::create_directories(bands);
    const std::string first = fx::WriteBandProduct(bands, noaaScene(), {1, 2, 3, 4, 5});
    if (!first.empty()) seeds.Add("imagery1.avh", char(1 + 2 * 4 + 8 * 2) + fuzz::ReadFile(first));
}

// The scene's files: imagery.avh alone, or imagery1.avh to imagery5.avh alone (the
// header reader takes a scene as band files when all five are there).
std::string WriteScene(bool bandFiles, const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    for (int b = 1; b <= 5; ++b) {
        const std::string name = "imagery" + std::to_string(b) + ".avh";
        if (bandFiles) fuzz::WriteInput(name, data, size);
        else fs::remove(fuzz::Folder() + "/" + name, ec);
    }
    const std::string path = fuzz::WriteInput("imagery.avh", data, size);
    if (bandFiles) fs::remove(path, ec);
    return path;
}

void Choose(fuzz::Handler& h, std::uint8_t choice) {
    h.doc->m_redBand = (choice >> 1) % 4;
    h.doc->m_greenBand = (choice >> 3) % 4;
    h.doc->m_blueBand = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet("converted.tif");
    fx::WriteFile(fuzz::Folder() + "/leader.avh", fx::NoaaLeader());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string path = WriteScene(choice & 1, data + 1, size - 1);
    {
        fuzz::Handler h(path, "avh");
        h.doc->m_state.strPath = path;
        Choose(h, choice);
        if (h.formats.ReadNoaaProductInfo(path) == -1) return 0;
        const CDisplayImageInfo& d = h.doc->m_display;
        if (fuzz::DisplayFits(d)) h.formats.LoadNoaaProduct(path, 0);
        if (2ull * d.bands * d.cols * d.rows > kLargestOutput) return 0;
    }
    fuzz::Handler convert(path, "avh", 1);
    convert.doc->m_state.strPath = path;
    convert.formats.LoadNoaaProduct(path, 1);
    std::error_code ec;
    fs::remove(fuzz::Folder() + "/converted.tif", ec);
    return 0;
}
