// GeoTIFF throughput and memory on a generated scene of at least 500 MB: display
// loading (stripped and tiled), GeoTIFF to ".mrz", ".mrz" to GeoTIFF, the crop and the
// save with the look-up table burnt in, each beside gdal_translate doing the same job
// and cp of the same bytes. Then single-row reads (one call a row, as the radar stack
// and the panoramic correction read) of files of 8 columns and 8,000 to 200,000 rows,
// plain, in one deflated strip and in tiles: the time a row should not grow with the
// row count. Then every row of one deflated strip of floats forwards and backwards:
// a row should cost the same either way. Then the layouts that once decoded a block
// again for every row, read a strip again at every change of plane or kept what a
// pass did not need: planes of one strip each read in segments (registration), tiles
// of 17 MB side by side, planes of one 200 MB strip each taking turns forwards and read
// backwards, two forward passes over one strip (K-means, principal components),
// uncompressed planes of one strip each at three sizes and wide band-separate deflate
// tiles, their planes taking turns as the tools read them and backwards, each with its
// time a sample. Every step runs in a process of its own, so its peak memory
// (getrusage) is its own; a step that fails is printed with its reason. The scene is
// generated into a fresh folder under /tmp and removed at the end.
//
//   bench_tiff_bench [megabytes] [folder]     (default 520 MB under /tmp)
//   bench_tiff_bench layouts [folder]         (the block layouts alone)
#include "BenchRun.h"
#include "BenchScene.h"

#include "platform/core/Messages.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"
#include "raster/core/TiffWriting.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/FileFormatsCrop.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kBands = 3;

class FixedWindow : public IDisplayWindow {
public:
    int DisplayWindowWidth() const override { return 1000; }
};

// Answers the crop's save dialog and keeps quiet.
class BenchUi : public platform::IUserInterface {
public:
    explicit BenchUi(std::string answer) : m_answer(std::move(answer)) {}
    int messageBox(const platform::MessageRequest& r) override {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::defaultAnswer(r.flags);
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return m_answer; }

private:
    std::string m_answer;
};

// A square 8-bit scene of about the size asked for, in strips or 256 x 256 tiles.
void Generate(const std::string& path, std::uint32_t side, bool tiled) {
    TIFF* tif = XTIFFOpen(path.c_str(), raster::TiffWriteMode(raster::ImageBytes(side, side, kBands, 8)));
    GTIF* gtif = GTIFNew(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, 1);  // projected
    GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32643);
    const std::size_t rowBytes = std::size_t(side) * kBands;
    if (!tiled) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<std::uint8_t> row(rowBytes);
        for (std::uint32_t r = 0; r < side; ++r) {
            for (std::size_t i = 0; i < rowBytes; ++i) row[i] = std::uint8_t(i * 7 + r * 3);
            TIFFWriteScanline(tif, row.data(), r, 0);
        }
    } else {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
        std::vector<std::uint8_t> tile(TIFFTileSize(tif));
        for (std::uint32_t y = 0; y < side; y += 256)
            for (std::uint32_t x = 0; x < side; x += 256) {
                for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = std::uint8_t(i * 7 + y * 3 + x);
                TIFFWriteTile(tif, tile.data(), x, y, 0, 0);
            }
    }
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
}

// The ".mrz" as GDAL sees it: raw band-interleaved rows after a 5000-byte header.
void DescribeForGdal(const std::string& mrz, std::uint32_t side) {
    std::ofstream hdr(fs::path(mrz).replace_extension(".hdr"));
    hdr << "ENVI\nsamples = " << side << "\nlines = " << side << "\nbands = " << kBands
        << "\nheader offset = 5000\nfile type = ENVI Standard\ndata type = 1\ninterleave = bil\nbyte order = 0\n";
}

struct Handler {
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    std::unique_ptr<CFileFormats> ff = std::make_unique<CFileFormats>();
    FixedWindow window;

