#include "TiffStriles.h"

#include "raster/core/NoDataTag.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSamples.h"
#include "raster/core/ZeroedMemory.h"

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

namespace raster {

std::uint64_t MostExpansion(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    // PackBits packs at most 128 bytes into 2, deflate about 1032 into 1, LZW at most
    // about 2700 into 1 and JPEG a few hundred: 4096 leaves room for every encoder.
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_JPEG: return 4096;
    // Old-style JPEG may keep its tables and data outside the byte counts.
    default: return 0;
    }
}

std::string CodecName(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return "no compression";
    case COMPRESSION_PACKBITS: return "PackBits";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return "deflate";
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return "JPEG";
    case COMPRESSION_ZSTD: return "ZSTD";
    case COMPRESSION_LZMA: return "LZMA";
    case COMPRESSION_LERC: return "LERC";
    case COMPRESSION_WEBP: return "WebP";
    default: return "compression " + std::to_string(compression);
    }
}

void AsLibtiffReadsThem(TIFF* tif, void* buffer, std::size_t bytes, std::size_t sampleBytes) {
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    if (fillOrder != (TIFFIsMSB2LSB(tif) ? FILLORDER_MSB2LSB : FILLORDER_LSB2MSB))
        TIFFReverseBits(static_cast<std::uint8_t*>(buffer), tmsize_t(bytes));
    if (TIFFIsByteSwapped(tif)) SwabSamples(buffer, bytes, sampleBytes);
}

StrileTables ListedStrileTables(TIFF* tif) {
    StrileTables tables;
    const int fd = tif ? TIFFFileno(tif) : -1;
    if (fd < 0) return tables;
    const bool big = TIFFIsBigTIFF(tif) != 0;
    const bool bigEndian = (TIFFIsByteSwapped(tif) != 0) == (std::endian::native == std::endian::little);
    const auto number = [bigEndian](const std::uint8_t* p, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | p[bigEndian ? i : bytes - 1 - i];
        return v;
    };
    const std::uint64_t dir = TIFFCurrentDirOffset(tif);
    std::uint8_t head[8];
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12;
    if (::pread(fd, head, std::size_t(countBytes), off_t(dir)) != countBytes) return tables;
    const std::uint64_t entries = number(head, countBytes);
    if (entries == 0 || entries > 4096) return tables;
    std::vector<std::uint8_t> table(std::size_t(entries) * std::size_t(entryBytes));
    if (::pread(fd, table.data(), table.size(), off_t(dir + std::uint64_t(countBytes))) != ssize_t(table.size()))
        return tables;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint64_t offsets = tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
    const std::uint64_t byteCounts = tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
    std::uint64_t rowsPerStrip = UINT32_MAX;  // TIFF's default: one strip
    for (std::size_t e = 0; e < table.size(); e += std::size_t(entryBytes)) {
        const std::uint64_t tag = number(&table[e], 2);
        if (tag == offsets && !tables.offsets) tables.offsets = number(&table[e + 4], big ? 8 : 4);
        if (tag == byteCounts && !tables.byteCounts) tables.byteCounts = number(&table[e + 4], big ? 8 : 4);
        if (tag == TIFFTAG_ROWSPERSTRIP) {
            const std::uint64_t type = number(&table[e + 2], 2);
            const int bytes = type == TIFF_SHORT ? 2 : type == TIFF_LONG8 ? 8 : 4;
            rowsPerStrip = number(&table[e + (big ? 12 : 8)], bytes);
        }
    }
    // libtiff cuts a single uncompressed strip of samples together into strips of its own,
    // each with its place in the one the file lists (none when it is left out, as in a
    // sparse file). Planes stored apart need a strip each: one strip listed for many is
    // a table too short.
    std::uint32_t rows = 0;
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    if (!tiled && compression == COMPRESSION_NONE && planar == PLANARCONFIG_CONTIG && tables.offsets == 1u &&
        rowsPerStrip >= rows && strips > 1) {
        tables.offsets = strips;
        if (tables.byteCounts == 1u) tables.byteCounts = strips;
    }
    return tables;
}

std::optional<std::uint64_t> ListedStriles(TIFF* tif) {
    const StrileTables tables = ListedStrileTables(tif);
    if (tables.offsets && tables.byteCounts) return std::min(*tables.offsets, *tables.byteCounts);
    return tables.offsets;
}

