#pragma once
// Clusterra's clustering: k-means learnt on a sample of rows spread evenly over a
// GeoTIFF, then applied to every pixel into an 8-bit class image (cluster numbers
// 1..k, each in a colour of its own) with the input's georeference, and a report of
// the band statistics, the initial means, every iteration and the final statistics.
// Pixels of which a band holds the input's declared no-data value take no part and
// are 0 (no cluster) in the class image, which declares 0 as its no-data value.
// The output and the report appear only when the whole run succeeded.
#include "SeedFile.h"

#include "raster/core/ClassColours.h"
#include "tools/common/GeoTiffImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace clusterra {

// Cluster means, [cluster][band].
class ClusterMeans {
public:
    ClusterMeans() = default;
    ClusterMeans(int bands, int k) : m_bands(bands), m_k(k), m_values(std::size_t(bands) * k, 0.0) {}
    int Bands() const { return m_bands; }
    int K() const { return m_k; }
    double& At(int band, int cluster) { return m_values[std::size_t(cluster) * m_bands + band]; }
    double At(int band, int cluster) const { return m_values[std::size_t(cluster) * m_bands + band]; }
    const double* Cluster(int cluster) const { return m_values.data() + std::size_t(cluster) * m_bands; }
    bool operator==(const ClusterMeans&) const = default;

private:
    int m_bands = 0;
    int m_k = 0;
    std::vector<double> m_values;
};

struct Settings {
    int k = 16;
    int iterations = 20;
    float threshold = 0.01f;
    std::int32_t nsam = 262144;
    bool entireImage = false;
};

struct Request {
    std::string inputPath;
    std::string outputPath;
    std::string reportPath;  // empty: beside the input, "<name>_clusterra.dat"
    Settings settings;
    std::optional<ClusterMeans> seeds;  // initial means from a seed file; k is their count
};

// What the dialog shows of a run.
class IRunView {
public:
    virtual ~IRunView() = default;
    virtual void ShowIteration(int iteration) = 0;
    virtual void ShowWritingOutput() = 0;
    virtual void SetRange(int upper) = 0;
    virtual void SetPos(int pos) = 0;
};

class NullRunView : public IRunView {
public:
    void ShowIteration(int) override {}
    void ShowWritingOutput() override {}
    void SetRange(int) override {}
    void SetPos(int) override {}
};

struct BandStatistics {
    std::vector<double> mean;
    std::vector<double> sd;
    std::uint64_t pixels = 0;   // pixels described
    std::uint64_t leftOut = 0;  // pixels left out as no data
};

// Rows of the sample: NSAM divided by the image's rows, rounded up, when NSAM is below
// the pixel count (every row with the entire image), at least 1, at most the rows.
std::uint32_t SampleRows(std::int64_t nsam, std::uint32_t rows, std::uint32_t cols, bool entireImage);
// Which rows those are: spread evenly from top to bottom, each in the middle of its
// share of the image, so the sample sees every part of the scene; every row when
// count is rows. Ascending.
std::vector<std::uint32_t> SampleRowNumbers(std::uint32_t count, std::uint32_t rows);
// Mean and standard deviation of each band of a sample (pixels of `bands` values,
// each value plus offset the sample's own, as CGeoTiffImage::ReadPixels gives them),
// from 65,536-bin histograms with 64-bit sums. A pixel of which a band holds the
// no-data value (as ReadPixels gives it) is left out.
BandStatistics ComputeStatistics(std::span<const std::uint16_t> sample, int bands, int offset = 0,
                                 std::optional<std::uint16_t> noData = std::nullopt);
inline BandStatistics ComputeStatistics(const std::vector<std::uint16_t>& sample, int bands, int offset = 0,
                                        std::optional<std::uint16_t> noData = std::nullopt) {
    return ComputeStatistics(std::span<const std::uint16_t>(sample), bands, offset, noData);
}
// Cluster c of k at mean - 3 sd + c x 6 sd / (k - 1) in every band.
ClusterMeans SpreadMeans(const BandStatistics& statistics, int k);
// Cluster whose mean is nearest (squared Euclidean); the lowest number on ties.
int NearestCluster(const double* pixel, const ClusterMeans& means);
// Every band of every cluster moved by less than the threshold relative to its old
// mean: |new - old| / max(|old|, 1e-9) < threshold.
bool HasConverged(const ClusterMeans& oldMeans, const ClusterMeans& newMeans, float threshold);
// The seeds' means: the band values of each seed pixel, read from its row of an
// analysable image; or why there are none: a row that cannot be read, a seed on a
// pixel that holds no data.
struct SeedMeans {
    std::optional<ClusterMeans> means;
    std::string error;
    std::string reason;
};
SeedMeans ReadSeedMeans(CGeoTiffImage& image, const std::vector<SeedPixel>& seeds);

// The colour of each cluster in the class image: 1 .. k full colours evenly around the
// hue circle from violet to red, in the order the spread means start in (low to high).
std::vector<raster::ClassColour> ClusterColours(int k);

// What a finished run tells beyond its files.
struct Outcome {
    std::vector<int> emptyClusters;  // numbers (1..k) of clusters no pixel of the image went to
    std::uint64_t noDataPixels = 0;  // pixels left out as no data, 0 in the class image
};
// Why a k gives fewer classes: "Clusters 2 and 5 received no pixel: the class image
// holds 3 classes, not 5." Empty when no cluster is empty.
std::string EmptyClustersText(const std::vector<int>& emptyClusters, int k);

// The whole run after the dialog's checks; messages through the platform's message box.
bool Run(const Request& request, IRunView& view, Outcome* outcome = nullptr);

inline constexpr const char* kCannotOpenInput = "Unable to Open the Input File";
inline constexpr const char* kUnsupported = "Unsupported Data Type";
inline constexpr const char* kReadError = "Error in Reading the Input File";
inline constexpr const char* kCannotCreateOutput = "Unable to Create the Output File";
inline constexpr const char* kWriteError = "Error in Writing the Output File";
inline constexpr const char* kReportError = "Unable to Write the Report File";
inline constexpr const char* kNoMemory = "Not Enough Memory for the Sample";
inline constexpr const char* kNoDataSample = "The Sample Holds No Pixel With Data";
inline constexpr const char* kSeedOnNoData = "A Seed Pixel Holds No Data";

}  // namespace clusterra