    explicit Handler(const std::string& path) {
        ff->m_pDoc = doc.get();
        doc->m_pDisplayWnd = &window;
        doc->m_strImagePath = path;
        doc->m_strExtension = "tif";
        ff->ReadTiffInfo(path);
        // A stretch of the middle of the range and some brightness and contrast.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) doc->m_displayLut[c][i] = std::uint16_t(255 - i);
        for (int b = 0; b < kBands; ++b) {
            doc->m_display.minValue[b] = 20;
            doc->m_display.range[b] = 200;
        }
        doc->m_brightness = 140;
        doc->m_contrast = 120;
    }
};

void Run(const fs::path& folder, const char* name, bool tiled, std::uint32_t side) {
    const std::string scene = (folder / name).string();
    Generate(scene, side, tiled);
    const double mb = double(fs::file_size(scene)) / 1e6;
    std::printf("\n%s: %u x %u x %u bytes, %.0f MB\n", name, side, side, unsigned(kBands), mb);
    const std::string copy = (folder / "copy.bin").string(), out = (folder / "out.tif").string();
    const std::string mrz = (folder / "scene.mrz").string(), peer = (folder / "peer.tif").string();
    const std::string window = std::to_string(side / 10) + " " + std::to_string(side / 10);
    const std::string cropSize = std::to_string(side - side / 5);

    bench::Report("cp of the scene", mb, bench::Command({"cp", scene, copy}));
    fs::remove(copy);
    bench::Report("display load", mb, bench::InChild([&] { return Handler(scene).ff->LoadGeoTiff(scene) == 1; }));

    bench::Report("GeoTIFF to .mrz (neutral)", mb, bench::InChild([&] {
        Handler h(scene);
        h.doc->m_brightness = 127;
        h.doc->m_contrast = 100;
        return h.ff->ImportGeoTiffToMrz(scene, mrz) == 1;
    }));
    bench::Report("  gdal_translate to raw BIL", mb,
                  bench::Command({"gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BIL", scene, copy}));
    fs::remove(copy);

    DescribeForGdal(mrz, side);
    bench::Report(".mrz to GeoTIFF (export, neutral)", mb, bench::InChild([&] {
        Handler h(scene);
        h.doc->m_brightness = 127;
        h.doc->m_contrast = 100;
        h.doc->m_strExtension = "mrz";
        return h.ff->ReadMRZHeader(mrz) && h.ff->ExportMrzToGeoTiff(mrz, out) == 1;
    }));
    bench::Report("  gdal_translate of the .mrz", mb, bench::Command({"gdal_translate", "-q", "-of", "GTiff", mrz, peer}));
    bench::Report("  cp of the .mrz", mb, bench::Command({"cp", mrz, copy}));
    for (const std::string& f : {out, peer, copy, mrz}) fs::remove(f);
    fs::remove(fs::path(mrz).replace_extension(".hdr"));

    const double cropMb = mb * 0.64;  // the middle 80 % across and down
    bench::Report("crop of the middle (MB written)", cropMb, bench::InChild([&] {
        BenchUi ui(out);
        platform::setUserInterface(&ui);
        Handler h(scene);
        const int a = int(side / 10), b = int(side / 10 + side - side / 5);
        return CropGeoTiff(*h.ff, {a, a, b, b}, GeoTiffCropEntry::Image) == 1 && fs::exists(out);
    }));
    bench::Report("  gdal_translate -srcwin", cropMb,
                  bench::Command({"gdal_translate", "-q", "-srcwin", std::to_string(side / 10), std::to_string(side / 10),
                                  cropSize, cropSize, scene, peer}));
    for (const std::string& f : {out, peer}) fs::remove(f);

    bench::Report("save with the table burnt in", mb,
                  bench::InChild([&] { return Handler(scene).ff->SaveGeoTiffWithLut(scene, out) == 1; }));
    bench::Report("  gdal_translate of the scene", mb, bench::Command({"gdal_translate", "-q", scene, peer}));
    for (const std::string& f : {out, peer}) fs::remove(f);
    bench::Report("burnt-in save onto the scene", mb,
                  bench::InChild([&] { return Handler(scene).ff->SaveGeoTiffWithLut(scene, scene) == 1; }));
    fs::remove(scene);
}

