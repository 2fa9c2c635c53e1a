// Writes a small product folder for trying the product roads by hand:
//
//   make_product_folder <folder> [--ext t-3] [--bsq] [--pixels 800] [--lines 600]
//                       [--bands 4] [--upper]
//
// The pixels are bands of gradients, so each band looks different on screen.
#include "ProductFixture.h"

#include "skyloom/products/ProductFamily.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace fx = products::fixture;

// Parses the folder and flags, fits the scene to the chosen family, then writes either per-band
// files or one interleaved file. It exits with 2 for a bad call or an unsupported scene, 1 when
// the writer fails, and 0 after printing the written path. Unknown flags are skipped without a
// message.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_product_folder <folder> [--ext t-3] [--bsq] [--pixels N] [--lines N] [--bands N] [--upper]\n";
        return 2;
    }
    std::string folder = argv[1];
    fx::Scene s;
    // Each record of an 8-bit line holds prefix + pixels + suffix bytes, so the defaults give 32 +
    // 800 + 68 = 900 bytes.
    s.pixels = 800, s.lines = 600, s.bands = 4, s.prefix = 32, s.suffix = 68;
    bool bsq = false, upper = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the following argument and moves i past it. A trailing flag with no value gets
        // an empty string, so atoi yields 0 and the count check below rejects it. An empty --ext
        // finds no family.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--ext") s.ext = next();
        else if (a == "--bsq") bsq = true;
        else if (a == "--upper") upper = true;
        else if (a == "--pixels") s.pixels = std::atoi(next().c_str());
        else if (a == "--lines") s.lines = std::atoi(next().c_str());
        else if (a == "--bands") s.bands = std::atoi(next().c_str());
    }
    const products::ProductFamily* family = products::FindFamily(s.ext);
    if (!family || s.pixels < 1 || s.lines < 1 || s.bands < 1) {
        std::cerr << "unsupported scene\n";
        return 2;
    }
    // Shifted families have their descriptor fields written one byte later. A family's forced band
    // count overrides --bands, so t-1 always gets 4.
    s.shift = family->descriptorShift;
    if (family->forcedBands > 0) s.bands = family->forcedBands;
    // The 16-bit families: their own header lengths, band counts and band files.
    const bool words = family->sampleBytes == 2;
    // avh samples carry 10 bits and the other 16-bit families carry 16. A family's own word-loader
    // band count replaces the request; avh has none, so the request stands. The count is then
    // capped at the word loader's band-file count, so avh with --bands 7 writes 5 bands.
    if (words) {
        s.sampleBytes = 2;
        s.bits = s.ext == "avh" ? 10 : 16;
        if (family->wordLoaderBands > 0) s.bands = family->wordLoaderBands;
        s.bands = std::min(s.bands, family->wordLoaderBandFiles.count);
    }
    // The lambdas capture width and height by value. Band b % 3 picks the pattern: 0 is a ramp
    // across columns, 1 is a ramp down the lines, and 2 is a 32 by 32 checkerboard offset by b.
    // For example, with w = 800 and c = 400, the 16-bit ramp gives 500 and the 8-bit ramp gives
    // 127.
    s.word = [w = s.pixels, h = s.lines](int b, int r, int c) {
        switch (b % 3) {
        case 0: return static_cast<std::uint16_t>(c * 1000 / w);
        case 1: return static_cast<std::uint16_t>(r * 1000 / h);
        default: return static_cast<std::uint16_t>(((c / 32 + r / 32) % 2) * 800 + b);
        }
    };
    s.pixel = [w = s.pixels, h = s.lines](int b, int r, int c) {
        switch (b % 3) {
        case 0: return static_cast<std::uint8_t>(c * 255 / w);
        case 1: return static_cast<std::uint8_t>(r * 255 / h);
        default: return static_cast<std::uint8_t>(((c / 32 + r / 32) % 2) * 200 + b);
        }
    };
    // This overload throws on failure instead of returning, so the "cannot write" message below
    // covers only failures inside the writers.
    std::filesystem::create_directories(folder);
    std::string path;
    // For 16-bit families, the band layout uses the word loader's header, which is also the header
    // for the interleaved layout. For 8-bit families it uses the band-file header, so ta2 gets
    // 2520 here but 540 when interleaved. Single-file families leave numbers empty. A one-band
    // product uses the family's special number when it has one (t-4 gives imagery3). Otherwise the
    // first min(bands, count) numbers from the family's list are used.
    if (bsq) {
        s.header = words ? family->wordLoaderHeader : family->bandFileHeader;
        const products::BandFiles& files = words ? family->wordLoaderBandFiles : family->loaderBandFiles;
        std::vector<int> numbers;
        if (!files.singleFile && s.bands == 1 && files.oneBandNumber) numbers = {files.oneBandNumber};
        else if (!files.singleFile) numbers.assign(files.numbers.begin(), files.numbers.begin() + std::min(s.bands, files.count));
        fx::SceneText t;
        t.bands = s.bands;
        path = fx::WriteBandProduct(folder, s, numbers, t, upper);
    } else {
        s.header = words ? family->wordLoaderHeader : family->interleavedHeader;
        fx::SceneText t;
        t.bands = s.bands;
        path = fx::WriteInterleavedProduct(folder, s, t, upper);
    }
    // The writers report failure with an empty path.
    if (path.empty()) {
        std::cerr << "cannot write into " << folder << "\n";
        return 1;
    }
    std::cout << path << "\n";
    return 0;
}
