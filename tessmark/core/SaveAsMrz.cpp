/*
 * Copies a GeoTIFF of 8-bit samples or a Z9 image into a ".mrz" file: a 5000-byte header from
 * SaveAsHeader, followed by band-interleaved-by-line pixels. SaveImageAsMrz asks for the target
 * path, then hands the source to SaveTiffAsMrz or SaveZ9AsMrz. The TIFF path asks the band map
 * where the first three bands go, writes the header and the file's last byte, then writes each
 * band of each row at its own offset as VisitTiffRows delivers the rows. The Z9 path copies line
 * by line to the same offsets it reads. Both paths report a failure through NotConverted and
 * commit the output only when every step succeeded.
 */
#include "tessmark/core/SaveAsMrz.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tessmark {
namespace {

// Byte offset of the first pixel line, equal to the size of SaveAsHeaderBytes, so row r of the
// target starts at 5000 + r times the line's bytes.
constexpr std::uint64_t kHeader = 5000;

// The text names neither file nor reason: the detail does.
void NotConverted(int rows, int cols, const std::string& detail) {
    char text[96];
    // The format holds two integers, so 96 bytes are ample; snprintf truncates anything longer
    // instead of overflowing.
    std::snprintf(text, sizeof text, msg::kNotConverted, rows, cols);
    platform::MessageBox(text, kAppTitle, platform::MB_OK, detail);
}

// Why the copy stopped: the target could not be written, else the source not read.
std::string CopyFailure(const OutputFile& out, const std::string& target, const std::string& sourceFailure) {
    return out.Error().empty() ? sourceFailure : raster::WriteFailureDetail(target, out.Error());
}

std::string Replace(std::string text, const char* key, const std::string& value) {
    // Replaces only the first occurrence; text without the key is returned unchanged, e.g. "%1"
    // with "2" turns "Band %1 is" into "Band 2 is".
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, std::strlen(key), value);
    return text;
}

// The target band (1-based) of each of the first three source bands; nothing on
// Cancel or a target outside 1 .. 3 (shown).
std::optional<std::vector<int>> AskTargets(const TessmarkState& state, int bands) {
    // Without a band-map callback nothing can be asked, so the save stops just as it does on
    // Cancel.
    if (!state.askBandMap) return std::nullopt;
    BandMapRequest request;
    for (int b = 1; b <= bands; ++b) request.labels.push_back("Band" + std::to_string(b) + " : ");
    request.targets = 3;
    request.tiffMode = true;
    const auto texts = state.askBandMap(request);
    if (!texts) return std::nullopt;
    std::vector<int> targets;
    // Only the first min(bands, 3) bands get a target. A blank or missing answer keeps the band at
    // its own number, e.g. band 2 with "  " goes to 2.
    for (int b = 1; b <= std::min(bands, 3); ++b) {
        const std::string text = std::size_t(b) <= texts->size() ? (*texts)[std::size_t(b - 1)] : std::string();
        const bool given = text.find_first_not_of(' ') != std::string::npos;
        const int t = given ? BandTarget(text) : b;
        // E.g. band 2 sent to 5 shows "Band 2 is mapped to band 5; ..." and cancels the whole
        // save.
        if (t < 1 || t > 3) {
            platform::MessageBox(Replace(Replace(msg::kSaveBandTarget, "%1", std::to_string(b)), "%2", std::to_string(t)),
                                 kAppTitle);
            return std::nullopt;
        }
        targets.push_back(t);
    }
    return targets;
}

// The tie point's model position and the pixel scale, when the file has both.
std::optional<SaveAsGeoref> GeorefOf(TIFF* tif) {
    std::uint16_t tieCount = 0, scaleCount = 0;
    double* tie = nullptr;
    double* scale = nullptr;
    // A tie point needs six values (raster I, J, K, then model X, Y, Z) and the scale needs at
    // least its X and Y.
    if (!TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &tieCount, &tie) || !tie || tieCount < 6) return std::nullopt;
    if (!TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scale) || !scale || scaleCount < 2) return std::nullopt;
    // The tie point may name another raster position than the corner.
    SaveAsGeoref g{tie[3] - tie[0] * scale[0], tie[4] + tie[1] * scale[1], scale[0], scale[1]};
    // E.g. a tie (10, 20, 0, 500000, 4000000) with scale (30, 30) gives a corner of 499700,
    // 4000600. Writing !(size > 0) also rejects NaN sizes.
    if (!std::isfinite(g.upperLeftX) || !std::isfinite(g.upperLeftY) || !(g.pixelSizeX > 0) || !(g.pixelSizeY > 0))
        return std::nullopt;
    return g;
}

}  // namespace

