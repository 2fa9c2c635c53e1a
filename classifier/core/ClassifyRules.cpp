/*
 * Implements the per-pixel rules. The constructor flattens the class list into a vector and
 * computes each class's -ln|det|/2 term once, and Decide sends a pixel to one rule.
 * MinimumDistance and Parallelepiped only read the class nodes. The two likelihood rules write
 * into the m_diff and m_work scratch vectors, so those calls are not const and one object handles
 * one pixel at a time.
 */
#include "ClassifyRules.h"

#include <cmath>

namespace classifier {

namespace {

// Starting best distance: a class is taken only when its distance is below this; otherwise
// MinimumDistance returns null.
constexpr double kNoDistance = 65000.0;
// Starting best discriminant: a class must score above this to be chosen; otherwise the rule
// returns null.
constexpr double kNoLikelihood = -10000000.0;

}  // namespace

// Both maximum likelihood rules fall to the default and need 'X' nodes.
unsigned char StatisticsKind(ClassifyRule rule) {
    switch (rule) {
    case ClassifyRule::MinimumDistance: return 'M';
    case ClassifyRule::Parallelepiped: return 'P';
    default: return 'X';
    }
}

bool IsNullPixel(const std::uint16_t* x, int bands) {
    for (int b = 0; b < bands; ++b)
        if (x[b] != 0) return false;
    return true;
}

bool IsZeroVector(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0) return false;
    return true;
}

DecisionRules::DecisionRules(StatDataM* first, std::vector<std::uint16_t> bands)
    : m_bands(std::move(bands)), m_diff(m_bands.size()), m_work(m_bands.size()) {
    for (std::uint16_t b : m_bands) m_byteBands.push_back(static_cast<unsigned char>(b));
    // Nodes that are not StatDataMx get 0 here. Only the likelihood rules read this term, and they
    // cast each valid class to StatDataMx.
    for (StatDataM* c = first; c; c = c->m_next) {
        m_classes.push_back(c);
        const auto* x = dynamic_cast<const StatDataMx*>(c);
        m_logDet.push_back(x ? -0.5 * std::log(std::fabs(x->m_determinant)) : 0.0);
    }
}

StatDataM* DecisionRules::MinimumDistance(const std::uint16_t* x) const {
    StatDataM* best = nullptr;
    double nearest = kNoDistance;
    const double n = double(m_bands.size());
    for (StatDataM* c : m_classes) {
        double sum = 0.0;
        for (std::uint16_t b : m_bands) {
            const double d = x[b] - c->m_mean[b];
            sum += d * d;
        }
        // Root mean square over the chosen bands. Pixel (10, 20) against mean (13, 24) gives (9 +
        // 16) / 2 = 12.5, a distance of about 3.54. The strict < keeps the earlier class when
        // distances are equal.
        const double distance = std::sqrt(sum / n);
        if (distance < nearest) {
            nearest = distance;
            best = c;
        }
    }
    return best;
}

StatDataM* DecisionRules::Parallelepiped(const std::uint16_t* x) const {
    StatDataM* taken = nullptr;
    for (StatDataM* c : m_classes) {
        const auto& sd = static_cast<const StatDataP*>(c)->m_stdDev;
        const double t = c->m_threshold;
        bool inside = true;
        for (std::uint16_t b : m_bands) {
            const double v = x[b];
            if (!(c->m_mean[b] - sd[b] - t <= v && v <= c->m_mean[b] + sd[b] + t)) {
                inside = false;
                break;
            }
        }
        // There is no break, so a later class whose box also holds the pixel replaces an earlier
        // one.
        if (inside) taken = c;
    }
    return taken;
}

void DecisionRules::Differences(const StatDataM& c, const std::uint16_t* x) {
    // m_diff is indexed by position among the chosen bands, not by scene band.
    for (std::size_t i = 0; i < m_bands.size(); ++i) m_diff[i] = x[m_bands[i]] - c.m_mean[m_bands[i]];
}

double DecisionRules::Discriminant(const StatDataMx& c, std::size_t index) {
    const int n = int(m_bands.size());
    double q = 0.0;
    // m_work is diff (1 by n) times the inverse (n by n), and q is then m_work times diff (n by
    // 1). The absolute value of q is subtracted, so its sign never raises the score.
    StatDataMx::Subtract(m_work.data(), m_diff.data(), 1, n, c.m_inverse.data(), n, n, m_byteBands.data());
    StatDataMx::Subtract2(&q, m_work.data(), 1, n, m_diff.data(), n, 1);
    return m_logDet[index] - 0.5 * std::fabs(q);
}

StatDataM* DecisionRules::MaximumLikelihood(const std::uint16_t* x) {
    StatDataM* best = nullptr;
    double highest = kNoLikelihood;
    for (std::size_t i = 0; i < m_classes.size(); ++i) {
        StatDataM* c = m_classes[i];
        if (!c->m_valid) continue;
        Differences(*c, x);
        const double g = Discriminant(static_cast<const StatDataMx&>(*c), i);
        if (g > highest) {
            highest = g;
            best = c;
        }
    }
    return best;
}

StatDataM* DecisionRules::MaximumLikelihoodNull(const std::uint16_t* x, bool meanShortcut) {
    StatDataM* best = nullptr;
    double highest = kNoLikelihood;
    for (std::size_t i = 0; i < m_classes.size(); ++i) {
        StatDataM* c = m_classes[i];
        if (!c->m_valid) continue;
        const auto& mx = static_cast<const StatDataMx&>(*c);
        Differences(*c, x);
        bool outside = false;
        for (std::size_t k = 0; k < m_bands.size(); ++k)
            if (std::fabs(m_diff[k]) > mx.m_stdDev[m_bands[k]] + c->m_threshold) outside = true;
        // This is checked before the envelope skip and before the comparison with best. An
        // exact-mean match therefore returns even when an earlier class scored higher.
        if (meanShortcut && IsZeroVector(m_diff.data(), int(m_diff.size()))) return c;
        if (outside) continue;
        const double g = Discriminant(mx, i);
        if (g > highest) {
            highest = g;
            best = c;
        }
    }
    return best;
}

StatDataM* DecisionRules::Decide(ClassifyRule rule, const std::uint16_t* x) {
    switch (rule) {
    case ClassifyRule::MinimumDistance: return MinimumDistance(x);
    case ClassifyRule::Parallelepiped: return Parallelepiped(x);
    case ClassifyRule::MaximumLikelihood: return MaximumLikelihood(x);
    // MaximumLikelihoodNull gets the mean shortcut here.
    default: return MaximumLikelihoodNull(x);
    }
}

}  // namespace classifier
