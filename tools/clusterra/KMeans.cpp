/*
 * Runs k-means over a GeoTIFF and writes an 8-bit class image plus a text report. Run drives
 * Clustering through a fixed order: open the input, read a sample of evenly spread rows, compute
 * band statistics, take initial means from the seeds or spread them over mean ± 3 sd, create the
 * class image, iterate on the sample, then classify every row of the full image and finish the
 * files. Later steps depend on earlier ones: Iterate needs m_sample from ReadSample and frees it,
 * and WriteOutput classifies with the m_means that Iterate leaves. The free functions after the
 * class are the pure pieces these steps call, and each failing step returns false with its message
 * from tools::Fail.
 */
#include "KMeans.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/CFormat.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/ZeroedMemory.h"
#include "tools/common/ToolRun.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace clusterra {
namespace {

using raster::CFormat;

// Floor for the divisor in HasConverged, so a mean of 0 still gives a finite relative change: old
// 0 and new 1e-12 give 1e-12 / 1e-9 = 0.001.
constexpr double kSmallestMean = 1e-9;

// Per-cluster pixel counts and band sums of one pass.
struct Tally {
    // Both start at zero: k counts, and a bands × k ClusterMeans whose values are all 0.0.
    Tally(int bands, int k) : counts(std::size_t(k), 0), sums(bands, k) {}
    // The cluster must lie in 0..k-1; nothing here checks it.
    void Add(int cluster, const double* pixel) {
        ++counts[std::size_t(cluster)];
        for (int b = 0; b < sums.Bands(); ++b) sums.At(b, cluster) += pixel[b];
    }
    // Sum / count per cluster; a cluster without pixels keeps its previous mean.
    ClusterMeans Means(const ClusterMeans& previous) const {
        ClusterMeans out = previous;
        // Example: a cluster with 4 pixels whose band sum is 10 gets the mean 2.5 in that band.
        for (int c = 0; c < sums.K(); ++c)
            if (counts[std::size_t(c)])
                for (int b = 0; b < sums.Bands(); ++b) out.At(b, c) = sums.At(b, c) / double(counts[std::size_t(c)]);
        return out;
    }
    std::vector<std::uint64_t> counts;
    ClusterMeans sums;
};

// One report line per cluster: its 1-based number, its pixel count padded to 10 columns, then its
// mean in each band, tab-separated. counts needs at least means.K() entries.
std::string ClusterLines(const std::vector<std::uint64_t>& counts, const ClusterMeans& means) {
    std::string text;
    for (int c = 0; c < means.K(); ++c) {
        text += CFormat("%d\t\t%-10d\t", {c + 1, static_cast<unsigned long long>(counts[std::size_t(c)])});
        for (int b = 0; b < means.Bands(); ++b) text += CFormat("%lf\t", {means.At(b, c)});
        text += "\n";
    }
    return text;
}

// Why pixels took no part: the input's declared no-data value, and how many held it.
std::string LeftOutLine(const char* what, std::uint64_t leftOut, std::uint64_t of, const std::string& noData) {
    return CFormat("%s : %lu of %lu hold the no-data value %s that the input declares\n",
                   {what, static_cast<unsigned long long>(leftOut), static_cast<unsigned long long>(of), noData});
}

// Opens the report with each band's sample mean and sd (bands numbered from 1) and the initial
// mean of every cluster. The left-out line goes in between, and the sample's total is leftOut +
// pixels.
std::string StartOfReport(const BandStatistics& statistics, const ClusterMeans& initial, const CGeoTiffImage& in) {
    std::string text = "Initial Stats:\nChannel\t\tMean\t\tSD\n";
    for (std::size_t b = 0; b < statistics.mean.size(); ++b)
        text += CFormat("%d\t\t%lf\t\t%lf\n", {int(b + 1), statistics.mean[b], statistics.sd[b]});
    // Only inputs that declare a no-data value get the left-out line.
    if (in.NoDataValue())
        text += LeftOutLine("Sample pixels left out", statistics.leftOut, statistics.leftOut + statistics.pixels,
                            in.NoDataText());
    text += "Initial Means\nCluster\tMean Positions:\n";
    for (int c = 0; c < initial.K(); ++c) {
        text += CFormat("%d\t\t", {c + 1});
        for (int b = 0; b < initial.Bands(); ++b) text += CFormat("%lf\t", {initial.At(b, c)});
        text += "\n";
    }
    return text;
}

// The same layout serves each iteration's block and the final statistics, so every block reads
// alike.
std::string ClusterBlock(const std::string& title, const Tally& tally, const ClusterMeans& means) {
    return title + CFormat("Number of Clusters : %d\n", {means.K()}) + "Cluster\tFrequency\tMean Positions:\n" +
           ClusterLines(tally.counts, means);
}

// Single-use run object. It keeps references to the request and the view, so both must outlive it;
// Run at the end of the file creates it as a temporary for that reason.
class Clustering {
public:
    Clustering(const Request& request, IRunView& view) : m_request(request), m_view(view) {}
    bool Run(Outcome* outcome);

private:
    // Message titles handed to the shared tool helpers for opening, format, output, write and
    // report failures.
    static constexpr tools::RunTexts kTexts{kCannotOpenInput, kUnsupported, kCannotCreateOutput, kWriteError,
                                            kReportError};
    // Returns whatever tools::Fail returns, with the input's own read-failure text as the reason.
    bool ReadFailed() const {
        return tools::Fail(kReadError, m_request.inputPath, m_in.ReadFailure());
    }
    bool OpenInput();
    bool ReadSample();
    bool CreateOutput(raster::CSafeOutput& output);
    void Iterate();
    bool WriteOutput(Outcome* outcome);
    bool Finish(raster::CSafeOutput& output);

