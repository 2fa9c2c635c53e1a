// Saving a GeoTIFF with the displayed look burnt in: every sample of a displayed band
// through its channel's look-up table, every sample of every band through brightness
// and contrast. Works on the source file at full resolution, one scanline or one tile
// at a time, and writes an image of the same size, bands, samples and organisation
// with the source's tags and keys. The output is written beside the destination and
// moved onto it only when complete, so saving onto the open file is safe.
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/SampleTransform.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStriles.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/RunHelpers.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <tiffio.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <vector>

namespace {

using raster::BandRule;
using raster::TiffLayout;

enum class CopyResult { Done, ReadFailed, WriteFailed };

// Band b uses rule ruleOfBand[b]: rule 0 (brightness and contrast only) unless the
// band is displayed, when its channel's table comes first. A band shown in several
// channels takes the first of red, green, blue.
void BuildRules(const CSkyloomDoc& doc, const TiffLayout& layout, std::vector<BandRule>& rules,
                std::vector<int>& ruleOfBand) {
    const auto bc = raster::BrightContrast::FromDocument(doc.m_brightness, doc.m_contrast);
    rules.assign(1, BandRule{});
    rules[0].bc = bc;
    ruleOfBand.assign(layout.bands, 0);
    const int shown[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    for (int c = 0; c < 3; ++c) {
        const int band = shown[c];
        if (band < 0 || band >= layout.bands || band >= DOC_MAX_BANDS || ruleOfBand[band] != 0) continue;
        BandRule rule;
        rule.table = doc.m_displayLut[c];
        rule.minimum = doc.m_display.minValue[band];
        rule.range = doc.m_display.range[band];
        // 8-bit samples take the table's display level itself; wider and real samples
        // take it back into the band's own range.
        rule.mapBack = *layout.kind != raster::SampleKind::UInt8;
        rule.bc = bc;
        ruleOfBand[band] = static_cast<int>(rules.size());
        rules.push_back(rule);
    }
}

template <class T>
CopyResult CopyStrips(TIFF* in, TIFF* out, const TiffLayout& layout, const raster::CBandMaps<T, T>& maps,
                      raster::detail::ProgressRun& progress) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(in)));
    raster::CTiffStriles striles(in);
    for (int p = 0; p < layout.Planes(); ++p)
        for (std::uint32_t r = 0; r < layout.rows; ++r) {
            if (!striles.ReadScanline(row.data(), r, static_cast<std::uint16_t>(p))) return CopyResult::ReadFailed;
            if (layout.Separate())
                maps.ApplyPlane(row.data(), layout.cols, p);
            else
                maps.ApplyInterleaved(row.data(), layout.cols);
            if (TIFFWriteScanline(out, row.data(), r, static_cast<std::uint16_t>(p)) < 0)
                return CopyResult::WriteFailed;
            progress.Step();
        }
    return CopyResult::Done;
}

// Whole tiles, the parts beyond the image's edge included; in a band-separate file
// the tiles of each plane follow one another.
template <class T>
CopyResult CopyTiles(TIFF* in, TIFF* out, const TiffLayout& layout, const raster::CBandMaps<T, T>& maps,
                     raster::detail::ProgressRun& progress) {
    const tmsize_t size = TIFFTileSize(in);
    // Not filled first: each tile is decoded into it before it is used.
    std::unique_ptr<std::uint8_t[]> tile(new std::uint8_t[static_cast<std::size_t>(size)]);
    const ttile_t tiles = TIFFNumberOfTiles(in);
    const ttile_t perPlane = layout.Separate() ? tiles / layout.bands : tiles;
    const std::size_t samples = static_cast<std::size_t>(size) / sizeof(T);
    raster::CTiffStriles striles(in);
    for (ttile_t t = 0; t < tiles; ++t) {
        if (striles.ReadEncoded(t, tile.get(), size) < 0) return CopyResult::ReadFailed;
        if (layout.Separate())
            maps.ApplyPlane(tile.get(), samples, static_cast<int>(t / perPlane));
        else
            maps.ApplyInterleaved(tile.get(), samples / layout.bands);
        if (TIFFWriteEncodedTile(out, t, tile.get(), size) < 0) return CopyResult::WriteFailed;
        progress.Step();
    }
    return CopyResult::Done;
}

// Samples of the declared no-data value stay as they are, and no other sample is
// written as that value, so the output declares it as the source does.
void KeepNoData(TIFF* in, const TiffLayout& layout, std::vector<BandRule>& rules) {
    const std::optional<double> declared = raster::ReadNoData(in);
    const std::optional<double> held = declared ? raster::NoDataInKind(*layout.kind, *declared) : std::nullopt;
    if (!held) return;
    for (BandRule& rule : rules) rule.noData = raster::NoDataRule{*held, std::nullopt};
}

