// links: skyloom_enhance_core raster_core
//
// Filters of whole files and band arithmetic on generated 8-bit scenes (".mrz"
// band-interleaved by line and a pixel-interleaved GeoTIFF, 3 bands), each step in a
// child process with its time and peak memory, beside the peers on the same files.
//
// First a 7000 x 7000 scene: the 7 x 7 mean and the 3 x 3 median, ours beside numpy
// doing the same on the same samples (sums of the seven shifted planes down and then
// across for the mean, the median of the nine shifted planes) and beside the plain
// rule (every window summed or sorted sample by sample, as the filters did before
// they slid their sums); the outputs are compared byte for byte with the plain rule's
// and sample for sample with numpy's.
// Then a scene of about 504 MB: Gaussian and median beside gdal_translate of a VRT
// KernelFilteredSource (one thread), a plain gdal_translate copy, NDVI beside
// gdal_calc.py, and cp of the file.
//
//   bench_file_filter [folder] [--keep]     (default /tmp)
#include "bench/BenchRun.h"
#include "raster/core/ImageInfo.h"
#include "skyloom/enhance/BandArithmetic.h"
#include "skyloom/enhance/FileFilter.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by both writers, the plain rule, the numpy script and every size computed here, so the
// band count is changed in one place.
constexpr int kBands = 3;

// One scene size with its two files, which hold the same samples: the ".mrz" band-interleaved by
// line and the GeoTIFF pixel-interleaved.
struct Scene {
    int cols, rows;
    std::string mrz, tif;
    // Counts samples only, without the ".mrz" header: 7000 x 7000 x 3 gives 147 MB and 14000 x
    // 12000 x 3 gives 504 MB.
    double Megabytes() const { return double(cols) * rows * kBands / 1e6; }
};

// Depends only on band, row and column, so both files, the plain rule and numpy see identical
// samples; for example b 1, r 2, c 5 gives 14 + 15 + 85 + 10 = 124.
std::uint8_t Value(int b, int r, int c) { return std::uint8_t((r * 7 + c * 3 + b * 85 + (r * c) % 13) & 0xFF); }

// Only rows, columns and bands are set; the same record feeds the header formatter, the filters
// and the band arithmetic.
std::unique_ptr<CImageInfo> Record(const Scene& s) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = s.rows;
    info->m_cols = s.cols;
    info->m_bands = kBands;
    return info;
}

// Writes the header and then each row as band 0's cols samples, band 1's, then band 2's; the loop
// stops at the first short write.
bool WriteMrz(const Scene& s) {
    MrzHeaderBytes header;
    FormatMrzHeader(*Record(s), header);
    std::FILE* fp = std::fopen(s.mrz.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), fp) == header.size();
    std::vector<std::uint8_t> row(std::size_t(s.cols) * kBands);
    for (int r = 0; r < s.rows && ok; ++r) {
        for (int b = 0; b < kBands; ++b)
            for (int c = 0; c < s.cols; ++c) row[std::size_t(b) * s.cols + c] = Value(b, r, c);
        ok = std::fwrite(row.data(), 1, row.size(), fp) == row.size();
    }
    // fclose is called first, so the file is closed even after a failed write.
    return std::fclose(fp) == 0 && ok;
}

// Pixel-interleaved RGB in 16-row strips, written scanline by scanline so the whole image is never
// held in memory.
bool WriteTiff(const Scene& s) {
    TIFF* tif = XTIFFOpen(s.tif.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.cols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.rows);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    // The raster point (0, 0) is tied to the model point (500000, 4000000), with 30 by 30 pixels.
    const double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    std::vector<std::uint8_t> row(std::size_t(s.cols) * kBands);
    bool ok = true;
    for (int r = 0; r < s.rows && ok; ++r) {
        for (int c = 0; c < s.cols; ++c)
            for (int b = 0; b < kBands; ++b) row[std::size_t(c) * kBands + b] = Value(b, r, c);
        // TIFFWriteScanline returns -1 on error, which ends the loop and makes the result false.
        ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0) >= 0;
    }
    XTIFFClose(tif);
    return ok;
}

// Goes through the same ChooseKernel as the filters' own settings; the dimension defaults to 3,
// and the name is passed as it stands.
filefilter::FileKernel Kernel(const char* name, int dimension = 3) {
    filefilter::KernelSettings s;
    s.name = name;
    s.dimension = dimension;
    s.engineDivisor = 9;
    return filefilter::ChooseKernel(s).kernel;
}

