/*
 * Works out what kind of image a path names and reads its layout into an InputHeader. Product
 * files are read from their imagery descriptor. TIFFs are read from their tags, and their strip or
 * tile reader is tried up front. ReadInputHeader picks the reader by KindOfInput and turns each
 * failure into a status and a reason in words. ReadReferenceGeoreference separately pulls the
 * reference's tie point, pixel scale and model type from the GeoTIFF tags.
 */
#include "tools/alignor/core/InputImage.h"

#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"
#include "tools/alignor/core/TextNumbers.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

namespace alignor {

InputKind KindOfInput(const std::string& path) {
    // Case matters: "scene.T-3" is a product and "scene.tif" a TIFF, while "scene.TIF" and
    // "scene.tiff" are neither.
    if (path.size() < 3) return InputKind::Other;
    const std::string last = path.substr(path.size() - 3);
    if (last == "T-3" || last == "t-3") return InputKind::Product;
    if (last == "tif") return InputKind::Tiff;
    return InputKind::Other;
}

namespace {

InputHeader ProductHeader(const std::string& path) {
    InputHeader h;
    // The status is Ok even when the file cannot be read; the zero layout is refused later, when
    // the source is opened.
    h.status = HeaderStatus::Ok;
    h.image.path = path;
    h.image.kind = InputKind::Product;
    h.image.bits = 8;
    auto bytes = raster::IsRegularFile(path) ? products::ReadFileBytes(path, 0, products::kDescriptorLength) : std::nullopt;
    if (!bytes) return h;
    // Pads a short read with blanks to the full descriptor length so that the parser can read
    // every field of a truncated file.
    bytes->resize(products::kDescriptorLength, ' ');
    const products::ImageryDescriptor d = products::ParseImageryDescriptor(*bytes, 0);
    h.image.recordLength = d.recordLength;
    h.image.bands = d.bands;
    h.image.rows = d.lines;
    h.image.cols = d.pixels;
    h.image.interleave = d.interleave;
    h.image.prefix = d.prefix;
    return h;
}

InputHeader TiffHeader(const std::string& path) {
    InputHeader h;
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) {
        h.status = HeaderStatus::CannotOpen;
        return h;
    }
    const raster::TiffLayout l = raster::TiffLayout::Read(tif.get());
    // Samples of a kind it does not read are told at Perform, whose engine decides.
    if (l.kind) {
        const raster::CTiffSegmentReader reader(tif.get(), l);
        if (!reader.Usable()) {
            h.status = HeaderStatus::Unreadable;
            h.reason = path + ": " + reader.Problem();
            return h;
        }
    }
    h.status = HeaderStatus::Ok;
    h.image.path = path;
    h.image.kind = InputKind::Tiff;
    // Sizes beyond INT32_MAX are clamped to fit an int; OpenTiffSource refuses such files.
    h.image.rows = int(std::min<std::uint32_t>(l.rows, INT32_MAX));
    h.image.cols = int(std::min<std::uint32_t>(l.cols, INT32_MAX));
    h.image.bands = l.bands;
    h.image.bits = l.bits;
    h.image.sampleFormat = l.format;
    h.image.planar = l.planar;
    // A TIFF row has no prefix, so the record is exactly the row's columns, the same values
    // OpenTiffSource sets.
    h.image.recordLength = h.image.cols;
    h.image.prefix = 0;
    return h;
}

}  // namespace

InputHeader ReadInputHeader(const std::string& path) {
    // Keeps its default status, OtherKind, for names that neither case matches.
    InputHeader h;
    switch (KindOfInput(path)) {
    case InputKind::Product: return ProductHeader(path);
    case InputKind::Tiff:
        // What is not a regular file reads as a missing one.
        if (raster::IsRegularFile(path)) h = TiffHeader(path);
        else h.status = HeaderStatus::CannotOpen;
        // The reason covers both a path that is not a regular file and a failed open; an
        // Unreadable status keeps the reason TiffHeader gave.
        if (h.status == HeaderStatus::CannotOpen) h.reason = TiffOpenProblem(path);
        return h;
    default:
        h.reason = "Alignor registers product imagery (a name ending in T-3 or t-3) and TIFF files (a name ending "
                   "in tif); " + (path.empty() ? std::string("the GCP table names no input image")
                                               : "the GCP table names " + path);
        return h;
    }
}

std::string TiffOpenProblem(const std::string& path) {
    if (std::string problem = raster::FileProblem(path); !problem.empty()) return path + ": " + problem;
    // Takes libtiff's error count before the open so that the detail reports only what this open
    // produced; a file that opens now gives no problem.
    const unsigned errors = raster::TiffErrorCount();
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (tif) return {};
    return raster::TiffOpenFailureDetail(path, errors);
}

std::optional<ReferenceGeo> ReadReferenceGeoreference(const std::string& path) {
    if (!raster::IsRegularFile(path)) return std::nullopt;
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) return std::nullopt;
    ReferenceGeo g;
    std::uint16_t count = 0;
    double* values = nullptr;
    // GeoTIFF tie points come in sixes (raster I, J, K, then model X, Y, Z), so values 3 and 4 are
    // the model point of the first. Missing or short tags leave the defaults of 0 and 1.
    if (TIFFGetField(tif.get(), TIFFTAG_GEOTIEPOINTS, &count, &values) && values && count >= 6) {
        g.x0 = values[3];
        g.y0 = values[4];
    }
    if (TIFFGetField(tif.get(), TIFFTAG_GEOPIXELSCALE, &count, &values) && values && count >= 2) {
        g.sx = values[0];
        g.sy = values[1];
    }
    raster::GtifPtr gtif = raster::NewGtif(tif.get());
    unsigned short type = 0;
    // The model type stays 0 when the key is absent, which HasModelType treats as none.
    if (gtif && GTIFKeyGet(gtif.get(), GTModelTypeGeoKey, &type, 0, 1) == 1) g.modelType = type;
    return g;
}

}  // namespace alignor
