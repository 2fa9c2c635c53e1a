// links: classifier_core
//
// Classifies a generated scene (size x size pixels, 4 bands, 8 and 16 bits, 8 classes)
// by every rule and prints the seconds of each beside GRASS i.maxlik on the same data,
// after comparing the maximum-likelihood maps.
//
//   bench_classify [size]      (default 4000; the files go to a folder under /tmp)
#include "classifier/core/Classification.h"
#include "classifier/core/SampleFile.h"
#include "platform/core/Messages.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 4;
constexpr int kClasses = 8;
constexpr std::uint32_t kTrainingSide = 12;  // each class is trained on a square of pixels

// The class of the region a pixel lies in: eight vertical stripes.
int RegionOf(std::uint32_t column, std::uint32_t size) { return int(std::uint64_t(column) * kClasses / size); }

// A linear congruential generator whose output depends only on how many times Next has been
// called; Pixel always calls it five times (one shared draw plus one per band), so the scene
// writers and WriteSamples, which each start a fresh Generator and walk pixels in raster order,
// see identical values at the same pixel.
struct Generator {
    std::uint32_t seed = 2024;
    // Keeps bits 16 to 30 of the new seed, so each result lies in 0..32767.
    std::uint32_t Next() { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF; }
    // One pixel of class k: its centre plus noise that the bands partly share.
    void Pixel(int k, int scale, std::uint16_t* out) {
        // The shared draw lies in -10..10 and is added to odd bands and subtracted from even ones,
        // so the bands of a class are correlated rather than independent.
        const int shared = int(Next() % 21) - 10;
        for (int b = 0; b < kBands; ++b) {
            // Class centres lie in 20..229; for example class 1, band 1 gives 20 + (29 + 53) % 210
            // = 102, while class 0, band 0 gives 20.
            const int centre = 20 + (k * 29 + b * 53) % 210;
            const int v = centre + shared * (b % 2 ? 1 : -1) + int(Next() % 17) - 8;
            // Clamping to at least 1 keeps every sample non-zero; a scale of 4 spreads the same
            // 8-bit values over the 16-bit scene.
            out[b] = std::uint16_t(std::clamp(v, 1, 255) * scale);
        }
    }
};

