#pragma once
// Classifying a scene into an 8-bit palette GeoTIFF whose pixels are class values
// (0 where no class takes the pixel), and appending the class table to the report.
//
// A run checks the training sites before it creates anything, writes the output and
// its report to temporary files beside them and moves both into place, as one, only
// when every row was read and written and both closed; otherwise neither is left and an
// earlier pair stays as it was: a scene row that cannot be read is told with the
// file's name, a failed write "Unable to Write to Disk".
// Maximum likelihood leaves out, and names, the classes it cannot use.
//
// The scene drives a CSceneClassifier; ClassifyScene does one whole run from paths.
#include "classifier/core/Buffer.h"
#include "classifier/core/ClassifyRules.h"
#include "classifier/core/GeoTiffFile.h"
#include "platform/core/Progress.h"
#include "raster/core/SafeReplace.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace classifier {

// Told when the sample file holds no training area to classify with.
constexpr const char* kNoTraining = "Classification Can not be Proceed without Training Sites";
// Told when the sample file's pixels hold another number of bands than the image's.
std::string OtherBandCount(int sampleBands, int imageBands);

class CReportFile;

// What a run takes from the scene and from the Bands Selection dialog.
struct ClassifySetup {
    CGeoTiffFile* input = nullptr;           // open, header read
    CGeoTiffFile* output = nullptr;          // the scene's output file; null: the run's own
    std::vector<std::uint16_t> bands;        // chosen bands, zero-based, in the order added
    std::string outputPath;
    CReportFile* report = nullptr;           // open; the class table is appended, and it lands with the map
    std::FILE* samples = nullptr;            // the open sample file
    platform::IProgress* progress = nullptr; // one bar, 0 to 100; null: none shown
    Buffer* buffer = nullptr;                // the scene's pixel buffer; null: the run's own
};

// The progress caption of each rule.
const char* ProgressCaption(ClassifyRule rule);
// "\nClassification Statistics for ... criteria with Bands 1,2\n\n" (bands one-based).
std::string ReportHeading(ClassifyRule rule, const std::vector<std::uint16_t>& bands);
// The class table that a run appends to the report. A class left out by maximum
// likelihood (not valid) shows "Left out" in place of its pixels and percentage.
std::string ClassTable(const StatDataM* first, std::uint64_t nullCount, std::uint64_t total, ClassifyRule rule);
// Entries 0..255 of the red, green and blue tables, each value v stored as v * 257 so
// that readers of either byte get v.
std::vector<std::uint16_t> ClassColourMap(const StatDataM* first, ClassifyRule rule);

// Maximum likelihood over the chosen bands needs an inverse covariance: a class of
// fewer than two pixels, one whose every band mean is 0 or one whose covariance is
// singular is marked not valid. One line per such class says which and why:
// "Class WATER (value 3) is left out: its covariance matrix is singular (1 samples)".
std::vector<std::string> LeaveOutUnusableClasses(StatDataM* first, int chosenBands);

class CSceneClassifier {
public:
    explicit CSceneClassifier(ClassifySetup setup);
    ~CSceneClassifier();

    // Creates the output (in a temporary file beside the output path) with the
    // input's georeference; false after a message when it cannot be created.
    bool PrepareOutput();
    // Every band of the scene is 0.
    bool IsNullPixel(const std::uint16_t* values) const;
    static bool IsZeroVector(const double* v, int n) { return classifier::IsZeroVector(v, n); }

    // True when the output and the table were written ("Classification Completed").
    bool ClassifyMinimumDistance() { return Run(ClassifyRule::MinimumDistance); }
    bool ClassifyParallelepiped() { return Run(ClassifyRule::Parallelepiped); }
    bool ClassifyMaximumLikelihood() { return Run(ClassifyRule::MaximumLikelihood); }
    bool ClassifyMaximumLikelihoodNull() { return Run(ClassifyRule::MaximumLikelihoodNull); }
    bool Run(ClassifyRule rule);

    std::uint64_t m_nullCount = 0;  // pixels written as 0 by the last run

private:
    enum class Rows { Written, ReadFailed, WriteFailed };
    bool CheckSetup() const;
    bool ComputeStatistics(ClassifyRule rule, StatContext& context, ClassList& list);
    Rows WriteRows(ClassifyRule rule, DecisionRules& rules);
    bool Finish(Rows rows);
    bool KeepPair();
    bool TellUnwritten(const std::string& path, const std::string& why);

    ClassifySetup m_setup;
    CGeoTiffFile m_ownOutput;
    std::unique_ptr<Buffer> m_ownBuffer;
};

// The classification report, written to a temporary file beside its path and moved
// there together with the map it reports (CGeoTiffFile::CommitWrite), so that a failed
// run leaves no report stub and an older report as it was.
class CReportFile {
public:
    CReportFile();
    ~CReportFile();
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;

    // False, with nothing made, when no file can be written beside the path.
    bool Open(const std::string& path);
    const std::string& Path() const { return m_path; }
    // Appends text; the first failure's reason is kept for Close and Error.
    void Write(const std::string& text);
    // Closes the stream; false when the report could not be written, which is then dropped.
    bool Close();
    // The closed report, waiting beside its path to be moved there; null when none.
    raster::CSafeOutput* Written() const { return m_stream ? nullptr : m_target.get(); }
    // Drops the report; its path stays as it was.
    void Abandon();
    // Why the report could not be made, written or moved.
    std::string Error() const;

private:
    std::unique_ptr<raster::CSafeOutput> m_target;
    std::FILE* m_stream = nullptr;
    std::string m_path;
    std::string m_error;
};

// One whole headless run, as the classifier's "Proceed For Classification" does it
// once the Bands Selection dialog is closed: open the scene and the sample file,
// write the report heading, classify, close the report.
struct ClassifyRequest {
    std::string scenePath;
    std::string samplePath;
    std::string outputPath;
    std::string reportPath;
    std::vector<std::uint16_t> bands;  // zero-based
    ClassifyRule rule = ClassifyRule::MinimumDistance;
    platform::IProgress* progress = nullptr;
};
bool ClassifyScene(const ClassifyRequest& request, std::uint64_t* nullCount = nullptr);

// The rule of the Bands Selection dialog's choice: 1 minimum distance, 2
// parallelepiped, else maximum likelihood, with or without the null class.
ClassifyRule RuleOf(int algorithm, bool withNull);

}  // namespace classifier