// A narrow 8-bit file of `rows` rows: plain strips, one deflated strip, or 16 x 16 tiles.
bool GenerateTall(const std::string& path, std::uint32_t rows, int kind) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    constexpr std::uint32_t kCols = 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kCols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    std::vector<std::uint8_t> row(kCols);
    bool ok = true;
    if (kind < 2) {
        if (kind == 1) {
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        }
        for (std::uint32_t r = 0; r < rows && ok; ++r) {
            for (std::uint32_t c = 0; c < kCols; ++c) row[c] = std::uint8_t(r / 5 + c);
            ok = TIFFWriteScanline(tif, row.data(), r, 0) == 1;
        }
    } else {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> tile(16 * 16);
        for (std::uint32_t y = 0; y < rows && ok; y += 16) {
            for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = std::uint8_t((y + i / 16) / 5 + i % 16);
            ok = TIFFWriteTile(tif, tile.data(), 0, y, 0, 0) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

// A generated file that could not be written ends the step that needed it, with why.
void NotWritten(const std::string& path) {
    std::printf("  %s cannot be written: %s\n", path.c_str(), raster::LastTiffMessage().c_str());
}

// Why a file cannot be opened: what libtiff told, else what the system says of the path.
std::string OpenProblem(const std::string& path) {
    std::string why = raster::LastTiffMessage();
    if (why.empty()) why = raster::FileProblem(path);
    return path + " cannot be opened: " + (why.empty() ? "libtiff refused it" : why);
}

// Why a row cannot be read, as libtiff and the readers told it.
std::string Unread(std::uint32_t row, int plane) {
    const std::string said = raster::LastTiffMessage();
    return "row " + std::to_string(row + 1) + " of plane " + std::to_string(plane + 1) + " cannot be read" +
           (said.empty() ? std::string() : ": " + said);
}

// Every row through raster::ReadTiffRow, one call a row, beside gdal_translate reading
// the same file whole.
void RowReads(const fs::path& folder) {
    const char* kinds[] = {"plain strips", "one deflated strip", "16 x 16 tiles"};
    std::printf("\nsingle-row reads of 8-column 8-bit files (per row: ours, gdal_translate of the file)\n");
    for (int kind = 0; kind < 3; ++kind)
        for (std::uint32_t rows : {8000u, 16000u, 32000u, 64000u, 200000u}) {
            const std::string path = (folder / "tall.tif").string(), peer = (folder / "peer.tif").string();
            if (!GenerateTall(path, rows, kind)) return NotWritten(path);
            const auto start = std::chrono::steady_clock::now();
            raster::TiffPtr tif = raster::OpenTiff(path, "r");
            const raster::TiffLayout layout = tif ? raster::TiffLayout::Read(tif.get()) : raster::TiffLayout{};
            std::vector<std::uint8_t> row(8);
            bool ok = tif != nullptr;
            std::string why = ok ? "" : OpenProblem(path);
            for (std::uint32_t r = 0; r < rows && ok; ++r)
                if (!(ok = raster::ReadTiffRow(tif.get(), layout, r, row.data()))) why = Unread(r, 0);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const bench::Run gdal = bench::Command({"gdal_translate", "-q", "-of", "ENVI", path, peer});
            if (!gdal.ok) why += (why.empty() ? "gdal_translate: " : "; gdal_translate: ") + gdal.why;
            std::printf("  %-20s %7u rows  %s %8.3f us/row  gdal %8.3f us/row%s%s\n", kinds[kind], rows,
                        ok ? "  " : "!!", seconds * 1e6 / rows, gdal.ok ? gdal.seconds * 1e6 / rows : 0.0,
                        why.empty() ? "" : "  ", why.c_str());
            fs::remove(path);
            fs::remove(peer);
            fs::remove(fs::path(peer).replace_extension(".hdr"));
        }
}

// One deflated strip of 2048 x 2100 32-bit floats, as a weather pass: one band, or
// three in planes.
bool GenerateFloatStrip(const std::string& path, std::uint16_t bands) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    constexpr std::uint32_t kCols = 2048, kRows = 2100;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kCols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kRows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, bands);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRows);
    std::vector<float> row(kCols);
    bool ok = true;
    for (std::uint16_t b = 0; b < bands && ok; ++b)
        for (std::uint32_t r = 0; r < kRows && ok; ++r) {
            for (std::uint32_t c = 0; c < kCols; ++c)
                row[c] = float(std::round((280.0 + 10.0 * std::sin(r * 0.01 + b) * std::cos(c * 0.003)) * 100.0) / 100.0);
            ok = TIFFWriteScanline(tif, row.data(), r, b) == 1;
        }
    TIFFClose(tif);
    return ok;
}

