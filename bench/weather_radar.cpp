// Thermascan and Sarloader on generated data, beside the peer tools.
//
// 1. A level 1-B pass of `lines` scan lines (14,800 bytes each, default 6000 = 89 MB)
//    with its LUT.DAT is imported into the band and temperature images, and both are
//    corrected for panoramic distortion; MB/s of input beside a plain copy of the pass.
// 2. Four single-band float GeoTIFFs of `megabytes` in all (default 512) are stacked
//    by Sarloader and by gdalbuildvrt -separate + gdal_translate -co INTERLEAVE=PIXEL;
//    the two stacks are checked equal before the times are printed.
// 3. Three tiled 16-bit bands of 3500 and of 7000 pixels square are stacked, each run in
//    a process of its own: Sarloader's peak memory beside gdal_translate's, which should
//    stay flat as the side doubles (the output goes out in bounded strips).
//
// Everything is written into a fresh folder under /tmp and removed afterwards.
//
//   bench_weather_radar [lines] [megabytes]
// links: thermascan_core sarloader_core
#include "importers/sarloader/core/StackBands.h"
#include "importers/thermascan/core/WeatherScene.h"
#include "importers/thermascan/core/tests/WeatherFixture.h"
#include "BenchRun.h"
#include "raster/core/TiffHandles.h"

#include <geo_normalize.h>
#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace fx = thermascan::testdata;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Binary megabytes (2^20 bytes), used by every size and rate this file prints.
double Megabytes(std::uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

std::uint64_t SizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// The loop also writes the last short read: read() fails on it, but gcount() still holds its
// bytes.
double CopySeconds(const std::string& from, const std::string& to) {
    const auto start = Clock::now();
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0)
        out.write(buf.data(), in.gcount());
    out.flush();
    return Seconds(start);
}

double ShellSeconds(const std::string& command) {
    const auto start = Clock::now();
    // A nonzero exit status yields -1, which callers test and Row would print as 0 MB/s.
    if (std::system(command.c_str()) != 0) return -1;
    return Seconds(start);
}

void Row(const char* what, std::uint64_t bytes, double seconds) {
    // Rate is 0 when seconds is not positive, so a failed or zero-time run doesn't divide by it.
    std::printf("  %-52s %9.2f s %9.1f MB/s\n", what, seconds, seconds > 0 ? Megabytes(bytes) / seconds : 0.0);
}

// A clear sea pass: T4 and T5 near 290 K with a gentle gradient, zenith anchors of the
// scan geometry; written line by line.
bool WriteLevel1b(const std::string& folder, int lines) {
    // The recipe supplies date, orbit and header numbers; only lines is set here.
    fx::Level1bRecipe r;
    r.lines = lines;
    std::ofstream out(folder + "/level1b.avh", std::ios::binary);
    // The header is space-filled text with fields at fixed offsets; the record after it carries
    // the satellite code and the line count as a big-endian 16-bit number, which is why main caps
    // lines at 65535.
    std::string header(thermascan::kL1bHeaderBytes, ' ');
    fx::PutText(header, 44, r.date);
    fx::PutText(header, 63, r.orbit);
    fx::PutNumber(header, 75, 77, r.first);
    fx::PutNumber(header, 79, 80, r.second);
    std::string record(thermascan::kL1bRecordBytes, '\0');
    record[0] = char(r.satelliteCode);
    record[8] = char((lines >> 8) & 0xFF);
    record[9] = char(lines & 0xFF);
    out << header << record;
    std::string line(thermascan::kL1bRecordBytes, '\0');
    std::vector<std::uint32_t> counts(thermascan::kL1bWords * 3);
    // Anchor bytes are set once, before the line loop, and stay in the reused line buffer; each is
    // |8 (k - 25)|, e.g. 200 at k = 0 and 0 at k = 25.
    for (int k = 0; k < thermascan::kAnchors; ++k) line[thermascan::kL1bAnchorOffset + k] = char(std::abs(2 * (k - 25) * 4));
    for (int y = 0; y < lines; ++y) {
        for (int p = 0; p < thermascan::kScanPixels; ++p) {
            // Counts vary in 64-pixel blocks along and across the scan: p = 130, y = 0 gives base
            // 882 and channels 100, 50, 862, 892, 882.
            const std::uint32_t base = 880 + std::uint32_t((p / 64 + y / 64) % 20);
            const std::uint32_t c[5] = {100, 50, base - 20, base + 10, base};
            // counts holds five channels per pixel and is read three to a word, so kScanPixels * 5
            // has to fit within kL1bWords * 3.
            for (int ch = 0; ch < 5; ++ch) counts[std::size_t(p) * 5 + ch] = c[ch];
        }
        // Three counts, each under 1024, fill 10-bit fields of one 32-bit word, stored big-endian
        // at kL1bWordOffset + 4w.
        for (std::size_t w = 0; w < thermascan::kL1bWords; ++w)
            fx::PutBigLong(line, thermascan::kL1bWordOffset + 4 * w,
                           counts[3 * w] << 20 | counts[3 * w + 1] << 10 | counts[3 * w + 2]);
        out << line;
    }
    std::ofstream(folder + "/LUT.DAT") << fx::LutText(fx::LinearTables());
    // LUT.DAT is written beside the pass; the result reflects the pass stream's state.
    return bool(out);
}

