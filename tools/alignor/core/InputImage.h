#pragma once
// What Alignor knows of the image to register and of the reference image: the
// input's layout, from a product imagery descriptor or the TIFF tags, and the
// reference's tie point, pixel scale and model type.
#include <cstdint>
#include <optional>
#include <string>

namespace alignor {

enum class InputKind { Other, Product, Tiff };

// By the path's last three characters: "T-3" or "t-3" a product imagery file, "tif" a
// TIFF; anything else (also "TIF") is not read.
InputKind KindOfInput(const std::string& path);

struct InputImage {
    std::string path;
    InputKind kind = InputKind::Other;
    int rows = 0, cols = 0, bands = 0;
    int bits = 8;
    int sampleFormat = 1;   // TIFF SampleFormat (1 unsigned, 3 real ...); products 1
    int planar = 1;         // TIFF PlanarConfiguration
    int recordLength = 0;   // samples of one record (product) or of one row (TIFF)
    int prefix = 0;         // samples before the pixels of a record
    std::string interleave; // product: "BSQ" band-sequential, anything else by line
};

// Unreadable: a TIFF whose strips or tiles the registration could not read (the
// blocks it would hold at once are more than the memory budget, the file cannot back
// what its tags claim...), told when the table is picked rather than at Perform.
enum class HeaderStatus { Ok, CannotOpen, OtherKind, Unreadable };

struct InputHeader {
    HeaderStatus status = HeaderStatus::OtherKind;
    InputImage image;
    std::string reason;  // why not, in words, when the status is not Ok
};

// The product's 540-byte descriptor (record length, bands, lines, pixels, interleave,
// prefix; 8 bits) or the TIFF's tags, with its strips or tiles checked as the
// registration's reader checks them. A product file that cannot be read gives its
// descriptor as zeros: the registration refuses it later with its own message.
InputHeader ReadInputHeader(const std::string& path);

struct ReferenceGeo {
    double x0 = 0.0, y0 = 0.0;  // model point of the first tie point
    double sx = 1.0, sy = 1.0;  // pixel scale
    int modelType = 0;          // GTModelTypeGeoKey, 0 when missing

    bool TiePointSet() const { return x0 != 0.0 || y0 != 0.0; }
    bool HasModelType() const { return modelType >= 1 && modelType <= 3; }
    // Its pixel columns are converted to map units.
    bool MapOriented() const { return HasModelType() || TiePointSet(); }
};

// Nothing when the file cannot be opened as a TIFF.
std::optional<ReferenceGeo> ReadReferenceGeoreference(const std::string& path);

// Why a TIFF cannot be opened, in words: what is wrong with the file, or what libtiff
// said of it.
std::string TiffOpenProblem(const std::string& path);

}  // namespace alignor
