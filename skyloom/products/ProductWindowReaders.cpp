/*
 * Reads one square window of a product image into float rows of three channels (red, green and
 * blue) for display, and folds each value read into a per-band minimum and maximum.
 * ReadProductWindow picks a reader by the family that the extension names. Each reader checks the
 * display bands and the record layout, zeros the rows, and then reads either one band-interleaved
 * file, taking the records of the display bands from each line, or separate band files, reading
 * only the displayed ones. Readers return 1 when the window is filled and -1 on refusal or a
 * failed read; the dispatcher returns 0 when no reader applies.
 */
#include "ProductWindowReaders.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/products/ProductRowReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace products {

namespace {

const char* const kMsgFileNotPresent = "File not present";
const char* const kMsgTqm = "Error loading tqm image";

// The window clipped to the image and to the raw rows.
struct Span {
    // left and top are image coordinates of the first pixel read; cols and rows are pixel counts,
    // never negative.
    int left = 0, top = 0, cols = 0, rows = 0;
};

Span clipWindow(const ProductWindowRequest& q) {
    Span s;
    s.left = std::max(q.window.left, 0);
    s.top = std::max(q.window.top, 0);
    // Cut by the window's own edge, the image size and the target size; for example left 900,
    // right 1200, image width 1000 and size 256 give right = min(1200, 1000, 1156) = 1000, so cols
    // is 100.
    int right = std::min({q.window.right, q.cols, s.left + q.size});
    int bottom = std::min({q.window.bottom, q.rows, s.top + q.size});
    s.cols = std::max(right - s.left, 0);
    s.rows = std::max(bottom - s.top, 0);
    return s;
}

// Raw rows start from zero, so a window that cannot be read shows black.
void clearRows(const ProductWindowRequest& q, const ProductWindowTarget& t) {
    // All size rows of 3 x size floats are zeroed, not just the clipped span, so target pixels
    // outside the image stay black.
    for (int j = 0; j < q.size; ++j)
        std::fill_n(t.rawRows[j], static_cast<std::size_t>(3) * q.size, 0.0f);
}

void fold(const ProductWindowTarget& t, int band, double v) {
    // Skipped when either range array is missing or the band lies outside 0 to kMaxBands - 1.
    if (!t.bandMin || !t.bandMax || band < 0 || band >= kMaxBands) return;
    t.bandMin[band] = std::min(t.bandMin[band], v);
    t.bandMax[band] = std::max(t.bandMax[band], v);
}

RecordLayout layoutOf(const ProductWindowRequest& q, std::int64_t header, int sampleBytes, int recordsPerLine) {
    RecordLayout l;
    l.header = header;
    l.recordLength = q.product.recordLength;
    l.leadRecords = q.product.leadRecords;
    l.prefix = q.product.prefixBytes;
    // One record holds a full image line, so its sample count is the image width and the window's
    // columns are taken out of it.
    l.samples = q.cols;
    l.sampleBytes = sampleBytes;
    l.recordsPerLine = recordsPerLine;
    return l;
}

bool bandsValid(const ProductWindowRequest& q, int limit) {
    for (int b : {q.red, q.green, q.blue})
        if (b < 0 || b >= limit || b >= kMaxBands) return false;
    return true;
}

// Turns the samples of one record into values.
using SampleValue = double (*)(const std::uint8_t* record, int c, int bits);

double byteValue(const std::uint8_t* rec, int c, int) { return rec[c]; }
// Little-endian 16-bit words, assembled byte by byte so the host's byte order plays no part.
double wordValue(const std::uint8_t* rec, int c, int) { return rec[2 * c] | (rec[2 * c + 1] << 8); }
double avhBilValue(const std::uint8_t* rec, int c, int bits) {
    // Scales a word to 0..255 by its bit depth; with bits 10, a word of 512 gives 512 x 255 / 1024
    // = 127.5.
    return wordValue(rec, c, bits) * 255.0 / std::ldexp(1.0, bits);
}
double avhBsqValue(const std::uint8_t* rec, int c, int bits) {
    // The scaled value is truncated and only its low 8 bits are kept, so 127.5 becomes 127.
    return static_cast<double>(static_cast<long long>(avhBilValue(rec, c, bits)) & 0xFF);
}

// Reads the window of a band-interleaved file: the display bands of every row.
// False on a read error; an imagery file that cannot be opened reads nothing.
bool readInterleaved(const ProductWindowRequest& q, const ProductWindowTarget& t, const RecordLayout& layout,
                     SampleValue value) {
    CProductRowReader reader;
    // A file that cannot be opened counts as success here and leaves the cleared rows black.
    if (!reader.Open(q.path, layout)) return true;
    const Span s = clipWindow(q);
    const int chosen[3] = {q.red, q.green, q.blue};
    std::vector<std::vector<std::uint8_t>> lines(3, std::vector<std::uint8_t>(static_cast<std::size_t>(layout.SampleBytes())));
    for (int j = 0; j < s.rows; ++j) {
        platform::WaitCursor wait;
        for (int k = 0; k < 3; ++k)
            if (!reader.ReadRecord(s.top + j, chosen[k], lines[static_cast<std::size_t>(k)].data())) return false;
        float* raw = t.rawRows[j];
        for (int i = 0; i < s.cols; ++i) {
            for (int k = 0; k < 3; ++k) {
                // Column s.left + i of the full record becomes pixel i of the raw row.
                double v = value(lines[static_cast<std::size_t>(k)].data(), s.left + i, q.bits);
                raw[3 * i + k] = static_cast<float>(v);
                fold(t, chosen[k], v);
            }
        }
    }
    return true;
}

// Reads the window of one band file into every channel that shows the band.
bool readBandFile(const ProductWindowRequest& q, const ProductWindowTarget& t, const std::string& file,
                  const RecordLayout& layout, int band, SampleValue value) {
    CProductRowReader reader;
    // Unlike the interleaved reader, a band file that cannot be opened fails the read.
    if (!reader.Open(file, layout)) return false;
    const Span s = clipWindow(q);
    const int chosen[3] = {q.red, q.green, q.blue};
    std::vector<std::uint8_t> line(static_cast<std::size_t>(layout.SampleBytes()));
    for (int j = 0; j < s.rows; ++j) {
        platform::WaitCursor wait;
        if (!reader.ReadRecord(s.top + j, 0, line.data())) return false;
        float* raw = t.rawRows[j];
        for (int i = 0; i < s.cols; ++i) {
            double v = value(line.data(), s.left + i, q.bits);
            for (int k = 0; k < 3; ++k)
                if (chosen[k] == band) raw[3 * i + k] = static_cast<float>(v);
            // Folded once per pixel, however many channels show the band.
            fold(t, band, v);
        }
    }
    return true;
}

bool isDisplayBand(const ProductWindowRequest& q, int b) { return b == q.red || b == q.green || b == q.blue; }

// The band files of a band-sequential product as found on disk; an entry stays empty
// for a file that is not there.
std::vector<std::string> bandFiles(const ProductWindowRequest& q, const ProductFamily& family) {
    std::vector<std::string> files;
    const std::string folder = ProductFolder(q.path);
    for (int b = 0; b < q.bands; ++b) {
        auto found = FindFileNoCase(folder, BandFileName(family.windowBandFiles, family.ext, b, q.bands));
        // An empty entry marks a band whose file the lookup did not find; the callers test for it.
        files.push_back(found ? *found : std::string());
    }
    return files;
}

}  // namespace