void WeatherPart(const std::string& dir, int lines) {
    const std::string disc = dir + "/pass", out = dir + "/out";
    fs::create_directories(disc);
    fs::create_directories(out);
    if (!WriteLevel1b(disc, lines)) {
        std::cerr << "cannot write the pass\n";
        return;
    }
    const std::string pass = disc + "/level1b.avh";
    const std::uint64_t bytes = SizeOf(pass);
    std::printf("Level 1-B pass of %d lines, %.1f MB\n", lines, Megabytes(bytes));
    // The pass is copied and timed first, as the baseline the import is compared with.
    const double copy = CopySeconds(pass, dir + "/copy.avh");
    Row("plain copy of the pass", bytes, copy);
    fs::remove(dir + "/copy.avh");

    thermascan::CWeatherScene scene;
    scene.m_inputPath = pass;
    scene.m_outputFolder = out;
    auto start = Clock::now();
    // ImportDisc reads m_inputPath and writes into m_outputFolder; on failure the part ends
    // without printing more.
    if (!scene.ImportDisc()) return;
    const double import = Seconds(start);
    Row("import with SST (5-band + SST image)", bytes, import);
    if (copy > 0) std::printf("  import / plain copy: %.1f times\n", import / copy);

    // Each named image in out is copied for a baseline and then corrected by a fresh
    // CWeatherScene; the first failed correction ends the part.
    for (const char* name : {"N16_28_02_ 2005_54321A.tif", "S16_28_02_ 2005_54321A.tif"}) {
        const std::string image = out + "/" + name;
        const std::uint64_t imageBytes = SizeOf(image);
        Row((std::string("plain copy of ") + name).c_str(), imageBytes, CopySeconds(image, dir + "/copy.tif"));
        fs::remove(dir + "/copy.tif");
        thermascan::CWeatherScene correction;
        start = Clock::now();
        if (!correction.ApplyPanoramicCorrection(image, name, out)) return;
        Row((std::string("panoramic correction of ") + name).c_str(), imageBytes, Seconds(start));
    }
}

