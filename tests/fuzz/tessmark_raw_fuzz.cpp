// Tessmark's ".z9" and ".pct" images: the size header, the reduced image and the
// overview, and Save As of a ".z9". The input's first byte picks the format (bit 0)
// and whether the image is a named pipe instead of a file (bit 1: it must be refused
// at once, never waited on), the next ones the display bands and the overview point;
// the rest is the file.
// links: tessmark_core
#include "FuzzSupport.h"

#include "tessmark/core/RawImages.h"
#include "tessmark/core/SaveAsMrz.h"
#include "tessmark/core/tests/RawFixtures.h"

#include <sys/stat.h>

namespace {

std::string Seed(char format, int rows, int cols, int bands, int bytes) {
    std::string head = {format, 2, 3, 1, 5, 9};
    return head + fixture::SizeHeader(rows, cols) + fixture::BilRaster(rows, cols, bands, bytes, fixture::Ramp);
}

void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("small.z9", Seed(0, 7, 9, 8, 2));
    seeds.Add("tall.z9", Seed(0, 70, 3, 8, 2));
    seeds.Add("small.pct", Seed(1, 6, 11, 3, 1));
    seeds.Add("wide.pct", Seed(1, 2, 90, 3, 1));
}

template <class Image>
void Run(tessmark::TessmarkState& state, const std::string& path, const std::uint8_t* choice) {
    Image image(state);
    if (!image.OpenImageFile(path) || !image.ReadHeader()) return;
    image.m_redBand = choice[0] % 10;
    image.m_greenBand = choice[1] % 10;
    image.m_blueBand = choice[2] % 10;
    image.StoreImage();
    image.m_viewPoint = {choice[3] % 40 - 4, choice[4] % 40 - 4};
    image.StoreView();
    image.ImagePixel(choice[3], choice[4]);
    image.OverviewPixel(choice[3], choice[4]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    tessmark::TessmarkState state;
    state.mainViewWidth = 32;
    state.childViewWidth = 16;
    const bool z9 = data[0] % 2 == 0;
    std::string path;
    if (data[0] & 2) {
        path = fuzz::Folder() + (z9 ? "/pipe.z9" : "/pipe.pct");
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) ::mkfifo(path.c_str(), 0600);
    } else {
        path = fuzz::WriteInput(z9 ? "input.z9" : "input.pct", data + 6, size - 6);
    }
    if (z9) Run<tessmark::CZ9Images>(state, path, data + 1);
    else Run<tessmark::CPctImages>(state, path, data + 1);
    if (z9) tessmark::SaveZ9AsMrz(path, fuzz::Folder() + "/saved.mrz");
    return 0;
}
