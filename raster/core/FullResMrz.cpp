// The ".mrz" readers of a full-resolution window. Samples start at byte 5000 and are
// band-interleaved by line: image row r holds one line of cols samples for every band,
// band 0 first. The file is positioned once at the window's first row and then read a
// whole row (all bands) at a time.
#include "FullResReaders.h"
#include "FullResReadersImpl.h"

#include "platform/core/Progress.h"
#include "raster/core/MrzDisplay.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace fullres {

namespace {

constexpr std::int64_t kMrzDataStart = 5000;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Whole-number value of a real, held to +-2^53; 0 when not finite.
std::int64_t IntegerPart(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double kLimit = 9007199254740992.0;
    if (v > kLimit) v = kLimit;
    if (v < -kLimit) v = -kLimit;
    return static_cast<std::int64_t>(v);
}

std::uint8_t LowByte(std::int64_t v) { return static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xFFu); }

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

float F32(const std::uint8_t* p) {
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Samples of the red, green and blue bands at one column of the row just read.
struct PixelSamples {
    const std::uint8_t* red;
    const std::uint8_t* green;
    const std::uint8_t* blue;
};

// A row that could not be read: the file ends before it (cut since it was opened),
// else the system's reason.
std::string ShortRowDetail(const std::string& path, std::FILE* fp, std::int64_t rowEnd) {
    const int error = std::ferror(fp) ? errno : 0;
    struct stat st {};
    if (error == 0 && ::fstat(::fileno(fp), &st) == 0 && st.st_size < rowEnd)
        return raster::ReadFailureDetail(path, "the file holds " + std::to_string(st.st_size) + " bytes; the row ends at byte " +
                                                   std::to_string(rowEnd));
    return raster::ReadFailureDetail(path, error);
}

// Reads the window row by row and hands every pixel to fill(j, i, samples).
template <class Fill>
int ReadMrzWindow(const Source& src, Target& dst, int sampleSize, Fill fill) {
    if (src.extension != "mrz") return -1;
    if (!detail::TargetFits(dst, src.cols, src.rows)) return -1;
    if (!detail::DisplayBandsIn(src, src.bands)) return detail::Refuse(kBadBandMessage);

    errno = 0;
    FilePtr fp(raster::IsRegularFile(src.path) ? std::fopen(src.path.c_str(), "rb") : nullptr);
    if (!fp) return detail::Refuse("Could not open file", raster::OpenFailureDetail(src.path, errno));

    const std::int64_t lineBytes = static_cast<std::int64_t>(src.cols) * sampleSize;
    const std::int64_t rowBytes = lineBytes * src.bands;
    if (fseeko(fp.get(), kMrzDataStart + rowBytes * dst.window.top, SEEK_SET) != 0)
        return detail::Refuse(kBadBandMessage, raster::ReadFailureDetail(src.path, errno));

    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    const std::uint8_t* red = row.data() + lineBytes * src.redBand;
    const std::uint8_t* green = row.data() + lineBytes * src.greenBand;
    const std::uint8_t* blue = row.data() + lineBytes * src.blueBand;
    const int rows = WindowRows(dst);
    const int cols = WindowCols(dst);
    for (int j = 0; j < rows; ++j) {
        platform::WaitCursor wait;
        errno = 0;
        if (std::fread(row.data(), 1, row.size(), fp.get()) != row.size())
            return detail::Refuse(kBadBandMessage,
                                  ShortRowDetail(src.path, fp.get(), kMrzDataStart + rowBytes * (dst.window.top + j + 1)));
        for (int i = 0; i < cols; ++i) {
            const std::int64_t at = static_cast<std::int64_t>(dst.window.left + i) * sampleSize;
            fill(j, i, PixelSamples{red + at, green + at, blue + at});
        }
    }
    return 1;
}

void SetRgb(Target& dst, int j, int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* px = dst.rgbRows[j] + 3 * i;
    px[0] = r;
    px[1] = g;
    px[2] = b;
}

// Grey level of a float sample: scaled between the image's minimum and maximum, as
// the overview shows it.
std::uint8_t FloatGrey(const Source& src, float v) {
    if (src.sensor == "TQM" || src.sensor == "tqm") {
        const float lo = static_cast<float>(src.statMin);
        const float hi = static_cast<float>(src.statMax);
        if (lo <= v && v <= hi) return LowByte(IntegerPart((v - lo) / (hi - lo) * 255.0f));
        return LowByte(IntegerPart(v));
    }
    return raster::MrzGreyScale::ForReal(src.statMax, src.statMin).Level(v);
}

}  // namespace

int ReadMrz8(const Source& src, Target& dst) {
    return ReadMrzWindow(src, dst, 1, [&](int j, int i, const PixelSamples& s) {
        SetRgb(dst, j, i, *s.red, *s.green, *s.blue);
    });
}

int ReadMrz16(const Source& src, Target& dst) {
    const auto scale = raster::MrzGreyScale::For16(src.statMax, src.statMin, src.bitsPerPixel);
    auto level = [&scale](const std::uint8_t* s) { return scale.Level(U16(s)); };
    return ReadMrzWindow(src, dst, 2, [&](int j, int i, const PixelSamples& s) {
        SetRgb(dst, j, i, level(s.red), level(s.green), level(s.blue));
    });
}

int ReadMrzFloat(const Source& src, Target& dst) {
    const int result = ReadMrzWindow(src, dst, 4, [&](int j, int i, const PixelSamples& s) {
        float* raw = dst.rawRows[j] + 3 * i;
        raw[0] = F32(s.red);
        raw[1] = F32(s.green);
        raw[2] = F32(s.blue);
        const std::uint8_t grey = FloatGrey(src, raw[0]);
        SetRgb(dst, j, i, grey, grey, grey);
    });
    dst.valueRows = result == 1;
    return result;
}

int ReadMrzThematic(const Source& src, Target& dst) {
    return ReadMrzWindow(src, dst, 1, [&](int j, int i, const PixelSamples& s) {
        const int k = *s.red;
        if (k == 0) return SetRgb(dst, j, i, 255, 0, 0);
        std::uint32_t c = 0;  // a class without a colour entry shows black
        if (src.classColour && k - 1 < src.classColourCount) c = static_cast<std::uint32_t>(src.classColour[k - 1]);
        SetRgb(dst, j, i, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    });
}

}  // namespace fullres