// Each of the three bands reads the same band of the large GeoTIFF through a 5 x 5
// KernelFilteredSource; with normalized="1" GDAL divides by the coefficient sum, which is 20 here.
bool WriteKernelVrt(const std::string& vrt, const Scene& s) {
    std::ofstream out(vrt);
    out << "<VRTDataset rasterXSize=\"" << s.cols << "\" rasterYSize=\"" << s.rows << "\">\n";
    for (int b = 1; b <= kBands; ++b)
        out << " <VRTRasterBand dataType=\"Byte\" band=\"" << b << "\"><KernelFilteredSource>\n"
            << "  <SourceFilename relativeToVRT=\"0\">" << s.tif << "</SourceFilename><SourceBand>" << b
            << "</SourceBand>\n  <Kernel normalized=\"1\"><Size>5</Size><Coefs>0 0 1 0 0 0 1 2 1 0 1 2 4 2 1 0 1 2 "
               "1 0 0 0 1 0 0</Coefs></Kernel>\n </KernelFilteredSource></VRTRasterBand>\n";
    out << "</VRTDataset>\n";
    // The stream's state tells whether any write failed; the file closes when the stream goes out
    // of scope.
    return bool(out);
}

// ---- the plain rule: every window of every sample summed or sorted on its own

std::uint8_t PlainSample(const filefilter::FileKernel& k, const std::vector<const std::uint8_t*>& win, int x) {
    // win holds n row pointers already offset to one band's samples, and x must lie in [h, cols -
    // h) so that x - h and x + h stay inside the row.
    const int n = k.window, h = n / 2;
    if (k.rule == filefilter::Rule::Mean) {
        long sum = 0;
        for (int r = 0; r < n; ++r)
            for (int c = -h; c <= h; ++c) sum += win[std::size_t(r)][x + c];
        // For example, a 7 x 7 window of samples all 100 sums to 4900; with an offset of 0 and a
        // divisor of 49 that gives 100, and any result above 255 is capped.
        return std::uint8_t(std::min(255L, long(k.offset + sum) / k.divisor));
    }
    std::vector<int> values;
    for (int r = 0; r < n; ++r)
        for (int c = -h; c <= h; ++c) values.push_back(win[std::size_t(r)][x + c]);
    // The 9 or 49 samples are an odd count, so index size / 2 is the middle whichever way they are
    // sorted.
    std::sort(values.begin(), values.end(), std::greater<int>());
    return std::uint8_t(values[values.size() / 2]);
}

// The ".mrz" road as it ran before: the whole file read into rows, each filtered row
// of each band made sample by sample; the edge rows and columns as they were.
bool PlainMrz(const Scene& s, const filefilter::FileKernel& k, const std::string& out) {
    std::ifstream in(s.mrz, std::ios::binary);
    // The header is copied to the output unchanged.
    std::string header(MRZ_HEADER_LENGTH, '\0');
    in.read(header.data(), MRZ_HEADER_LENGTH);
    const std::size_t length = std::size_t(s.cols) * kBands;
    // The whole file is held in memory at once, one vector per row.
    std::vector<std::vector<std::uint8_t>> rows(std::size_t(s.rows), std::vector<std::uint8_t>(length));
    for (auto& row : rows) in.read(reinterpret_cast<char*>(row.data()), std::streamsize(length));
    std::ofstream o(out, std::ios::binary);
    o.write(header.data(), MRZ_HEADER_LENGTH);
    const int h = k.window / 2;
    std::vector<std::uint8_t> row(length);
    std::vector<const std::uint8_t*> win(std::size_t(k.window));
    for (int y = 0; y < s.rows; ++y) {
        // Each output row starts as a copy of its source row, so the h edge rows and columns keep
        // their source values.
        row = rows[std::size_t(y)];
        if (y >= h && y < s.rows - h)
            for (int b = 0; b < kBands; ++b) {
                // In a band-interleaved row, band b starts at b * cols, so each window pointer is
                // moved to that band's run.
                for (int i = 0; i < k.window; ++i) win[std::size_t(i)] = rows[std::size_t(y - h + i)].data() + std::size_t(b) * s.cols;
                for (int x = h; x < s.cols - h; ++x) row[std::size_t(b) * s.cols + x] = PlainSample(k, win, x);
            }
        o.write(reinterpret_cast<const char*>(row.data()), std::streamsize(length));
    }
    // A short read sets the input's failbit, so a truncated ".mrz" also shows up as false.
    return bool(in) && bool(o);
}