ProductWindowRequest ProductWindowRequest::FromDocument(const CSkyloomDoc& doc, const std::string& caption,
                                                        const platform::CRect& window, int size) {
    ProductWindowRequest q;
    q.path = doc.m_state.strPath;
    q.extension = caption;
    q.product = doc.m_productInfo;
    q.cols = static_cast<int>(doc.m_display.cols);
    q.rows = static_cast<int>(doc.m_display.rows);
    q.bands = doc.m_display.bands;
    q.bits = doc.m_display.bits;
    q.window = window;
    q.size = size;
    q.red = doc.m_redBand;
    q.green = doc.m_greenBand;
    q.blue = doc.m_blueBand;
    return q;
}

int ReadPan(ProductWindowRequest& q, const ProductWindowTarget& t) {
    const std::string interleave = q.product.interleave;
    // A pan product shows its one band in grey; q is taken by reference, so the caller's request
    // changes too.
    if (q.extension == "pan") q.red = q.green = q.blue = 0;
    const std::string& e = q.extension;
    // Products other than these extensions are read only when their interleave is exactly BIL.
    if (interleave != "BIL" && e != "pan" && e != "t-4" && e != "t-3" && e != "t-1") return -1;
    const ProductFamily* family = FindFamily(e);
    if (!family || q.bands < 1) return -1;
    // A fixed 540-byte header, one-byte samples and one record per band on each line.
    RecordLayout layout = layoutOf(q, 540, 1, q.bands);
    if (!layout.IsSound()) return -1;
    clearRows(q, t);
    // The one band of the file shown in grey.
    ProductWindowRequest grey = q;
    // Only record 0 of each line is read, into all three channels, whatever bands the request
    // names.
    grey.red = grey.green = grey.blue = 0;
    return readInterleaved(grey, t, layout, byteValue) ? 1 : -1;
}

