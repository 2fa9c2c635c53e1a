#pragma once
// Checks shared by the full-resolution readers.
#include "FullResReaders.h"

#include <string>

namespace fullres::detail {

// The target has rows, and its window lies inside an image of cols x rows.
bool TargetFits(const Target& dst, int cols, int rows);
// The red, green and blue bands all lie in 0 .. bandCount - 1.
bool DisplayBandsIn(const Source& src, int bandCount);
// Shows the message (when there is one), with the path and the reason beneath it, and
// returns -1.
int Refuse(const char* message, const std::string& detail = {});

}  // namespace fullres::detail
