// Import of a t-3, t-4, t-1, zeq or pan product, in one file or in band files: into
// the display rows (the chosen bands as they are), or every band into a new ".mrz"
// file, band-interleaved by line as its header says, with the export's band
// statistics in "testlut.txt" beside it.
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/BandStatistics.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/formats/ProductLoadSteps.h"

#include "platform/core/Messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

using namespace products;

namespace {

// Appended to the path of a band file that is missing or will not open, to name that file in the
// message.
const char* const kMsgNotPresent = "is not present";
const char* const kMsgCannotWrite = "ERROR: Opening file for Writing \n Check Write Permission ";
// Written in the folder of the chosen ".mrz" output and filled from the statistics gathered while
// the lines were written.
const char* const kLutFileName = "testlut.txt";

// What readScene learns of a product and hands to both display and export: its size, whether it is
// one file or band files, the layout the readers use and the files found.
struct ImportScene {
    const ProductFamily* family = nullptr;
    int cols = 0, rows = 0, bands = 0;
    bool interleaved = true;  // one file (band-interleaved, and every pan scene)
    RecordLayout layout;
    std::vector<std::string> files;  // the one file, or one per band, as found on disk
};

// FindFamily may know other extensions, but readScene returns nothing without a message for any
// not listed here.
bool isImported(const std::string& ext) {
    return ext == "pan" || ext == "t-4" || ext == "t-1" || ext == "t-3" || ext == "zeq";
}

// The files of the scene; false after a message when one is missing.
bool findFiles(ImportScene& scene, const std::string& path) {
    // One file is the path itself, found regardless of case; band files are named per band and
    // looked for in the product's folder.
    if (scene.interleaved) {
        auto found = FindPathNoCase(path);
        if (!found) {
            platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(path));
            return false;
        }
        scene.files.push_back(*found);
        return true;
    }
    const std::string folder = ProductFolder(path);
    // Files are pushed in band order, so files[b] is band b's file, which readBandLine relies on.
    for (int b = 0; b < scene.bands; ++b) {
        const std::string name = BandFileName(scene.family->loaderBandFiles, scene.family->ext, b, scene.bands);
        auto found = FindFileNoCase(folder, name);
        if (!found) {
            platform::AfxMessageBox(JoinPath(folder, name) + kMsgNotPresent);
            return false;
        }
        scene.files.push_back(*found);
    }
    return true;
}

std::optional<ImportScene> readScene(CFileFormats& formats, CSkyloomDoc& doc, const std::string& path) {
    ImportScene scene;
    scene.family = FindFamily(doc.m_strExtension);
    if (!scene.family || !isImported(doc.m_strExtension)) return std::nullopt;
    if (formats.ReadProductHeader(path) != 1) return std::nullopt;  // it said why
    const std::string interleave = doc.m_productInfo.interleave;
    // Pan scenes are read as one file whatever interleave their header gives; other products need
    // BIL for one file or BSQ for band files, and anything else is reported and refused.
    scene.interleaved = interleave == "BIL" || doc.m_strExtension == "pan";
    if (!scene.interleaved && interleave != "BSQ") {
        ReportInterleave(interleave);
        return std::nullopt;
    }
    scene.cols = static_cast<int>(doc.m_display.cols);
    scene.rows = static_cast<int>(doc.m_display.rows);
    scene.bands = doc.m_display.bands;
    // Band files only: the family's loader can name so many files, and a scene with more bands is
    // refused.
    if (!scene.interleaved && scene.bands > BandFileCount(scene.family->loaderBandFiles, scene.bands)) {
        platform::AfxMessageBox(Format("Invalid No of bands : %d", scene.bands));
        return std::nullopt;
    }
    const CProductInfo& p = doc.m_productInfo;
    // The last layout field is the band count for the one file and 1 for each band file, which
    // holds a single band.
    const int header = scene.interleaved ? scene.family->interleavedHeader : scene.family->bandFileHeader;
    scene.layout = RecordLayout{header, p.recordLength, p.leadRecords, p.prefixBytes, scene.cols, 1,
                                scene.interleaved ? scene.bands : 1};
    if (!findFiles(scene, path)) return std::nullopt;
    return scene;
}

