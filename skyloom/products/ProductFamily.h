#pragma once
// The sensor families of the product CDs. The extension of the imagery file decides
// every layout choice; each reader takes its values from here and from nowhere else.
// Where two readers treat a family differently, the row says so in the reader's own
// column.
#include <array>
#include <string>
#include <string_view>

namespace products {

enum class LeaderLayout { Scene6120, Scene3960, Noaa };

// Which full-resolution reader shows the family.
enum class WindowReader { None, Pan, ProductBands, Tqm, Avh };

// Band files of a band-sequential product, band 0 first. An empty stem list with
// `singleFile` set means the one file "imagery.<ext>".
struct BandFiles {
    std::array<int, 8> numbers{};
    int count = 0;
    bool singleFile = false;
    // A product of one band reads this number alone (0: no such rule).
    int oneBandNumber = 0;
};

struct ProductFamily {
    std::string_view ext;
    // Header reader: every descriptor field one byte later; band count forced after it.
    int descriptorShift = 0;
    int forcedBands = 0;
    LeaderLayout leader = LeaderLayout::Scene6120;
    // Offset of the nominal altitude in the 6120 leader record.
    int altitudeOffset = 420;
    int sampleBytes = 1;
    // Band-interleaved loader: bytes before the top border; 0 = not read by it.
    int interleavedHeader = 0;
    // Band-sequential loader: bytes before the top border of each band file; 0 = refused.
    int bandFileHeader = 0;
    BandFiles loaderBandFiles;
    // Ocean-colour and wide-field loader (16-bit samples, one file or band files):
    // bytes before the top border of either file, 0 = not read by it; the band count
    // it sets, 0 = the header reader's; its band files.
    int wordLoaderHeader = 0;
    int wordLoaderBands = 0;
    BandFiles wordLoaderBandFiles;
    // Full-resolution readers.
    WindowReader windowReader = WindowReader::None;
    int windowBilHeader = 0;
    int windowBsqHeader = 0;
    BandFiles windowBandFiles;
};

// Null for an extension that is no product family. Exact, lower-case comparison.
const ProductFamily* FindFamily(std::string_view ext);
// Every family, in table order.
const ProductFamily* Families(std::size_t* count);

// Number of band files the family's list holds for a product of `bands` bands.
int BandFileCount(const BandFiles& files, int bands);
// Name of band file `band` (0-based) of a product of `bands` bands, e.g. "imagery3.t-4";
// empty when the list has no such entry.
std::string BandFileName(const BandFiles& files, std::string_view ext, int band, int bands);

}  // namespace products
