/*
 * Computes one 32-bit real band from two bands of an 8-bit ".mrz" image and writes it as a new
 * ".mrz" file. The header is checked first, and then SizeRefusal compares it with the open file
 * before any row buffer is allocated. Rows are read one at a time, each column goes through
 * Compute, and the float row is written after a header of spaces. Once the last row is written,
 * the file is rewound and the real header from OutputRecord, with the written range, is written
 * over the spaces. Every failure shows a message through Fail and returns -1.
 */
#include "BandArithmetic.h"

#include "skyloom/enhance/FileHandle.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// ".mrz" samples are little-endian and are written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace bandmath {

namespace {

using enhance::FilePtr;

// Shows the message with its detail and returns -1, so each failure path is a single return
// Fail(...).
int Fail(const std::string& text, const std::string& detail = {}) {
    platform::AfxMessageBox(text, platform::MB_OK, detail);
    return -1;
}

// A row of every band and a result row are held at once: beyond this, a header is not
// believed however large its file (real rows are a few tens of megabytes).
constexpr std::uint64_t kMostHeld = std::uint64_t(1) << 30;

std::string SizeRefusal(const CImageInfo& info, std::FILE* fp) {
    struct stat st {};
    // The size is passed as 0 when fstat fails or reports no size.
    const std::uint64_t file = ::fstat(::fileno(fp), &st) == 0 && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    if (std::string refusal = MrzSizeRefusal(info, file); !refusal.empty()) return refusal;
    // One byte per band per column for the source row, plus four per column for the float result
    // row. For example, 10000 columns of 4 bands hold 10000 * (4 + 4) = 80000 bytes.
    const std::uint64_t held = std::uint64_t(info.m_cols) * (std::uint64_t(info.m_bands) + sizeof(float));
    if (held <= kMostHeld) return {};
    return "a row of " + std::to_string(std::uint64_t(info.m_cols) * info.m_bands) +
           " bytes is longer than the band arithmetic can hold";
}

constexpr const char* kCannotRead = "Could not open file for reading";

// Why the source is not one the band arithmetic reads, in words.
std::string SourceRefusal(const CImageInfo& info) {
    // The reasons follow the order of WriteBandArithmetic's checks: sample type, then
    // interleaving, then the sizes, which are the only failing case left.
    if (info.m_dataType != MRZ_TYPE_UINT8)
        return "its samples are " + MrzSamplesText(info.m_dataType) + "; the band arithmetic takes 8-bit samples";
    if (info.m_interleave != 0 && info.m_interleave != 1)
        return "its header gives interleaving " + std::to_string(info.m_interleave) +
               "; only 0 (band-interleaved by pixel) and 1 (band-interleaved by line) are read";
    return "its header gives " + raster::CountText(info.m_rows, "row") + ", " +
           raster::CountText(info.m_cols, "column") + " and " + raster::CountText(info.m_bands, "band") +
           "; the band arithmetic takes 2 to " + std::to_string(MRZ_MAX_BANDS) + " bands";
}

// A divisor of 0 gives 0 instead of an infinity or NaN, so the result row and the written range
// stay finite.
float Quotient(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// The output's header: the source's record with one real band, band-interleaved by line.
std::unique_ptr<CImageInfo> OutputRecord(const CImageInfo& info, float lo, float hi) {
    auto out = std::make_unique<CImageInfo>(info);
    out->m_bands = 1;
    out->m_dataType = MRZ_TYPE_FLOAT32;
    out->m_bitsPerPixel = 32;
    out->m_interleave = 1;
    out->m_classTable = CClassTable();
    // hi is below lo only while no value has been computed (lo is still +infinity and hi is
    // -infinity), and then both statistics are 0. Otherwise [0] takes the maximum and [1] the
    // minimum.
    out->m_stats[0] = hi >= lo ? hi : 0.0;
    out->m_stats[1] = hi >= lo ? lo : 0.0;
    out->SetDefaultDescription(1);
    return out;
}

}  // namespace

std::optional<Operation> OperationOf(const std::string& keyword) {
    if (keyword == "add") return Operation::Add;
    if (keyword == "diff") return Operation::Diff;
    if (keyword == "mult") return Operation::Mult;
    if (keyword == "divide") return Operation::Divide;
    if (keyword == "ndvi") return Operation::Ndvi;
    return std::nullopt;
}

float Compute(Operation op, float b1, float b2) {
    switch (op) {
    case Operation::Add: return b1 + b2;
    case Operation::Diff: return b1 - b2;
    case Operation::Mult: return b1 * b2;
    case Operation::Divide: return Quotient(b1, b2);
    // Normalised difference: 200 and 100 give 100 / 300 = 0.333..., and two zeros give 0 through
    // Quotient.
    case Operation::Ndvi: return Quotient(b1 - b2, b1 + b2);
    }
    return 0.0f;
}

int WriteBandArithmetic(const std::string& source, const std::string& destination, const CImageInfo& info,
                        int first, int second, Operation op, platform::IProgress* progress) {
    const int rows = info.m_rows, cols = info.m_cols, bands = info.m_bands;
    // These are the same conditions SourceRefusal puts into words: 8-bit samples, interleaving 0
    // or 1, at least one row and one column, and 2 to MRZ_MAX_BANDS bands.
    if (info.m_dataType != MRZ_TYPE_UINT8 || (info.m_interleave != 0 && info.m_interleave != 1) || rows < 1 ||
        cols < 1 || bands < 2 || bands > MRZ_MAX_BANDS)
        return Fail("Cannot Support data type", source + ": " + SourceRefusal(info));
    if (first < 0 || second < 0 || first >= bands || second >= bands) return Fail("Band out of range");
    errno = 0;
    FilePtr in(raster::OpenRegularStream(source, "rb"));
    if (!in) return Fail(kCannotRead, raster::OpenFailureDetail(source, errno));
    // The header's sizes are believed only as far as the file bears them out.
    if (const std::string refusal = SizeRefusal(info, in.get()); !refusal.empty())
        return Fail(kCannotRead, source + ": " + refusal);
    // Rows go to output.WritePath(). Commit is called only after every row, the header and the
    // close have succeeded.
    raster::CSafeOutput output(destination);
    FilePtr out(output.IsOpen() ? raster::OpenRegularStream(output.WritePath(), "wb") : nullptr);
    if (!out)
        return Fail("Could not open file for writing",
                    raster::WriteFailureDetail(destination, output.IsOpen() ? std::strerror(errno) : output.Error()));
    const std::size_t length = std::size_t(cols) * bands;
    // Band b of column x: band-interleaved by line or by pixel.
    const std::size_t step = info.m_interleave == 0 ? std::size_t(bands) : 1;
    const auto start = [&](int b) { return info.m_interleave == 0 ? std::size_t(b) : std::size_t(b) * cols; };
    std::vector<std::uint8_t> row(length);
    std::vector<float> result(static_cast<std::size_t>(cols));
    // The spaces reserve the header's room. The real header needs the written range, so it goes
    // over these bytes after the last row.
    std::vector<char> header(MRZ_HEADER_LENGTH, ' ');
    // The source's own header is skipped, so the first read takes row 0.
    bool ok = std::fseek(in.get(), MRZ_HEADER_LENGTH, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), out.get()) == header.size();
    float lo = INFINITY, hi = -INFINITY;
    if (progress) {
        progress->SetCaption("Progress Monitor");
        progress->Create();
        progress->SetStatus("Band Arithmetic ....");
        progress->SetRange(0, rows);
        progress->SetStep(1);
        progress->Show();
    }
    bool readFailed = false;
    int error = ok ? 0 : errno;  // the system's reason for a failed write, taken at once
    for (int y = 0; y < rows && ok; ++y) {
        platform::WaitCursor wait;
        errno = 0;
        // A short read ends the loop. It is reported after the progress window closes, and Commit
        // is never reached.
        if (std::fread(row.data(), 1, length, in.get()) != length) {
            readFailed = true;
            error = errno;
            break;
        }
        const std::uint8_t* a = row.data() + start(first);
        const std::uint8_t* b = row.data() + start(second);
        for (int x = 0; x < cols; ++x) {
            const float v = Compute(op, float(a[x * step]), float(b[x * step]));
            result[std::size_t(x)] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        ok = std::fwrite(result.data(), sizeof(float), result.size(), out.get()) == result.size();
        if (!ok) error = errno;
        if (progress) progress->StepIt();
    }
    if (progress) {
        progress->Hide();
        progress->DestroyWindow();
    }
    if (readFailed) return Fail(kCannotRead, MrzUnreadDetail(source, info, ::fileno(in.get()), error));
    MrzHeaderBytes bytes;
    FormatMrzHeader(*OutputRecord(info, lo, hi), bytes);
    ok = ok && std::fseek(out.get(), 0, SEEK_SET) == 0 &&
         std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() && std::fclose(out.release()) == 0;
    // A failed seek, header write or close that left no earlier error takes its errno now.
    if (!ok && !error) error = errno;
    if (!ok) return Fail("Unable to Write to Disk", raster::WriteFailureDetail(destination, error, raster::TiffErrorCount()));
    in.reset();
    if (!output.Commit())
        return Fail("Error in creating outputfile : 1014", raster::WriteFailureDetail(destination, output.Error()));
    return 1;
}

}  // namespace bandmath
