/*
 * Stacks two or more single-band TIFFs into one pixel-interleaved GeoTIFF. OpenInputs opens each
 * path and refuses any file that differs from the first in size, depth or sample format. SetTags
 * and CopyGeoreference then give the output the first input's descriptive tags and whole
 * georeference. WriteRows reads row r of every input and interleaves the rows into one output row.
 * The output goes through CSafeOutput to a separate write path, and Commit runs only after the
 * rows and GeoTIFF keys are flushed, so every earlier failure returns a StackResult naming the
 * file before Commit is reached.
 */
#include "StackBands.h"

#include "platform/core/System.h"
#include "raster/core/GeoKeyCopy.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSamples.h"
#include "raster/core/TiffWriting.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace sarloader {

namespace fs = std::filesystem;

std::vector<std::string> ListTiffFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error opening or advancing the iterator ends the loop quietly, and the names gathered so
    // far are still returned.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only the last three characters are matched, all lower or all upper case, so "x.Tif" and
        // "b.tiff" are not listed.
        const bool tif = name.size() >= 3 && (name.ends_with("tif") || name.ends_with("TIF"));
        std::error_code typeError;
        // A failing status check counts as not a regular file, so the entry is skipped.
        if (tif && it->is_regular_file(typeError)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    // With an empty folder the bare names come back, because joining onto an empty path yields the
    // name alone.
    for (const auto& name : names) paths.push_back((fs::path(folder) / name).string());
    return paths;
}

// Only '/' is a separator. For "/data/rs2/imagery_HH.tif" this gives "/data/rs2/", and a path with
// no '/' gives an empty string, which ListTiffFiles reads as the current folder.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithTifExtension(const std::string& path) {
    if (path.empty()) return path;
    // With no '/', npos + 1 wraps to 0 and the whole path is the name. Only the name is searched
    // for a dot, so "/data/rs2.v1/stack" gains ".tif" while "/data/stack." is kept as it is.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return name.find('.') == std::string::npos ? path + ".tif" : path;
}

std::string PaddedTag(const std::string& text) {
    // Longer texts are cut to 299 characters and shorter ones padded with spaces, so "0123456789"
    // gains 289 spaces.
    std::string padded = text.substr(0, 299);
    padded.resize(299, ' ');
    return padded;
}