CopyResult CopyWithRules(CFileFormats& ff, TIFF* in, TIFF* out, const TiffLayout& layout) {
    std::vector<BandRule> rules;
    std::vector<int> ruleOfBand;
    BuildRules(*ff.m_pDoc, layout, rules, ruleOfBand);
    KeepNoData(in, layout, rules);
    const int units = layout.tiled ? static_cast<int>(TIFFNumberOfTiles(in)) : static_cast<int>(layout.rows) * layout.Planes();
    raster::detail::ProgressRun progress(ff.m_pProgress.get(), "Saving to tif format ....", units);
    platform::WaitCursor wait;
    return raster::WithSampleType(*layout.kind, [&](auto tag) {
        using T = decltype(tag);
        raster::CBandMaps<T, T> maps(rules, ruleOfBand);
        return layout.tiled ? CopyTiles<T>(in, out, layout, maps, progress) : CopyStrips<T>(in, out, layout, maps, progress);
    });
}

// The destination cannot be written: onto the open file the user is told the output
// could not be created, elsewhere that the file could not be opened. The detail names
// the file, that writing it failed, and why, beside the old texts.
void ReportNoOutput(const std::string& source, const std::string& dest, const std::string& reason) {
    const std::string detail = raster::WriteFailureDetail(dest, reason);
    if (raster::IsSameFile(source, dest))
        platform::AfxMessageBox("Error in creating outputfile : 1014", platform::MB_ICONEXCLAMATION, detail);
    else
        platform::AfxMessageBox("failure in opening tif file\n", platform::MB_OK, detail);
}

std::int32_t SaveWithLut(CFileFormats& ff, CTiffStructure& source, const std::string& sourcePath,
                         const std::string& destPath) {
    const TiffLayout layout = TiffLayout::Read(source.m_tif.get());
    TIFF* in = source.m_tif.get();
    const auto unit = static_cast<std::uint64_t>(layout.tiled ? TIFFTileSize64(in) : TIFFScanlineSize64(in));
    if (!layout.UnitsFit(in) || !raster::BufferBackedByFile(in, unit) || !layout.BackedBy(in)) {
        const std::string why = raster::WalkRefusal(in, layout);
        platform::AfxMessageBox("Not Supported", platform::MB_OK,
                                sourcePath + ": " + (why.empty() ? "its tiles are larger than the file can hold" : why));
        return -1;
    }
    raster::CSafeOutput output(destPath);
    if (!output.IsOpen()) {
        ReportNoOutput(sourcePath, destPath, output.Error());
        return -1;
    }
    CTiffStructure dest;
    if (!dest.OpenForWrite(output.WritePath(), source)) return -1;
    raster::CopyNoData(source.m_tif.get(), dest.m_tif.get());
    if (layout.bands == 1) TIFFSetField(dest.m_tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    const CopyResult copied = CopyWithRules(ff, source.m_tif.get(), dest.m_tif.get(), layout);
    const int copyError = errno;
    const bool closed = dest.Close();
    if (copied == CopyResult::ReadFailed) {
        platform::AfxMessageBox("Error : Corrupt File / Memory Allocation", platform::MB_OK,
                                raster::TiffFailureDetail(sourcePath, errors, "a row could not be read"));
        return -1;
    }
    if (copied == CopyResult::WriteFailed || !closed) {
        const int error = copied == CopyResult::WriteFailed ? copyError : errno;
        platform::AfxMessageBox("Unable to Write to Disk", platform::MB_OK,
                                raster::WriteFailureDetail(destPath, error, errors));
        return -1;
    }
    if (!output.Commit()) {
        platform::AfxMessageBox("Error in creating outputfile : 1014", platform::MB_ICONEXCLAMATION,
                                raster::WriteFailureDetail(destPath, output.Error()));
        return -1;
    }
    ff.m_writtenPath = output.FinalPath();
    return 1;
}

// Both entries: open the source, check its organisation, save, close the source.
std::int32_t SaveEntry(CFileFormats& ff, const std::string& sourcePath, const std::string& destPath, bool tiledEntry) {
    ff.m_writtenPath.clear();
    try {
        CTiffStructure source;
        if (!source.OpenForRead(sourcePath)) return -1;
        if (source.m_tiled && !tiledEntry) {
            source.Close();
            return ff.SaveTiledGeoTiffWithLut(sourcePath, destPath);
        }
        if (!source.m_tiled && tiledEntry) return -1;
        return SaveWithLut(ff, source, sourcePath, destPath);
    } catch (...) {
        platform::AfxMessageBox("Unable to Write to Disk", platform::MB_OK, raster::CaughtFailureDetail());
        return -1;
    }
}

}  // namespace

std::int32_t CFileFormats::SaveGeoTiffWithLut(std::string sourcePath, std::string destPath) {
    return SaveEntry(*this, sourcePath, destPath, false);
}

std::int32_t CFileFormats::SaveTiledGeoTiffWithLut(std::string sourcePath, std::string destPath) {
    return SaveEntry(*this, sourcePath, destPath, true);
}