// Every row of such a strip forwards, then backwards (as the panoramic correction reads
// an ascending pass), through the row reader and through the plane rows, each in a
// process of its own. A pass gives up after 20 s and tells how far it came.
void OrderedReads(const fs::path& folder) {
    std::printf("\nrows of one deflated strip of 2048 x 2100 floats, forwards and backwards\n");
    constexpr double kGiveUp = 20.0;
    for (std::uint16_t bands : {std::uint16_t(1), std::uint16_t(3)}) {
        const std::string path = (folder / "strip.tif").string();
        if (!GenerateFloatStrip(path, bands)) return NotWritten(path);
        for (int reader = 0; reader < 2; ++reader)
            for (bool backwards : {false, true}) {
                const char* name = reader == 0 ? "row reader" : "plane rows";
                const bench::Run run = bench::InChild([&] {
                    raster::TiffPtr tif = raster::OpenTiff(path, "r");
                    if (!tif) {
                        std::printf("  %s", OpenProblem(path).c_str());
                        return false;
                    }
                    const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
                    raster::CTiffRowReader rowReader(tif.get(), layout);
                    raster::CTiffPlaneRows planeRows(tif.get(), path);
                    std::vector<std::uint8_t> pixels(std::size_t(layout.cols) * layout.bands * 4);
                    const auto start = std::chrono::steady_clock::now();
                    const auto elapsed = [&] {
                        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    };
                    std::uint32_t done = 0;
                    bool ok = true;
                    std::string why;
                    if (reader == 0 && !rowReader.Usable()) ok = false, why = "refused: " + rowReader.Problem();
                    if (reader == 1 && !planeRows.Usable()) ok = false, why = "refused: " + planeRows.Problem();
                    for (; done < layout.rows && ok && elapsed() < kGiveUp; ++done) {
                        const std::uint32_t r = backwards ? layout.rows - 1 - done : done;
                        if (reader == 0 && !(ok = rowReader.Read(r, pixels.data()))) why = Unread(r, 0);
                        for (int p = 0; reader == 1 && ok && p < layout.Planes(); ++p)
                            if (!(ok = planeRows.Read(p, r, pixels.data()))) why = Unread(r, p);
                    }
                    const double seconds = elapsed();
                    std::printf("  %u band%s, %-10s %-9s %s %9.1f us/row, %4u of %u rows in %6.2f s", unsigned(bands),
                                bands == 1 ? " " : "s", name, backwards ? "backwards" : "forwards", ok ? "  " : "!!",
                                seconds * 1e6 / std::max<std::uint32_t>(done, 1), done, layout.rows, seconds);
                    // On the same line: a message on standard error would land in its middle.
                    if (!ok) std::printf("  (%s)", why.c_str());
                    return ok;
                });
                // A child killed before its line (a crash, memory) could say nothing: how it ended instead.
                const bool died = !run.ok && run.why.rfind("ended by signal", 0) == 0;
                std::printf("  peak %6.1f MB%s%s\n", run.peakMb, died ? "  " : "", died ? run.why.c_str() : "");
            }
        fs::remove(path);
    }
}

// Samples (r / 3 + c + 40 p) modulo 251 (times 200 in 16 bits).
bool GenerateBlocks(const std::string& path, const bench::BlockScene& b) {
    return bench::WriteBlockScene(path, b, [&b](std::uint32_t r, std::uint32_t c, int p) {
        const std::uint32_t v = (r / 3 + c + 40 * std::uint32_t(p)) % 251;
        return b.bits == 8 ? v : v * 200;
    });
}

