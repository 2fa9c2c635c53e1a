// The ".mrz" loaders: one per sample type over one row reader. A loader reads only the
// image rows it shows (seeking past the rest) and holds one image row at a time.
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/MrzDisplay.h"
#include "raster/core/RegularFile.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kCorrupt = "Error : Corrupt File / Memory Allocation";
const char* const kCannotOpen = "Error in opening file for writing";
const char* const kNotMrz = "ERROR : Opening file for Writing";

// Closes a file descriptor on every path.
class FileHandle {
public:
    // A negative descriptor marks failure; IsOpen and the destructor test for that.
    explicit FileHandle(const std::string& path) : m_fd(raster::OpenRegularForReading(path)) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // A failed fstat reports size 0, which LoadRefusal then treats as a file too short for its
    // header.
    std::uint64_t Size() const {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }

private:
    int m_fd;
};

// pread leaves the file offset alone and the loop absorbs short reads. End of file (0) or an error
// fails the read rather than returning a partial buffer.
bool ReadAt(int fd, unsigned char* buf, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buf + done, length - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct MrzLayout {
    std::uint64_t rows = 0, cols = 0, bands = 0;
    int sampleSize = 1;
    bool bil = true;

    // Bytes of the sample area; the largest count when it does not fit in 64 bits.
    std::uint64_t SampleBytes() const {
        std::uint64_t n = 0;
        if (__builtin_mul_overflow(rows, cols, &n) || __builtin_mul_overflow(n, bands, &n) ||
            __builtin_mul_overflow(n, static_cast<std::uint64_t>(sampleSize), &n) ||
            __builtin_add_overflow(n, static_cast<std::uint64_t>(MRZ_HEADER_LENGTH), &n))
            return UINT64_MAX;
        return n - MRZ_HEADER_LENGTH;
    }
};

// Reads image rows: in BIL files only the lines of the three shown bands, in BIP files
// the whole pixel line. Sample(c, col) then points at channel c's sample of that column.
class MrzRowReader {
public:
    // BIL gets one line buffer per display channel; BIP gets one buffer for the whole pixel line
    // of all bands.
    MrzRowReader(int fd, const MrzLayout& layout, const std::array<int, 3>& bands)
        : m_fd(fd), m_layout(layout), m_bands(bands) {
        const std::size_t line = static_cast<std::size_t>(layout.cols) * layout.sampleSize;
        if (layout.bil)
            for (auto& buf : m_bandLines) buf.resize(line);
        else
            m_pixelLine.resize(line * layout.bands);
    }

    bool ReadRow(std::uint64_t r) {
        const std::uint64_t line = m_layout.cols * m_layout.sampleSize;
        if (!m_layout.bil)
            return ReadAt(m_fd, m_pixelLine.data(), m_pixelLine.size(),
                          MRZ_HEADER_LENGTH + r * line * m_layout.bands);
        for (int c = 0; c < 3; ++c) {
            // Channels showing the same band read it once; a thematic image's three identical
            // bands need one read.
            const int same = FirstChannelOfBand(c);
            if (same != c) continue;  // shares the line of an earlier channel
            const std::uint64_t offset = MRZ_HEADER_LENGTH + (r * m_layout.bands + m_bands[c]) * line;
            if (!ReadAt(m_fd, m_bandLines[c].data(), m_bandLines[c].size(), offset)) return false;
        }
        return true;
    }

    // In BIL, a channel that shares a band reads from the first channel's buffer, matching what
    // ReadRow filled.
    const unsigned char* Sample(int c, std::uint64_t col) const {
        if (m_layout.bil) return m_bandLines[FirstChannelOfBand(c)].data() + col * m_layout.sampleSize;
        return m_pixelLine.data() + (col * m_layout.bands + m_bands[c]) * m_layout.sampleSize;
    }

private:
    int FirstChannelOfBand(int c) const {
        for (int k = 0; k < c; ++k)
            if (m_bands[k] == m_bands[c]) return k;
        return c;
    }

    int m_fd;
    MrzLayout m_layout;
    std::array<int, 3> m_bands;
    std::array<std::vector<unsigned char>, 3> m_bandLines;
    std::vector<unsigned char> m_pixelLine;
};

// Little-endian sample value of a data type.
double SampleValue(const unsigned char* p, int dataType) {
    switch (dataType) {
    case MRZ_TYPE_UINT16: return static_cast<double>(p[0] | (p[1] << 8));
    case MRZ_TYPE_FLOAT32: {
        const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24);
        return static_cast<double>(std::bit_cast<float>(bits));
    }
    default: return static_cast<double>(p[0]);
    }
}

