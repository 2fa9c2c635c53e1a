/*
 * Reads and writes the fixed-length text header of an mrz raster file, and reads its class table.
 * FormatMrzHeader zero-fills the header bytes and places each block at its fixed byte span: image,
 * georeference, statistics, band descriptions, then scene. ParseMrzHeader reads the same blocks
 * back into a heap copy of the record. A FieldReader splits each block into whitespace tokens and
 * stops at the first one it cannot read, which it records as a FieldFault. The BlockFields tables
 * name that field in the refusal message, and CheckHeader refuses impossible sizes or data types.
 * The caller's record is replaced only when the whole header is accepted.
 */
#include "raster/core/ImageInfo.h"

#include "raster/core/CFormat.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/Utilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

using raster::CFormat;
using raster::CountText;
using raster::FormatArg;

// Saturates rather than wraps: 3000000000 gives 2147483647 and -3000000000 gives -2147483648.
int Clamp32(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// ---- Writing ----------------------------------------------------------------------

// A header text field must be one blank-free token, or the fields after it shift.
std::string Token(const char* text) {
    std::string t(text);
    // An empty text would write no token and shift every later field one place; FieldReader::Text
    // reads "-" back as empty.
    if (t.empty()) return "-";
    for (char& c : t)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') c = '_';
    return t;
}

// Places a block's text with its NUL from the block's first byte; the text is cut at
// the block's end and the bytes after its NUL are zero.
void PlaceBlock(MrzHeaderBytes& header, int start, int end, std::string text) {
    // Both ends are inclusive, so a block spanning bytes 0 .. 99 is 100 bytes long.
    const std::size_t blockLength = static_cast<std::size_t>(end - start + 1);
    // The NUL padding covers the rest of the block, so no bytes of an earlier text survive after
    // this one. The extra byte keeps a NUL after any text that is shorter than the block.
    text.resize(std::max(text.size() + 1, blockLength), '\0');
    CUtilities().PutField(header.data(), header.size(), start, end, text.data(), text.size());
}

std::string ImageBlockText(const CImageInfo& i) {
    // The fields go out in the order that ReadImageBlock and kImageFields expect. Left-justified
    // padding only adds blanks, which the reader skips.
    return CFormat("%-5d %-5d %-5d %-5d %d %d %d %-4s %s %-5d",
                   {i.m_rows, i.m_cols, i.m_bands, i.m_interleave, i.m_dataType, i.m_compression,
                    i.m_byteSwap, Token(i.m_extension), Token(i.m_version), i.m_bitsPerPixel});
}

std::string GeoBlockText(const CImageInfo& i) {
    // The units code goes out as the unsigned decimal of its sign-widened value.
    const auto units = static_cast<std::uint32_t>(static_cast<std::int32_t>(i.m_units));
    // The field order matches ReadGeoBlock and kGeoFields. A units code of -1 goes out as
    // 4294967295, and FieldReader::Units maps that back to -1.
    return CFormat("%u %lf %lf %lf %lf %lf %lf %ld %ld %ld %ld %ld %ld %lf %lf %lf %lf %lf %lf",
                   {FormatArg(static_cast<unsigned long long>(units)), i.m_topLeftX, i.m_topLeftY,
                    i.m_bottomRightX, i.m_bottomRightY, i.m_centreX, i.m_centreY, i.m_topLeftPixel,
                    i.m_topLeftLine, i.m_bottomRightPixel, i.m_bottomRightLine, i.m_centrePixel,
                    i.m_centreLine, i.m_pixelSizeX, i.m_pixelSizeY, i.m_topLeftLat, i.m_topLeftLong,
                    i.m_bottomRightLat, i.m_bottomRightLong});
}

std::string StatsBlockText(const CImageInfo& i) {
    // The slots go out in the order 3, 1, 0, 2, 4, and ReadStatsBlock reads them back into the
    // same slots. kStatsFields names slot 1 the minimum and slot 0 the maximum.
    return CFormat("%-4.6lf %-4.6lf %-4.6lf %-4.6lf %-4.6lf ",
                   {i.m_stats[3], i.m_stats[1], i.m_stats[0], i.m_stats[2], i.m_stats[4]});
}

std::string SceneBlockText(const CImageInfo& i) {
    // An empty date of pass goes out as "-", so the sensor stays the fifth field.
    return CFormat("%d %d %d %s %s", {i.m_sceneExtracted, i.m_path, i.m_row, Token(i.m_dateOfPass),
                                      Token(i.m_sensor)});
}

// ---- Reading ----------------------------------------------------------------------

// Why a read of a block stopped: the field's 0-based place in the block, what it holds
// and why it cannot be taken; a field the block does not hold has no reason.
struct FieldFault {
    int field = -1;  // -1: every field was read
    // The failed field's text; it is empty when the block ran out of tokens before this field.
    std::string token;
    // Null both when the block ended early and when the failed field was cut at the block's last
    // byte; only a non-null reason makes the header refusable.
    const char* reason = nullptr;

    // Missing(at) is true for a fault at field 1 with no reason whenever at >= 1, because field 1
    // was never found in the block.
    bool Unreadable() const { return reason != nullptr; }
    // The block ends at or before this field.
    bool Missing(int at) const { return field >= 0 && field <= at && !reason; }
};

// Each reason follows the quoted field text in a refusal's detail, as in "reads \"x\", not a
// number".
constexpr const char* kNotWhole = "not a whole number";
constexpr const char* kNotNumber = "not a number";
constexpr const char* kTooLarge = "a number too large for it";
constexpr const char* kOutOfRange = "a number out of range for it";

// The whitespace-separated fields of bytes [start, end] up to the first NUL.
class FieldReader {
public:
    FieldReader(const char* bytes, std::size_t size, int start, int end) {
        // A block starting past the end of the bytes stays empty, so its first read reports field
        // 0 as missing.
        if (static_cast<std::size_t>(start) >= size) return;
        // A header cut short ends the block at the last byte held.
        const std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(end) + 1, size);
        std::string_view block(bytes + start, last - static_cast<std::size_t>(start));
        const std::size_t nul = block.find('\0');
        // When no NUL was found, the text runs to the block's last byte, and a field ending there
        // may have been cut by its writer.
        m_cut = nul == std::string_view::npos;
        m_text = block.substr(0, nul);
    }

    // Each reader stops at the first field it cannot read; the target keeps its value
    // and every later read fails too.
    bool Int(std::int32_t& out) {
        std::string_view t;
        if (!Next(t)) return false;
        std::int64_t v = 0;
        // Whole accepts a leading whole number and ignores what follows it. "12abc" and "5.7"
        // therefore read as 12 and 5, and a leading '+' is skipped.
        const char* why = Whole(t, v);
        // A token such as "3000000000" is a whole number but does not fit the 32-bit target.
        if (!why && (v < INT32_MIN || v > INT32_MAX)) why = kTooLarge;
        if (why) return Fail(t, why);
        out = static_cast<std::int32_t>(v);
        return true;
    }
    bool Units(std::int16_t& out) {
        std::string_view t;
        if (!Next(t)) return false;
        std::int64_t v = 0;
        // A token out of the signed 64-bit range gets a second try as unsigned, and its low 32
        // bits are kept.
        if (const char* why = Whole(t, v)) {
            // "4294967295" as written for a negative units code.
            std::uint64_t u = 0;
            const char* first = Digits(t);
            auto [q, ec] = std::from_chars(first, t.data() + t.size(), u);
            if (ec != std::errc() || q == first) return Fail(t, ec == std::errc::result_out_of_range ? kTooLarge : why);
            v = static_cast<std::int64_t>(u & 0xFFFFFFFFu);
        }
        // Only the low 16 bits are kept, so every whole number is taken: 65535 and 4294967295 both
        // give -1, and 65536 gives 0.
        out = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu));
        return true;
    }
    bool Real(double& out) {
        std::string_view t;
        if (!Next(t)) return false;
        // std::from_chars does not take a leading '+', so it is skipped here. The parse also takes
        // "nan" and "inf" and ignores any trailing text.
        const char* first = Digits(t);
        double v = 0.0;
        auto [p, ec] = std::from_chars(first, t.data() + t.size(), v);
        // A token such as "1e999" parses but cannot be held, so it is reported as out of range
        // rather than as no number.
        if (ec != std::errc() || p == first) return Fail(t, ec == std::errc::result_out_of_range ? kOutOfRange : kNotNumber);
        out = v;
        return true;
    }
    // Text of at most capacity - 1 characters; "-" stands for an empty text.
    bool Text(char* out, std::size_t capacity) {
        std::string_view t;
        if (!Next(t)) return false;
        // "-" is how Token writes an empty text.
        if (t == "-") t = {};
        // A longer token is cut to fit without a fault; the NUL always takes the last byte.
        const std::size_t n = std::min(t.size(), capacity - 1);
        if (n > 0) std::memcpy(out, t.data(), n);
        out[n] = '\0';
        return true;
    }

    const FieldFault& Fault() const { return m_fault; }

