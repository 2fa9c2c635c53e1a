#include "FileFilter.h"

#include "skyloom/enhance/FileHandle.h"

#include "platform/core/Messages.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace filefilter {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void SetRows(Kernel& k, std::initializer_list<std::initializer_list<int>> rows) {
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (int v : row) k[r][c++] = v;
        ++r;
    }
}

int Fail(const char* text) {
    platform::AfxMessageBox(text);
    return -1;
}

}  // namespace

KernelChoice ChooseKernel(const KernelSettings& in) {
    KernelChoice out;
    FileKernel& k = out.kernel;
    out.engineThreshold = in.engineThreshold;
    k.threshold = in.engineThreshold;
    k.window = in.dimension;
    k.divisor = in.divisor;
    k.offset = in.offset;
    if (in.dimension != 3 && in.dimension != 5) out.incorrectDimensions = true;
    const std::string name = in.name, lower = Lower(in.name);
    if (lower == "mean") {
        k = {Rule::Mean, RankKind::Median, 5, {}, {}, {}, 25, 0.0f, k.threshold};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) k.kernel[r][c] = 1;
    } else if (lower == "median" || lower == "range" || lower == "minimum" || lower == "maximum") {
        k.rule = Rule::Rank;
        k.rank = lower == "median"  ? RankKind::Median
                 : lower == "range" ? RankKind::Range
                 : lower == "maximum" ? RankKind::Maximum
                                      : RankKind::Minimum;
        k.window = 3;
        out.rankWindow = true;
    } else if (lower == "sobel" || lower == "sobeledge" || lower == "perwitt") {
        k.rule = Rule::Gradient;
        k.window = 3;
        k.divisor = in.engineDivisor;
        k.offset = 0.0f;
        if (lower == "perwitt") {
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
        if (in.userKernel) std::memcpy(k.kernel, *in.userKernel, sizeof(Kernel));
        k.divisor = in.engineDivisor;
        k.offset = 0.0f;
    } else if (name == "edgesharpen" || name == "EdgeSharpen") {
        k.rule = Rule::Kernel;
        k.window = 3;
        SetRows(k.kernel, {{-1, -1, -1}, {-1, 17, -1}, {-1, -1, -1}});
        k.divisor = 9;
        k.offset = 0.0f;
    } else if (name == "emboss" || name == "Emboss") {
        k.rule = Rule::Kernel;
        k.window = 3;
        SetRows(k.kernel, {{-1, 0, 0}, {0, 0, 0}, {0, 0, 1}});
        k.divisor = 1;
        k.offset = 128.0f;
    } else if (name == "guassian" || name == "Guassian") {
        k.rule = Rule::Kernel;
        k.window = 5;
        SetRows(k.kernel, {{0, 0, 1, 0, 0}, {0, 1, 2, 1, 0}, {1, 2, 4, 2, 1}, {0, 1, 2, 1, 0}, {0, 0, 1, 0, 0}});
        k.divisor = 20;
        k.offset = 0.0f;
    } else if (name == "edgedetect" || name == "EdgeDetect") {
        k.rule = Rule::EdgeDetect;
        k.window = 3;
        SetRows(k.edgeX, {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}});
        SetRows(k.edgeY, {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}});
    }
    out.dimension = k.window;
    return out;
}

// ---- one output row

namespace {

template <class T>
long SampleValue(const FileKernel& k, const T* const* win, int x, int s, int stride, long maxval, int bits,
                 std::vector<long>& values) {
    const int n = k.window, h = (n - 1) / 2;
    auto at = [&](int r, int c) { return long(win[r][std::size_t(x + c - h) * stride + s]); };
    switch (k.rule) {
    case Rule::Mean: {
        long sum = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) sum += at(r, c);
        return long(k.offset + sum) / std::max(k.divisor, 1);
    }
    case Rule::Kernel: {
        long sum = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) sum += k.kernel[r][c] * at(r, c);
        return long(std::fabs(double(k.offset) + double(sum))) / std::max(k.divisor, 1);
    }
    case Rule::EdgeDetect: {
        double gx = 0, gy = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                gx += k.edgeX[r][c] * at(r, c);
                gy += k.edgeY[r][c] * at(r, c);
            }
        const long m = long(std::sqrt(gx * gx + gy * gy) + 0.5);
        return m >= (1L << bits) / 2 ? maxval : 0;
    }
    case Rule::Gradient: {
        long a = 0, b = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                a += k.kernel[r][c] * at(r, c);
                b += k.kernel[c][r] * at(r, c);
            }
        const long v = (a + b) / std::max(k.divisor, 1);
        return v > k.threshold ? v : 0;
    }
    case Rule::Rank: {
        values.resize(std::size_t(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) values[std::size_t(r) * n + c] = at(r, c);
        std::sort(values.begin(), values.end(), std::greater<long>());
        switch (k.rank) {
        case RankKind::Median: return values[values.size() / 2];
        case RankKind::Range: return values.front() - values.back();
        case RankKind::Maximum: return values.front();
        case RankKind::Minimum: return values.back();
        }
        return 0;
    }
    case Rule::None: break;
    }
    return at(h, h);
}

}  // namespace

