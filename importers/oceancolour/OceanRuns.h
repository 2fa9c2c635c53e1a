#pragma once
// The two whole runs of the ocean-colour programs, without windows: Seacolor's import
// of a product into its side files and a float32 band stack, and Brinewise's
// retrieval of ocean parameters from such a stack or from the product itself. Each
// run either writes all its files or leaves none behind, and answers the message the
// program shows: after success it ends; after a failure (the file and what is wrong
// with it) its dialog stays for another try. The suite's own texts of a missing
// ancillary or wind-speed file and of an image without eight bands keep their
// "Exiting".
#include "Retrieval.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace oceancolour {

struct RunOutcome {
    bool ok = false;
    std::string message;
    // Stopped before writing, and already said why (the user kept an earlier import, or
    // an output named an input): nothing more to say, the dialog stays.
    bool declined = false;
    std::string detail;  // why a file could not be written or read: the system's or the reader's reason
};

// Called after every row with the row and the number of rows.
using RowProgress = std::function<void(std::int32_t row, std::int32_t rows)>;

// Asked once before a run writes, with every file it would write: false (after No to
// replacing the files of an earlier run that are there) leaves every file as it is.
// Unset: an earlier run's files are replaced without asking.
using ReplaceQuestion = std::function<bool(const std::vector<std::string>& outputs)>;

struct ImportRequest {
    std::string productPath;
    std::string outputFolder;
    std::array<bool, 8> bands{};  // band 1..8 chosen
    ReplaceQuestion mayReplace;
};

// The side files (".DAT", ".INP", ".CORNER") and, when bands are chosen, the TIFF of
// the chosen bands (float32, pixel-interleaved, in band order) under the product's
// base name in the output folder. None of them may be the product itself.
RunOutcome ImportProduct(const ImportRequest& request, const RowProgress& progress = {});

struct RetrievalRequest {
    std::string inputPath;  // the eight-band image, or the product
    std::string windFolder;
    std::string outputFolder;
    OutputFlags outputs{};
    ChlorophyllChoice choice;
    ReplaceQuestion mayReplace;
};

// "chl_" .. "aer_" in the order of the flags, then "Lchl_", each followed by the suffix.
std::array<std::string, kOutputCount> OutputFileNames(const std::string& suffix);

// Size and bands of an image chosen as the retrieval's input; ok false (with the
// message) when it cannot be opened or is no eight-band float32 stack.
struct StackInfo {
    RunOutcome outcome;
    std::int32_t rows = 0, columns = 0, bands = 0;
};
StackInfo CheckStackImage(const std::string& path);

// The retrieval over an eight-band image, with the ".INP" found beside it. Neither run
// writes an output that is one of the files it reads (image or product, ".INP",
// wind-speed file).
RunOutcome ComputeFromImage(const RetrievalRequest& request, const RowProgress& progress = {});
// The retrieval over the product: its side files are written first (and kept with
// the outputs), then the ".INP" just written is read back.
RunOutcome ComputeFromProduct(const RetrievalRequest& request, const RowProgress& progress = {});

// The texts of the runs.
inline constexpr const char* kImportDone = "TQM Data Down loading completed successfully";
inline constexpr const char* kSideFilesOnly = "Only Ancillary Files are Prepared";
inline constexpr const char* kRetrievalDone = "Ocean Parameter Computation Successful";
inline constexpr const char* kWindFileMissing = "Wind Speed File doesn't Exist; \nCheck for Existanse\nExiting";
// The text with the wind-speed file that was looked for beside it.
std::string WindFileMissing(const std::string& windFolder, const std::string& name);

}  // namespace oceancolour