private:
    bool Next(std::string_view& token) {
        // After the first fault every read fails, so a chain joined with && stops there.
        if (m_failed) return false;
        const auto begin = m_text.find_first_not_of(" \t\r\n\v\f", m_pos);
        // Running out of tokens records no reason, which marks the field as missing rather than
        // unreadable.
        if (begin == std::string_view::npos) return Fail({}, nullptr);
        auto stop = m_text.find_first_of(" \t\r\n\v\f", begin);
        if (stop == std::string_view::npos) stop = m_text.size();
        token = m_text.substr(begin, stop - begin);
        // The next search starts at the blank after this token.
        m_pos = stop;
        ++m_taken;
        return true;
    }
    static const char* Digits(std::string_view t) { return !t.empty() && t[0] == '+' ? t.data() + 1 : t.data(); }
    // Null when the field starts with a whole number (taken into v), else why not.
    static const char* Whole(std::string_view t, std::int64_t& v) {
        const char* first = Digits(t);
        auto [p, ec] = std::from_chars(first, t.data() + t.size(), v);
        if (ec == std::errc() && p != first) return nullptr;
        return ec == std::errc::result_out_of_range ? kTooLarge : kNotWhole;
    }
    bool Fail(std::string_view token, const char* reason) {
        // A field that runs into the block's last byte was cut there by its writer: the
        // block ends before it, as with a header cut short.
        const bool cut = m_cut && token.data() + token.size() == m_text.data() + m_text.size();
        // Only the first fault is kept. Next has already counted a non-empty failed token, hence
        // m_taken - 1. With "12 abc", the second Int sees m_taken at 2 and records field 1.
        if (!m_failed) m_fault = {token.empty() ? m_taken : m_taken - 1, std::string(token), cut ? nullptr : reason};
        m_failed = true;
        return false;
    }

    // The block's text up to its first NUL, viewing the caller's bytes, which must outlive the
    // reader.
    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_cut = false;
    bool m_failed = false;
    int m_taken = 0;  // fields taken from the block, the failed one included
    FieldFault m_fault;
};

