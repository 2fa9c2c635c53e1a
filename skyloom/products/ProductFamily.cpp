#include "ProductFamily.h"

#include "NoaaProduct.h"

namespace products {

namespace {

constexpr BandFiles numbered(std::initializer_list<int> numbers, int oneBand = 0) {
    BandFiles files;
    for (int n : numbers) files.numbers[static_cast<std::size_t>(files.count++)] = n;
    files.oneBandNumber = oneBand;
    return files;
}

constexpr BandFiles single() {
    BandFiles files;
    files.singleFile = true;
    files.count = 1;
    return files;
}

constexpr BandFiles none() { return BandFiles{}; }

constexpr ProductFamily row(std::string_view ext, int shift, int forced, LeaderLayout leader,
                            int sampleBytes, int interleaved, int bandFile, BandFiles loaderFiles,
                            WindowReader reader, int winBil, int winBsq, BandFiles winFiles) {
    ProductFamily f;
    f.ext = ext;
    f.descriptorShift = shift;
    f.forcedBands = forced;
    f.leader = leader;
    // The ocean-colour header record keeps its orbit inclination where the others keep
    // the altitude.
    f.altitudeOffset = ext == "tqm" ? 436 : 420;
    f.sampleBytes = sampleBytes;
    f.interleavedHeader = interleaved;
    f.bandFileHeader = bandFile;
    f.loaderBandFiles = loaderFiles;
    f.windowReader = reader;
    f.windowBilHeader = winBil;
    f.windowBsqHeader = winBsq;
    f.windowBandFiles = winFiles;
    return f;
}

// The columns of the ocean-colour and wide-field loader, on a row built above.
constexpr ProductFamily withWordLoader(ProductFamily f, int header, int bands, BandFiles files) {
    f.wordLoaderHeader = header;
    f.wordLoaderBands = bands;
    f.wordLoaderBandFiles = files;
    return f;
}

using L = LeaderLayout;
using W = WindowReader;

// Columns: ext, descriptor shift, forced bands, leader, sample bytes,
// band-interleaved loader header, band-file loader header, its band files,
// full-resolution reader, its BIL header, its band-file header, its band files.
//
// Two families keep values of their own in one reader:
// - the band files of tb1 take 2520 bytes of header, like ta1, ta2 and tb2, in both
//   the loader and the full-resolution reader, so both read the same pixels;
// - the ocean-colour and wide-field loader sets the band count of tqm and yeq itself.
// The avh files of both layouts hold their pixels after kNoaaImageryHeader bytes for
// every reader: the NOAA loader, the Load Tool's loader and the full-resolution reader.
constexpr std::array kFamilies = {
    row("t-3", 0, 0, L::Scene6120, 1, 540, 540, numbered({2, 3, 4, 5}),
        W::ProductBands, 540, 540, numbered({2, 3, 4, 5})),
    row("t-4", 0, 0, L::Scene6120, 1, 540, 540, numbered({2, 3, 4, 5}, 3),
        W::ProductBands, 540, 540, numbered({2, 3, 4, 5}, 3)),
    row("zeq", 0, 0, L::Scene6120, 1, 540, 540, numbered({3, 4}),
        W::ProductBands, 540, 540, numbered({3, 4})),
    row("pan", 0, 0, L::Scene6120, 1, 540, 540, single(),
        W::Pan, 540, 540, single()),
    row("t-1", 1, 4, L::Scene3960, 1, 2520, 2520, numbered({1, 2, 3, 4}),
        W::ProductBands, 2520, 2520, numbered({1, 2, 3, 4})),
    row("t2a", 1, 4, L::Scene3960, 1, 2520, 2520, numbered({1, 2, 3, 4}),
        W::ProductBands, 2520, 2520, numbered({1, 2, 3, 4})),
    row("t2b", 1, 4, L::Scene3960, 1, 2520, 2520, numbered({1, 2, 3, 4}),
        W::ProductBands, 2520, 2520, numbered({1, 2, 3, 4})),
    row("ta1", 0, 4, L::Scene3960, 1, 2520, 2520, numbered({1, 2, 3, 4}),
        W::ProductBands, 2520, 2520, numbered({1, 2, 3, 4})),
    row("ta2", 1, 4, L::Scene6120, 1, 540, 2520, numbered({1, 2, 3, 4}),
        W::ProductBands, 540, 2520, numbered({1, 2, 3, 4})),
    row("tb1", 1, 4, L::Scene6120, 1, 540, 2520, numbered({1, 2, 3, 4}),
        W::ProductBands, 540, 2520, numbered({1, 2, 3, 4})),
    row("tb2", 1, 4, L::Scene6120, 1, 540, 2520, numbered({1, 2, 3, 4}),
        W::ProductBands, 540, 2520, numbered({1, 2, 3, 4})),
    withWordLoader(row("tqm", 0, 0, L::Scene6120, 2, 0, 0, none(),
                       W::Tqm, 540, 540, numbered({1, 2, 3, 4, 5, 6, 7, 8})),
                   540, 8, numbered({1, 2, 3, 4, 5, 6, 7, 8})),
    withWordLoader(row("yeq", 0, 0, L::Scene6120, 2, 0, 0, none(),
                       W::Tqm, 540, 540, numbered({2, 3, 4, 5})),
                   540, 4, numbered({2, 3, 4, 5})),
    withWordLoader(row("avh", 0, 0, L::Noaa, 2, 0, 0, none(),
                       W::Avh, kNoaaImageryHeader, kNoaaImageryHeader, numbered({1, 2, 3, 4, 5})),
                   kNoaaImageryHeader, 0, numbered({1, 2, 3, 4, 5})),
    row("tm", 0, 0, L::Scene6120, 1, 540, 0, none(),
        W::None, 0, 0, none()),
};

}  // namespace

const ProductFamily* FindFamily(std::string_view ext) {
    for (const auto& f : kFamilies)
        if (f.ext == ext) return &f;
    return nullptr;
}

const ProductFamily* Families(std::size_t* count) {
    if (count) *count = kFamilies.size();
    return kFamilies.data();
}

int BandFileCount(const BandFiles& files, int bands) {
    if (files.oneBandNumber != 0 && bands == 1) return 1;
    return files.count;
}

std::string BandFileName(const BandFiles& files, std::string_view ext, int band, int bands) {
    if (band < 0 || band >= BandFileCount(files, bands)) return {};
    std::string name = "imagery";
    if (!files.singleFile) {
        int number = (files.oneBandNumber != 0 && bands == 1)
                         ? files.oneBandNumber
                         : files.numbers[static_cast<std::size_t>(band)];
        name += std::to_string(number);
    }
    name += '.';
    name += ext;
    return name;
}

}  // namespace products
