#pragma once
// The mosaic polygon file (".mos") of the rectification program: a vertex count n,
// then n + 1 lines of four numbers, the last repeating the first vertex: image pixel,
// image line, reference pixel, reference line. Lines may end in CRLF as the
// rectification program writes them.
#include <string>
#include <string_view>
#include <vector>

namespace alignor {

struct MosaicVertex {
    double pixel = 0.0, line = 0.0;        // input image
    double refPixel = 0.0, refLine = 0.0;  // reference image
    bool operator==(const MosaicVertex&) const = default;
};

struct MosaicRead {
    bool opened = false;                 // the file could be read
    std::vector<MosaicVertex> vertices;  // all n + 1 lines; empty when refused
    int badLine = 0;                     // 1-based line at fault
    std::string message;                 // why it was refused
    std::string detail;                  // for a file that could not be read: its path and why

    bool ok() const { return !vertices.empty(); }
};

// At least three vertices; a line that is not four numbers, or fewer lines than the
// count promises, refuses the file. Lines after the last vertex are not read.
MosaicRead ParseMosaic(std::string_view text, const std::string& name);
MosaicRead ReadMosaicFile(const std::string& path);

}  // namespace alignor