// One way of reading the file's rows; false when a read fails, with why on stderr.
using RowsStep = std::function<bool(const std::string& path)>;

bool Refused(const std::string& problem) {
    std::fprintf(stderr, "refused: %s\n", problem.c_str());
    return false;
}

bool Failed(std::uint32_t row, int plane) {
    std::fprintf(stderr, "%s\n", Unread(row, plane).c_str());
    return false;
}

raster::TiffPtr Open(const std::string& path) {
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) std::fprintf(stderr, "%s\n", OpenProblem(path).c_str());
    return tif;
}

bool SegmentRows(const std::string& path) {
    raster::TiffPtr tif = Open(path);
    if (!tif) return false;
    const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
    raster::CTiffSegmentReader reader(tif.get(), l);
    if (!reader.Usable()) return Refused(reader.Problem());
    std::vector<std::uint8_t> row(std::size_t(l.cols) * 4);
    // Windows of 512 columns, their rows top to bottom and the planes in turn, as
    // registration reads them.
    for (std::uint32_t x = 0; x < l.cols; x += 512)
        for (std::uint32_t r = 0; r < l.rows; ++r)
            for (int p = 0; p < l.Planes(); ++p)
                if (!reader.Read(r, x, std::min<std::uint32_t>(512, l.cols - x), p, row.data())) return Failed(r, p);
    return true;
}

bool RowReaderRows(const std::string& path, bool backwards) {
    raster::TiffPtr tif = Open(path);
    if (!tif) return false;
    const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
    raster::CTiffRowReader reader(tif.get(), l, backwards ? raster::ReadOrder::Any : raster::ReadOrder::Forward, path);
    if (!reader.Usable()) return Refused(reader.Problem());
    std::vector<std::uint8_t> pixels(std::size_t(l.cols) * l.bands * 4);
    for (std::uint32_t i = 0; i < l.rows; ++i)
        if (!reader.Read(backwards ? l.rows - 1 - i : i, pixels.data())) return Failed(backwards ? l.rows - 1 - i : i, 0);
    return true;
}

bool PlaneRowsRows(const std::string& path, bool backwards, int passes) {
    raster::TiffPtr tif = Open(path);
    if (!tif) return false;
    raster::CTiffPlaneRows rows(tif.get(), path);
    if (!rows.Usable()) return Refused(rows.Problem());
    const raster::TiffLayout& l = rows.Layout();
    std::vector<std::uint8_t> samples(rows.RowBytes());
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t i = 0; i < l.rows; ++i)
            for (int p = 0; p < l.Planes(); ++p)
                if (!rows.Read(p, backwards ? l.rows - 1 - i : i, samples.data()))
                    return Failed(backwards ? l.rows - 1 - i : i, p);
    return true;
}

