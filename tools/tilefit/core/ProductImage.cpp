/*
 * Loads a product scene. LoadProductImage rejects TIFF input, reads the leader's five scene
 * points, then parses and checks the imagery descriptor; for band-sequential data it also samples
 * a stretched 400 x 400 overview from IMAGERY2..4. Each step returns a message at the first
 * failure, and in that case no image is returned. FitLeaderModel and SceneOutline turn the leader
 * points into a pixel/line model and a scene ring. FindBandFile and CannotRead are also used when
 * chips are read.
 */
#include "tools/tilefit/core/ProductImage.h"

#include "raster/core/RegularFile.h"
#include "skyloom/products/ProductFields.h"
#include "skyloom/products/ProductFiles.h"
#include "tools/alignor/core/TextNumbers.h"
#include "tools/tilefit/core/Contrast.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace tilefit {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool IsTiff(const std::string& path, std::span<const char> head) {
    // The extension alone decides for .tif or .tiff in any letter case. Otherwise the first four
    // bytes are compared with the little- and big-endian TIFF and BigTIFF signatures.
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".tif" || ext == ".tiff") return true;
    if (head.size() < 4) return false;
    const std::string magic(head.data(), 4);
    return magic == std::string("II*\0", 4) || magic == std::string("MM\0*", 4) ||
           magic == std::string("II+\0", 4) || magic == std::string("MM\0+", 4);
}

std::optional<std::uint64_t> RegularSize(const std::string& path) {
    struct stat st {};
    // Only a regular file gives a size. A directory or an unreadable path gives nothing, which
    // FindBandFile reports.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::uint64_t(st.st_size);
}

std::uint64_t DataEnd(const products::ImageryDescriptor& d) {
    // This is the end of the last line record. Band files shorter than this are refused, so the
    // later seeks per line stay inside the file.
    return std::uint64_t(products::kDescriptorLength) + std::uint64_t(d.lines) * std::uint64_t(d.recordLength);
}

// Leader points of the folder's LEADER.T-3; a message when they cannot be read.
std::string ReadLeader(const std::string& folder, LeaderPoints& points) {
    const auto leader = products::FindFileNoCase(folder, "LEADER.T-3");
    if (!leader) return "Leader File LEADER.T-3 is missing in " + folder;
    // Reading starts at the leader's point record, so the field offsets in ParseLeaderPoints count
    // from there.
    const auto bytes = products::ReadFileBytes(*leader, kLeaderRecordOffset, kLeaderPointsEnd);
    if (!bytes) return CannotRead("Leader File", *leader);
    if (bytes->size() < std::size_t(kLeaderPointsEnd))
        return "Leader File " + *leader + " is too short to hold the scene points";
    points = ParseLeaderPoints(*bytes);
    return {};
}

std::string CheckDescriptor(const ProductImage& image) {
    const auto& d = image.descriptor;
    // A negative prefix would index before the record, and a zero size would leave nothing to
    // sample.
    if (d.pixels <= 0 || d.lines <= 0 || d.recordLength <= 0 || d.prefix < 0)
        return "The descriptor of " + image.path + " describes no readable image";
    // Only band-sequential records are sampled here, so the record length check applies only to
    // them.
    if (image.bandSequential && std::int64_t(d.prefix) + d.pixels > d.recordLength)
        return "The records of " + image.path + " are shorter than its descriptor says";
    return {};
}

// Rows 0, sy, 2 sy, ... of the first three band files, every sx-th sample.
std::string SampleOverview(ProductImage& image, platform::IProgress& progress) {
    const auto& d = image.descriptor;
    std::array<products::FilePtr, 3> files;
    for (int b = 0; b < 3; ++b) {
        BandFile band = FindBandFile(image, b + 2);
        if (!band.message.empty()) return band.message;
        files[std::size_t(b)] = products::OpenForReading(band.path);
        if (!files[std::size_t(b)]) return CannotRead("Band File", band.path);
    }
    // For 7,680 pixels the step is 20 and 384 samples are taken. For 448 pixels the step is 1 and
    // only the first 400 columns fit; unsampled places keep the zeros that LoadProductImage set
    // before this call.
    const int sx = OverviewStep(d.pixels), sy = OverviewStep(d.lines);
    const int samples = std::min(kOverviewSize, (d.pixels + sx - 1) / sx);
    std::vector<std::uint8_t> record(std::size_t(d.recordLength));
    progress.SetRange(0, d.lines);
    // Rows stop at 400 or at the last scene line. For 416 lines the step is 1, so the last 16
    // lines are not shown.
    for (int row = 0; row < kOverviewSize && std::int64_t(row) * sy < d.lines; ++row) {
        const std::uint64_t line = std::uint64_t(row) * std::uint64_t(sy);
        for (int b = 0; b < 3; ++b) {
            std::FILE* fp = files[std::size_t(b)].get();
            const std::uint64_t at = products::kDescriptorLength + line * std::uint64_t(d.recordLength);
            if (fseeko(fp, off_t(at), SEEK_SET) != 0 || std::fread(record.data(), 1, record.size(), fp) != record.size())
                return "Band File IMAGERY" + std::to_string(b + 2) + ".T-3 cannot be read in " + image.folder;
            auto& plane = image.overview[std::size_t(b)];
            for (int k = 0; k < samples; ++k)
                plane[std::size_t(row) * kOverviewSize + std::size_t(k)] = record[std::size_t(d.prefix) + std::size_t(k) * std::size_t(sx)];
        }
        // Progress is counted in scene lines, not overview rows, matching the range set above.
        progress.SetPos(int(line));
    }
    progress.SetPos(d.lines);
    // The stretch runs after all rows are read, so its range covers the whole overview; zero fill
    // stays zero.
    for (auto& plane : image.overview) StretchPlane(plane);
    return {};
}

}  // namespace

