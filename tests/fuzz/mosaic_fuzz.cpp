// Alignor's mosaic polygon file (".mos") and the output grid derived from it.
// links: alignor_core
#include "FuzzSupport.h"

#include "tools/alignor/core/MosaicFile.h"
#include "tools/alignor/core/OutputGrid.h"

namespace {

// Each seed starts with a vertex count and then gives lines of four tab-separated numbers, one
// line more than the count, the last repeating the first; the second seed uses CRLF line ends.
void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("square.mos", "4 \n100   \t200   \t10    \t20    \n400   \t200   \t40    \t20    \n"
                            "400   \t500   \t40    \t50    \n100   \t500   \t10    \t50    \n100   \t200   \t10    \t20    \n");
    seeds.Add("crlf.mos", "3 \r\n0\t0\t0\t0\r\n50\t0\t5\t0\r\n0\t60\t0\t6\r\n0\t0\t0\t0\r\n");
}

// Builds fixed geometry around the mosaic read: six GCPs on a 3 by 2 grid whose second and third
// values are linear in p and l; for i = 4, p = 50 and l = 82, giving 2082 and 7385.
alignor::GeometryInput Input(const std::vector<alignor::MosaicVertex>& mosaic) {
    alignor::GeometryInput in;
    for (int i = 0; i < 6; ++i) {
        const double p = 10 + 40 * (i % 3), l = 20 + 50 * (i / 3) + 3 * i;
        in.gcps.push_back({i, 1000 + 20 * p + l, 9000 - 20 * l + 0.5 * p, p, l});
    }
    in.inputCols = 300, in.inputRows = 400;
    in.reference = {500, 700, 2, 3, 1};
    in.mosaic = mosaic;
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("polygon.mos", data, size);
    const alignor::MosaicRead read = alignor::ReadMosaicFile(path);
    // Only a read reported ok reaches the geometry, whose clip polygon then gets one point test at
    // (1, 2).
    if (read.ok()) {
        const alignor::Geometry g = alignor::ComputeGeometry(Input(read.vertices));
        platform::pointInRing(g.clipPolygon, 1.0, 2.0);
    }
    return 0;
}
