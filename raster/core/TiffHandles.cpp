/*
 * Routes libtiff, libgeotiff and PROJ messages into per-thread state, and builds handles and
 * user-facing failure texts from that state. Every open first installs the process-wide handlers,
 * which keep the last message and count errors and warnings for the calling thread. Callers take
 * TiffErrorCount before an operation and pass it back as errorsBefore. A changed count means the
 * last message belongs to that operation, and the failure helpers then strip the path the library
 * put in front of it. When a key directory cannot be parsed, a key set is rebuilt with tag access
 * that hides that directory.
 */
#include "TiffHandles.h"

#include "raster/core/LiveTemporaries.h"
#include "raster/core/RegularFile.h"

#include <geo_normalize.h>
#include <geo_tiffp.h>
#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace raster {
namespace {

// Kept per thread because the handlers are process-wide, yet each thread reads only what its own
// calls produced.
thread_local std::string t_lastMessage;
thread_local unsigned t_errorCount = 0;
thread_local unsigned t_warningCount = 0;

// libtiff's verdicts on a header it cannot take, in this suite's words: the numbers it
// found ("bad magic number 25960 (0x6568)") tell a user nothing.
const char* HeaderVerdict(const char* fmt) {
    // A prefix match covers every "Not a TIFF ..." format, whatever numbers follow it; the
    // header-read text is compared whole.
    if (std::strncmp(fmt, "Not a TIFF", 10) == 0) return "it is not a TIFF file";
    if (std::strcmp(fmt, "Cannot read TIFF header") == 0)
        return "it is not a TIFF file: it is too short for a TIFF header";
    return nullptr;
}

// The libraries name a file by the path they opened, a hidden temporary file's too.
void keep(const char* module, const char* fmt, va_list ap) {
    char text[1024];
    if (const char* verdict = HeaderVerdict(fmt ? fmt : ""))
        std::snprintf(text, sizeof text, "%s", verdict);
    else
        std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);
    // The module goes in front only when it is non-empty, giving "module: text".
    t_lastMessage = WithChosenPaths(module && *module ? std::string(module) + ": " + text : std::string(text));
}

void onTiffError(const char* module, const char* fmt, va_list ap) {
    ++t_errorCount;
    keep(module, fmt, ap);
}

void onTiffWarning(const char* module, const char* fmt, va_list ap) {
    ++t_warningCount;
    keep(module, fmt, ap);
}

void onGtifMessage(GTIF*, int level, const char* fmt, ...) {
    // Only error-level GeoTIFF messages are counted; the others replace the last message without
    // touching either count.
    if (level == LIBGEOTIFF_ERROR) ++t_errorCount;
    va_list ap;
    va_start(ap, fmt);
    keep("GeoTIFF", fmt, ap);
    va_end(ap);
}

void onProjMessage(void*, int, const char* text) { t_lastMessage = std::string("PROJ: ") + (text ? text : ""); }

// proj_log_func, looked up in the projection library libgeotiff brought in, so the
// suite does not link that library itself.
using ProjLogFunc = void (*)(void* context, void* user, void (*log)(void*, int, const char*));

ProjLogFunc projLogFunc() {
    // Looked up once; it is null when no loaded library exports the symbol, and PROJ messages are
    // then not routed.
    static const ProjLogFunc f = reinterpret_cast<ProjLogFunc>(::dlsym(RTLD_DEFAULT, "proj_log_func"));
    return f;
}

// libtiff's tag access for libgeotiff, the key directory left out: the keys of a
// directory that cannot be read are not read at all.
TIFFMethod& defaultMethods() {
    // Filled once with libgeotiff's default libtiff access; NewGtifOrNoKeys copies it and swaps
    // only the getter.
    static TIFFMethod methods = [] {
        TIFFMethod m{};
        _GTIFSetDefaultTIFF(&m);
        return m;
    }();
    return methods;
}

int getWithoutKeys(tiff_t* tif, pinfo_t tag, int* count, void* value) {
    // Reporting the tag as absent lets libgeotiff build a key set with no keys instead of failing.
    if (tag == GTIFF_GEOKEYDIRECTORY) return 0;
    return defaultMethods().get(tif, tag, count, value);
}

// Why a key directory was refused when libgeotiff said nothing: a key count beyond
// what the directory holds, as far as it can be told.
std::string KeyDirectoryProblem(TIFF* tif) {
    std::uint16_t count = 0;
    std::uint16_t* entries = nullptr;
    // The directory starts with four shorts, the fourth being the key count, and each key takes
    // four more. With 12 entries and entries[3] = 5, this reads "claims 5 keys but holds 2".
    if (TIFFGetField(tif, TIFFTAG_GEOKEYDIRECTORY, &count, &entries) && entries && count >= 4 &&
        entries[3] > (count - 4) / 4)
        return "its GeoKey directory claims " + std::to_string(entries[3]) + " keys but holds " +
               std::to_string((count - 4) / 4);
    return "its GeoKey directory cannot be read";
}

