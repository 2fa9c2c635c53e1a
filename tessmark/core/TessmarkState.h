#pragma once
// Everything Tessmark's windows share, in one object the program creates at start and
// hands by reference to whoever reads or changes it: which images are open and in
// which role, the window sizes, the GCPs with their id counter, the fit and its
// coefficients, and the origin of the GeoTIFF read last. Only the user-interface
// thread touches it.
#include "platform/core/Geometry.h"
#include "tessmark/core/GcpData.h"
#include "tessmark/core/TessmarkConstants.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessmark {

// The master image as the registration reads it.
struct MasterImageInfo {
    int interleave = 0;
    int bands = 0;
    int bytesPerSample = 0;
    int headerLength = 0;
    int cols = 0;
    int rows = 0;
};

// One row of the fit's input table: a GCP, its fitted value and its residual.
struct GcpTableRow {
    std::int32_t rowNumber = 0;  // the row's own index, not the GCP's id
    float referenceX = 0.0f, referenceY = 0.0f;
    float uncorrectedX = 0.0f, uncorrectedY = 0.0f;
    double fittedX = 0.0, fittedY = 0.0;
    double residualX = 0.0, residualY = 0.0;  // uncorrected minus fitted, after the inverse fit
};

using Coefficients = std::array<float, 6>;

// The question registration asks before it burns bands into the master: one entry
// per band of the uncorrected image, `targets` master bands to choose from.
struct BandMapRequest {
    std::vector<std::string> labels;  // "Band%d : " of each uncorrected band
    int targets = 0;
    bool tiffMode = false;
};
// The answer: one mapping text per entry, empty for an entry given no target, else
// "s -> t" (uncorrected band s goes to master band t); nothing on Cancel.
using BandMapAsker = std::function<std::optional<std::vector<std::string>>(const BandMapRequest&)>;

// Vertices a mosaic polygon can hold, its closing copy included.
inline constexpr int kMosaicVertices = 60;

struct TessmarkState {
    // Roles: the next document's role, and whether each role is open.
    bool pendingCorrected = false;
    bool pendingUncorrected = false;
    bool correctedOpen = false;
    bool uncorrectedOpen = false;
    std::string correctedPath;
    std::string uncorrectedPath;
    // Every image the program has open, whatever its role.
    std::vector<std::string> openImages;
    MasterImageInfo masterImageInfo;
    bool gcpSessionOpen = false;  // GCPs can be collected and loaded

    // Main window size bounds the image, child window size the overview.
    int mainViewWidth = kDefaultViewSize;
    int mainViewHeight = kDefaultViewSize;
    int childViewWidth = kDefaultViewSize;
    int childViewHeight = kDefaultViewSize;

    // GCPs: the accepted ones in order of acceptance, the one being picked, and the
    // id of the most recently numbered record.
    std::vector<CGcpData> gcpList;
    std::optional<CGcpData> currentGcp;
    int nextGcpId = 0;
    bool referencePicked = false;
    bool uncorrectedPicked = false;
    bool pairPicked = false;
    bool gcpPredicted = false;
    // The list changed since it was last saved to or loaded from a ".gcp" file.
    bool gcpsUnsaved = false;

    // The fit: order chosen, whether coefficients of that order stand for the list,
    // the last table and the four coefficient arrays (term order 1, x, y or
    // 1, x, x², y, xy, y²).
    bool firstOrder = true;
    bool fitReady = false;
    std::vector<GcpTableRow> gcpTable;
    Coefficients inverseCoefX{}, inverseCoefY{};  // reference to uncorrected column, line
    Coefficients forwardCoefX{}, forwardCoefY{};  // uncorrected to reference column, line
    // Shows the RMS text in the GCP information dialog while its window exists.
    std::function<void(const std::string&)> showRms;

    // The mosaic polygon: vertices in master (column, line) and uncorrected
    // coordinates, the index of the last one (-1: none), whether vertices are being
    // added and whether the polygon is closed or loaded.
    std::array<platform::CPoint, kMosaicVertices> mosaicMasterPts{};
    std::array<platform::CPoint, kMosaicVertices> mosaicUncorrPts{};
    int mosaicLast = 0;
    bool mosaicEditing = false;
    bool mosaicDefined = false;

    // Answers registration's band question (the program's band-map dialog); without
    // one the question counts as cancelled.
    BandMapAsker askBandMap;

    // Where the fixed-name files ("rectfile.pct", "file.pct") live; empty: the
    // current folder.
    std::string workingFolder;

    // Display look-up tables, applied to the documents that have one mounted.
    std::array<std::uint8_t, 256> lutRed{}, lutGreen{}, lutBlue{};

    // Upper-left map coordinates of the GeoTIFF with a georeference read most recently.
    double tiffOriginX = 0.0;
    double tiffOriginY = 0.0;
};

// The record being picked: a new one numbered after the most recent.
CGcpData& NewCurrentGcp(TessmarkState& state);
// Drops the record being picked (its number is given again).
void DropCurrentGcp(TessmarkState& state);
// Empties the list and restarts the numbering; nothing is fitted any more and the
// RMS shown goes with the list.
void RestartGcpCollection(TessmarkState& state);
// GCPs would be lost if the list were dropped now: it holds GCPs never saved.
bool GcpsAtRisk(const TessmarkState& state);
// Appends the record being picked and starts the next one; the first GCP of an empty
// list is number 1. False when nothing is being picked.
bool AcceptCurrentGcp(TessmarkState& state);
// GCPs that take part in the inverse fit.
int NonCheckGcpCount(const TessmarkState& state);

}  // namespace tessmark
