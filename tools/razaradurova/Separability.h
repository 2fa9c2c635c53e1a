#pragma once
// What the measures dialog hands to Separ and makes of its tables: the inputs in
// arrays it owns, which classes cannot be rated and why, the summary of a table
// (smallest, largest and average non-zero pair value, the hardest pair) and the
// result report. No figure of a class that cannot be rated is shown or summarised.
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
    // Per class (in the order of values): why its signature cannot be rated, empty
    // when it can.
    std::vector<std::string> leftOut;
    // One line per class left out: "Class WATER (value 3) is left out: ...".
    std::string LeftOutText() const;

private:
    std::vector<std::string> m_leftOutLines;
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
    int count = 0;            // values in the average; 0: no pair to summarise
};

// Pairs with a class left out (leftOut[i] not empty) are passed over.
Summary Summarise(double* const* table, int n, const std::int32_t* values,
                  const std::vector<std::string>& leftOut = {});

// The four texts shown under the grid; without a pair, no figure.
std::vector<std::string> SummaryTexts(const Summary& s, const std::array<std::string, 256>& names);

// A cell of the table: "%.2f", or "-" where either class is left out.
std::string CellText(double* const* table, int i, int k, const std::vector<std::string>& leftOut = {});

// The measure's report for the letter 'D', 'T' or 'B' (line ends CRLF); empty for 'N'.
std::string SeparabilityReport(char letter, const Summary& s, double* const* table, int n,
                               const std::int32_t* values, const std::array<std::string, 256>& names,
                               const std::vector<std::string>& leftOut = {});

}  // namespace razaradurova