// A library's message with the file's path (or the chosen file's) left off its front.
std::string WithoutPath(const std::string& said, const std::string& path) {
    std::string text = said;
    const std::string chosen = ChosenPath(path);
    // The loop drops a path repeated at the front, so "a.tif: a.tif: bad strip" becomes "bad
    // strip". The spaced form is tried first so that its space goes with it.
    for (const std::string& prefix : {path + ": ", path + ":", chosen + ": ", chosen + ":"})
        while (!prefix.empty() && text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

}  // namespace

void TiffCloser::operator()(TIFF* tif) const {
    if (tif) XTIFFClose(tif);
}

void GtifFreer::operator()(GTIF* gtif) const {
    if (gtif) GTIFFree(gtif);
}

void InstallTiffMessageHandlers() {
    static std::once_flag once;
    // call_once keeps concurrent first opens from racing; clearing the extended handlers leaves
    // these two as the only receivers.
    std::call_once(once, [] {
        TIFFSetErrorHandler(onTiffError);
        TIFFSetWarningHandler(onTiffWarning);
        TIFFSetErrorHandlerExt(nullptr);
        TIFFSetWarningHandlerExt(nullptr);
    });
}

namespace {

bool IsJpegYCbCr(TIFF* tif) {
    std::uint16_t compression = 0, photometric = 0;
    return TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression) && compression == COMPRESSION_JPEG &&
           TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_YCBCR;
}

// libtiff's JPEG codec turns YCbCr (subsampled or not) into RGB as it decodes.
TiffPtr AskRgb(TiffPtr tif) {
    // Set right after opening, before any data is read.
    if (tif && IsJpegYCbCr(tif.get())) TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    return tif;
}

}  // namespace

bool ReadsYCbCrAsRgb(TIFF* tif) {
    int mode = 0;
    // True only when the mode was actually set.
    return tif && IsJpegYCbCr(tif) && TIFFGetField(tif, TIFFTAG_JPEGCOLORMODE, &mode) && mode == JPEGCOLORMODE_RGB;
}

TiffPtr OpenTiff(const std::string& path, const char* mode) {
    InstallTiffMessageHandlers();
    std::string m = mode ? mode : "r";
    const bool reading = m.find('r') != std::string::npos;
    if (!reading) return TiffPtr(XTIFFOpen(path.c_str(), m.c_str()));
    // 'm' turns off libtiff's memory mapping for every reading mode.
    if (m.find('m') == std::string::npos) m += 'm';
    if (m.find('+') != std::string::npos)  // updated in place: a writable descriptor
        return IsRegularFile(path) ? TiffPtr(XTIFFOpen(path.c_str(), m.c_str())) : nullptr;
    // Opened without waiting, so that a file swapped for a pipe after a check cannot
    // block; libtiff closes the descriptor with the file.
    const int fd = OpenRegularForReading(path);
    // A failed descriptor returns null before libtiff is involved, so no library message is
    // recorded.
    if (fd < 0) return nullptr;
    TIFF* tif = XTIFFFdOpen(fd, path.c_str(), m.c_str());
    // The descriptor passes to libtiff only on success; when the open fails it is still ours to
    // close.
    if (!tif) ::close(fd);
    return AskRgb(TiffPtr(tif));
}

GtifPtr NewGtif(TIFF* tif) {
    InstallTiffMessageHandlers();
    if (!tif) return nullptr;
    return GtifPtr(GTIFNewEx(tif, onGtifMessage, nullptr));
}

GtifPtr NewGtifOrNoKeys(TIFF* tif, std::string& dropped) {
    dropped.clear();
    if (!tif) return nullptr;
    // Taken before the first attempt, so that only that attempt's errors can explain a fallback.
    const unsigned errors = TiffErrorCount();
    if (GtifPtr gtif = NewGtif(tif)) return gtif;
    const std::string said = TiffErrorCount() != errors ? WithoutPath(LastTiffMessage(), TIFFFileName(tif)) : "";
    TIFFMethod methods = defaultMethods();
    methods.get = getWithoutKeys;
    // Same handlers and same file as before; only the getter differs, which hides the GeoKey
    // directory.
    GtifPtr bare(GTIFNewWithMethodsEx(tif, &methods, onGtifMessage, nullptr));
    // When even the bare set fails, dropped stays empty and null is returned.
    if (bare) dropped = said.empty() ? KeyDirectoryProblem(tif) : said;
    // A sentence of its own is made of it by the caller.
    while (!dropped.empty() && (dropped.back() == '.' || dropped.back() == ' ')) dropped.pop_back();
    return bare;
}

