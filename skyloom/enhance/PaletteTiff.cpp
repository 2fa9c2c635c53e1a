/*
 * Writes colour tables into GeoTIFF colour maps and reads them back. LayoutOf and MapFor check a
 * source and build the map, MapOf for samples of up to 8 bits and ClassMapOf through value classes
 * for wider ones. WriteReplacing opens the output beside the destination, copies the no-data
 * value, runs a fill callback, reports every failure with its own message, and commits only a
 * complete file. Each fill streams rows through CopyRows, which NaturalColour also uses.
 * ReadColourMap goes the other way, turning a file's map back into table levels.
 */
#include "PaletteTiff.h"

#include "platform/core/Messages.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffReadFailure.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/TiffWriting.h"
#include "raster/core/RunHelpers.h"

#include <tiffio.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace colour {

namespace {

const char* const kMsgReadError = "Error : Corrupt File / Memory Allocation";
const char* const kMsgWriteColormap = "Unable to Write to Disk :Colormap";
const char* const kMsgWriteTiles = "Unable to Write to Disk";
const char* const kMsgNoOutput = "Error in creating outputfile : 1014";
const char* const kMsgNotSupported = "Not Supported";
const char* const kMsgNoBand = "The band shown is not in the file";

// TIFF readers take a colour map's levels on 0..65535.
std::uint16_t Scaled(int entry) { return static_cast<std::uint16_t>(ShownLevel(entry) * 257); }

// The source's samples, or nothing after a message when the walk cannot take them.
std::optional<raster::TiffLayout> LayoutOf(TIFF* tif, const std::string& path) {
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif);
    // When WalkRefusal gives no reason, a generic sentence takes its place in the message.
    if (!layout.kind || !layout.UnitsFit(tif) || !layout.BackedBy(tif)) {
        const std::string why = raster::WalkRefusal(tif, layout);
        platform::AfxMessageBox(kMsgNotSupported, platform::MB_OK,
                                path + ": " + (why.empty() ? "its strips or tiles cannot be read" : why));
        return std::nullopt;
    }
    return layout;
}

// The map of a band, or nothing after a message: a palette indexes integers of up to
// 16 bits, and beyond 8 bits only the value classes can fill its entries.
std::optional<ColourMap> MapFor(const raster::TiffLayout& layout, const ColourTable& table,
                                const std::optional<ValueClasses>& classes) {
    // Example: 12-bit samples need the value classes and get a 4096-entry map, while 32-bit or
    // floating-point samples are refused outright.
    if (layout.format == SAMPLEFORMAT_IEEEFP || layout.bits > 16 || (layout.bits > 8 && !classes)) {
        platform::AfxMessageBox(kMsgNoPalette);
        return std::nullopt;
    }
    // Samples of 8 bits or fewer take the table's kEntries levels directly.
    if (layout.bits <= 8) return MapOf(table);
    return ClassMapOf(table, layout.bits, layout.format == SAMPLEFORMAT_INT, *classes);
}

void SetColourMap(TIFF* tif, const ColourMap& map) {
    auto& m = const_cast<ColourMap&>(map);
    // libtiff reads 2^BitsPerSample entries from each of these pointers, so the map built for the
    // layout's bits has to be set here. The const_cast only supplies the non-const pointers that
    // the variadic call takes.
    TIFFSetField(tif, TIFFTAG_COLORMAP, m.channel[0].data(), m.channel[1].data(), m.channel[2].data());
}