std::uint64_t TiffFileBytes(TIFF* tif) {
    if (!tif) return 0;
    // A file open for reading keeps the size it was first found to have, with its
    // handle: every strip and tile reader checks against it, and one is made per row
    // read at times, so asking the system each time cost a stat a row.
    static const char* const kHeld = "raster.file.bytes";
    const bool reading = (TIFFGetMode(tif) & O_ACCMODE) == O_RDONLY;
    if (void* held = reading ? TIFFGetClientInfo(tif, kHeld) : nullptr)
        return std::uint64_t(reinterpret_cast<std::uintptr_t>(held) - 1);
    const TIFFSizeProc size = TIFFGetSizeProc(tif);
    const std::uint64_t bytes = size ? std::uint64_t(size(TIFFClientdata(tif))) : 0;
    if (reading) TIFFSetClientInfo(tif, reinterpret_cast<void*>(std::uintptr_t(bytes) + 1), kHeld);
    return bytes;
}

namespace {

constexpr std::uint64_t kLeastBlockBudget = std::uint64_t(512) << 20;
// The handle's note of the strip libtiff decoded whole last (NoteDecodedWhole).
const char* const kDecodedWhole = "raster.strip.decoded.whole";
std::atomic<std::uint64_t> setBlockBudget{0};

// The memory this process may use: the machine's, or its control group's limit when
// that is less (a container's).
std::uint64_t UsableMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    std::uint64_t memory = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
    for (const char* limit : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream in(limit);
        std::uint64_t bytes = 0;
        if (in >> bytes && bytes > 0 && (memory == 0 || bytes < memory)) memory = bytes;
    }
    return memory;
}

std::uint64_t MachineBlockBudget() {
    static const std::uint64_t budget = std::max(kLeastBlockBudget, UsableMemory() / 4);
    return budget;
}

}  // namespace

std::uint64_t BlockBudget() {
    const std::uint64_t set = setBlockBudget.load(std::memory_order_relaxed);
    return set != 0 ? set : MachineBlockBudget();
}

ScopedBlockBudget::ScopedBlockBudget(std::uint64_t bytes) : m_before(setBlockBudget.exchange(bytes)) {}

ScopedBlockBudget::~ScopedBlockBudget() { setBlockBudget.store(m_before); }

std::string BlockBudgetText() {
    const std::uint64_t budget = BlockBudget();
    // Rounded down, and what is weighed against it up: "more than" never shows equals.
    std::string text = std::to_string(budget >> 20) + " MB";
    if (setBlockBudget.load(std::memory_order_relaxed) == 0 && budget > kLeastBlockBudget)
        text += " (a quarter of this machine's memory)";
    return text;
}

std::string MegabytesText(std::uint64_t bytes) {
    return std::to_string(bytes / (1 << 20) + (bytes % (1 << 20) != 0)) + " MB";
}

std::string OverBudgetText(std::uint64_t bytes, const std::string& what) {
    return MegabytesText(bytes) + ", more than the " + BlockBudgetText() + " that " + what;
}

namespace {

// One sample of `value` in the file's sample kind, as GDAL converts a no-data value:
// rounded and held within the type's range; nothing for zeros.
std::vector<std::uint8_t> SampleOf(double value, SampleKind kind) {
    std::vector<std::uint8_t> bytes;
    WithSampleType(kind, [&](auto tag) {
        using T = decltype(tag);
        T v{};
        if constexpr (std::is_floating_point_v<T>) {
            v = static_cast<T>(value);
        } else if (!std::isnan(value)) {
            const double low = double(std::numeric_limits<T>::lowest());
            const double high = double(std::numeric_limits<T>::max());
            v = static_cast<T>(std::clamp(std::round(value), low, high));
        }
        bytes.resize(sizeof(T));
        std::memcpy(bytes.data(), &v, sizeof(T));
    });
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) bytes.clear();
    return bytes;
}

}  // namespace

namespace {

// Whether a row of uncompressed samples read straight from the file and made what
// libtiff makes of them (AsLibtiffReadsThem) is what libtiff's own read gives: whole
// samples of 8 to 64 bits, no subsampling, no complex samples swapped by halves.
bool RawRowsReadAlike(TIFF* tif, std::uint32_t cols, std::uint16_t samples) {
    std::uint16_t bits = 0, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (bits != 8 && bits != 16 && bits != 32 && bits != 64) return false;
    if (TIFFIsByteSwapped(tif) && (format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP)) return false;
    return std::uint64_t(TIFFScanlineSize64(tif)) == std::uint64_t(cols) * samples * (bits / 8);
}

}  // namespace