// A single-band float GeoTIFF in strips, with a UTM georeference.
bool WriteBand(const std::string& path, std::uint32_t cols, std::uint32_t rows, int band) {
    // XTIFFOpen and XTIFFClose are paired with GTIFNew, GTIFWriteKeys and GTIFFree so the geo keys
    // set below reach the file.
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    GTIF* gtif = GTIFNew(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, cols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // One row per strip, so each TIFFWriteScanline call fills one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "bench");
    // The tie point maps pixel (0, 0) to model (500000, 4000000), at 12.5 units per pixel.
    double tie[6] = {0, 0, 0, 500000.0, 4000000.0, 0}, scale[3] = {12.5, 12.5, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32643);
    std::vector<float> row(cols);
    bool ok = true;
    for (std::uint32_t r = 0; r < rows && ok; ++r) {
        // Values depend on the band: band 3, r = 1, c = 2 gives (3000 + 13) * 0.25 = 753.25, so
        // bands placed in the wrong order change the stack's bytes.
        for (std::uint32_t c = 0; c < cols; ++c) row[c] = float(band * 1000 + (r * 7 + c * 3) % 997) * 0.25f;
        ok = TIFFWriteScanline(tif, row.data(), r, 0) == 1;
    }
    // Keys are written after the pixels and before the close.
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
    return ok;
}

// Both stacks hold the same pixels, row for row.
bool SamePixels(const std::string& a, const std::string& b) {
    raster::TiffPtr ta = raster::OpenTiff(a, "r"), tb = raster::OpenTiff(b, "r");
    if (!ta || !tb) return false;
    std::uint32_t rows = 0, rowsB = 0;
    TIFFGetField(ta.get(), TIFFTAG_IMAGELENGTH, &rows);
    TIFFGetField(tb.get(), TIFFTAG_IMAGELENGTH, &rowsB);
    // Only row count and scanline byte size are checked up front; width, band count and sample
    // size matter only through that size, and the row bytes decide the rest.
    if (rows != rowsB || TIFFScanlineSize64(ta.get()) != TIFFScanlineSize64(tb.get())) return false;
    std::vector<std::uint8_t> ra(TIFFScanlineSize64(ta.get())), rb(ra.size());
    for (std::uint32_t r = 0; r < rows; ++r) {
        // The first read error or differing row yields false.
        if (TIFFReadScanline(ta.get(), ra.data(), r, 0) < 0 || TIFFReadScanline(tb.get(), rb.data(), r, 0) < 0)
            return false;
        if (std::memcmp(ra.data(), rb.data(), ra.size()) != 0) return false;
    }
    return true;
}

void RadarPart(const std::string& dir, std::uint64_t megabytes) {
    constexpr int kBands = 4;
    const std::uint32_t cols = 8192;
    // Rows are chosen so four float bands of 8192 columns total the requested MiB: 512 gives
    // 536870912 / 4 / 32768 = 4096 rows, at least 1.
    const std::uint32_t rows = std::max<std::uint32_t>(1, std::uint32_t((megabytes << 20) / kBands / (cols * 4ull)));
    std::vector<std::string> inputs;
    std::string list;
    std::uint64_t bytes = 0;
    for (int b = 0; b < kBands; ++b) {
        inputs.push_back(dir + "/imagery_" + std::to_string(b) + ".tif");
        if (!WriteBand(inputs.back(), cols, rows, b)) {
            std::cerr << "cannot write " << inputs.back() << "\n";
            return;
        }
        bytes += SizeOf(inputs.back());
        // list gathers the quoted input paths for the gdalbuildvrt command line.
        list += " '" + inputs.back() + "'";
    }
    std::printf("Radar stack of %d float bands of %u x %u, %.1f MB in all\n", kBands, cols, rows, Megabytes(bytes));
    auto start = Clock::now();
    // Only StackBands is timed here; the gdal route is timed as two commands and summed below.
    const sarloader::StackResult result = sarloader::StackBands(inputs, dir + "/stack.tif");
    const double ours = Seconds(start);
    if (!result.ok) {
        std::cerr << result.message << "\n";
        return;
    }
    const double vrt = ShellSeconds("gdalbuildvrt -q -separate '" + dir + "/stack.vrt'" + list);
    const double translate =
        ShellSeconds("gdal_translate -q -co INTERLEAVE=PIXEL '" + dir + "/stack.vrt' '" + dir + "/gdal.tif'");
    if (vrt < 0 || translate < 0) {
        std::cerr << "gdalbuildvrt / gdal_translate failed\n";
        return;
    }
    // The rates print only when both stacks match row for row.
    if (!SamePixels(dir + "/stack.tif", dir + "/gdal.tif")) {
        std::cerr << "the two stacks differ\n";
        return;
    }
    std::printf("  (the two stacks hold the same pixels)\n");
    // Inputs are copied one at a time, each copy deleted before the next, and the times summed.
    double copy = 0;
    for (const auto& in : inputs) {
        copy += CopySeconds(in, dir + "/copy.tif");
        fs::remove(dir + "/copy.tif");
    }
    Row("plain copy of the inputs", bytes, copy);
    Row("Sarloader", bytes, ours);
    Row("gdalbuildvrt -separate + gdal_translate", bytes, vrt + translate);
}

// A single-band 16-bit GeoTIFF of 256 x 256 tiles.
bool WriteTiledBand(const std::string& path, std::uint32_t side, int band) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    GTIF* gtif = GTIFNew(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
    double tie[6] = {0, 0, 0, 500000.0, 4000000.0, 0}, scale[3] = {12.5, 12.5, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32643);
    std::vector<std::uint16_t> tile(256 * 256);
    bool ok = true;
    // Tiles go at 256-pixel steps: a side of 3500 takes 14 tiles a row, the last reaching past the
    // image edge, and 7000 takes 28.
    for (std::uint32_t y = 0; y < side && ok; y += 256)
        for (std::uint32_t x = 0; x < side && ok; x += 256) {
            // Values stay below 2000 + 997, within 16 bits, and differ by band.
            for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = std::uint16_t(band * 1000 + (x + y + i) % 997);
            ok = TIFFWriteTile(tif, tile.data(), x, y, 0, 0) >= 0;
        }
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
    return ok;
}

void RadarMemoryPart(const std::string& dir) {
    std::printf("Radar stack of three tiled 16-bit bands: peak memory by side\n");
    // Each side runs the same steps, and all its files are removed at the end so the next side
    // starts without them.
    for (std::uint32_t side : {3500u, 7000u}) {
        std::vector<std::string> inputs;
        std::string list;
        for (int b = 0; b < 3; ++b) {
            inputs.push_back(dir + "/tiled_" + std::to_string(b) + ".tif");
            if (!WriteTiledBand(inputs.back(), side, b)) return;
            list += " '" + inputs.back() + "'";
        }
        std::uint64_t bytes = 0;
        for (const auto& in : inputs) bytes += SizeOf(in);
        // bench::InChild runs the stack in a process of its own; its result gives time, peak
        // memory and the lambda's return value as ok.
        const bench::Run ours =
            bench::InChild([&] { return sarloader::StackBands(inputs, dir + "/stack_tiled.tif").ok; });
        // The VRT is built untimed; only gdal_translate is measured, through bench::Command.
        std::system(("gdalbuildvrt -q -separate '" + dir + "/tiled.vrt'" + list).c_str());
        const bench::Run gdal = bench::Command(
            {"gdal_translate", "-q", "-co", "INTERLEAVE=PIXEL", dir + "/tiled.vrt", dir + "/gdal_tiled.tif"});
        std::printf("  %5u x %-5u %-12s %7.2f s  peak %7.1f MB   gdal_translate %7.2f s  peak %7.1f MB\n", side, side,
                    ours.ok ? "Sarloader" : "FAILED", ours.seconds, ours.peakMb, gdal.seconds, gdal.peakMb);
        for (const auto& f : inputs) fs::remove(f);
        for (const char* f : {"/stack_tiled.tif", "/tiled.vrt", "/gdal_tiled.tif"}) fs::remove(dir + f);
        (void)bytes;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Lines are at least 3 and default to 6000; megabytes are at least 1 and default to 512.
    const int lines = argc > 1 ? std::max(3, std::atoi(argv[1])) : 6000;
    const std::uint64_t megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 512;
    std::string pattern = "/tmp/bench_weather_radar_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then names the created folder.
    if (!::mkdtemp(pattern.data())) return 1;
    // Capped at 65535 because the pass stores the line count in two bytes.
    WeatherPart(pattern, std::min(lines, 65535));
    RadarPart(pattern, megabytes);
    RadarMemoryPart(pattern);
    std::error_code ec;
    // A removal error stays in ec and is ignored; the exit status is 0 once the folder was made.
    fs::remove_all(pattern, ec);
    return 0;
}
