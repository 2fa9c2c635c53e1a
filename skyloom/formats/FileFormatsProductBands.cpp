// The band-sequential product loader of the format handler: one band file per band
// beside the opened imagery file, sampled for display or written plane by plane into
// a GeoTIFF.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/formats/ProductLoadSteps.h"

#include "platform/core/Messages.h"

#include <algorithm>
#include <optional>
#include <cstdint>
#include <vector>

using namespace products;

namespace {

// held[b] is the line count of files[b], or 0 where that file was not found.
struct BandScene {
    std::vector<std::string> files;  // one per band, as found on disk
    std::vector<std::int64_t> held;  // the lines each file holds
    RecordLayout layout;
    int cols = 0, rows = 0, bands = 0;
};

// Finds the band files of the family, reporting each missing one. False when the scene
// cannot be loaded: on the disk road any missing file, on the display road a missing
// file of a displayed band.
bool findBandFiles(const CSkyloomDoc& doc, const ProductFamily& family, const std::string& folder,
                   bool toDisk, std::vector<std::string>& files) {
    // The count comes from the product info; the caller has already rejected a mismatch with
    // doc.m_display.bands.
    const int bands = doc.m_productInfo.m_bands;
    bool usable = true;
    // Every slot starts empty, so a band whose file is not found keeps an empty name, which later
    // loops skip.
    files.assign(static_cast<std::size_t>(bands), std::string());
    for (int b = 0; b < bands; ++b) {
        // Gives the expected file name for band b of bands, from the family's band file pattern
        // and extension.
        std::string name = BandFileName(family.loaderBandFiles, family.ext, b, bands);
        auto found = FindFileNoCase(folder, name);
        if (found) {
            files[static_cast<std::size_t>(b)] = *found;
            continue;
        }
        const std::string full = JoinPath(folder, name);
        // Every missing file is reported, not only the first, before the result is returned.
        platform::AfxMessageBox(family.ext == "pan" ? full + " is not present" : full + "is not present");
        bool displayed = b == doc.m_redBand || b == doc.m_greenBand || b == doc.m_blueBand;
        // For display, a missing file of a band that is not shown is tolerated.
        if (toDisk || displayed) usable = false;
    }
    return usable;
}

// Band files hold one record per line, so record 0 is always read.
void readRecord(CProductRowReader& reader, std::int64_t line, std::uint8_t* dst) {
    ReadRecordOrThrow(reader, line, 0, dst);
}

// The file of a displayed band that holds the fewest lines, checked for the display.
bool checkDisplayedLines(const CSkyloomDoc& doc, const BandScene& scene) {
    std::optional<std::size_t> shortest;
    for (int b : {doc.m_redBand, doc.m_greenBand, doc.m_blueBand}) {
        const auto i = static_cast<std::size_t>(b);
        // Bands with no file are passed over; among the rest the fewest lines win, and the earlier
        // band wins a tie, so held 900, 800, 900 picks the second.
        if (i < scene.files.size() && !scene.files[i].empty() && (!shortest || scene.held[i] < scene.held[*shortest]))
            shortest = i;
    }
    // With no file for any displayed band, nothing is checked and true is returned.
    return !shortest || CheckLinesForDisplay(doc, scene.held[*shortest], scene.rows, scene.files[*shortest]);
}

int displayBands(CFileFormats& formats, CSkyloomDoc& doc, const BandScene& scene) {
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    const int stepX = std::max<int>(doc.m_display.stepX, 1);
    const int stepY = std::max<int>(doc.m_display.stepY, 1);
    // One byte per sample, so a line is cols bytes.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scene.cols));
    ProgressRun progress(formats, "Loading Image " + doc.m_strExtension + " ...", scene.rows);
    // Progress spans rows*bands, clamped to INT32_MAX, and is set with Pos rather than stepped.
    const auto range = std::min<std::int64_t>(static_cast<std::int64_t>(scene.rows) * scene.bands, INT32_MAX);
    progress.SetStatus("Loading " + doc.m_strExtension + " Data for Display....", static_cast<int>(range));
    platform::WaitCursor wait;
    for (int b = 0; b < scene.bands; ++b) {
        const std::string& file = scene.files[static_cast<std::size_t>(b)];
        // A band without a file is skipped entirely, progress included.
        if (file.empty()) continue;
        const bool displayed = std::find(std::begin(chosen), std::end(chosen), b) != std::end(chosen);
        CProductRowReader reader;
        // Only displayed bands are opened; the others just move progress to their end.
        if (displayed) OpenOrThrow(reader, file, scene.layout);
        const int lines = LinesToShow(scene.held[static_cast<std::size_t>(b)], scene.rows);
        int k = 0;
        // k counts display rows: with stepY 2, source rows 0, 2, 4 fill display rows 0, 1, 2,
        // stopping at the display height or the file's lines.
        for (int r = 0; displayed && r < lines && k < doc.m_displayHeight; r += stepY) {
            {
                readRecord(reader, r, buffer.data());
                float* raw = doc.m_ppFloatRows[static_cast<std::size_t>(k)];
                int j = 0;
                for (int c = 0; c < scene.cols && j < doc.m_displayWidth; c += stepX, ++j) {
                    for (int channel = 0; channel < 3; ++channel) {
                        if (chosen[channel] != b) continue;
                        // Only the float rows are filled, and each value also widens its band's
                        // range through UpdateBandRange.
                        raw[3 * j + channel] = buffer[static_cast<std::size_t>(c)];
                        doc.UpdateBandRange(buffer[static_cast<std::size_t>(c)], b);
                    }
                }
                ++k;
            }
            // The position is offset by the band: for band 1 of 1000 rows at r=9, it is 1010.
            progress.Pos(static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(b) * scene.rows + r + 1, range)));
        }
        // After each band, skipped ones included, progress jumps to the end of that band.
        progress.Pos(static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(b + 1) * scene.rows, range)));
    }
    return 1;
}

