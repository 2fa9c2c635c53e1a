#pragma once
// Row-by-row JPEG decoding of a named file on libjpeg-turbo, behind a properties record
// that the callers fill: initialise, read the parameters, read one region of interest
// at a time into their buffer as grey or red-green-blue samples, release. Result codes
// and texts are ours; nothing here prints or ends the process: libjpeg's errors and its
// warnings about lost data come back as results with the library's message kept.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum JpegResult : int {
    JPEG_OK = 0,
    JPEG_ROI_OK = 2,  // the region's samples are in the output buffer
    JPEG_NOT_READY = -1,
    JPEG_INVALID_PARAM = -2,
    JPEG_CANNOT_OPEN = -3,
    JPEG_INVALID_FILE = -4,
    JPEG_BAD_DATA = -5,
    JPEG_UNSUPPORTED_COLOR = -6,
    JPEG_BUFFER_TOO_SMALL = -7,
};

// What a read does: the picture's parameters, or the samples of the region of interest.
enum class JpegIo : int { ReadParams = 0, ReadRoi = 6 };

// Output colour orders.
enum JpegColor : int { JPEG_COLOR_RGB = 1, JPEG_COLOR_GRAY = 4 };

struct JpegRoi {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
};

class CJpegReader {
public:
    CJpegReader();
    ~CJpegReader();
    CJpegReader(const CJpegReader&) = delete;
    CJpegReader& operator=(const CJpegReader&) = delete;

    // Set before the first read.
    std::string jpgFile;
    // Filled by the parameter read; channels is the number of components (4 for CMYK).
    int jpgWidth = 0;
    int jpgHeight = 0;
    int jpgChannels = 0;
    // Where and how a region read delivers its samples. Rows are dibWidth x dibChannels
    // bytes followed by dibPadBytes; dibSize is the capacity of dibBytes.
    std::uint8_t* dibBytes = nullptr;
    std::size_t dibSize = 0;
    int dibWidth = 0;
    int dibHeight = 0;
    int dibPadBytes = 0;
    int dibChannels = 3;
    int dibColor = JPEG_COLOR_RGB;
    JpegRoi roi;

    int Init();
    int Read(JpegIo io);
    // Closes the file and forgets the picture; Init makes the record usable again.
    int Free();
    // A text for a result code; for the last failure it carries the library's message.
    std::string ErrorText(int code) const;

private:
    struct Decoder;
    int OpenDecoder();
    int ReadParams();
    int ReadRoi();
    int CheckOutput() const;
    int StartAt(int top);
    int Fail(int code);

    std::unique_ptr<Decoder> m_decoder;
    bool m_ready = false;
    int m_lastResult = JPEG_OK;
    std::string m_lastMessage;
};

namespace raster {

// The detail of a message about a JPEG file that the reader failed on with `code`:
// its path, that reading it failed, and why (the file cannot be opened, or what the
// decoder said).
std::string JpegFailureDetail(const CJpegReader& jpeg, int code);

}  // namespace raster
