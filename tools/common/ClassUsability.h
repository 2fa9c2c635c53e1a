#pragma once
// Whether a class's signature can be used where its covariance matrix must be inverted
// (maximum likelihood, separability), and the line that tells the user why not.
#include "classifier/core/ClassStatistics.h"

#include <string>

namespace tools {

// Why the class cannot be used over the n bands of its covariance (m_covariance, n x n):
// fewer than two samples, or a covariance matrix that cannot be inverted (a band without
// spread, or bands that move together exactly); empty when it can.
std::string UnusableReason(const StatDataMx& c, int n);

// "Class WATER (value 3) is left out: <reason>".
std::string LeftOutLine(const StatDataM& c, const std::string& reason);

}  // namespace tools
