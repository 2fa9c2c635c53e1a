// Region statistics of a product: the pixels of the three displayed bands inside a
// region of the image, read straight from the product's files, and one number shown:
// the average of the three band means.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/ImageRegion.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/formats/ProductLoadSteps.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

using namespace products;

namespace {

const char* const kMsgNoStats = "Error in taking stats";
const char* const kMsgFileMissing = "File not present";

// The sums follow the chosen channels red, green and blue; count is the number of region pixels,
// shared by all three.
struct RegionSums {
    double sum[3] = {0.0, 0.0, 0.0};
    std::int64_t count = 0;
};

// region points at ComputeRegionStats's own copy and is valid only during that call.
struct RegionScan {
    const ImageRegion* region = nullptr;
    platform::CRect area;  // the region's bounds inside the image
    int bands = 0;
    int chosen[3] = {0, 0, 0};
    RecordLayout layout;
};

// A failed read throws, so that ComputeRegionStats's guard shows its message and returns -1.
void readRecord(CProductRowReader& reader, std::int64_t line, int record, std::vector<std::uint8_t>& dst) {
    if (!reader.ReadRecord(line, record, dst.data())) throw std::runtime_error("read");
}

// Pixels of the region in the area, counted once.
std::int64_t countPixels(const RegionScan& scan) {
    // Each pixel is counted once however many bands are read, and this single count divides every
    // channel's sum.
    std::int64_t count = 0;
    for (int r = scan.area.top; r < scan.area.bottom; ++r)
        for (int c = scan.area.left; c < scan.area.right; ++c)
            if (scan.region->Contains(c, r)) ++count;
    return count;
}

// Adds band b's samples of line r inside the region to every channel that shows b.
void addLine(const RegionScan& scan, int r, int band, const std::vector<std::uint8_t>& line, RegionSums& sums) {
    // The line holds samples from column 0, so column c indexes it directly; a band shown in two
    // channels adds to both sums.
    for (int c = scan.area.left; c < scan.area.right; ++c) {
        if (!scan.region->Contains(c, r)) continue;
        for (int k = 0; k < 3; ++k)
            if (scan.chosen[k] == band) sums.sum[k] += line[static_cast<std::size_t>(c)];
    }
}

// Kept in order of first appearance with duplicates dropped: {1, 1, 3} gives {1, 3}.
std::vector<int> shownBands(const RegionScan& scan) {
    std::vector<int> bands;
    for (int b : scan.chosen)
        if (std::find(bands.begin(), bands.end(), b) == bands.end()) bands.push_back(b);
    return bands;
}

// The one imagery file; nothing counted when it cannot be opened.
RegionSums scanOneFile(const RegionScan& scan, const std::string& path) {
    // A file that is not found or cannot be opened gives a zero count, which the caller reports as
    // failed stats. A file ending before the area's last line only warns; a read that fails after
    // that throws.
    RegionSums sums;
    auto found = FindPathNoCase(path);
    CProductRowReader reader;
    if (!found || !reader.Open(*found, scan.layout)) return sums;
    if (FileEndsEarly(*found, scan.layout, scan.area.bottom))
        platform::AfxMessageBox(kMsgShortFile, platform::MB_OK, ShortFilesDetail({*found}, scan.layout, scan.area.bottom));
    const std::vector<int> bands = shownBands(scan);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(scan.layout.samples));
    platform::WaitCursor wait;
    for (int r = scan.area.top; r < scan.area.bottom; ++r)
        for (int b : bands) {
            // In the single file, the band number is the record index within the line.
            readRecord(reader, r, b, line);
            addLine(scan, r, b, line, sums);
        }
    sums.count = countPixels(scan);
    return sums;
}

// Every band file of the family is opened; the shown ones are read. Nothing when a
// file is missing, after its message.
std::optional<RegionSums> scanBandFiles(const RegionScan& scan, const ProductFamily& family, const std::string& path) {
    // Every band file is opened, shown or not, so any missing one ends the scan; short files are
    // warned about once, together. Each band file holds one record per line, which is read as
    // record 0.
    const std::string folder = ProductFolder(path);
    std::vector<CProductRowReader> readers(static_cast<std::size_t>(scan.bands));
    bool shortFile = false;
    std::vector<std::string> files;
    for (int b = 0; b < scan.bands; ++b) {
        const std::string name = BandFileName(family.loaderBandFiles, family.ext, b, scan.bands);
        auto found = FindFileNoCase(folder, name);
        if (!found || !readers[static_cast<std::size_t>(b)].Open(*found, scan.layout)) {
            platform::AfxMessageBox(kMsgFileMissing, platform::MB_OK, raster::OpenFailureDetail(found ? *found : JoinPath(folder, name)));
            return std::nullopt;
        }
        files.push_back(*found);
        shortFile = shortFile || FileEndsEarly(*found, scan.layout, scan.area.bottom);
    }
    if (shortFile) platform::AfxMessageBox(kMsgShortFile, platform::MB_OK, ShortFilesDetail(files, scan.layout, scan.area.bottom));
    RegionSums sums;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(scan.layout.samples));
    platform::WaitCursor wait;
    for (int b : shownBands(scan))
        for (int r = scan.area.top; r < scan.area.bottom; ++r) {
            readRecord(readers[static_cast<std::size_t>(b)], r, 0, line);
            addLine(scan, r, b, line, sums);
        }
    sums.count = countPixels(scan);
    return sums;
}