// The integer part of a value, held to the display range (never wrapped).
std::uint8_t ClampByte(double v) {
    // Truncates toward zero. Example: 254.9 gives 254, -3 gives 0, and 300 gives 255.
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v);
}

// Turns the three shown bands' values of a pixel into display bytes.
class DisplayMapper {
public:
    // m_stats[0] is taken as the maximum and m_stats[1] as the minimum. A sensor of "tqm", in any
    // case, switches FloatGrey to the linear stretch.
    DisplayMapper(const CImageInfo& info)
        : m_type(info.m_dataType), m_classes(&info.m_classTable),
          m_grey16(raster::MrzGreyScale::For16(info.m_stats[0], info.m_stats[1], info.m_bitsPerPixel)),
          m_greyReal(raster::MrzGreyScale::ForReal(info.m_stats[0], info.m_stats[1])) {
        m_minimum = info.m_stats[1];
        m_maximum = info.m_stats[0];
        std::string sensor(info.m_sensor);
        std::transform(sensor.begin(), sensor.end(), sensor.begin(), [](unsigned char c) { return std::tolower(c); });
        m_tqm = sensor == "tqm";
        m_minimum32 = static_cast<float>(m_minimum);
        m_maximum32 = static_cast<float>(m_maximum);
    }

    // Float and thematic images map from the first channel only, and 8-bit values pass straight
    // through.
    void Map(const double v[3], std::uint8_t out[3]) const {
        switch (m_type) {
        case MRZ_TYPE_UINT16:
            for (int c = 0; c < 3; ++c) out[c] = m_grey16.Level(v[c]);
            break;
        case MRZ_TYPE_FLOAT32: out[0] = out[1] = out[2] = FloatGrey(v[0]); break;
        case MRZ_TYPE_THEMATIC: ClassColour(static_cast<int>(v[0]), out); break;
        default:
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(v[c]);
        }
    }

private:
    // For "tqm", values in [min, max] stretch to 0 to 255 in float. Example: min 0, max 10, x 2.5
    // gives 63. Values outside are truncated and clamped, and equal min and max give 0.
    std::uint8_t FloatGrey(double x) const {
        const float xf = static_cast<float>(x);
        if (!m_tqm) return m_greyReal.Level(x);
        if (xf >= m_minimum32 && xf <= m_maximum32) {
            if (m_maximum32 <= m_minimum32) return 0;
            return ClampByte(std::trunc(static_cast<double>((xf - m_minimum32) / (m_maximum32 - m_minimum32) * 255.0f)));
        }
        return ClampByte(std::trunc(x));
    }
    // Class 0 is pure red. Other classes are clamped to 1 through MRZ_MAX_CLASSES and looked up at
    // index n - 1, with red in the low byte.
    void ClassColour(int n, std::uint8_t out[3]) const {
        if (n == 0) {
            out[0] = 255, out[1] = 0, out[2] = 0;
            return;
        }
        const auto colour = static_cast<std::uint32_t>(m_classes->m_classColour[std::clamp(n, 1, MRZ_MAX_CLASSES) - 1]);
        out[0] = colour & 0xFF, out[1] = (colour >> 8) & 0xFF, out[2] = (colour >> 16) & 0xFF;
    }

    int m_type;
    const CClassTable* m_classes;
    raster::MrzGreyScale m_grey16, m_greyReal;
    double m_minimum = 0.0, m_maximum = 0.0;
    float m_minimum32 = 0.0f, m_maximum32 = 0.0f;
    bool m_tqm = false;
};

// Hides and destroys the progress window on every way out of a load.
class ProgressSession {
public:
    // A null progress is allowed; every member then does nothing.
    explicit ProgressSession(platform::IProgress* p, int rows) : m_p(p) {
        if (!m_p) return;
        m_p->SetCaption("Progress Monitor");
        m_p->Create();
        m_p->SetStatus("Loading mrz file ....");
        m_p->SetRange(0, rows);
        m_p->SetStep(1);
    }
    ~ProgressSession() {
        if (!m_p) return;
        m_p->Hide();
        m_p->DestroyWindow();
    }
    ProgressSession(const ProgressSession&) = delete;
    ProgressSession& operator=(const ProgressSession&) = delete;
    // Capped because SetPos takes an int.
    void Pos(std::uint64_t pos) {
        if (m_p) m_p->SetPos(static_cast<int>(std::min<std::uint64_t>(pos, 0x7FFFFFFF)));
    }

private:
    platform::IProgress* m_p;
};

