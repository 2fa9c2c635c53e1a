/*
 * ChooseKernel turns a filter name and its settings into a FileKernel, and the two file roads
 * stream a source through it. Rows are read in order into a WindowRing that keeps the last n of
 * them. As soon as an output row's window is full, it is filtered by CRowFilter and written, so
 * only about n + 5 rows are held at once. The .mrz road copies the header and any trailing bytes
 * around the filtered samples, and the GeoTIFF road writes an uncompressed output opened from the
 * source's structure. Both write to the output's write path and commit only after every step
 * succeeds; any failure shows its message and returns -1.
 */
#include "FileFilter.h"

#include "skyloom/enhance/FileHandle.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffReadFailure.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/TiffWriting.h"

#include <sys/stat.h>

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace filefilter {

namespace {

// The unsigned char cast keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Fills from the top-left corner only. Cells outside the given rows and columns keep their values,
// so a 3 by 3 pattern leaves the rest of a larger kernel as it was.
void SetRows(Kernel& k, std::initializer_list<std::initializer_list<int>> rows) {
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (int v : row) k[r][c++] = v;
        ++r;
    }
}

// Each failure helper returns -1 after its message, so callers can return it directly or use it
// before a comma that yields nullptr.
int Fail(const char* text) {
    platform::AfxMessageBox(text);
    return -1;
}

// A source that could not be opened or read: the message, with the file, and why
// beside it.
int FailReading(const std::string& detail) {
    platform::AfxMessageBox("Could not open file for reading", platform::MB_OK, detail);
    return -1;
}

// A file that could not be written: the message, with the file, that writing it
// failed and why beside it.
int FailWriting(const char* text, const std::string& detail) {
    platform::AfxMessageBox(text, platform::MB_OK, detail);
    return -1;
}

// The detail also carries the TIFF library's error count so far.
std::string WriteDetail(const std::string& path, int error) {
    return raster::WriteFailureDetail(path, error, raster::TiffErrorCount());
}

}  // namespace