    const Request& m_request;
    IRunView& m_view;
    CGeoTiffImage m_in;
    CGeoTiffImage m_out;
    int m_bands = 0;
    int m_k = 0;
    double m_offset = 0.0;  // added to the values read to give the samples' own
    std::uint32_t m_sampleRows = 0;
    raster::CZeroedArray<std::uint16_t> m_sample;  // its pages are taken as rows are read into it
    ClusterMeans m_means;  // the means the last pass assigned with
    std::string m_report;
};

// Each step returns false after its own message, and any false return ends the run there.
bool Clustering::Run(Outcome* outcome) {
    if (!OpenInput()) return false;
    BandStatistics statistics;
    {
        // The wait cursor covers only sampling and statistics. Iteration and writing report
        // through the view instead.
        platform::WaitCursor wait;
        if (!ReadSample()) return false;
        statistics = ComputeStatistics({m_sample.data(), m_sample.size()}, m_bands, m_in.SampleOffset(),
                                       m_in.NoDataValue());
    }
    // Every sampled pixel was no-data, so there is nothing to compute means from. The message
    // suggests a larger or complete sample.
    if (statistics.pixels == 0)
        return tools::Fail(kNoDataSample, m_request.inputPath,
                           CFormat("every pixel of its %u sample rows holds the no-data value %s that it declares; "
                                   "tick Use Entire Image or raise NSAM",
                                   {m_sampleRows, m_in.NoDataText()}));
    // A seed file fixes k at its seed count and overrides the setting.
    m_k = m_request.seeds ? m_request.seeds->K() : m_request.settings.k;
    m_means = m_request.seeds ? *m_request.seeds : SpreadMeans(statistics, m_k);
    // Cluster c is written as c + 1 in an 8-bit image with 0 kept for no-data, so k must be
    // 1..255. Seed means must have the input's band count. An empty seed list fails here with K()
    // == 0.
    if (m_means.K() < 1 || m_means.K() > 255 || m_means.Bands() != m_bands)
        return tools::Fail(kUnsupported, m_request.inputPath, "the seeds do not fit its bands");
    // The report is built in memory; only Finish writes it.
    m_report = StartOfReport(statistics, m_means, m_in);
    // During iteration the progress bar counts sample rows, and each pass restarts it at 1.
    m_view.SetRange(int(m_sampleRows));
    // The class image is created at output.WritePath(), and only Finish receives this object
    // again.
    raster::CSafeOutput output(m_request.outputPath);
    if (!CreateOutput(output)) return false;
    Iterate();
    // Short-circuit: Finish runs only after every row was classified and written.
    return WriteOutput(outcome) && Finish(output);
}

bool Clustering::OpenInput() {
    if (!tools::OpenAnalysable(m_in, m_request.inputPath, kTexts)) return false;
    // Cached once, because every later buffer is laid out as width × m_bands values per row.
    m_bands = m_in.m_samplesPerPixel;
    m_offset = m_in.SampleOffset();
    return true;
}

bool Clustering::ReadSample() {
    const Settings& s = m_request.settings;
    // Rows are sampled whole. A row count instead of a pixel count keeps each read a single
    // ReadPixels call.
    m_sampleRows = SampleRows(s.nsam, m_in.m_imageLength, m_in.m_imageWidth, s.entireImage);
    const std::size_t rowValues = std::size_t(m_in.m_imageWidth) * std::size_t(m_bands);
    try {
        // A large sample can throw here. It is caught and reported as kNoMemory with its row and
        // value counts.
        m_sample = raster::CZeroedArray<std::uint16_t>(rowValues * m_sampleRows);
    } catch (const std::bad_alloc&) {
        return tools::Fail(kNoMemory, m_request.inputPath,
                    std::to_string(m_sampleRows) + " rows of " + std::to_string(rowValues) + " values");
    }
    // Row rows[i] goes into slot i, so the sample is m_sampleRows rows packed back to back in
    // ascending image order.
    const std::vector<std::uint32_t> rows = SampleRowNumbers(m_sampleRows, m_in.m_imageLength);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!m_in.ReadPixels(rows[i], m_sample.data() + i * rowValues)) return ReadFailed();
    return true;
}

