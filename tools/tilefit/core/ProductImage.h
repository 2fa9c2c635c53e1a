#pragma once
// The product scene Tilefit opens: its imagery descriptor, the five scene points of
// "LEADER.T-3" beside it and the 400 x 400 false-colour overview sampled from the
// band files IMAGERY2.T-3 to IMAGERY4.T-3. Names are found in any letter case.
#include "platform/core/Geometry.h"
#include "platform/core/Progress.h"
#include "skyloom/products/ProductHeader.h"
#include "tools/alignor/core/PolyModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tilefit {

constexpr int kOverviewSize = 400;
constexpr int kOverviewDivisor = 384;
constexpr int kLeaderRecordOffset = 6120;
// Bytes of the leader record that the five points take (their last field ends here).
constexpr int kLeaderPointsEnd = 148 + 48 * 4;

// Sampling step of the overview along one axis: every step-th pixel or line.
int OverviewStep(int size);

// One scene point of the leader: y and x in the geographic units of the chip
// library (latitude, longitude), and its line and pixel in the scene.
struct LeaderPoint {
    double y = 0.0, x = 0.0;
    int line = 0, pixel = 0;
    bool operator==(const LeaderPoint&) const = default;
};
using LeaderPoints = std::array<LeaderPoint, 5>;

// The points of the leader's second record, given from its first byte on.
LeaderPoints ParseLeaderPoints(std::span<const char> record);

// The model (x, y) -> (pixel, line) through the five points. The points cannot fix a
// second-order model, so that order falls back to the first; nothing when the points
// fix no model at all.
std::optional<alignor::PolyModel> FitLeaderModel(const LeaderPoints& points, int order);

// The scene outline from the corner points in the order top-left, top-right,
// bottom-right, bottom-left, each coordinate times 100 and truncated.
platform::Ring SceneOutline(const LeaderPoints& points);

// Three planes (0: IMAGERY2, 1: IMAGERY3, 2: IMAGERY4) of 400 x 400 bytes.
using OverviewPlanes = std::array<std::vector<std::uint8_t>, 3>;

struct ProductImage {
    std::string path;
    std::string folder;
    products::ImageryDescriptor descriptor;
    bool bandSequential = false;
    LeaderPoints leader{};
    OverviewPlanes overview;  // black for a product not interleaved by band
};

struct ProductImageLoad {
    std::optional<ProductImage> image;
    std::string message;  // why not, when there is no image
};

// Reads the leader points, the descriptor and, for a band-sequential product, the
// overview (stretched per plane), reporting lines to the progress. Nothing is read
// past the data the files hold.
ProductImageLoad LoadProductImage(const std::string& path, platform::IProgress& progress);

// The band file IMAGERY<number>.T-3 of the image folder, in any letter case; a
// message when it is missing, not a regular file or shorter than the descriptor says.
struct BandFile {
    std::string path;
    std::string message;
};
BandFile FindBandFile(const ProductImage& image, int number);

// "<what> <path> cannot be read: <why>", the why from what is wrong with the file.
std::string CannotRead(const std::string& what, const std::string& path);

}  // namespace tilefit
