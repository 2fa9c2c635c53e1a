/*
 * Turns a four-band, 8-bit, strip-organised GeoTIFF into a three-band RGB GeoTIFF, computing each
 * output pixel on its own from that pixel's samples. ProcessNaturalColour opens the source, and
 * NaturalLayout refuses any unsuitable layout with a message. The output is opened beside the
 * destination with the source's tags, retagged as RGB, and filled by ConvertRows, which drives
 * CopyRows from PaletteTiff and calls NaturalColorPixel on every column. Only after the walk and
 * the close succeed does Commit move the finished file onto the destination, so a failed run
 * leaves an existing destination untouched.
 */
#include "NaturalColour.h"

#include "platform/core/Messages.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffReadFailure.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/TiffWriting.h"
#include "skyloom/enhance/PaletteTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <vector>

namespace colour {

namespace {

const char* const kMsgWriteFailed = "Unable to Write to Disk";
const char* const kMsgNoOutput = "Error in creating outputfile : 1014";
const char* const kMsgReadError = "Error : Corrupt File / Memory Allocation";

// Truncates, then clamps. For example, -26.25 becomes -26 and then 0, and 300.7 becomes 300 and
// then 255.
std::uint8_t Level(double v) { return static_cast<std::uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0)); }

// The input's layout, or nothing after the message that refuses it.
std::optional<raster::TiffLayout> NaturalLayout(TIFF* tif, const std::string& path) {
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif);
    // The pixel arithmetic reads the samples in the order green, red, near infrared, short-wave
    // infrared, so any other band count is refused.
    if (layout.bands != 4) {
        platform::AfxMessageBox(kMsgFourBands);
        return std::nullopt;
    }
    // NaturalColorPixel reads one byte per sample from interleaved pixels, so only contiguous
    // 8-bit unsigned samples pass.
    if (layout.planar != PLANARCONFIG_CONTIG || layout.format != SAMPLEFORMAT_UINT || layout.bits != 8 ||
        !layout.UnitsFit(tif)) {
        platform::AfxMessageBox(kMsgBipChar);
        return std::nullopt;
    }
    if (layout.tiled) {
        platform::AfxMessageBox(kMsgTiles, platform::MB_OK,
                                path + ": its pixels are stored in tiles; Natural Color Processing reads images "
                                       "stored in strips");
        return std::nullopt;
    }
    // Sizes its file cannot back are refused before a row is allocated for them.
    if (const std::string why = raster::WalkRefusal(tif, layout); !why.empty()) {
        platform::AfxMessageBox(kMsgReadError, platform::MB_OK, path + ": " + why);
        return std::nullopt;
    }
    return layout;
}

Outcome ConvertRows(TIFF* in, const raster::TiffLayout& layout, TIFF* out, platform::IProgress* progress) {
    // One output row of three bytes a column is reused for every row. Each column overwrites its
    // own three bytes, so nothing from the previous row remains.
    std::vector<std::uint8_t> line(std::size_t(layout.cols) * 3);
    raster::CTiffRowWriter writer(out, 3);
    // The plane is ignored because the layout was checked to be contiguous. A false return from
    // the writer stops the walk and turns into Outcome::WriteFailed.
    return CopyRows(in, layout, progress, [&](int, std::uint32_t row, const std::uint8_t* samples) {
        for (std::uint32_t c = 0; c < layout.cols; ++c) NaturalColorPixel(samples, line.data(), int(c), 4);
        return writer.Write(row, line.data());
    });
}

}  // namespace