// The settings are copied first, so a name that no branch below matches comes back with them as
// given and the rule as FileKernel starts it.
KernelChoice ChooseKernel(const KernelSettings& in) {
    KernelChoice out;
    FileKernel& k = out.kernel;
    out.engineThreshold = in.engineThreshold;
    k.threshold = in.engineThreshold;
    k.window = in.dimension;
    k.divisor = in.divisor;
    k.offset = in.offset;
    // The flag only reports a dimension other than 3 or 5; the kernel is still built from that
    // dimension.
    if (in.dimension != 3 && in.dimension != 5) out.incorrectDimensions = true;
    // The first four groups compare lower-cased names. The later ones accept only the two
    // spellings shown, so "EMBOSS", for example, matches nothing.
    const std::string name = in.name, lower = Lower(in.name);
    if (lower == "mean") {
        const int n = in.dimension;
        // The kernel is rebuilt whole rather than edited. Every cell of the n by n window, capped
        // at 10 by 10, is then set to 1, which gives 25 ones for dimension 5.
        k = {Rule::Mean, RankKind::Median, n, {}, {}, {}, n * n, 0.0f, k.threshold};
        for (int r = 0; r < n && r < 10; ++r)
            for (int c = 0; c < n && c < 10; ++c) k.kernel[r][c] = 1;
    } else if (lower == "median" || lower == "range" || lower == "minimum" || lower == "maximum") {
        k.rule = Rule::Rank;
        // Among the four accepted names, only "minimum" reaches the last arm.
        k.rank = lower == "median"  ? RankKind::Median
                 : lower == "range" ? RankKind::Range
                 : lower == "maximum" ? RankKind::Maximum
                                      : RankKind::Minimum;
        // Rank filters always run at 3 by 3, whatever dimension was given, and rankWindow tells
        // the caller so.
        k.window = 3;
        out.rankWindow = true;
    } else if (lower == "sobel" || lower == "sobeledge" || lower == "perwitt") {
        k.rule = Rule::Gradient;
        k.window = 3;
        k.divisor = in.engineDivisor;
        k.offset = 0.0f;
        if (lower == "perwitt") {
            // Perwitt also sets the threshold to 20, in the result as well as in the kernel. Sobel
            // and sobeledge keep the given threshold and share one pattern.
            out.engineThreshold = k.threshold = 20;
            SetRows(k.kernel, {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}});
        } else {
            SetRows(k.kernel, {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}});
        }
    } else if (lower == "simpleedge") {
        k.rule = Rule::Kernel;
        k.window = 3;
        SetRows(k.kernel, {{1, 0, 0}, {0, 0, 0}, {0, 0, -1}});
        k.divisor = 1;
        k.offset = 0.0f;
    } else if (lower == "userdef" || lower == "userdefined") {
        k.rule = Rule::Kernel;
        k.window = in.dimension;
        // Without a user kernel, the cells keep the values they had.
        if (in.userKernel) std::memcpy(k.kernel, *in.userKernel, sizeof(Kernel));
        k.divisor = in.engineDivisor;
        k.offset = 0.0f;
    } else if (name == "edgesharpen" || name == "EdgeSharpen") {
        k.rule = Rule::Kernel;
        k.window = 3;
        SetRows(k.kernel, {{-1, -1, -1}, {-1, 17, -1}, {-1, -1, -1}});
        // The cells sum to 17 - 8 = 9, matching this divisor, so a flat area keeps its level.
        k.divisor = 9;
        k.offset = 0.0f;
    } else if (name == "emboss" || name == "Emboss") {
        k.rule = Rule::Kernel;
        k.window = 3;
        SetRows(k.kernel, {{-1, 0, 0}, {0, 0, 0}, {0, 0, 1}});
        k.divisor = 1;
        // The result is the bottom-right minus the top-left sample, plus 128, so a flat area comes
        // out at 128.
        k.offset = 128.0f;
    } else if (name == "guassian" || name == "Guassian") {
        k.rule = Rule::Kernel;
        k.window = 5;
        SetRows(k.kernel, {{0, 0, 1, 0, 0}, {0, 1, 2, 1, 0}, {1, 2, 4, 2, 1}, {0, 1, 2, 1, 0}, {0, 0, 1, 0, 0}});
        // The 25 cells sum to 1 + 4 + 10 + 4 + 1 = 20, so a flat area keeps its level.
        k.divisor = 20;
        k.offset = 0.0f;
    } else if (name == "edgedetect" || name == "EdgeDetect") {
        k.rule = Rule::EdgeDetect;
        k.window = 3;
        // Edge detect uses its own x and y patterns and keeps the divisor and offset from the
        // settings.
        SetRows(k.edgeX, {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}});
        SetRows(k.edgeY, {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}});
    }
    // The window actually used is reported back: median asked for at 5 reports 3.
    out.dimension = k.window;
    return out;
}

// ---- streaming rows through a window of n

namespace {

// Keeps the last n rows taken and hands out each output row's window as soon as its
// rows are there; rows above the first and below the last repeat the edge row.
template <class T>
class WindowRing {
public:
    using Emit = std::function<bool(int y, const T* const* window)>;
    // m_h is the half-window, so n 5 gives 2; each of the n slots holds one row of `length`
    // samples.
    WindowRing(int n, int rows, std::size_t length, Emit emit)
        : m_n(n), m_h((n - 1) / 2), m_rows(rows), m_slots(std::size_t(n), std::vector<T>(length)),
          m_window(std::size_t(n)), m_emit(std::move(emit)) {}

