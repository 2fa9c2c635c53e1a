// Colour tables: ".cmt" files of the pseudo-colour table and the colour ramp's LUT files.
// links: skyloom_enhance_core
#include "FuzzSupport.h"

#include "skyloom/enhance/ColourTable.h"

#include <cstdlib>

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    const auto grey = colour::ColourTable::Grey();
    seeds.Add("grey.cmt", colour::FormatCmt(grey));
    seeds.Add("grey.lut", colour::FormatRampLut(grey));
    seeds.Add("short.cmt", "  1-  2-  3\n300-abc-7\n");
    seeds.Add("signs.lut", "-5 +7 70000\r\n1 2\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto table = colour::ColourTable::Grey();
    const int read = colour::ParseCmt(text, table);
    if (read < 0 || read > colour::kEntries) std::abort();
    // What was read is shown and written back again.
    for (int entry = 0; entry < colour::kEntries; ++entry) colour::CellColour(table, entry);
    colour::FormatCmt(table);
    auto ramp = colour::ColourTable::Grey();
    if (colour::ParseRampLut(text, ramp)) colour::FormatRampLut(ramp);
    return 0;
}