// The fields of a block in the order they stand, and where the block lies, for naming
// a field in a message.
struct BlockFields {
    const char* where;
    // Listed in block order, so a field's 0-based position indexes the names.
    std::initializer_list<const char*> names;
};

// The image names follow the order of ImageBlockText, and the ImageField positions below index
// into this list.
const BlockFields kImageFields{"the header",
                               {"rows", "columns", "bands", "interleave", "data type", "compression", "byte swap",
                                "extension", "version", "bits per pixel"}};
const BlockFields kGeoFields{
    "the georeference block at byte 101",
    {"units", "top-left X", "top-left Y", "bottom-right X", "bottom-right Y", "centre X", "centre Y", "top-left pixel",
     "top-left line", "bottom-right pixel", "bottom-right line", "centre pixel", "centre line", "pixel size X",
     "pixel size Y", "top-left latitude", "top-left longitude", "bottom-right latitude", "bottom-right longitude"}};
const BlockFields kStatsFields{"the statistics block at byte 2000",
                               {"fourth statistic", "minimum", "maximum", "third statistic", "fifth statistic"}};
const BlockFields kSceneFields{"the scene block at byte 4501",
                               {"scene-extracted flag", "path", "row", "date of pass", "sensor"}};

// Field positions in the image block.
enum ImageField { kRows = 0, kColumns = 1, kBands = 2, kDataType = 4 };

// The field must lie within the block's names; a fault's field always comes from that same block's
// reads.
const char* FieldName(const BlockFields& block, int field) { return block.names.begin()[field]; }

// "its rows field (the first of the header)"
std::string NameField(const BlockFields& block, int field) {
    // Nineteen ordinals, one for each field of the longest block, the georeference block.
    static const char* const kOrdinals[] = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh",
                                            "eighth", "ninth", "tenth", "eleventh", "twelfth", "thirteenth",
                                            "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth",
                                            "nineteenth"};
    return std::string("its ") + FieldName(block, field) + " field (the " + kOrdinals[field] + " of " + block.where +
           ")";
}

// A field shown as the header holds it, cut when long; bytes that are no text shown as '?'.
std::string Shown(std::string_view field) {
    // A long token is cut to 24 characters and "..." is added inside the quotes.
    constexpr std::size_t kLongest = 24;
    std::string text(field.substr(0, kLongest));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return "\"" + text + (field.size() > kLongest ? "...\"" : "\"");
}

