/*
 * SeparInputs::Fill copies each class's value, name, left-out reason, mean and covariance into
 * vectors it owns, then hands Separ raw pointer tables into them. The Separ pointers therefore
 * stay valid only while that SeparInputs lives and is not refilled. Summarise, CellText,
 * SummaryTexts and SeparabilityReport read a computed n×n table, and each skips any class whose
 * left-out reason is non-empty.
 */
#include "Separability.h"

#include "SignatureStatistics.h"

#include "tools/common/ClassUsability.h"
#include "raster/core/CFormat.h"


namespace razaradurova {

namespace {

// An index beyond leftOut counts as usable.
bool Skipped(const std::vector<std::string>& leftOut, int i) {
    return i < int(leftOut.size()) && !leftOut[std::size_t(i)].empty();
}

}  // namespace

// Joins the lines of left-out classes with "\n" between them and none at the end; with none left
// out the result is empty.
std::string SeparInputs::LeftOutText() const {
    std::string text;
    for (std::size_t i = 0; i < leftOut.size() && i < values.size(); ++i) {
        if (leftOut[i].empty()) continue;
        if (!text.empty()) text += "\n";
        text += m_leftOutLines[i];
    }
    return text;
}

void SeparInputs::Fill(const std::vector<const StatDataMx*>& classes, std::uint8_t bands, Separ& separ) {
    // At most 255 classes are taken.
    const std::size_t n = std::min<std::size_t>(classes.size(), 255);
    // Every per-class vector is reset, but names is not. Names of values missing from this fill
    // remain, and values sharing a low byte share one name.
    values.assign(n, 0);
    leftOut.assign(n, std::string());
    m_leftOutLines.assign(n, std::string());
    m_means.assign(n, std::vector<double>(bands, 0.0));
    m_covariances.assign(n, std::vector<std::vector<double>>(bands, std::vector<double>(bands, 0.0)));
    m_meanRows.assign(n, nullptr);
    m_covarianceRows.assign(n, {});
    m_covarianceTables.assign(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        const StatDataMx& c = *classes[i];
        values[i] = std::int32_t(c.m_value);
        names[c.m_value & 0xFF] = NameOf(c);
        leftOut[i] = tools::UnusableReason(c, bands);
        m_leftOutLines[i] = tools::LeftOutLine(c, leftOut[i]);
        for (int j = 0; j < bands; ++j) {
            m_means[i][j] = c.m_mean[j];
            // The source covariance is flat and row-major, bands × bands; for 2 bands, element
            // [1][0] is index 2.
            for (int k = 0; k < bands; ++k) m_covariances[i][j][k] = c.m_covariance[std::size_t(j) * bands + k];
            // m_covariances[i] is already sized, so these data() pointers stay fixed while rows
            // are pushed.
            m_covarianceRows[i].push_back(m_covariances[i][j].data());
        }
        m_meanRows[i] = m_means[i].data();
        m_covarianceTables[i] = m_covarianceRows[i].data();
    }
    // Separ now points into this object's vectors.
    separ.m_bands = bands;
    separ.m_classes = std::int32_t(n);
    separ.m_classValues = values.data();
    separ.m_means = m_meanRows.data();
    separ.m_covariances = m_covarianceTables.data();
}

// Pairs with a left-out class are skipped, and so are zero entries. Only a strictly smaller value
// replaces the minimum, so a tie keeps the earlier pair in row-major order. With a symmetric table
// holding 2 and 4, count is 4, sum is 12 and the average is 3.
Summary Summarise(double* const* table, int n, const std::int32_t* values, const std::vector<std::string>& leftOut) {
    Summary s;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            if (Skipped(leftOut, i) || Skipped(leftOut, k)) continue;
            const double v = table[i][k];
            if (v == 0.0) continue;
            if (v < s.minimum) {
                s.minimum = v;
                s.first = std::uint8_t(values[i]);
                s.second = std::uint8_t(values[k]);
            }
            if (v > s.maximum) s.maximum = v;
            sum += v;
            ++s.count;
        }
    s.average = s.count ? sum / s.count : 0.0;
    return s;
}

std::vector<std::string> SummaryTexts(const Summary& s, const std::array<std::string, 256>& names) {
    // Without a pair the starting marks are no distances: nothing is shown for them.
    if (s.count == 0)
        return {"Minimum distance: n/a", "Maximum distance: n/a", "Average distance: n/a",
                "Minimum Razaradurova Classes: none"};
    // "%lf" prints six decimals.
    return {raster::CFormat("Minimum distance: %lf", {s.minimum}),
            raster::CFormat("Maximum distance: %lf", {s.maximum}),
            raster::CFormat("Average distance: %lf", {s.average}),
            "Minimum Razaradurova Classes: " + names[s.first] + " and " + names[s.second]};
}

// A left-out row or column gives "-"; any other pair gives two decimals.
std::string CellText(double* const* table, int i, int k, const std::vector<std::string>& leftOut) {
    if (Skipped(leftOut, i) || Skipped(leftOut, k)) return "-";
    return raster::CFormat("%.2f", {table[i][k]});
}

std::string SeparabilityReport(char letter, const Summary& s, double* const* table, int n,
                               const std::int32_t* values, const std::array<std::string, 256>& names,
                               const std::vector<std::string>& leftOut) {
    // An unknown letter makes the whole report empty.
    const char* measure = letter == 'B'   ? "Bhattacharya Distance"
                          : letter == 'D' ? "Divergence Distance"
                          : letter == 'T' ? "Transformed Divergence Distance"
                                          : nullptr;
    if (!measure) return {};
    // Without any pair the starting values are no distances, so "n/a" is printed in their place.
    auto figure = [&s](double v) { return s.count ? raster::CFormat("%lf", {v}) : std::string("n/a"); };
    std::string out = "\nRazaradurova Statistics for " + std::string(measure) + "\n\n\n";
    out += "Minimum Distance is " + figure(s.minimum) + "\n\n";
    out += "Maximum Distance is " + figure(s.maximum) + "\n\n";
    out += "Average Distance is " + figure(s.average) + "\n\n";
    out += "Minimum Distance Classes are  " + (s.count ? names[s.first] + " And " + names[s.second] : "none") +
           "\n\n\n";
    out += "Distance Table:\n\t";
    // The header starts with two tabs, leaving room for the row-name column.
    for (int k = 0; k < n; ++k) out += "\t" + names[values[k] & 0xFF];
    out += "\n";
    std::string rule = "\t";
    // One run of 40 dashes for each full three classes: 7 classes give 80 dashes, and fewer than 3
    // give only a tab.
    for (int r = 0; r < n / 3; ++r) rule += std::string(40, '-');
    for (int i = 0; i < n; ++i) {
        out += rule + "\n\t" + names[values[i] & 0xFF];
        for (int k = 0; k < n; ++k) out += "\t" + CellText(table, i, k, leftOut);
        out += "\n";
    }
    out += rule;
    return WithCrlf(out);
}

}  // namespace razaradurova
