// Converts a generated 8-band 16-bit ocean-colour scene of at least 500 MB (one file,
// or one band file per band with --bsq) to a GeoTIFF, and prints the throughput beside
// gdal_translate of a raw VRT over the same imagery files (same strip height, pixel
// interleaved) and a plain copy of the same bytes. The scene is written into a fresh
// folder under /tmp and removed afterwards.
//
//   bench_tqm_convert [megabytes] [--bsq]
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/tests/ProductFixture.h"

#include "platform/core/Messages.h"

#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace fx = products::fixture;

namespace {

// Answers the save dialog with the output path and prints any message.
class BenchUi : public platform::IUserInterface {
public:
    // Holds the path that every file dialog returns, so a save dialog raised during the conversion
    // is answered without a person.
    explicit BenchUi(std::string output) : m_output(std::move(output)) {}
    int messageBox(const platform::MessageRequest& request) override {
        std::cerr << "message: " << request.text << "\n";
        // Message boxes get the default answer for their flags, so a prompt doesn't wait for
        // input.
        return platform::defaultAnswer(request.flags);
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return m_output; }

private:
    std::string m_output;
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Copies in 1 MiB chunks and returns the byte count, or 0 when either file can't be opened or a
// write or the final flush fails; both files close when the unique_ptrs leave scope.
std::uint64_t copyFile(const std::string& from, const std::string& to) {
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(from.c_str(), "rb"), std::fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(to.c_str(), "wb"), std::fclose);
    if (!in || !out) return 0;
    std::vector<char> buf(1 << 20);
    std::uint64_t total = 0;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0; total += n)
        if (std::fwrite(buf.data(), 1, n, out.get()) != n) return 0;
    if (std::fflush(out.get()) != 0) return 0;
    return total;
}

// rfind at position 0 is a prefix test, so copy_ files and other outputs in the folder are not
// counted.
bool isImagery(const fs::path& p) { return p.filename().string().rfind("imagery", 0) == 0; }

// A raw VRT over the imagery files: where each band's samples lie, by the fixture's layout.
std::string rawVrt(const std::string& folder, const fx::Scene& s, bool bsq) {
    std::string v = "<VRTDataset rasterXSize=\"" + std::to_string(s.pixels) + "\" rasterYSize=\"" +
                    std::to_string(s.lines) + "\">\n";
    // first is the byte offset of the first imaged record: past the header and topBorder border
    // records of RecordLength() bytes each.
    const long long first = s.header + static_cast<long long>(s.topBorder) * s.RecordLength();
    for (int b = 0; b < s.bands; ++b) {
        const std::string file = folder + "/imagery" + (bsq ? std::to_string(b + 1) : std::string()) + ".tqm";
        // With R = RecordLength(), in one interleaved file band b's record is the b-th of each
        // line, so band 3 starts at header + 2R + 2R + 14 and each next line lies 8R further on;
        // with --bsq each band file holds only its own records, so the offset is header + 2R + 14
        // and the line step R.
        const long long offset = first + (bsq ? 0 : static_cast<long long>(b) * s.RecordLength()) + s.prefix;
        const long long lineOffset = static_cast<long long>(s.RecordLength()) * (bsq ? 1 : s.bands);
        // PixelOffset 2 because a band's 16-bit samples lie back to back inside its record, low
        // byte first.
        v += "  <VRTRasterBand dataType=\"UInt16\" band=\"" + std::to_string(b + 1) + "\" subClass=\"VRTRawRasterBand\">\n"
             "    <SourceFilename relativeToVRT=\"0\">" + file + "</SourceFilename>\n"
             "    <ImageOffset>" + std::to_string(offset) + "</ImageOffset>\n"
             "    <PixelOffset>2</PixelOffset>\n"
             "    <LineOffset>" + std::to_string(lineOffset) + "</LineOffset>\n"
             "    <ByteOrder>LSB</ByteOrder>\n"
             "  </VRTRasterBand>\n";
    }
    return v + "</VRTDataset>\n";
}

// TIFFGetFieldDefaulted yields libtiff's default when the tag is absent; rows stays 0 when the
// file can't be opened.
std::uint32_t rowsPerStrip(const std::string& path) {
    std::uint32_t rows = 0;
    if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        TIFFClose(tif);
    }
    return rows;
}