// Writes the output, of `samples` samples a pixel (0: the source's), through `fill`,
// then closes and moves it onto the destination. The messages of every failure are
// shown here.
using Fill = std::function<Outcome(CTiffStructure& source, CTiffStructure& output)>;
// Returns 1 once the destination holds the complete output and -1 after any failure. Passing 0 for
// `samples` keeps the source's count.
int WriteReplacing(CTiffStructure& source, const std::string& destination, std::uint16_t samples,
                   const char* writeMessage, const Fill& fill) {
    raster::CSafeOutput target(destination);
    if (!target.IsOpen()) {
        platform::AfxMessageBox(kMsgNoOutput, platform::MB_ICONEXCLAMATION,
                                raster::WriteFailureDetail(destination, target.Error()));
        return -1;
    }
    CTiffStructure output;
    if (!output.OpenForWrite(target.WritePath(), source, samples)) return -1;
    // The samples are the source's own, so its no-data value still holds.
    raster::CopyNoData(source.m_tif.get(), output.m_tif.get());
    Outcome outcome;
    // errno is cleared and the error count recorded so the failure details describe only this
    // write.
    errno = 0;
    const unsigned errors = raster::TiffErrorCount();
    try {
        outcome = fill(source, output);
    } catch (const std::exception&) {
        outcome = Outcome::WriteFailed;
    }
    // The errno from a failed fill is kept; otherwise the close's errno is used. This is the same
    // order as in NaturalColour.
    int error = errno;  // the reason of a failed write, before anything else sets it
    errno = 0;
    const bool closed = output.Close();
    if (outcome != Outcome::WriteFailed) error = errno;
    if (outcome == Outcome::ReadFailed) {
        platform::AfxMessageBox(kMsgReadError, platform::MB_OK,
                                raster::RowsFailureDetail(source.m_path, source.m_tif.get(),
                                                          raster::TiffLayout::Read(source.m_tif.get()), errors));
        return -1;
    }
    if (outcome == Outcome::WriteFailed || !closed) {
        platform::AfxMessageBox(writeMessage, platform::MB_OK,
                                raster::WriteFailureDetail(destination, error, raster::TiffErrorCount()));
        return -1;
    }
    if (!target.Commit()) {
        platform::AfxMessageBox(kMsgNoOutput, platform::MB_ICONEXCLAMATION,
                                raster::WriteFailureDetail(destination, target.Error()));
        return -1;
    }
    return 1;
}

}  // namespace

Outcome CopyRows(TIFF* in, const raster::TiffLayout& layout, platform::IProgress* progress,
                 const std::function<bool(int plane, std::uint32_t row, const std::uint8_t* samples)>& write) {
    // The total counts rows per plane. For example, 1000 rows in 3 separate planes make 3000
    // steps.
    raster::detail::ProgressRun run(progress, "Saving to tif format ....",
                                    std::int64_t(layout.rows) * layout.Planes());
    platform::WaitCursor wait;
    // VisitTiffRows reports a stop caused by the writer and a read failure the same way, so this
    // flag tells them apart.
    bool writeFailed = false;
    const raster::RowsResult walked = raster::VisitTiffRows(
        in, layout, [](std::uint32_t) { return true; },
        [&](int plane, std::uint32_t row, const std::uint8_t* samples) {
            if (!write(plane, row, samples)) {
                writeFailed = true;
                return false;
            }
            run.Step();
            return true;
        },
        true);
    if (writeFailed) return Outcome::WriteFailed;
    // Any result other than Done, once a write failure is ruled out, counts as a read failure.
    return walked == raster::RowsResult::Done ? Outcome::Done : Outcome::ReadFailed;
}

ColourMap MapOf(const ColourTable& table) {
    ColourMap map;
    for (std::size_t c = 0; c < 3; ++c) {
        map.channel[c].resize(kEntries);
        for (std::size_t i = 0; i < kEntries; ++i) map.channel[c][i] = Scaled(table.level[c][i]);
    }
    return map;
}

ColourMap ClassMapOf(const ColourTable& table, int bits, bool isSigned, const ValueClasses& classes) {
    // An n-bit sample has 2^n possible values. For example, 16 bits gives 65536 entries.
    const std::size_t entries = std::size_t(1) << bits;
    ColourMap map;
    for (auto& channel : map.channel) channel.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        // A signed sample indexes the map by its bit pattern.
        const double value = isSigned && i >= entries / 2 ? double(i) - double(entries) : double(i);
        const auto k = std::size_t(ClassOfValue(value, classes.min, classes.max));
        for (std::size_t c = 0; c < 3; ++c) map.channel[c][i] = Scaled(table.level[c][k]);
    }
    return map;
}

bool ReadColourMap(const std::string& path, ColourTable& table) {
    CTiffStructure file;
    if (!file.OpenForRead(path)) return false;
    const auto& map = file.m_colorMap;
    // All three channels must hold the same, non-zero number of entries.
    if (map[0].empty() || map[1].size() != map[0].size() || map[2].size() != map[0].size()) {
        platform::AfxMessageBox("Unable to get ColorMap");
        return false;
    }
    bool scaled = false;
    for (const auto& channel : map)
        for (std::uint16_t v : channel) scaled = scaled || v > 255;
    const std::size_t entries = std::min<std::size_t>(map[0].size(), kEntries);
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < entries; ++i) table.level[c][i] = scaled ? map[c][i] >> 8 : map[c][i];
    return true;
}

