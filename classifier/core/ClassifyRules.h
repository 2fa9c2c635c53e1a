#pragma once
// The per-pixel decision rules over a class list, with no file and no window: the
// classification of a scene and the training preview use the same ones.
//
// x holds the pixel's value in every band of the scene; the rules look at the chosen
// bands only (zero-based, in the user's order). Each returns the class that takes
// the pixel, or null.
#include "classifier/core/ClassStatistics.h"

#include <cstdint>
#include <vector>

namespace classifier {

enum class ClassifyRule { MinimumDistance, Parallelepiped, MaximumLikelihood, MaximumLikelihoodNull };

// The kind of statistics node a rule needs: 'M', 'P' or 'X'.
unsigned char StatisticsKind(ClassifyRule rule);

// True when every one of the bands values is 0.
bool IsNullPixel(const std::uint16_t* x, int bands);
// True when every entry is 0.0.
bool IsZeroVector(const double* v, int n);

class DecisionRules {
public:
    // The list must hold the statistics its rules read (means; standard deviations;
    // inverse and determinant over the chosen bands) and outlive this object.
    DecisionRules(StatDataM* first, std::vector<std::uint16_t> bands);

    // Smallest root mean square difference to a class mean; it must be below 65000,
    // and of equal distances the earlier class wins.
    StatDataM* MinimumDistance(const std::uint16_t* x) const;
    // The last class whose box, mean -/+ (standard deviation + threshold) with the
    // bounds included, holds the pixel in every chosen band.
    StatDataM* Parallelepiped(const std::uint16_t* x) const;
    // Largest discriminant -ln|det|/2 - q/2 over the valid classes, q the squared
    // Mahalanobis distance; it must exceed -10,000,000, the earlier class wins ties.
    StatDataM* MaximumLikelihood(const std::uint16_t* x);
    // The same over the valid classes whose envelope, |x - mean| <= standard deviation
    // + threshold in every chosen band, holds the pixel. With meanShortcut, a class
    // whose mean equals the pixel in every chosen band takes it at once.
    StatDataM* MaximumLikelihoodNull(const std::uint16_t* x, bool meanShortcut = true);

    StatDataM* Decide(ClassifyRule rule, const std::uint16_t* x);

private:
    double Discriminant(const StatDataMx& c, std::size_t index);
    void Differences(const StatDataM& c, const std::uint16_t* x);

    std::vector<StatDataM*> m_classes;
    std::vector<std::uint16_t> m_bands;
    std::vector<unsigned char> m_byteBands;
    std::vector<double> m_logDet;  // -ln|det| / 2 per class
    std::vector<double> m_diff;
    std::vector<double> m_work;
};

}  // namespace classifier