// numpy on the same samples, writing the interior of every band of the result.
bench::Run Numpy(const Scene& s, const std::string& op, const std::string& out) {
    // The mean sums in uint16 because 49 x 255 = 12495 fits; both branches produce only the
    // interior, (rows - 6) x (cols - 6) for the mean and (rows - 2) x (cols - 2) for the median,
    // with the bands stored one after another.
    const std::string script =
        "import numpy as np, sys\n"
        "rows, cols, bands = " + std::to_string(s.rows) + ", " + std::to_string(s.cols) + ", " + std::to_string(kBands) + "\n"
        "a = np.fromfile(sys.argv[1], dtype=np.uint8, offset=5000).reshape(rows, bands, cols)\n"
        "res = []\n"
        "for b in range(bands):\n"
        "    x = a[:, b, :]\n"
        "    if sys.argv[2] == 'mean7':\n"
        "        x = x.astype(np.uint16)\n"
        "        v = x[0:rows - 6].copy()\n"
        "        for i in range(1, 7): v += x[i:rows - 6 + i]\n"
        "        h = v[:, 0:cols - 6].copy()\n"
        "        for j in range(1, 7): h += v[:, j:cols - 6 + j]\n"
        "        res.append((h // 49).astype(np.uint8))\n"
        "    else:\n"
        "        planes = np.stack([x[i:rows - 2 + i, j:cols - 2 + j] for i in range(3) for j in range(3)])\n"
        "        res.append(np.median(planes, axis=0).astype(np.uint8))\n"
        "np.stack(res).tofile(sys.argv[3])\n";
    // The script sees the ".mrz" path, the operation and the output path as argv[1] to argv[3].
    return bench::Command({"/usr/bin/python3", "-c", script, s.mrz, op, out});
}

// Returns an empty string when the file cannot be opened.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Interior samples of our ".mrz" that differ from numpy's planes of the interior.
long NumpyDifferences(const Scene& s, int window, const std::string& ours, const std::string& theirs) {
    // Returns -1 when numpy's file is not exactly bands x w x rows bytes or ours is shorter than a
    // header plus every sample.
    const std::string a = ReadAll(ours), b = ReadAll(theirs);
    const int h = window / 2, w = s.cols - 2 * h, rows = s.rows - 2 * h;
    if (b.size() != std::size_t(kBands) * w * rows || a.size() < MRZ_HEADER_LENGTH + std::size_t(s.rows) * s.cols * kBands)
        return -1;
    long differ = 0;
    for (int band = 0; band < kBands; ++band)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) {
                // Row r of band b starts at (r * kBands + b) * cols after the header; for a 7 x 7
                // window (h 3), band 1 at y 0, x 0 lies at header + 70003.
                const std::size_t at = MRZ_HEADER_LENGTH + (std::size_t(y + h) * kBands + band) * s.cols + (x + h);
                differ += a[at] != b[(std::size_t(band) * rows + y) * w + x];
            }
    return differ;
}

void SlidingAgainstPeers(const Scene& s, const std::string& out) {
    const double mb = s.Megabytes();
    const auto info = Record(s);
    std::printf("%d x %d x %d, 8 bits (%.0f MB)\n", s.cols, s.rows, kBands, mb);
    const struct {
        const char* what;
        filefilter::FileKernel kernel;
        const char* numpy;
    } filters[] = {{"7 x 7 mean", Kernel("Mean", 7), "mean7"}, {"3 x 3 median", Kernel("Median"), "median3"}};
    for (const auto& f : filters) {
        const std::string ours = out + "_ours.mrz", plain = out + "_plain.mrz", peer = out + "_numpy.raw";
        bench::Report((std::string(f.what) + " .mrz").c_str(), mb, bench::InChild([&] {
            return filefilter::FilterMrzFile(s.mrz, ours, *info, f.kernel, nullptr) == 1;
        }));
        bench::Report((std::string(f.what) + " GeoTIFF").c_str(), mb, bench::InChild([&] {
            return filefilter::FilterGeoTiffFile(s.tif, out + ".tif", f.kernel, nullptr) == 1;
        }));
        bench::Report((std::string(f.what) + " numpy").c_str(), mb, Numpy(s, f.numpy, peer));
        bench::Report((std::string(f.what) + " plain rule").c_str(), mb,
                      bench::InChild([&] { return PlainMrz(s, f.kernel, plain); }));
        // The comparison needs ours and numpy's files, so it runs before the outputs are removed.
        const long differ = NumpyDifferences(s, f.kernel.window, ours, peer);
        // The plain rule's output is compared whole, header and unfiltered edges included.
        std::printf("  outputs: %s the plain rule's; %s\n",
                    ReadAll(ours) == ReadAll(plain) ? "byte-identical to" : "DIFFERENT from",
                    differ < 0 ? "numpy's could not be compared"
                               : (differ == 0 ? std::string("every interior sample equal to numpy's")
                                              : std::to_string(differ) + " interior samples differ from numpy's")
                                     .c_str());
        // The four outputs are removed before the next filter reuses their names.
        for (const std::string& f : {ours, plain, peer, out + ".tif"}) std::filesystem::remove(f);
    }
}

