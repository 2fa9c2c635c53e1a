#pragma once
// Small stateless chores shared by the format handler, the views and the dialogs:
// fixed-position text fields, N-byte integers in either byte order, paths, the
// product band-file extension test, free disk space and closing a GeoTIFF.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

typedef struct tiff TIFF;
typedef struct gtiff GTIF;

class CUtilities {
public:
    CUtilities() = default;
    virtual ~CUtilities() = default;
    CUtilities(const CUtilities&) = delete;
    CUtilities& operator=(const CUtilities&) = delete;

    // Fields with 0-based inclusive positions [start, end]. Every buffer comes with its
    // size; a field that does not lie inside its buffer is refused (false / 0 / empty).
    bool CopyField(const char* src, std::size_t srcSize, int start, int end, char* dst,
                   std::size_t dstSize) const;
    int FieldToInt(const char* buf, std::size_t bufSize, int start, int end) const;
    bool PutField(char* dst, std::size_t dstSize, int start, int end, const char* src,
                  std::size_t srcSize) const;
    // 1-based inclusive positions; the text of the field (end = start - 1: empty).
    std::string GetField(const char* buf, std::size_t bufSize, int start, int end) const;

    // Integers of 1 to 4 bytes in a stream opened for bytes. order 1: big-endian, else
    // little-endian on read; on write 0 little-endian, 1 big-endian, other: seek only.
    std::uint32_t ReadBytesAsInt(std::FILE* fp, long start, long end, int order) const;
    void WriteIntBytes(std::FILE* fp, long offset, std::uint32_t value, int count, int order) const;
    static std::uint16_t SwapBytes16(std::uint16_t v) {
        return static_cast<std::uint16_t>((v << 8) | (v >> 8));
    }

    // Paths use '/'. The extension is taken from the file name's last dot, so a dotted
    // folder name never counts.
    std::string GetDirectory(const std::string& path) const;
    std::string GetExtension(const std::string& path) const;
    std::string GetDotExtension(const std::string& path) const;
    bool IsProductExtension(std::string_view ext) const;

    // True when the volume of the path has more free bytes than required, or when its
    // free space cannot be learnt.
    bool HasEnoughDiskSpace(const std::string& path, std::uint64_t required) const;

    // Writes the keys first when asked, frees them, then closes the file.
    void CloseGeoTiff(TIFF* tif, GTIF* gtif, bool writeKeys) const;
};
