// The 16-bit products and the ocean-colour leader: the leader's record parsers and side
// files, and the ocean-colour, wide-field and weather-satellite loader on one-file
// imagery, for display and converted to a GeoTIFF. The input's first byte picks what
// the rest is: imagery of one family, or a leader.
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "skyloom/products/TqmLeader.h"
#include "skyloom/products/TqmLeaderRecords.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace fx = products::fixture;

const char* const kExtensions[] = {"tqm", "yeq", "avh"};
constexpr std::size_t kChoices = 4;  // three families, then the leader
// Conversions of larger scenes only write zeros for longer.
constexpr std::uint64_t kLargestOutput = 8u << 20;

fx::Scene wordScene(const char* ext) {
    fx::Scene s;
    s.ext = ext;
    s.sampleBytes = 2, s.bits = 16;
    s.header = std::string(ext) == "avh" ? 6210 : 540;
    s.bands = std::string(ext) == "tqm" ? 8 : std::string(ext) == "yeq" ? 4 : 5;
    s.prefix = 14, s.suffix = 6, s.topBorder = 1;
    s.pixels = 5, s.lines = 4;
    return s;
}

void MakeSeeds(fuzz::Seeds& seeds) {
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string folder = seeds.Scratch(kExtensions[i]);
        fs::create_directories(folder);
        const std::string path = fx::WriteInterleavedProduct(folder, wordScene(kExtensions[i]));
        if (!path.empty()) seeds.Add(std::string("imagery.") + kExtensions[i], char(i) + fuzz::ReadFile(path));
    }
    const auto leader = fx::TqmLeader({});
    seeds.Add("Leader.tqm", char(3) + std::string(leader.begin(), leader.end()));
}

void ParseLeaderRecords(const std::uint8_t* data, std::size_t size) {
    const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    const products::TqmHeader header = products::ParseTqmHeader(bytes);
    const products::TqmGridCorners corners = products::ParseTqmGridCorners(bytes, bytes);
    products::FormatTqmHdr(header, corners);
    products::FormatTqmInp(header, corners);
    products::FormatTqmGcp(header);
    for (const auto& point : products::ParseTqmGridRecord(bytes)) products::FormatTqmHgcpLine(1, point);
}

void Leader(const std::string& out) {
    fuzz::Handler h(fuzz::Folder() + "/imagery.tqm", "tqm");
    h.doc->m_strImageDir = fuzz::Folder();
    CTqmLeader leader;
    leader.m_pDoc = h.doc;
    leader.Open();
    leader.m_strOutputPath = out + "/converted.tif";
    leader.WriteHeaderDump(out);
}

void Imagery(const std::string& ext, const std::string& path) {
    {
        fuzz::Handler h(path, ext);
        h.ChooseBands(3);
        h.formats.LoadTqmProduct(path, 0);
        const CDisplayImageInfo& d = h.doc->m_display;
        if (2ull * d.bands * d.cols * d.rows > kLargestOutput) return;
    }
    fuzz::Handler convert(path, ext, 1);
    convert.ChooseBands(3);
    convert.formats.LoadTqmProduct(path, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet("out/converted.tif");
    // The weather-satellite header reader needs its leader beside the imagery.
    fx::WriteFile(fuzz::Folder() + "/leader.avh", fx::NoaaLeader());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t choice = data[0] % kChoices;
    const std::string out = fuzz::Folder() + "/out";
    fs::create_directories(out);
    if (choice == 3) {
        ParseLeaderRecords(data + 1, size - 1);
        fuzz::WriteInput("Leader.tqm", data + 1, size - 1);
        Leader(out);
    } else {
        const std::string ext = kExtensions[choice];
        Imagery(ext, fuzz::WriteInput("imagery." + ext, data + 1, size - 1));
    }
    std::error_code ec;
    fs::remove_all(out, ec);
    return 0;
}
