/*
 * Reads, parses, writes and copies the GDAL no-data declaration through libtiff's field API.
 * ReadNoDataText is the one reader: ReadNoData parses its text, and CopyNoData hands it to
 * WriteNoData. WriteNoData first registers the tag with Teach, so that a file being written
 * accepts it.
 */
#include "NoDataTag.h"

#include <tiffio.h>

#include <cstdint>
#include <cstdlib>

namespace raster {

namespace {

// GDAL's own definition of the tag, so that files read back the same in both.
void Teach(TIFF* tif) {
    // A tag already known, from an earlier call or as the unknown tag of a file read, is not
    // merged again.
    if (TIFFFindField(tif, kNoDataTag, TIFF_ANY)) return;
    static const TIFFFieldInfo kInfo[] = {{static_cast<ttag_t>(kNoDataTag), -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0,
                                           const_cast<char*>("GDALNoDataValue")}};
    TIFFMergeFieldInfo(tif, kInfo, 1);
}

}  // namespace

std::optional<std::string> ReadNoDataText(TIFF* tif) {
    if (!tif) return std::nullopt;
    const TIFFField* field = TIFFFindField(tif, kNoDataTag, TIFF_ANY);
    if (!field || TIFFFieldDataType(field) != TIFF_ASCII) return std::nullopt;
    const char* text = nullptr;
    std::string value;
    if (TIFFFieldPassCount(field)) {
        // An unknown tag read from the file: its count comes first, the text may lack
        // its terminator.
        std::uint32_t count32 = 0;
        std::uint16_t count16 = 0;
        // TIFF_VARIABLE2 means a 32-bit count, else libtiff passes a 16-bit one, so the count
        // argument must have the matching width.
        const bool wide = TIFFFieldReadCount(field) == TIFF_VARIABLE2;
        if (!(wide ? TIFFGetField(tif, kNoDataTag, &count32, &text) : TIFFGetField(tif, kNoDataTag, &count16, &text)) ||
            !text)
            return std::nullopt;
        const std::size_t count = wide ? count32 : count16;
        std::size_t n = 0;
        while (n < count && text[n] != '\0') ++n;
        // The text stops at the first NUL or after count characters, whichever comes first:
        // "-32768" with its terminator has count 7 and gives n = 6.
        value.assign(text, n);
    } else {
        if (!TIFFGetField(tif, kNoDataTag, &text) || !text) return std::nullopt;
        value = text;
    }
    // An empty declaration counts as none.
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<double> ReadNoData(TIFF* tif) {
    const std::optional<std::string> text = ReadNoDataText(tif);
    if (!text) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Refused when strtod consumed nothing, or when anything but trailing blanks follows: "12 "
    // gives 12, while "12x" and "abc" give nothing.
    if (end == text->c_str() || (end && *end != '\0')) return std::nullopt;
    return value;
}

bool WriteNoData(TIFF* tif, const std::string& text) {
    if (!tif || text.empty()) return false;
    Teach(tif);
    const TIFFField* field = TIFFFindField(tif, kNoDataTag, TIFF_ANY);
    if (!field) return false;
    if (TIFFFieldPassCount(field)) {
        // Known only as the unknown tag of a file read: its count goes with it.
        const std::uint32_t count = std::uint32_t(text.size() + 1);
        return TIFFFieldReadCount(field) == TIFF_VARIABLE2 ? TIFFSetField(tif, kNoDataTag, count, text.c_str()) != 0
                                                           : TIFFSetField(tif, kNoDataTag, std::uint16_t(count),
                                                                          text.c_str()) != 0;
    }
    return TIFFSetField(tif, kNoDataTag, text.c_str()) != 0;
}

bool CopyNoData(TIFF* src, TIFF* dst) {
    const std::optional<std::string> text = ReadNoDataText(src);
    return !text || WriteNoData(dst, *text);
}

}  // namespace raster