namespace {

// One opened input: its path for messages, the handle that keeps the file open until stacking
// ends, and its layout, read once.
struct Input {
    std::string path;
    raster::TiffPtr tif;
    raster::TiffLayout layout;
};

// "200 x 150 pixels of 16 bits", or "of 16-bit signed integers" where the sample
// formats are what differs.
std::string Size(const raster::TiffLayout& l, bool withFormat) {
    return std::to_string(l.cols) + " x " + std::to_string(l.rows) + " pixels of " +
           (withFormat ? raster::SampleFormatText(l.bits, l.format) : std::to_string(l.bits) + " bits");
}

// Opens every input and checks it against the first; the text names the first misfit.
std::string OpenInputs(const std::vector<std::string>& paths, std::vector<Input>& inputs) {
    // This stops at the first misfit. Inputs already pushed stay open in `inputs` until the caller
    // drops them.
    for (const auto& path : paths) {
        Input in{path, raster::OpenTiff(path, "r"), {}};
        if (!in.tif) return "Cannot open " + path;
        in.layout = raster::TiffLayout::Read(in.tif.get());
        const raster::TiffLayout& l = in.layout;
        if (l.bands != 1)
            return path + " holds " + std::to_string(l.bands) + " bands; only single-band files can be stacked";
        if (l.bits != 8 && l.bits != 16 && l.bits != 32)
            return path + " has " + std::to_string(l.bits) + " bits a sample; only 8, 16 and 32 bits can be stacked";
        // This refuses a depth that passed the bits check but holds a format that is not stacked,
        // such as 16-bit reals or complex integers.
        if (!l.kind)
            return path + " holds " + raster::SampleFormatText(l.bits, l.format) +
                   "; only integers of 8, 16 and 32 bits and 32-bit reals can be stacked";
        // Both checks run before any output exists, so a file whose strips cannot be read is
        // refused by name instead of failing partway through the write.
        if (!l.UnitsFit(in.tif.get())) return "Cannot read the pixels of " + path;
        if (!l.BackedBy(in.tif.get())) return path + " cannot be read: " + raster::WalkRefusal(in.tif.get(), l);
        // Each input is compared only with the first. The format enters the message only when
        // formats differ: a 16-bit file against an 8-bit one reads "of 16 bits", while float32
        // against int32 reads "of 32-bit reals".
        if (!inputs.empty()) {
            const raster::TiffLayout& first = inputs.front().layout;
            const bool formats = l.format != first.format;
            if (l.cols != first.cols || l.rows != first.rows || l.bits != first.bits || formats)
                return path + " (" + Size(l, formats) + ") does not match the first file, " + inputs.front().path +
                       " (" + Size(first, formats) + ")";
        }
        // The input is moved in only after every check, so `inputs` holds only files that passed.
        inputs.push_back(std::move(in));
    }
    return {};
}

// Why the call just made, with errno cleared before it, could not write.
std::string WriteReason(int error) { return error ? std::strerror(error) : "the file could not be written"; }

StackResult Failed(std::string text, std::string reason = {}) { return {false, std::move(text), std::move(reason)}; }

// T must be libtiff's type for the tag, since TIFFGetField writes through the pointer as that
// type. Nothing is set when the first input lacks the tag.
template <class T>
void CopyTag(TIFF* from, TIFF* to, ttag_t tag) {
    T value{};
    if (TIFFGetField(from, tag, &value)) TIFFSetField(to, tag, value);
}

void CopyText(TIFF* from, TIFF* to, ttag_t tag, bool padded) {
    const char* text = nullptr;
    if (!TIFFGetField(from, tag, &text) || !text) return;
    // PaddedTag's temporary lives until the full expression ends, so its c_str stays valid through
    // TIFFSetField.
    TIFFSetField(to, tag, padded ? PaddedTag(text).c_str() : text);
}

// Size and depth come from the checked layout, and count becomes samples per pixel. Everything
// descriptive comes from the first input only.
void SetTags(TIFF* first, TIFF* out, const raster::TiffLayout& l, std::size_t count) {
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, l.cols);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, l.rows);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, l.bits);
    // The SampleFormat copy below overrides this when the first input carries that tag.
    if (l.bits == 32) TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(count));
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    CopyText(first, out, TIFFTAG_IMAGEDESCRIPTION, false);
    CopyTag<std::uint16_t>(first, out, TIFFTAG_ORIENTATION);
    CopyTag<std::uint16_t>(first, out, TIFFTAG_MINSAMPLEVALUE);
    CopyTag<std::uint16_t>(first, out, TIFFTAG_MAXSAMPLEVALUE);
    float resolution = 0;
    // The value is read as a float and passed on as a double.
    if (TIFFGetField(first, TIFFTAG_XRESOLUTION, &resolution)) TIFFSetField(out, TIFFTAG_XRESOLUTION, double(resolution));
    if (TIFFGetField(first, TIFFTAG_YRESOLUTION, &resolution)) TIFFSetField(out, TIFFTAG_YRESOLUTION, double(resolution));
    CopyTag<std::uint16_t>(first, out, TIFFTAG_RESOLUTIONUNIT);
    CopyTag<std::uint16_t>(first, out, TIFFTAG_SAMPLEFORMAT);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Samples beyond the first are declared as extra, so three inputs give two.
    raster::SetExtraSamples(out, PHOTOMETRIC_MINISBLACK, std::uint16_t(count));
    // The first input's strips, but never one strip of the whole stack (a tiled input
    // has no RowsPerStrip, and libtiff would hold the whole output until it closes).
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(first, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A tiled first input passes 0, which leaves the strip height to SetBoundedRowsPerStrip. One
    // 2000-row strip of 1800-byte rows comes out as 582 rows, the most that fit in 1 MiB.
    raster::SetBoundedRowsPerStrip(out, TIFFIsTiled(first) ? 0 : rowsPerStrip);
    // Software, Artist and HostComputer go out padded to 299 characters, while ImageDescription
    // and DateTime go out as they are.
    CopyText(first, out, TIFFTAG_SOFTWARE, true);
    CopyText(first, out, TIFFTAG_DATETIME, false);
    CopyText(first, out, TIFFTAG_ARTIST, true);
    CopyText(first, out, TIFFTAG_HOSTCOMPUTER, true);
}

// One input's row into its place in the output line: sample x goes to x * count + f.
// A typed loop for each depth, so that every sample is a plain load and store rather
// than a library call of a size known only at run time.
template <class T>
void InterleaveAs(const std::uint8_t* scan, std::uint8_t* line, std::uint32_t cols, std::size_t count,
                  std::size_t f) {
    for (std::uint32_t x = 0; x < cols; ++x) {
        T value;
        std::memcpy(&value, scan + std::size_t(x) * sizeof(T), sizeof(T));
        // With cols 100, count 3, f 1 and 2-byte samples, column x = 4 lands at byte (4 * 3 + 1) *
        // 2 = 26.
        std::memcpy(line + (std::size_t(x) * count + f) * sizeof(T), &value, sizeof(T));
    }
}

void Interleave(const std::uint8_t* scan, std::uint8_t* line, std::uint32_t cols, std::size_t count, std::size_t f,
                std::size_t bytes) {
    switch (bytes) {
    case 1: InterleaveAs<std::uint8_t>(scan, line, cols, count, f); break;
    case 2: InterleaveAs<std::uint16_t>(scan, line, cols, count, f); break;
    case 4: InterleaveAs<std::uint32_t>(scan, line, cols, count, f); break;
    default: break;  // the inputs were refused before: 8, 16 and 32 bits only
    }
}

