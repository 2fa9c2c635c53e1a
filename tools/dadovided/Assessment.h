#pragma once
// The accuracy assessment of a sample file: class statistics from the file, every
// stored sample classified again over the chosen bands, and the confusion matrix of
// reference class (row) against assigned class (column), with per-class accuracies
// and kappa. Row 0 doubles as the NULL row: M[0][r] counts the samples of class r
// that no class accepted.
#include "classifier/core/ClassStatistics.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dadovided {

enum class Kind { MinimumDistance, Parallelepiped, MaximumLikelihood, MaximumLikelihoodNull };

// Whether the kind fills the NULL column.
bool HasNullColumn(Kind kind);

struct ClassInfo {
    std::uint32_t value = 0;
    std::string name;
    std::uint32_t colour = 0;  // 0x00BBGGRR
};

struct Assessment {
    std::vector<ClassInfo> classes;  // ascending class value
    std::vector<std::uint32_t> matrix = std::vector<std::uint32_t>(256 * 256, 0u);
    std::array<std::uint32_t, 256> points{};  // samples stored per reference class
    double total = 0.0;                       // N

    std::uint32_t& At(std::uint32_t reference, std::uint32_t assigned) { return matrix[reference * 256 + assigned]; }
    std::uint32_t At(std::uint32_t reference, std::uint32_t assigned) const { return matrix[reference * 256 + assigned]; }
};

// The classification rules over the classes in ascending value; each returns the
// assigned class value, or 0 when no class takes the sample. x holds every band.
std::uint32_t MinimumDistance(const std::vector<const StatDataM*>& classes, const std::uint16_t* x,
                              const std::vector<std::uint8_t>& bands);
std::uint32_t Parallelepiped(const std::vector<const StatDataP*>& classes, const std::uint16_t* x,
                             const std::vector<std::uint8_t>& bands);
// The covariance, inverse and determinant of each class over the chosen bands.
std::uint32_t MaximumLikelihood(const std::vector<const StatDataMx*>& classes, const std::uint16_t* x,
                                const std::vector<std::uint8_t>& bands, bool withNull);

// Reads the sample file and counts every sample; nothing when the file cannot be
// opened (the reader has told the user). bands: chosen, zero-based, in order.
std::optional<Assessment> Assess(const std::string& path, Kind kind, const std::vector<std::uint8_t>& bands);

// The texts of the result grid: n + 2 rows, n + 7 columns.
struct GridTexts {
    int rows = 0;
    int cols = 0;
    std::vector<std::vector<std::string>> cells;  // [row][col]
    std::vector<std::uint32_t> colours;           // of rows 1..n, shown in column n + 6
    double expectedSum = 0.0;                     // sum of row total x column total
};
GridTexts BuildGrid(const Assessment& a, Kind kind);

// "Kappa Coefficient = %lf", or "undefined" where kappa has no value (no samples,
// or an expected agreement of 1).
std::string KappaText(const Assessment& a, double expectedSum);

}  // namespace dadovided
