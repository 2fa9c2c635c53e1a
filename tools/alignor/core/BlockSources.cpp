/*
 * Opens the images a registration reads as block sources, each of which fills a window of lines
 * and columns into a buffer arranged by TileLayout. There are three kinds: line-interleaved
 * products (one file, each line's band records in turn after a descriptor of kHeader bytes),
 * band-sequential products (four band files, IMAGERY2.T-3 to IMAGERY5.T-3) and TIFFs.
 * OpenProductSource and OpenTiffSource check the layout, the file sizes and the sample type first;
 * when the image cannot be read they return a message and detail and no source. Product records
 * are read with pread at absolute offsets, and ReadRuns gathers records that lie close together
 * into one read. A TIFF with raw samples is read in place. A compressed TIFF decodes whole strips
 * or tiles, which FileTiles reports so that windows match them.
 */
#include "tools/alignor/core/BlockSources.h"

#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSamples.h"
#include "raster/core/TiffSegments.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "tools/alignor/core/TextNumbers.h"

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace alignor {

namespace {

// Every record offset below is counted past this descriptor.
constexpr std::uint64_t kHeader = products::kDescriptorLength;

// Gives nothing for a null file, a failing fstat, or anything that is not a regular file, such as
// a pipe or a folder.
std::optional<std::uint64_t> RegularFileSize(std::FILE* fp) {
    struct stat st {};
    if (!fp || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::uint64_t(st.st_size);
}

// a x b x c without overflow; nothing when it does not fit.
std::optional<std::uint64_t> Product3(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    // __builtin_mul_overflow returns true when a product wraps. For example, 40 lines x 4 bands x
    // 60 bytes gives 9600.
    std::uint64_t ab = 0, abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
    return abc;
}

// Exactly `bytes` at `offset`: records are read where they lie, whatever was read
// before.
bool ReadAt(std::FILE* fp, std::uint64_t offset, std::uint8_t* dst, std::size_t bytes) {
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped. End of
    // file (0) or an error (-1) fails the whole read.
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fileno(fp), dst + done, bytes - done, off_t(offset + done));
        if (got <= 0) return false;
        done += std::size_t(got);
    }
    return true;
}

template <class S, class T>
void Widen(const S* src, std::size_t n, T* dst) {
    // Converts each sample on its own; the callers use it to turn stored bytes into the window's
    // wider type.
    for (std::size_t i = 0; i < n; ++i) dst[i] = T(src[i]);
}

constexpr std::uint64_t kSpanBytes = raster::CTiffSegmentReader::kSpanBytes;

// `count` runs of `bytes` bytes, `step` bytes apart from `at`, run k into out(k).
template <class Out>
bool ReadRuns(std::FILE* fp, std::uint64_t at, std::uint64_t step, std::size_t bytes, int count,
              std::vector<std::uint8_t>& buffer, Out out) {
    // This many runs may share one read, from RunsInOneRead for this step and run length.
    const std::uint64_t together = raster::CTiffSegmentReader::RunsInOneRead(step, bytes);
    for (int k = 0; k < count;) {
        // n is also capped by the runs still wanted.
        const int n = int(std::min<std::uint64_t>(together, std::uint64_t(count - k)));
        // The span runs from the first byte of the first run to the last byte of the last. With
        // step 60, runs of 20 bytes and n = 3, that is 2 x 60 + 20 = 140 bytes.
        const std::size_t span = std::size_t(std::uint64_t(n - 1) * step + bytes);
        // The buffer only grows and is reused across reads.
        if (buffer.size() < span) buffer.resize(span);
        if (!ReadAt(fp, at + std::uint64_t(k) * step, buffer.data(), span)) return false;
        // Run i lies i x step bytes into the buffer. The bytes between runs are read but not kept.
        for (int i = 0; i < n; ++i) Widen(buffer.data() + std::size_t(i) * step, bytes, out(k + i));
        k += n;
    }
    return true;
}

// Lines of all bands, one record per band, one after the other from byte 540.
template <class T>
class BilSource : public BlockSource<T> {
public:
    BilSource(products::FilePtr fp, const InputImage& in) : m_fp(std::move(fp)), m_in(in) {}
    std::optional<TileGrid> FileTiles() const override { return std::nullopt; }
    // The window is arranged as lines of bands, the same order in which the file stores them.
    TileLayout Layout(int lines, int columns) const override { return TileLayout::LinesOfBands(lines, columns, m_in.bands); }
    std::uint64_t BufferBytes() const override {
        // Room for one span, or for a whole record when records are longer.
        return std::max<std::uint64_t>(kSpanBytes, std::uint64_t(m_in.recordLength));
    }
    // The records of the lines' bands follow one another in the file.
    bool Read(int line, int lines, int col, int cols, const TileLayout& layout, T* dst) override {
        const int bands = m_in.bands;
        const std::uint64_t first = std::uint64_t(line) * bands * m_in.recordLength;
        return ReadRuns(m_fp.get(), kHeader + first + col, std::uint64_t(m_in.recordLength), std::size_t(cols),
                           lines * bands, m_bytes,
                           [&](int k) { return dst + (k / bands) * layout.line + (k % bands) * layout.band; });
    }

private:
    products::FilePtr m_fp;
    InputImage m_in;
    std::vector<std::uint8_t> m_bytes;
};

// One record a line in each of the four band files.
template <class T>
class BsqSource : public BlockSource<T> {
public:
    BsqSource(std::vector<products::FilePtr> files, const InputImage& in) : m_files(std::move(files)), m_in(in) {}
    std::optional<TileGrid> FileTiles() const override { return std::nullopt; }
    TileLayout Layout(int lines, int columns) const override {
        return TileLayout::LinesOfBands(lines, columns, int(m_files.size()));
    }
    std::uint64_t BufferBytes() const override {
        return std::max<std::uint64_t>(kSpanBytes, std::uint64_t(m_in.recordLength));
    }
    bool Read(int line, int lines, int col, int cols, const TileLayout& layout, T* dst) override {
        // Each band file holds one record per line, so the window starts at the same offset in
        // every file.
        const std::uint64_t at = kHeader + std::uint64_t(line) * m_in.recordLength + col;
        for (std::size_t b = 0; b < m_files.size(); ++b)
            if (!ReadRuns(m_files[b].get(), at, std::uint64_t(m_in.recordLength), std::size_t(cols), lines, m_bytes,
                             [&](int l) { return dst + l * layout.line + b * layout.band; }))
                return false;
        return true;
    }

private:
    std::vector<products::FilePtr> m_files;
    InputImage m_in;
    std::vector<std::uint8_t> m_bytes;
};

// A TIFF of any organisation. Samples stored as they are are read in place, any
// rectangle; compressed strips and tiles are decoded whole, straight into the
// window's tiles, which are then the file's own (strips grouped to at least
// kLeastStripLines lines, so that a rule's lines mostly lie in one).
template <class T>
class TiffSource : public BlockSource<T> {
    static constexpr std::uint32_t kLeastStripLines = 16;

public:
    TiffSource(raster::TiffPtr tif, const raster::TiffLayout& layout)
        : m_tif(std::move(tif)), m_layout(layout), m_reader(m_tif.get(), layout), m_striles(m_tif.get()) {
        // TIFFGetFieldDefaulted supplies libtiff's default when the tag is absent.
        TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
        // Clamped to between 1 and the image's rows, so the strip divisions below never divide by
        // zero and a single strip covers the whole image.
        m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, std::max<std::uint32_t>(layout.rows, 1));
        // When the stored sample width equals T's, bytes go straight into the window. This is
        // false when the layout names no sample kind.
        m_same = layout.kind && raster::BytesOf(*layout.kind) == int(sizeof(T));
    }
    bool Usable() const { return m_reader.Usable(); }
    const std::string& Problem() const { return m_reader.Problem(); }

    std::optional<TileGrid> FileTiles() const override {
        // When segments can be read in place, any window can be read and there are no tiles to
        // follow.
        if (m_reader.SegmentsCheap()) return std::nullopt;
        TileGrid g;
        g.lines = int(m_layout.rows), g.recordLength = int(m_layout.cols);
        if (m_layout.tiled) {
            // Tile sizes are capped to fit an int.
            g.tileLines = int(std::min<std::uint32_t>(m_layout.tileLength, INT32_MAX));
            g.tileColumns = int(std::min<std::uint32_t>(m_layout.tileWidth, INT32_MAX));
        } else {
            // The fewest whole strips that reach kLeastStripLines. With 5 rows per strip, 4 strips
            // make tiles of 20 lines; with 100 rows per strip, one strip gives 100 lines.
            const std::uint32_t strips = (kLeastStripLines + m_rowsPerStrip - 1) / m_rowsPerStrip;
            g.tileLines = int(std::min<std::uint64_t>(std::uint64_t(strips) * m_rowsPerStrip, INT32_MAX));
            g.tileColumns = g.recordLength;
        }
        return g;
    }
    TileLayout Layout(int lines, int columns) const override {
        const int bands = m_layout.bands;
        // Contiguous samples keep all the bands of a pixel together. Separate planes are arranged
        // by lines of bands when read in place, and as whole band planes when decoded.
        if (!m_layout.Separate()) return TileLayout::Pixels(lines, columns, bands);
        return m_reader.SegmentsCheap() ? TileLayout::LinesOfBands(lines, columns, bands)
                                        : TileLayout::Bands<T>(lines, columns, bands);
    }
    std::uint64_t BufferBytes() const override {
        // Decoding does not use this buffer; it uses m_scratch instead.
        return m_reader.SegmentsCheap() ? raster::CTiffSegmentReader::kSpanBytes : 0;
    }
    bool Read(int line, int lines, int col, int cols, const TileLayout& layout, T* dst) override {
        // On the decoding path each window is one file tile as reported by FileTiles.
        if (!m_reader.SegmentsCheap()) return m_layout.tiled ? DecodeTile(line, col, layout, dst) : DecodeStrips(line, lines, layout, dst);
        // A plane's lines at a time: those close together in the file come in one read.
        const std::size_t samples = std::size_t(cols) * (m_layout.Separate() ? 1 : m_layout.bands);
        for (int p = 0; p < m_layout.Planes(); ++p) {
            T* out = dst + p * layout.band;
            // Samples of the same width go straight into the window, whose line stride is
            // converted to bytes. Narrower ones are read packed into scratch and widened line by
            // line.
            std::uint8_t* bytes = m_same ? reinterpret_cast<std::uint8_t*>(out) : Scratch(samples * std::size_t(lines));
            const std::size_t stride = m_same ? layout.line * sizeof(T) : samples;
            if (!m_reader.ReadRows(std::uint32_t(line), std::uint32_t(lines), std::uint32_t(col), std::uint32_t(cols), p, bytes, stride))
                return false;
            if (!m_same)
                for (int l = 0; l < lines; ++l) Widen(bytes + std::size_t(l) * samples, samples, out + l * layout.line);
        }
        return true;
    }

private:
    // The file's samples when they are narrower than the window's (8 bits into 16).
    std::uint8_t* Scratch(std::size_t samples) {
        // One byte per sample is enough here. OpenTiffSource lets in only one narrower case: 8-bit
        // samples for a 16-bit window.
        m_scratch.resize(samples);
        return m_scratch.data();
    }

    // `samples` decoded from strip or tile `strile` into `out`.
    bool Decode(std::uint32_t strile, std::size_t samples, T* out) {
        std::uint8_t* bytes = m_same ? reinterpret_cast<std::uint8_t*>(out) : Scratch(samples);
        // The request is counted in bytes: samples x sizeof(T) when the widths match, or one byte
        // per sample otherwise.
        const std::int64_t want = std::int64_t(samples * (m_same ? sizeof(T) : 1));
        const std::int64_t got = m_striles.ReadEncoded(strile, bytes, want);
        if (got < 0) return false;
        // Only the bytes actually decoded are widened.
        if (!m_same) Widen(bytes, std::size_t(got), out);
        return true;
    }

    bool DecodeTile(int line, int col, const TileLayout& layout, T* dst) {
        // A full tile of layout.lines x layout.columns, times the bands when they are contiguous.
        const std::size_t samples = std::size_t(layout.lines) * std::size_t(layout.columns) * (m_layout.Separate() ? 1 : m_layout.bands);
        for (int p = 0; p < m_layout.Planes(); ++p) {
            // TIFFComputeTile gives the index of the tile of plane p that holds (col, line).
            const std::uint32_t tile = TIFFComputeTile(m_tif.get(), std::uint32_t(col), std::uint32_t(line), 0, std::uint16_t(p));
            if (!Decode(tile, samples, dst + p * layout.band)) return false;
        }
        return true;
    }

    bool DecodeStrips(int line, int lines, const TileLayout& layout, T* dst) {
        // With separate planes, plane p's strips follow those of the planes before it. With 40
        // rows and 16 rows per strip, perPlane is 3, and strip 2 of plane 1 has index 5.
        const std::uint32_t perPlane = (m_layout.rows + m_rowsPerStrip - 1) / m_rowsPerStrip;
        const std::uint32_t first = std::uint32_t(line) / m_rowsPerStrip, last = std::uint32_t(line + lines - 1) / m_rowsPerStrip;
        for (int p = 0; p < m_layout.Planes(); ++p)
            for (std::uint32_t s = first; s <= last; ++s) {
                // The last strip of the image may be short: rows is whatever is left below its
                // top.
                const std::uint32_t top = s * m_rowsPerStrip, rows = std::min(m_rowsPerStrip, m_layout.rows - top);
                T* out = dst + std::size_t(top - std::uint32_t(line)) * layout.line + p * layout.band;
                // Each strip is decoded as rows x layout.line samples, where layout.line counts
                // the samples of one window line.
                if (!Decode(std::uint32_t(p) * perPlane + s, std::size_t(rows) * layout.line, out)) return false;
            }
        return true;
    }

    raster::TiffPtr m_tif;
    raster::TiffLayout m_layout;
    raster::CTiffSegmentReader m_reader;  // the checks, and reads in place
    raster::CTiffStriles m_striles;       // whole strips and tiles
    std::uint32_t m_rowsPerStrip = 1;
    bool m_same = true;                   // the file's samples are the window's
    std::vector<std::uint8_t> m_scratch;
};