bool Clustering::CreateOutput(raster::CSafeOutput& output) {
    const std::string& path = m_request.outputPath;
    // A CSafeOutput that could not open is reported with its own error text.
    if (!output.IsOpen()) return tools::Fail(kCannotCreateOutput, path, output.Error());
    // Pixels without data are 0, a value no cluster takes.
    const bool created = m_out.Create(output.WritePath(), m_in) &&
                         TIFFSetField(m_out.Handle(), TIFFTAG_SAMPLESPERPIXEL, 1) != 0 &&
                         raster::SetClassColourMap(m_out.Handle(), raster::ClassColourMap(ClusterColours(m_k), 0)) &&
                         (!m_in.NoDataValue() || raster::WriteNoData(m_out.Handle(), "0"));
    // Fail is called only when some part of creation failed, with the image's own problem text.
    return created || tools::Fail(kCannotCreateOutput, path, m_out.Problem());
}

// Iterations on the sample until the means settle or the count runs out; the means
// of the last iteration's assignment stay in m_means.
void Clustering::Iterate() {
    // Values per sample row. Pixel i starts at offset i, and the inner loop steps by m_bands.
    const std::size_t rowValues = std::size_t(m_in.m_imageWidth) * std::size_t(m_bands);
    std::vector<double> pixel(static_cast<std::size_t>(m_bands));
    // next holds the means recomputed by the latest pass. After the loop it is dropped, and
    // m_means keeps the means that pass assigned with.
    ClusterMeans next = m_means;
    // With 0 iterations the loop never runs and m_means stays at the initial means.
    for (int t = 1; t <= m_request.settings.iterations; ++t) {
        // From the second pass on, the previous pass's recomputed means become the ones to assign
        // with.
        if (t > 1) m_means = next;
        // A fresh tally each pass, so counts and sums never carry over between passes.
        Tally tally(m_bands, m_k);
        m_view.ShowIteration(t);
        for (std::uint32_t r = 0; r < m_sampleRows; ++r) {
            const std::uint16_t* row = m_sample.data() + r * rowValues;
            for (std::size_t i = 0; i < rowValues; i += std::size_t(m_bands)) {
                // No-data pixels take no part in any count or sum.
                if (m_in.IsNoData(row + i)) continue;
                // The offset turns stored values into the sample's own values, matching the
                // statistics and the seed means.
                for (int b = 0; b < m_bands; ++b) pixel[std::size_t(b)] = double(row[i + std::size_t(b)]) + m_offset;
                tally.Add(NearestCluster(pixel.data(), m_means), pixel.data());
            }
            m_view.SetPos(int(r + 1));
        }
        // A cluster that got no pixel this pass keeps its mean rather than dividing by zero.
        next = tally.Means(m_means);
        m_report += ClusterBlock(CFormat("Iteration %d:\n", {t}), tally, next);
        // Example with threshold 0.01: a band moving from 100 to 100.5 changes by 0.005 and counts
        // as settled. Every band of every cluster must settle before the loop stops.
        if (HasConverged(m_means, next, m_request.settings.threshold)) break;
    }
    // Releases the sample before the full-image pass allocates its own row buffers.
    m_sample = {};
}

