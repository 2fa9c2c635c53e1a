#pragma once
// Owners for libtiff and libgeotiff handles, and the one place where the two
// libraries' own messages go: they are kept for the caller to read, never printed.
#include <memory>
#include <string>

typedef struct tiff TIFF;
typedef struct gtiff GTIF;

namespace raster {

struct TiffCloser {
    void operator()(TIFF* tif) const;
};
struct GtifFreer {
    void operator()(GTIF* gtif) const;
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;
using GtifPtr = std::unique_ptr<GTIF, GtifFreer>;

// Installs the message handlers (once; every open below does it too).
void InstallTiffMessageHandlers();

// XTIFFOpen with the GeoTIFF tags known; null when the file cannot be opened. Files
// opened for reading are read, never memory-mapped: reads go straight into the
// caller's buffers, and a file cut short by someone else cannot fault the program.
TiffPtr OpenTiff(const std::string& path, const char* mode);
// GTIFNew whose messages go to our handler; null on failure.
GtifPtr NewGtif(TIFF* tif);

// The projection library that libgeotiff uses to normalise a definition reports into
// our handler as well; call before GTIFGetDefn or GTIFPrintDefnEx.
void RouteProjMessages(GTIF* gtif);

// The last error or warning text the libraries reported on this thread, and a count
// of the errors (warnings not counted), so callers can tell whether an operation
// produced any.
std::string LastTiffMessage();
unsigned TiffErrorCount();
// Keeps a warning of the suite's own as the last message (not counted as an error).
void NoteTiffWarning(const std::string& text);

// Writes the keys of a file open for writing and flushes its directory; false when
// either fails. Leaves both handles open.
bool FlushGeoTiff(TIFF* tif, GTIF* gtif);

}  // namespace raster