// Each layout read the ways the programs read it, each way in a process of its own,
// beside gdal_translate reading the file whole; the time a sample shows whether a
// layout's time grows with its pixels alone. A way that fails has its reason beside it.
void BlockLayouts(const fs::path& folder) {
    struct Case {
        std::string name;
        bench::BlockScene block;
        std::vector<std::pair<const char*, RowsStep>> steps;
    };
    const std::pair<const char*, RowsStep> inTurn{"plane rows forwards, in turn",
                                                  [](const std::string& p) { return PlaneRowsRows(p, false, 1); }};
    const std::pair<const char*, RowsStep> backwards{"row reader backwards",
                                                     [](const std::string& p) { return RowReaderRows(p, true); }};
    std::vector<Case> cases = {
        {"3 planes of 2400 x 2400 u16, one deflate strip a plane", {2400, 2400, 3, 16, COMPRESSION_ADOBE_DEFLATE},
         {{"segments (registration)", SegmentRows}}},
        {"8320 x 4160 u8 in two deflate tiles of 17 MB side by side", {8320, 4160, 1, 8, COMPRESSION_ADOBE_DEFLATE, 0, 4160},
         {{"segments (registration)", SegmentRows},
          {"row reader forwards", [](const std::string& p) { return RowReaderRows(p, false); }}}},
        {"3 planes of 16384 x 12800 u8, one 200 MB zstd strip a plane", {16384, 12800, 3, 8, COMPRESSION_ZSTD},
         {{"row reader forwards", [](const std::string& p) { return RowReaderRows(p, false); }},
          backwards,
          inTurn,
          {"plane rows backwards, in turn", [](const std::string& p) { return PlaneRowsRows(p, true, 1); }}}},
        {"10000 x 10000 x 2 u16 in one deflate strip, pixels together", {10000, 10000, 2, 16, COMPRESSION_ADOBE_DEFLATE, 0, 0, true},
         {{"plane rows, two passes forwards", [](const std::string& p) { return PlaneRowsRows(p, false, 2); }}}},
    };
    // Planes taking turns as the tools read them (k-means, principal components, band
    // arithmetic) and backwards as an ascending pass is corrected: once a strip was
    // read again from its start at every change of plane, and a row of tiles of every
    // plane did not fit together; the time a sample must stay the same at every size.
    for (std::uint32_t side : {1500u, 3000u, 6000u})
        cases.push_back({"3 planes of " + std::to_string(side) + " x " + std::to_string(side) +
                             " u16, uncompressed, one strip a plane",
                         {side, side, 3, 16, COMPRESSION_NONE}, {inTurn, backwards}});
    cases.push_back({"10 planes of 30000 x 1024 u16 in 1024 x 1024 deflate tiles",
                     {30000, 1024, 10, 16, COMPRESSION_ADOBE_DEFLATE, 0, 1024}, {inTurn, backwards}});
    cases.push_back({"7 planes of 60000 x 2048 u16 in 1024 x 1024 deflate tiles",
                     {60000, 2048, 7, 16, COMPRESSION_ADOBE_DEFLATE, 0, 1024}, {inTurn, backwards}});

    std::printf("\nblock layouts (each way of reading in a process of its own; gdal_translate reads the file whole)\n");
    const auto line = [](const char* way, const bench::Run& run, double samples) {
        std::printf("    %-32s %s %7.2f s %7.1f ns a sample  peak %7.1f MB%s%s\n", way, run.ok ? "  " : "!!", run.seconds,
                    run.seconds * 1e9 / samples, run.peakMb, run.ok ? "" : "  ", run.ok ? "" : run.why.c_str());
    };
    for (const Case& c : cases) {
        const std::string path = (folder / "blocks.tif").string(), peer = (folder / "peer.tif").string();
        if (!GenerateBlocks(path, c.block)) return NotWritten(path);
        const double samples = double(c.block.cols) * c.block.rows * c.block.planes;
        std::printf("  %s (%.1f MB on disc)\n", c.name.c_str(), double(fs::file_size(path)) / 1e6);
        for (const auto& [way, step] : c.steps) line(way, bench::InChild([&, step = step] { return step(path); }), samples);
        line("gdal_translate", bench::Command({"gdal_translate", "-q", "-of", "ENVI", path, peer}), samples);
        fs::remove(path);
        fs::remove(peer);
        fs::remove(fs::path(peer).replace_extension(".hdr"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool layoutsOnly = argc > 1 && std::string(argv[1]) == "layouts";
    const double megabytes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 520.0;
    const auto side = static_cast<std::uint32_t>(std::sqrt(megabytes * 1e6 / kBands));
    std::string pattern = std::string(argc > 2 ? argv[2] : "/tmp") + "/tiff_bench_XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(pattern.c_str());
    raster::InstallTiffMessageHandlers();  // libtiff's messages kept, for the reasons of failed steps
    if (layoutsOnly) {
        BlockLayouts(folder);
        fs::remove_all(folder);
        return 0;
    }
    Run(folder, "scene_strips.tif", false, side);
    Run(folder, "scene_tiles.tif", true, side);
    RowReads(folder);
    OrderedReads(folder);
    BlockLayouts(folder);
    fs::remove_all(folder);
    return 0;
}
