// The weather-satellite loader of the format handler: a NOAA radiometer scene, in one
// file with the bands interleaved by line or in the band files imagery1-5.avh. For
// display the three chosen bands become display bytes straight from their 10-bit
// samples (and their values are kept); for conversion every band goes into a
// pixel-interleaved 16-bit GeoTIFF.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/NoaaProduct.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/formats/ProductLoadSteps.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

using namespace products;

namespace {

// Appended directly after a full path, so the leading spaces keep the path apart from the text.
const char* const kMsgNotPresent = "  is not present";

// Filled by readScene from the document after the header is read, so cols, rows and bands match
// doc.m_display.
struct NoaaScene {
    int cols = 0, rows = 0, bands = 0;
    // True for BIL, with every band in one file and line interleaved; false for BSQ, with one
    // imagery file per band.
    bool interleaved = true;
    RecordLayout layout;             // of the one file, or of each band file
    std::vector<std::string> files;  // the one file, or one per band, as found on disk
};

// The readers of the scene's files, opened before anything is asked or written.
struct NoaaSources {
    // One reader per entry of scene.files, in the same order, so index 0 is the BIL file and index
    // b is band file b.
    std::vector<CProductRowReader> readers;
    // Before each read the source line is compared with this count, so lines past it are skipped
    // and their display pixels are left as allocated.
    std::vector<int> readable;  // lines of each file up to the first it cuts; later ones stay 0
    // BIL keeps every band in reader 0 and picks the band by record number; BSQ uses the band's
    // own reader.
    CProductRowReader& Of(int band, bool interleaved) { return readers[interleaved ? 0 : static_cast<std::size_t>(band)]; }
};

// Reads sample x as a little-endian 16-bit word, low byte first: x=3 reads bytes 6 and 7, so the
// line must hold at least 2*(x+1) bytes.
inline std::uint16_t wordAt(const std::vector<std::uint8_t>& line, int x) {
    const std::size_t i = static_cast<std::size_t>(x) * 2;
    return static_cast<std::uint16_t>(line[i] | (line[i + 1] << 8));
}

// Each char goes through unsigned char, so tolower never receives a negative value.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The header, then the files: the one imagery file, or a band file for every band.
// Nothing after a message when the scene cannot be read.
std::optional<NoaaScene> readScene(CFileFormats& formats, CSkyloomDoc& doc, const std::string& path) {
    // ReadNoaaProductInfo fills doc.m_display and doc.m_productInfo, which every line below reads.
    if (formats.ReadNoaaProductInfo(path) == -1) return std::nullopt;  // it said why
    NoaaScene scene;
    scene.cols = static_cast<int>(doc.m_display.cols);
    scene.rows = static_cast<int>(doc.m_display.rows);
    scene.bands = doc.m_display.bands;
    const std::string interleave = doc.m_productInfo.interleave;
    // Any other interleave, an empty one included, is reported and ends the load.
    if (interleave != "BIL" && interleave != "BSQ") {
        ReportInterleave(interleave);
        return std::nullopt;
    }
    scene.interleaved = interleave == "BIL";
    // BSQ needs one imagery file per band, so there can be no more bands than kNoaaBandFiles.
    if (!scene.interleaved && scene.bands > kNoaaBandFiles) {
        platform::AfxMessageBox(Format("Invalid No of bands : %d", scene.bands));
        return std::nullopt;
    }
    const CProductInfo& p = doc.m_productInfo;
    // Each sample is 2 bytes wide; a BIL line holds one record per band, while a band file holds
    // one record per line.
    scene.layout = RecordLayout{kNoaaImageryHeader, p.recordLength, p.leadRecords, p.prefixBytes,
                                scene.cols, 2, scene.interleaved ? scene.bands : 1};
    if (scene.interleaved) {
        // The file is found ignoring case, and the path found on disk is the one opened later.
        auto found = FindPathNoCase(path);
        if (!found) {
            platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(path));
            return std::nullopt;
        }
        scene.files.push_back(*found);
        return scene;
    }
    const std::string folder = ProductFolder(path);
    for (int b = 0; b < scene.bands; ++b) {
        // Band b is looked for as imagery(b+1).avh beside the opened path, so band 0 is
        // imagery1.avh; the first missing file stops the search.
        const std::string name = Format("imagery%d.avh", b + 1);
        auto found = FindFileNoCase(folder, name);
        if (!found) {
            platform::AfxMessageBox(JoinPath(folder, name) + kMsgNotPresent);
            return std::nullopt;
        }
        scene.files.push_back(*found);
    }
    return scene;
}