FieldFault ReadImageBlock(const char* b, std::size_t n, CImageInfo& i) {
    FieldReader f(b, n, MRZ_IMAGE_BLOCK_START, MRZ_IMAGE_BLOCK_END);
    // The chain stops at the first failed read; every field from there on keeps the value the
    // record already held.
    f.Int(i.m_rows) && f.Int(i.m_cols) && f.Int(i.m_bands) && f.Int(i.m_interleave) &&
        f.Int(i.m_dataType) && f.Int(i.m_compression) && f.Int(i.m_byteSwap) &&
        f.Text(i.m_extension, sizeof i.m_extension) && f.Text(i.m_version, sizeof i.m_version) &&
        f.Int(i.m_bitsPerPixel);
    return f.Fault();
}

FieldFault ReadGeoBlock(const char* b, std::size_t n, CImageInfo& i) {
    FieldReader f(b, n, MRZ_GEO_BLOCK_START, MRZ_GEO_BLOCK_END);
    f.Units(i.m_units) && f.Real(i.m_topLeftX) && f.Real(i.m_topLeftY) && f.Real(i.m_bottomRightX) &&
        f.Real(i.m_bottomRightY) && f.Real(i.m_centreX) && f.Real(i.m_centreY) &&
        f.Int(i.m_topLeftPixel) && f.Int(i.m_topLeftLine) && f.Int(i.m_bottomRightPixel) &&
        f.Int(i.m_bottomRightLine) && f.Int(i.m_centrePixel) && f.Int(i.m_centreLine) &&
        f.Real(i.m_pixelSizeX) && f.Real(i.m_pixelSizeY) && f.Real(i.m_topLeftLat) &&
        f.Real(i.m_topLeftLong) && f.Real(i.m_bottomRightLat) && f.Real(i.m_bottomRightLong);
    FieldFault fault = f.Fault();
    // Tessmark's Save As writes the word "METER" for the units and no georeference: a
    // word there ends the block, whose fields keep their values, as they always did.
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    // A units token made only of letters loses its reason here, so ParseMrzHeader does not refuse
    // the header. A token that mixes letters and digits at field 0 is still refused.
    if (fault.field == 0 && std::all_of(fault.token.begin(), fault.token.end(), letter)) fault.reason = nullptr;
    return fault;
}

FieldFault ReadStatsBlock(const char* b, std::size_t n, CImageInfo& i) {
    FieldReader f(b, n, MRZ_STATS_BLOCK_START, MRZ_STATS_BLOCK_END);
    // The slot order mirrors StatsBlockText, so a header written here reads back into the same
    // slots.
    f.Real(i.m_stats[3]) && f.Real(i.m_stats[1]) && f.Real(i.m_stats[0]) && f.Real(i.m_stats[2]) &&
        f.Real(i.m_stats[4]);
    return f.Fault();
}

void ReadDescriptions(const char* b, std::size_t n, CImageInfo& i) {
    // ParseMrzHeader calls this only after CheckHeader has kept m_bands within 1 .. MRZ_MAX_BANDS.
    const int bands = std::clamp(i.m_bands, 0, MRZ_MAX_BANDS);
    for (int band = 1; band <= bands; ++band) {
        if (band > MRZ_DESCRIPTION_SLOTS) {
            // The header has no slot of its own for this band.
            i.SetDefaultDescription(band);
            continue;
        }
        const std::size_t start = MRZ_DESCRIPTION_START + MRZ_DESCRIPTION_LENGTH * (band - 1);
        // A header cut short stops here, and the descriptions of the remaining bands keep what the
        // record held.
        if (start >= n) break;
        // At most MRZ_DESCRIPTION_LENGTH - 1 bytes are taken, so the terminator written below
        // stays inside the description.
        const std::size_t avail = std::min<std::size_t>(MRZ_DESCRIPTION_LENGTH - 1, n - start);
        std::string_view slot(b + start, avail);
        // An all-NUL slot gives an empty description, not the default "Band N".
        slot = slot.substr(0, slot.find('\0'));
        char* out = i.m_bandDescription[band - 1];
        if (!slot.empty()) std::memcpy(out, slot.data(), slot.size());
        out[slot.size()] = '\0';
    }
}

