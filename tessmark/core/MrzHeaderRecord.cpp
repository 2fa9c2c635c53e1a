/*
 * Copies the ".mrz" header field by field between Tessmark's record and the suite's CImageInfo
 * record, writes the record out as readable text, and produces its header bytes through the
 * suite's formatter. Text fields go through CopyText, which cuts them to the destination's size
 * and always ends them with a terminator. Taking a record from the info keeps band descriptions
 * only for the header's bands, at most 20. Copying back writes all 20 slots. Formatting goes from
 * the record to a CImageInfo, then to bytes, and copies the bottom-right pixel and line that the
 * formatter set back into the record.
 */
#include "tessmark/core/MrzHeaderRecord.h"

#include "raster/core/CFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tessmark {
namespace {

template <std::size_t N, std::size_t M>
void CopyText(char (&to)[N], const char (&from)[M]) {
    // The length is found with strnlen bounded by the source's size, so a source with no
    // terminator is read no further than its array. Example: a 6-character source into char[5]
    // gives n = min(4, 6) = 4 and a terminator at index 4.
    const std::size_t n = std::min(N - 1, ::strnlen(from, M));
    std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

CMrzHeaderRecord::CMrzHeaderRecord() {
    // Every one of the 20 slots starts as a single space. Slots that RecordFromImageInfo does not
    // fill keep this value.
    for (auto& d : m_bandDescription) std::strcpy(d, " ");
}

CMrzHeaderRecord RecordFromImageInfo(const CImageInfo& i) {
    CMrzHeaderRecord r;
    r.m_headerLength = i.m_headerLength;
    r.m_rows = i.m_rows;
    r.m_cols = i.m_cols;
    r.m_bands = i.m_bands;
    r.m_interleave = i.m_interleave;
    r.m_dataType = i.m_dataType;
    r.m_compression = i.m_compression;
    r.m_byteSwap = i.m_byteSwap;
    CopyText(r.m_extension, i.m_extension);
    CopyText(r.m_version, i.m_version);
    r.m_bitsPerPixel = i.m_bitsPerPixel;
    r.m_units = i.m_units;
    // The info's separate corner fields are gathered in the record's order (top-left,
    // bottom-right, centre) and then copied into the record's array.
    const double map[6] = {i.m_topLeftX, i.m_topLeftY, i.m_bottomRightX, i.m_bottomRightY, i.m_centreX, i.m_centreY};
    std::copy(std::begin(map), std::end(map), r.m_mapCoords);
    const std::int32_t pl[6] = {i.m_topLeftPixel,     i.m_topLeftLine, i.m_bottomRightPixel,
                                i.m_bottomRightLine, i.m_centrePixel, i.m_centreLine};
    std::copy(std::begin(pl), std::end(pl), r.m_pixelLine);
    r.m_pixelSizeX = i.m_pixelSizeX;
    r.m_pixelSizeY = i.m_pixelSizeY;
    const double ll[4] = {i.m_topLeftLat, i.m_topLeftLong, i.m_bottomRightLat, i.m_bottomRightLong};
    std::copy(std::begin(ll), std::end(ll), r.m_cornerLatLong);
    // The band count is held to 0 .. 20. A negative count copies no description, and 30 bands copy
    // 20. With 7 bands, slots 7 to 19 keep the constructor's space.
    const int kept = std::clamp(i.m_bands, 0, kMrzRecordDescriptions);
    for (int b = 0; b < kept; ++b) CopyText(r.m_bandDescription[b], i.m_bandDescription[b]);
    std::copy(std::begin(i.m_stats), std::end(i.m_stats), r.m_stats);
    r.m_sceneExtracted = i.m_sceneExtracted;
    r.m_path = i.m_path;
    r.m_row = i.m_row;
    CopyText(r.m_dateOfPass, i.m_dateOfPass);
    CopyText(r.m_sensor, i.m_sensor);
    return r;
}

void RecordToImageInfo(const CMrzHeaderRecord& r, CImageInfo& i) {
    i.m_headerLength = r.m_headerLength;
    i.m_rows = r.m_rows;
    i.m_cols = r.m_cols;
    i.m_bands = r.m_bands;
    i.m_interleave = r.m_interleave;
    i.m_dataType = r.m_dataType;
    i.m_compression = r.m_compression;
    i.m_byteSwap = r.m_byteSwap;
    CopyText(i.m_extension, r.m_extension);
    CopyText(i.m_version, r.m_version);
    i.m_bitsPerPixel = r.m_bitsPerPixel;
    i.m_units = r.m_units;
    i.m_topLeftX = r.m_mapCoords[0];
    i.m_topLeftY = r.m_mapCoords[1];
    i.m_bottomRightX = r.m_mapCoords[2];
    i.m_bottomRightY = r.m_mapCoords[3];
    i.m_centreX = r.m_mapCoords[4];
    i.m_centreY = r.m_mapCoords[5];
    i.m_topLeftPixel = r.m_pixelLine[0];
    i.m_topLeftLine = r.m_pixelLine[1];
    i.m_bottomRightPixel = r.m_pixelLine[2];
    i.m_bottomRightLine = r.m_pixelLine[3];
    i.m_centrePixel = r.m_pixelLine[4];
    i.m_centreLine = r.m_pixelLine[5];
    i.m_pixelSizeX = r.m_pixelSizeX;
    i.m_pixelSizeY = r.m_pixelSizeY;
    i.m_topLeftLat = r.m_cornerLatLong[0];
    i.m_topLeftLong = r.m_cornerLatLong[1];
    i.m_bottomRightLat = r.m_cornerLatLong[2];
    i.m_bottomRightLong = r.m_cornerLatLong[3];
    // All 20 slots are written back whatever the band count, so slots past the bands carry the
    // record's contents, a space for a new record.
    for (int b = 0; b < kMrzRecordDescriptions; ++b) CopyText(i.m_bandDescription[b], r.m_bandDescription[b]);
    std::copy(std::begin(r.m_stats), std::end(r.m_stats), i.m_stats);
    i.m_sceneExtracted = r.m_sceneExtracted;
    i.m_path = r.m_path;
    i.m_row = r.m_row;
    CopyText(i.m_dateOfPass, r.m_dateOfPass);
    CopyText(i.m_sensor, r.m_sensor);
}

// Built from several CFormat calls appended in turn. Only the scene block depends on a field. The
// stats print with [0] as Max and [1] as Min.
std::string DescribeMrzHeader(const CMrzHeaderRecord& r) {
    using raster::CFormat;
    using raster::FormatArg;
    std::string t = CFormat(
        "No of Rows\t\t = %d \r\n No of Cols\t\t = %d \r\n No of Bands\t\t = %d \r\n,Interleaving\t\t= %5d \r\n "
        "Data type\t\t= %d \r\n Compression\t\t = %d \r\n Byte swap\t\t = %d \r\n extension\t\t= %s \r\n "
        "version\t\t\t = %s \r\n",
        {r.m_rows, r.m_cols, r.m_bands, r.m_interleave, r.m_dataType, r.m_compression, r.m_byteSwap, r.m_extension,
         r.m_version});
    t += CFormat(" Top Left X  = %lf \r\n Top Left Y  = %lf \r\n\r\n", {r.m_mapCoords[0], r.m_mapCoords[1]});
    t += CFormat(
        " Units  = %u \r\n Top left pix\t\t= %ld \r\n Top left line\t\t= %ld \r\n Pixel Size x\t\t= %lf \r\n "
        "Pixel Size Y\t\t= %lf \r\n",
        {FormatArg(static_cast<unsigned long long>(static_cast<std::uint32_t>(r.m_units))), r.m_pixelLine[0],
         r.m_pixelLine[1], r.m_pixelSizeX, r.m_pixelSizeY});
    // The sensor, path, row, pass date and corner latitudes and longitudes appear only when the
    // flag is exactly 1. Any other value leaves them out.
    if (r.m_sceneExtracted == 1) {
        t += CFormat(
            "\r\nScene was extracted from : \r\n Sesnor\t\t: %s \r\n Path\t\t: %d \r\n Row\t\t: %d \r\n Date Of "
            "Pass\t: %s ",
            {r.m_sensor, r.m_path, r.m_row, r.m_dateOfPass});
        t += CFormat(
            "\r\n TopLeft Lat : %lf \r\n TopLeft Long : %lf \r\n Bottom Right Lat : %lf \r\n Bottom Right Long : "
            "%lf \r\n",
            {r.m_cornerLatLong[0], r.m_cornerLatLong[1], r.m_cornerLatLong[2], r.m_cornerLatLong[3]});
    }
    t += CFormat("\r\n Max  = %lf \r\n Min =  %lf\r\n", {r.m_stats[0], r.m_stats[1]});
    return t;
}

// The record is taken by non-const reference because the formatter's bottom-right pixel and line
// are written back into it after the bytes are produced.
void FormatMrzHeaderRecord(CMrzHeaderRecord& record, MrzHeaderBytes& header) {
    auto info = std::make_unique<CImageInfo>();
    RecordToImageInfo(record, *info);
    FormatMrzHeader(*info, header);
    record.m_pixelLine[2] = info->m_bottomRightPixel;
    record.m_pixelLine[3] = info->m_bottomRightLine;
}

}  // namespace tessmark
