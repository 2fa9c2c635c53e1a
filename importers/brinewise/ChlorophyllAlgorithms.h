/*
 * The table's index is the algorithm number that both dialogs keep in m_algorithm. Entry 0 gives
 * both dialogs their starting coefficients.
 */
#pragma once
// The chlorophyll algorithms the chooser offers: caption, coefficients A0..A4 and
// the texts it shows for each (how each computes is the retrieval's business).
#include <array>

// formula and ratio fill the chooser's value labels. formulaLabel and ratioLabel fill the
// fixed-pitch labels beside them.
struct ChlorophyllCoefficientSet {
    const char* caption;
    std::array<float, 5> a;
    const char* formula;
    const char* ratio;
    const char* formulaLabel;
    const char* ratioLabel;
};

// The order matters: the chooser's radio k, with object name 1010 + k, calls Select(k).
inline constexpr std::array<ChlorophyllCoefficientSet, 4> kChlorophyllAlgorithms = {{
    {"Halvern Algorithm", {0.48f, -3.03f, 2.24f, -1.25f, -0.03f},
     "A0 + (A1 * R) + (A2 * R * R) + (A3 * R * R * R) + A4",
     "log( Max (Rrs 443 / Rrs 555, Rrs 490 / Rrs 555, Rrs 510 / Rrs 555) )", "log C =", "R     ="},
    {"SeaWiFS OC 4", {0.366f, -3.067f, 1.93f, 0.649f, -1.532f},
     "A0 + (A1 * R) + (A2 * R * R) + (A3 * R * R * R) + (A4 * R * R * R * R)",
     "log( Max (Rrs 443 ,Rrs 490 ,Rrs 510) / Rrs 555 )", "log C =", "R     ="},
    {"MODIS OC 3", {0.283f, -2.753f, 1.457f, 0.659f, -1.403f},
     "A0 + (A1 * R) + (A2 * R * R) + (A3 * R * R * R) + (A4 * R * R * R * R)",
     "log( Max (Rrs 443 ,Rrs 490 ) / Rrs 555 )", "log C =", "R     ="},
    {"OC2 Algorithm", {-0.28f, -1.58f, 1.19f, -0.53f, -0.49f},
     "( A0 + (A1 * K) + (A2 * K * K) + (A3 * K * K * K) ) + A4", "log( Rrs 490 / Rrs 555)", "log Kd=", "K     ="},
}};
