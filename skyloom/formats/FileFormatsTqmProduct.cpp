// The loader of the 16-bit products: ocean-colour ("tqm", eight bands), wide-field
// ("yeq", four bands) and weather-satellite ("avh", the header's bands), in one file
// with the bands interleaved by line or in one band file per band. It samples the
// chosen bands into the display's value rows, or converts every band of the scene (or
// of the crop area) into a pixel-interleaved 16-bit GeoTIFF; an ocean-colour
// conversion also writes the leader's side files beside it.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/formats/ProductLoadSteps.h"
#include "skyloom/products/TqmLeader.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>
#include <vector>

using namespace products;

namespace {

const char* const kMsgBandsMissing = "Some of the bands data is not available.\n Unable to continue ";
const char* const kMsgNotPresent = "  is not present";
const char* const kMsgProblemWriting = "Problem writing";
const char* const kOutputFilter = "(*.tif)|*.tif|(*.*)|*.*|";

// A fault of the one-file line loop, which the user is told as "Problem writing",
// with the file and the reason.
struct LineLoopFault : raster::RunFailure {
    using raster::RunFailure::RunFailure;
};

// Runs one step of the one-file line loop, its fault told as the loop's own.
template <class Step>
void inLineLoop(Step&& step) {
    try {
        step();
    } catch (const raster::RunFailure& failure) {
        throw LineLoopFault(failure.what());
    }
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Sample x of a line of little-endian words.
inline std::uint16_t wordAt(const std::vector<std::uint8_t>& line, int x) {
    const std::size_t i = static_cast<std::size_t>(x) * 2;
    return static_cast<std::uint16_t>(line[i] | (line[i + 1] << 8));
}

// What the header says about the product, with the family's own values.
struct WordScene {
    const ProductFamily* family = nullptr;
    std::string ext;  // lower case
    int cols = 0, rows = 0, bands = 0;
    bool interleaved = true;
    RecordLayout layout;  // of the one file, or of each band file
};

// The open files of one load: the one imagery file, or a reader per band whose band
// file is present.
struct WordSources {
    CProductRowReader single;
    std::vector<CProductRowReader> bandFiles;
    std::vector<bool> present;
    std::int64_t singleHeld = 0;         // lines the one file holds
    std::vector<std::int64_t> bandHeld;  // lines each band file holds
    std::string singlePath;              // the files, named in messages
    std::vector<std::string> bandPaths;
    bool shortFile = false;

    // The fewest lines a file of the given bands holds, and that file.
    std::pair<std::int64_t, std::string> HeldOf(const int (&bands)[3]) const {
        if (bandFiles.empty()) return {singleHeld, singlePath};
        std::pair<std::int64_t, std::string> fewest{INT64_MAX, {}};
        for (int b : bands) {
            const auto i = static_cast<std::size_t>(b);
            if (bandHeld[i] < fewest.first) fewest = {bandHeld[i], bandPaths[i]};
        }
        return fewest;
    }
};

std::optional<WordScene> readHeader(CFileFormats& formats, CSkyloomDoc& doc, const ProductFamily& family,
                                    const std::string& path) {
    // The header readers show why they fail.
    const int header = family.ext == "avh" ? formats.ReadNoaaProductInfo(path) : formats.ReadProductHeader(path);
    if (header == -1) return std::nullopt;
    if (family.wordLoaderBands > 0) doc.m_display.bands = static_cast<std::uint16_t>(family.wordLoaderBands);
    WordScene scene;
    scene.family = &family;
    scene.ext = std::string(family.ext);
    scene.bands = doc.m_display.bands;
    if (scene.bands < 1 || scene.bands > BandFileCount(family.wordLoaderBandFiles, scene.bands)) {
        platform::AfxMessageBox(Format("Invalid No of bands : %d", scene.bands));
        return std::nullopt;
    }
    const std::string interleave = upper(doc.m_productInfo.interleave);
    if (interleave != "BIL" && interleave != "BSQ") {
        ReportInterleave(doc.m_productInfo.interleave);
        return std::nullopt;
    }
    scene.interleaved = interleave == "BIL";
    scene.cols = static_cast<int>(doc.m_display.cols);
    scene.rows = static_cast<int>(doc.m_display.rows);
    const CProductInfo& p = doc.m_productInfo;
    scene.layout = RecordLayout{family.wordLoaderHeader, p.recordLength, p.leadRecords, p.prefixBytes,
                                scene.cols, 2, scene.interleaved ? scene.bands : 1};
    return scene;
}

bool openSingle(WordSources& sources, const WordScene& scene, const std::string& path) {
    auto found = FindPathNoCase(path);
    if (!found || !sources.single.Open(*found, scene.layout)) {
        platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(found ? *found : path));
        return false;
    }
    sources.singleHeld = LinesHeld(*found, scene.layout);
    sources.singlePath = *found;
    sources.shortFile = sources.singleHeld < scene.rows;
    return true;
}

// Opens the family's band files beside the imagery file, telling each one that is
// missing; false when a displayed band has none.
bool openBandFiles(WordSources& sources, const WordScene& scene, const CSkyloomDoc& doc, const std::string& path) {
    const std::string folder = ProductFolder(path);
    const BandFiles& files = scene.family->wordLoaderBandFiles;
    sources.bandFiles.resize(static_cast<std::size_t>(scene.bands));
    sources.present.assign(static_cast<std::size_t>(scene.bands), false);
    sources.bandHeld.assign(static_cast<std::size_t>(scene.bands), 0);
    sources.bandPaths.assign(static_cast<std::size_t>(scene.bands), {});
    for (int b = 0; b < scene.bands; ++b) {
        const std::string name = BandFileName(files, scene.ext, b, scene.bands);
        auto found = FindFileNoCase(folder, name);
        const auto i = static_cast<std::size_t>(b);
        if (found && sources.bandFiles[i].Open(*found, scene.layout)) {
            sources.present[i] = true;
            sources.bandHeld[i] = LinesHeld(*found, scene.layout);
            sources.bandPaths[i] = *found;
            sources.shortFile = sources.shortFile || sources.bandHeld[i] < scene.rows;
        } else {
            platform::AfxMessageBox(JoinPath(folder, name) + kMsgNotPresent);
        }
    }
    for (int band : {doc.m_redBand, doc.m_greenBand, doc.m_blueBand}) {
        if (band < 0 || band >= scene.bands || !sources.present[static_cast<std::size_t>(band)]) {
            platform::AfxMessageBox(kMsgBandsMissing);
            return false;
        }
    }
    return true;
}

bool openSources(WordSources& sources, const WordScene& scene, const CSkyloomDoc& doc, const std::string& path) {
    return scene.interleaved ? openSingle(sources, scene, path) : openBandFiles(sources, scene, doc, path);
}

std::vector<std::vector<std::uint8_t>> lineBuffers(const WordScene& scene) {
    return std::vector<std::vector<std::uint8_t>>(static_cast<std::size_t>(scene.bands),
                                                  std::vector<std::uint8_t>(static_cast<std::size_t>(scene.cols) * 2));
}

int progressAt(std::int64_t position) { return static_cast<int>(std::min<std::int64_t>(position, INT_MAX)); }

int progressRange(const WordScene& scene) {
    return progressAt(static_cast<std::int64_t>(scene.rows) * scene.bands);
}

// ---- Display

int displaySingle(CFileFormats& formats, CSkyloomDoc& doc, const WordScene& scene, WordSources& sources) {
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    auto lines = lineBuffers(scene);
    const int stepX = std::max<int>(doc.m_display.stepX, 1);
    const int stepY = std::max<int>(doc.m_display.stepY, 1);
    ProgressRun progress(formats, "Loading " + scene.ext + " Data for Display....", scene.rows);
    platform::WaitCursor wait;
    // Lines the file does not hold are not read: their rows stay 0.
    const int shown = LinesToShow(sources.singleHeld, scene.rows);
    int d = 0;
    for (int r = 0; r < shown && d < doc.m_displayHeight; r += stepY, ++d) {
        for (int b : chosen)
            inLineLoop([&] { ReadRecordOrThrow(sources.single, r, b, lines[static_cast<std::size_t>(b)].data()); });
        float* raw = doc.m_ppFloatRows[static_cast<std::size_t>(d)];
        for (int x = 0, e = 0; x < scene.cols && e < doc.m_displayWidth; x += stepX, ++e) {
            float v[3];
            for (int k = 0; k < 3; ++k) raw[3 * e + k] = v[k] = wordAt(lines[static_cast<std::size_t>(chosen[k])], x);
            doc.UpdateRgbBandRange(v[0], v[1], v[2]);
        }
        progress.Pos(r + 1);
    }
    progress.Pos(scene.rows);
    return 1;
}

int displayBands(CFileFormats& formats, CSkyloomDoc& doc, const WordScene& scene, WordSources& sources) {
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    std::vector<std::uint8_t> line(static_cast<std::size_t>(scene.cols) * 2);
    const int stepX = std::max<int>(doc.m_display.stepX, 1);
    const int stepY = std::max<int>(doc.m_display.stepY, 1);
    ProgressRun progress(formats, "Loading " + scene.ext + " Data for Display....", progressRange(scene));
    platform::WaitCursor wait;
    for (int b = 0; b < scene.bands; ++b) {
        if (!sources.present[static_cast<std::size_t>(b)]) continue;
        const bool displayed = std::find(std::begin(chosen), std::end(chosen), b) != std::end(chosen);
        CProductRowReader& reader = sources.bandFiles[static_cast<std::size_t>(b)];
        const std::int64_t before = static_cast<std::int64_t>(b) * scene.rows;
        const int shown = displayed ? LinesToShow(sources.bandHeld[static_cast<std::size_t>(b)], scene.rows) : 0;
        int d = 0;
        for (int r = 0; r < shown && d < doc.m_displayHeight; r += stepY, ++d) {
            ReadRecordOrThrow(reader, r, 0, line.data());
            float* raw = doc.m_ppFloatRows[static_cast<std::size_t>(d)];
            for (int x = 0, e = 0; x < scene.cols && e < doc.m_displayWidth; x += stepX, ++e) {
                const float v = wordAt(line, x);
                for (int k = 0; k < 3; ++k)
                    if (chosen[k] == b) raw[3 * e + k] = v;
                doc.UpdateBandRange(v, b);
            }
            progress.Pos(progressAt(before + r + 1));
        }
        progress.Pos(progressAt(before + scene.rows));
    }
    return 1;
}

int displayScene(CFileFormats& formats, CSkyloomDoc& doc, const WordScene& scene, const std::string& path) {
    if (scene.interleaved && !CheckDisplayBands(doc, scene.bands)) return -1;
    WordSources sources;
    if (!openSources(sources, scene, doc, path)) return -1;
    doc.ComputeDisplaySize();
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    const auto [held, file] = sources.HeldOf(chosen);
    if (!CheckLinesForDisplay(doc, held, scene.rows, file) || !formats.AllocDisplayRows(kMsgWriteFailed)) return -1;
    return scene.interleaved ? displaySingle(formats, doc, scene, sources) : displayBands(formats, doc, scene, sources);
}

// ---- Conversion

// The samples of the area's columns of every band, pixel by pixel.
void interleave(const std::vector<std::vector<std::uint8_t>>& lines, const ReadArea& area,
                std::vector<std::uint16_t>& scanline) {
    const int bands = static_cast<int>(lines.size());
    for (int b = 0; b < bands; ++b) {
        const auto& line = lines[static_cast<std::size_t>(b)];
        std::uint16_t* out = scanline.data() + b;
        for (int x = area.left; x < area.right; ++x, out += bands) *out = wordAt(line, x);
    }
}

std::vector<std::uint16_t> scanlineBuffer(const CProductTiffWriter& writer, const WordScene& scene,
                                          const ReadArea& area) {
    const std::int64_t words =
        std::max<std::int64_t>(writer.ScanlineSize() / 2, static_cast<std::int64_t>(scene.bands) * area.Width());
    return std::vector<std::uint16_t>(static_cast<std::size_t>(words));
}

void writeLine(CProductTiffWriter& writer, std::vector<std::uint16_t>& scanline, int row) {
    WriteScanlineOrThrow(writer, reinterpret_cast<const std::uint8_t*>(scanline.data()), static_cast<std::uint32_t>(row));
}

int convertSingle(CFileFormats& formats, const WordScene& scene, const ReadArea& area, WordSources& sources,
                  CProductTiffWriter& writer) {
    auto lines = lineBuffers(scene);
    auto scanline = scanlineBuffer(writer, scene, area);
    ProgressRun progress(formats, "Loading " + scene.ext + " Data to Disk....", scene.rows);
    platform::WaitCursor wait;
    // Lines past the end of the file are zeros, written without a read each.
    const int readable = LinesToShow(sources.singleHeld, scene.rows);
    for (int r = area.top; r < area.bottom; ++r) {
        if (r < readable) {
            for (int b = 0; b < scene.bands; ++b)
                inLineLoop([&] { ReadRecordOrThrow(sources.single, r, b, lines[static_cast<std::size_t>(b)].data()); });
        } else if (r == std::max(readable, area.top)) {
            for (auto& line : lines) std::fill(line.begin(), line.end(), 0);
        }
        interleave(lines, area, scanline);
        inLineLoop([&] { writeLine(writer, scanline, r - area.top); });
        progress.Pos(r + 1);
    }
    progress.Pos(scene.rows);
    CloseOrThrow(writer);
    return 1;
}

int convertBands(CFileFormats& formats, const WordScene& scene, const ReadArea& area, WordSources& sources,
                 CProductTiffWriter& writer) {
    // A band without its file keeps a line of zeros.
    auto lines = lineBuffers(scene);
    auto scanline = scanlineBuffer(writer, scene, area);
    ProgressRun progress(formats, "Loading " + scene.ext + " Data to Disk....", progressRange(scene));
    platform::WaitCursor wait;
    const auto present = static_cast<std::int64_t>(std::count(sources.present.begin(), sources.present.end(), true));
    for (int r = area.top; r < area.bottom; ++r) {
        for (int b = 0; b < scene.bands; ++b) {
            const auto i = static_cast<std::size_t>(b);
            if (!sources.present[i]) continue;
            // Lines past the end of a band file are zeros, written without a read each.
            if (r < LinesToShow(sources.bandHeld[i], scene.rows)) {
                ReadRecordOrThrow(sources.bandFiles[i], r, 0, lines[i].data());
            } else {
                std::fill(lines[i].begin(), lines[i].end(), 0);
            }
        }
        interleave(lines, area, scanline);
        writeLine(writer, scanline, r - area.top);
        progress.Pos(progressAt(static_cast<std::int64_t>(r + 1) * present));
    }
    progress.Pos(progressAt(scene.rows * present));
    CloseOrThrow(writer);
    return 1;
}

CTqmLeader& leaderOf(CFileFormats& formats) {
    if (!formats.m_tqmLeader) formats.m_tqmLeader.adopt(new CTqmLeader);
    return *formats.m_tqmLeader;
}

// The save dialog, proposing the ocean-colour product's name, and the leader's side
// files beside the chosen output. Nothing when the user cancels.
std::optional<std::string> chooseOutput(CFileFormats& formats, CSkyloomDoc& doc, const WordScene& scene) {
    CTqmLeader* leader = scene.ext == "tqm" ? &leaderOf(formats) : nullptr;
    std::string name;
    if (leader) {
        leader->m_pDoc = &doc;
        name = leader->Open();
    }
    // Without a product name from the leader the imagery file names the output.
    auto output = ChooseOutputPath(formats.m_utilities, name.empty() ? ConvertedName(doc.m_strImagePath) : name + ".tif",
                                   kOutputFilter);
    if (!output) return std::nullopt;
    doc.m_strOutputPath = *output;
    if (leader) {
        leader->m_strOutputPath = *output;
        leader->WriteHeaderDump(formats.m_utilities.GetDirectory(*output));
    }
    return output;
}

int convertScene(CFileFormats& formats, CSkyloomDoc& doc, const WordScene& scene, const ReadArea& area,
                 const std::string& path) {
    auto output = chooseOutput(formats, doc, scene);
    if (!output) return -1;
    const std::uint64_t bytes = 2ull * static_cast<std::uint64_t>(scene.bands) *
                                static_cast<std::uint64_t>(area.Width()) * static_cast<std::uint64_t>(area.Height());
    WarnIfDiskShort(formats.m_utilities, *output, bytes);
    // A scene whose leader gives no pixel size (the weather-satellite one) is measured in
    // pixels: a pixel scale of 0 is no georeference any reader can use.
    for (double* size : {&doc.m_display.pixelSizeX, &doc.m_display.pixelSizeY})
        if (*size == 0.0) *size = 1.0;
    CProductTiffWriter writer;  // removes its file unless the conversion completes
    const TiffLayout layout{static_cast<std::uint32_t>(area.Width()), static_cast<std::uint32_t>(area.Height()),
                            static_cast<std::uint16_t>(scene.bands), 1, 16};
    if (!OpenOutput(writer, doc, *output, layout, area)) return -1;
    WordSources sources;
    if (!openSources(sources, scene, doc, path)) return -1;
    if (sources.shortFile) {
        std::vector<std::string> files = sources.bandPaths;
        if (!sources.singlePath.empty()) files.push_back(sources.singlePath);
        platform::AfxMessageBox(kMsgShortFile, platform::MB_OK, ShortFilesDetail(files, scene.layout, scene.rows));
    }
    return scene.interleaved ? convertSingle(formats, scene, area, sources, writer)
                             : convertBands(formats, scene, area, sources, writer);
}

}  // namespace

std::int32_t CFileFormats::LoadTqmProduct(const std::string& path, std::int32_t mode) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    const bool toDisk = mode == 1;
    const ProductFamily* family = FindFamily(lower(doc.m_strExtension));
    if (!family || family->wordLoaderHeader == 0) return -1;
    doc.m_strImageDir = m_utilities.GetDirectory(doc.m_strImagePath);
    auto scene = readHeader(*this, doc, *family, path);
    if (!scene) return -1;
    auto area = ResolveReadArea(doc, toDisk);
    if (!area) return -1;
    try {
        return toDisk ? convertScene(*this, doc, *scene, *area, path) : displayScene(*this, doc, *scene, path);
    } catch (const LineLoopFault&) {
        return ReportCaughtFailure(kMsgProblemWriting);
    } catch (...) {
        return ReportCaughtFailure(kMsgWriteFailed);
    }
}