FieldFault ReadSceneBlock(const char* b, std::size_t n, CImageInfo& i) {
    FieldReader f(b, n, MRZ_SCENE_BLOCK_START, MRZ_SCENE_BLOCK_END);
    // The date of pass and the sensor are read through Text, so a "-" written for an empty text
    // reads back as empty.
    f.Int(i.m_sceneExtracted) && f.Int(i.m_path) && f.Int(i.m_row) &&
        f.Text(i.m_dateOfPass, sizeof i.m_dateOfPass) && f.Text(i.m_sensor, sizeof i.m_sensor);
    return f.Fault();
}

// This text is only for display. The scene and latitude/longitude lines appear only when the
// scene-extracted flag is exactly 1, and Max and Min come from stats slots 0 and 1.
std::string HeaderText(const CImageInfo& i) {
    std::string t = CFormat(
        "No of Rows\t\t = %d \r\n No of Cols\t\t = %d \r\n No of Bands\t\t = %d \r\n,Interleaving\t\t= "
        "%5d \r\n Data type\t\t= %d \r\n Compression\t\t = %d \r\n Byte swap\t\t = %d \r\n  Bits Per "
        "Pixel\t\t = %d  \r\n extension\t\t= %s \r\n version\t\t\t = %s \r\n",
        {i.m_rows, i.m_cols, i.m_bands, i.m_interleave, i.m_dataType, i.m_compression, i.m_byteSwap,
         i.m_bitsPerPixel, i.m_extension, i.m_version});
    t += CFormat(" Top Left X  = %lf \r\n Top Left Y  = %lf \r\n\r\n", {i.m_topLeftX, i.m_topLeftY});
    t += CFormat(
        " Units  = %u \r\n Top left pix\t\t= %ld \r\n Top left line\t\t= %ld \r\n Pixel Size x\t\t= %lf "
        "\r\n Pixel Size Y\t\t= %lf \r\n",
        {FormatArg(static_cast<unsigned long long>(static_cast<std::uint32_t>(i.m_units))),
         i.m_topLeftPixel, i.m_topLeftLine, i.m_pixelSizeX, i.m_pixelSizeY});
    if (i.m_sceneExtracted == 1) {
        t += CFormat(
            "\r\nScene was extracted from : \r\n Sesnor\t\t: %s \r\n Path\t\t: %d \r\n Row\t\t: %d \r\n "
            "Date Of Pass\t: %s ",
            {i.m_sensor, i.m_path, i.m_row, i.m_dateOfPass});
        t += CFormat(
            "\r\n TopLeft Lat : %lf \r\n TopLeft Long : %lf \r\n Bottom Right Lat : %lf \r\n Bottom "
            "Right Long : %lf \r\n",
            {i.m_topLeftLat, i.m_topLeftLong, i.m_bottomRightLat, i.m_bottomRightLong});
    }
    t += CFormat("\r\n Max  = %lf \r\n Min =  %lf\r\n", {i.m_stats[0], i.m_stats[1]});
    return t;
}

// For example, the message "unreadable rows field", with the detail "its rows field (the first of
// the header) reads \"abc\", not a whole number".
MrzHeaderRefusal UnreadableField(const BlockFields& block, const FieldFault& fault) {
    return {std::string("Unsupported mrz header : unreadable ") + FieldName(block, fault.field) + " field",
            NameField(block, fault.field) + " reads " + Shown(fault.token) + ", " + fault.reason};
}

// An image-block field whose value is refused: missing from the header, or what it reads
// and why that is refused.
std::string RefusedValue(const FieldFault& image, std::size_t size, int field, std::int64_t value,
                         const char* why) {
    // This is tested first because in an empty file every field is missing.
    if (size == 0) return "the file is empty: it holds no header";
    // A missing field's value is whatever the record held before, so it is not quoted.
    if (image.Missing(field)) return NameField(kImageFields, field) + " is missing";
    // The why text starts with "; ", which joins it to the value.
    return NameField(kImageFields, field) + " reads " + std::to_string(value) + why;
}

// Sizes and data type that no reader can take, in the order the header holds them.
MrzHeaderRefusal CheckHeader(const CImageInfo& i, const FieldFault& image, std::size_t size) {
    // Rows are checked before columns, so only the first bad size of the two is named in the
    // detail.
    if (i.m_rows < 1 || i.m_cols < 1) {
        const int field = i.m_rows < 1 ? kRows : kColumns;
        return {CFormat("Unsupported mrz header : %d rows and %d columns", {i.m_rows, i.m_cols}),
                RefusedValue(image, size, field, field == kRows ? i.m_rows : i.m_cols, "; an image has at least 1")};
    }
    if (i.m_bands < 1 || i.m_bands > MRZ_MAX_BANDS)
        return {CFormat("Unsupported mrz header : %d bands (1 to 500 allowed)", {i.m_bands}),
                RefusedValue(image, size, kBands, i.m_bands, "; 1 to 500 are allowed")};
    // A sample size of 0 is how MrzSampleSize marks a data type it does not know.
    if (MrzSampleSize(i.m_dataType) == 0)
        return {CFormat("Unsupported mrz header : data type %d", {i.m_dataType}),
                RefusedValue(image, size, kDataType, i.m_dataType, "; no data type has that number")};
    return {};
}

}  // namespace

