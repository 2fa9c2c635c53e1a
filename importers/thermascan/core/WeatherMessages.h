/*
 * Holds the fixed texts the importer shows in its message boxes and dialogs; kReportWritten and
 * kPanoramicWidth are printf patterns, filled with a file name and a width.
 */
#pragma once
// The texts Thermascan shows.
namespace thermascan::msg {

inline constexpr const char* kNotValidDisc = "Not a valid NOAA THERMASCAN Data CD\nExiting";
inline constexpr const char* kNoLeader = "Leader File Doesn't Exist or\nNot valid, Exiting";
inline constexpr const char* kNoLut = "LUT.DAT file doesn't Exist\nExiting";
// The question MayReplaceFiles asks before existing outputs are replaced.
inline constexpr const char* kOverwrite = "Output Files Exist, You wantr to Overwrite, ";
// After No to the overwrite question: the task ends, the earlier output untouched.
inline constexpr const char* kNothingImported = "Nothing was imported; the earlier import is kept:";
// Each Nothing text heads the list of existing files when the overwrite question is declined.
inline constexpr const char* kNothingCorrected = "Nothing was corrected; the earlier corrected image is kept:";
inline constexpr const char* kNothingReported = "Nothing was written; the earlier header report is kept:";
inline constexpr const char* kImportDone = "NOAA THERMASCAN Data Down loading completed successfully";
inline constexpr const char* kReportWritten = "File %s contains NOAA THERMASCAN Header Report";

// Shown by ImportDisc when the disc is not a level 1-B disc and holds separate band files.
inline constexpr const char* kOneFilePerBand =
    "This disc holds one imagery file per band (IMAGERY1.AVH .. IMAGERY5.AVH).\n"
    "Such discs cannot be loaded; nothing was written.";
// Shown by ImportDisc and ImportLevel1b when no channel is chosen.
inline constexpr const char* kNoBandChosen = "Select at least one band";
// Shown when the input's samples are neither 16 nor 32 bits; the detail names the depth.
inline constexpr const char* kPanoramicDepth =
    "Only 16-bit and 32-bit images can be corrected for panoramic distortion";
inline constexpr const char* kPanoramicDone = "Panoramic correction completed; the corrected image is\n";
// %d gets m_panoramic.samples.
inline constexpr const char* kPanoramicWidth = "The panoramic correction needs an image at least %d pixels wide";

// Dialog texts.
inline constexpr const char* kSelectFileForReport = "Select the THERMASCAN Data File";
inline constexpr const char* kSelectDestination = "Select the Destination Path";
inline constexpr const char* kSelectFileAndPath = "Please Select THERMASCAN Data File / Destination Path";
inline constexpr const char* kSelectPanoramicInput = "Select the Input THERMASCAN File";
inline constexpr const char* kSelectPanoramicFolder = "Select the destination folder";

}  // namespace thermascan::msg
