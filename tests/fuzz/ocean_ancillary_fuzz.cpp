// The texts Brinewise reads beside a scene: the ancillary ".INP" file, then the
// retrieval prepared from it over one row, and the wind-speed file. The input's first
// byte picks which.
// links: oceancolour_core oceancolour_fixture
#include "FuzzSupport.h"

#include "raster/core/AncillaryFile.h"
#include "importers/oceancolour/Retrieval.h"
#include "importers/oceancolour/WindFile.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include <string>
#include <vector>

namespace {

// The seed's ancillary text, which follows the selector byte.
constexpr const char* kInp =
    "70.750000,17.500000\n73.500000,17.250000\n71.000000,13.750000\n73.750000,13.500000\n"
    "30.000000\n31.500000\n34.000000\n35.500000\n10.000000\n41.500000\n14.500000\n"
    "4\n6\n2,3\n1\nwspjan\n5\n";
// Rows longer than this only take longer.
constexpr std::int32_t kLargestRow = 4096;

// Each seed starts with its selector byte: 0, an even byte, for the ancillary text and 1, an odd
// byte, for the wind-speed text.
void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("scene.INP", std::string(1, '\0') + kInp);
    seeds.Add("wspjan", std::string(1, '\1') + fixture::WindSpeedText(40));
}

// For each of algorithms 0 to 3, builds a retrieval with every output on and fixed coefficients,
// then computes the last row from fixture radiances into one row buffer per output.
void Retrieve(const oceancolour::OceanAncillaryFile& a) {
    if (a.columns > kLargestRow) return;
    oceancolour::OutputFlags all;
    all.fill(true);
    for (int algorithm = 0; algorithm < 4; ++algorithm) {
        const oceancolour::COceanRetrieval retrieval(a, all, {algorithm, {0.48f, -3.03f, 2.24f, -1.25f, -0.03f}});
        std::vector<float> radiances(std::size_t(a.columns) * 8);
        // Radiance k is band k % 8 of column k / 8, so the eight bands of a pixel sit together: k
        // = 17 is band 1 of column 2.
        for (std::size_t k = 0; k < radiances.size(); ++k)
            radiances[k] = fixture::OceanRadiance(int(k % 8), 0, int(k / 8));
        std::vector<std::vector<float>> rows(oceancolour::kOutputCount, std::vector<float>(std::size_t(a.columns)));
        std::array<float*, oceancolour::kOutputCount> targets{};
        for (std::size_t k = 0; k < targets.size(); ++k) targets[k] = rows[k].data();
        retrieval.ComputeRow(a.rows - 1, radiances.data(), targets);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte.
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1) {
        oceancolour::ParseWindSpeedFile(text);
        return 0;
    }
    const oceancolour::AncillaryParse parsed = oceancolour::ParseAncillaryFile(text);
    if (parsed.file) Retrieve(*parsed.file);
    // The first 64 characters of the text, or all of a shorter text, also serve as a file name
    // under the fuzz folder for FindAncillaryFile.
    oceancolour::FindAncillaryFile(fuzz::Folder() + "/" + text.substr(0, 64));
    return 0;
}