// Bytes per sample; thematic classes take one byte, like 8-bit samples.
int MrzSampleSize(int dataType) {
    switch (dataType) {
    case MRZ_TYPE_UINT8:
    case MRZ_TYPE_THEMATIC: return 1;
    case MRZ_TYPE_UINT16: return 2;
    case MRZ_TYPE_FLOAT32: return 4;
    default: return 0;
    }
}

std::string MrzSamplesText(int dataType) {
    switch (dataType) {
    case MRZ_TYPE_UINT8: return "8-bit unsigned integers";
    case MRZ_TYPE_UINT16: return "16-bit unsigned integers";
    case MRZ_TYPE_FLOAT32: return "32-bit reals";
    case MRZ_TYPE_THEMATIC: return "thematic classes";
    // Any other number is named rather than refused here.
    default: return "of data type " + std::to_string(dataType);
    }
}

CImageInfo::CImageInfo() { SetMrzDefaults(); }

// These are the values that fields absent from a header keep when the header is read into a fresh
// record.
void CImageInfo::SetMrzDefaults() {
    m_headerLength = MRZ_HEADER_LENGTH;
    m_dataType = MRZ_TYPE_UINT8;
    m_bitsPerPixel = 8;
    m_compression = 0;
    m_byteSwap = 0;
    m_interleave = 1;
    std::strcpy(m_extension, "mrz");
    std::strcpy(m_version, "0.0.01");
    m_units = 1;
    m_topLeftX = m_topLeftY = m_bottomRightX = m_bottomRightY = m_centreX = m_centreY = 0.0;
    m_topLeftPixel = m_topLeftLine = m_bottomRightPixel = m_bottomRightLine = 0;
    m_centrePixel = m_centreLine = 0;
    m_pixelSizeX = m_pixelSizeY = 1.0;
    m_topLeftLat = m_topLeftLong = m_bottomRightLat = m_bottomRightLong = 0.0;
    std::fill(std::begin(m_stats), std::end(m_stats), 0.0);
    m_sceneExtracted = m_path = m_row = 0;
    m_dateOfPass[0] = '\0';
    std::strcpy(m_sensor, "xxxx");
    // Every band up to MRZ_MAX_BANDS is reset, not only the bands the record holds.
    for (int band = 1; band <= MRZ_MAX_BANDS; ++band) SetDefaultDescription(band);
    m_classTable = CClassTable();
}

void CImageInfo::SetDefaultDescription(int band) {
    // A band outside 1 .. MRZ_MAX_BANDS is ignored.
    if (band < 1 || band > MRZ_MAX_BANDS) return;
    char* d = m_bandDescription[band - 1];
    // Zeroing the whole description first matters because FormatMrzHeader copies the full
    // description length into the header. Band 7 becomes "Band 7" followed by zeros.
    std::memset(d, 0, MRZ_DESCRIPTION_LENGTH);
    const std::string text = CFormat("Band %d", {band});
    std::memcpy(d, text.data(), text.size());
}

void FormatMrzHeader(CImageInfo& info, MrzHeaderBytes& header) {
    // The record itself is changed: its bottom-right corner is set to its size before the
    // georeference block is written.
    info.m_bottomRightPixel = info.m_cols;
    info.m_bottomRightLine = info.m_rows;
    // Gaps between the blocks stay zero.
    header.fill('\0');
    PlaceBlock(header, MRZ_IMAGE_BLOCK_START, MRZ_IMAGE_BLOCK_END, ImageBlockText(info));
    PlaceBlock(header, MRZ_GEO_BLOCK_START, MRZ_GEO_BLOCK_END, GeoBlockText(info));
    PlaceBlock(header, MRZ_STATS_BLOCK_START, MRZ_STATS_BLOCK_END, StatsBlockText(info));
    // Bands beyond the header's description slots are not written; ReadDescriptions gives those
    // bands the default text.
    const int slots = std::clamp(info.m_bands, 0, MRZ_DESCRIPTION_SLOTS);
    for (int band = 1; band <= slots; ++band) {
        char* slot = header.data() + MRZ_DESCRIPTION_START + MRZ_DESCRIPTION_LENGTH * (band - 1);
        std::memcpy(slot, info.m_bandDescription[band - 1], MRZ_DESCRIPTION_LENGTH);
        // The terminator is forced in, so a description that fills its slot is cut by one
        // character.
        slot[MRZ_DESCRIPTION_LENGTH - 1] = '\0';
    }
    PlaceBlock(header, MRZ_SCENE_BLOCK_START, MRZ_SCENE_BLOCK_END, SceneBlockText(info));
}