double fileMb(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Decimal megabytes (1e6 bytes), 0 when the file is missing.
    return ec ? 0.0 : static_cast<double>(size) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    long megabytes = 512;
    bool bsq = false;
    // Any argument other than --bsq is read as the size; a later one overrides an earlier, and
    // text atol reads as 0 or negative gives 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bsq") == 0) bsq = true;
        else megabytes = std::max(1L, std::atol(argv[i]));
    }
    fx::Scene s;
    s.ext = "tqm";
    s.sampleBytes = 2, s.bits = 16, s.bands = 8;
    s.pixels = 4000, s.prefix = 14, s.suffix = 6, s.topBorder = 2;
    // The count of lines of bands records of RecordLength() bytes that fits the requested size,
    // rounded down, plus one so the imagery is at least that size.
    s.lines = static_cast<int>(megabytes * 1000000LL / (static_cast<long long>(s.RecordLength()) * s.bands)) + 1;
    // Each sample depends on band, row and column, so bands differ from one another; the cast
    // keeps the low 16 bits of the sum.
    s.word = [](int b, int r, int c) { return static_cast<std::uint16_t>(b * 4099 + r * 7 + c); };

    // The process id keeps folders of overlapping runs apart.
    const std::string folder = "/tmp/tqm_bench_" + std::to_string(::getpid());
    fs::create_directories(folder);
    auto t0 = std::chrono::steady_clock::now();
    std::string path = bsq ? fx::WriteBandProduct(folder, s, {1, 2, 3, 4, 5, 6, 7, 8}) : fx::WriteInterleavedProduct(folder, s);
    if (path.empty()) {
        std::cerr << "cannot write the scene into " << folder << "\n";
        fs::remove_all(folder);
        return 1;
    }
    std::uint64_t bytes = 0;
    // Only imagery files are summed, so the conversion and gdal rates count image bytes.
    for (const auto& e : fs::directory_iterator(folder))
        if (isImagery(e.path())) bytes += fs::file_size(e.path());
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("scene: %s, %d x %d x %d words, %.1f MB of imagery, written in %.2f s\n", bsq ? "band files" : "one file",
                s.pixels, s.lines, s.bands, mb, seconds(t0));

    // Each phase starts with no dirty pages of the one before.
    ::sync();
    t0 = std::chrono::steady_clock::now();
    std::uint64_t copied = 0;
    // Copies are timed together, then deleted so they neither count as imagery nor fill the folder
    // during the conversion.
    for (const auto& e : fs::directory_iterator(folder))
        if (isImagery(e.path())) copied += copyFile(e.path().string(), folder + "/copy_" + e.path().filename().string());
    const double copySeconds = seconds(t0);
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("copy_", 0) == 0) fs::remove(e.path());

    const std::string output = folder + "/converted.tif";
    BenchUi ui(output);
    // The UI must be installed before LoadTqmProduct and removed after it, because ui lives in
    // this stack frame.
    platform::setUserInterface(&ui);
    auto doc = std::make_unique<CSkyloomDoc>();
    doc->m_strImagePath = doc->m_state.strPath = path;
    doc->m_strExtension = "tqm";
    CFileFormats formats;
    formats.m_pDoc = doc.get();
    ::sync();
    t0 = std::chrono::steady_clock::now();
    // The return value is printed, and 1 is taken as success for the exit status.
    const int result = formats.LoadTqmProduct(path, 1);
    const double convertSeconds = seconds(t0);
    platform::setUserInterface(nullptr);
    const double convertedMb = fileMb(output);
    // The strip height is read back so gdal_translate writes blocks of the same height; 0 from a
    // failed open becomes 1 in the command.
    const std::uint32_t strip = rowsPerStrip(output);

    const std::string vrt = folder + "/raw.vrt", gdalOut = folder + "/gdal.tif";
    std::ofstream(vrt) << rawVrt(folder, s, bsq);
    // The converted GeoTIFF is removed once its size and strip height are known, before
    // gdal_translate writes its own.
    fs::remove(output);
    ::sync();
    const std::string command = "gdal_translate -q -of GTiff -co INTERLEAVE=PIXEL -co BLOCKYSIZE=" +
                                std::to_string(strip == 0 ? 1 : strip) + " '" + vrt + "' '" + gdalOut + "'";
    t0 = std::chrono::steady_clock::now();
    // A nonzero status from the shell prints the command instead of a rate.
    const int gdal = std::system(command.c_str());
    const double gdalSeconds = seconds(t0);

    std::printf("plain copy     : %8.1f MB/s (%.2f s, %.1f MB)\n", copied / 1e6 / copySeconds, copySeconds, copied / 1e6);
    // Conversion and gdal rates divide imagery MB by time; the copy rate uses the bytes actually
    // copied.
    std::printf("conversion     : %8.1f MB/s (%.2f s, result %d, GeoTIFF %.1f MB, %u rows a strip)\n", mb / convertSeconds,
                convertSeconds, result, convertedMb, strip);
    if (gdal == 0)
        std::printf("gdal_translate : %8.1f MB/s (%.2f s, GeoTIFF %.1f MB)\n", mb / gdalSeconds, gdalSeconds, fileMb(gdalOut));
    else
        std::printf("gdal_translate : not run (%s)\n", command.c_str());
    fs::remove_all(folder);
    // Exit status 0 only when the conversion returned 1.
    return result == 1 ? 0 : 1;
}