void LargeAgainstGdal(const Scene& s, const std::string& out, const std::string& vrt) {
    const double mb = s.Megabytes();
    const auto info = Record(s);
    std::printf("%d x %d x %d, 8 bits (%.0f MB)\n", s.cols, s.rows, kBands, mb);
    // Each name goes to ChooseKernel with the default 3 x 3 size.
    for (const char* name : {"Guassian", "Median"}) {
        const auto k = Kernel(name);
        bench::Report((std::string(name) + " .mrz").c_str(), mb, bench::InChild([&] {
            return filefilter::FilterMrzFile(s.mrz, out + ".mrz", *info, k, nullptr) == 1;
        }));
        bench::Report((std::string(name) + " GeoTIFF").c_str(), mb, bench::InChild([&] {
            return filefilter::FilterGeoTiffFile(s.tif, out + ".tif", k, nullptr) == 1;
        }));
    }
    // Set in this process before the commands start, so gdal_translate and gdal_calc.py inherit
    // one thread.
    setenv("GDAL_NUM_THREADS", "1", 1);
    bench::Report("gdal_translate KernelFilteredSource", mb,
                  bench::Command({"gdal_translate", "-q", vrt, out + "_gdal.tif"}));
    bench::Report("gdal_translate copy", mb, bench::Command({"gdal_translate", "-q", s.tif, out + "_copy.tif"}));
    // The label names bands 2 and 3, the same bands gdal_calc.py reads below as A and B.
    bench::Report("NDVI bands 2, 3 .mrz", mb, bench::InChild([&] {
        return bandmath::WriteBandArithmetic(s.mrz, out + "_ndvi.mrz", *info, 1, 2, bandmath::Operation::Ndvi,
                                             nullptr) == 1;
    }));
    // The float32 casts keep A - B and A + B from wrapping in bytes; adding (A + B == 0) to the
    // divisor keeps it from being zero, because where evaluates both branches: for A = B = 0 it
    // divides by 1 and where then gives 0.
    bench::Report("gdal_calc.py NDVI", mb,
                  bench::Command({"gdal_calc.py", "--quiet", "--overwrite", "-A", s.tif, "--A_band=2", "-B", s.tif,
                                  "--B_band=3", "--type=Float32",
                                  "--calc=where(A.astype(float32)+B==0,0,(A.astype(float32)-B)/(A.astype(float32)+B+(A.astype(float32)+B==0)))",
                                  "--outfile=" + out + "_calc.tif"}));
    // A plain copy of the same ".mrz", to set beside the times above.
    bench::Report("cp", mb, bench::Command({"cp", s.mrz, out + "_cp.mrz"}));
    for (const char* suffix : {".mrz", ".tif", "_gdal.tif", "_copy.tif", "_ndvi.mrz", "_calc.tif", "_cp.mrz"})
        std::filesystem::remove(out + suffix);
}

}  // namespace

int main(int argc, char** argv) {
    // Each step runs in a forked child: nothing may wait in the buffer to be printed twice.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string folder = "/tmp";
    bool keep = false;
    // Every argument other than "--keep" is taken as the folder, so the last one wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        else folder = argv[i];
    }
    const Scene square{7000, 7000, folder + "/bench_filter7000.mrz", folder + "/bench_filter7000.tif"};
    const Scene large{14000, 12000, folder + "/bench_filter.mrz", folder + "/bench_filter.tif"};
    const std::string out = folder + "/bench_filter_out", vrt = folder + "/bench_filter.vrt";
    // An existing file is reused rather than written again, so scenes kept with --keep spare the
    // next run their generation.
    for (const Scene* s : {&square, &large})
        if ((!std::filesystem::exists(s->mrz) && !WriteMrz(*s)) || (!std::filesystem::exists(s->tif) && !WriteTiff(*s))) {
            std::fprintf(stderr, "cannot write the scenes in %s\n", folder.c_str());
            return 1;
        }
    // The VRT names the large GeoTIFF by the path given (relativeToVRT="0"), so it must be written
    // before LargeAgainstGdal and removed only after it.
    if (!WriteKernelVrt(vrt, large)) return 1;
    SlidingAgainstPeers(square, out);
    LargeAgainstGdal(large, out, vrt);
    std::filesystem::remove(vrt);
    // With --keep both scenes of both sizes stay in the folder for later runs.
    if (!keep)
        for (const Scene* s : {&square, &large}) {
            std::filesystem::remove(s->mrz);
            std::filesystem::remove(s->tif);
        }
    return 0;
}
