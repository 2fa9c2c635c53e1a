#pragma once
// Where the window's tiles come from: a product imagery file interleaved by line, the
// four band files of a band-sequential product, or a TIFF of any organisation. Each
// check of sizes against the files happens when the source is opened, before any
// output exists.
#include "tools/alignor/core/InputImage.h"
#include "tools/alignor/core/TileWindow.h"

#include <cstdint>
#include <memory>
#include <string>

namespace alignor {

// Samples the engines read into their windows.
template <class T>
struct OpenedSource {
    std::unique_ptr<BlockSource<T>> source;
    InputImage image;     // the layout the source reads
    std::string message;  // why it could not be opened
    std::string detail;   // the file's path and problem, where the message tells neither
};

// The product layout and files as the engines read them: a descriptor that describes
// a readable image, files as long as it says, and for a band-sequential product the
// four band files "IMAGERY2.T-3" to "IMAGERY5.T-3" beside the input.
template <class T>
OpenedSource<T> OpenProductSource(const InputImage& input);

// The TIFF's unsigned 8-bit or 16-bit samples (T unsigned 8-bit or 16-bit) or its
// 32-bit real samples (T float), with its layout as the file has it now.
template <class T>
OpenedSource<T> OpenTiffSource(const InputImage& input);

// The paths of the four band files of a band-sequential product, or the message
// naming the first one missing.
struct BandFiles {
    std::string paths[4];
    std::string message;
};
BandFiles FindBandFiles(const std::string& inputPath);

}  // namespace alignor
