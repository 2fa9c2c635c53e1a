#pragma once
// An image file opened for reading, and the one reader of band-interleaved-by-line
// rasters that the ".grd", ".z9", ".pct" and ".mrz" classes share: a line holds each
// band's samples in turn after a header of fixed size.
#include <cstdint>
#include <string>

namespace tessmark {

class RawFile {
public:
    RawFile() = default;
    ~RawFile() { Close(); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Opens a regular file for reading; anything else is refused at once (a named
    // pipe is never waited on). After a refusal Error() tells why.
    bool Open(const std::string& path);
    void Close();
    const std::string& Error() const { return m_error; }
    bool IsOpen() const { return m_fd >= 0; }
    // The file last asked for, opened or not.
    const std::string& Path() const { return m_path; }
    std::uint64_t Size() const { return m_size; }

    // Reads n bytes at the offset; bytes past the end of the file read as 0. False
    // only on a read error.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const;

private:
    int m_fd = -1;
    std::string m_path;
    std::uint64_t m_size = 0;
    std::string m_error;
};

struct BilLayout {
    std::uint64_t headerSize = 0;
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    int bands = 1;
    int sampleBytes = 1;     // 1 or 2
    bool bigEndian = false;  // 16-bit samples most significant byte first

    std::uint64_t LineBytes() const;
    // Header and every line: the size a complete file has.
    std::uint64_t FileBytes() const;
};

// Samples of columns firstCol, firstCol + step, ... (count of them) of a band
// (0-based) of a line. Lines and columns outside the raster, and bytes past the end
// of the file, give 0; nothing outside the asked line is read. False on a read error
// or when the file is not open.
bool ReadBilSamples(const RawFile& file, const BilLayout& layout, std::int64_t line, int band, std::int64_t firstCol,
                    std::int64_t step, int count, std::uint16_t* out);

}  // namespace tessmark
