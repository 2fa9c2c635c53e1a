// Alignor's inputs as the registration engines read them: a product imagery file
// (its 540-byte descriptor, then the records) interleaved by line or as the first of
// four band files, or a TIFF. The first byte picks the kind and the resampling rule,
// the rest is the file; a small grid is registered from it.
// links: alignor_core
#include "FuzzSupport.h"

#include "tools/alignor/core/RegistrationEngine.h"

#include "raster/tests/TiffFixture.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <filesystem>

namespace {

const char* const kNames[] = {"imagery.t-3", "IMAGERY2.T-3", "input.tif"};

void MakeSeeds(fuzz::Seeds& seeds) {
    namespace fx = products::fixture;
    fx::Scene scene;
    scene.pixels = 20, scene.lines = 16, scene.bands = 4, scene.topBorder = 0;
    const std::string folder = seeds.Scratch("scene");
    std::filesystem::create_directories(folder);
    seeds.Add("bil", char(0) + fuzz::ReadFile(fx::WriteInterleavedProduct(folder, scene)));
    seeds.Add("bsq", char(1) + fuzz::ReadFile(fx::WriteBandProduct(folder, scene, {2, 3, 4, 5})));
    for (std::uint16_t bits : {8, 16, 32}) {
        fixture::TiffRecipe r;
        r.cols = 20, r.rows = 16, r.bands = 2, r.bits = bits;
        r.format = bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT;
        r.planar = bits == 16 ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
        const std::string path = seeds.Scratch("in" + std::to_string(bits) + ".tif");
        fixture::writeTiff(path, r);
        seeds.Add("tif" + std::to_string(bits), char(2 + 3 * (bits / 16)) + fuzz::ReadFile(path));
    }
}

// The 24 x 24 grid in reference pixels spread over the whole input, slightly bent.
alignor::RegistrationJob Job(const alignor::InputImage& in, int method) {
    alignor::RegistrationJob job;
    job.input = in;
    job.method = method;
    job.grid.ulx = 0, job.grid.uly = 0, job.grid.px = job.grid.py = 1, job.grid.pixels = job.grid.lines = 24;
    job.grid.mapOriented = false;
    const double sx = std::clamp(in.cols / 24.0, 0.01, 1e6), sy = std::clamp(in.rows / 24.0, 0.01, 1e6);
    job.inverse.order = 2, job.inverse.terms = 6;
    job.inverse.P = {0.3, sx, 0.05, 0, 0.001, 0};
    job.inverse.Q = {-0.2, 0.04, sy, 0.002, 0, -0.001};
    job.outputPath = fuzz::Folder() + "/out.tif";
    // An input that lies about its size must not take the fuzzer's memory.
    job.windowLimit = 1 << 20;
    return job;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 3, method = 1 + (data[0] / 3) % 3;
    const std::string path = fuzz::WriteInput(kNames[kind], data + 1, size - 1);
    if (kind == 1)
        for (int b = 3; b <= 5; ++b) fuzz::WriteInput("IMAGERY" + std::to_string(b) + ".T-3", data + 1, size - 1);
    const alignor::InputHeader header = alignor::ReadInputHeader(path);
    if (header.status != alignor::HeaderStatus::Ok) return 0;
    alignor::RegistrationJob job = Job(header.image, method);
    job.engine = kind == 2 ? alignor::ChooseEngine(true, header.image.bits) : alignor::EngineKind::ToProjection;
    job.keys = kind == 2 ? alignor::KeyChoice::Pixel : alignor::KeyChoice::Projection;
    platform::NullProgress progress;
    alignor::Register(job, progress);
    std::error_code ec;
    std::filesystem::remove(job.outputPath, ec);
    return 0;
}
