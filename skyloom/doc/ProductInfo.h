#pragma once
// The document's record of an open product-CD scene: imagery-descriptor values that
// the loaders and full-resolution readers use, and the scene values of the leader.
#include <cstdint>
#include <string>

struct CProductInfo {
    // Imagery descriptor.
    char interleave[5] = "";          // "BIL" or "BSQ", possibly after a blank
    std::int32_t recordLength = 0;    // bytes of one band line with prefix and suffix
    double leadRecords = 0.0;         // records before the first image line
    std::uint16_t prefixBytes = 0;    // bytes before the samples of a record
    std::uint16_t suffixBytes = 0;    // bytes after the samples of a record
    std::int32_t m_pixels = 0;
    std::int32_t m_lines = 0;
    std::uint16_t m_bands = 0;
    std::int32_t m_bitsPerPixel = 0;

    // Scene, from the leader and volume files.
    std::int32_t m_path = 0;
    std::int32_t m_row = 0;
    double m_centreLat = 0.0, m_centreLong = 0.0;
    std::int32_t m_centreLine = 0, m_centrePixel = 0;
    double m_topLeftLat = 0.0, m_topLeftLong = 0.0;
    double m_bottomRightLat = 0.0, m_bottomRightLong = 0.0;
    std::int32_t m_bottomRightLine = 0, m_bottomRightPixel = 0;
    double m_pixelSizeX = 0.0, m_pixelSizeY = 0.0;
    double m_nominalAltitude = 0.0;
    double m_sunAzimuth = 0.0, m_sunElevation = 0.0;
    std::string m_sensor;
    std::string m_dateOfPass;
    std::string m_timeOfPass;
};
