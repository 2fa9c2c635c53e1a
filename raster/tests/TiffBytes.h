#pragma once
// Classic little-endian TIFFs assembled byte by byte, for files that libtiff would
// never write: tags that promise far more than the file holds, strips that point
// nowhere, image data cut short. Header only; the fuzz seeds use it too.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

constexpr std::uint32_t kNowhere = 0xFFFFFFFF;

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;  // 3 SHORT, 4 LONG
    std::vector<std::uint32_t> values;
};

// The header, one directory of the entries (sorted by tag), the values that do not
// fit in an entry, then the data block. StripOffsets (273) and TileOffsets (324) are
// given as offsets into the data block; kNowhere becomes offset 0. The data comes
// last, so cutting the file short cuts the image data and nothing else.
inline std::string BuildTiff(std::vector<TiffEntry> entries, const std::string& data) {
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    auto put = [](std::string& s, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) s += char((v >> (8 * k)) & 0xFF);
    };
    std::uint32_t extraBytes = 0;
    for (const TiffEntry& e : entries) {
        const std::uint32_t bytes = std::uint32_t(e.values.size()) * (e.type == 3 ? 2 : 4);
        if (bytes > 4) extraBytes += bytes;
    }
    const std::uint32_t extraAt = 8 + 2 + 12 * std::uint32_t(entries.size()) + 4;
    const std::uint32_t dataAt = extraAt + extraBytes;
    std::string out = "II";
    put(out, 42, 2);
    put(out, 8, 4);
    std::string extra;
    put(out, std::uint32_t(entries.size()), 2);
    for (TiffEntry e : entries) {
        if (e.tag == 273 || e.tag == 324)
            for (std::uint32_t& v : e.values) v = v == kNowhere ? 0 : v + dataAt;
        const int size = e.type == 3 ? 2 : 4;
        put(out, e.tag, 2);
        put(out, e.type, 2);
        put(out, std::uint32_t(e.values.size()), 4);
        std::string bytes;
        for (std::uint32_t v : e.values) put(bytes, v, size);
        if (bytes.size() <= 4) {
            bytes.resize(4, '\0');
            out += bytes;
        } else {
            put(out, extraAt + std::uint32_t(extra.size()), 4);
            extra += bytes;
        }
    }
    put(out, 0, 4);
    return out + extra + data;
}

}  // namespace fixture