CTiffStriles::CTiffStriles(TIFF* tif) : m_tif(tif) {
    if (!tif) return;
    m_tiled = TIFFIsTiled(tif) != 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    m_compressed = compression != COMPRESSION_NONE;
    m_oldJpeg = compression == COMPRESSION_OJPEG;
    m_jpeg = compression == COMPRESSION_JPEG;
    m_jbig = compression == COMPRESSION_JBIG;
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ZSTD:
    case COMPRESSION_LZMA:
    case COMPRESSION_LERC:
    case COMPRESSION_WEBP: m_shortDecodes = false; break;
    default: m_shortDecodes = true; break;
    }
    m_expansion = MostExpansion(compression);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_rows);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, std::max<std::uint32_t>(m_rows, 1));
    m_stripsPerPlane = m_rows / m_rowsPerStrip + (m_rows % m_rowsPerStrip != 0);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_cols);
    if (m_tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
        m_tileWidth = std::max<std::uint32_t>(m_tileWidth, 1);
        m_tileLength = std::max<std::uint32_t>(m_tileLength, 1);
    }
    std::uint16_t planar = PLANARCONFIG_CONTIG, bands = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &bands);
    m_planes = planar == PLANARCONFIG_SEPARATE ? std::max<std::uint16_t>(bands, 1) : 1;
    m_fileBytes = TiffFileBytes(tif);
    m_rawRows = !m_compressed && !m_tiled && TIFFFileno(tif) >= 0 && RawRowsReadAlike(tif, m_cols, m_planes > 1 ? 1 : bands);
}

bool CTiffStriles::Stored(std::uint32_t strile) const {
    // Old-style JPEG may find its data through its own tags, whatever the byte counts.
    return m_oldJpeg || TIFFGetStrileByteCount(m_tif, strile) != 0;
}

bool CTiffStriles::Unlisted(std::uint32_t strile) {
    if (!m_listed) m_listed = ListedStriles(m_tif).value_or(UINT64_MAX);
    if (strile < *m_listed) return false;
    m_failure = std::string(TIFFFileName(m_tif)) + ": " + (m_tiled ? "tile " : "strip ") + std::to_string(strile) +
                " is not in the file's table of " + std::to_string(*m_listed);
    TellAgain();
    return true;
}

void CTiffStriles::Fill(void* buffer, std::size_t bytes) const {
    if (!m_fillKnown) {
        // Read when first needed: most files store every strip and tile.
        std::uint16_t bits = 0, format = 1;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &format);
        const std::optional<double> noData = ReadNoData(m_tif);
        if (const auto kind = SampleKindOf(bits, format); kind && noData) m_fill = SampleOf(*noData, *kind);
        m_fillKnown = true;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (m_fill.empty()) {
        ZeroBytes(out, bytes);  // a large tile a sparse file leaves out costs nothing
        return;
    }
    const std::size_t n = m_fill.size();
    const std::size_t whole = bytes - bytes % n;
    for (std::size_t i = 0; i < whole; i += n) std::memcpy(out + i, m_fill.data(), n);
    std::memset(out + whole, 0, bytes - whole);
}

std::uint32_t CTiffStriles::StripOf(std::uint32_t row, std::uint16_t plane) const {
    return std::uint32_t(plane) * m_stripsPerPlane + row / m_rowsPerStrip;
}

std::uint64_t CTiffStriles::DecodedBytes(std::uint32_t strile) const {
    if (m_tiled) return std::uint64_t(TIFFTileSize64(m_tif));
    const std::uint32_t top = strile % std::max<std::uint32_t>(m_stripsPerPlane, 1) * m_rowsPerStrip;
    const std::uint32_t rows = top < m_rows ? std::min(m_rowsPerStrip, m_rows - top) : m_rowsPerStrip;
    return std::uint64_t(TIFFVStripSize64(m_tif, rows));
}