// Writes the scene (and, with training set, a fifth band of training classes whose
// 0 is no data, for GRASS; the classification reads the first four).
bool WriteScene(const std::string& path, std::uint32_t size, int bits, bool training) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    const int bands = kBands + (training ? 1 : 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, bands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    const double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    // The GDAL no-data tag is not known to libtiff by default, so it is registered as a custom
    // ASCII field before it can be set; 0 then marks untrained pixels of the fifth band.
    if (training) {
        static const TIFFFieldInfo kNoData[] = {
            {TIFFTAG_GDAL_NODATA, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")}};
        TIFFMergeFieldInfo(tif, kNoData, 1);
        TIFFSetField(tif, TIFFTAG_GDAL_NODATA, "0");
    }
    // A fresh generator here is what makes the first four bands of the plain scene and of the
    // GRASS input identical: the training band draws nothing from it.
    Generator g;
    // Bytes per row: for example 4000 columns, 5 bands and 16 bits give 4000 * 5 * 2 = 40000.
    std::vector<std::uint8_t> row(std::size_t(size) * bands * bits / 8);
    std::uint16_t px[kBands];
    for (std::uint32_t r = 0; r < size; ++r) {
        for (std::uint32_t c = 0; c < size; ++c) {
            const int k = RegionOf(c, size);
            g.Pixel(k, bits == 16 ? 4 : 1, px);
            int trained = 0;
            // Each class's training square starts two columns inside its stripe and covers rows 2
            // to 13; at size 4000, class 1 starts at column 500 + 2 = 502.
            const std::uint32_t left = std::uint32_t(std::uint64_t(k) * size / kClasses) + 2;
            if (r >= 2 && r < 2 + kTrainingSide && c >= left && c < left + kTrainingSide) trained = k + 1;
            for (int b = 0; b < bands; ++b) {
                const std::uint16_t v = b < kBands ? px[b] : std::uint16_t(trained);
                const std::size_t i = std::size_t(c) * bands + b;
                // The sample is copied in host byte order, which is the order libtiff expects for
                // a scanline it is given.
                if (bits == 16) std::memcpy(&row[2 * i], &v, 2);
                else row[i] = std::uint8_t(v);
            }
        }
        // TIFFWriteScanline returns -1 on failure; the file is closed before giving up.
        if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) {
            XTIFFClose(tif);
            return false;
        }
    }
    XTIFFClose(tif);
    return true;
}

// The sample file of the training squares, with the scene's own pixel values.
bool WriteSamples(const std::string& path, std::uint32_t size, int bits) {
    // The generator is replayed over the scene to find the values at the squares.
    std::vector<std::vector<std::uint16_t>> values(kClasses);
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> where(kClasses);
    Generator g;
    std::uint16_t px[kBands];
    // Only rows up to the bottom of the training squares need replaying, but every column of those
    // rows must be, since skipping pixels would shift the generator out of step with the scene.
    for (std::uint32_t r = 0; r < 2 + kTrainingSide; ++r)
        for (std::uint32_t c = 0; c < size; ++c) {
            const int k = RegionOf(c, size);
            g.Pixel(k, bits == 16 ? 4 : 1, px);
            const std::uint32_t left = std::uint32_t(std::uint64_t(k) * size / kClasses) + 2;
            if (r >= 2 && c >= left && c < left + kTrainingSide) {
                values[k].insert(values[k].end(), px, px + kBands);
                where[k].push_back({c, r});
            }
        }
    // The header is written first with plain stdio so that CSampleFile can open an existing file
    // and append the class areas to it.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The 500000 and 4000000 are the same numbers as the scene's tie point.
    const auto header = classifier::EncodeHeader({500000, 4000000, kBands, size, size});
    std::fwrite(header.data(), 1, header.size(), f);
    std::fclose(f);
    CSampleFile file;
    if (!file.OpenPath(path)) return false;
    for (int k = 0; k < kClasses; ++k) {
        SampleClassRecord rec;
        // Class k is stored as value k + 1, the same number the GRASS training band gives class k,
        // so 0 stays free.
        rec.value = std::uint16_t(k + 1);
        rec.sampleNumber = 1;
        classifier::SetClassName(rec, "CLASS" + std::to_string(k + 1));
        rec.red = std::uint16_t(30 * k);
        std::vector<SampleRecord> samples;
        for (std::size_t i = 0; i < where[k].size(); ++i)
            samples.push_back({where[k][i].first, where[k][i].second, values[k].data() + i * kBands});
        if (!file.AppendArea(rec, samples, kBands)) return false;
    }
    return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Returns the map row by row in one contiguous buffer of w bytes per row, so it expects one 8-bit
// sample per pixel; an empty vector when the file cannot be opened.
std::vector<std::uint8_t> ReadMap(const std::string& path) {
    std::vector<std::uint8_t> map;
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return map;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    map.resize(std::size_t(w) * h);
    for (std::uint32_t r = 0; r < h; ++r) TIFFReadScanline(tif, map.data() + std::size_t(r) * w, r, 0);
    XTIFFClose(tif);
    return map;
}

// GRASS on the scene with its training band: seconds of the whole session and of
// i.maxlik alone, and the map it wrote (raw bytes, 0 for none).
struct GrassRun {
    bool ok = false;
    double session = 0, maxlik = 0;
    std::vector<std::uint8_t> map;
};

// Returns with ok false when grass is not on the PATH, when the session exits non-zero, or when
// the map it wrote is not exactly one byte per pixel.
GrassRun RunGrass(const std::string& folder, const std::string& scene, std::size_t pixels) {
    GrassRun run;
    const QString grass = QStandardPaths::findExecutable("grass");
    if (grass.isEmpty()) return run;
    const std::string script = folder + "/grass.sh", raw = folder + "/grass.bin";
    // set -e stops the script at the first failing GRASS command, which turns into a non-zero exit
    // below; i.maxlik alone is bracketed by two date stamps printed on standard output.
    std::ofstream(script) << "set -e\n"
                             "r.in.gdal -o --quiet input=\"$1\" output=in\n"
                             "g.region raster=in.1\n"
                             "i.group group=g subgroup=s input=in.1,in.2,in.3,in.4 --quiet\n"
                             "i.gensig trainingmap=in.5 group=g subgroup=s signaturefile=sig --quiet\n"
                             "s=$(date +%s.%N)\n"
                             "i.maxlik group=g subgroup=s signaturefile=sig output=class --quiet\n"
                             "e=$(date +%s.%N)\n"
                             "echo maxlik $s $e\n"
                             "r.out.bin --quiet input=class output=\"$2\" bytes=1 null=0\n";
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // HOME is pointed at the scratch folder so that GRASS keeps its own settings there, and
    // remove_all at the end takes them away too.
    env.insert("HOME", QString::fromStdString(folder));
    p.setProcessEnvironment(env);
    const auto start = std::chrono::steady_clock::now();
    p.start(grass, {"--tmp-location", "XY", "--exec", "bash", QString::fromStdString(script),
                    QString::fromStdString(scene), QString::fromStdString(raw)});
    // Waits with no time limit; the session's seconds therefore include GRASS start-up, import and
    // signature generation.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return run;
    run.session = Seconds(start);
    // The line reads "maxlik start end", so the third word minus the second gives i.maxlik's
    // seconds; a missing word makes value() return an empty string, which converts to 0.
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("maxlik ")) {
            const auto parts = line.split(' ');
            run.maxlik = parts.value(2).toDouble() - parts.value(1).toDouble();
        }
    std::ifstream in(raw, std::ios::binary);
    run.map.assign(std::istreambuf_iterator<char>(in), {});
    run.ok = run.map.size() == pixels;
    return run;
}

// Message boxes from the classifier are echoed on standard error except the completion notice, and
// each is answered OK so that no run waits for input.
class QuietUi : public platform::IUserInterface {
public:
    int messageBox(const platform::MessageRequest& r) override {
        if (r.text != "Classification Completed") std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::IDOK;
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t size = argc > 1 ? std::uint32_t(std::strtoul(argv[1], nullptr, 10)) : 4000;
    // At least 16 columns per stripe leave room for a training square of 12 that starts 2 columns
    // in, and at least 14 rows for its height.
    if (size < 16 * kClasses) {
        std::fprintf(stderr, "size must be at least %d\n", 16 * kClasses);
        return 2;
    }
    QuietUi ui;
    platform::setUserInterface(&ui);
    char pattern[] = "/tmp/bench_classify_XXXXXX";
    // mkdtemp replaces the X's in pattern itself, so pattern then holds the folder's name.
    const std::string folder = ::mkdtemp(pattern) ? pattern : "";
    if (folder.empty()) return 1;
    std::printf("scene %u x %u x %d, %d classes, files in %s\n", size, size, kBands, kClasses, folder.c_str());

    const std::pair<classifier::ClassifyRule, const char*> rules[] = {
        {classifier::ClassifyRule::MinimumDistance, "minimum distance"},
        {classifier::ClassifyRule::Parallelepiped, "parallelepiped"},
        {classifier::ClassifyRule::MaximumLikelihood, "maximum likelihood"},
        {classifier::ClassifyRule::MaximumLikelihoodNull, "maximum likelihood, null class"}};
    int status = 0;
    for (int bits : {8, 16}) {
        const std::string scene = folder + "/scene" + std::to_string(bits) + ".tif";
        const std::string samples = folder + "/train" + std::to_string(bits) + ".sam";
        const std::string grassInput = folder + "/grass" + std::to_string(bits) + ".tif";
        // Three files per depth: the four-band scene we classify, the five-band copy GRASS trains
        // from, and the sample file of the same squares.
        if (!WriteScene(scene, size, bits, false) || !WriteScene(grassInput, size, bits, true) ||
            !WriteSamples(samples, size, bits)) {
            std::fprintf(stderr, "cannot write the %d-bit scene\n", bits);
            return 1;
        }
        std::vector<std::uint8_t> ours;
        // Every rule writes the same output path, each overwriting the map of the one before.
        for (const auto& [rule, name] : rules) {
            classifier::ClassifyRequest q;
            q.scenePath = scene;
            q.samplePath = samples;
            q.outputPath = folder + "/classes.tif";
            q.reportPath = folder + "/report.txt";
            q.bands = {0, 1, 2, 3};
            q.rule = rule;
            const auto start = std::chrono::steady_clock::now();
            const bool done = classifier::ClassifyScene(q);
            const double seconds = Seconds(start);
            std::printf("%2d bits  %-32s %8.2f s%s\n", bits, name, seconds, done ? "" : "  FAILED");
            if (!done) status = 1;
            // The maximum-likelihood map is read at once, before the null-class rule that follows
            // overwrites it.
            if (rule == classifier::ClassifyRule::MaximumLikelihood) ours = ReadMap(q.outputPath);
        }
        // GRASS runs after our rules so both read the same generated values, and its map is
        // compared byte for byte with ours.
        const GrassRun grass = RunGrass(folder, grassInput, std::size_t(size) * size);
        std::filesystem::remove(scene);
        std::filesystem::remove(grassInput);
        if (!grass.ok) {
            std::printf("%2d bits  GRASS i.maxlik                   not run (grass-core missing or failed)\n", bits);
            continue;
        }
        std::size_t differ = 0;
        // If our map could not be read, ours is empty and this prints 0 differences of 0 pixels.
        for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != grass.map[i];
        std::printf("%2d bits  maximum likelihood maps differ in %zu of %zu pixels\n", bits, differ, ours.size());
        // The GRASS figure is i.maxlik alone, so it is set against our classification time without
        // GRASS's import and training.
        std::printf("%2d bits  %-32s %8.2f s (whole GRASS session %.2f s)\n", bits, "GRASS i.maxlik", grass.maxlik,
                    grass.session);
    }
    std::filesystem::remove_all(folder);
    platform::setUserInterface(nullptr);
    return status;
}