// One reader per file; a file that ends early is told once (its missing samples read as 0).
bool openReaders(std::vector<CProductRowReader>& readers, const ImportScene& scene) {
    readers.resize(scene.files.size());
    bool shortFile = false;
    for (std::size_t i = 0; i < scene.files.size(); ++i) {
        // The first file that will not open ends the run, with a message worded for one file or
        // for a band file.
        if (!readers[i].Open(scene.files[i], scene.layout)) {
            if (scene.interleaved)
                platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(scene.files[i]));
            else
                platform::AfxMessageBox(scene.files[i] + kMsgNotPresent);
            return false;
        }
        // Short files are only noted here, so one message lists them together after every file has
        // opened.
        shortFile = shortFile || FileEndsEarly(scene.files[i], scene.layout, scene.rows);
    }
    if (shortFile)
        platform::AfxMessageBox(kMsgShortFile, platform::MB_OK, ShortFilesDetail(scene.files, scene.layout, scene.rows));
    return true;
}

// Record of band b of line r, from the one file or from b's band file.
void readBandLine(std::vector<CProductRowReader>& readers, const ImportScene& scene, int r, int b, std::uint8_t* dst) {
    // One file: reader 0 and record b of line r; band files: reader b and record 0.
    CProductRowReader& reader = readers[scene.interleaved ? 0 : static_cast<std::size_t>(b)];
    ReadRecordOrThrow(reader, r, scene.interleaved ? b : 0, dst);
}

// ---- Display

void fillDisplayLine(CSkyloomDoc& doc, int d, const std::vector<std::vector<std::uint8_t>>& lines, int band, int cols) {
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    const int stepX = std::max<int>(doc.m_display.stepX, 1);
    std::uint8_t* rgb = doc.m_ppRgbRows[static_cast<std::size_t>(d)];
    float* raw = doc.m_ppFloatRows[static_cast<std::size_t>(d)];
    // c steps by stepX through the source line while e counts display columns; for example, stepX
    // 3 over 10 columns gives c = 0, 3, 6, 9 into e = 0 to 3, stopping also at the display width.
    for (int c = 0, e = 0; c < cols && e < doc.m_displayWidth; c += stepX, ++e)
        for (int k = 0; k < 3; ++k) {
            // band < 0 is the one file, where all three channels are filled; a band pass fills
            // only the channels showing that band, so a band shown in two channels fills both.
            if (band >= 0 && chosen[k] != band) continue;
            const std::uint8_t v = lines[static_cast<std::size_t>(chosen[k])][static_cast<std::size_t>(c)];
            rgb[3 * e + k] = v;
            raw[3 * e + k] = v;
        }
}