bool ParseMrzHeader(const char* bytes, std::size_t size, CImageInfo& info, std::string& headerText,
                    MrzHeaderRefusal& refusal) {
    // Read into a copy so that a refused header leaves the record as it was.
    auto read = std::make_unique<CImageInfo>(info);
    // Bytes past the header length are never looked at.
    size = std::min<std::size_t>(size, MRZ_HEADER_LENGTH);
    // Cleared first, so a header that is accepted leaves an empty refusal.
    refusal = {};
    // The image, georeference and statistics blocks are all read into the copy before any fault is
    // checked. The image fault is kept so CheckHeader can tell a missing size from one that was
    // read.
    const FieldFault image = ReadImageBlock(bytes, size, *read);
    // A field that is there but cannot be read is refused by name: its default would
    // stand in for it unseen (a 16-bit image read as 8-bit, a georeference dropped).
    for (const auto& [block, fault] : {std::pair{&kImageFields, image},
                                       std::pair{&kGeoFields, ReadGeoBlock(bytes, size, *read)},
                                       std::pair{&kStatsFields, ReadStatsBlock(bytes, size, *read)}})
        if (fault.Unreadable()) return refusal = UnreadableField(*block, fault), false;
    // A missing rows or columns field keeps the record's earlier value, which can pass this check.
    refusal = CheckHeader(*read, image, size);
    if (!refusal.message.empty()) return false;
    // Descriptions are read only after CheckHeader, so the band count is known to lie in range.
    ReadDescriptions(bytes, size, *read);
    // The scene block is read last, and an unreadable scene field still refuses the whole header.
    if (const FieldFault scene = ReadSceneBlock(bytes, size, *read); scene.Unreadable())
        return refusal = UnreadableField(kSceneFields, scene), false;
    headerText = HeaderText(*read);
    // The record is replaced and headerText set only on this path.
    info = std::move(*read);
    return true;
}

bool ParseMrzHeader(const char* bytes, std::size_t size, CImageInfo& info, std::string& headerText,
                    std::string& error) {
    MrzHeaderRefusal refusal;
    // Only the message is passed on; the refusal's detail is dropped.
    const bool read = ParseMrzHeader(bytes, size, info, headerText, refusal);
    error = refusal.message;
    return read;
}

namespace {

// Reads one fixed-length record of the class table as text.
bool ReadRecord(std::FILE* fp, std::size_t length, std::string& text) {
    // A short read means the table was cut off, and the caller reports it as incomplete.
    text.assign(length, '\0');
    if (std::fread(text.data(), 1, length, fp) != length) return false;
    // The record's text ends at its first NUL.
    text.resize(std::strlen(text.c_str()));
    return true;
}

void ReadClassRecord(const std::string& text, CClassTable& t, int cls) {
    FieldReader f(text.data(), text.size(), 0, static_cast<int>(text.size()) - 1);
    char name[100] = "";
    double colour = 0.0;
    // The name is kept even when the value or colour that follows cannot be read. The colour is
    // clamped to the 32-bit range and then cut toward zero, so 255.9 gives 255 and 1e12 gives
    // 2147483647.
    if (f.Text(name, sizeof name)) t.m_className[cls] = name;
    // A colour that is no number ("nan") keeps the class black rather than casting it.
    if (f.Int(t.m_classValue[cls]) && f.Real(colour) && !std::isnan(colour))
        t.m_classColour[cls] = Clamp32(static_cast<std::int64_t>(std::clamp(colour, -2147483648.0, 2147483647.0)));
}

void ReadItemRecord(const std::string& text, CClassItem& item) {
    FieldReader f(text.data(), text.size(), 0, static_cast<int>(text.size()) - 1);
    // Each field after the first unreadable one keeps what the item already held.
    f.Real(item.values[0]) && f.Real(item.values[1]) && f.Real(item.values[2]) &&
        f.Real(item.values[3]) && f.Int(item.numbers[0]) && f.Int(item.numbers[1]) &&
        f.Int(item.numbers[2]);
}

}  // namespace

