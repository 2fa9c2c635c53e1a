/*
 * Opens the registration's sources and reads lines of samples from them: an interleaved-by-line
 * product file, the four band files of a band-sequential product, or a TIFF. Each Read fills dst
 * with count lines, each line being one record per band laid end to end and converted to the
 * sample type T. The open functions check the layout, and that every file is long enough, before
 * they build a source. When a check fails they return a message and detail instead of a source.
 * Only the four explicit instantiations at the end can be called from other files.
 */
#include "tools/alignor/core/LineSources.h"

#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "tools/alignor/core/TextNumbers.h"

#include <tiffio.h>

#include <sys/stat.h>

#include <cstdio>
#include <type_traits>
#include <vector>

namespace alignor {

namespace {

// Every product file, band files included, starts with a descriptor of this length before its
// records.
constexpr std::uint64_t kHeader = products::kDescriptorLength;

// Takes the size from the open descriptor, so it describes the file actually read; anything that
// is not a regular file gives nothing.
std::optional<std::uint64_t> RegularFileSize(std::FILE* fp) {
    struct stat st {};
    if (!fp || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::uint64_t(st.st_size);
}

// a x b x c without overflow; nothing when it does not fit.
std::optional<std::uint64_t> Product3(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t ab = 0, abc = 0;
    // Example: 10000 rows × 4 bands × 10000 samples is 4e8 and fits. A product whose size
    // overflows 64 bits gives nothing, which OpenLongEnough reports as too short rather than
    // letting the size wrap.
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
    return abc;
}

bool ReadAt(std::FILE* fp, std::uint64_t offset, std::uint8_t* dst, std::size_t bytes) {
    // Both the seek and a full read must succeed; a short read at the end of the file is a
    // failure.
    return fseeko(fp, off_t(offset), SEEK_SET) == 0 && std::fread(dst, 1, bytes, fp) == bytes;
}

template <class T>
void Widen(const std::uint8_t* src, std::size_t n, T* dst) {
    // Product samples are single bytes, and each keeps its value when converted to T.
    for (std::size_t i = 0; i < n; ++i) dst[i] = T(src[i]);
}

// Lines of all bands, one record per band, one after the other from byte 540.
template <class T>
class BilSource : public LineSource<T> {
public:
    BilSource(products::FilePtr fp, const InputImage& in) : m_fp(std::move(fp)), m_in(in) {}
    bool Read(int first, int count, T* dst) override {
        const std::size_t lineBytes = std::size_t(m_in.bands) * m_in.recordLength;
        m_bytes.resize(lineBytes * count);
        if (!ReadAt(m_fp.get(), kHeader + std::uint64_t(first) * lineBytes, m_bytes.data(), m_bytes.size()))
            return false;
        // Whole records reach dst, so any prefix samples sit at the start of each record.
        Widen(m_bytes.data(), m_bytes.size(), dst);
        return true;
    }

private:
    products::FilePtr m_fp;
    InputImage m_in;
    std::vector<std::uint8_t> m_bytes;
};

// One record a line in each of the four band files.
template <class T>
class BsqSource : public LineSource<T> {
public:
    BsqSource(std::vector<products::FilePtr> files, const InputImage& in) : m_files(std::move(files)), m_in(in) {}
    bool Read(int first, int count, T* dst) override {
        const std::size_t record = std::size_t(m_in.recordLength);
        m_bytes.resize(record);
        for (int line = 0; line < count; ++line)
            for (std::size_t b = 0; b < m_files.size(); ++b) {
                // Each band file has its own descriptor, so line n of any band sits at the same
                // offset in its file.
                const std::uint64_t at = kHeader + std::uint64_t(first + line) * record;
                if (!ReadAt(m_files[b].get(), at, m_bytes.data(), record)) return false;
                Widen(m_bytes.data(), record, dst + (std::size_t(line) * m_files.size() + b) * record);
            }
        return true;
    }

private:
    std::vector<products::FilePtr> m_files;
    InputImage m_in;
    std::vector<std::uint8_t> m_bytes;
};

// Rows of every organisation, the samples of a pixel spread into one record per band.
template <class T>
class TiffSource : public LineSource<T> {
public:
    TiffSource(raster::TiffPtr tif, const raster::TiffLayout& layout) : m_tif(std::move(tif)), m_layout(layout) {}
    bool Read(int first, int count, T* dst) override {
        // need tells VisitTiffRows which rows belong to the span from first up to first + count.
        const std::uint32_t from = std::uint32_t(first), to = std::uint32_t(first + count);
        const int bands = m_layout.bands;
        const std::size_t cols = m_layout.cols;
        auto need = [&](std::uint32_t r) { return r >= from && r < to; };
        auto visit = [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
            // Each row lands in dst by its distance from first, as bands records of cols samples.
            T* line = dst + std::size_t(r - from) * bands * cols;
            raster::WithSampleType(*m_layout.kind, [&](auto type) {
                using S = decltype(type);
                // Separate planes give one band per visit, which is copied straight into its
                // record. Chunky rows hold bands samples per pixel and are pulled apart, so sample
                // c × bands + b goes to column c of band b.
                if (m_layout.Separate()) {
                    T* rec = line + std::size_t(plane) * cols;
                    for (std::size_t c = 0; c < cols; ++c) rec[c] = T(raster::LoadSample<S>(samples, c));
                } else {
                    for (std::size_t c = 0; c < cols; ++c)
                        for (int b = 0; b < bands; ++b)
                            line[std::size_t(b) * cols + c] = T(raster::LoadSample<S>(samples, c * bands + b));
                }
                return 0;
            });
            return true;
        };
        // Read succeeds only when the row visit ran to completion.
        return raster::VisitTiffRows(m_tif.get(), m_layout, need, visit, true) == raster::RowsResult::Done;
    }

private:
    raster::TiffPtr m_tif;
    raster::TiffLayout m_layout;
};

std::string LayoutProblem(const InputImage& in) {
    const bool readable = in.rows >= 1 && in.cols >= 1 && in.bands >= 1 && in.prefix >= 0 && in.recordLength >= 1 &&
                          std::int64_t(in.prefix) + in.cols <= in.recordLength;
    if (readable) return {};
    return "The descriptor of " + in.path + " describes no readable image (lines " + std::to_string(in.rows) +
           ", pixels " + std::to_string(in.cols) + ", bands " + std::to_string(in.bands) + ", record length " +
           std::to_string(in.recordLength) + ", prefix " + std::to_string(in.prefix) + ")";
}

// Opens a product file whose image data must reach `dataBytes` past the descriptor.
template <class T>
products::FilePtr OpenLongEnough(const std::string& path, std::optional<std::uint64_t> dataBytes, OpenedSource<T>& o) {
    products::FilePtr fp = products::OpenForReading(path);
    const auto size = RegularFileSize(fp.get());
    if (!size) {
        // The file is missing, is not regular, or could not be opened; the detail says which.
        o.message = "Input File " + path + " Doesnt Exist";
        o.detail = path + ": " + raster::FileProblem(path);
        return nullptr;
    }
    // Subtracts the descriptor from the size instead of adding it to the data, so the comparison
    // cannot overflow. An overflowing data size counts as too short.
    if (!dataBytes || *size < kHeader || *size - kHeader < *dataBytes) {
        o.message = "Input File " + path + " is shorter than its descriptor says";
        return nullptr;
    }
    return fp;
}

}  // namespace

BandFiles FindBandFiles(const std::string& inputPath) {
    BandFiles f;
    // Looks the band names up without regard to case in the input's product folder. The search
    // stops at the first missing band and leaves the later paths empty.
    const std::string folder = products::ProductFolder(inputPath);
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
    // A layout that describes no image stops here, before any file is opened.
    if (o.message = LayoutProblem(in); !o.message.empty()) return o;
    if (in.interleave != "BSQ") {
        // Line-interleaved data holds rows × bands records of recordLength bytes after the
        // descriptor.
        auto fp = OpenLongEnough(in.path, Product3(in.rows, in.bands, in.recordLength), o);
        if (fp) o.source = std::make_unique<BilSource<T>>(std::move(fp), in);
        return o;
    }
    // The four band file names are fixed, so any other band count is refused instead of being
    // partly read.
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
        // Each band file holds one record per line. At the first short or missing file, the files
        // already opened are dropped with the vector, and o carries that file's message.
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
    raster::TiffPtr tif = raster::IsRegularFile(in.path) ? raster::OpenTiff(in.path, "r") : nullptr;
    if (!tif) {
        o.message = "Input File " + in.path + " Doesnt Exist";
        o.detail = TiffOpenProblem(in.path);
        return o;
    }
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
    // A float source takes only 32-bit real samples. Any other T takes unsigned 8-bit or 16-bit
    // samples, which TiffSource converts to T.
    const bool wanted = std::is_same_v<T, float> ? layout.kind == raster::SampleKind::Float32
                                                 : layout.kind == raster::SampleKind::UInt8 ||
                                                       layout.kind == raster::SampleKind::UInt16;
    if (!wanted || !layout.UnitsFit(tif.get()) || layout.rows > INT32_MAX || layout.cols > INT32_MAX) {
        o.message = "Input File " + in.path + " holds samples that registration does not read (" +
                    std::to_string(layout.bits) + " bits, sample format " + std::to_string(layout.format) +
                    "): it reads unsigned 8-bit, unsigned 16-bit and 32-bit real samples";
        return o;
    }
    // The image is copied in only on success, with the layout as the file has it now rather than
    // as the header recorded it.
    o.image = in;
    o.image.rows = int(layout.rows), o.image.cols = int(layout.cols), o.image.bands = layout.bands;
    o.image.bits = layout.bits, o.image.sampleFormat = layout.format, o.image.planar = layout.planar;
    o.image.recordLength = o.image.cols, o.image.prefix = 0;
    o.source = std::make_unique<TiffSource<T>>(std::move(tif), layout);
    return o;
}

// The templates are defined in this file, so these four are the only combinations other files can
// link to: products as 8 or 16 bits, TIFFs as 16 bits or float.
template OpenedSource<std::uint8_t> OpenProductSource<std::uint8_t>(const InputImage&);
template OpenedSource<std::uint16_t> OpenProductSource<std::uint16_t>(const InputImage&);
template OpenedSource<std::uint16_t> OpenTiffSource<std::uint16_t>(const InputImage&);
template OpenedSource<float> OpenTiffSource<float>(const InputImage&);

}  // namespace alignor
