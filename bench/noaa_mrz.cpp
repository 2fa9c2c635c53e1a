// Three runs over generated scenes of at least the given size (512 MB by default),
// each beside its peers on the same files:
//  1. a 5-band 10-bit weather-satellite scene (one file, or band files with --bsq)
//     converted to a 16-bit GeoTIFF, beside gdal_translate of a raw VRT over the same
//     files (GTiff, pixel interleaved) and cp;
//  2. a 4-band t-3 product imported to ".mrz", beside gdal_translate of a raw VRT to
//     ENVI (INTERLEAVE=BIL) and cp;
//  3. the classification of a 4-band GeoTIFF by four class signatures, beside a
//     gdal_translate copy of that GeoTIFF.
// Everything is written into a fresh folder under /tmp and removed afterwards.
//
//   bench_noaa_mrz [megabytes] [--bsq]
// links: skyloom_formats skyloom_enhance_core
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/ClassSignature.h"
#include "skyloom/products/tests/ProductFixture.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
namespace fx = products::fixture;

namespace {

// Answers every save dialog with the path set last and prints any message.
class BenchUi : public platform::IUserInterface {
public:
    // Every fileDialog call returns this path, so each run sets it before the call that saves its
    // output.
    std::string output;
    // Each message is printed to stderr and answered with platform::defaultAnswer for the
    // request's flags, so no run waits for input.
    int messageBox(const platform::MessageRequest& request) override {
        std::cerr << "message: " << request.text << "\n";
        return platform::defaultAnswer(request.flags);
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return output; }
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Sizes are in decimal megabytes (1e6 bytes). A missing file gives 0 instead of throwing, so a
// failed step still reports a size.
double fileMb(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(size) / 1e6;
}

// rfind(…, 0) == 0 is a prefix test, so only files whose names start with "imagery" are summed,
// which covers every band file in band-file mode. The VRT and the outputs are left out.
double imageryMb(const std::string& folder) {
    double mb = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("imagery", 0) == 0) mb += fileMb(e.path().string());
    return mb;
}

// The single quotes make the shell pass a path with spaces as one word.
std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Seconds a step takes, after the dirty pages of the step before are written.
double timed(const std::function<void()>& step) {
    ::sync();
    // The step's own dirty pages are not flushed before the clock stops; they are written by the
    // next timed step's sync.
    const auto t0 = std::chrono::steady_clock::now();
    step();
    return seconds(t0);
}

// The rate is inputMb / secs; for example, 512 MB in 2.0 s prints 256.0 MB/s. The detail text,
// when it is not empty, follows a comma.
void report(const char* what, double inputMb, double secs, const std::string& detail) {
    std::printf("  %-16s: %8.1f MB/s (%.2f s%s%s)\n", what, inputMb / secs, secs, detail.empty() ? "" : ", ",
                detail.c_str());
}

// The peer command, or a line saying it did not run.
void peer(const char* what, double inputMb, const std::string& command, const std::string& output) {
    int status = 0;
    // std::system returns 0 only when the shell ran and the command exited with 0. A missing
    // gdal_translate therefore prints "not run" instead of a rate.
    const double secs = timed([&] { status = std::system(command.c_str()); });
    if (status == 0) report(what, inputMb, secs, "output " + std::to_string(fileMb(output)) + " MB");
    else std::printf("  %-16s: not run (%s)\n", what, command.c_str());
}

// A raw VRT over product imagery: where each band's samples lie, by the fixture's layout.
std::string rawVrt(const std::string& folder, const fx::Scene& s, bool bandFiles, const std::string& type,
                   const std::function<std::string(int)>& bandFile) {
    std::string v = "<VRTDataset rasterXSize=\"" + std::to_string(s.pixels) + "\" rasterYSize=\"" +
                    std::to_string(s.lines) + "\">\n";
    // The first image line starts after the header and topBorder whole records.
    const long long first = s.header + static_cast<long long>(s.topBorder) * s.RecordLength();
    for (int b = 0; b < s.bands; ++b) {
        // In one interleaved file, band b of a line starts b records after the line's first
        // record; in band files every band starts at first. Adding prefix skips each record's
        // leading bytes.
        const long long offset = first + (bandFiles ? 0 : static_cast<long long>(b) * s.RecordLength()) + s.prefix;
        // Lines of a band lie one record apart in a band file and s.bands records apart in an
        // interleaved file, for example 5 records for the weather-satellite scene.
        const long long lineOffset = static_cast<long long>(s.RecordLength()) * (bandFiles ? 1 : s.bands);
        v += "  <VRTRasterBand dataType=\"" + type + "\" band=\"" + std::to_string(b + 1) +
             "\" subClass=\"VRTRawRasterBand\">\n"
             "    <SourceFilename relativeToVRT=\"0\">" + folder + "/" + bandFile(b) + "</SourceFilename>\n"
             "    <ImageOffset>" + std::to_string(offset) + "</ImageOffset>\n"
             "    <PixelOffset>" + std::to_string(s.sampleBytes) + "</PixelOffset>\n"
             "    <LineOffset>" + std::to_string(lineOffset) + "</LineOffset>\n"
             "    <ByteOrder>LSB</ByteOrder>\n"
             "  </VRTRasterBand>\n";
    }
    return v + "</VRTDataset>\n";
}

// formats keeps only a raw pointer to the document, so the caller must keep the returned document
// alive while formats is in use.
std::unique_ptr<CSkyloomDoc> productDocument(const std::string& path, const std::string& ext, CFileFormats& formats) {
    auto doc = std::make_unique<CSkyloomDoc>();
    doc->m_strImagePath = doc->m_state.strPath = path;
    doc->m_strExtension = ext;
    formats.m_pDoc = doc.get();
    return doc;
}

int lineCount(long megabytes, const fx::Scene& s) {
    // The line count is chosen so that lines × RecordLength × bands reaches at least megabytes ×
    // 1e6. The +1 makes up for the truncating division: if all bands of a line took 100,000 bytes,
    // 512 MB would give 5120 + 1 = 5121 lines.
    return static_cast<int>(megabytes * 1000000LL / (static_cast<long long>(s.RecordLength()) * s.bands)) + 1;
}

bool noaaRun(const std::string& folder, long megabytes, bool bandFiles, BenchUi& ui) {
    fx::Scene s;
    s.ext = "avh";
    // 10-bit samples are stored in 2-byte words.
    s.sampleBytes = 2, s.bits = 10, s.header = 6120, s.bands = 5;
    s.pixels = 2048, s.prefix = 16, s.suffix = 60, s.topBorder = 2;
    s.lines = lineCount(megabytes, s);
    // Masking with 0x3FF keeps every sample within 10 bits; for example, b = 1, r = 0, c = 0 gives
    // 211.
    s.word = [](int b, int r, int c) { return static_cast<std::uint16_t>((b * 211 + r * 7 + c) & 0x3FF); };
    // An empty path means the fixture could not write the product.
    const std::string path = bandFiles ? fx::WriteBandProduct(folder, s, {1, 2, 3, 4, 5}) : fx::WriteInterleavedProduct(folder, s);
    if (path.empty()) return false;
    const double mb = imageryMb(folder);
    std::printf("weather-satellite scene, %s: %d x %d x %d words, %.1f MB of imagery\n",
                bandFiles ? "band files" : "one file", s.pixels, s.lines, s.bands, mb);

    const std::string output = folder + "/noaa.tif";
    // Set before the load, so any save dialog during LoadNoaaProduct answers noaa.tif, whose size
    // report then measures.
    ui.output = output;
    CFileFormats formats;
    auto doc = productDocument(path, "avh", formats);
    int result = 0;
    const double secs = timed([&] { result = formats.LoadNoaaProduct(path, 1); });
    report("to GeoTIFF", mb, secs, "result " + std::to_string(result) + ", " + std::to_string(fileMb(output)) + " MB");
    fs::remove(output);

    const std::string vrt = folder + "/noaa.vrt", gdalOut = folder + "/gdal_noaa.tif";
    // These file names must match the imagery files in the folder, which imageryMb's prefix test
    // and the cp glob below also rely on.
    std::ofstream(vrt) << rawVrt(folder, s, bandFiles, "UInt16", [&](int b) {
        return bandFiles ? "imagery" + std::to_string(b + 1) + ".avh" : std::string("imagery.avh");
    });
    peer("gdal_translate", mb, "gdal_translate -q -of GTiff -co INTERLEAVE=PIXEL " + shellQuoted(vrt) + " " + shellQuoted(gdalOut),
         gdalOut);
    fs::remove(gdalOut);
    const std::string copies = folder + "/copies";
    fs::create_directories(copies);
    // The glob sits outside the quotes so the shell expands it to every band file.
    peer("cp", mb, "cp " + shellQuoted(folder) + "/imagery*.avh " + shellQuoted(copies), path);
    // Only the folder's contents are removed; the folder itself stays for mrzRun.
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
    // Only the product load decides the result; a peer that did not run does not fail the run.
    return result == 1;
}

// The t-3 scene and its raw VRT stay for the classification.
bool mrzRun(const std::string& folder, long megabytes, BenchUi& ui, fx::Scene& s, std::string& vrt) {
    s.ext = "t-3";
    s.bands = 4, s.pixels = 6000, s.prefix = 32, s.suffix = 68, s.topBorder = 2;
    s.lines = lineCount(megabytes, s);
    // Four quarters of their own levels, with some texture, for the classification after.
    s.pixel = [half = s.lines / 2, cols = s.pixels](int b, int r, int c) {
        const int block = (r >= half ? 2 : 0) + (c >= cols / 2 ? 1 : 0);
        return static_cast<std::uint8_t>(40 + 50 * ((block + b) % 4) + ((r * 7 + c * 13 + b) % 11));
    };
    const std::string path = fx::WriteInterleavedProduct(folder, s);
    if (path.empty()) return false;
    const double mb = imageryMb(folder);
    std::printf("t-3 product: %d x %d x %d bytes, %.1f MB of imagery\n", s.pixels, s.lines, s.bands, mb);

    const std::string output = folder + "/scene.mrz";
    ui.output = output;
    CFileFormats formats;
    auto doc = productDocument(path, "t-3", formats);
    int result = 0;
    const double secs = timed([&] { result = formats.ImportProductToMrz(path, 1); });
    report("to .mrz", mb, secs, "result " + std::to_string(result) + ", " + std::to_string(fileMb(output)) + " MB");
    fs::remove(output);

    // vrt is an out parameter and the t-3 files are not removed here, because classifyRun reads
    // them.
    vrt = folder + "/t3.vrt";
    std::ofstream(vrt) << rawVrt(folder, s, false, "Byte", [](int) { return std::string("imagery.t-3"); });
    const std::string envi = folder + "/gdal_envi.bil";
    peer("gdal_translate", mb, "gdal_translate -q -of ENVI -co INTERLEAVE=BIL " + shellQuoted(vrt) + " " + shellQuoted(envi), envi);
    fs::remove(envi);
    peer("cp", mb, "cp " + shellQuoted(path) + " " + shellQuoted(folder + "/copy.t-3"), folder + "/copy.t-3");
    fs::remove(folder + "/copy.t-3");
    return result == 1;
}

// The pixel-interleaved GeoTIFF made from the VRT is the classifier's input. If gdal_translate
// cannot make it, the function returns true, so a missing GDAL does not fail the benchmark.
bool classifyRun(const std::string& folder, const fx::Scene& s, const std::string& vrt) {
    const std::string tif = folder + "/four.tif";
    if (std::system(("gdal_translate -q -of GTiff -co INTERLEAVE=PIXEL " + shellQuoted(vrt) + " " + shellQuoted(tif)).c_str()) != 0) {
        std::printf("classification: not run (gdal_translate could not make its GeoTIFF)\n");
        return true;
    }
    const double mb = fileMb(tif);
    std::printf("classification of a 4-band GeoTIFF: %d x %d, %.1f MB\n", s.pixels, s.lines, mb);
    CClassSignature owner;
    // The middle of each quarter, at most 300 pixels a side.
    const int w = std::min(s.pixels / 4, 300), h = std::min(s.lines / 4, 300);
    const int x[2] = {s.pixels / 4 - w / 2, 3 * s.pixels / 4 - w / 2}, y[2] = {s.lines / 4 - h / 2, 3 * s.lines / 4 - h / 2};
    // The order matches mrzRun's block numbering, so class q + 1 is sampled from block q.
    const platform::CRect areas[4] = {{x[0], y[0], x[0] + w, y[0] + h}, {x[1], y[0], x[1] + w, y[0] + h},
                                      {x[0], y[1], x[0] + w, y[1] + h}, {x[1], y[1], x[1] + w, y[1] + h}};
    for (int q = 0; q < 4; ++q)
        if (!GatherSignature(tif, areas[q], *owner.AddClass(q + 1))) return false;
    platform::NullProgress progress;
    const std::string output = folder + "/classes.tif";
    int result = 0;
    // classes.tif and copy.tif are left here; main's remove_all deletes them.
    const double secs = timed([&] { result = owner.Classify(tif, output, progress); });
    report("classify", mb, secs, "result " + std::to_string(result) + ", " + std::to_string(fileMb(output)) + " MB");
    peer("gdal_translate", mb, "gdal_translate -q -of GTiff " + shellQuoted(tif) + " " + shellQuoted(folder + "/copy.tif"),
         folder + "/copy.tif");
    return result == 1;
}

}  // namespace

int main(int argc, char** argv) {
    // atol returns 0 for text that is not a number, and the max clamps that to 1 MB.
    long megabytes = 512;
    bool bandFiles = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bsq") == 0) bandFiles = true;
        else megabytes = std::max(1L, std::atol(argv[i]));
    }
    // The process id in the name keeps concurrent runs from sharing a folder.
    const std::string folder = "/tmp/noaa_mrz_bench_" + std::to_string(::getpid());
    fs::create_directories(folder);
    BenchUi ui;
    // BenchUi handles every dialog during the runs. It is unset before ui goes out of scope.
    platform::setUserInterface(&ui);
    bool ok = noaaRun(folder, megabytes, bandFiles, ui);
    fx::Scene t3;
    std::string vrt;
    // The call comes before && ok, so every run executes even when an earlier one failed.
    ok = mrzRun(folder, megabytes, ui, t3, vrt) && ok;
    ok = classifyRun(folder, t3, vrt) && ok;
    platform::setUserInterface(nullptr);
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