int OverviewStep(int size) { return std::max(1, size / kOverviewDivisor); }

LeaderPoints ParseLeaderPoints(std::span<const char> record) {
    LeaderPoints points{};
    for (int i = 0; i < 5; ++i) {
        // Each point takes 48 bytes. The last field of point 4 ends at 140 + 192 + 8 = 340, which
        // is kLeaderPointsEnd.
        const int o = 48 * i;
        auto& p = points[std::size_t(i)];
        p.y = products::FieldReal(record, {100 + o, 16});
        p.x = products::FieldReal(record, {116 + o, 16});
        p.line = products::FieldInt(record, {132 + o, 8});
        p.pixel = products::FieldInt(record, {140 + o, 8});
    }
    return points;
}

std::optional<alignor::PolyModel> FitLeaderModel(const LeaderPoints& points, int order) {
    std::array<double, 5> x{}, y{}, pixel{}, line{};
    for (std::size_t i = 0; i < 5; ++i) {
        x[i] = points[i].x, y[i] = points[i].y;
        pixel[i] = points[i].pixel, line[i] = points[i].line;
    }
    // If the second-order fit returns nothing, the first order is tried.
    if (order == 2)
        if (auto model = alignor::FitModel(x, y, pixel, line, 2)) return model;
    return alignor::FitModel(x, y, pixel, line, 1);
}

platform::Ring SceneOutline(const LeaderPoints& points) {
    platform::Ring ring;
    // Point 0 is left out; points 1, 2, 4 and 3 give the ring in the order the header names. A
    // longitude of 77.12345 becomes 7712.
    for (std::size_t i : {1, 2, 4, 3})
        ring.push_back({double(alignor::TruncateToInt(points[i].x * 100.0)),
                        double(alignor::TruncateToInt(points[i].y * 100.0))});
    return ring;
}

BandFile FindBandFile(const ProductImage& image, int number) {
    const std::string name = "IMAGERY" + std::to_string(number) + ".T-3";
    const auto path = products::FindFileNoCase(image.folder, name);
    if (!path) return {{}, "Band File " + name + " is missing in " + image.folder};
    const auto size = RegularSize(*path);
    if (!size) return {{}, CannotRead("Band File", *path)};
    if (*size < DataEnd(image.descriptor)) return {{}, "Band File " + *path + " is shorter than its descriptor says"};
    return {*path, {}};
}

std::string CannotRead(const std::string& what, const std::string& path) {
    // When FileProblem finds nothing specific, the generic reason is used.
    const std::string problem = raster::FileProblem(path);
    return what + " " + path + " cannot be read: " + (problem.empty() ? "reading it failed" : problem);
}

ProductImageLoad LoadProductImage(const std::string& path, platform::IProgress& progress) {
    ProductImage image;
    image.path = path;
    image.folder = products::ProductFolder(path);
    const auto head = products::ReadFileBytes(path, 0, products::kDescriptorLength);
    // The TIFF check runs before the read failure check, so an unreadable .tif file still gets the
    // TIFF message.
    if (IsTiff(path, head ? std::span<const char>(*head) : std::span<const char>()))
        return {{}, "Tilefit reads product imagery (IMAGERY*.T-3) only: " + path + " is a TIFF file"};
    if (!head) return {{}, CannotRead("Image File", path)};
    // The leader is read before the descriptor length is checked, so a missing leader is reported
    // ahead of a short image file.
    if (std::string message = ReadLeader(image.folder, image.leader); !message.empty()) return {{}, message};
    if (head->size() < std::size_t(products::kDescriptorLength))
        return {{}, "Image File " + path + " is too short to hold its descriptor"};
    image.descriptor = products::ParseImageryDescriptor(*head, 0);
    // Only the exact text "BSQ" counts as band-sequential; any other interleave gets a black
    // overview.
    image.bandSequential = image.descriptor.interleave == "BSQ";
    if (std::string message = CheckDescriptor(image); !message.empty()) return {{}, message};
    // Zero fill comes first, so any part that is not sampled, and any product that is not
    // band-sequential, shows black.
    for (auto& plane : image.overview) plane.assign(std::size_t(kOverviewSize) * kOverviewSize, 0);
    if (image.bandSequential)
        if (std::string message = SampleOverview(image, progress); !message.empty()) return {{}, message};
    return {std::move(image), {}};
}

}  // namespace tilefit