bool Clustering::WriteOutput(Outcome* outcome) {
    m_view.ShowWritingOutput();
    // The progress range is an int, so tall images are clamped to INT32_MAX rows.
    m_view.SetRange(int(std::min<std::uint32_t>(m_in.m_imageLength, INT32_MAX)));
    const std::size_t cols = m_in.m_imageWidth;
    // A single row buffer is reused for every image row.
    std::vector<std::uint16_t> line(cols * std::size_t(m_bands));
    std::vector<std::uint8_t> classes(cols);
    std::vector<double> pixel(static_cast<std::size_t>(m_bands));
    Tally tally(m_bands, m_k);
    std::uint64_t leftOut = 0;
    for (std::uint32_t r = 0; r < m_in.m_imageLength; ++r) {
        if (!m_in.ReadPixels(r, line.data())) return ReadFailed();
        for (std::size_t x = 0; x < cols; ++x) {
            // Written as 0 and counted for the report and the outcome.
            if (m_in.IsNoData(line.data() + x * std::size_t(m_bands))) {
                classes[x] = 0;
                ++leftOut;
                continue;
            }
            for (int b = 0; b < m_bands; ++b)
                pixel[std::size_t(b)] = double(line[x * std::size_t(m_bands) + std::size_t(b)]) + m_offset;
            const int cluster = NearestCluster(pixel.data(), m_means);
            tally.Add(cluster, pixel.data());
            // Cluster numbers 1..k fit the byte because Run refused k above 255.
            classes[x] = std::uint8_t(cluster + 1);
        }
        // Any result other than 1 from WriteScanline is treated as a write failure.
        if (m_out.WriteScanline(classes.data(), r) != 1)
            return tools::FailWriting(kWriteError, m_request.outputPath, m_out.Problem());
        m_view.SetPos(int(std::min<std::uint32_t>(r + 1, INT32_MAX)));
    }
    // Final means come from the full image. A cluster no pixel reached shows the mean it was
    // assigned with.
    m_report += ClusterBlock("Final Statistics :\n", tally, tally.Means(m_means));
    // This time the total is every pixel of the image, not the sample.
    if (m_in.NoDataValue())
        m_report += LeftOutLine("Pixels left out (0, no cluster, in the class image)", leftOut,
                                std::uint64_t(m_in.m_imageLength) * cols, m_in.NoDataText());
    if (outcome) {
        outcome->noDataPixels = leftOut;
        // Cleared first, so a reused Outcome holds only this run's clusters.
        outcome->emptyClusters.clear();
        // An empty cluster here means no pixel of the full image went to it, even if it held
        // sample pixels.
        for (int c = 0; c < m_k; ++c)
            if (tally.counts[std::size_t(c)] == 0) outcome->emptyClusters.push_back(c + 1);
    }
    return true;
}

bool Clustering::Finish(raster::CSafeOutput& output) {
    // Without a report path, the report goes beside the input with the suffix _clusterra.dat.
    return tools::FinishImageAndReport(m_in, m_out, output, m_request.outputPath,
                                       tools::ReportPathOr(m_request.reportPath, m_request.inputPath, "_clusterra.dat"),
                                       m_report, kTexts);
}

}  // namespace

// Example: nsam 262144 on 1000 rows × 2000 columns (2,000,000 pixels) gives (262144 + 999) / 1000
// = 263 rows.
std::uint32_t SampleRows(std::int64_t nsam, std::uint32_t rows, std::uint32_t cols, bool entireImage) {
    const std::int64_t pixels = std::int64_t(rows) * std::int64_t(cols);
    // An entire-image request, nsam at least the pixel count, or an image with no rows all return
    // every row (0 for no rows).
    if (entireImage || nsam >= pixels || rows == 0) return rows;
    // A non-positive nsam still samples one row. The division rounds up.
    const std::int64_t r = nsam <= 0 ? 1 : (nsam + rows - 1) / rows;
    return std::uint32_t(std::clamp<std::int64_t>(r, 1, rows));
}