    // Row r goes to slot r mod n and overwrites row r - n. No window still to be emitted needs
    // that row once row r is taken.
    T* Slot(int row) { return m_slots[std::size_t(row % m_n)].data(); }
    // Row r is in its slot: emit every row whose window is complete.
    bool Took(int r) {
        // Output y needs rows up to y + h. With n 5, taking row 2 emits row 0, whose window rows
        // -2..2 clamp to 0, 0, 0, 1, 2.
        while (m_next + m_h <= r)
            if (!EmitNext()) return false;
        return true;
    }
    // Call this after the last row is taken: it emits the waiting rows, whose lower neighbours
    // clamp to the last row.
    bool Finish() {
        while (m_next < m_rows)
            if (!EmitNext()) return false;
        return true;
    }

private:
    bool EmitNext() {
        const int y = m_next++;
        // Clamping repeats the edge row. Every row referenced is among the last n taken, since
        // rows are taken up to y + h or to the end.
        for (int i = 0; i < m_n; ++i) m_window[i] = Slot(std::clamp(y - m_h + i, 0, m_rows - 1));
        // A false from the emitter stops the ring and is passed back to the reading loop.
        return m_emit(y, m_window.data());
    }

    int m_n, m_h, m_rows, m_next = 0;
    std::vector<std::vector<T>> m_slots;
    std::vector<const T*> m_window;
    Emit m_emit;
};

using enhance::FilePtr;

class ProgressRun {
public:
    // A null progress turns every call into nothing. The destructor hides and destroys the window
    // on any exit, including a thrown bad_alloc.
    ProgressRun(platform::IProgress* p, int rows) : m_p(p) {
        if (!m_p) return;
        m_p->SetCaption("Progress Monitor");
        m_p->Create();
        m_p->SetStatus("Applying filter ....");
        m_p->SetRange(0, rows);
        m_p->SetStep(1);
        m_p->Show();
    }
    ~ProgressRun() {
        if (!m_p) return;
        m_p->Hide();
        m_p->DestroyWindow();
    }
    void Step() {
        if (m_p) m_p->StepIt();
    }

private:
    platform::IProgress* m_p;
};

// Copies 64 KiB at a time until a short read. It returns false on a short write or a read error,
// and true at end of file.
bool CopyRest(std::FILE* in, std::FILE* out) {
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n > 0 && std::fwrite(chunk.data(), 1, n, out) != n) return false;
        if (n < chunk.size()) return !std::ferror(in);
    }
}

// A rule must be chosen and the window must be 1..10, the same cap as the Mean branch's loops.
bool Usable(const FileKernel& k) { return k.rule != Rule::None && k.window >= 1 && k.window <= 10; }

// What a run holds: the n window rows, the output row and the row filter's work
// (column sums of four bytes a sample, three sorted columns), about n + 5 rows. This
// bound takes the longest rows of real images (100,000 columns of 500 bands) with
// room to spare; a header that claims more is not believed however large its file.
constexpr std::uint64_t kMostHeld = std::uint64_t(1) << 30;

// The message of a step with the file and the reason beside it.
int FailWith(const char* text, const std::string& path, const std::string& reason) {
    platform::AfxMessageBox(text, platform::MB_OK, path + ": " + reason);
    return -1;
}

std::string HeldRefusal(const FileKernel& k, std::uint64_t rowBytes) {
    // For example, a 3-wide window on rows of 200,000,000 bytes would hold 8 of them, 1.6 GB,
    // above the 2^30 bound, and is refused. Rows of 100,000 columns by 500 one-byte bands at
    // window 5 hold 10 × 50,000,000 = 500 MB and pass. An empty string means accepted.
    const std::uint64_t held = (std::uint64_t(k.window) + 5) * rowBytes;
    if (held <= kMostHeld) return {};
    return "a row of " + std::to_string(rowBytes) + " bytes is longer than the filter can work with (it holds " +
           std::to_string(k.window + 5) + " such rows at once)";
}

std::uint64_t FileBytes(std::FILE* fp) {
    struct stat st {};
    // Returns 0 when fstat fails or the size is not positive.
    return ::fstat(::fileno(fp), &st) == 0 && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
}