// The bands read for the red, green and blue channels; a thematic image shows the
// class numbers of its red band in all three.
std::array<int, 3> ShownBands(const CSkyloomDoc& doc) {
    if (doc.m_image[0].m_dataType == MRZ_TYPE_THEMATIC) return {doc.m_redBand, doc.m_redBand, doc.m_redBand};
    return {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
}

// Negative header counts become 0. Interleave 1 means BIL and any other value BIP, though
// LoadRefusal lets only 0 and 1 through.
MrzLayout LayoutOf(const CImageInfo& info) {
    MrzLayout layout;
    layout.rows = static_cast<std::uint64_t>(std::max(info.m_rows, 0));
    layout.cols = static_cast<std::uint64_t>(std::max(info.m_cols, 0));
    layout.bands = static_cast<std::uint64_t>(std::max(info.m_bands, 0));
    layout.sampleSize = MrzSampleSize(info.m_dataType);
    layout.bil = info.m_interleave == 1;
    return layout;
}

struct Refusal {
    std::string text;    // empty: none
    std::string detail;  // the file and why, where the text names neither
};

// Why the samples of an accepted header cannot be loaded, or nothing.
Refusal LoadRefusal(const CSkyloomDoc& doc, const FileHandle& file, const std::string& path) {
    const CImageInfo& info = doc.m_image[0];
    for (int b : ShownBands(doc))
        if (b < 0 || b >= info.m_bands)
            return {"Channel does not Exist",
                    path + ": band " + std::to_string(std::int64_t(b) + 1) + " was asked for; the file has " +
                        std::to_string(info.m_bands) + (info.m_bands == 1 ? " band" : " bands")};
    if (info.m_interleave != 0 && info.m_interleave != 1)
        return {raster::CFormat("Unsupported mrz interleaving : %d", {info.m_interleave}),
                path + ": its header gives interleaving " + std::to_string(info.m_interleave) +
                    "; only 0 (band-interleaved by pixel) and 1 (band-interleaved by line) are read"};
    if (!file.IsOpen()) return {kCannotOpen};
    // A file shorter than its header promises is refused, never shown half-read.
    const std::uint64_t samples = LayoutOf(info).SampleBytes();
    if (samples == UINT64_MAX || file.Size() < MRZ_HEADER_LENGTH + samples)
        return {kCorrupt, path + ": its header claims " +
                              (samples == UINT64_MAX ? std::string("more samples than a file can hold")
                                                     : std::to_string(samples) + " bytes of samples after its " +
                                                           std::to_string(MRZ_HEADER_LENGTH) + "-byte header") +
                              "; the file holds " + std::to_string(file.Size()) + " bytes"};
    return {};
}

// The descriptor is duplicated so fclose closes only the copy, leaving FileHandle's descriptor
// open for the sample reads.
std::string ReadClassTable(const FileHandle& file, CImageInfo& info) {
    std::string error;
    std::FILE* fp = ::fdopen(::dup(file.fd()), "rb");
    if (!fp) return kCorrupt;
    const std::int64_t offset = static_cast<std::int64_t>(info.m_rows) * info.m_cols + MRZ_CLASS_TABLE_OFFSET;
    const bool read = ReadMrzClassTable(fp, offset, info.m_classTable, error);
    std::fclose(fp);
    return read ? std::string() : error;
}

// The sample depth the read-outs go by: real values are shown with their decimals,
// integers as integers.
std::int32_t DisplayBits(const CImageInfo& info) {
    switch (info.m_dataType) {
    case MRZ_TYPE_FLOAT32: return 32;
    case MRZ_TYPE_UINT16: return info.m_bitsPerPixel > 8 && info.m_bitsPerPixel <= 16 ? info.m_bitsPerPixel : 16;
    default: return 8;
    }
}

// Shows the message with its detail and returns -1, so loaders can write "return Fail(...)".
int Fail(const std::string& message, const std::string& detail = {}) {
    platform::AfxMessageBox(message, platform::MB_OK, detail);
    return -1;
}

}  // namespace