SaveAsHeaderBytes SaveAsHeader(int rows, int cols, int bands, int dataType, const std::optional<SaveAsGeoref>& georef) {
    SaveAsHeaderBytes h{};
    // The first record fills bytes 0 to 100, NUL included; the array starts zeroed, so unwritten
    // bytes stay 0.
    std::snprintf(h.data(), 101, "%d %d %d %d %d %d %d %-4s %-6s %d ", rows, cols, bands, 1, dataType, 0, 0, " ", "ve 1",
                  dataType == 2 ? 16 : 8);
    std::snprintf(h.data() + 201, 100, "%-4.6lf %-4.6lf %-4.6lf %-4.6lf %-4.6lf ", 0.0, 0.0, 0.0, 0.0, 0.0);
    if (!georef) {
        std::snprintf(h.data() + 101, 100, "%-10s %-10ld %-10ld %-10ld %-10ld %-10ld %-10ld ", "METER", 0L, 0L, 0L, 0L,
                      0L, 0L);
        return h;
    }
    // The reader's geometry block: units 1, corners and centre, their pixel and line
    // positions, pixel sizes, no latitudes and longitudes.
    const SaveAsGeoref& g = *georef;
    // Y falls downward: with upperLeftY 4000600, 100 rows and a size of 30, bottom is 3997600.
    const double right = g.upperLeftX + cols * g.pixelSizeX, bottom = g.upperLeftY - rows * g.pixelSizeY;
    // Clears bytes 101 to 300, including the zeros just written at 201, so no leftover of that
    // block stays behind a shorter geometry text.
    std::fill(h.begin() + 101, h.begin() + 301, '\0');
    std::snprintf(h.data() + 101, 800, "%u %lf %lf %lf %lf %lf %lf %ld %ld %ld %ld %ld %ld %lf %lf %lf %lf %lf %lf", 1u,
                  g.upperLeftX, g.upperLeftY, right, bottom, (g.upperLeftX + right) / 2, (g.upperLeftY + bottom) / 2, 0L,
                  0L, long(cols), long(rows), long(cols / 2), long(rows / 2), g.pixelSizeX, g.pixelSizeY, 0.0, 0.0, 0.0,
                  0.0);
    return h;
}

int SaveTiffAsMrz(const TessmarkState& state, const std::string& source, const std::string& target) {
    // Counted before opening, so the failure detail can report the errors this open raised.
    const unsigned openErrors = raster::TiffErrorCount();
    raster::TiffPtr tif = raster::OpenTiff(source, "r");
    if (!tif) {
        platform::MessageBox(msg::kTiffOpen, kAppTitle, platform::MB_OK,
                             raster::TiffFailureDetail(source, openErrors, raster::IsRegularFile(source) ? "not a TIFF file"
                                                                                             : "not a regular file"));
        return 0;
    }
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
    if (!layout.kind || raster::BytesOf(*layout.kind) != 1 || !layout.UnitsFit(tif.get())) {
        platform::MessageBox(msg::kTiffDataType, kAppTitle);
        return 0;
    }
    const int rows = int(layout.rows), cols = int(layout.cols);
    auto targets = AskTargets(state, layout.bands);
    if (!targets) return 0;
    // Bands after the third keep their own numbers.
    for (int b = 4; b <= layout.bands; ++b) targets->push_back(b);
    // Three bands at least, so every target band has its place in the line.
    const int bands = std::max<int>(layout.bands, 3);
    // E.g. 3 bands of 1000 columns give 3000 bytes a line, so row 2 starts at 5000 + 6000.
    const std::uint64_t lineBytes = std::uint64_t(bands) * cols;
    platform::WaitCursor wait;
    OutputFile out(target);
    const SaveAsHeaderBytes header = SaveAsHeader(rows, cols, bands, 1, GeorefOf(tif.get()));
    const std::uint8_t zero = 0;
    // Writing the last byte gives the file its full length before any row is copied.
    bool ok = out.IsOpen() && out.WriteAt(0, header.data(), header.size()) &&
              out.WriteAt(kHeader + std::uint64_t(rows) * lineBytes - 1, &zero, 1);
    std::vector<std::uint8_t> band(std::size_t(cols), 0);
    const int copied = int(targets->size());
    // With separate planes, each plane is one band written whole at its target's offset. With
    // interleaved samples, each band is first gathered out of the pixel-major row into `band`.
    // Target 3 of 1000 columns lands 2000 bytes into the line.
    const auto visit = [&](int plane, std::uint32_t row, const std::uint8_t* samples) {
        const std::uint64_t line = kHeader + row * lineBytes;
        if (layout.Separate()) {
            return plane >= copied ||
                   out.WriteAt(line + std::uint64_t((*targets)[std::size_t(plane)] - 1) * cols, samples, band.size());
        }
        for (int b = 0; b < copied; ++b) {
            for (int c = 0; c < cols; ++c) band[std::size_t(c)] = samples[std::size_t(c) * layout.bands + std::size_t(b)];
            if (!out.WriteAt(line + std::uint64_t((*targets)[std::size_t(b)] - 1) * cols, band.data(), band.size()))
                return false;
        }
        return true;
    };
    // The count taken before reading makes any TIFF error raised during the rows fail the copy,
    // even when the visit reports Done.
    const unsigned errors = raster::TiffErrorCount();
    ok = ok && raster::VisitTiffRows(tif.get(), layout, {}, visit, true) == raster::RowsResult::Done &&
         raster::TiffErrorCount() == errors && out.Commit();
    if (!ok)
        NotConverted(rows, cols,
                     CopyFailure(out, target, raster::TiffFailureDetail(source, errors, "a row could not be read")));
    return ok ? 1 : 0;
}

