// Tessmark's ".mrz" images: its copy of the header into a record of 20 descriptions,
// the acceptance test, the record written back, the reduced image and the overview.
// links: tessmark_core
#include "FuzzSupport.h"

#include "tessmark/core/MrzImages.h"
#include "tessmark/core/tests/RawFixtures.h"

namespace {

// Samples are 2 bytes for MRZ_TYPE_UINT16 and 1 byte otherwise. The header callback marks the
// scene extracted and names band 0, so the seeds carry a description for the header copy to take.
std::string Seed(int rows, int cols, int bands, int dataType, int bits) {
    const int bytes = dataType == MRZ_TYPE_UINT16 ? 2 : 1;
    return fixture::MrzHeader(rows, cols, bands, dataType, bits, 1, [](CImageInfo& i) {
               i.m_sceneExtracted = 1;
               std::strcpy(i.m_bandDescription[0], "red edge");
           }) +
           fixture::BilRaster(rows, cols, bands, bytes, fixture::Ramp);
}

void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("u8.mrz", Seed(10, 12, 3, MRZ_TYPE_UINT8, 8));
    seeds.Add("u16.mrz", Seed(12, 10, 2, MRZ_TYPE_UINT16, 11));
    // 22 bands is more than the 20 descriptions the header record holds.
    seeds.Add("many_bands.mrz", Seed(10, 10, 22, MRZ_TYPE_UINT8, 8));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessmark::TessmarkState state;
    state.mainViewWidth = 24;
    state.childViewWidth = 12;
    const std::string path = fuzz::WriteInput("input.mrz", data, size);
    tessmark::CMrzImages image(state);
    if (!image.OpenImageFile(path) || !image.ReadHeader()) return 0;
    // The header is copied into a record and formatted into zero-initialised bytes; the result is
    // discarded.
    MrzHeaderBytes bytes{};
    tessmark::CMrzHeaderRecord record = image.m_header;
    tessmark::FormatMrzHeaderRecord(record, bytes);
    // Red is set to the band count and blue to one past it, so StoreImage runs with band numbers
    // at and beyond the last band.
    image.m_redBand = image.m_bands;
    image.m_blueBand = image.m_bands + 1;
    image.StoreImage();
    // On inputs longer than 5000 bytes, byte 5000 gives the view x in 0..29; shorter inputs use 3.
    // The y value is always 2.
    image.m_viewPoint = {size > 5000 ? data[5000] % 30 : 3, 2};
    image.StoreView();
    return 0;
}