int displayScene(CFileFormats& formats, CSkyloomDoc& doc, const ImportScene& scene) {
    // The band check comes before anything indexes lines by the chosen bands.
    if (!CheckDisplayBands(doc, scene.bands)) return -1;
    std::vector<CProductRowReader> readers;
    if (!openReaders(readers, scene)) return -1;
    doc.ComputeDisplaySize();
    if (!formats.AllocDisplayRows(kMsgWriteFailed)) return -1;
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    // For example, red 2, green 2, blue 0 gives {2, 0}, so a band shown twice is read once per
    // line.
    std::vector<int> needed;  // each shown band once
    for (int b : chosen)
        if (std::find(needed.begin(), needed.end(), b) == needed.end()) needed.push_back(b);
    // Line buffers of the shown bands only.
    std::vector<std::vector<std::uint8_t>> lines(static_cast<std::size_t>(scene.bands));
    // Bands not shown keep empty buffers; fillDisplayLine only indexes chosen bands.
    for (int b : needed) lines[static_cast<std::size_t>(b)].resize(static_cast<std::size_t>(scene.cols));
    const int stepY = std::max<int>(doc.m_display.stepY, 1);
    const int passes = scene.interleaved ? 1 : scene.bands;
    const int shownRows = ShownRows(doc, scene.rows);
    // Lines after the first one a file cuts are not read: their rows stay 0.
    std::vector<int> readable;
    // One limit per file, in the order of scene.files, so pass p uses band p's limit.
    for (const std::string& file : scene.files) readable.push_back(LinesToShow(LinesHeld(file, scene.layout), scene.rows));
    ProgressRun progress(formats, "Loading Image ....",
                         static_cast<int>(std::min<std::int64_t>(std::int64_t(shownRows) * passes, INT_MAX)));
    platform::WaitCursor wait;
    // One pass over the one file; a pass per band over band files.
    for (int pass = 0; pass < passes; ++pass) {
        const int band = scene.interleaved ? -1 : pass;
        // Passes over bands not shown read nothing but still step the progress, keeping it in line
        // with its total.
        const bool shown = band < 0 || std::find(std::begin(chosen), std::end(chosen), band) != std::end(chosen);
        const int limit = readable[scene.interleaved ? 0 : static_cast<std::size_t>(pass)];
        for (int d = 0; d < shownRows; ++d) {
            // Display row d samples source row d * stepY; for example, stepY 4 and d 10 read row
            // 40.
            const int r = static_cast<int>(std::int64_t(d) * stepY);
            if (shown && r < limit) {
                for (int b : needed)
                    if (band < 0 || b == band) readBandLine(readers, scene, r, b, lines[static_cast<std::size_t>(b)].data());
                fillDisplayLine(doc, d, lines, band, scene.cols);
            }
            progress.Step();
        }
    }
    return 1;
}

// ---- To disk

std::optional<std::string> chooseOutput(CSkyloomDoc& doc, const CUtilities& utilities, const std::string& path) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = "(*.mrz)|*.mrz|(*.*)|*.*|";
    request.initialName = "*.mrz";
    request.initialDir = ProductFolder(path);
    auto chosen = platform::GetSaveFileName(request);
    // A cancelled dialog or an empty name ends the export with -1 and nothing written.
    if (!chosen || chosen->empty()) return std::nullopt;
    std::string output = *chosen;
    std::string ext = utilities.GetExtension(output);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension is compared in lower case, so "a.MRZ" is kept as it is and "a.img" becomes
    // "a.img.mrz".
    if (ext != "mrz") output += ".mrz";
    doc.m_strOutputPath = output;
    return output;
}

// The image record the header is written from: the scene, 8-bit, band-interleaved by line.
void describeOutput(CSkyloomDoc& doc, const ImportScene& scene) {
    CImageInfo& info = doc.m_image[0];
    info.m_cols = scene.cols;
    info.m_rows = scene.rows;
    info.m_bands = scene.bands;
    info.m_dataType = MRZ_TYPE_UINT8;
    info.m_bitsPerPixel = 8;
    info.m_interleave = 1;
    info.m_topLeftPixel = info.m_topLeftLine = 0;
    // The bottom-right corner is given as the counts themselves; for example, 512 columns gives
    // 512.
    info.m_bottomRightPixel = scene.cols;
    info.m_bottomRightLine = scene.rows;
}

bool writeAll(std::FILE* fp, const std::uint8_t* bytes, std::size_t count) {
    // Only a complete write of all count bytes counts as success.
    return std::fwrite(bytes, 1, count, fp) == count;
}

// A failed write of `path` as the run's fault, with the system's reason.
[[noreturn]] void failWriting(const std::string& path, int error) {
    throw raster::RunFailure(raster::WriteFailureDetail(path, error, raster::TiffErrorCount()));
}

