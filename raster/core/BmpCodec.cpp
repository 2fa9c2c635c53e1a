/*
 * Reads, checks and writes the headers of uncompressed BMP pictures, and reads their rows.
 * CBmpFile::Open opens a regular file and reads its first 54 bytes. ParseBmpHeader decodes the
 * little-endian fields, and JudgeHeader tests them against the file's size, returning a status and
 * a reason in words that Open keeps as problem(). ReadRowFromBottom then seeks to each row's own
 * offset using rowStride. CheckBmpHeader gives the same verdict without the words, and
 * FormatBmp24Header builds a bottom-up 24-bit header for export.
 */
#include "BmpCodec.h"

#include "raster/core/RegularFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Byte 0 is least significant: the bytes 01 02 00 00 give 0x201, which is 513.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The bytes 'B','M' read little-endian as a 16-bit value.
constexpr std::uint16_t kSignatureBM = 0x4D42;
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

}  // namespace

std::uint32_t BmpHeader::rows() const {
    // INT32_MIN has no positive counterpart; CheckBmpHeader refuses it.
    if (height == INT32_MIN) return 0;
    // A negative height only marks a top-down picture; the row count is its magnitude.
    return static_cast<std::uint32_t>(height < 0 ? -height : height);
}

std::uint64_t BmpHeader::rowStride() const { return BmpRowStride(cols(), bitsPerPixel); }

// A width of 3 at 24 bits gives 9 bytes, while its stored stride is 12.
std::uint64_t BmpHeader::rowBytes() const {
    return (static_cast<std::uint64_t>(cols()) * bitsPerPixel + 7) / 8;
}

// A width of 5 at 8 bits gives 5 bytes, rounded up to a stride of 8.
std::uint64_t BmpRowStride(std::uint64_t width, unsigned bitsPerPixel) {
    std::uint64_t bytes = (width * bitsPerPixel + 7) / 8;
    return (bytes + 3) / 4 * 4;
}

// bytes must hold at least kBmpHeaderBytes; fields are read at their fixed offsets.
BmpHeader ParseBmpHeader(const std::uint8_t* b) {
    BmpHeader h;
    h.signature = le16(b + 0);
    h.fileSize = le32(b + 2);
    h.pixelOffset = le32(b + 10);
    h.infoSize = le32(b + 14);
    h.width = static_cast<std::int32_t>(le32(b + 18));
    h.height = static_cast<std::int32_t>(le32(b + 22));
    h.planes = le16(b + 26);
    h.bitsPerPixel = le16(b + 28);
    h.compression = le32(b + 30);
    h.imageSize = le32(b + 34);
    return h;
}

namespace {

struct HeaderVerdict {
    BmpStatus status = BmpStatus::Ok;
    std::string why;  // in words, for a message's detail
};

// The checks run in order and the first failure wins. The stride and size arithmetic at the end
// relies on the dimension and depth checks before it having passed.
HeaderVerdict JudgeHeader(const BmpHeader& h, std::uint64_t fileSize) {
    if (h.signature != kSignatureBM) return {BmpStatus::Irregular, "it does not begin with \"BM\": it is not a BMP file"};
    if (h.infoSize < kInfoHeaderBytes)
        return {BmpStatus::Irregular, "its information header has " + std::to_string(h.infoSize) + " bytes, fewer than 40"};
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return {BmpStatus::Irregular, "its header gives a picture of " + std::to_string(h.width) + " x " +
                                          std::to_string(h.height) + " pixels"};
    if (h.compression != 0)
        return {BmpStatus::Compressed, "its pixels are compressed (method " + std::to_string(h.compression) + ")"};
    if (h.bitsPerPixel != 8 && h.bitsPerPixel != 24)
        return {BmpStatus::UnsupportedDepth, "its pixels are of " + std::to_string(h.bitsPerPixel) +
                                                 " bits; pictures of 8 and 24 bits are read"};
    // headers is the 14-byte file header plus the information header size stated in the file.
    const std::uint64_t headers = static_cast<std::uint64_t>(kFileHeaderBytes) + h.infoSize;
    if (h.pixelOffset < headers || h.pixelOffset > fileSize)
        return {BmpStatus::Irregular, "its pixels are said to begin at byte " + std::to_string(h.pixelOffset) +
                                          ", outside the " + std::to_string(fileSize) +
                                          " bytes of the file after its headers"};
    // Neither factor exceeds 2^33, so the product stays inside 64 bits.
    const std::uint64_t pixelBytes = h.rowStride() * h.rows();
    // pixelOffset is at most fileSize by now, so the subtraction cannot wrap.
    if (pixelBytes > fileSize - h.pixelOffset)
        return {BmpStatus::Irregular, "its " + std::to_string(h.rows()) + " rows of " + std::to_string(h.cols()) +
                                          " pixels take " + std::to_string(pixelBytes) + " bytes from byte " +
                                          std::to_string(h.pixelOffset) + "; the file holds " +
                                          std::to_string(fileSize) + " bytes"};
    return {};
}

}  // namespace

