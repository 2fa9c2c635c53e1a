#pragma once
// Windows BMP pictures: the 54-byte file and information header, checked against the
// file it came from before any row is read, a row reader that finds each stored row at
// its own offset, and the header of the 24-bit pictures we export.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

constexpr std::size_t kBmpHeaderBytes = 54;

struct BmpHeader {
    std::uint16_t signature = 0;  // "BM" reads 0x4D42
    std::uint32_t fileSize = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: the top row is stored first
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;

    bool topDown() const { return height < 0; }
    std::uint32_t cols() const { return width > 0 ? static_cast<std::uint32_t>(width) : 0; }
    std::uint32_t rows() const;
    std::uint64_t rowStride() const;
    // Pixel bytes of one row without the padding.
    std::uint64_t rowBytes() const;
};

enum class BmpStatus {
    Ok,
    Irregular,         // not a BMP, or a header that does not fit the file
    Compressed,        // RLE and bit-field pictures
    UnsupportedDepth,  // anything but 8 and 24 bits
};

// Little-endian fields of the first 54 bytes.
BmpHeader ParseBmpHeader(const std::uint8_t* bytes);
// The checks made before a row is read, against the size of the whole file.
BmpStatus CheckBmpHeader(const BmpHeader& header, std::uint64_t fileSize);
// The text shown for a refused picture ("" for Ok).
std::string BmpStatusMessage(BmpStatus status);

// Bytes of a stored row: width x bits rounded up to whole bytes, padded to 4.
std::uint64_t BmpRowStride(std::uint64_t width, unsigned bitsPerPixel);

// The header of a 24-bit picture, bottom row first, as ExportBmp writes it.
std::array<std::uint8_t, kBmpHeaderBytes> FormatBmp24Header(std::uint32_t cols, std::uint32_t rows);

// One open, checked BMP file. Rows are numbered from the bottom of the picture, as
// the display code counts them, whatever order the file stores them in.
class CBmpFile {
public:
    // Ok, or why the picture is refused; opened() tells whether the file could be opened.
    BmpStatus Open(const std::string& path);
    bool opened() const { return m_file != nullptr; }
    // Why the last Open refused the file, or why the last row read failed, in words.
    const std::string& problem() const { return m_problem; }
    const BmpHeader& header() const { return m_header; }

    // Reads the pixel bytes of row k counted from the bottom (rowBytes() of them).
    bool ReadRowFromBottom(std::uint32_t k, std::uint8_t* dst);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
    BmpHeader m_header;
    std::string m_problem;
};