// Opens every file; a short one is told once (its missing samples read as 0).
bool openSources(NoaaSources& sources, const NoaaScene& scene) {
    // Sized before the loop so that each reader lines up with the file at the same index.
    sources.readers.resize(scene.files.size());
    bool shortFile = false;
    for (std::size_t i = 0; i < scene.files.size(); ++i) {
        if (!sources.readers[i].Open(scene.files[i], scene.layout)) {
            if (scene.interleaved)
                platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(scene.files[i]));
            else
                platform::AfxMessageBox(scene.files[i] + kMsgNotPresent);
            // The first file that will not open ends the load with false; no later file is tried.
            return false;
        }
        // Short files are gathered over the whole loop, so a single message covers them all once
        // every file is open.
        shortFile = shortFile || FileEndsEarly(scene.files[i], scene.layout, scene.rows);
        // Each entry is the number of lines of file i that can be shown, taken from the lines it
        // holds and the header's row count.
        sources.readable.push_back(LinesToShow(LinesHeld(scene.files[i], scene.layout), scene.rows));
    }
    if (shortFile)
        platform::AfxMessageBox(kMsgShortFile, platform::MB_OK, ShortFilesDetail(scene.files, scene.layout, scene.rows));
    return true;
}

int progressRange(const NoaaScene& scene) {
    // One progress step per band line, computed in 64 bits and clamped to INT_MAX: 2000 rows and 5
    // bands give 10000.
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(scene.rows) * scene.bands, INT_MAX));
}

// The record number selects the band inside a BIL line; band files are always read at record 0.
void readRecord(CProductRowReader& reader, std::int64_t line, int record, std::vector<std::uint8_t>& dst) {
    ReadRecordOrThrow(reader, line, record, dst.data());
}

// ---- Display

// One display line from the lines of the shown bands: bytes at the scale of the
// layout, values as they are.
void fillDisplayLine(CSkyloomDoc& doc, int d, const std::vector<std::vector<std::uint8_t>>& lines, int band,
                     int cols, int scale) {
    // Each entry indexes lines, and the channel order is red, green, blue.
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    const int stepX = std::max<int>(doc.m_display.stepX, 1);
    std::uint8_t* rgb = doc.m_ppRgbRows[static_cast<std::size_t>(d)];
    float* raw = doc.m_ppFloatRows[static_cast<std::size_t>(d)];
    // c steps through the source by stepX while e counts display columns, and the loop stops when
    // either runs out: with stepX 4 and 1000 columns, e reaches at most 249.
    for (int c = 0, e = 0; c < cols && e < doc.m_displayWidth; c += stepX, ++e)
        for (int k = 0; k < 3; ++k) {
            // A band of -1 fills all three channels; otherwise only the channels showing that band
            // are written, and the rest keep what earlier passes put there.
            if (band >= 0 && chosen[k] != band) continue;
            const std::uint16_t v = wordAt(lines[static_cast<std::size_t>(chosen[k])], c);
            // The byte comes straight from the 10-bit sample at the given scale, and the unscaled
            // value goes to the float row.
            rgb[3 * e + k] = NoaaDisplayByte(v, scale);
            raw[3 * e + k] = v;
        }
}

// Line buffers of the shown bands only; the others stay empty.
std::vector<std::vector<std::uint8_t>> shownLines(const CSkyloomDoc& doc, const NoaaScene& scene) {
    // One slot per band, so a band number indexes the vector directly.
    std::vector<std::vector<std::uint8_t>> lines(static_cast<std::size_t>(scene.bands));
    // Only shown bands get 2*cols bytes, and unshown slots stay empty, so wordAt must only ever
    // read shown bands.
    for (int b : {doc.m_redBand, doc.m_greenBand, doc.m_blueBand})
        lines[static_cast<std::size_t>(b)].resize(static_cast<std::size_t>(scene.cols) * 2);
    return lines;
}