// One filter per band of a band-interleaved-by-line row, or one for the whole
// pixel-interleaved row; rows y < h and y >= rows - h are copied.
class MrzRows {
public:
    // Holds the kernel by reference, so the FileKernel passed in must outlive this object.
    // Band-interleaved-by-line rows get one filter per band over m_cols samples, and
    // pixel-interleaved rows get one filter over all bands.
    MrzRows(const CImageInfo& info, const FileKernel& k)
        : m_k(k), m_rows(info.m_rows), m_cols(info.m_cols), m_bands(info.m_bands), m_h((k.window - 1) / 2),
          m_bil(info.m_interleave != 0), m_length(std::size_t(m_cols) * m_bands), m_bandWindow(std::size_t(k.window)) {
        if (m_bil)
            for (int b = 0; b < m_bands; ++b) m_filters.emplace_back(k, 1, m_cols, 8, true);
        else
            m_filters.emplace_back(k, m_bands, m_cols, 8, true);
    }

    void Row(int y, const std::uint8_t* const* window, std::uint8_t* out) {
        // Rows within h of the top or bottom are written unfiltered, since window[h] is row y
        // itself. With n 5 and 100 rows, rows 0, 1, 98 and 99 are copied.
        if (y < m_h || y >= m_rows - m_h) {
            std::memcpy(out, window[m_h], m_length);
            return;
        }
        if (!m_bil) {
            m_filters[0].Filter(window, out);
            return;
        }
        // Such a row holds each band's m_cols samples one after another. Band b's window is
        // therefore each window row shifted by b * m_cols, and its result lands at the same
        // offset.
        for (int b = 0; b < m_bands; ++b) {
            const std::size_t at = std::size_t(b) * m_cols;
            for (int i = 0; i < m_k.window; ++i) m_bandWindow[std::size_t(i)] = window[i] + at;
            m_filters[std::size_t(b)].Filter(m_bandWindow.data(), out + at);
        }
    }

private:
    const FileKernel& m_k;
    int m_rows, m_cols, m_bands, m_h;
    bool m_bil;
    std::size_t m_length;
    std::vector<const std::uint8_t*> m_bandWindow;
    std::vector<CRowFilter<std::uint8_t>> m_filters;
};

int FilterMrzRows(std::FILE* in, std::FILE* out, const CImageInfo& info, const FileKernel& k,
                  platform::IProgress* progress, bool& readFailed, int& readError) {
    const int rows = info.m_rows;
    const std::size_t length = std::size_t(info.m_cols) * info.m_bands;
    std::vector<std::uint8_t> row(length);
    MrzRows filter(info, k);
    ProgressRun run(progress, rows);
    platform::WaitCursor wait;
    // Rows are filtered and written in order of y. A short write returns false and stops the loop
    // below with readFailed still false, which tells the caller it was a write that failed.
    WindowRing<std::uint8_t> ring(k.window, rows, length, [&](int y, const std::uint8_t* const* window) {
        filter.Row(y, window, row.data());
        run.Step();
        return std::fwrite(row.data(), 1, length, out) == length;
    });
    for (int r = 0; r < rows; ++r) {
        // errno is cleared before each read, so readError belongs to the read that fell short.
        errno = 0;
        if (std::fread(ring.Slot(r), 1, length, in) != length) {
            readFailed = true;
            readError = errno;
            return -1;
        }
        if (!ring.Took(r)) return -1;
    }
    return ring.Finish() ? 1 : -1;
}

}  // namespace

std::string MrzSourceRefusal(const CImageInfo& info) {
    // The checks run in the order type, interleaving, sizes, and the first that fails gives the
    // reason. An empty string means accepted.
    if (info.m_dataType != MRZ_TYPE_UINT8)
        return "its samples are " + MrzSamplesText(info.m_dataType) + "; the filters take 8-bit samples";
    if (info.m_interleave != 0 && info.m_interleave != 1)
        return "its header gives interleaving " + std::to_string(info.m_interleave) +
               "; only 0 (band-interleaved by pixel) and 1 (band-interleaved by line) are read";
    if (info.m_rows < 1 || info.m_cols < 1 || info.m_bands < 1 || info.m_bands > MRZ_MAX_BANDS)
        return "its header gives " + raster::CountText(info.m_rows, "row") + ", " +
               raster::CountText(info.m_cols, "column") + " and " + raster::CountText(info.m_bands, "band");
    return {};
}