int WritePaletteImage(const std::string& path, const ColourTable& table, platform::IProgress* progress) {
    CTiffStructure source;
    if (!source.OpenForRead(path)) return -1;
    // A tiled source is refused before any output file is opened.
    if (source.m_tiled) {
        platform::AfxMessageBox(kMsgTiles);
        return -1;
    }
    const auto layout = LayoutOf(source.m_tif.get(), path);
    if (!layout) return -1;
    // No value classes are passed, so only samples of up to 8 bits get a map here.
    const auto map = MapFor(*layout, table, std::nullopt);
    if (!map) return -1;
    // The destination is the source path itself, and it is replaced only through the commit in
    // WriteReplacing.
    return WriteReplacing(source, path, 0, kMsgWriteColormap, [&](CTiffStructure& in, CTiffStructure& out) {
        TIFF* tif = out.m_tif.get();
        // Only a single band can be palette-indexed. With more bands the samples are kept under
        // min-is-black, and the extra-samples tag is cleared and then set again for that band
        // count.
        const std::uint16_t photometric = layout->bands == 1 ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK;
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 0, nullptr);
        raster::SetExtraSamples(tif, photometric, layout->bands);
        SetColourMap(tif, *map);
        // Example: a contiguous 3-band 8-bit image has 3-byte pixels, and a separate-plane one
        // writes 1 byte per pixel for each plane.
        const std::size_t pixelBytes = std::size_t(layout->bits / 8) * (layout->Separate() ? 1 : layout->bands);
        raster::CTiffRowWriter writer(tif, pixelBytes);
        return CopyRows(in.m_tif.get(), *layout, progress, [&](int plane, std::uint32_t row, const std::uint8_t* s) {
            return writer.Write(row, s, std::uint16_t(plane));
        });
    });
}

int WritePaletteBand(const std::string& sourcePath, const std::string& destination, int band, const ColourTable& table,
                     const std::optional<ValueClasses>& classes, platform::IProgress* progress, bool tellTiles) {
    CTiffStructure source;
    if (!source.OpenForRead(sourcePath)) return -1;
    // Unlike WritePaletteImage, a tiled source is only reported, and the conversion goes on.
    if (source.m_tiled && tellTiles) platform::AfxMessageBox(kMsgTiles);
    const auto layout = LayoutOf(source.m_tif.get(), sourcePath);
    if (!layout) return -1;
    if (band < 0 || band >= layout->bands) {
        platform::AfxMessageBox(kMsgNoBand);
        return -1;
    }
    const auto map = MapFor(*layout, table, classes);
    if (!map) return -1;
    // The message follows the layout's tiling: kMsgWriteTiles for a tiled source,
    // kMsgWriteColormap for strips.
    const char* writeMessage = layout->tiled ? kMsgWriteTiles : kMsgWriteColormap;
    return WriteReplacing(source, destination, 1, writeMessage, [&](CTiffStructure& in, CTiffStructure& out) {
        TIFF* tif = out.m_tif.get();
        // The source's extra samples would outnumber the one sample left.
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 0, nullptr);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        // The output keeps a single sample, so its planar configuration is set to contiguous.
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        SetColourMap(tif, *map);
        // Example: 16-bit samples give 2 bytes a pixel.
        const std::size_t bytes = layout->bits / 8;
        raster::CTiffRowWriter writer(tif, bytes);
        std::vector<std::uint8_t> row(std::size_t(layout->cols) * bytes);
        return CopyRows(in.m_tif.get(), *layout, progress, [&](int plane, std::uint32_t r, const std::uint8_t* s) {
            // With separate planes, only the chosen band's plane is written. Every other plane
            // returns true so the walk continues.
            if (layout->Separate()) return plane != band || writer.Write(r, s);
            for (std::size_t c = 0; c < layout->cols; ++c)
                std::memcpy(row.data() + c * bytes, s + (c * layout->bands + std::size_t(band)) * bytes, bytes);
            return writer.Write(r, row.data());
        });
    });
}

}  // namespace colour
