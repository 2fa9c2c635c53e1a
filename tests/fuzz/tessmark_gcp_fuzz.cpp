// Tessmark's ".gcp" archive: decoding, the text copy, and the least-squares fit of
// whatever points a file holds (any count, coincident, collinear, far apart).
// links: tessmark_core
#include "FuzzSupport.h"

#include "tessmark/core/GcpData.h"
#include "tessmark/core/PolyFit.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    std::vector<tessmark::CGcpData> list;
    for (int i = 0; i < 8; ++i) {
        tessmark::CGcpData g;
        g.m_id = i + 1;
        g.m_reference = {10 + 37 * i, 20 + (i * 53) % 300};
        g.m_uncorrected = {g.m_reference.x + 5 + i % 3, g.m_reference.y - 7};
        list.push_back(g);
    }
    seeds.Add("eight.gcp", tessmark::EncodeGcpArchive(list));
    seeds.Add("three.gcp", tessmark::EncodeGcpArchive({list.begin(), list.begin() + 3}));
    seeds.Add("empty.gcp", tessmark::EncodeGcpArchive({}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessmark::TessmarkState state;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (tessmark::DecodeGcpArchive(bytes, state.gcpList) != tessmark::GcpArchiveError::None) return 0;
    tessmark::FormatGcpText("unc", "ref", state.gcpList);
    // Every other point a check point when the count is odd.
    if (state.gcpList.size() % 2 == 1)
        for (std::size_t i = 0; i < state.gcpList.size(); i += 2) state.gcpList[i].m_checkPoint = 1;
    state.showRms = [](const std::string&) {};
    for (int order : {1, 2})
        for (int method : {1, 2}) tessmark::FitPolynomial(state, order, method);
    state.firstOrder = false;
    tessmark::RefitChosenOrder(state);
    return 0;
}