int ReadProductBands(const ProductWindowRequest& q, const ProductWindowTarget& t) {
    const ProductFamily* family = FindFamily(q.extension);
    // Also serves pan, whichever reader its family names.
    if (!family || (family->windowReader != WindowReader::ProductBands && q.extension != "pan")) return -1;
    // Checked before the interleave, so bad display bands refuse even a product that would
    // otherwise be skipped.
    if (!bandsValid(q, q.bands)) return -1;
    const std::string interleave = q.product.interleave;
    // Any interleave text that contains BIL is read as band-interleaved here, while the tqm and
    // avh readers require exactly BIL.
    if (interleave.find("BIL") != std::string::npos) {
        RecordLayout layout = layoutOf(q, family->windowBilHeader, 1, q.bands);
        if (!layout.IsSound()) return -1;
        clearRows(q, t);
        return readInterleaved(q, t, layout, byteValue) ? 1 : -1;
    }
    // An interleave that is neither BIL nor BSQ returns 1 with the target rows untouched.
    if (interleave != "BSQ") return 1;
    // A product with more bands than its family has files for is refused.
    if (q.bands > BandFileCount(family->windowBandFiles, q.bands)) return -1;
    RecordLayout layout = layoutOf(q, family->windowBsqHeader, 1, 1);
    if (!layout.IsSound()) return -1;
    std::vector<std::string> files = bandFiles(q, *family);
    // Every band file must exist, whether it is displayed or not; the message names the first
    // missing one.
    if (const auto gone = std::find(files.begin(), files.end(), std::string()); gone != files.end()) {
        const int b = static_cast<int>(gone - files.begin());
        platform::AfxMessageBox(kMsgFileNotPresent, platform::MB_OK,
                                JoinPath(ProductFolder(q.path), BandFileName(family->windowBandFiles, family->ext, b, q.bands)) +
                                    ": No such file or directory");
        return -1;
    }
    clearRows(q, t);
    for (int b = 0; b < q.bands; ++b)
        if (isDisplayBand(q, b) && !readBandFile(q, t, files[static_cast<std::size_t>(b)], layout, b, byteValue))
            return -1;
    return 1;
}

