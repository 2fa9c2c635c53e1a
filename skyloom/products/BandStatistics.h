#pragma once
// Minimum, maximum and 256-bin histogram of each band of 8-bit samples, gathered by
// one export and written as its statistics file "testlut.txt".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace products {

class CBandStatistics {
public:
    explicit CBandStatistics(int bands);

    // Folds the samples of one band into its figures.
    void Add(int band, const std::uint8_t* samples, std::size_t count);

    double Minimum(int band) const { return m_min[static_cast<std::size_t>(band)]; }
    double Maximum(int band) const { return m_max[static_cast<std::size_t>(band)]; }
    std::int64_t Count(int band, int value) const {
        return m_histogram[static_cast<std::size_t>(band)][static_cast<std::size_t>(value)];
    }

    // For each band in order: its minimum and maximum as "%lf" lines, then its 256
    // counts, one a line. Numbers are written the same whatever the process's locale.
    std::string FormatLutText() const;

private:
    std::vector<double> m_min, m_max;
    std::vector<std::array<std::int64_t, 256>> m_histogram;
};

}  // namespace products