// Each sum is divided by the shared count before averaging. Example: sums 300, 600 and 900 over 10
// pixels give 30, 60 and 90, and the text " 60.000000 ". The caller makes sure count is positive.
std::string meanText(const RegionSums& sums) {
    const double n = static_cast<double>(sums.count);
    const double mean = (sums.sum[0] / n + sums.sum[1] / n + sums.sum[2] / n) / 3.0;
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, mean, std::chars_format::fixed, 6);
    return " " + std::string(buf, result.ptr) + " ";
}

}  // namespace

bool products::IsMeasuredProduct(const std::string& ext) {
    return ext == "pan" || ext == "t2b" || ext == "t-3" || ext == "t-4" || ext == "zeq" || ext == "t-1";
}

// Shows one message with the mean and returns 1. It returns -1 for products outside the measured
// list, bad bands, a missing file, a read error or a zero count.
std::int32_t CFileFormats::ComputeRegionStats(ImageRegion region) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    const ProductFamily* family = FindFamily(doc.m_strExtension);
    if (!family || !IsMeasuredProduct(doc.m_strExtension)) return -1;
    RegionScan scan;
    scan.region = &region;
    scan.bands = doc.m_display.bands;
    scan.chosen[0] = doc.m_redBand, scan.chosen[1] = doc.m_greenBand, scan.chosen[2] = doc.m_blueBand;
    if (!CheckDisplayBands(doc, scan.bands)) return -1;
    const platform::CRect bounds = region.Bounds();
    // Counts above INT32_MAX are capped before the cast to int.
    const int cols = static_cast<int>(std::min<std::uint32_t>(doc.m_display.cols, INT32_MAX));
    const int rows = static_cast<int>(std::min<std::uint32_t>(doc.m_display.rows, INT32_MAX));
    // The region's bounds are clipped to the image. Example: left -5, top 10, right 50, bottom
    // 2000 in a 40 by 1000 image give 0, 10, 40, 1000.
    scan.area = {std::max(bounds.left, 0), std::max(bounds.top, 0), std::min(bounds.right, cols),
                 std::min(bounds.bottom, rows)};
    const std::string interleave = doc.m_productInfo.interleave;
    const bool oneFile = interleave == "BIL";
    // A BSQ product with more bands than its family has band files is refused.
    if (!oneFile && interleave == "BSQ" && scan.bands > BandFileCount(family->loaderBandFiles, scan.bands)) {
        platform::AfxMessageBox(Format("Invalid No of bands : %d", scan.bands));
        return -1;
    }
    const CProductInfo& p = doc.m_productInfo;
    // A single BIL file holds all bands of a line after the interleaved header; each band file
    // holds one band after the band-file header.
    scan.layout = RecordLayout{oneFile ? family->interleavedHeader : family->bandFileHeader, p.recordLength,
                               p.leadRecords, p.prefixBytes, cols, 1, oneFile ? scan.bands : 1};
    RegionSums sums;
    try {
        // An empty area, or an interleave other than BIL or BSQ, scans nothing and ends at the
        // zero-count message.
        if (!scan.area.IsRectEmpty() && oneFile) {
            sums = scanOneFile(scan, doc.m_state.strPath);
        } else if (!scan.area.IsRectEmpty() && interleave == "BSQ") {
            auto scanned = scanBandFiles(scan, *family, doc.m_state.strPath);
            if (!scanned) return -1;
            sums = *scanned;
        }
    } catch (...) {
        platform::AfxMessageBox(kMsgNoStats);
        return -1;
    }
    if (sums.count <= 0) {
        platform::AfxMessageBox(kMsgNoStats);
        return -1;
    }
    platform::AfxMessageBox(meanText(sums));
    return 1;
}