// Every row: the value of input f at column x goes to x * count + f. On failure the
// result says what failed (and, for a write, why).
StackResult WriteRows(std::vector<Input>& inputs, TIFF* out, const std::string& output,
                      const std::function<void(int)>& progress) {
    const raster::TiffLayout& l = inputs.front().layout;
    // bits / 8 gives 1, 2 or 4, the only depths OpenInputs lets through.
    const std::size_t count = inputs.size(), bytes = l.bits / 8;
    // `scan` holds one input row and `line` one output row of count samples a pixel. Both are
    // reused for every row.
    std::vector<std::uint8_t> scan(std::size_t(l.cols) * bytes), line(std::size_t(l.cols) * count * bytes);
    std::vector<std::unique_ptr<raster::CTiffRowReader>> readers;
    // Each input gets its own forward reader, so rows are asked for in order 0, 1, 2, … from every
    // file.
    for (Input& in : inputs)
        readers.push_back(std::make_unique<raster::CTiffRowReader>(in.tif.get(), in.layout, raster::ReadOrder::Forward, in.path));
    raster::CTiffRowWriter writer(out, count * bytes);
    for (std::uint32_t r = 0; r < l.rows; ++r) {
        // Every input fills its place in `line` before the row is written. A read failure returns
        // at once, numbering rows from 1.
        for (std::size_t f = 0; f < count; ++f) {
            if (!readers[f]->Read(r, scan.data()))
                return Failed("Error reading row " + std::to_string(r + 1) + " of " + inputs[f].path);
            Interleave(scan.data(), line.data(), l.cols, count, f, bytes);
        }
        // errno is cleared so a failing Write leaves only its own error, and WriteReason falls
        // back to its generic text when none was set.
        errno = 0;
        if (!writer.Write(r, line.data())) return Failed("Error writing " + output, WriteReason(errno));
        // This reports the rows done before row r. For 50 rows the last call gives 49 * 100 / 50 =
        // 98, and StackBands sends 100 only after Commit. The 64-bit product keeps r * 100 from
        // overflowing.
        if (progress) progress(int(std::uint64_t(r) * 100 / l.rows));
    }
    return {true, {}, {}};
}

}  // namespace

StackResult StackBands(const std::vector<std::string>& paths, const std::string& output,
                       const std::function<void(int)>& progress) {
    // 0 is reported before anything is opened, even when stacking then fails.
    if (progress) progress(0);
    std::vector<Input> inputs;
    // Every path is checked before the count, so a bad file in a one-path list is named instead of
    // the count.
    if (std::string misfit = OpenInputs(paths, inputs); !misfit.empty()) return Failed(misfit);
    if (inputs.size() < 2) return Failed("No Of Files Are Not Sufficient");

    raster::CSafeOutput safe(output);
    if (!safe.IsOpen()) return Failed("Cannot create " + output, safe.Error());
    // errno is cleared so WriteReason reports only what OpenTiff's failure set.
    errno = 0;
    const raster::TiffLayout& l = inputs.front().layout;
    // The byte count of the whole stack picks the write mode, so a large enough stack is opened as
    // a BigTIFF whatever its depth.
    const std::uint64_t bytes = raster::ImageBytes(l.cols, l.rows, inputs.size(), l.bits);
    raster::TiffPtr out = raster::OpenTiff(safe.WritePath(), raster::TiffWriteMode(bytes));
    if (!out) return Failed("Cannot create " + output, WriteReason(errno));
    raster::GtifPtr outKeys = raster::NewGtif(out.get());
    if (!outKeys) return Failed("Cannot create " + output);
    TIFF* first = inputs.front().tif.get();
    // The tags are set before any row is written, because the rows are laid out by them.
    SetTags(first, out.get(), inputs.front().layout, inputs.size());
    // Every GeoKey of the first input, its tie points, pixel scale and transformation.
    raster::GtifPtr firstKeys = raster::NewGtif(first);
    if (!firstKeys || !raster::CopyGeoreference(first, firstKeys.get(), out.get(), outKeys.get()))
        return Failed("Cannot copy the georeference of " + inputs.front().path);
    // A failed read or write returns here, so Commit is never reached.
    if (StackResult rows = WriteRows(inputs, out.get(), output, progress); !rows.ok) return rows;
    errno = 0;
    const bool flushed = raster::FlushGeoTiff(out.get(), outKeys.get());
    // errno is saved at once, because freeing the keys and closing the file below may change it.
    const int flushError = errno;
    // The keys are freed before the TIFF they refer to, and the file is closed before Commit so
    // that its data is complete when Commit runs.
    outKeys.reset();
    out.reset();
    if (!flushed) return Failed("Error writing " + output, WriteReason(flushError));
    if (!safe.Commit()) return Failed("Error writing " + output, safe.Error());
    if (progress) progress(100);
    return {true, {}, {}};
}

}  // namespace sarloader
