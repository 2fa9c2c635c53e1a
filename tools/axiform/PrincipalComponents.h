#pragma once
// Axiform's transformation: the band covariance of a GeoTIFF, its eigenvalues and
// eigenvectors, every pixel projected on the first k negated eigenvectors (raw
// pixel values, means not subtracted), written as a k-band GeoTIFF of bytes scaled
// per component or of 32-bit floats with the input's georeference, and a report.
// Pixels of which a band holds the input's declared no-data value are left out of
// the statistics and ranges: NaN in floats, 0 in bytes (the others then scaled from
// 1 to 255), declared as the output's no-data value.
// The output and the report appear only when the whole run succeeded.
#include "platform/core/Progress.h"
#include "tools/common/GeoTiffImage.h"

#include <string>
#include <vector>

namespace axiform {

struct Request {
    std::string inputPath;
    std::string outputPath;
    std::string reportPath;  // empty: beside the input, "<name>_axiform.dat"
    int components = 1;      // k, 1 .. bands
    bool eightBit = true;    // unsigned 8 bits scaled per component, else 32-bit floats
};

// What the eigen analysis of the covariance matrix gives, n entries each.
struct Components {
    std::vector<double> eigenvalues;                // descending
    std::vector<double> percent;                    // share of the total, 0 when the total is 0
    std::vector<std::vector<double>> coefficients;  // [c][band]: eigenvector c negated
    std::vector<double> minimum;                    // of component c over the image;
    std::vector<double> maximum;                    // 99999 / -99999 beyond k
};

// Eigenvalues, percentages and coefficients of a covariance matrix (single-precision
// solver); minimum and maximum at their starting values.
Components Analyse(const std::vector<std::vector<double>>& covariance);

// The report text, lines ended by a line feed. With a no-data value declared by the
// input it says how many pixels were left out and what they are in the components.
std::string ReportText(const std::string& inputPath, const CGeoTiffImage& image, const Components& components,
                       bool eightBit = true);

// The byte of a component value: its place between minimum (lowest) and maximum
// (255), truncated; lowest when the component has one value only, 0 for no number.
// Bytes stay off 0 (lowest 1) where 0 marks pixels without data.
std::uint8_t ScaledByte(double value, double minimum, double maximum, std::uint8_t lowest = 0);

// The whole Apply after its path checks: messages through the platform's message
// box, the label and the bar through the progress. True when output and report
// were written.
bool Run(const Request& request, platform::IProgress& progress);

// Messages of a run that fails.
inline constexpr const char* kCannotOpenInput = "Unable to Open the Input File";
inline constexpr const char* kUnsupported = "Unsupported Data Type";
inline constexpr const char* kReadError = "Error in Reading the Input File";
inline constexpr const char* kCannotCreateOutput = "Unable to Create the Output File";
inline constexpr const char* kWriteError = "Error in Writing the Output File";
inline constexpr const char* kReportError = "Unable to Write the Report File";
inline constexpr const char* kNoData = "The Input File Holds No Pixel With Data";

}  // namespace axiform