std::string CTiffStriles::Named(std::uint32_t strile) const {
    const auto span = [](const char* what, std::uint64_t first, std::uint64_t count, std::uint64_t limit) {
        const std::uint64_t last = std::min(first + count, std::max(limit, first + 1));
        return std::string(what) + " " + std::to_string(first + 1) + " to " + std::to_string(last);
    };
    const std::uint32_t perPlane = std::max<std::uint32_t>(
        m_tiled ? TIFFNumberOfTiles(m_tif) / m_planes : m_stripsPerPlane, 1);
    const std::uint32_t inPlane = strile % perPlane;
    std::string where;
    if (m_tiled) {
        const std::uint32_t across = std::max<std::uint32_t>((m_cols + m_tileWidth - 1) / m_tileWidth, 1);
        where = span("rows", std::uint64_t(inPlane / across) * m_tileLength, m_tileLength, m_rows) + ", " +
                span("columns", std::uint64_t(inPlane % across) * m_tileWidth, m_tileWidth, m_cols);
    } else {
        where = span("rows", std::uint64_t(inPlane) * m_rowsPerStrip, m_rowsPerStrip, m_rows);
    }
    if (m_planes > 1) where += " of band " + std::to_string(strile / perPlane + 1);
    return (m_tiled ? "tile " : "strip ") + std::to_string(strile) + " (" + where + ")";
}

void CTiffStriles::Refused(std::uint32_t strile, const std::string& why, std::uint32_t row) {
    m_failure = std::string(TIFFFileName(m_tif)) + ": " + why;
    auto [it, added] = m_failedFrom.emplace(strile, row);
    if (!added) it->second = std::min(it->second, row);
    TIFFErrorExtR(m_tif, "", "%s", m_failure.c_str());
}

bool CTiffStriles::InFile(std::uint32_t strile) {
    const std::uint64_t bytes = TIFFGetStrileByteCount(m_tif, strile);
    const std::uint64_t offset = TIFFGetStrileOffset(m_tif, strile);
    // Offset 0, the header's, is where libtiff places one its table does not list.
    if (offset == 0 && bytes != 0 && Unlisted(strile)) return false;
    std::uint64_t end = 0;
    // Old-style JPEG without byte counts finds its data through its own tags.
    if (bytes == 0 || (!__builtin_add_overflow(offset, bytes, &end) && end <= m_fileBytes)) return true;
    Refused(strile, Named(strile) + " lies beyond the end of the file: " + std::to_string(bytes) +
                        " bytes at offset " + std::to_string(offset) + ", in a file of " +
                        std::to_string(m_fileBytes) + " bytes");
    return false;
}

bool CTiffStriles::Decodable(std::uint32_t strile, std::uint32_t row) {
    if (const auto it = m_failedFrom.find(strile); it != m_failedFrom.end() && row >= it->second) {
        TellAgain();  // as a decode that failed again would tell it
        return false;
    }
    if (!InFile(strile)) return false;
    std::string why = TooFewBytes(strile);
    if (why.empty()) why = JbigClaim(strile);
    if (why.empty()) return true;
    Refused(strile, why);
    return false;
}

// Up to `bytes` of the stored bytes of a strip or tile from its start, read straight
// from the file; how many were read (0 when the handle has no file).
std::size_t CTiffStriles::StoredHead(std::uint32_t strile, std::uint8_t* head, std::size_t bytes) const {
    const int fd = TIFFFileno(m_tif);
    const std::size_t want = std::size_t(std::min<std::uint64_t>(TIFFGetStrileByteCount(m_tif, strile), bytes));
    if (fd < 0 || want == 0) return 0;
    const ssize_t got = ::pread(fd, head, want, off_t(TIFFGetStrileOffset(m_tif, strile)));
    return got > 0 ? std::size_t(got) : 0;
}

// A JBIG stream sizes its image by its own header, not by the file's tags: libjbig
// decodes the whole of what it claims before libtiff can see it is more than the block
// holds, and a few hundred bytes can claim billions of pixels. Such a stream is damaged
// and is not decoded. The header is read as libjbig sees it: libtiff's codec reverses
// the bits of a strip whose fill order is the handle's own, the default MSB2LSB.
std::string CTiffStriles::JbigClaim(std::uint32_t strile) const {
    std::uint8_t head[20];
    if (!m_jbig || StoredHead(strile, head, sizeof head) != sizeof head) return {};
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_FILLORDER, &fillOrder);
    if (fillOrder == (TIFFIsMSB2LSB(m_tif) ? FILLORDER_MSB2LSB : FILLORDER_LSB2MSB)) TIFFReverseBits(head, sizeof head);
    const auto number = [&head](int at) {
        return std::uint64_t(head[at]) << 24 | std::uint64_t(head[at + 1]) << 16 | std::uint64_t(head[at + 2]) << 8 | head[at + 3];
    };
    // One bit a pixel in each of its bit planes.
    const std::uint64_t planes = std::max<std::uint64_t>(head[2], 1);
    const std::uint64_t width = number(4), height = number(8);
    const std::uint64_t bytes = (width + 7) / 8 * height * planes;
    const std::uint64_t holds = DecodedBytes(strile);
    if (bytes <= holds) return {};
    return Named(strile) + " holds a JBIG image of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels" + (planes == 1 ? "" : " in " + std::to_string(planes) + " bit planes") + ", " +
           std::to_string(bytes) + " bytes decoded, more than the " + std::to_string(holds) + " bytes its samples take";
}

