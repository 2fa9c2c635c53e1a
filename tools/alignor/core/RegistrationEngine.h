#pragma once
// The registration engines: walk the output grid, map every output pixel centre back
// into the input with the inverse model, resample it and write a GeoTIFF row by row.
//
//   engine        input                        window / output samples     clip   keys
//   ToProjection  product imagery (.T-3)       8-bit                       no     projection
//   Float         32-bit real TIFF             32-bit real                 yes    projection or pixel
//   Reference     8/16-bit TIFF or product     16-bit / the input's bits   yes    copied or pixel
//
// An engine checks everything it can before the output exists, writes through a
// temporary file that replaces the output only after a checked close, reports its
// rows through the progress interface and returns; it never ends the process.
#include "platform/core/Geometry.h"
#include "platform/core/Progress.h"
#include "tools/alignor/core/InputImage.h"
#include "tools/alignor/core/PolyModel.h"
#include "tools/alignor/core/Projection.h"
#include "tools/alignor/core/WindowPlan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace alignor {

enum class EngineKind { ToProjection, Float, Reference };
enum class KeyChoice { Projection, Copied, Pixel };

// The engine a Perform runs: onto the projection without a reference image, else by
// the input's bits.
EngineKind ChooseEngine(bool hasReference, int bits);
// Projection keys onto a projection; with a reference, the Float engine writes them
// when the reference has a model type and the Reference engine copies the reference's
// keys when the grid is map-oriented; otherwise the pixel keys.
KeyChoice ChooseKeys(EngineKind engine, const ReferenceGeo* reference, bool mapOriented);

struct RegistrationJob {
    EngineKind engine = EngineKind::ToProjection;
    KeyChoice keys = KeyChoice::Projection;
    InputImage input;
    OutputGrid grid;
    int method = 1;  // Resampling
    PolyModel inverse;
    ProjectionParams projection;
    std::vector<platform::PointD> clip;  // output units; empty: no clip
    std::string referencePath;           // keys to copy
    std::string outputPath;
    std::uint64_t windowLimit = 0;       // bytes the registration may hold; 0: raster::BlockBudget()
};

struct EngineResult {
    bool ok = false;
    std::string message;  // what to show when it failed
    std::string detail;   // the file and the reason, where the message names neither
};

EngineResult Register(const RegistrationJob& job, platform::IProgress& progress);

// The pixel keys of an output without georeference: model type 32767, raster type 1
// and the citation "PIXEL" and eleven blanks.
constexpr const char* kPixelCitation = "PIXEL           ";

}  // namespace alignor