int displayOneFile(CFileFormats& formats, CSkyloomDoc& doc, const NoaaScene& scene, NoaaSources& sources) {
    std::vector<std::vector<std::uint8_t>> lines = shownLines(doc, scene);
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    // A step of 0 or less counts as 1, so every source row is read.
    const int stepY = std::max<int>(doc.m_display.stepY, 1);
    const int shownRows = ShownRows(doc, scene.rows);
    ProgressRun progress(formats, "Loading thermascan file ....", shownRows);
    platform::WaitCursor wait;
    for (int d = 0; d < shownRows; ++d) {
        const std::int64_t r = std::int64_t(d) * stepY;
        // Lines past what the file holds are skipped, but progress still advances so the bar
        // completes.
        if (r < sources.readable[0]) {
            // Only the three chosen records of the BIL line are read, each into its own band's
            // buffer.
            for (int b : chosen) readRecord(sources.Of(b, true), r, b, lines[static_cast<std::size_t>(b)]);
            fillDisplayLine(doc, d, lines, -1, scene.cols, kNoaaOneFileScale);
        }
        progress.Step();
    }
    return 1;
}

int displayBandFiles(CFileFormats& formats, CSkyloomDoc& doc, const NoaaScene& scene, NoaaSources& sources) {
    std::vector<std::vector<std::uint8_t>> lines = shownLines(doc, scene);
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    const int stepY = std::max<int>(doc.m_display.stepY, 1);
    const int shownRows = ShownRows(doc, scene.rows);
    // The range covers every band's pass over the shown rows, undisplayed bands included.
    ProgressRun progress(formats, "Loading avh Data for Display....",
                         static_cast<int>(std::min<std::int64_t>(std::int64_t(shownRows) * scene.bands, INT_MAX)));
    platform::WaitCursor wait;
    // Band files are read one after another, and each fills only its own channels across all
    // display rows.
    for (int b = 0; b < scene.bands; ++b) {
        const bool displayed = std::find(std::begin(chosen), std::end(chosen), b) != std::end(chosen);
        for (int d = 0; d < shownRows; ++d) {
            // Undisplayed bands still step progress once per shown row.
            if (displayed && std::int64_t(d) * stepY < sources.readable[static_cast<std::size_t>(b)]) {
                readRecord(sources.Of(b, false), std::int64_t(d) * stepY, 0, lines[static_cast<std::size_t>(b)]);
                fillDisplayLine(doc, d, lines, b, scene.cols, kNoaaBandFileScale);
            }
            progress.Step();
        }
    }
    return 1;
}

int displayScene(CFileFormats& formats, CSkyloomDoc& doc, const NoaaScene& scene, NoaaSources& sources) {
    if (!CheckDisplayBands(doc, scene.bands)) return -1;
    // The display size must be set before AllocDisplayRows sizes the row arrays.
    doc.ComputeDisplaySize();
    if (!formats.AllocDisplayRows(kMsgWriteFailed)) return -1;
    return scene.interleaved ? displayOneFile(formats, doc, scene, sources)
                             : displayBandFiles(formats, doc, scene, sources);
}

// ---- Conversion

std::optional<std::string> chooseOutput(CFileFormats& formats, CSkyloomDoc& doc, const NoaaScene& scene) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = "(*.tif)|*.tif|";
    request.initialName = ConvertedName(doc.m_strImagePath);
    auto chosen = platform::GetSaveFileName(request);
    // A cancelled dialog or an empty name returns nullopt, and the conversion ends with -1.
    if (!chosen || chosen->empty()) return std::nullopt;
    // The path returned by NoaaOutputPath is both stored in the document and returned to the
    // caller.
    const std::string output = NoaaOutputPath(*chosen);
    doc.m_strOutputPath = output;
    // Space is estimated as 2 bytes for every sample of every band: 5 bands of 2048 by 1000 need
    // 20480000 bytes.
    WarnIfDiskShort(formats.m_utilities, output,
                    2ull * static_cast<std::uint64_t>(scene.bands) * static_cast<std::uint64_t>(scene.cols) *
                        static_cast<std::uint64_t>(scene.rows));
    return output;
}

