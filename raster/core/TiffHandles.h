#pragma once
// Owners for libtiff and libgeotiff handles, and the one place where the two
// libraries' own messages go: they are kept for the caller to read, never printed.
#include <memory>
#include <stdexcept>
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
// A JPEG-compressed YCbCr file opened for reading by OpenTiff has its samples handed
// over as red, green and blue, whole samples as in any RGB file.
bool ReadsYCbCrAsRgb(TIFF* tif);
// GTIFNew whose messages go to our handler; null on failure.
GtifPtr NewGtif(TIFF* tif);
// GTIFNew; when the file's GeoKey directory cannot be read (a key count or an index
// beyond its tables), a key set without any key instead, so that the image itself
// can still be read, as GDAL reads it. `dropped` then says why the keys were left
// out, else it is emptied. Null only when no key set can be made at all.
GtifPtr NewGtifOrNoKeys(TIFF* tif, std::string& dropped);

// The projection library that libgeotiff uses to normalise a definition reports into
// our handler as well; call before GTIFGetDefn or GTIFPrintDefnEx.
void RouteProjMessages(GTIF* gtif);

// The last error or warning text the libraries reported on this thread (libtiff's
// verdict on a header that is no TIFF header in words a user reads: "it is not a TIFF
// file"), and a count of the errors (warnings not counted), so callers can tell
// whether an operation produced any.
std::string LastTiffMessage();
unsigned TiffErrorCount();
// Warnings reported on this thread, counted apart: a decoder that warns has met
// damaged data it went on through.
unsigned TiffWarningCount();
// Keeps a warning of the suite's own as the last message (not counted as an error).
void NoteTiffWarning(const std::string& text);
// What the libraries told on this thread until now; TakeBack forgets all they told
// since: a read tried one way and then again another tells only what the second told.
class CTiffMessageMark {
public:
    CTiffMessageMark();
    void TakeBack() const;

private:
    std::string m_last;
    unsigned m_errors = 0, m_warnings = 0;
};

// Each detail below names the file the user chose where `path` is the hidden
// temporary file of a CSafeOutput.
// The detail of a message about a file: "path: reason", the reason being what the
// libraries reported since the error count was `errorsBefore` (the path they may put
// in front of it not repeated), else `otherwise`.
std::string TiffFailureDetail(const std::string& path, unsigned errorsBefore, const std::string& otherwise);
// That reason alone, "" when the libraries reported no error since `errorsBefore`.
std::string TiffFailureReason(const std::string& path, unsigned errorsBefore);
// The detail of a message about a TIFF that could not be opened for reading: why the
// path is no file that can be read (missing, a folder, a pipe), else what the
// libraries reported since `errorsBefore`, else that it is not a TIFF file.
std::string TiffOpenFailureDetail(const std::string& path, unsigned errorsBefore);
// That reason alone, for a detail that names the file already.
std::string TiffOpenFailureReason(const std::string& path, unsigned errorsBefore);
// The detail of a message about a file that could not be written: its path, that
// writing it failed, and why: the system's reason for `error` (an errno value) when
// there is one, else what the libraries reported since `errorsBefore`.
std::string WriteFailureDetail(const std::string& path, int error, unsigned errorsBefore);
// The same with the reason in words ("Permission denied").
std::string WriteFailureDetail(const std::string& path, const std::string& reason);
// That reason alone, as the first form finds it, for a writer that tells it later.
std::string WriteFailureReason(const std::string& path, int error, unsigned errorsBefore);
// The detail of a message about a file that could not be read: its path, that reading
// it failed, and the system's reason for `error`.
std::string ReadFailureDetail(const std::string& path, int error);
// The same with the reason in words: a message whose text speaks of writing (an old
// "Unable to Write to Disk") still says that the source failed, and why.
std::string ReadFailureDetail(const std::string& path, const std::string& reason);
// The same for a file that could not be opened for reading: why the path is no file
// that can be read (missing, a folder, a pipe), else the system's reason for `error`.
std::string OpenFailureDetail(const std::string& path, int error = 0);
// Why reading failed: what the libraries reported since `errorsBefore` (a strip that
// does not decode), else the system's reason for `error`, else that the data could not
// be read.
std::string ReadFailureReason(const std::string& path, int error, unsigned errorsBefore);

// A run that cannot go on, thrown with its message's detail (the file, what failed and
// why); the run's guard shows it under the run's own message.
class RunFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Inside a catch block: the detail of the exception being handled: a RunFailure's own,
// "not enough memory" for an allocation that failed, else what the exception says.
std::string CaughtFailureDetail();

// Writes the keys of a file open for writing and flushes its directory; false when
// either fails. Leaves both handles open.
bool FlushGeoTiff(TIFF* tif, GTIF* gtif);

}  // namespace raster