template <class T>
void FilterRows(const FileKernel& k, const T* const* window, T* out, int stride, int width, int bits,
                bool zeroBorders) {
    const int h = (k.window - 1) / 2;
    const long maxval = (1L << bits) - 1;
    const T* centre = window[h];
    const bool zero = zeroBorders && (k.rule == Rule::EdgeDetect || k.rule == Rule::Gradient);
    std::vector<long> values;
    for (int x = 0; x < width; ++x)
        for (int s = 0; s < stride; ++s) {
            const std::size_t i = std::size_t(x) * stride + s;
            if (x < h || x >= width - h) {
                out[i] = zero ? T(0) : centre[i];
                continue;
            }
            out[i] = T(std::clamp(SampleValue(k, window, x, s, stride, maxval, bits, values), 0L, maxval));
        }
}

template void FilterRows<std::uint8_t>(const FileKernel&, const std::uint8_t* const*, std::uint8_t*, int, int, int,
                                       bool);
template void FilterRows<std::uint16_t>(const FileKernel&, const std::uint16_t* const*, std::uint16_t*, int, int,
                                        int, bool);

// ---- streaming rows through a window of n

namespace {

// Keeps the last n rows taken and hands out each output row's window as soon as its
// rows are there; rows above the first and below the last repeat the edge row.
template <class T>
class WindowRing {
public:
    using Emit = std::function<bool(int y, const T* const* window)>;
    WindowRing(int n, int rows, std::size_t length, Emit emit)
        : m_n(n), m_h((n - 1) / 2), m_rows(rows), m_slots(std::size_t(n), std::vector<T>(length)),
          m_window(std::size_t(n)), m_emit(std::move(emit)) {}

