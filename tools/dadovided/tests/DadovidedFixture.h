#pragma once
// The sample file of the hand-computed cases: one band, class 1 "A" (10, 12, 14),
// class 2 "B" split over two records (17, 20 | 22, 30), and class 3 "C" without
// samples. Means 12 and 22.25; standard deviations (÷N) 1.633 and 4.815;
// variances (÷N-1) 4 and 30.9167.
#include "classifier/core/tests/SampleFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dadovidedtest {

inline std::string HandFile(std::uint16_t thresholdA, std::uint16_t thresholdB) {
    fixture::SampleScene scene;
    scene.bands = 1;
    auto a = fixture::AreaOf(1, "A", {{10}, {12}, {14}});
    auto b1 = fixture::AreaOf(2, "B", {{17}, {20}}, 1);
    auto c = fixture::AreaOf(3, "C", {}, 2);
    auto b2 = fixture::AreaOf(2, "B", {{22}, {30}}, 3, 2);
    a.threshold = thresholdA;
    b1.threshold = b2.threshold = thresholdB;
    return fixture::SampleFileBytes(scene, {b1, a, c, b2});
}

}  // namespace dadovidedtest