std::int32_t CFileFormats::LoadMrz8(const std::string& path) { return LoadMrzSamples(path, MRZ_TYPE_UINT8); }
std::int32_t CFileFormats::LoadMrz16(const std::string& path) { return LoadMrzSamples(path, MRZ_TYPE_UINT16); }
std::int32_t CFileFormats::LoadMrzFloat(const std::string& path) { return LoadMrzSamples(path, MRZ_TYPE_FLOAT32); }
std::int32_t CFileFormats::LoadMrzThematic(const std::string& path) {
    return LoadMrzSamples(path, MRZ_TYPE_THEMATIC);
}

// The header's data type must match the loader. With an extension other than exactly "mrz", 8-bit
// and float loaders show blank rows and succeed, while the others are refused.
std::int32_t CFileFormats::LoadMrzSamples(const std::string& path, int dataType) {
    if (!m_pDoc || !ReadMRZHeader(path)) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    CImageInfo& info = doc.m_image[0];
    if (info.m_dataType != dataType)
        return Fail(raster::CFormat("Unsupported mrz header : data type %d", {info.m_dataType}));
    FileHandle file(path);
    const bool isMrz = doc.m_strExtension == "mrz";
    const bool quietWithoutMrz = dataType == MRZ_TYPE_UINT8 || dataType == MRZ_TYPE_FLOAT32;
    if (!isMrz && !quietWithoutMrz) return Fail(kNotMrz);
    if (isMrz) {
        // Everything that could refuse the load is settled before the display changes.
        Refusal refusal = LoadRefusal(doc, file, path);
        // The thematic class table is read only after the other checks pass, and its error joins
        // the same refusal.
        if (refusal.text.empty() && dataType == MRZ_TYPE_THEMATIC) refusal.text = ReadClassTable(file, info);
        if (!refusal.text.empty()) return Fail(refusal.text, refusal.detail);
    }
    // Display bits are set before ComputeDisplaySize and the row allocation that follow.
    doc.m_display.bits = DisplayBits(info);
    doc.ComputeDisplaySize();
    if (!AllocDisplayRows(kCorrupt)) return -1;
    if (!isMrz) return 1;  // nothing to read; the rows stay blank
    return ReadMrzDisplayRows(file.fd());
}

std::int32_t CFileFormats::ReadMrzDisplayRows(int fd) {
    CSkyloomDoc& doc = *m_pDoc;
    const CImageInfo& info = doc.m_image[0];
    const std::array<int, 3> bands = ShownBands(doc);
    const MrzLayout layout = LayoutOf(info);
    MrzRowReader reader(fd, layout, bands);
    const DisplayMapper mapper(info);
    // A zero row step would read row 0 forever, so it is raised to 1.
    const std::uint64_t step = std::max<std::uint64_t>(doc.m_display.stepY, 1);
    // Never writes beyond the rows actually allocated.
    const int height = std::min(doc.m_displayHeight, doc.m_ppRgbRows.Count());
    const std::uint64_t width = static_cast<std::uint64_t>(std::max(doc.m_displayWidth, 0));
    ProgressSession progress(m_pProgress.get(), info.m_rows);
    platform::WaitCursor wait;
    // Only the rows shown are visited; the window's position still runs over every
    // row of the image, as far as the last row read.
    for (int v = 0; v < height && std::uint64_t(v) * step < layout.rows; ++v) {
        const std::uint64_t r = std::uint64_t(v) * step;
        if (!reader.ReadRow(r)) return Fail(kCorrupt);
        std::uint8_t* rgb = doc.m_ppRgbRows[v];
        float* values = doc.m_ppFloatRows[v];
        for (std::uint64_t u = 0; u < width; ++u) {
            // The column is clamped to the last column, so a step that overshoots repeats the edge
            // pixel.
            const std::uint64_t col = std::min(u * doc.m_display.stepX, layout.cols - 1);
            const double px[3] = {SampleValue(reader.Sample(0, col), info.m_dataType),
                                  SampleValue(reader.Sample(1, col), info.m_dataType),
                                  SampleValue(reader.Sample(2, col), info.m_dataType)};
            mapper.Map(px, rgb + 3 * u);
            // Raw values are kept as floats beside the display bytes.
            for (int c = 0; c < 3; ++c) values[3 * u + c] = static_cast<float>(px[c]);
        }
        progress.Pos(r + 1);
    }
    // Completes the bar, since rows skipped by the step are never read.
    progress.Pos(layout.rows);
    return 1;
}