void RouteProjMessages(GTIF* gtif) {
    if (!gtif || !projLogFunc()) return;
    if (void* context = GTIFGetPROJContext(gtif, 1, nullptr)) projLogFunc()(context, nullptr, onProjMessage);
}

std::string LastTiffMessage() { return t_lastMessage; }

unsigned TiffErrorCount() { return t_errorCount; }

unsigned TiffWarningCount() { return t_warningCount; }

void NoteTiffWarning(const std::string& text) { t_lastMessage = "GeoTIFF: " + text; }

CTiffMessageMark::CTiffMessageMark() : m_last(t_lastMessage), m_errors(t_errorCount), m_warnings(t_warningCount) {}

// Restores all three together, so a count taken before the first try matches again after it.
void CTiffMessageMark::TakeBack() const {
    t_lastMessage = m_last;
    t_errorCount = m_errors;
    t_warningCount = m_warnings;
}

std::string TiffFailureDetail(const std::string& path, unsigned errorsBefore, const std::string& otherwise) {
    const std::string said = TiffFailureReason(path, errorsBefore);
    return ChosenPath(path) + ": " + (said.empty() ? otherwise : said);
}

std::string TiffOpenFailureDetail(const std::string& path, unsigned errorsBefore) {
    if (const std::string problem = FileProblem(path); !problem.empty()) return path + ": " + problem;
    return TiffFailureDetail(path, errorsBefore, "it is not a TIFF file");
}

std::string TiffOpenFailureReason(const std::string& path, unsigned errorsBefore) {
    if (std::string problem = FileProblem(path); !problem.empty()) return problem;
    const std::string said = TiffFailureReason(path, errorsBefore);
    return said.empty() ? "it is not a TIFF file" : said;
}

std::string TiffFailureReason(const std::string& path, unsigned errorsBefore) {
    // Only a changed error count makes the last message this operation's; a warning alone yields
    // "".
    return TiffErrorCount() != errorsBefore ? WithoutPath(LastTiffMessage(), path) : "";
}

std::string WriteFailureDetail(const std::string& path, int error, unsigned errorsBefore) {
    return WriteFailureDetail(path, WriteFailureReason(path, error, errorsBefore));
}

std::string WriteFailureReason(const std::string& path, int error, unsigned errorsBefore) {
    std::string why = error != 0 ? std::strerror(error) : std::string();
    if (why.empty() && TiffErrorCount() != errorsBefore) why = WithoutPath(LastTiffMessage(), path);
    return why.empty() ? "the data could not be stored" : why;
}

std::string WriteFailureDetail(const std::string& path, const std::string& reason) {
    return ChosenPath(path) + ": writing failed: " + reason;
}

std::string ReadFailureDetail(const std::string& path, int error) {
    return ReadFailureDetail(path, error != 0 ? std::strerror(error) : "the data could not be read");
}

std::string ReadFailureDetail(const std::string& path, const std::string& reason) {
    return ChosenPath(path) + ": reading failed: " + reason;
}

std::string OpenFailureDetail(const std::string& path, int error) {
    return ReadFailureDetail(path, OpenFailureReason(path, error));
}

std::string ReadFailureReason(const std::string& path, int error, unsigned errorsBefore) {
    if (std::string said = TiffFailureReason(path, errorsBefore); !said.empty()) return said;
    // Library text is preferred over errno here, the reverse of WriteFailureReason.
    return error != 0 ? std::strerror(error) : "the data could not be read";
}

std::string CaughtFailureDetail() {
    try {
        // Rethrows the active exception in order to inspect it, so this must run inside a catch
        // block; with no exception active, throw; calls std::terminate.
        throw;
    } catch (const RunFailure& failure) {
        // RunFailure is caught before std::exception because it derives from it through
        // runtime_error.
        return failure.what();
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    } catch (const std::length_error&) {
        // length_error comes from a string or container asked to grow past its maximum size, and
        // is reported like a failed allocation.
        return "not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unexpected fault";
    }
}

bool FlushGeoTiff(TIFF* tif, GTIF* gtif) {
    bool ok = true;
    // Keys are written first so that the flush stores them; the flush is still attempted when
    // writing the keys failed.
    if (gtif && !GTIFWriteKeys(gtif)) ok = false;
    if (tif && !TIFFFlush(tif)) ok = false;
    return ok;
}

}  // namespace raster