void NaturalColorPixel(const std::uint8_t* input, std::uint8_t* output, int column, int samples) {
    // The offsets are computed in size_t, so a wide row cannot overflow int arithmetic.
    const std::uint8_t* p = input + std::size_t(column) * std::size_t(samples);
    std::uint8_t* o = output + std::size_t(column) * 3;
    // Example: G=100, R=80, N=100, S=50 gives ratio 0.8, which takes the first branch. The output
    // is red 60, green 150 and blue 112.5 - 18.75 = 93.75, stored as 93.
    const double G = p[0], R = p[1], N = p[2], S = p[3];
    // A zero near-infrared sample would make the ratio a division by zero, so the pixel is written
    // black.
    if (N == 0) {
        o[0] = o[1] = o[2] = 0;
        return;
    }
    const double ratio = R / N;
    double red, green, blue;
    if (ratio < 0.96) {
        red = 0.75 * R;
        green = 1.5 * G;
        blue = 1.125 * G - 0.1875 * N;
    } else if (ratio < 1.45) {
        // t runs from 0 at ratio 0.96 to 1 at ratio 1.45 and weights the two sets of terms in each
        // channel. For example, ratio 1.205 gives t = 0.5.
        const double t = (ratio - 0.96) / (1.45 - 0.96);
        red = 0.75 * (t * R + 0.75 * (1 - t) * R);
        green = 0.75 * (2 * t * G + (1 - t) * G);
        blue = 0.75 * (1.5 * t * G - 0.25 * N + 2 * (1 - t) * G - 0.35 * R - S);
    } else if (ratio < 1.8) {
        red = 0.5625 * R;
        green = 0.75 * G;
        blue = 0.75 * (2 * G - 0.35 * R - S);
    } else {
        red = 0.75 * R;
        green = 0.75 * G;
        blue = 0.75 * (2 * G - R);
    }
    o[0] = Level(red);
    o[1] = Level(green);
    o[2] = Level(blue);
}

bool ProcessNaturalColour(const std::string& input, const std::string& output, platform::IProgress* progress) {
    CTiffStructure source;
    if (!source.OpenForRead(input)) return false;
    const auto layout = NaturalLayout(source.m_tif.get(), input);
    if (!layout) return false;
    // The output is written at target.WritePath(), not at `output` itself. That is what lets
    // `output` be the input file.
    raster::CSafeOutput target(output);
    if (!target.IsOpen()) {
        platform::AfxMessageBox(kMsgNoOutput, platform::MB_ICONEXCLAMATION, raster::WriteFailureDetail(output, target.Error()));
        return false;
    }
    CTiffStructure result;
    if (!result.OpenForWrite(target.WritePath(), source, 3)) return false;
    TIFF* tif = result.m_tif.get();
    // Red, green and blue: a colour image with no extra samples.
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 0, nullptr);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    Outcome outcome;
    // errno is cleared and the TIFF error count recorded here, so that errno after the walk
    // belongs to this write and the read-failure detail can count only the errors raised during
    // the walk.
    errno = 0;
    const unsigned errors = raster::TiffErrorCount();
    try {
        outcome = ConvertRows(source.m_tif.get(), *layout, tif, progress);
    } catch (const std::exception&) {
        outcome = Outcome::WriteFailed;
    }
    int error = errno;  // the reason of a failed write, before anything else sets it
    errno = 0;
    // The close can fail too. When the walk did not fail, the errno left by the close becomes the
    // reason that is reported.
    const bool closed = result.Close();
    if (outcome != Outcome::WriteFailed) error = errno;
    // A read failure is reported against the input and takes precedence over a failed close.
    if (outcome == Outcome::ReadFailed) {
        platform::AfxMessageBox(kMsgReadError, platform::MB_OK,
                                raster::RowsFailureDetail(input, source.m_tif.get(), *layout, errors));
        return false;
    }
    if (outcome == Outcome::WriteFailed || !closed) {
        platform::AfxMessageBox(kMsgWriteFailed, platform::MB_OK,
                                raster::WriteFailureDetail(output, error, raster::TiffErrorCount()));
        return false;
    }
    // Commit is the step that moves the complete file onto the destination. Until it runs, the
    // destination keeps its previous contents.
    if (!target.Commit()) {
        platform::AfxMessageBox(kMsgNoOutput, platform::MB_ICONEXCLAMATION, raster::WriteFailureDetail(output, target.Error()));
        return false;
    }
    return true;
}

}  // namespace colour
