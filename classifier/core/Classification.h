#pragma once
// Classifying a scene into an 8-bit palette GeoTIFF whose pixels are class values
// (0 where no class takes the pixel), and appending the class table to the report.
//
// A run checks the training sites before it creates anything, writes the output to
// a temporary file beside it and moves it into place only when every row and the
// close succeeded; otherwise "Unable to Write to Disk" and no output is left.
//
// The scene drives a CSceneClassifier; ClassifyScene does one whole run from paths.
#include "classifier/core/Buffer.h"
#include "classifier/core/ClassifyRules.h"
#include "classifier/core/GeoTiffFile.h"
#include "platform/core/Progress.h"
#include "raster/core/SafeReplace.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace classifier {

// What a run takes from the scene and from the Bands Selection dialog.
struct ClassifySetup {
    CGeoTiffFile* input = nullptr;           // open, header read
    CGeoTiffFile* output = nullptr;          // the scene's output file; null: the run's own
    std::vector<std::uint16_t> bands;        // chosen bands, zero-based, in the order added
    std::string outputPath;
    std::FILE* report = nullptr;             // the class table is appended here when set
    std::FILE* samples = nullptr;            // the open sample file
    platform::IProgress* progress = nullptr; // one bar, 0 to 100; null: none shown
    Buffer* buffer = nullptr;                // the scene's pixel buffer; null: the run's own
};

// The progress caption of each rule.
const char* ProgressCaption(ClassifyRule rule);
// "\nClassification Statistics for ... criteria with Bands 1,2\n\n" (bands one-based).
std::string ReportHeading(ClassifyRule rule, const std::vector<std::uint16_t>& bands);
// The class table that a run appends to the report.
std::string ClassTable(const StatDataM* first, std::uint64_t nullCount, std::uint64_t total, ClassifyRule rule);
// Entries 0..255 of the red, green and blue tables, each value v stored as v * 257 so
// that readers of either byte get v.
std::vector<std::uint16_t> ClassColourMap(const StatDataM* first, ClassifyRule rule);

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
    bool CheckSetup() const;
    bool ComputeStatistics(ClassifyRule rule, StatContext& context, ClassList& list);
    bool WriteRows(ClassifyRule rule, DecisionRules& rules);
    bool Finish(bool written);

    ClassifySetup m_setup;
    CGeoTiffFile m_ownOutput;
    std::unique_ptr<Buffer> m_ownBuffer;
    std::unique_ptr<raster::CSafeOutput> m_target;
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