BmpStatus CheckBmpHeader(const BmpHeader& h, std::uint64_t fileSize) { return JudgeHeader(h, fileSize).status; }

std::string BmpStatusMessage(BmpStatus status) {
    switch (status) {
    case BmpStatus::Ok: return {};
    case BmpStatus::Irregular: return "Irregular file";
    case BmpStatus::Compressed: return "Compression not supported";
    case BmpStatus::UnsupportedDepth: return "Unsupported no of bits";
    }
    // Reached only for a value outside the named statuses.
    return "Irregular file";
}

std::array<std::uint8_t, kBmpHeaderBytes> FormatBmp24Header(std::uint32_t cols, std::uint32_t rows) {
    std::array<std::uint8_t, kBmpHeaderBytes> b{};
    // Ten columns by two rows give a stride of 32, so 64 pixel bytes and a file size of 118.
    auto pixelBytes = static_cast<std::uint32_t>(BmpRowStride(cols, 24) * rows);
    b[0] = 'B';
    b[1] = 'M';
    put32(&b[2], static_cast<std::uint32_t>(kBmpHeaderBytes) + pixelBytes);
    put32(&b[10], static_cast<std::uint32_t>(kBmpHeaderBytes));
    put32(&b[14], kInfoHeaderBytes);
    put32(&b[18], cols);
    // A positive height marks bottom-up storage.
    put32(&b[22], rows);
    put16(&b[26], 1);
    put16(&b[28], 24);
    put32(&b[34], pixelBytes);
    put32(&b[38], cols);  // resolution fields carry the size, as the pictures always have
    put32(&b[42], rows);
    return b;
}

// The problem text is cleared and errno reset so that a failure reports this attempt. A path that
// is not a regular file is never opened.
BmpStatus CBmpFile::Open(const std::string& path) {
    m_problem.clear();
    errno = 0;
    // Resetting the handle closes any file opened by an earlier Open.
    m_file.reset(raster::IsRegularFile(path) ? std::fopen(path.c_str(), "rb") : nullptr);
    if (!m_file) {
        m_problem = raster::OpenFailureReason(path, errno);
        return BmpStatus::Irregular;
    }
    struct stat st {};
    std::uint8_t bytes[kBmpHeaderBytes];
    if (fstat(fileno(m_file.get()), &st) != 0 ||
        std::fread(bytes, 1, sizeof bytes, m_file.get()) != sizeof bytes) {
        // A read error with errno set gives the system's text; otherwise the file was too short.
        m_problem = std::ferror(m_file.get()) && errno != 0 ? std::strerror(errno)
                                                            : "it is shorter than the " + std::to_string(kBmpHeaderBytes) +
                                                                  " bytes of a BMP header";
        return BmpStatus::Irregular;
    }
    m_header = ParseBmpHeader(bytes);
    // The header is kept even when it is refused. On Ok the reason is empty, so problem() is empty
    // too.
    HeaderVerdict verdict = JudgeHeader(m_header, static_cast<std::uint64_t>(st.st_size));
    m_problem = std::move(verdict.why);
    return verdict.status;
}

bool CBmpFile::ReadRowFromBottom(std::uint32_t k, std::uint8_t* dst) {
    if (!m_file || k >= m_header.rows()) return false;
    // Row 0 is the bottom row. A bottom-up file stores it first; a top-down file stores it last,
    // so with 4 rows, k = 0 reads stored row 3.
    std::uint32_t stored = m_header.topDown() ? m_header.rows() - 1 - k : k;
    std::uint64_t offset = m_header.pixelOffset + static_cast<std::uint64_t>(stored) * m_header.rowStride();
    // Each row is sought on its own, so rows can be read in any order. fseeko takes offsets wider
    // than a long.
    if (fseeko(m_file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
        m_problem = std::strerror(errno);
        return false;
    }
    // Only the pixel bytes are read, not the row's padding.
    std::size_t n = static_cast<std::size_t>(m_header.rowBytes());
    errno = 0;
    if (std::fread(dst, 1, n, m_file.get()) == n) return true;
    m_problem = std::ferror(m_file.get()) && errno != 0
                    ? std::string(std::strerror(errno))
                    : "it ends before row " + std::to_string(k) + " from the bottom (stored at byte " +
                          std::to_string(offset) + ")";
    return false;
}
