// links: skyloom_enhance_core raster_core
//
// Filters of whole files and band arithmetic on generated 8-bit scenes of about 504 MB
// (".mrz" band-interleaved by line and a pixel-interleaved GeoTIFF, 3 bands), each in a
// child process with its time and peak memory, beside GDAL on the same files:
// gdal_translate of a VRT KernelFilteredSource (one thread), a plain gdal_translate
// copy, gdal_calc.py for the band arithmetic, and cp of the file.
//
//   bench_file_filter [folder] [--keep]     (default /tmp)
#include "bench/BenchRun.h"
#include "raster/core/ImageInfo.h"
#include "skyloom/enhance/BandArithmetic.h"
#include "skyloom/enhance/FileFilter.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 12000, kCols = 14000, kBands = 3;

std::uint8_t Value(int b, int r, int c) { return std::uint8_t((r * 7 + c * 3 + b * 85 + (r * c) % 13) & 0xFF); }

std::unique_ptr<CImageInfo> Record() {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = kRows;
    info->m_cols = kCols;
    info->m_bands = kBands;
    return info;
}

bool WriteMrz(const std::string& path) {
    MrzHeaderBytes header;
    FormatMrzHeader(*Record(), header);
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), fp) == header.size();
    std::vector<std::uint8_t> row(std::size_t(kCols) * kBands);
    for (int r = 0; r < kRows && ok; ++r) {
        for (int b = 0; b < kBands; ++b)
            for (int c = 0; c < kCols; ++c) row[std::size_t(b) * kCols + c] = Value(b, r, c);
        ok = std::fwrite(row.data(), 1, row.size(), fp) == row.size();
    }
    return std::fclose(fp) == 0 && ok;
}

bool WriteTiff(const std::string& path) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kCols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kRows);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kBands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    const double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    std::vector<std::uint8_t> row(std::size_t(kCols) * kBands);
    bool ok = true;
    for (int r = 0; r < kRows && ok; ++r) {
        for (int c = 0; c < kCols; ++c)
            for (int b = 0; b < kBands; ++b) row[std::size_t(c) * kBands + b] = Value(b, r, c);
        ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0) >= 0;
    }
    XTIFFClose(tif);
    return ok;
}

filefilter::FileKernel Kernel(const char* name) {
    filefilter::KernelSettings s;
    s.name = name;
    s.dimension = 3;
    s.engineDivisor = 9;
    return filefilter::ChooseKernel(s).kernel;
}

bool WriteKernelVrt(const std::string& vrt, const std::string& source) {
    std::ofstream out(vrt);
    out << "<VRTDataset rasterXSize=\"" << kCols << "\" rasterYSize=\"" << kRows << "\">\n";
    for (int b = 1; b <= kBands; ++b)
        out << " <VRTRasterBand dataType=\"Byte\" band=\"" << b << "\"><KernelFilteredSource>\n"
            << "  <SourceFilename relativeToVRT=\"0\">" << source << "</SourceFilename><SourceBand>" << b
            << "</SourceBand>\n  <Kernel normalized=\"1\"><Size>5</Size><Coefs>0 0 1 0 0 0 1 2 1 0 1 2 4 2 1 0 1 2 "
               "1 0 0 0 1 0 0</Coefs></Kernel>\n </KernelFilteredSource></VRTRasterBand>\n";
    out << "</VRTDataset>\n";
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    // Each step runs in a forked child: nothing may wait in the buffer to be printed twice.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string folder = "/tmp";
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        else folder = argv[i];
    }
    const std::string mrz = folder + "/bench_filter.mrz", tif = folder + "/bench_filter.tif";
    const std::string out = folder + "/bench_filter_out", vrt = folder + "/bench_filter.vrt";
    if ((!std::filesystem::exists(mrz) && !WriteMrz(mrz)) || (!std::filesystem::exists(tif) && !WriteTiff(tif)) ||
        !WriteKernelVrt(vrt, tif)) {
        std::fprintf(stderr, "cannot write the scenes in %s\n", folder.c_str());
        return 1;
    }
    const double mb = double(std::filesystem::file_size(mrz)) / 1e6;
    const auto info = Record();
    std::printf("%d x %d x %d, 8 bits (%.0f MB)\n", kCols, kRows, kBands, mb);
    for (const char* name : {"Guassian", "Median"}) {
        const auto k = Kernel(name);
        bench::Report((std::string(name) + " .mrz").c_str(), mb, bench::InChild([&] {
            return filefilter::FilterMrzFile(mrz, out + ".mrz", *info, k, nullptr) == 1;
        }));
        bench::Report((std::string(name) + " GeoTIFF").c_str(), mb, bench::InChild([&] {
            return filefilter::FilterGeoTiffFile(tif, out + ".tif", k, nullptr) == 1;
        }));
    }
    setenv("GDAL_NUM_THREADS", "1", 1);
    bench::Report("gdal_translate KernelFilteredSource", mb,
                  bench::Command({"gdal_translate", "-q", vrt, out + "_gdal.tif"}));
    bench::Report("gdal_translate copy", mb, bench::Command({"gdal_translate", "-q", tif, out + "_copy.tif"}));
    bench::Report("NDVI bands 2, 3 .mrz", mb, bench::InChild([&] {
        return bandmath::WriteBandArithmetic(mrz, out + "_ndvi.mrz", *info, 1, 2, bandmath::Operation::Ndvi,
                                             nullptr) == 1;
    }));
    bench::Report("gdal_calc.py NDVI", mb,
                  bench::Command({"gdal_calc.py", "--quiet", "--overwrite", "-A", tif, "--A_band=2", "-B", tif,
                                  "--B_band=3", "--type=Float32",
                                  "--calc=where(A.astype(float32)+B==0,0,(A.astype(float32)-B)/(A.astype(float32)+B+(A.astype(float32)+B==0)))",
                                  "--outfile=" + out + "_calc.tif"}));
    bench::Report("cp", mb, bench::Command({"cp", mrz, out + "_cp.mrz"}));
    for (const char* suffix : {".mrz", ".tif", "_gdal.tif", "_copy.tif", "_ndvi.mrz", "_calc.tif", "_cp.mrz"})
        std::filesystem::remove(out + suffix);
    std::filesystem::remove(vrt);
    if (!keep) {
        std::filesystem::remove(mrz);
        std::filesystem::remove(tif);
    }
    return 0;
}
