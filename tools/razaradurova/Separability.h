#pragma once
// What the measures dialog hands to Separ and makes of its tables: the inputs in
// arrays it owns, the summary of a table (smallest, largest and average non-zero
// pair value, the hardest pair) and the result report.
#include "libs/classgap/Separ.h"

#include "classifier/core/ClassStatistics.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace razaradurova {

// Class means and covariances over all bands, kept alive for a Separ object.
class SeparInputs {
public:
    // Fills the arrays from the classes (ascending value) and points separ at them.
    void Fill(const std::vector<const StatDataMx*>& classes, std::uint8_t bands, Separ& separ);

    std::vector<std::int32_t> values;
    std::array<std::string, 256> names;  // by class value

private:
    std::vector<std::vector<double>> m_means;
    std::vector<double*> m_meanRows;
    std::vector<std::vector<std::vector<double>>> m_covariances;
    std::vector<std::vector<double*>> m_covarianceRows;
    std::vector<double**> m_covarianceTables;
};

struct Summary {
    double minimum = 632767.0;
    double maximum = -632768.0;
    double average = 0.0;
    std::uint8_t first = 0;   // class values of the hardest pair
    std::uint8_t second = 0;
    int count = 0;            // values in the average; 0: no non-zero pair
};

Summary Summarise(double* const* table, int n, const std::int32_t* values);

// The four texts shown under the grid.
std::vector<std::string> SummaryTexts(const Summary& s, const std::array<std::string, 256>& names);

// The measure's report for the letter 'D', 'T' or 'B' (line ends CRLF); empty for 'N'.
std::string SeparabilityReport(char letter, const Summary& s, double* const* table, int n,
                               const std::int32_t* values, const std::array<std::string, 256>& names);

}  // namespace razaradurova