// Every band of every line after the header, with the export's own statistics.
void writeLines(CFileFormats& formats, const ImportScene& scene, std::vector<CProductRowReader>& readers,
                std::FILE* fp, CBandStatistics& stats, const std::string& output) {
    std::vector<std::uint8_t> line(static_cast<std::size_t>(scene.cols));
    ProgressRun progress(formats, "Loading Image ....", scene.rows);
    platform::WaitCursor wait;
    // Each line writes bands 0 to n-1 in turn, which is the band-interleaved-by-line order the
    // header declares; statistics are taken per band from the same bytes.
    for (int r = 0; r < scene.rows; ++r) {
        for (int b = 0; b < scene.bands; ++b) {
            readBandLine(readers, scene, r, b, line.data());
            // Cleared so failWriting reports fwrite's own error, or 0 when it set none.
            errno = 0;
            if (!writeAll(fp, line.data(), line.size())) failWriting(output, errno);
            stats.Add(b, line.data(), line.size());
        }
        progress.Step();
    }
}

bool writeText(raster::CSafeOutput& out, const std::string& text) {
    // The text goes to the output's write path; it reaches lutPath only when exportScene commits
    // it.
    std::FILE* fp = std::fopen(out.WritePath().c_str(), "wb");
    if (!fp) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
    return std::fclose(fp) == 0 && written;
}

int exportScene(CFileFormats& formats, CSkyloomDoc& doc, const ImportScene& scene, const std::string& path) {
    std::vector<CProductRowReader> readers;
    // Readers are opened before the dialog, so a missing file is reported before the user picks an
    // output.
    if (!openReaders(readers, scene)) return -1;
    auto output = chooseOutput(doc, formats.m_utilities, path);
    if (!output) return -1;
    // The record must be filled before WriteMRZHeader, since the header is written from it.
    describeOutput(doc, scene);
    raster::CSafeOutput mrz(*output);
    if (!mrz.IsOpen()) {
        platform::AfxMessageBox(kMsgCannotWrite, platform::MB_OK, raster::WriteFailureDetail(*output, mrz.Error()));
        return -1;
    }
    if (formats.WriteMRZHeader(mrz.WritePath()) != 1) return -1;  // it said why
    errno = 0;
    // Reopened for update so the header just written stays in place and the lines start at
    // MRZ_HEADER_LENGTH.
    FilePtr fp(std::fopen(mrz.WritePath().c_str(), "r+b"));
    if (!fp || std::fseek(fp.get(), MRZ_HEADER_LENGTH, SEEK_SET) != 0) failWriting(*output, errno);
    CBandStatistics stats(scene.bands);
    writeLines(formats, scene, readers, fp.get(), stats, *output);
    errno = 0;
    // Released first so the closing happens once, here, where its failure can be reported.
    if (std::fclose(fp.release()) != 0) failWriting(*output, errno);
    const std::string lutPath = JoinPath(ProductFolder(*output), kLutFileName);
    raster::CSafeOutput lut(lutPath);
    if (!lut.IsOpen()) throw raster::RunFailure(raster::WriteFailureDetail(lutPath, lut.Error()));
    errno = 0;
    if (!writeText(lut, stats.FormatLutText())) failWriting(lutPath, errno);
    // Both files are written before either is committed; the ".mrz" is committed first, so a
    // failure committing the table leaves the ".mrz" in place.
    if (!mrz.Commit()) throw raster::RunFailure(raster::WriteFailureDetail(*output, mrz.Error()));
    if (!lut.Commit()) throw raster::RunFailure(raster::WriteFailureDetail(lutPath, lut.Error()));
    return 1;
}

}  // namespace

std::int32_t CFileFormats::ImportProductToMrz(const std::string& path, std::int32_t mode) {
    // Without a document there is nothing to read into, so it returns -1.
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    auto scene = readScene(*this, doc, path);
    if (!scene) return -1;
    try {
        // Mode 1 writes the ".mrz"; every other mode loads the display, at 8 bits.
        if (mode == 1) return exportScene(*this, doc, *scene, path);
        doc.m_display.bits = 8;
        return displayScene(*this, doc, *scene);
    } catch (...) {
        return ReportCaughtFailure(kMsgWriteFailed);
    }
}
