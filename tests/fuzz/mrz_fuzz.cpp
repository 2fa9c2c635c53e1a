// ".mrz" images: the header text, the class table of thematic images, the four
// display loaders and the full-resolution readers.
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "raster/core/ImageInfo.h"

#include <bit>
#include <cstring>

namespace {

// Encodes v as the sample bytes of the data type, least significant byte first: 300 as UINT16
// becomes 0x2C then 0x01, a FLOAT32 becomes the four bytes of its float bits, and any other type
// one byte.
std::string Sample(double v, int dataType) {
    std::string out;
    if (dataType == MRZ_TYPE_UINT16) {
        const auto u = static_cast<std::uint16_t>(v);
        out += char(u & 0xFF);
        out += char(u >> 8);
    } else if (dataType == MRZ_TYPE_FLOAT32) {
        const auto u = std::bit_cast<std::uint32_t>(static_cast<float>(v));
        for (int k = 0; k < 4; ++k) out += char((u >> (8 * k)) & 0xFF);
    } else {
        out += char(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Builds a 6 by 7 image: the formatted header followed by rows * cols * bands samples of value (i
// * 37) % 256, in the given type and interleave.
std::string Image(int dataType, int interleave, int bands, const char* sensor) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = 6;
    info->m_cols = 7;
    info->m_bands = bands;
    info->m_dataType = dataType;
    info->m_interleave = interleave;
    // UINT16 samples are given 12 bits, whose largest value 2^12 - 1 = 4095 is the m_stats[0] set
    // below; other types get 255.
    info->m_bitsPerPixel = dataType == MRZ_TYPE_UINT16 ? 12 : dataType == MRZ_TYPE_FLOAT32 ? 32 : 8;
    info->m_stats[0] = dataType == MRZ_TYPE_UINT16 ? 4095 : 255;
    info->m_sceneExtracted = 1;
    std::strcpy(info->m_sensor, sensor);
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    std::string bytes(header.data(), header.size());
    for (int i = 0; i < info->m_rows * info->m_cols * bands; ++i) bytes += Sample((i * 37) % 256, dataType);
    // Thematic images get a class table after the samples: 100 zero bytes, two 10-byte records,
    // then for each of the two classes a 100-byte and a 200-byte record.
    if (dataType == MRZ_TYPE_THEMATIC) {
        // Pads the text with NUL bytes to exactly length, cutting it when it is longer.
        auto record = [](std::string text, std::size_t length) {
            text.resize(length, '\0');
            return text;
        };
        bytes += std::string(100, '\0') + record("2\n", 10) + record("1\n", 10);
        for (const char* cls : {"water 1 16711680\n", "forest 2 65280\n"})
            bytes += record(cls, 100) + record("1.5 2.5 3.5 4.5 1 2 3\n", 200);
    }
    return bytes;
}

// The seeds cover all four data types handled by Load, both interleave values and the "tqm" sensor
// once.
void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("u8_bil.mrz", Image(MRZ_TYPE_UINT8, 1, 3, "xxxx"));
    seeds.Add("u8_bip.mrz", Image(MRZ_TYPE_UINT8, 0, 4, "xxxx"));
    seeds.Add("u16.mrz", Image(MRZ_TYPE_UINT16, 1, 3, "xxxx"));
    seeds.Add("float_tqm.mrz", Image(MRZ_TYPE_FLOAT32, 1, 2, "tqm"));
    seeds.Add("float_bip.mrz", Image(MRZ_TYPE_FLOAT32, 0, 3, "xxxx"));
    seeds.Add("thematic.mrz", Image(MRZ_TYPE_THEMATIC, 1, 1, "xxxx"));
}

// Picks the display loader for the header's data type; an unknown type returns -1, which the
// caller treats as a failed load because only 1 continues.
int Load(CFileFormats& formats, int dataType, const std::string& path) {
    switch (dataType) {
    case MRZ_TYPE_UINT8: return formats.LoadMrz8(path);
    case MRZ_TYPE_UINT16: return formats.LoadMrz16(path);
    case MRZ_TYPE_FLOAT32: return formats.LoadMrzFloat(path);
    case MRZ_TYPE_THEMATIC: return formats.LoadMrzThematic(path);
    default: return -1;
    }
}

// The same dispatch for the full-resolution readers; the caller ignores what it returns.
int ReadWindow(int dataType, const fullres::Source& source, fullres::Target& target) {
    switch (dataType) {
    case MRZ_TYPE_UINT8: return fullres::ReadMrz8(source, target);
    case MRZ_TYPE_UINT16: return fullres::ReadMrz16(source, target);
    case MRZ_TYPE_FLOAT32: return fullres::ReadMrzFloat(source, target);
    case MRZ_TYPE_THEMATIC: return fullres::ReadMrzThematic(source, target);
    default: return -1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.mrz", data, size);
    fuzz::Handler h(path, "mrz");
    // The header read fills m_image[0], whose band count, data type and size drive every later
    // step.
    if (!h.formats.ReadMRZHeader(path)) return 0;
    const CImageInfo& info = h.doc->m_image[0];
    // The bands are chosen from the header's count before any loader runs.
    h.ChooseBands(info.m_bands);
    if (Load(h.formats, info.m_dataType, path) != 1) return 0;
    fuzz::WindowRows rows;
    if (rows.Place(info.m_cols, info.m_rows)) ReadWindow(info.m_dataType, fuzz::SourceOf(*h.doc), rows.target);
    return 0;
}
