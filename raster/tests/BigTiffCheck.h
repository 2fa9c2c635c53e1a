#pragma once
// Holds a writer to the suite's one rule for classic TIFF or BigTIFF
// (raster::TiffWriteMode) without writing 4 GB: run with the classic limit at its
// output's own sample bytes, the output stays the same classic file; one byte below
// them, it becomes a BigTIFF of the same samples that GDAL reads quietly. So the size
// that decides is the output's, and the decision reaches the file the writer opens.
#include "raster/core/TiffWriting.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/Programs.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace fixture {

// The bytes of samples a file holds as libtiff counts them, 0 when it cannot be read.
inline std::uint64_t SampleBytesOf(const std::string& path) {
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return 0;
    std::uint32_t rows = 0;
    std::uint16_t samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const std::uint64_t bytes = std::uint64_t(TIFFScanlineSize64(tif)) * rows * planes;
    XTIFFClose(tif);
    return bytes;
}

namespace detail {

struct WrittenTiff {
    int version = 0;
    std::string bytes;
    std::optional<Image> image;
};

inline bool SameSamples(const Image& a, const Image& b) {
    if (a.cols != b.cols || a.rows != b.rows || a.bands != b.bands || a.bits != b.bits || a.format != b.format)
        return false;
    for (std::size_t k = 0; k < a.samples.size(); ++k)  // bit for bit: NaN is NaN
        if (std::memcmp(a.samples[k].data(), b.samples[k].data(), a.samples[k].size() * sizeof(double)) != 0)
            return false;
    return true;
}

}  // namespace detail

// What is wrong with the output `write` makes at `out` (true when the writer says it
// succeeded) under the rule; empty when nothing is.
inline std::string BigTiffProblem(const std::string& out, const std::function<bool()>& write) {
    auto run = [&](std::optional<std::uint64_t> limit) -> std::optional<detail::WrittenTiff> {
        std::remove(out.c_str());
        std::optional<raster::ScopedClassicTiffLimit> set;
        if (limit) set.emplace(*limit);
        if (!write()) return std::nullopt;
        std::ifstream in(out, std::ios::binary);
        return detail::WrittenTiff{TiffVersion(out), std::string(std::istreambuf_iterator<char>(in), {}), readImage(out)};
    };
    const auto plain = run(std::nullopt);
    if (!plain || !plain->image) return "the writer failed";
    if (plain->version != 42) return "a small output is no classic TIFF: version " + std::to_string(plain->version);
    const std::uint64_t bytes = SampleBytesOf(out);
    if (bytes == 0) return "the output holds no samples";
    const auto at = run(bytes);
    if (!at) return "the writer failed with the limit at its " + std::to_string(bytes) + " bytes";
    if (at->bytes != plain->bytes) return "with the limit at its " + std::to_string(bytes) + " bytes the output changed";
    const auto past = run(bytes - 1);
    if (!past || !past->image) return "the writer failed with the limit under its " + std::to_string(bytes) + " bytes";
    if (past->version != 43) return "past the limit the output is no BigTIFF: version " + std::to_string(past->version);
    if (!detail::SameSamples(*past->image, *plain->image)) return "the BigTIFF holds other samples";
    if (std::string said = GdalComplaints(out); !said.empty()) return "GDAL complains of the BigTIFF: " + said;
    return {};
}

}  // namespace fixture
