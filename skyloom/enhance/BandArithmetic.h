#pragma once
// Band arithmetic of 8-bit ".mrz" images: one 32-bit real band computed row by row
// from two bands of the source (sum, difference, product, quotient or normalised
// difference), 0 where a divisor is 0, written as a new ".mrz" file that keeps the
// source's georeference and carries the written range as its statistics.
#include "platform/core/Progress.h"

#include <optional>
#include <string>

class CImageInfo;

namespace bandmath {

enum class Operation { Add, Diff, Mult, Divide, Ndvi };

// "add", "diff", "mult", "divide", "ndvi"; nothing for any other keyword.
std::optional<Operation> OperationOf(const std::string& keyword);
float Compute(Operation op, float b1, float b2);

// first and second are band indices from 0. 1 written, -1 after a message.
int WriteBandArithmetic(const std::string& source, const std::string& destination, const CImageInfo& info,
                        int first, int second, Operation op, platform::IProgress* progress);

}  // namespace bandmath