std::string CTiffStriles::TooFewBytes(std::uint32_t strile) const {
    if (!m_compressed || m_expansion <= 1) return {};
    const std::uint64_t stored = TIFFGetStrileByteCount(m_tif, strile);
    const std::uint64_t decoded = DecodedBytes(strile);
    if (stored == 0 || decoded / m_expansion <= stored) return {};
    return (m_tiled ? "tile " : "strip ") + std::to_string(strile) + " stores " + std::to_string(stored) +
           " bytes, too few for the " + std::to_string(decoded) + " bytes of samples it must hold";
}

std::string CTiffStriles::FirstWithTooFewBytes() const {
    if (!m_compressed || m_expansion <= 1) return {};
    const std::uint32_t count = m_tiled ? TIFFNumberOfTiles(m_tif) : TIFFNumberOfStrips(m_tif);
    for (std::uint32_t s = 0; s < count; ++s)
        if (std::string why = TooFewBytes(s); !why.empty()) return why;
    return {};
}

bool CTiffStriles::FailedWhole(std::uint32_t strile) const {
    const auto it = m_failedFrom.find(strile);
    if (it == m_failedFrom.end() || it->second != 0) return false;
    TellAgain();
    return true;
}

void CTiffStriles::TellAgain() const {
    if (!m_failure.empty()) TIFFErrorExtR(m_tif, "", "%s", m_failure.c_str());
}

namespace {

// libtiff names its place before it has read any row as row, scanline or column
// 4294967295; that place is left out of its message. True when there was one.
bool WithoutUnsetPlace(std::string& said) {
    bool cut = false;
    for (const char* unset : {" at row 4294967295, col 4294967295", " at scanline 4294967295", " row 4294967295",
                              " scanline 4294967295", " col 4294967295"})
        for (std::size_t at = said.find(unset); at != std::string::npos; at = said.find(unset)) {
            said.erase(at, std::strlen(unset));
            cut = true;
        }
    return cut;
}

}  // namespace

void CTiffStriles::Failed(std::uint32_t strile, std::uint32_t row) {
    auto [it, added] = m_failedFrom.emplace(strile, row);
    if (!added) it->second = std::min(it->second, row);
    // libtiff has told why through the handlers; it is kept to tell it again.
    m_failure = LastTiffMessage();
    if (m_failure.empty()) {
        m_failure = std::string(TIFFFileName(m_tif)) + ": " + Named(strile) + " cannot be decoded";
    } else if (WithoutUnsetPlace(m_failure)) {
        m_failure += " (" + Named(strile) + ")";
        TellAgain();  // the true place is what a caller shows
    }
}

namespace {
thread_local std::uint64_t scanlinesDecoded = 0;
thread_local std::uint64_t blocksDecoded = 0;
}  // namespace

std::uint64_t ScanlinesDecoded() { return scanlinesDecoded; }
std::uint64_t BlocksDecoded() { return blocksDecoded; }

CTiffStriles::~CTiffStriles() {
    for (KeptStrip& kept : m_kept) Release(kept);
}

void CTiffStriles::ClearForDecode(void* buffer, std::uint64_t bytes) const {
    if (m_shortDecodes) ZeroBytes(buffer, std::size_t(bytes));
}

bool CTiffStriles::DecodeRow(void* buffer, std::uint32_t row, std::uint16_t plane) {
    ++scanlinesDecoded;
    const unsigned warnings = TiffWarningCount();
    const bool read = TIFFReadScanline(m_tif, buffer, row, plane) >= 0;
    m_warned = m_compressed && TiffWarningCount() != warnings;
    if (read) return true;
    m_restart = true;  // a failed decode leaves the strip's state unknown
    Failed(StripOf(row, plane), row);
    return false;
}

