#pragma once
// The per-image information record and the ".mrz" header that stores it: a 5000-byte
// text header in five blocks at fixed byte positions, then little-endian samples.
// Formatting and parsing work on a byte buffer; the format handler only finds the bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int MRZ_HEADER_LENGTH = 5000;
constexpr int MRZ_MAX_BANDS = 500;
constexpr int MRZ_DESCRIPTION_LENGTH = 50;
// Band descriptions that fit between byte 1001 and the statistics block at 2000.
constexpr int MRZ_DESCRIPTION_SLOTS = 19;
constexpr int MRZ_MAX_CLASSES = 255;
constexpr int MRZ_MAX_CLASS_ITEMS = 500;
// The class table of a thematic file starts this far past rows x columns.
constexpr std::int64_t MRZ_CLASS_TABLE_OFFSET = 5100;

// Block positions, 0-based and inclusive.
constexpr int MRZ_IMAGE_BLOCK_START = 0, MRZ_IMAGE_BLOCK_END = 100;
constexpr int MRZ_GEO_BLOCK_START = 101, MRZ_GEO_BLOCK_END = 900;
constexpr int MRZ_DESCRIPTION_START = 1001;
constexpr int MRZ_STATS_BLOCK_START = 2000, MRZ_STATS_BLOCK_END = 2100;
constexpr int MRZ_SCENE_BLOCK_START = 4501, MRZ_SCENE_BLOCK_END = 4900;

// Sample type codes of m_dataType.
enum MrzDataType : int {
    MRZ_TYPE_UINT8 = 1,
    MRZ_TYPE_UINT16 = 2,
    MRZ_TYPE_FLOAT32 = 3,
    MRZ_TYPE_THEMATIC = 5,
};

// Bytes of one sample of a data type; 0 for an unknown type.
int MrzSampleSize(int dataType);
// What samples of a data type are, in words, for messages ("8-bit unsigned integers").
std::string MrzSamplesText(int dataType);

// One item record of a thematic class: four reals and three integers, as read.
struct CClassItem {
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    std::int32_t numbers[3] = {0, 0, 0};
};

// Class table of a thematic image. Items are kept class after class, m_itemCount of
// each, so a table holds only what its file carries.
struct CClassTable {
    std::int32_t m_classCount = 0;
    std::int32_t m_classValue[MRZ_MAX_CLASSES] = {};
    std::int32_t m_itemCount = 0;
    // Packed colour: red in bits 0-7, green in 8-15, blue in 16-23.
    std::int32_t m_classColour[MRZ_MAX_CLASSES] = {};
    std::string m_className[MRZ_MAX_CLASSES];
    std::vector<CClassItem> m_classItems;

    const CClassItem& Item(int cls, int item) const {
        return m_classItems[static_cast<std::size_t>(cls) * m_itemCount + item];
    }
};

// Texts are NUL-terminated within their arrays.
class CImageInfo {
public:
    CImageInfo();  // the defaults of a new ".mrz" image

    // Header defaults of a new image, band descriptions "Band 1" .. "Band 500".
    void SetMrzDefaults();
    // "Band %d" into the description of the 1-based band.
    void SetDefaultDescription(int band);

    std::int32_t m_headerLength = MRZ_HEADER_LENGTH;
    std::int32_t m_rows = 0;
    std::int32_t m_cols = 0;
    std::int32_t m_bands = 0;
    std::int32_t m_dataType = MRZ_TYPE_UINT8;
    std::int32_t m_bitsPerPixel = 8;
    std::int32_t m_compression = 0;
    std::int32_t m_byteSwap = 0;
    std::int32_t m_interleave = 1;  // 1 BIL, 0 BIP
    char m_extension[5] = "mrz";
    char m_version[7] = "0.0.01";
    char m_bandDescription[MRZ_MAX_BANDS][MRZ_DESCRIPTION_LENGTH] = {};
    std::int32_t m_sceneExtracted = 0;
    std::int32_t m_path = 0;
    std::int32_t m_row = 0;
    char m_dateOfPass[12] = "";
    char m_sensor[8] = "xxxx";
    std::int16_t m_units = 1;
    double m_topLeftX = 0.0, m_topLeftY = 0.0;
    double m_bottomRightX = 0.0, m_bottomRightY = 0.0;
    double m_centreX = 0.0, m_centreY = 0.0;
    std::int32_t m_topLeftPixel = 0, m_topLeftLine = 0;
    std::int32_t m_bottomRightPixel = 0, m_bottomRightLine = 0;
    std::int32_t m_centrePixel = 0, m_centreLine = 0;
    double m_pixelSizeX = 1.0, m_pixelSizeY = 1.0;
    double m_topLeftLat = 0.0, m_topLeftLong = 0.0;
    double m_bottomRightLat = 0.0, m_bottomRightLong = 0.0;
    // [0] maximum, [1] minimum, [2] to [4] carried through.
    double m_stats[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    CClassTable m_classTable;
};

using MrzHeaderBytes = std::array<char, MRZ_HEADER_LENGTH>;

// Formats the five blocks of the record into a 5000-byte header. Sets the bottom-right
// pixel and line to the columns and rows first. Only the first 19 band descriptions
// are written, so no description ever overlaps the statistics or scene blocks.
void FormatMrzHeader(CImageInfo& info, MrzHeaderBytes& header);

// Why a header was refused: the message ("Unsupported mrz header : ...") and, for the
// message's detail, the field at fault and what it holds, as in
//   its rows field (the first of the header) reads "abc", not a whole number
//   its bands field (the third of the header) reads 0; 1 to 500 are allowed
//   its top-left X field (the second of the georeference block at byte 101) reads "x", not a number
// The caller puts the file in front of the field: "path: its rows field ...".
struct MrzHeaderRefusal {
    std::string message;
    std::string field;
};

// Reads the blocks of a header (size may be short of 5000: missing blocks leave their
// fields as they were) into the record and builds the header text. A header with a
// field that is there but cannot be read, or whose sizes or data type are out of
// range, is refused: false with the reason in refusal, and the record is left as it
// was. Bands past the 19 description slots get their default description.
bool ParseMrzHeader(const char* bytes, std::size_t size, CImageInfo& info, std::string& headerText,
                    MrzHeaderRefusal& refusal);
// The same with only the message of a refusal, in error.
bool ParseMrzHeader(const char* bytes, std::size_t size, CImageInfo& info, std::string& headerText,
                    std::string& error);

// Why a file of fileBytes cannot hold the samples its header promises (rows x columns
// x bands of its data type after the 5000-byte header), or "" when it can. Readers
// ask before they size a row by the header.
std::string MrzSizeRefusal(const CImageInfo& info, std::uint64_t fileBytes);
// The detail of a message about a ".mrz" file whose samples stopped coming while it
// was read: the file and, when it was cut short since it was opened, that refusal;
// else that reading it failed and the system's reason for `error`.
std::string MrzUnreadDetail(const std::string& path, const CImageInfo& info, int fd, int error);

// Reads the class table of a thematic file (at rows x columns + 5100) into the table.
// Refuses counts above 255 classes or 500 items and tables cut short; the table is
// replaced only on success.
bool ReadMrzClassTable(std::FILE* fp, std::int64_t offset, CClassTable& table, std::string& error);