// Row i is ⌊(2i + 1) × rows / (2 × count)⌋. With 4 of 100 rows this gives 12, 37, 62, 87. When
// count equals rows it gives ⌊i + 0.5⌋ = i, so every row.
std::vector<std::uint32_t> SampleRowNumbers(std::uint32_t count, std::uint32_t rows) {
    std::vector<std::uint32_t> out;
    count = std::min(count, rows);
    out.reserve(count);
    // The product is formed in 64 bits so (2i + 1) × rows cannot overflow.
    for (std::uint64_t i = 0; i < count; ++i) out.push_back(std::uint32_t((2 * i + 1) * rows / (2 * std::uint64_t(count))));
    return out;
}

BandStatistics ComputeStatistics(std::span<const std::uint16_t> sample, int bands, int offset,
                                 std::optional<std::uint16_t> noData) {
    BandStatistics out;
    // The stride is at least 1 so the per-pixel indexing below never multiplies by zero.
    const std::size_t stride = std::size_t(std::max(bands, 1));
    // Integer division drops a trailing partial pixel, and bands ≤ 0 describe no pixel.
    const std::size_t all = bands > 0 ? sample.size() / stride : 0;
    // Which pixels hold data: none of their bands holds the no-data value.
    std::vector<bool> data(all, true);
    for (std::size_t p = 0; noData && p < all; ++p) {
        const auto first = sample.begin() + std::ptrdiff_t(p * stride), last = first + std::ptrdiff_t(stride);
        // A pixel is kept only when none of its bands equals the no-data value.
        data[p] = std::find(first, last, *noData) == last;
    }
    const std::size_t n = std::size_t(std::count(data.begin(), data.end(), true));
    out.pixels = n;
    out.leftOut = all - n;
    // One bin for each possible 16-bit value, cleared and reused for each band.
    std::vector<std::uint64_t> histogram(65536);
    for (int b = 0; b < bands; ++b) {
        std::fill(histogram.begin(), histogram.end(), 0);
        for (std::size_t p = 0; p < all; ++p)
            if (data[p]) ++histogram[sample[p * stride + std::size_t(b)]];
        std::uint64_t total = 0;
        for (std::uint64_t v = 0; v < histogram.size(); ++v) total += v * histogram[v];
        // The sum of the values read, less the offset once per pixel: exact in 64 bits.
        const double mean = n ? (double(total) + double(offset) * double(n)) / double(n) : 0.0;
        double squares = 0.0;
        for (std::size_t v = 0; v < histogram.size(); ++v) {
            // Deviations use the same offset as the mean. Only occupied bins add to the sum.
            const double d = double(v) + offset - mean;
            if (histogram[v]) squares += double(histogram[v]) * d * d;
        }
        out.mean.push_back(mean);
        // Population sd: the sum of squares is divided by n, not n - 1.
        out.sd.push_back(n ? std::sqrt(squares / double(n)) : 0.0);
    }
    return out;
}

// Example: mean 100, sd 10, k 5 gives step 15 and means 70, 85, 100, 115, 130. With k 1 the step
// is 0 and the single mean is 70.
ClusterMeans SpreadMeans(const BandStatistics& statistics, int k) {
    const int bands = int(statistics.mean.size());
    ClusterMeans means(bands, k);
    for (int b = 0; b < bands; ++b) {
        const double sd = statistics.sd[std::size_t(b)];
        const double step = k > 1 ? 6.0 * sd / double(k - 1) : 0.0;
        for (int c = 0; c < k; ++c) means.At(b, c) = (statistics.mean[std::size_t(b)] - 3.0 * sd) + c * step;
    }
    return means;
}

