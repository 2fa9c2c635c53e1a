#pragma once
// GeoTIFFs written by GDAL itself, as users get them (its codecs, its sparse files),
// and the samples GDAL reads from a file, for tests that hold our readers to GDAL's.
#include "TiffFixture.h"

#include "platform/testing/Programs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fixture::gdal {

inline bool Have() { return HaveProgram("gdal_translate"); }

// GDAL's copy of `source` into `target` with these options ("-co", "COMPRESS=ZSTD"...).
inline bool Translate(const std::string& source, const std::string& target, std::vector<std::string> options) {
    options.insert(options.begin(), "-q");
    options.push_back(source);
    options.push_back(target);
    return RunProgram("gdal_translate", options).has_value();
}

// GDAL's file `target` of `cols` x `rows` pixels of one band holding the single-band
// file `patch` (`width` x `height`) at (x, y) and nothing elsewhere, or `noData` there
// when given. It goes through a VRT, so GDAL makes a file of any size without holding
// its samples.
inline bool PatchOnCanvas(const std::string& patch, const char* dataType, std::uint32_t width, std::uint32_t height,
                          std::uint32_t cols, std::uint32_t rows, std::uint32_t x, std::uint32_t y,
                          const std::string& target, const std::vector<std::string>& options,
                          const std::string& noData = "") {
    const auto n = [](std::uint32_t v) { return std::to_string(v); };
    const std::string vrt = target + ".vrt";
    std::ofstream(vrt) << "<VRTDataset rasterXSize=\"" + n(cols) + "\" rasterYSize=\"" + n(rows) + "\">\n"
                          "  <VRTRasterBand dataType=\"" + std::string(dataType) + "\" band=\"1\">\n" +
                              (noData.empty() ? "" : "    <NoDataValue>" + noData + "</NoDataValue>\n") +
                          "    <SimpleSource><SourceFilename relativeToVRT=\"0\">" + patch + "</SourceFilename>"
                          "<SourceBand>1</SourceBand>"
                          "<SrcRect xOff=\"0\" yOff=\"0\" xSize=\"" + n(width) + "\" ySize=\"" + n(height) + "\"/>"
                          "<DstRect xOff=\"" + n(x) + "\" yOff=\"" + n(y) + "\" xSize=\"" + n(width) + "\" ySize=\"" +
                              n(height) + "\"/></SimpleSource>\n"
                          "  </VRTRasterBand>\n"
                          "</VRTDataset>\n";
    std::remove(target.c_str());
    return Translate(vrt, target, options);
}

// Every sample GDAL reads from `path`, pixel after pixel with the bands of each
// together, as raw bytes in this machine's order (GDAL's ENVI copy, BIP).
inline std::optional<std::vector<std::uint8_t>> Samples(const std::string& path, const std::string& scratch) {
    if (!Translate(path, scratch, {"-of", "ENVI", "-co", "INTERLEAVE=BIP"})) return std::nullopt;
    std::ifstream in(scratch, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mask as users make them with GDAL: one band of `side` x `side` pixels, all of the
// no-data value (0 where none is declared) but for a 100 x 100 patch. Far more pixels
// than any ratio of their file allows, or tiles and strips the file leaves out.
struct Mask {
    const char* name;
    std::uint16_t bits;
    const char* gdalType;
    std::uint32_t side;
    std::vector<std::string> options;
    std::string noData;

    static constexpr std::uint32_t kX = 1500, kY = 1100;  // where the patch lies
    static double Patch(std::uint32_t r, std::uint32_t c) { return double((r * 13 + c * 5) % 250 + 1); }
    double At(std::uint32_t r, std::uint32_t c) const {
        if (r >= kY && r < kY + 100 && c >= kX && c < kX + 100) return Patch(r - kY, c - kX);
        return noData.empty() ? 0.0 : std::stod(noData);
    }
    // Writes the mask as `path`; false when GDAL cannot.
    bool Write(const std::string& path) const {
        TiffRecipe patch;
        patch.cols = patch.rows = 100;
        patch.bits = bits;
        patch.value = [](int, std::uint32_t r, std::uint32_t c) { return Patch(r, c); };
        if (!writeTiff(path + ".patch.tif", patch)) return false;
        return PatchOnCanvas(path + ".patch.tif", gdalType, 100, 100, side, side, kX, kY, path, options, noData);
    }
};

inline const Mask kMasks[] = {
    {"ZSTD tiles of bytes, 20000 x 20000", 8, "Byte", 20000,
     {"-co", "COMPRESS=ZSTD", "-co", "TILED=YES", "-co", "BLOCKXSIZE=1024", "-co", "BLOCKYSIZE=1024"}, ""},
    {"LZMA strips of 16 bits", 16, "UInt16", 3000, {"-co", "COMPRESS=LZMA", "-co", "BLOCKYSIZE=64"}, ""},
    {"LERC strips of 16 bits, 12000 x 12000", 16, "UInt16", 12000, {"-co", "COMPRESS=LERC", "-co", "BLOCKYSIZE=50"}, ""},
    {"sparse deflate tiles, no data 7", 8, "Byte", 4000,
     {"-co", "COMPRESS=DEFLATE", "-co", "TILED=YES", "-co", "SPARSE_OK=TRUE"}, "7"},
    {"sparse tiles stored as they are, 16 bits", 16, "UInt16", 5000, {"-co", "TILED=YES", "-co", "SPARSE_OK=TRUE"}, ""},
};

// Rows of a mask worth reading: about the patch and at the image's edges.
inline std::vector<std::uint32_t> MaskRows(const Mask& m) {
    return {0, Mask::kY - 1, Mask::kY, Mask::kY + 61, Mask::kY + 99, Mask::kY + 100, m.side - 1};
}
inline std::vector<std::uint32_t> MaskColumns(const Mask& m) {
    return {0, Mask::kX - 1, Mask::kX, Mask::kX + 37, Mask::kX + 99, Mask::kX + 100, m.side - 1};
}

}  // namespace fixture::gdal