// Every band of line r into the pixel-interleaved scanline.
void interleaveLine(const std::vector<std::vector<std::uint8_t>>& lines, int cols, std::vector<std::uint16_t>& scanline) {
    // Sample c of band b goes to index c*bands+b: with 5 bands, sample 2 of band 1 lands at 11.
    const std::size_t bands = lines.size();
    for (std::size_t b = 0; b < bands; ++b)
        for (int c = 0; c < cols; ++c) scanline[static_cast<std::size_t>(c) * bands + b] = wordAt(lines[b], c);
}

int writeScene(CFileFormats& formats, const NoaaScene& scene, NoaaSources& sources, CProductTiffWriter& writer) {
    std::vector<std::vector<std::uint8_t>> lines(static_cast<std::size_t>(scene.bands),
                                                 std::vector<std::uint8_t>(static_cast<std::size_t>(scene.cols) * 2));
    // Holds at least bands*cols words, and more if the writer's scanline is larger, so the write
    // never reads past the buffer.
    std::vector<std::uint16_t> scanline(static_cast<std::size_t>(std::max<std::int64_t>(
        writer.ScanlineSize() / 2, static_cast<std::int64_t>(scene.bands) * scene.cols)));
    // A BIL scene steps once per row; band files step once per band record, up to rows*bands in
    // total.
    ProgressRun progress(formats, scene.interleaved ? "Loading thermascan file ...." : "Loading avh Data to Disk....",
                         scene.interleaved ? scene.rows : progressRange(scene));
    if (scene.interleaved) progress.SetStatus("Writing thermascan data On to Disk ...", scene.rows);
    platform::WaitCursor wait;
    for (int r = 0; r < scene.rows; ++r) {
        for (int b = 0; b < scene.bands; ++b) {
            // All bands of line r are read before interleaving: BIL reads record b from reader 0,
            // band files read record 0 from reader b.
            readRecord(sources.Of(b, scene.interleaved), r, scene.interleaved ? b : 0, lines[static_cast<std::size_t>(b)]);
            if (!scene.interleaved) progress.Step();
        }
        interleaveLine(lines, scene.cols, scanline);
        WriteScanlineOrThrow(writer, reinterpret_cast<const std::uint8_t*>(scanline.data()), static_cast<std::uint32_t>(r));
        if (scene.interleaved) progress.Step();
    }
    // A failed close throws, and LoadNoaaProduct catches and reports it.
    CloseOrThrow(writer);
    return 1;
}

int convertScene(CFileFormats& formats, CSkyloomDoc& doc, const NoaaScene& scene, NoaaSources& sources) {
    auto output = chooseOutput(formats, doc, scene);
    if (!output) return -1;
    // The leader gives no pixel size: the scene is measured in pixels.
    for (double* size : {&doc.m_display.pixelSizeX, &doc.m_display.pixelSizeY})
        if (*size == 0.0) *size = 1.0;
    CProductTiffWriter writer;  // removes its file unless the conversion completes
    const TiffLayout layout{static_cast<std::uint32_t>(scene.cols), static_cast<std::uint32_t>(scene.rows),
                            static_cast<std::uint16_t>(scene.bands), 1, 16};
    // The area covers every column and row; left and top keep the values ReadArea is built with.
    ReadArea whole;
    whole.right = scene.cols;
    whole.bottom = scene.rows;
    if (!OpenOutput(writer, doc, *output, layout, whole)) return -1;
    return writeScene(formats, scene, sources, writer);
}

}  // namespace

std::int32_t CFileFormats::LoadNoaaProduct(const std::string& path, std::int32_t mode) {
    // -1 is the failure value at every exit of this loader.
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    doc.m_strImageDir = m_utilities.GetDirectory(doc.m_strImagePath);
    // Only the avh extension is accepted, in any letter case.
    if (lower(doc.m_strExtension) != "avh") return -1;
    auto scene = readScene(*this, doc, path);
    if (!scene) return -1;
    // Set only after the header and files are found, so a failed read leaves bits unchanged.
    doc.m_display.bits = kNoaaBits;
    // Any throw from reading, writing or closing is caught here, and the result of
    // ReportCaughtFailure is returned.
    try {
        NoaaSources sources;
        if (!openSources(sources, *scene)) return -1;
        // Mode 1 converts to GeoTIFF; any other value loads for display.
        return mode == 1 ? convertScene(*this, doc, *scene, sources) : displayScene(*this, doc, *scene, sources);
    } catch (...) {
        return ReportCaughtFailure(kMsgWriteFailed);
    }
}