int RefuseDataType(const std::string& source, const std::string& reason) {
    platform::AfxMessageBox("Cannot Support data type", platform::MB_OK, source + ": " + reason);
    return -1;
}

namespace {

// The source's stream after the checks of the ".mrz" road, or nothing after the
// message of the first that fails.
FilePtr CheckedMrz(const std::string& source, const CImageInfo& info, const FileKernel& k) {
    // The header is checked before opening and the kernel after, so an unreadable source is
    // reported before a bad kernel.
    if (const std::string refusal = MrzSourceRefusal(info); !refusal.empty())
        return RefuseDataType(source, refusal), nullptr;
    errno = 0;
    FilePtr in(raster::OpenRegularStream(source, "rb"));
    if (!in) return FailReading(raster::OpenFailureDetail(source, errno)), nullptr;
    if (!Usable(k) || k.window % 2 == 0) return Fail("Corrupt Filter dimension"), nullptr;
    // The header's sizes are believed only as far as the file bears them out.
    std::string refusal = MrzSizeRefusal(info, FileBytes(in.get()));
    // Row bytes are columns times bands, since only one-byte samples get this far.
    if (refusal.empty()) refusal = HeldRefusal(k, std::uint64_t(info.m_cols) * std::uint64_t(info.m_bands));
    if (!refusal.empty()) return FailWith("Could not open file for reading", source, refusal), nullptr;
    return in;
}

int FilterMrzSteps(const std::string& source, const std::string& destination, const CImageInfo& info,
                   const FileKernel& k, platform::IProgress* progress) {
    FilePtr in = CheckedMrz(source, info, k);
    if (!in) return -1;
    raster::CSafeOutput output(destination);
    // The stream is opened on the output's write path, and the destination is reached only through
    // Commit below.
    FilePtr out(output.IsOpen() ? raster::OpenRegularStream(output.WritePath(), "wb") : nullptr);
    if (!out)
        return FailWriting("Could not open file for writing",
                           output.IsOpen() ? WriteDetail(destination, errno)
                                           : raster::WriteFailureDetail(destination, output.Error()));
    // The header is copied unchanged, MRZ_HEADER_LENGTH bytes, ahead of the samples.
    std::vector<char> header(MRZ_HEADER_LENGTH);
    errno = 0;
    bool readFailed = std::fread(header.data(), 1, header.size(), in.get()) != header.size();
    if (readFailed) return FailReading(MrzUnreadDetail(source, info, ::fileno(in.get()), errno));
    errno = 0;
    if (std::fwrite(header.data(), 1, header.size(), out.get()) != header.size())
        return FailWriting("Unable to Write to Disk", WriteDetail(destination, errno));
    int readError = 0;
    const int rows = FilterMrzRows(in.get(), out.get(), info, k, progress, readFailed, readError);
    // errno is saved at once, before the trailing copy and fclose can change it. It is the cause
    // reported when the rows failed.
    const int error = errno;
    if (readFailed) return FailReading(MrzUnreadDetail(source, info, ::fileno(in.get()), readError));
    // Whatever follows the samples stays with them.
    const bool written = rows == 1 && CopyRest(in.get(), out.get()) && std::fclose(out.release()) == 0;
    if (!written) return FailWriting("Unable to Write to Disk", WriteDetail(destination, rows == 1 ? errno : error));
    // The source is closed before the commit.
    in.reset();
    if (!output.Commit())
        return FailWriting("Error in creating outputfile : 1014", raster::WriteFailureDetail(destination, output.Error()));
    return 1;
}

// The sizes are checked before anything is allocated; should memory run out all the
// same, the run ends with a message rather than the program.
template <class Steps>
int Guarded(const std::string& source, Steps steps) {
    try {
        return steps();
    } catch (const std::bad_alloc&) {
        // Allocations sized from the header, such as the ring's rows, end here as a message and
        // -1.
        return FailWith("Unable to Write to Disk", source, "not enough memory for the rows of the filter");
    }
}

}  // namespace

