#pragma once
// The GeoTIFF reading and writing that the classifier's scene file (CGeoTiffFile) and
// the band-arithmetic program's image file (CBandImage) share; each keeps its own
// names and contracts on top.
//
// Input:  CScanInput in; in.Open(path, ...) && in.ReadHeader(...); in.ReadRow(plane, row, buffer) ...
// Output: CScanOutput out; out.Create(destination, bytes); out.SetLayout(...); out.CopyKeys(in) or
//         CopyClassicKeys(...) and CopyTieAndScale(...); out.WriteRow(row, samples) ...; out.Close().
//
// Every refusal shows its message (caption "Error", one OK button) with the file and
// the reason beneath it, and returns false.
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSamples.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace raster {
class CTiffRowWriter;
}

namespace classifier {

// The message of a refused file: text as the program has it, detail the path and why.
bool RefuseFile(const std::string& text, const std::string& path, const std::string& reason);

// The detail of a row that cannot be read: "row 5 of band 2 cannot be read: " (the
// band only of a file of several planes) and why, `said` by the libraries, else that
// its data are damaged.
std::string UnreadableRowText(std::uint32_t row, int plane, int planes, const std::string& said);

// What both programs take from a header.
struct ScanHeader {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint8_t bands = 0;
    std::uint8_t bits = 0;
    std::uint16_t planar = 0;  // 1 samples together, 2 a plane per band
    std::uint8_t planes = 0;   // scanlines that make one row: 1, or the bands
    std::uint16_t photometric = 0;  // as the samples read: JPEG YCbCr reads as RGB (2)
    raster::SampleKind kind = raster::SampleKind::UInt8;
    // Model X and Y of the first tie point (0 without one) and the pixel scale as the
    // file has it (0 without one).
    double tieX = 0.0;
    double tieY = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
};

// Which samples a program takes beyond unsigned 8 and 16 bits.
enum class SignedSamples { Refused, Taken };

class CScanInput {
public:
    CScanInput() = default;
    ~CScanInput();
    CScanInput(const CScanInput&) = delete;
    CScanInput& operator=(const CScanInput&) = delete;

    // A readable regular file that libtiff and libgeotiff open, of planar configuration
    // 1 or 2. libtiff answers 1 for most files without the tag; when it answers
    // nothing, `missingPlanar` is the text shown. On "File Type is not Proper" the
    // planar configuration is 0.
    bool Open(const std::string& path, const char* missingPlanar);
    // The planes of a band-separate file are read through the one handle: for a
    // caller that reads the planes it needs through handles of its own, so that the
    // file is not opened again for every plane. Before ReadHeader.
    void ReadPlanesThroughOneHandle() { m_oneHandle = true; }
    // Size, bands (1 to 255), 8 or 16 bits of a kind the program takes, samples that
    // fill whole units, sizes the file can back and every strip and tile within the
    // file; georeference. False after the message of the first step that fails.
    bool ReadHeader(SignedSamples signedSamples);
    void Close();

    bool IsOpen() const { return m_tif != nullptr; }
    const std::string& Path() const { return m_path; }
    TIFF* Tiff() const { return m_tif.get(); }
    GTIF* Keys() const { return m_gtif.get(); }
    const ScanHeader& Header() const { return m_header; }
    std::uint16_t Planar() const { return m_header.planar; }
    // Bytes of one scanline of one plane.
    std::size_t LineBytes() const;

    // Row `row` of plane `plane` into `buffer` (LineBytes()): 1, or -1 when it cannot
    // be read, its samples then zeros. The first row that cannot be read is told,
    // with the file and the reason; later ones are not.
    int ReadRow(int plane, std::uint32_t row, void* buffer);
    // Tells that rows of the file cannot be read, unless that was told already.
    void TellUnreadable(const std::string& where);
    // A row could not be read since the file was opened.
    bool ReadFailed() const { return m_readFailed; }

private:
    bool Refuse(const std::string& text, const std::string& reason);
    void ReadGeoreference();

    std::string m_path;
    raster::TiffPtr m_tif;
    raster::GtifPtr m_gtif;  // after m_tif: freed before the file closes
    ScanHeader m_header;
    std::unique_ptr<raster::CTiffPlaneRows> m_rows;
    bool m_readFailed = false;
    bool m_told = false;
    bool m_oneHandle = false;
};

// GeoKeys both programs copy from an input: the model, raster, geographic and
// projected codes, units, datum, ellipsoid and its axes, the citation (30 characters
// at most), the coordinate transformation and the parameters of the two the suite
// knows (Lambert conformal conic with two parallels, transverse Mercator). The false
// origin is each program's own.
void CopyClassicKeys(GTIF* from, GTIF* to);
// The tie points as they are, and the pixel scale with a 0 of x or y made 1
// (1, 1, 0 for a source without one).
void CopyTieAndScale(TIFF* from, TIFF* to);

// A one-band GeoTIFF written to a temporary file beside its destination and moved
// onto it only when complete, so the destination is never half written and may be
// an input.
class CScanOutput {
public:
    CScanOutput();
    ~CScanOutput();
    CScanOutput(const CScanOutput&) = delete;
    CScanOutput& operator=(const CScanOutput&) = delete;

    // False after "File Can't be open" (the destination and why) when the destination's
    // folder takes no new file. A BigTIFF when samples of `sampleBytes` in all need it
    // (raster::TiffWriteMode).
    bool Create(const std::string& destination, std::uint64_t sampleBytes);
    bool IsOpen() const { return m_tif != nullptr; }
    TIFF* Tiff() const { return m_tif.get(); }
    GTIF* Keys() const { return m_gtif.get(); }
    // Uncompressed, one sample per pixel, strips of bounded size. A format other than
    // 0 is written as SampleFormat.
    void SetLayout(std::uint32_t columns, std::uint32_t rows, std::uint16_t bits, std::uint16_t photometric,
                   std::uint16_t planar, std::uint16_t format = 0);
    // Rows in order, 0 to rows - 1: 1, or -1 when the write failed.
    int WriteRow(std::uint32_t row, const void* samples);
    // Writes the keys, closes the file and moves it onto the destination; false when
    // any of it failed, the destination then as it was.
    bool Close() { return Finish() && Commit(); }
    // Writes the keys and closes the file, which waits beside the destination for
    // Commit; false when that failed, the output then dropped.
    bool Finish();
    // Moves the finished file onto the destination together with `others`, all or
    // none (raster::CSafeOutput::CommitTogether); Error says why when this one failed.
    bool Commit(const std::vector<raster::CSafeOutput*>& others = {});
    // Drops the output; the destination stays as it was.
    void Abandon();
    // Why the last Create or Close failed.
    const std::string& Error() const { return m_error; }

private:
    std::unique_ptr<raster::CSafeOutput> m_target;
    raster::TiffPtr m_tif;
    raster::GtifPtr m_gtif;
    std::unique_ptr<raster::CTiffRowWriter> m_writer;
    std::size_t m_pixelBytes = 1;
    std::string m_error;
};

}  // namespace classifier