int convertBands(CFileFormats& formats, CSkyloomDoc& doc, const BandScene& scene, const ReadArea& area) {
    // In conversion findBandFiles has already failed on any missing file, so the shortest held
    // count is a real file's.
    const auto shortest = std::min_element(scene.held.begin(), scene.held.end());
    const std::int64_t lines = scene.held.empty() ? 0 : *shortest;
    const std::string file = scene.held.empty() ? std::string() : scene.files[std::size_t(shortest - scene.held.begin())];
    // The shortest file's lines are checked against the read area, and its name is passed for the
    // message.
    if (!CheckLinesForConversion(lines, area, file)) return -1;
    CProductTiffWriter writer;
    if (!BeginConversion(formats, doc, writer, area, scene.bands, 2)) return -1;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scene.cols));
    ProgressRun progress(formats, "Loading Data on Disk ", scene.rows);
    platform::WaitCursor wait;
    for (int b = 0; b < scene.bands; ++b) {
        CProductRowReader reader;
        OpenOrThrow(reader, scene.files[static_cast<std::size_t>(b)], scene.layout);
        // Rows top to bottom-1 of band b become rows from 0 of plane b, starting at column
        // area.left.
        for (int r = area.top; r < area.bottom; ++r) {
            readRecord(reader, r, buffer.data());
            WriteScanlineOrThrow(writer, buffer.data() + area.left, static_cast<std::uint32_t>(r - area.top),
                                 static_cast<std::uint16_t>(b));
            // Progress reruns over the same range for each band, following the source row.
            progress.Pos(r + 1);
        }
    }
    progress.Pos(scene.rows);
    CloseOrThrow(writer);
    return 1;
}

}  // namespace

std::int32_t CFileFormats::LoadProductBandFiles(const std::string& path, std::int32_t mode) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    // Anything but exactly 1 from ReadProductHeader ends the load.
    if (ReadProductHeader(path) != 1) return -1;
    doc.ComputeDisplaySize();
    // 8 bits, because the family check below admits only one-byte samples.
    doc.m_display.bits = 8;
    const ProductFamily* family = FindFamily(doc.m_strExtension);
    if (!family || family->sampleBytes != 1) return -1;
    const std::string interleave = doc.m_productInfo.interleave;
    if (interleave != "BSQ") {
        ReportInterleave(interleave);
        return -1;
    }
    const int bands = doc.m_productInfo.m_bands;
    // Rejects a family with no band file header, more bands than it has files, or a header band
    // count that differs from the display's.
    if (family->bandFileHeader == 0 || bands > BandFileCount(family->loaderBandFiles, bands) ||
        doc.m_display.bands != bands) {
        platform::AfxMessageBox(Format("Invalid No of bands : %d", bands));
        return -1;
    }
    // The band choice is checked only for display; conversion writes every band.
    if (mode != 1 && !CheckDisplayBands(doc, bands)) return -1;
    auto area = ResolveReadArea(doc, mode == 1);
    if (!area) return -1;
    BandScene scene;
    if (!findBandFiles(doc, *family, ProductFolder(path), mode == 1, scene.files)) return -1;
    scene.cols = static_cast<int>(doc.m_display.cols);
    scene.rows = static_cast<int>(doc.m_display.rows);
    scene.bands = bands;
    const CProductInfo& p = doc.m_productInfo;
    scene.layout = RecordLayout{family->bandFileHeader, p.recordLength, p.leadRecords, p.prefixBytes,
                                scene.cols, 1, 1};
    // A missing file counts as holding 0 lines.
    for (const std::string& file : scene.files) scene.held.push_back(file.empty() ? 0 : LinesHeld(file, scene.layout));
    try {
        if (mode == 1) return convertBands(*this, doc, scene, *area);
        // For display, the shortest displayed file is checked before the rows are allocated.
        if (!checkDisplayedLines(doc, scene) || !AllocDisplayRows(kMsgWriteFailed))
            return -1;
        return displayBands(*this, doc, scene);
    } catch (...) {
        return ReportCaughtFailure(kMsgWriteFailed);
    }
}
