/*
 * Implements CJpegReader on libjpeg, reading one file forward a scanline at a time. Init marks the
 * record ready. Read then dispatches either to ReadParams, which opens a Decoder, reads the header
 * and fills the picture size, or to ReadRoi, which checks the output fields, reuses or reopens the
 * decoder, skips to the region's top and copies its rows. Every libjpeg call runs inside guarded,
 * where the library's errors jump back as a false result. Fail records the code, and ErrorText
 * adds the kept library message only for that last result.
 */
#include "JpegReader.h"

#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg's default error handler prints and ends the process. Ours keeps the text and
// jumps back to the call that was guarded; so do warnings that mean samples were lost.
struct ErrorManager {
    // pub stays the first member because onJpegError casts the library's pointer to pub back to
    // the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats the library's text into message, then jumps back to guarded's setjmp, so the library
// call that failed never returns.
extern "C" void onJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Negative levels are warnings; only premature end of data and an unexpected marker (both mean
// lost samples) become errors, and every other message is dropped.
extern "C" void onJpegMessage(j_common_ptr cinfo, int level) {
    int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) onJpegError(cinfo);
}

// Does nothing, so the library never prints.
extern "C" void onJpegOutput(j_common_ptr) {}

// Runs libjpeg calls; false when the library reported an error. The callable must hold
// no object with a destructor, since a jump leaves its frame.
template <class F>
bool guarded(ErrorManager& err, F&& calls) {
    // setjmp returns 0 when first called and nonzero when onJpegError jumps here.
    if (setjmp(err.jump)) return false;
    calls();
    return true;
}

// Far more than any coder packs into a byte (about 256 pixels for a blank grey block).
constexpr std::uint64_t kMaxPixelsPerByte = 4096;

// 0 marks an unsupported output colour, which CheckOutput refuses.
int channelsOf(int color) {
    return color == JPEG_COLOR_GRAY ? 1 : color == JPEG_COLOR_RGB ? 3 : 0;
}

}  // namespace

// Owns the libjpeg state and the open file. path is the file it was opened for, which StartAt
// compares, and row holds one full-width output scanline.
struct CJpegReader::Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    std::FILE* file = nullptr;
    bool created = false;
    bool started = false;
    std::string path;
    std::vector<JSAMPLE> row;

    // Destroys the decompressor only if it was created, and does so before closing the file it
    // reads from.
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
        if (file) std::fclose(file);
    }
};

CJpegReader::CJpegReader() = default;
CJpegReader::~CJpegReader() = default;

int CJpegReader::Init() {
    m_decoder.reset();
    jpgWidth = jpgHeight = jpgChannels = 0;
    m_ready = true;
    m_lastResult = JPEG_OK;
    m_lastMessage.clear();
    return JPEG_OK;
}

int CJpegReader::Free() {
    m_decoder.reset();
    m_ready = false;
    return JPEG_OK;
}

int CJpegReader::Read(JpegIo io) {
    if (!m_ready) return Fail(JPEG_NOT_READY);
    m_lastMessage.clear();
    if (io == JpegIo::ReadParams) return ReadParams();
    if (io == JpegIo::ReadRoi) return ReadRoi();
    return Fail(JPEG_INVALID_PARAM);
}

int CJpegReader::Fail(int code) {
    m_lastResult = code;
    // These two codes leave libjpeg's state unusable, so the decoder is dropped and the next read
    // reopens the file; other failures keep it.
    if (code == JPEG_INVALID_FILE || code == JPEG_BAD_DATA) m_decoder.reset();
    return code;
}

