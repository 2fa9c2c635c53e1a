#pragma once
// Axiform's transformation: the band covariance of a GeoTIFF, its eigenvalues and
// eigenvectors, every pixel projected on the first k negated eigenvectors (raw
// pixel values, means not subtracted), written as a k-band GeoTIFF of bytes scaled
// per component or of 32-bit floats with the input's georeference, and a report.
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

// The report text, lines ended by a line feed.
std::string ReportText(const std::string& inputPath, const CGeoTiffImage& image, const Components& components);

// The byte of a component value: its place between minimum (0) and maximum (255),
// truncated; 0 when the component has one value only.
std::uint8_t ScaledByte(double value, double minimum, double maximum);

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

}  // namespace axiform
