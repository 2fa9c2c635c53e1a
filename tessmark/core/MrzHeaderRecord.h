#pragma once
// The ".mrz" header as Tessmark keeps it: the fields of the suite's header with room
// for 20 band descriptions. Read and written through the suite's one header parser
// and formatter; this record is copied from and to their image record.
#include "raster/core/ImageInfo.h"

#include <cstdint>
#include <string>

namespace tessmark {

constexpr int kMrzRecordDescriptions = 20;

struct CMrzHeaderRecord {
    CMrzHeaderRecord();  // the defaults of a new header

    std::int32_t m_headerLength = MRZ_HEADER_LENGTH;
    std::int32_t m_rows = 0, m_cols = 0, m_bands = 0;
    std::int32_t m_interleave = 1;
    std::int32_t m_dataType = MRZ_TYPE_UINT8;
    std::int32_t m_compression = 0, m_byteSwap = 0;
    char m_extension[5] = "mrz";
    char m_version[7] = "0.0.01";
    std::int32_t m_bitsPerPixel = 0;
    std::int16_t m_units = 1;
    // Upper-left X and Y, lower-right X and Y, centre X and Y.
    double m_mapCoords[6] = {};
    // Upper-left pixel and line, lower-right pixel and line, centre pixel and line.
    std::int32_t m_pixelLine[6] = {};
    double m_pixelSizeX = 1.0, m_pixelSizeY = 1.0;
    // Upper-left latitude and longitude, lower-right latitude and longitude.
    double m_cornerLatLong[4] = {};
    char m_bandDescription[kMrzRecordDescriptions][MRZ_DESCRIPTION_LENGTH] = {};
    double m_stats[5] = {};  // [0] maximum, [1] minimum
    std::int32_t m_sceneExtracted = 0, m_path = 0, m_row = 0;
    char m_dateOfPass[12] = "";
    char m_sensor[8] = "xxxx";
};

// The first 20 band descriptions (at most the header's bands) and every other field.
CMrzHeaderRecord RecordFromImageInfo(const CImageInfo& info);
void RecordToImageInfo(const CMrzHeaderRecord& record, CImageInfo& info);

// The header's text as shown when a header is refused.
std::string DescribeMrzHeader(const CMrzHeaderRecord& record);

// The 5000 header bytes of the record (the bottom-right pixel and line become the
// columns and rows).
void FormatMrzHeaderRecord(CMrzHeaderRecord& record, MrzHeaderBytes& header);

}  // namespace tessmark