int CJpegReader::OpenDecoder() {
    m_decoder = std::make_unique<Decoder>();
    Decoder& d = *m_decoder;
    d.path = jpgFile;
    // Only regular files are opened. The handlers are installed before jpeg_create_decompress, so
    // creation errors are caught too.
    d.file = raster::IsRegularFile(jpgFile) ? std::fopen(jpgFile.c_str(), "rb") : nullptr;
    if (!d.file) return Fail(JPEG_CANNOT_OPEN);
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = onJpegError;
    d.err.pub.emit_message = onJpegMessage;
    d.err.pub.output_message = onJpegOutput;
    int header = JPEG_HEADER_OK;
    // The lambda captures only references, which keeps guarded's rule that no destructor may be
    // skipped by the jump.
    bool ok = guarded(d.err, [&d, &header] {
        jpeg_create_decompress(&d.cinfo);
        d.created = true;
        jpeg_stdio_src(&d.cinfo, d.file);
        header = jpeg_read_header(&d.cinfo, TRUE);
    });
    if (!ok) {
        m_lastMessage = d.err.message;
        return Fail(JPEG_INVALID_FILE);
    }
    if (header != JPEG_HEADER_OK) return Fail(JPEG_INVALID_FILE);
    return JPEG_OK;
}

int CJpegReader::ReadParams() {
    int rc = OpenDecoder();
    if (rc != JPEG_OK) return rc;
    const auto& c = m_decoder->cinfo;
    // Every 8 x 8 block costs at least a few bits: a file far smaller than the picture
    // it declares is no picture, and its rows are never allocated.
    struct stat st {};
    const std::uint64_t pixels = std::uint64_t(c.image_width) * c.image_height;
    // If fstat fails, the check is skipped. Example: 65535 x 65535 gives 4294836225 pixels, and
    // dividing by 4096 gives 1048544, so a file below that many bytes is refused.
    if (::fstat(fileno(m_decoder->file), &st) == 0 && pixels / kMaxPixelsPerByte > std::uint64_t(st.st_size)) {
        m_lastMessage = "a picture of " + std::to_string(c.image_width) + " x " + std::to_string(c.image_height) +
                        " pixels cannot be held in " + std::to_string(st.st_size) + " bytes";
        return Fail(JPEG_INVALID_FILE);
    }
    jpgWidth = static_cast<int>(c.image_width);
    jpgHeight = static_cast<int>(c.image_height);
    // This may be 4 for CMYK; CheckOutput then answers JPEG_UNSUPPORTED_COLOR.
    jpgChannels = c.num_components;
    return m_lastResult = JPEG_OK;
}

int CJpegReader::CheckOutput() const {
    if (roi.left < 0 || roi.top < 0 || roi.right > jpgWidth || roi.bottom > jpgHeight ||
        roi.left >= roi.right || roi.top >= roi.bottom)
        return JPEG_INVALID_PARAM;
    if (dibWidth != roi.right - roi.left || dibHeight != roi.bottom - roi.top || dibPadBytes < 0 ||
        channelsOf(dibColor) == 0 || dibChannels != channelsOf(dibColor))
        return JPEG_INVALID_PARAM;
    if (jpgChannels != 1 && jpgChannels != 3) return JPEG_UNSUPPORTED_COLOR;
    std::size_t stride = static_cast<std::size_t>(dibWidth) * dibChannels + dibPadBytes;
    // Example: a width of 100 with 3 channels and 2 pad bytes gives a stride of 302, so a height
    // of 50 needs 15100 bytes.
    if (!dibBytes || stride * static_cast<std::size_t>(dibHeight) > dibSize) return JPEG_BUFFER_TOO_SMALL;
    return JPEG_OK;
}