int ReadTqm(const ProductWindowRequest& q, const ProductWindowTarget& t) {
    const ProductFamily* family = FindFamily(q.extension);
    if (!family || family->windowReader != WindowReader::Tqm) return -1;
    if (!bandsValid(q, q.bands)) return -1;
    const std::string interleave = q.product.interleave;
    if (interleave == "BIL") {
        RecordLayout layout = layoutOf(q, family->windowBilHeader, 2, q.bands);
        if (!layout.IsSound()) return -1;
        clearRows(q, t);
        if (readInterleaved(q, t, layout, wordValue)) return 1;
        platform::AfxMessageBox(kMsgTqm);
        return -1;
    }
    if (interleave != "BSQ") return 1;
    if (q.bands > BandFileCount(family->windowBandFiles, q.bands)) return -1;
    RecordLayout layout = layoutOf(q, family->windowBsqHeader, 2, 1);
    if (!layout.IsSound()) return -1;
    clearRows(q, t);
    std::vector<std::string> files = bandFiles(q, *family);
    for (int b = 0; b < q.bands; ++b) {
        const std::string& file = files[static_cast<std::size_t>(b)];
        // A band file that is not there is left out.
        if (file.empty() || !isDisplayBand(q, b)) continue;
        if (!readBandFile(q, t, file, layout, b, wordValue)) {
            platform::AfxMessageBox(kMsgTqm);
            return -1;
        }
    }
    return 1;
}

int ReadAvh(const ProductWindowRequest& q, const ProductWindowTarget& t) {
    const ProductFamily* family = FindFamily(q.extension);
    if (!family || family->windowReader != WindowReader::Avh) return -1;
    // The scaling divides by 2 to the power of bits, so the depth is held to 1..16.
    if (q.bits < 1 || q.bits > 16) return -1;
    const std::string interleave = q.product.interleave;
    if (interleave == "BIL") {
        if (!bandsValid(q, q.bands)) return -1;
        RecordLayout layout = layoutOf(q, family->windowBilHeader, 2, q.bands);
        if (!layout.IsSound()) return -1;
        clearRows(q, t);
        return readInterleaved(q, t, layout, avhBilValue) ? 1 : -1;
    }
    if (interleave != "BSQ") return 1;
    // Every band file of the product must be there; the display bands must be among them.
    const int count = BandFileCount(family->windowBandFiles, 0);
    if (!bandsValid(q, count)) return -1;
    RecordLayout layout = layoutOf(q, family->windowBsqHeader, 2, 1);
    if (!layout.IsSound()) return -1;
    ProductWindowRequest all = q;
    // The lookup covers count files, not the product's own band count.
    all.bands = count;
    std::vector<std::string> files = bandFiles(all, *family);
    for (int b = 0; b < count; ++b) {
        if (files[static_cast<std::size_t>(b)].empty()) {
            // The missing file's name leads the message.
            platform::AfxMessageBox(BandFileName(family->windowBandFiles, family->ext, b, count) + kMsgFileNotPresent);
            return -1;
        }
    }
    clearRows(q, t);
    for (int b = 0; b < count; ++b)
        if (isDisplayBand(q, b) && !readBandFile(q, t, files[static_cast<std::size_t>(b)], layout, b, avhBsqValue))
            return -1;
    return 1;
}

int ReadProductWindow(ProductWindowRequest& q, const ProductWindowTarget& t) {
    const ProductFamily* family = FindFamily(q.extension);
    // 0 tells the caller that no product reader applies, which is distinct from -1 for a refused
    // or failed read.
    if (!family) return 0;
    switch (family->windowReader) {
    case WindowReader::Pan: return ReadPan(q, t);
    case WindowReader::ProductBands: return ReadProductBands(q, t);
    case WindowReader::Tqm: return ReadTqm(q, t);
    case WindowReader::Avh: return ReadAvh(q, t);
    case WindowReader::None: break;
    }
    return 0;
}

int ReadProductWindow(const fullres::Source& source, fullres::Target& target, const CProductInfo& product) {
    ProductWindowRequest q;
    q.path = source.path;
    q.extension = source.extension;
    q.product = product;
    q.cols = source.cols;
    q.rows = source.rows;
    q.bands = source.bands;
    q.bits = source.bits;
    q.window = target.window;
    q.size = target.size;
    q.red = source.redBand;
    q.green = source.greenBand;
    q.blue = source.blueBand;
    // The target's range arrays gather the per-band minimum and maximum.
    const int result = ReadProductWindow(q, {target.rawRows, target.ranges.min, target.ranges.max});
    // Set on 1 alone, which also covers an interleave that a reader skipped.
    if (result == 1) target.valueRows = target.rangesGathered = true;
    return result;
}

}  // namespace products
