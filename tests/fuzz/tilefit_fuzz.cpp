// Tilefit's readers: the input is at once a band file of a band-sequential scene (the
// overview and the raw chips), a leader record (the scene points, their model and
// outline), a chip index (the query) and a reference chip; or "fifo:<name>", a named
// pipe picked as the image and read as a chip.
// links: tilefit_core
#include "FuzzSupport.h"

#include "skyloom/products/tests/ProductFixture.h"
#include "tools/tilefit/core/ChipLibrary.h"
#include "tools/tilefit/core/Chips.h"
#include "tools/tilefit/core/ProductImage.h"
#include "tools/tilefit/core/tests/TilefitFixture.h"

#include <filesystem>

namespace {

namespace tf = tilefit::fixture;

void MakeSeeds(fuzz::Seeds& seeds) {
    const std::string folder = seeds.Scratch("scene");
    const std::string first = tf::WriteScene(folder, 130, 140);
    if (!first.empty()) seeds.Add("imagery2.t-3", fuzz::ReadFile(first));
    seeds.Add("index.dat", tf::IndexLine({70, 70, 1, 2, "a.raw"}) + tf::IndexLine({65, 72, 0, 0, "../b"}) + "1 2 3\n");
    seeds.Add("chip.raw", tf::ChipBytes(70, 70));
}

// The leader and three band files of one scene: the input is every band file.
std::string WriteScene(const std::uint8_t* data, std::size_t size) {
    const std::string folder = fuzz::Folder() + "/scene";
    std::filesystem::create_directories(folder);
    static const bool leader = products::fixture::WriteFile(folder + "/LEADER.T-3",
                                                            products::fixture::Leader6120(tf::LeaderText(200, 200)));
    (void)leader;
    for (int b = 2; b <= 4; ++b) fuzz::WriteInput("scene/IMAGERY" + std::to_string(b) + ".T-3", data, size);
    return fuzz::Folder() + "/scene/IMAGERY2.T-3";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

// A named pipe picked as the image, or standing for a chip of the library: refused
// at once.
void OpenPipe(const std::string& name) {
    const std::string pipe = fuzz::MakePipe(name);
    platform::NullProgress progress;
    tilefit::LoadProductImage(pipe, progress);
    tilefit::ReadReferenceChip(pipe);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto pipe = fuzz::PipeAsked(data, size)) {
        OpenPipe(*pipe);
        return 0;
    }
    const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    const tilefit::LeaderPoints points = tilefit::ParseLeaderPoints(bytes);
    const platform::Ring outline = tilefit::SceneOutline(points);
    alignor::PolyModel model;
    if (auto fitted = tilefit::FitLeaderModel(points, 2)) model = *fitted;
    tilefit::QueryChips(std::string_view(bytes.data(), bytes.size()), "/lib", model, outline, 5000, 5000);

    tilefit::ChipRead chip = tilefit::ReadReferenceChip(fuzz::WriteInput("chip.raw", data, size));
    tilefit::ChipZoom zoom;
    tilefit::ZoomIn(zoom, size % 200, size % 130);
    tilefit::RenderChip(chip.planes, zoom, tilefit::Contrast(size % 3));

    platform::NullProgress progress;
    const tilefit::ProductImageLoad load = tilefit::LoadProductImage(WriteScene(data, size), progress);
    if (load.image) {
        tilefit::ReadRawChip(*load.image, 64, 64);
        tilefit::ReadRawChip(*load.image, load.image->descriptor.pixels, -30);
    }
    return 0;
}