std::string LayoutProblem(const InputImage& in) {
    // The image is readable when every size is positive, the prefix is not negative, and the
    // prefix plus the pixels fit in a record. The sum is taken in 64 bits.
    const bool readable = in.rows >= 1 && in.cols >= 1 && in.bands >= 1 && in.prefix >= 0 && in.recordLength >= 1 &&
                          std::int64_t(in.prefix) + in.cols <= in.recordLength;
    // An empty text means readable; callers test for emptiness.
    if (readable) return {};
    return "The descriptor of " + in.path + " describes no readable image (lines " + std::to_string(in.rows) +
           ", pixels " + std::to_string(in.cols) + ", bands " + std::to_string(in.bands) + ", record length " +
           std::to_string(in.recordLength) + ", prefix " + std::to_string(in.prefix) + ")";
}

// Opens a product file whose image data must reach `dataBytes` past the descriptor.
template <class T>
products::FilePtr OpenLongEnough(const std::string& path, std::optional<std::uint64_t> dataBytes, OpenedSource<T>& o) {
    products::FilePtr fp = products::OpenForReading(path);
    // A missing file, or one that is not regular, is told as not existing, with the reason from
    // FileProblem.
    const auto size = RegularFileSize(fp.get());
    if (!size) {
        o.message = "Input File " + path + " Doesnt Exist";
        o.detail = path + ": " + raster::FileProblem(path);
        return nullptr;
    }
    // dataBytes is empty when the size product overflowed, and that case is refused too. The size
    // is checked against kHeader first so that the subtraction cannot wrap.
    if (!dataBytes || *size < kHeader || *size - kHeader < *dataBytes) {
        o.message = "Input File " + path + " is shorter than its descriptor says";
        return nullptr;
    }
    return fp;
}

}  // namespace

