/*
 * Helpers for fixed-position fields in character buffers, byte-order integer reads and writes on
 * stdio files, path splitting, an extension lookup, a free-space check and closing a GeoTIFF. Most
 * field helpers take 0-based inclusive start and end indices, checked by fieldInside. GetField
 * instead takes 1-based positions, and ReadBytesAsInt takes an end one past the last byte. Every
 * method is const and uses no member state.
 */
#include "Utilities.h"

#include "platform/core/System.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <array>
#include <cctype>
#include <cstring>

namespace {
// Indices are 0-based and inclusive: a size of 10 allows an end of up to 9.
bool fieldInside(std::size_t size, int start, int end) {
    return start >= 0 && end >= start && static_cast<std::size_t>(end) < size;
}
}  // namespace

bool CUtilities::CopyField(const char* src, std::size_t srcSize, int start, int end, char* dst,
                           std::size_t dstSize) const {
    // This is checked before the pointers, so an empty field succeeds even with null buffers.
    if (end < start) return true;  // an empty field copies nothing
    if (!src || !dst || !fieldInside(srcSize, start, end)) return false;
    std::size_t n = static_cast<std::size_t>(end - start + 1);
    // No terminator is added; dst needs room for the n bytes only.
    if (n > dstSize) return false;
    std::memcpy(dst, src + start, n);
    return true;
}

int CUtilities::FieldToInt(const char* buf, std::size_t bufSize, int start, int end) const {
    if (!buf || !fieldInside(bufSize, start, end)) return 0;
    const char* p = buf + start;
    const char* e = buf + end + 1;
    while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    long long value = 0;
    for (; p < e && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        // Capped at 2^31, so a negative field can reach -2147483648, while a positive one is
        // clamped to 2147483647 below.
        if (value > 2147483648LL) value = 2147483648LL;  // saturate rather than overflow
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}

bool CUtilities::PutField(char* dst, std::size_t dstSize, int start, int end, const char* src,
                          std::size_t srcSize) const {
    if (!dst || !src || !fieldInside(dstSize, start, end)) return false;
    std::size_t n = static_cast<std::size_t>(end - start + 1);
    // src must hold at least the whole field; only n bytes are copied from it.
    if (n > srcSize) return false;
    std::memcpy(dst + start, src, n);
    return true;
}

std::string CUtilities::GetField(const char* buf, std::size_t bufSize, int start, int end) const {
    if (!buf || end < start) return {};
    // Positions are 1-based here: start 1 and end 3 return buf[0..2], and end may equal bufSize.
    if (start < 1 || static_cast<std::size_t>(end) > bufSize) return {};
    return std::string(buf + start - 1, static_cast<std::size_t>(end - start + 1));
}

std::uint32_t CUtilities::ReadBytesAsInt(std::FILE* fp, long start, long end, int order) const {
    long n = end - start;
    // end is exclusive: start 8 and end 10 read two bytes.
    if (!fp || n < 1 || n > 4) return 0;
    std::array<unsigned char, 4> b{};
    if (std::fseek(fp, start, SEEK_SET) != 0) return 0;
    std::size_t got = std::fread(b.data(), 1, static_cast<std::size_t>(n), fp);
    std::uint32_t value = 0;
    for (long k = 0; k < n; ++k) {
        // Bytes missing after a short read count as zero.
        std::uint32_t byte = k < static_cast<long>(got) ? b[k] : 0;
        // order 1 is big-endian and any other value little-endian, so bytes 12 34 give 0x1234 or
        // 0x3412.
        if (order == 1)
            value = (value << 8) | byte;
        else
            value |= byte << (8 * k);
    }
    return value;
}

void CUtilities::WriteIntBytes(std::FILE* fp, long offset, std::uint32_t value, int count, int order) const {
    if (!fp) return;
    std::fseek(fp, offset, SEEK_SET);
    if (count < 1 || count > 4 || (order != 0 && order != 1)) return;
    std::array<unsigned char, 4> b{};
    // Built little-endian, then reversed for order 1; only the low count bytes of value are
    // written.
    for (int k = 0; k < count; ++k) b[k] = static_cast<unsigned char>(value >> (8 * k));
    if (order == 1)
        for (int k = 0; k < count / 2; ++k) std::swap(b[k], b[count - 1 - k]);
    std::fwrite(b.data(), 1, static_cast<std::size_t>(count), fp);
}

std::string CUtilities::GetDirectory(const std::string& path) const {
    auto slash = path.find_last_of('/');
    // With no slash the result is empty, and "/a" also gives an empty result.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string CUtilities::GetExtension(const std::string& path) const {
    auto slash = path.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    // Only a dot inside the last path element counts, so "a.b/c" gives an empty result.
    if (dot == std::string::npos || dot < nameStart || dot == 0) return {};
    return path.substr(dot + 1);
}

std::string CUtilities::GetDotExtension(const std::string& path) const {
    auto slash = path.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    // Unlike GetExtension, a path without an extension is returned whole, and the dot is kept:
    // "a/b.tif" gives ".tif".
    if (dot == std::string::npos || dot < nameStart) return path;
    return path.substr(dot);
}

bool CUtilities::IsProductExtension(std::string_view ext) const {
    static constexpr std::array<std::string_view, 15> kProductExtensions = {
        "avh", "t2b", "t2a", "ta1", "ta2", "tb1", "tb2", "yeq",
        "pan", "t-4", "t-3", "zeq", "tm",  "tqm", "t-1"};
    // Exact, case-sensitive match.
    for (auto e : kProductExtensions)
        if (e == ext) return true;
    return false;
}

bool CUtilities::HasEnoughDiskSpace(const std::string& path, std::uint64_t required) const {
    auto freeBytes = platform::freeDiskSpace(path);
    // Free space that freeDiskSpace cannot report counts as enough; otherwise the free space must
    // be strictly greater than the requirement.
    if (!freeBytes) return true;
    return *freeBytes > required;
}

void CUtilities::CloseGeoTiff(TIFF* tif, GTIF* gtif, bool writeKeys) const {
    if (gtif) {
        // Keys are written before the key set is freed, and the set is freed before its file
        // closes; either handle may be null.
        if (writeKeys) GTIFWriteKeys(gtif);
        GTIFFree(gtif);
    }
    if (tif) XTIFFClose(tif);
}
