// Pixel-grabber files read as Clusterra's seeds, for an image size taken from the
// input's first bytes.
// links: clusterra_core
#include "FuzzSupport.h"

#include "tools/clusterra/SeedFile.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    // The size bytes are low byte first: 0x40 is 64 columns and 0x30 is 48 rows.
    const std::string size("\x40\x00\x30\x00", 4);  // 64 x 48
    seeds.Add("grabber.pgb", size + "scene.tif \n1 10 20 water 12 34 56 \n2 3 4 land 1 2 3 \n");
    seeds.Add("crlf.pgb", size + "scene.tif \r\n\r\n1 5 6 a 1 2 3 \r\n  \n2 0 0\r\n");
    std::string many = size + "scene.tif\n";
    // This seed has 101 seed lines, with columns wrapping at 64.
    for (int i = 1; i <= 101; ++i) many += std::to_string(i) + " " + std::to_string(i % 64) + " 1 r 1 2 3\n";
    seeds.Add("many.pgb", many);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Take consumes the bytes it returns, so the file written next starts after the four size
    // bytes.
    const std::uint32_t cols = fuzz::Take(data, size, 2);
    const std::uint32_t rows = fuzz::Take(data, size, 2);
    const std::string path = fuzz::WriteInput("input.pgb", data, size);
    const clusterra::SeedList list = clusterra::ReadSeedFile(path, cols, rows);
    // The trap turns a list longer than kMaxSeeds into a crash the fuzzer reports.
    if (list.pixels.size() > clusterra::kMaxSeeds) __builtin_trap();
    for (const auto& p : list.pixels)
        if (p.x >= cols || p.y >= rows) __builtin_trap();
    return 0;
}