BandFiles FindBandFiles(const std::string& inputPath) {
    BandFiles f;
    const std::string folder = products::ProductFolder(inputPath);
    // The names are looked up without regard to case in the product's folder. The first missing
    // name stops the search with its message.
    for (int b = 0; b < 4; ++b) {
        const std::string name = "IMAGERY" + std::to_string(b + 2) + ".T-3";
        const auto found = products::FindFileNoCase(folder, name);
        if (!found) {
            f.message = "Band File " + name + " is missing in " + folder;
            return f;
        }
        f.paths[b] = *found;
    }
    return f;
}

template <class T>
OpenedSource<T> OpenProductSource(const InputImage& in) {
    OpenedSource<T> o;
    o.image = in;
    // A bad layout is refused before any file is opened.
    if (o.message = LayoutProblem(in); !o.message.empty()) return o;
    // Any interleave other than BSQ is read as line-interleaved from the one file.
    if (in.interleave != "BSQ") {
        // The file must hold rows x bands x recordLength bytes past the descriptor.
        auto fp = OpenLongEnough(in.path, Product3(in.rows, in.bands, in.recordLength), o);
        if (fp) o.source = std::make_unique<BilSource<T>>(std::move(fp), in);
        return o;
    }
    if (in.bands != 4) {
        o.message = "The band-sequential product " + in.path + " has " + std::to_string(in.bands) +
                    " bands: registration reads exactly four band files, IMAGERY2.T-3 to IMAGERY5.T-3";
        return o;
    }
    const BandFiles names = FindBandFiles(in.path);
    if (!names.message.empty()) {
        o.message = names.message;
        return o;
    }
    std::vector<products::FilePtr> files;
    for (const std::string& path : names.paths) {
        // Each band file needs rows x recordLength bytes. On failure the message is left by
        // OpenLongEnough.
        auto fp = OpenLongEnough(path, Product3(in.rows, 1, in.recordLength), o);
        if (!fp) return o;
        files.push_back(std::move(fp));
    }
    o.source = std::make_unique<BsqSource<T>>(std::move(files), in);
    return o;
}

