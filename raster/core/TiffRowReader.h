#pragma once
// Rows of a GeoTIFF asked for one at a time and in any order, whatever the file's
// organisation, for readers that cannot take the rows in the order a walk
// (TiffRows.h) gives them: one plane's row beside another's, a sample of rows here
// and there. A pass from top to bottom decodes every strip or tile once.
//
// What is held: for tiles, one decoded row of tiles per plane; for strips of
// band-separate files, one decoded strip per plane while such strips stay small;
// otherwise nothing but libtiff's own scanline state. Every size the tags claim is
// checked against the file before anything is allocated for it (Open).
//
//   raster::CTiffRowReader rows;
//   if (!rows.Open(tif)) ... rows.Problem() tells why
//   const std::uint8_t* samples = rows.Row(r, plane);   // null: the row cannot be read
#include "raster/core/TiffRows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace raster {

class CTiffRowReader {
public:
    // Reads the layout of the file's current directory and checks it: whole samples of
    // a kind the suite takes, every strip or tile lying inside the file, buffers the
    // file can back. False, with Problem() set and nothing allocated, when refused.
    bool Open(TIFF* tif);
    bool IsOpen() const { return m_tif != nullptr; }
    const TiffLayout& Layout() const { return m_layout; }
    // Why Open refused the file, in words for a message's detail ("" when it did not).
    const std::string& Problem() const { return m_problem; }

    // The samples of one row of one plane (Layout().SamplesPerRow() of them, of the
    // layout's kind); null when the row cannot be read. Valid until the next call.
    const std::uint8_t* Row(std::uint32_t row, int plane = 0);
    // One row with the samples of each pixel together: cols x bands samples, the planes
    // of a band-separate file gathered. False when a plane's row cannot be read.
    bool ReadPixels(std::uint32_t row, std::uint8_t* pixels);

private:
    // Decoded rows [top, top + height) of one plane.
    struct Block {
        std::uint32_t top = UINT32_MAX;
        std::vector<std::uint8_t> bytes;
    };
    std::string CheckFile();
    const std::uint8_t* BlockRow(std::uint32_t row, int plane);
    bool FillTileRow(std::uint32_t top, int plane, std::vector<std::uint8_t>& band);
    bool FillStrip(std::uint32_t top, int plane, std::vector<std::uint8_t>& rows);
    const std::uint8_t* ScanlineRow(std::uint32_t row, int plane);

    TIFF* m_tif = nullptr;
    TiffLayout m_layout;
    std::string m_problem;
    std::size_t m_rowBytes = 0;
    std::uint32_t m_rowsPerStrip = 1;
    bool m_compressed = false;
    bool m_blocks = false;  // tiles, or small strips of planes: whole blocks are held
    std::uint32_t m_blockHeight = 1;
    std::vector<Block> m_held;  // one per plane
    std::vector<std::uint8_t> m_tile;
    std::vector<std::uint8_t> m_row;
    // Where libtiff's scanline decoder stands: the next row it decodes in a strip.
    std::uint32_t m_decoderStrip = UINT32_MAX;
    std::uint32_t m_decoderNext = 0;
};

}  // namespace raster