    T* Slot(int row) { return m_slots[std::size_t(row % m_n)].data(); }
    // Row r is in its slot: emit every row whose window is complete.
    bool Took(int r) {
        while (m_next + m_h <= r)
            if (!EmitNext()) return false;
        return true;
    }
    bool Finish() {
        while (m_next < m_rows)
            if (!EmitNext()) return false;
        return true;
    }

private:
    bool EmitNext() {
        const int y = m_next++;
        for (int i = 0; i < m_n; ++i) m_window[i] = Slot(std::clamp(y - m_h + i, 0, m_rows - 1));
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

bool CopyRest(std::FILE* in, std::FILE* out) {
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        if (n > 0 && std::fwrite(chunk.data(), 1, n, out) != n) return false;
        if (n < chunk.size()) return !std::ferror(in);
    }
}

bool Usable(const FileKernel& k) { return k.rule != Rule::None && k.window >= 1 && k.window <= 10; }

int FilterMrzRows(std::FILE* in, std::FILE* out, const CImageInfo& info, const FileKernel& k,
                  platform::IProgress* progress, bool& readFailed) {
    const int rows = info.m_rows, cols = info.m_cols, bands = info.m_bands, h = (k.window - 1) / 2;
    const std::size_t length = std::size_t(cols) * bands;
    const bool bip = info.m_interleave == 0;
    std::vector<std::uint8_t> row(length);
    std::vector<const std::uint8_t*> bandWindow(std::size_t(k.window));
    ProgressRun run(progress, rows);
    platform::WaitCursor wait;
    WindowRing<std::uint8_t> ring(k.window, rows, length, [&](int y, const std::uint8_t* const* window) {
        if (y < h || y >= rows - h) {
            std::memcpy(row.data(), window[h], length);
        } else if (bip) {
            FilterRows(k, window, row.data(), bands, cols, 8, true);
        } else {
            for (int b = 0; b < bands; ++b) {
                for (int i = 0; i < k.window; ++i) bandWindow[i] = window[i] + std::size_t(b) * cols;
                FilterRows(k, bandWindow.data(), row.data() + std::size_t(b) * cols, 1, cols, 8, true);
            }
        }
        run.Step();
        return std::fwrite(row.data(), 1, length, out) == length;
    });
    for (int r = 0; r < rows; ++r) {
        if (std::fread(ring.Slot(r), 1, length, in) != length) {
            readFailed = true;
            return -1;
        }
        if (!ring.Took(r)) return -1;
    }
    return ring.Finish() ? 1 : -1;
}

}  // namespace

int FilterMrzFile(const std::string& source, const std::string& destination, const CImageInfo& info,
                  const FileKernel& k, platform::IProgress* progress) {
    if (info.m_dataType != MRZ_TYPE_UINT8 || (info.m_interleave != 0 && info.m_interleave != 1))
        return Fail("Cannot Support data type");
    if (info.m_rows < 1 || info.m_cols < 1 || info.m_bands < 1 || info.m_bands > MRZ_MAX_BANDS)
        return Fail("Cannot Support data type");
    FilePtr in(std::fopen(source.c_str(), "rb"));
    if (!in) return Fail("Could not open file for reading");
    if (!Usable(k) || k.window % 2 == 0) return Fail("Corrupt Filter dimension");
    raster::CSafeOutput output(destination);
    FilePtr out(output.IsOpen() ? std::fopen(output.WritePath().c_str(), "wb") : nullptr);
    if (!out) return Fail("Could not open file for writing");
    std::vector<char> header(MRZ_HEADER_LENGTH);
    bool readFailed = std::fread(header.data(), 1, header.size(), in.get()) != header.size();
    if (readFailed) return Fail("Could not open file for reading");
    if (std::fwrite(header.data(), 1, header.size(), out.get()) != header.size())
        return Fail("Unable to Write to Disk");
    const int rows = FilterMrzRows(in.get(), out.get(), info, k, progress, readFailed);
    if (readFailed) return Fail("Could not open file for reading");
    // Whatever follows the samples stays with them.
    const bool written = rows == 1 && CopyRest(in.get(), out.get()) && std::fclose(out.release()) == 0;
    if (!written) return Fail("Unable to Write to Disk");
    in.reset();
    if (!output.Commit()) return Fail("Error in creating outputfile : 1014");
    return 1;
}

// ---- GeoTIFF

namespace {

template <class T>
raster::RowsResult FilterTiffRows(TIFF* in, TIFF* out, const raster::TiffLayout& layout, const FileKernel& k,
                                  platform::IProgress* progress, bool& writeFailed) {
    const int rows = int(layout.rows), cols = int(layout.cols), bands = layout.bands;
    const std::size_t length = std::size_t(cols) * bands;
    std::vector<T> row(length);
    ProgressRun run(progress, rows);
    platform::WaitCursor wait;
    WindowRing<T> ring(k.window, rows, length, [&](int y, const T* const* window) {
        FilterRows(k, window, row.data(), bands, cols, layout.bits, false);
        run.Step();
        if (TIFFWriteScanline(out, row.data(), std::uint32_t(y), 0) >= 0) return true;
        writeFailed = true;
        return false;
    });
    const raster::RowsResult result = raster::VisitTiffRows(
        in, layout, nullptr,
        [&](int, std::uint32_t r, const std::uint8_t* samples) {
            std::memcpy(ring.Slot(int(r)), samples, length * sizeof(T));
            return ring.Took(int(r));
        },
        true);
    if (result != raster::RowsResult::Done) return result;
    return ring.Finish() ? result : raster::RowsResult::Stopped;
}

int RefusedLayout(const raster::TiffLayout& l, const FileKernel& k) {
    if (l.Separate() || l.tiled) return Fail("Not Implemented for this version");
    if (!l.kind || (*l.kind != raster::SampleKind::UInt8 && *l.kind != raster::SampleKind::UInt16) || l.bits > 16)
        return Fail("Cannot Support data type");
    if (!Usable(k) || k.window % 2 == 0) return Fail("Corrupt Filter dimension");
    return 0;
}

}  // namespace

int FilterGeoTiffFile(const std::string& source, const std::string& destination, const FileKernel& k,
                      platform::IProgress* progress) {
    if (FilePtr probe(std::fopen(source.c_str(), "rb")); !probe) return Fail("Could not open file for reading");
    CTiffStructure in;
    if (!in.OpenForRead(source)) return -1;
    const raster::TiffLayout layout = raster::TiffLayout::Read(in.m_tif.get());
    if (RefusedLayout(layout, k) != 0) return -1;
    if (!layout.UnitsFit(in.m_tif.get()) || !layout.BackedBy(in.m_tif.get())) return Fail("Cannot Support data type");
    raster::CSafeOutput output(destination);
    if (!output.IsOpen()) return Fail("Could not open file for writing");
    CTiffStructure out;
    if (!out.OpenForWrite(output.WritePath(), in)) return -1;
    TIFFSetField(out.m_tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    bool writeFailed = false;
    const raster::RowsResult result = layout.bits > 8
        ? FilterTiffRows<std::uint16_t>(in.m_tif.get(), out.m_tif.get(), layout, k, progress, writeFailed)
        : FilterTiffRows<std::uint8_t>(in.m_tif.get(), out.m_tif.get(), layout, k, progress, writeFailed);
    if (result == raster::RowsResult::ReadError || result == raster::RowsResult::Refused)
        return Fail("Could not open file for reading");
    if (writeFailed || result != raster::RowsResult::Done || !out.Close()) return Fail("Unable to Write to Disk");
    in.Close();
    if (!output.Commit()) return Fail("Error in creating outputfile : 1014");
    return 1;
}

std::string OutputName(const std::string& chosen, const std::string& title, const std::string& ext) {
    std::string path = chosen.empty() ? title : chosen;
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find('.', nameStart);
    if (dot != std::string::npos) path.erase(dot);
    return path + "." + ext;
}

}  // namespace filefilter
