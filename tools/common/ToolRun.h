#pragma once
// What Axiform's and Clusterra's runs do alike around their own work: refuse an input
// they cannot analyse, fail with a message that names the file and the reason, and end
// by writing the report, giving the output the input's georeference and moving both
// files into place, so that either both appear or neither.
#include "raster/core/SafeReplace.h"
#include "tools/common/GeoTiffImage.h"

#include <string>

namespace tools {

// The messages of a run, in the program's own words.
struct RunTexts {
    const char* cannotOpenInput;
    const char* unsupported;
    const char* cannotCreateOutput;
    const char* writeError;
    const char* reportError;
};

// Shows the text with "<path>: <reason>" beneath it; false, for `return Fail(...)`.
bool Fail(const char* text, const std::string& path, const std::string& reason);
// The same for an output that could not be written: "<path>: writing failed: <reason>".
bool FailWriting(const char* text, const std::string& path, const std::string& reason);

// Opens the input; false, told, when it cannot be opened or analysed.
bool OpenAnalysable(CGeoTiffImage& image, const std::string& path, const RunTexts& texts);

// The report's path: the one chosen, else beside the input with the suffix.
std::string ReportPathOr(const std::string& chosen, const std::string& inputPath, const std::string& suffix);

// Writes the report through a temporary file, copies the input's georeference into the
// output, closes both images, and commits the output and then the report. False, told,
// at the first step that fails; nothing is left in place of either file then.
bool FinishImageAndReport(CGeoTiffImage& in, CGeoTiffImage& out, raster::CSafeOutput& output,
                          const std::string& outputPath, const std::string& reportPath, const std::string& report,
                          const RunTexts& texts);

}  // namespace tools