// The table is laid out as two 10-byte count records, then for each class one 100-byte record
// followed by one 200-byte record per item.
bool ReadMrzClassTable(std::FILE* fp, std::int64_t offset, CClassTable& table, std::string& error) {
    const std::string cutShort = "Class table of the thematic file is incomplete";
    if (!fp || fseeko(fp, static_cast<off_t>(offset), SEEK_SET) != 0) return error = cutShort, false;
    std::string text;
    std::int32_t classes = 0, items = 0;
    if (!ReadRecord(fp, 10, text)) return error = cutShort, false;
    // An unreadable count is not refused; it stays 0 and gives a table with no classes.
    FieldReader(text.data(), text.size(), 0, 9).Int(classes);
    if (!ReadRecord(fp, 10, text)) return error = cutShort, false;
    FieldReader(text.data(), text.size(), 0, 9).Int(items);
    if (classes < 0 || classes > MRZ_MAX_CLASSES || items < 0 || items > MRZ_MAX_CLASS_ITEMS) {
        error = CFormat("Unsupported class table : %d classes of %d items (at most 255 classes of 500 items)",
                        {classes, items});
        return false;
    }
    // Reading into a separate table leaves the caller's table untouched when a later record is
    // missing.
    auto read = std::make_unique<CClassTable>();
    read->m_classCount = classes;
    read->m_itemCount = items;
    // Items are stored by class, item k of class c at c * items + k: with 3 items, class 2 item 1
    // is at index 7.
    read->m_classItems.resize(static_cast<std::size_t>(classes) * static_cast<std::size_t>(items));
    for (int c = 0; c < classes; ++c) {
        if (!ReadRecord(fp, 100, text)) return error = cutShort, false;
        ReadClassRecord(text, *read, c);
        for (int k = 0; k < items; ++k) {
            if (!ReadRecord(fp, 200, text)) return error = cutShort, false;
            ReadItemRecord(text, read->m_classItems[static_cast<std::size_t>(c) * items + k]);
        }
    }
    table = std::move(*read);
    return true;
}

std::string MrzSizeRefusal(const CImageInfo& info, std::uint64_t fileBytes) {
    // An unknown data type gives a sample size of 0, so only the header length is required.
    const auto sample = static_cast<std::uint64_t>(MrzSampleSize(info.m_dataType));
    // Negative sizes count as 0 rows, columns or bands.
    const std::uint64_t rows = static_cast<std::uint64_t>(std::max(info.m_rows, 0));
    const std::uint64_t cols = static_cast<std::uint64_t>(std::max(info.m_cols, 0));
    const std::uint64_t bands = static_cast<std::uint64_t>(std::max(info.m_bands, 0));
    std::uint64_t bytes = 0;
    // Each product and the final sum are checked for overflow. For example, 100 rows, 200 columns,
    // 3 bands and 2-byte samples need 120000 bytes plus the header length.
    const bool overflow = __builtin_mul_overflow(rows, cols, &bytes) || __builtin_mul_overflow(bytes, bands, &bytes) ||
                          __builtin_mul_overflow(bytes, sample, &bytes) ||
                          __builtin_add_overflow(bytes, std::uint64_t(MRZ_HEADER_LENGTH), &bytes);
    // An empty result means the file holds at least as many bytes as the header claims.
    if (!overflow && bytes <= fileBytes) return {};
    const std::string need = overflow ? std::string("more than 2^64") : CFormat("%lu", {static_cast<unsigned long>(bytes)});
    return CFormat("the header claims %s of %s and %s of %d-byte samples (%s bytes with the header); "
                   "the file holds %lu bytes",
                   {CountText(info.m_rows, "row"), CountText(info.m_cols, "column"), CountText(info.m_bands, "band"),
                    int(sample), need, static_cast<unsigned long>(fileBytes)});
}

std::string MrzUnreadDetail(const std::string& path, const CImageInfo& info, int fd, int error) {
    struct stat st {};
    // The size explanation is preferred when the open file can be measured and is too short for
    // its header; otherwise the read error itself is described.
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        if (std::string cut = MrzSizeRefusal(info, std::uint64_t(st.st_size)); !cut.empty()) return path + ": " + cut;
    return raster::ReadFailureDetail(path, error);
}