int SaveZ9AsMrz(const std::string& source, const std::string& target) {
    RawFile in;
    char size[10] = {};
    // The first 10 bytes hold two 5-character size fields, rows then columns.
    const bool opened = in.Open(source) && in.ReadAt(0, size, sizeof size);
    const BilLayout l{kHeader, ParseSizeField(size, 5), ParseSizeField(size + 5, 5), CZ9Images::kBands, 2, false};
    if (!opened || l.rows < 1 || l.cols < 1 || in.Size() < l.FileBytes()) {
        // The first failing check names the reason: open, then header read, then sizes, then file
        // length.
        const std::string why = !in.IsOpen()             ? in.Error()
                                : !opened                  ? std::string("its header could not be read")
                                : l.rows < 1 || l.cols < 1 ? "its header holds no line and column count"
                                                           : "it is shorter than its header's lines and columns";
        NotConverted(int(l.rows), int(l.cols), source + ": " + why);
        return 0;
    }
    platform::WaitCursor wait;
    OutputFile out(target);
    const SaveAsHeaderBytes header = SaveAsHeader(int(l.rows), int(l.cols), l.bands, 2);
    bool ok = out.IsOpen() && out.WriteAt(0, header.data(), header.size());
    std::vector<std::uint8_t> line(l.LineBytes());
    int readError = 0;
    for (std::int64_t r = 0; ok && r < l.rows; ++r) {
        // Source and target both put pixels after a 5000-byte header, so each line is written at
        // the same offset it was read from.
        const std::uint64_t at = kHeader + std::uint64_t(r) * line.size();
        ok = in.ReadAt(at, line.data(), line.size());
        // Taken right after the failed read, before a later call can change errno.
        if (!ok) readError = errno;
        ok = ok && out.WriteAt(at, line.data(), line.size());
    }
    if (!(ok && out.Commit())) {
        NotConverted(int(l.rows), int(l.cols), CopyFailure(out, target, raster::ReadFailureDetail(source, readError)));
        return 0;
    }
    // Only this path shows the saved message; the TIFF path returns silently on success.
    platform::MessageBox(msg::kSaved, kAppTitle);
    return 1;
}

int SaveImageAsMrz(const TessmarkState& state, const std::string& imagePath, SaveAsSource kind) {
    const auto target = AskOutputPath(
        state, msg::kSaveAsFilter, [](const std::string& p) { return WithExtension(p, ".mrz"); }, "*.mrz", {imagePath});
    // The path is asked even for Other kinds; Cancel or an Other kind returns 0 without copying.
    if (!target || kind == SaveAsSource::Other) return 0;
    return kind == SaveAsSource::Tiff ? SaveTiffAsMrz(state, imagePath, *target) : SaveZ9AsMrz(imagePath, *target);
}

}  // namespace tessmark