template <class T>
OpenedSource<T> OpenTiffSource(const InputImage& in) {
    OpenedSource<T> o;
    // A pipe or a missing file never reaches OpenTiff; TiffOpenProblem supplies the reason
    // instead.
    raster::TiffPtr tif = raster::IsRegularFile(in.path) ? raster::OpenTiff(in.path, "r") : nullptr;
    if (!tif) {
        o.message = "Input File " + in.path + " Doesnt Exist";
        o.detail = TiffOpenProblem(in.path);
        return o;
    }
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
    // A float window takes only 32-bit real samples and an 8-bit window only 8-bit ones. The
    // 16-bit window, the remaining instantiation, takes both 8-bit and 16-bit samples.
    const bool wanted = std::is_same_v<T, float>           ? layout.kind == raster::SampleKind::Float32
                        : std::is_same_v<T, std::uint8_t> ? layout.kind == raster::SampleKind::UInt8
                                                          : layout.kind == raster::SampleKind::UInt8 ||
                                                                layout.kind == raster::SampleKind::UInt16;
    if (!wanted) {
        o.message = "Input File " + in.path + " holds samples that registration does not read (" +
                    raster::SampleFormatText(layout.bits, layout.format) +
                    "): it reads unsigned 8-bit, unsigned 16-bit and 32-bit real samples";
        return o;
    }
    // Sizes that do not fit an int are refused, since windows and tiles are counted in int.
    if (layout.rows > INT32_MAX || layout.cols > INT32_MAX) {
        o.message = "Unable to read the input file " + in.path;
        o.detail = in.path + ": it has " + std::to_string(layout.rows) + " rows and " + std::to_string(layout.cols) +
                   " columns; registration reads at most " + std::to_string(INT32_MAX) + " of each";
        return o;
    }
    // The TIFF is described like a product: records as long as its columns, with no prefix.
    o.image = in;
    o.image.rows = int(layout.rows), o.image.cols = int(layout.cols), o.image.bands = layout.bands;
    o.image.bits = layout.bits, o.image.sampleFormat = layout.format, o.image.planar = layout.planar;
    o.image.recordLength = o.image.cols, o.image.prefix = 0;
    auto source = std::make_unique<TiffSource<T>>(std::move(tif), layout);
    if (!source->Usable()) {
        const std::string& why = source->Problem();
        o.message = "Unable to read the input file " + in.path;
        // When the reader gives no reason, a general one about strip and tile sizes is used.
        o.detail = in.path + ": " + (why.empty() ? "its strips or tiles are larger than the file can hold" : why);
        return o;
    }
    o.source = std::move(source);
    return o;
}

// Only these sample types are built. Product sources come as 8 and 16 bits; TIFF sources also come
// as float.
template OpenedSource<std::uint8_t> OpenProductSource<std::uint8_t>(const InputImage&);
template OpenedSource<std::uint16_t> OpenProductSource<std::uint16_t>(const InputImage&);
template OpenedSource<std::uint8_t> OpenTiffSource<std::uint8_t>(const InputImage&);
template OpenedSource<std::uint16_t> OpenTiffSource<std::uint16_t>(const InputImage&);
template OpenedSource<float> OpenTiffSource<float>(const InputImage&);

}  // namespace alignor