bool CTiffStriles::ReadRawRow(void* buffer, std::uint32_t row, std::uint32_t strip, std::uint64_t first,
                              std::size_t bytes) {
    ++scanlinesDecoded;
    const std::uint64_t rowBytes = std::uint64_t(TIFFScanlineSize64(m_tif));
    const std::uint64_t part = bytes ? bytes : rowBytes;
    const std::uint64_t within = std::uint64_t(row % m_rowsPerStrip) * rowBytes;
    const std::uint64_t stored = TIFFGetStrileByteCount(m_tif, strip);
    if (within + rowBytes > stored) {
        Refused(strip, Named(strip) + " stores " + std::to_string(stored) + " bytes, too few for row " +
                           std::to_string(std::uint64_t(row) + 1) + ", which ends " +
                           std::to_string(within + rowBytes) + " bytes into it",
                row);
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    const off_t at = off_t(TIFFGetStrileOffset(m_tif, strip) + within + first);
    const ssize_t got = ::pread(TIFFFileno(m_tif), out, std::size_t(part), at);
    if (got != ssize_t(part)) {
        const std::string why = got < 0 ? std::strerror(errno) : "the file ends before it";
        Refused(strip, "reading row " + std::to_string(std::uint64_t(row) + 1) + " of " + Named(strip) + " failed: " + why, row);
        return false;
    }
    std::uint16_t bits = 8;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    AsLibtiffReadsThem(m_tif, out, std::size_t(part), bits / 8);
    return true;
}

bool CTiffStriles::ReadRowPart(void* buffer, std::uint32_t row, std::uint16_t plane, std::uint64_t first,
                               std::size_t bytes) {
    const std::size_t rowBytes = std::size_t(TIFFScanlineSize64(m_tif));
    if (first + bytes > rowBytes) return false;
    const std::uint32_t strip = StripOf(row, plane);
    if (!m_rawRows || m_compressed) {
        m_partRow.resize(rowBytes);
        if (!ReadScanline(m_partRow.data(), row, plane)) return false;
        std::memcpy(buffer, m_partRow.data() + first, bytes);
        return true;
    }
    if (!Stored(strip)) {
        if (Unlisted(strip)) return false;
        Fill(buffer, bytes);
        return true;
    }
    return Decodable(strip, row) && ReadRawRow(buffer, row, strip, first, bytes);
}

void CTiffStriles::Release(KeptStrip& kept) {
    *m_keptBytes -= std::min<std::uint64_t>(*m_keptBytes, kept.bytes);
    kept.rows.reset();
    kept.bytes = 0;
    kept.strip = UINT32_MAX;
}

bool CTiffStriles::Hold(KeptStrip& kept, std::uint32_t strip) {
    const std::uint32_t top = strip % m_stripsPerPlane * m_rowsPerStrip;
    const std::uint32_t count = std::min(m_rowsPerStrip, m_rows - top);
    const std::uint64_t bytes = std::uint64_t(count) * std::uint64_t(TIFFScanlineSize64(m_tif));
    Release(kept);
    if (*m_keptBytes + bytes > BlockBudget()) {
        std::string why = KeptBlocksProblem(m_tif, TiffLayout::Read(m_tif));
        if (why.empty())
            why = Named(strip) + " read whole takes " + MegabytesText(bytes) +
                  "; with the strips held beside it that makes " +
                  OverBudgetText(*m_keptBytes + bytes, "reading one file may hold");
        m_failure = std::string(TIFFFileName(m_tif)) + ": " + why;
        TellAgain();
        return false;
    }
    // Not filled first: memory is taken as rows are decoded into it.
    kept.rows.reset(new std::uint8_t[std::size_t(bytes)]);
    kept.bytes = std::size_t(bytes);
    *m_keptBytes += bytes;
    kept.strip = strip;
    kept.top = top;
    kept.failedFrom = UINT32_MAX;
    return true;
}

void CTiffStriles::DecodeWhole(KeptStrip& kept, std::uint32_t failedFrom) {
    const std::uint32_t strip = kept.strip;
    // A damaged strip may decode short of its end: the rest reads 0, whatever the
    // buffer held (codecs that may decode short are cleared by ReadEncoded itself).
    if (!m_shortDecodes) ZeroBytes(kept.rows.get(), kept.bytes);
    if (ReadEncoded(strip, kept.rows.get(), std::int64_t(kept.bytes)) < 0) {
        kept.failedFrom = failedFrom;
        // Rows before the failure are served; from it they fail as the decode did.
        m_failedFrom[strip] = failedFrom;
    }
    m_restart = true;  // the handle's scanline place is no longer the strip's
}

// Decodes the strip whole into `kept`, within what the readers of the file may keep.
bool CTiffStriles::Keep(KeptStrip& kept, std::uint32_t strip, std::uint16_t plane) {
    if (!Hold(kept, strip)) return false;
    if (m_shortDecodes || PlaceLost(strip)) {
        DecodeWhole(kept, kept.top);
        return true;
    }
    // Scanline by scanline, so that the rows before a damaged one are still served.
    const std::size_t rowBytes = std::size_t(TIFFScanlineSize64(m_tif));
    const std::uint32_t count = std::uint32_t(kept.bytes / std::max<std::size_t>(rowBytes, 1));
    for (std::uint32_t j = 0; j < count; ++j) {
        const bool read = DecodeRow(kept.rows.get() + std::size_t(j) * rowBytes, kept.top + j, plane);
        if (m_warned) {
            DecodeWhole(kept, kept.top + j);
            break;
        }
        if (!read) {
            kept.failedFrom = kept.top + j;
            break;
        }
    }
    return true;
}

// libtiff decodes a strip whole from its start, but leaves its place at the strip's
// first row with the strip's bytes used up: a scanline read of that row on the same
// handle then decodes nothing and fails. The handle remembers the strip so decoded, so
// that a reader made later on it decodes that strip whole too instead.
void CTiffStriles::NoteDecodedWhole(std::uint32_t strip) const {
    TIFFSetClientInfo(m_tif, reinterpret_cast<void*>(std::uintptr_t(strip) + 1), kDecodedWhole);
}

bool CTiffStriles::PlaceLost(std::uint32_t strip) const {
    return TIFFGetClientInfo(m_tif, kDecodedWhole) == reinterpret_cast<void*>(std::uintptr_t(strip) + 1) &&
           TIFFCurrentStrip(m_tif) == strip;
}

bool CTiffStriles::AfterWarning(KeptStrip& kept, void* buffer, std::uint32_t strip, std::uint32_t row) {
    m_warned = false;
    if (!Hold(kept, strip)) return false;
    DecodeWhole(kept, row);
    if (row >= kept.failedFrom) {
        TellAgain();
        return false;
    }
    const std::size_t rowBytes = std::size_t(TIFFScanlineSize64(m_tif));
    std::memcpy(buffer, kept.rows.get() + std::size_t(row - kept.top) * rowBytes, rowBytes);
    return true;
}

// A JPEG strip whose picture covers the strip decodes a scanline at a time like any
// other; one holding a smaller picture is decoded whole, as GDAL decodes it, since its
// scanlines past the picture fail. The picture's size is read from its frame header.
bool CTiffStriles::PictureFillsStrip(std::uint32_t strip) const {
    if (!m_jpeg) return false;
    std::uint8_t head[4096];
    const std::size_t got = StoredHead(strip, head, sizeof head);
    if (got < 4 || head[0] != 0xFF || head[1] != 0xD8) return false;
    const auto number = [&head](std::size_t at) { return std::uint32_t(head[at]) << 8 | head[at + 1]; };
    const std::uint32_t top = strip % m_stripsPerPlane * m_rowsPerStrip;
    const std::uint32_t rows = std::min(m_rowsPerStrip, m_rows - top);
    for (std::size_t at = 2; at + 4 <= got;) {
        if (head[at] != 0xFF) return false;
        const std::uint8_t marker = head[at + 1];
        if (marker == 0xFF) {  // fill
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
            at += 2;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return at + 9 <= got && number(at + 5) >= rows && number(at + 7) >= m_cols;
        if (marker == 0xDA) return false;  // a scan before any frame
        at += 2 + number(at + 2);
    }
    return false;
}

// PictureFillsStrip of the plane's strip, read once a strip.
bool CTiffStriles::PictureFills(std::uint32_t strip, std::uint16_t plane) {
    auto& [checked, fills] = m_pictures[plane];
    if (checked != strip) {
        checked = strip;
        fills = PictureFillsStrip(strip);
    }
    return fills;
}

// Whether the row can be decoded in turn without decoding again rows of its strip that
// this reader decoded before: a read that goes back within a strip it has read, or
// into a strip the handle has left to read another plane, would. A read of a strip's
// first row starts it afresh at no such cost, as another pass does.
bool CTiffStriles::Streamed(std::uint32_t strip, std::uint32_t row, std::uint16_t plane) const {
    const std::uint32_t start = row - row % m_rowsPerStrip;
    if (row == start || m_lastStrip[plane] != strip) return true;
    return !m_restart && TIFFCurrentStrip(m_tif) == strip && TIFFCurrentRow(m_tif) <= row &&
           TIFFCurrentRow(m_tif) >= start;
}

bool CTiffStriles::ReadScanline(void* buffer, std::uint32_t row, std::uint16_t plane) {
    const std::uint32_t strip = StripOf(row, plane);
    if (!Stored(strip)) {
        if (Unlisted(strip)) return false;
        Fill(buffer, std::size_t(TIFFScanlineSize64(m_tif)));
        return true;
    }
    if (!m_compressed) {
        // Stored as it is: any row is read at its place in the file.
        if (!Decodable(strip, row)) return false;
        return m_rawRows ? ReadRawRow(buffer, row, strip) : DecodeRow(buffer, row, plane);
    }
    if (m_kept.size() < m_planes) {
        m_kept.resize(m_planes);
        m_pictures.assign(m_planes, {UINT32_MAX, false});
        m_lastStrip.assign(m_planes, UINT32_MAX);
    }
    plane = std::min<std::uint16_t>(plane, std::uint16_t(m_planes - 1));
    KeptStrip& kept = m_kept[plane];
    const std::size_t rowBytes = std::size_t(TIFFScanlineSize64(m_tif));
    if (kept.strip != strip) {
        if (!m_keepStrips && !Streamed(strip, row, plane)) m_keepStrips = true;
        if (m_keepStrips || (m_shortDecodes && !PictureFills(strip, plane)) || PlaceLost(strip)) {
            if (!Decodable(strip, row) || !Keep(kept, strip, plane)) return false;
        }
    }
    m_lastStrip[plane] = strip;
    if (kept.strip == strip) {
        if (row >= kept.failedFrom) {
            TellAgain();
            return false;
        }
        std::memcpy(buffer, kept.rows.get() + std::size_t(row - kept.top) * rowBytes, rowBytes);
        return true;
    }
    // In turn: from where the handle's last read left the strip, when that is at or
    // before the row; else from the strip's start. Rows are never skipped.
    if (!Decodable(strip, row)) return false;
    const std::uint32_t start = row - row % m_rowsPerStrip;
    std::uint32_t from = start;
    if (!m_restart && TIFFCurrentStrip(m_tif) == strip) {
        const std::uint32_t current = TIFFCurrentRow(m_tif);
        if (current >= start && current <= row) from = current;
    }
    for (std::uint32_t q = from; q <= row; ++q) {
        const bool read = DecodeRow(buffer, q, plane);
        // Rows before the one that warned read alike either way.
        if (m_warned) return AfterWarning(kept, buffer, strip, row);
        if (!read) return false;
    }
    m_restart = false;
    return true;
}

bool CTiffStriles::ReadTile(void* buffer, std::uint32_t x, std::uint32_t y, std::uint16_t plane) {
    const std::uint32_t tile = TIFFComputeTile(m_tif, x, y, 0, plane);
    if (!Stored(tile)) {
        if (Unlisted(tile)) return false;
        Fill(buffer, std::size_t(TIFFTileSize64(m_tif)));
        return true;
    }
    if (!Decodable(tile, 0)) return false;
    ClearForDecode(buffer, std::uint64_t(TIFFTileSize64(m_tif)));
    ++blocksDecoded;
    if (TIFFReadTile(m_tif, buffer, x, y, 0, plane) >= 0) return true;
    Failed(tile, 0);
    return false;
}

std::int64_t CTiffStriles::ReadEncoded(std::uint32_t strile, void* buffer, std::int64_t size) {
    if (!Stored(strile)) {
        if (Unlisted(strile)) return -1;
        const std::int64_t bytes = std::min<std::int64_t>(size, std::int64_t(DecodedBytes(strile)));
        Fill(buffer, std::size_t(std::max<std::int64_t>(bytes, 0)));
        return bytes;
    }
    if (!Decodable(strile, 0)) return -1;
    ClearForDecode(buffer, std::min<std::uint64_t>(std::uint64_t(std::max<std::int64_t>(size, 0)), DecodedBytes(strile)));
    ++blocksDecoded;
    const tmsize_t got = m_tiled ? TIFFReadEncodedTile(m_tif, strile, buffer, tmsize_t(size))
                                 : TIFFReadEncodedStrip(m_tif, strile, buffer, tmsize_t(size));
    if (!m_tiled) NoteDecodedWhole(strile);
    if (got < 0) Failed(strile, 0);
    return got;
}

}  // namespace raster