int NearestCluster(const double* pixel, const ClusterMeans& means) {
    int best = 0;
    double bestDistance = 0.0;
    for (int c = 0; c < means.K(); ++c) {
        const double* mean = means.Cluster(c);
        double distance = 0.0;
        for (int b = 0; b < means.Bands(); ++b) distance += (pixel[b] - mean[b]) * (pixel[b] - mean[b]);
        // The first cluster always sets the initial best. The strict < then keeps the lower number
        // on equal distances. With no clusters the result is 0.
        if (c == 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

bool HasConverged(const ClusterMeans& oldMeans, const ClusterMeans& newMeans, float threshold) {
    for (int c = 0; c < oldMeans.K(); ++c)
        for (int b = 0; b < oldMeans.Bands(); ++b) {
            const double before = oldMeans.At(b, c);
            const double change = std::fabs(newMeans.At(b, c) - before) / std::max(std::fabs(before), kSmallestMean);
            // Written as !(change < threshold) so a NaN change counts as not settled. A threshold
            // of 0 or less never converges, and the run then uses every iteration.
            if (!(change < double(threshold))) return false;
        }
    return true;
}

SeedMeans ReadSeedMeans(CGeoTiffImage& image, const std::vector<SeedPixel>& seeds) {
    SeedMeans out;
    // An image that is not analysable gives no means, with the image's problem as the reason.
    if (!image.IsAnalysable()) return {std::nullopt, kReadError, image.Problem()};
    const int bands = image.m_samplesPerPixel;
    // One cluster per seed, in file order.
    ClusterMeans means(bands, int(seeds.size()));
    std::vector<std::uint16_t> line(std::size_t(image.m_imageWidth) * std::size_t(bands));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const SeedPixel& p = seeds[i];
        // A column beyond the width is refused before any read.
        if (p.x >= image.m_imageWidth) return {std::nullopt, kReadError, CFormat("row %u cannot be read", {p.y + 1})};
        // The seed's whole row is read again for each seed, even when seeds share a row.
        if (!image.ReadPixels(p.y, line.data())) return {std::nullopt, kReadError, image.ReadFailure()};
        const std::uint16_t* pixel = line.data() + std::size_t(p.x) * std::size_t(bands);
        // A cluster started there would stand for no data.
        if (image.IsNoData(pixel))
            return {std::nullopt, kSeedOnNoData,
                    CFormat("seed %d (column %u, row %u) holds the no-data value %s that the input declares",
                            {int(i + 1), p.x, p.y, image.NoDataText()})};
        // The offset is added as it is on sample pixels, so seed means are in the same units as
        // the statistics.
        for (int b = 0; b < bands; ++b) means.At(b, int(i)) = pixel[b] + image.SampleOffset();
    }
    out.means = means;
    return out;
}

std::vector<raster::ClassColour> ClusterColours(int k) {
    std::vector<raster::ClassColour> out;
    for (int c = 1; c <= k; ++c) {
        // Full colours around the hue circle from violet (270 degrees) down to red (0).
        const double hue = k > 1 ? 270.0 * double(k - c) / double(k - 1) : 0.0;
        // The min keeps the index inside the six-row table.
        const int sector = std::min(int(hue / 60.0), 5);
        // Example: hue 90 gives sector 1 and rising = lround(127.5) = 128, falling 127, so the
        // colour is (127, 255, 0).
        const auto rising = unsigned(std::lround(255.0 * (hue / 60.0 - sector)));
        const unsigned falling = 255 - rising;
        const unsigned rgb[6][3] = {{255, rising, 0},  {falling, 255, 0}, {0, 255, rising},
                                    {0, falling, 255}, {rising, 0, 255},  {255, 0, falling}};
        // Class values run 1..k, matching the cluster + 1 that WriteOutput stores.
        out.push_back({std::uint32_t(c), platform::RGB(rgb[sector][0], rgb[sector][1], rgb[sector][2])});
    }
    return out;
}

std::string EmptyClustersText(const std::vector<int>& emptyClusters, int k) {
    if (emptyClusters.empty()) return {};
    std::string numbers;
    for (std::size_t i = 0; i < emptyClusters.size(); ++i) {
        // ", " between numbers and " and " before the last, so {2, 5, 7} reads "2, 5 and 7".
        if (i > 0) numbers += i + 1 == emptyClusters.size() ? " and " : ", ";
        numbers += std::to_string(emptyClusters[i]);
    }
    // Example: 2 empty clusters with k 5 leave 3 classes.
    const int classes = k - int(emptyClusters.size());
    return (emptyClusters.size() == 1 ? "Cluster " + numbers + " received" : "Clusters " + numbers + " received") +
           " no pixel: the class image holds " + std::to_string(classes) + (classes == 1 ? " class" : " classes") +
           ", not " + std::to_string(k) + ".";
}

bool Run(const Request& request, IRunView& view, Outcome* outcome) { return Clustering(request, view).Run(outcome); }

}  // namespace clusterra
