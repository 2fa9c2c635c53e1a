#pragma once
// Save As of the image view: the document's GeoTIFF (8-bit samples, three bands
// chosen through the band map) or Z9 image copied into a new ".mrz" file of a
// 5000-byte header and band-interleaved-by-line pixels. The source is only read; the
// target is written beside its place and replaces it only when complete.
#include "tessmark/core/TessmarkState.h"

#include <array>
#include <string>

namespace tessmark {

namespace msg {
inline constexpr const char* kSaveAsFilter = "(*.mrz)|*.mrz|(*.*)|*.*|";
inline constexpr const char* kNotConverted = "R %d C %d Not Converted";
inline constexpr const char* kSaved = "Saved";
inline constexpr const char* kSavingCatch = "Saving in catch";
// Our own: a band sent to a target the ".mrz" file does not have.
inline constexpr const char* kSaveBandTarget = "Band %1 is mapped to band %2; the saved file has bands 1 to 3.";
}  // namespace msg

using SaveAsHeaderBytes = std::array<char, 5000>;
// The header: rows, columns, bands, interleave 1, the data type (1: bytes, 2: 16-bit
// samples), two integers 0, the extension and version texts; "METER" and six zeros at
// 101; five zeros at 201. Every other byte is 0.
SaveAsHeaderBytes SaveAsHeader(int rows, int cols, int bands, int dataType);

// 1 when the file was written; 0 when the band map was cancelled or the copy failed
// (the failure was shown, nothing was left behind).
int SaveTiffAsMrz(const TessmarkState& state, const std::string& source, const std::string& target);
int SaveZ9AsMrz(const std::string& source, const std::string& target);

enum class SaveAsSource { Other, Tiff, Z9 };
// The whole command: the save dialog, ".mrz" appended when missing, the overwrite
// question, then the copy of the document's kind (nothing for other kinds).
int SaveImageAsMrz(const TessmarkState& state, const std::string& imagePath, SaveAsSource kind);

}  // namespace tessmark
