// Tessmark's text files: the mosaic polygon (".mos") and the display look-up table (".lut").
// links: tessmark_core
#include "FuzzSupport.h"

#include "tessmark/core/DisplayLut.h"
#include "tessmark/core/MosaicPolygon.h"

#include <cstdlib>
#include <sstream>

namespace {

// Each .mos seed starts with a count line followed by lines of four numbers. square.mos uses a
// count of 3 with four lines, badcount.mos is negative, and wide.mos has a seven-digit number.
// Line endings are CRLF in some seeds and LF in others.
void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("square.mos", "3\r\n10 10 20 20\r\n40 10 50 20\r\n40 40 50 50\r\n10 10 20 20\r\n");
    seeds.Add("badcount.mos", "-1\r\n1 2 3 4\r\n");
    seeds.Add("wide.mos", "1\n1234567 2 3 4\n5 6 7 8\n");
    std::string lut;
    // Each line is "v 255-v 300", for example "0 255 300". That gives 256 lines whose third value
    // lies above 255.
    for (int v = 0; v < 256; ++v) lut += std::to_string(v) + " " + std::to_string(255 - v) + " 300\r\n";
    seeds.Add("full.lut", lut);
    seeds.Add("short.lut", "1 2 3\n4 five 6\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<tessmark::MosaicRecord> records;
    // An Ok parse with more records than kMosaicVertices aborts, so the fuzzer reports a broken
    // bound as a crash.
    if (tessmark::ParseMosaicFile(text, records) == tessmark::MosaicParse::Ok &&
        records.size() > static_cast<std::size_t>(tessmark::kMosaicVertices))
        std::abort();
    // The same bytes are read a second time as a look-up table.
    std::istringstream in(text);
    tessmark::DisplayLut lut{};
    tessmark::ReadDisplayLut(in, lut);
    return 0;
}