// Leaves the decoder started with the requested colour and its next row at or before top.
int CJpegReader::StartAt(int top) {
    J_COLOR_SPACE space = dibColor == JPEG_COLOR_GRAY ? JCS_GRAYSCALE : JCS_RGB;
    // libjpeg only reads forward, so a started decoder past top is reopened. Example: a decoder at
    // scanline 200 with top 100 reopens; with top 300 it continues and skips 100 lines.
    bool reopen = !m_decoder || m_decoder->path != jpgFile ||
                  (m_decoder->started && (m_decoder->cinfo.out_color_space != space ||
                                          static_cast<int>(m_decoder->cinfo.output_scanline) > top));
    if (reopen) {
        int rc = OpenDecoder();
        if (rc != JPEG_OK) return rc;
    }
    Decoder& d = *m_decoder;
    if (d.started) return JPEG_OK;
    d.cinfo.out_color_space = space;
    bool ok = guarded(d.err, [&d] { jpeg_start_decompress(&d.cinfo); });
    if (!ok) {
        m_lastMessage = d.err.message;
        return Fail(JPEG_BAD_DATA);
    }
    d.started = true;
    // Scanlines are always whole-width; the region's columns are cut out later by the memcpy.
    d.row.resize(static_cast<std::size_t>(d.cinfo.output_width) * d.cinfo.output_components);
    return JPEG_OK;
}

int CJpegReader::ReadRoi() {
    int rc = CheckOutput();
    if (rc != JPEG_OK) return Fail(rc);
    rc = StartAt(roi.top);
    if (rc != JPEG_OK) return rc;
    Decoder& d = *m_decoder;
    const auto skip = static_cast<JDIMENSION>(roi.top);
    bool ok = guarded(d.err, [&d, skip] {
        // Loops because jpeg_skip_scanlines may skip fewer lines than asked.
        while (d.cinfo.output_scanline < skip)
            jpeg_skip_scanlines(&d.cinfo, skip - d.cinfo.output_scanline);
    });
    const std::size_t stride = static_cast<std::size_t>(dibWidth) * dibChannels + dibPadBytes;
    const std::size_t first = static_cast<std::size_t>(roi.left) * dibChannels;
    const std::size_t bytes = static_cast<std::size_t>(dibWidth) * dibChannels;
    for (int j = 0; ok && j < dibHeight; ++j) {
        JSAMPROW rowPtr = d.row.data();
        ok = guarded(d.err, [&d, &rowPtr] { jpeg_read_scanlines(&d.cinfo, &rowPtr, 1); });
        if (ok) {
            std::uint8_t* out = dibBytes + stride * static_cast<std::size_t>(j);
            std::memcpy(out, d.row.data() + first, bytes);
            // Pad bytes are zeroed so each row's tail is defined.
            std::memset(out + bytes, 0, static_cast<std::size_t>(dibPadBytes));
        }
    }
    // A failed skip leaves ok false, so no rows are copied and its message is reported.
    if (!ok) {
        m_lastMessage = d.err.message;
        return Fail(JPEG_BAD_DATA);
    }
    return m_lastResult = JPEG_ROI_OK;
}

std::string CJpegReader::ErrorText(int code) const {
    std::string text;
    switch (code) {
    case JPEG_OK: text = "No error"; break;
    case JPEG_ROI_OK: text = "Region read"; break;
    case JPEG_NOT_READY: text = "The JPEG properties are not initialised"; break;
    case JPEG_INVALID_PARAM: text = "Invalid JPEG read parameters"; break;
    case JPEG_CANNOT_OPEN: text = "Cannot open the JPEG file"; break;
    case JPEG_INVALID_FILE: text = "Not a valid JPEG file"; break;
    case JPEG_BAD_DATA: text = "Corrupt or truncated JPEG data"; break;
    case JPEG_UNSUPPORTED_COLOR: text = "Unsupported JPEG colour conversion"; break;
    case JPEG_BUFFER_TOO_SMALL: text = "JPEG output buffer too small"; break;
    default: text = "Unknown JPEG error"; break;
    }
    // Only the result that produced the message gets it appended.
    if (code == m_lastResult && !m_lastMessage.empty()) text += ": " + m_lastMessage;
    return text;
}

namespace raster {

std::string JpegFailureDetail(const CJpegReader& jpeg, int code) {
    // An unopened file gets the open-failure detail; any other code gets the read-failure detail
    // with ErrorText's text.
    if (code == JPEG_CANNOT_OPEN) return OpenFailureDetail(jpeg.jpgFile);
    return ReadFailureDetail(jpeg.jpgFile, jpeg.ErrorText(code));
}

}  // namespace raster