int CheckMrzSource(const std::string& source, const CImageInfo& info, const FileKernel& k) {
    // Runs the checks without writing anything; the opened stream closes when the lambda returns.
    return Guarded(source, [&] { return CheckedMrz(source, info, k) ? 1 : -1; });
}

int FilterMrzFile(const std::string& source, const std::string& destination, const CImageInfo& info,
                  const FileKernel& k, platform::IProgress* progress) {
    return Guarded(source, [&] { return FilterMrzSteps(source, destination, info, k, progress); });
}

// ---- GeoTIFF

namespace {

// Rows in their order from strips or tiles, filtered as their windows fill, and
// written through the row writer, which gathers tiles when the output has them.
template <class T>
raster::RowsResult FilterTiffRows(TIFF* in, TIFF* out, const raster::TiffLayout& layout, const FileKernel& k,
                                  platform::IProgress* progress, bool& writeFailed) {
    const int rows = int(layout.rows), cols = int(layout.cols), bands = layout.bands;
    const std::size_t length = std::size_t(cols) * bands;
    std::vector<T> row(length);
    CRowFilter<T> filter(k, bands, cols, layout.bits, false);
    raster::CTiffRowWriter writer(out, std::size_t(bands) * sizeof(T));
    ProgressRun run(progress, rows);
    platform::WaitCursor wait;
    WindowRing<T> ring(k.window, rows, length, [&](int y, const T* const* window) {
        filter.Filter(window, row.data());
        run.Step();
        // A failed write sets writeFailed so the caller can tell it from a read that stopped.
        if (writer.Write(std::uint32_t(y), reinterpret_cast<const std::uint8_t*>(row.data()))) return true;
        writeFailed = true;
        return false;
    });
    const raster::RowsResult result = raster::VisitTiffRows(
        in, layout, nullptr,
        [&](int, std::uint32_t r, const std::uint8_t* samples) {
            // Row r is copied into its slot before Took, which may emit rows that read earlier
            // slots. Rows must arrive in order 0..rows-1 for the ring to hold the right ones.
            std::memcpy(ring.Slot(int(r)), samples, length * sizeof(T));
            return ring.Took(int(r));
        },
        true);
    if (result != raster::RowsResult::Done) return result;
    // When every row was read but an emit at the end failed, the result is Stopped.
    return ring.Finish() ? result : raster::RowsResult::Stopped;
}

int RefusedLayout(const std::string& source, const raster::TiffLayout& l, const FileKernel& k) {
    // Separate band planes are refused before the sample type is looked at.
    if (l.Separate()) return Fail("Not Implemented for this version");
    // Only unsigned 8- and 16-bit samples pass, and more than 16 bits is refused even for those
    // kinds.
    if (!l.kind || (*l.kind != raster::SampleKind::UInt8 && *l.kind != raster::SampleKind::UInt16) || l.bits > 16)
        return RefuseDataType(source, "its samples are " + raster::SampleFormatText(l.bits, l.format) +
                                          "; the filters take unsigned 8- and 16-bit samples");
    // Returns 0 when accepted, and -1 after the message otherwise.
    if (!Usable(k) || k.window % 2 == 0) return Fail("Corrupt Filter dimension");
    return 0;
}

// The checks of the GeoTIFF road, with the source left open in `in`: 1, or -1 after
// the message of the first that fails.
int CheckGeoTiff(const std::string& source, const FileKernel& k, CTiffStructure& in) {
    errno = 0;
    // The probe is closed at the end of this statement. A path that cannot be opened gets a
    // reading message with errno before the TIFF library is tried.
    if (FilePtr probe(raster::OpenRegularStream(source, "rb")); !probe) return FailReading(raster::OpenFailureDetail(source, errno));
    if (!in.OpenForRead(source)) return -1;
    const raster::TiffLayout layout = raster::TiffLayout::Read(in.m_tif.get());
    if (RefusedLayout(source, layout, k) != 0) return -1;
    // The tags' sizes are believed only as far as the file bears them out.
    std::string refusal = raster::WalkRefusal(in.m_tif.get(), layout);
    if (refusal.empty())
        refusal = HeldRefusal(k, std::uint64_t(layout.cols) * layout.bands * raster::BytesOf(*layout.kind));
    if (!refusal.empty()) return RefuseDataType(source, refusal);
    return 1;
}

int FilterGeoTiffSteps(const std::string& source, const std::string& destination, const FileKernel& k,
                       platform::IProgress* progress) {
    CTiffStructure in;
    // The checks leave the source open in `in`, and its layout is read again from that handle.
    if (CheckGeoTiff(source, k, in) != 1) return -1;
    const raster::TiffLayout layout = raster::TiffLayout::Read(in.m_tif.get());
    raster::CSafeOutput output(destination);
    if (!output.IsOpen())
        return FailWriting("Could not open file for writing", raster::WriteFailureDetail(destination, output.Error()));
    CTiffStructure out;
    // The output is opened on the write path from the source's structure, then set to no
    // compression whatever the source used.
    if (!out.OpenForWrite(output.WritePath(), in)) return -1;
    TIFFSetField(out.m_tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    bool writeFailed = false;
    errno = 0;
    // The library's error count is taken before the rows, and that earlier count is what the
    // reading detail is given.
    const unsigned errors = raster::TiffErrorCount();
    // More than 8 bits (at most 16 by now) goes through 16-bit rows; the rest goes through bytes.
    const raster::RowsResult result = layout.bits > 8
        ? FilterTiffRows<std::uint16_t>(in.m_tif.get(), out.m_tif.get(), layout, k, progress, writeFailed)
        : FilterTiffRows<std::uint8_t>(in.m_tif.get(), out.m_tif.get(), layout, k, progress, writeFailed);
    // errno is kept before Close can change it, and it is reported when the rows were not all
    // written.
    int error = errno;
    // ReadError and Refused are reading failures. Any other result short of Done, or a writer
    // failure, is a writing failure.
    if (result == raster::RowsResult::ReadError || result == raster::RowsResult::Refused)
        return FailReading(raster::RowsFailureDetail(source, in.m_tif.get(), layout, errors));
    const bool rowsWritten = !writeFailed && result == raster::RowsResult::Done;
    if (!rowsWritten || !out.Close())
        return FailWriting("Unable to Write to Disk", WriteDetail(destination, rowsWritten ? errno : error));
    // The source is closed only after the output has closed, and before the commit.
    in.Close();
    if (!output.Commit())
        return FailWriting("Error in creating outputfile : 1014", raster::WriteFailureDetail(destination, output.Error()));
    return 1;
}

}  // namespace

int CheckGeoTiffSource(const std::string& source, const FileKernel& k) {
    // `in` lives outside the guarded lambda and closes when this function returns.
    CTiffStructure in;
    return Guarded(source, [&] { return CheckGeoTiff(source, k, in); });
}

int FilterGeoTiffFile(const std::string& source, const std::string& destination, const FileKernel& k,
                      platform::IProgress* progress) {
    return Guarded(source, [&] { return FilterGeoTiffSteps(source, destination, k, progress); });
}

std::string OutputName(const std::string& chosen, const std::string& title, const std::string& ext) {
    // The extension replaces everything from the first dot of the last path part, not from the
    // last dot. For example, "/data/scene.v2.tif" with "mrz" gives "/data/scene.mrz", and dots in
    // directory names stay.
    std::string path = chosen.empty() ? title : chosen;
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find('.', nameStart);
    if (dot != std::string::npos) path.erase(dot);
    // A name with no dot just gets the extension appended.
    return path + "." + ext;
}

}  // namespace filefilter
