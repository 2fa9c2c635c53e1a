// Sample files through the statistics tools: the read-only reader, the accuracy
// assessment of every kind, and the signature statistics with their reports and
// separability tables.
// links: dadovided_core razaradurova_core
#include "FuzzSupport.h"

#include "classifier/core/tests/SampleFixture.h"
#include "tools/dadovided/Assessment.h"
#include "tools/razaradurova/Separability.h"
#include "tools/razaradurova/SignatureStatistics.h"

namespace {

// Writes a one-band and a three-band sample file. In the three-band file, the last area is written
// with withEnd set to false.
void MakeSeeds(fuzz::Seeds& seeds) {
    using fixture::AreaOf;
    fixture::SampleScene one, three;
    one.bands = 1;
    three.bands = 3;
    seeds.Add("hand.sam", fixture::SampleFileBytes(one, {AreaOf(1, "A", {{10}, {12}, {14}}),
                                                         AreaOf(2, "B", {{17}, {20}}, 1), AreaOf(3, "C", {}, 2),
                                                         AreaOf(2, "B", {{22}, {30}}, 3, 2)}));
    auto last = AreaOf(3, "SOIL", {{9, 9, 9}}, 2, 2);
    last.withEnd = false;
    seeds.Add("three.sam", fixture::SampleFileBytes(three, {AreaOf(3, "SOIL", {{1, 2, 3}, {4, 5, 6}}),
                                                            AreaOf(7, "GRASS", {{0, 0, 0}, {9, 0, 0}}, 1), last}));
    // Classes that cannot be rated: one sample, no spread.
    seeds.Add("degenerate.sam", fixture::SampleFileBytes(one, {AreaOf(4, "ONE", {{13}}), AreaOf(5, "FLAT", {{7}, {7}}, 1),
                                                               AreaOf(6, "FINE", {{1}, {5}, {9}}, 2)}));
}

// Fills the separability inputs from the computed classes, with the band count narrowed to
// uint8_t. The summary and the 'T' report both use the transformed divergence, which is computed
// after the Bhattacharya distance.
void Separability(const CClassStatistics& stats) {
    Separ separ;
    razaradurova::SeparInputs inputs;
    inputs.Fill(stats.m_classes, std::uint8_t(stats.m_bands), separ);
    separ.BhattacharyaDistance();
    separ.TransformedDivergence();
    inputs.LeftOutText();
    const auto s = razaradurova::Summarise(separ.m_transformedDivergence, separ.m_classes, separ.m_classValues,
                                           inputs.leftOut);
    razaradurova::SummaryTexts(s, inputs.names);
    razaradurova::SeparabilityReport('T', s, separ.m_transformedDivergence, separ.m_classes, separ.m_classValues,
                                     inputs.names, inputs.leftOut);
}

}  // namespace

// In seed mode this call never returns; in fuzz mode Quiet installs the silent UI before any
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input overwrites the same file, which the reader and every assessment then open by
    // path.
    const std::string path = fuzz::WriteInput("input.sam", data, size);
    CClassStatistics stats;
    stats.m_reader.m_path = path;
    // Inputs the reader cannot open end the run at once.
    if (!stats.m_reader.OpenForRead()) return 0;
    const std::uint16_t bands = stats.m_reader.ReadBandCount();
    std::vector<std::uint8_t> chosen;
    // Chooses the last bands, counting down, at most three: 5 bands gives {4, 3, 2}, 2 gives {1,
    // 0}, and 0 gives none.
    for (std::uint8_t b = 0; b < bands && b < 3; ++b) chosen.push_back(std::uint8_t(bands - 1 - b));
    for (auto kind : {dadovided::Kind::MinimumDistance, dadovided::Kind::Parallelepiped,
                      dadovided::Kind::MaximumLikelihood, dadovided::Kind::MaximumLikelihoodNull}) {
        const auto a = dadovided::Assess(path, kind, chosen);
        // A kind that cannot be assessed skips its grid and kappa text.
        if (!a) continue;
        const auto grid = dadovided::BuildGrid(*a, kind);
        dadovided::KappaText(*a, grid.expectedSum);
    }
    // Whole-band covariances grow with the cube of the bands: the few-band files only.
    if (bands > 8) return 0;
    // Reached only for files of at most 8 bands.
    stats.Compute();
    razaradurova::StatisticsReport(stats.m_classes, stats.m_bands);
    Separability(stats);
    return 0;
}
