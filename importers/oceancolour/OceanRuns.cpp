/*
 * Runs the ocean-colour import and the two retrievals from start to end, with no windows. Each
 * public run first works out every path it would write, and returns Refused() when one of them
 * names an input or when the replace question gets No; only after that does it write anything.
 * Every file goes through one COutputGroup as a temporary file, and the group is committed once,
 * at the very end, so an early return leaves every destination as it was. The two retrievals share
 * CRetrievalRun, whose CreateOutputs must run before Compute: Compute reads one row of radiances
 * from an IRadianceRows, has COceanRetrieval fill the chosen output rows, writes those rows and
 * then closes the files.
 */
#include "OceanRuns.h"

#include "OutputGroup.h"
#include "RadianceRows.h"
#include "SideFiles.h"
#include "WindFile.h"

#include "raster/core/SafeReplace.h"
#include "raster/core/TiffWriting.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace oceancolour {

namespace fs = std::filesystem;

namespace {

// Index k here is output k: OutputFileNames joins prefix k with the run's suffix, and the
// retrieval's output slots use the same order.
constexpr const char* kOutputPrefixes[kOutputCount] = {"chl_",  "sus_",  "yel_",  "rfl1_", "rfl2_",
                                                       "rfl3_", "rfl4_", "rfl5_", "aer_",  "Lchl_"};
// An ancillary file is a few hundred bytes; no more than this is read of one.
constexpr std::uintmax_t kMaxAncillaryBytes = 64 * 1024;

// A failure the dialog still has to show: declined stays false, so the caller displays message,
// and detail when there is one.
RunOutcome Failed(std::string message, std::string detail = {}) {
    return RunOutcome{false, std::move(message), false, std::move(detail)};
}

// Why the call just made, with errno cleared before it, could not write.
std::string WriteReason(int error) { return error ? std::strerror(error) : "the file could not be written"; }

// The path is the destination the user sees, not the temporary write path, and reason is the
// system's text from WriteReason or from the group.
RunOutcome NotWritten(const std::string& path, const std::string& reason) {
    return Failed(FailureMessage(path, "cannot be written"), reason);
}

// An input image Open refused: a TIFF is said to be one.
RunOutcome NotOpened(const std::string& path, const CGeoTiffImage& image) {
    // The detail is whatever the image reader gave as its problem, shown under the failure
    // message.
    return Failed(FailureMessage(path, image.IsTiff() ? "is a TIFF image that cannot be read"
                                                      : "cannot be opened as a TIFF image"),
                  image.Problem());
}

// An empty message lets a run go on. Only the final commit passes the text the program shows on
// success.
RunOutcome Succeeded(std::string message = {}) { return RunOutcome{true, std::move(message), false, {}}; }

// The run goes on.
RunOutcome Written() { return Succeeded(); }

// Stopped after a refusal or a No already shown.
RunOutcome Refused() { return RunOutcome{false, {}, true, {}}; }

// The group is empty after this whatever happens. When it fails, failed names the destination
// whose move went wrong, and the group's error gives the reason.
RunOutcome CommitAll(COutputGroup& group, const char* success) {
    std::string failed;
    if (!group.CommitAll(failed)) return NotWritten(failed, group.Error());
    return Succeeded(success);
}

// An output that is one of the run's inputs would destroy it: refused with the suite's
// message, before anything is written.
bool NamesAnInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    // The check stops at the first output that clashes, so the user sees one refusal message.
    for (const std::string& output : outputs)
        if (raster::RefuseOutputOverInput(output, inputs)) return true;
    return false;
}

// Every refusal comes before the question, so that nothing is asked about a run that
// cannot go.
bool MayReplace(const ReplaceQuestion& ask, const std::vector<std::string>& outputs) {
    // No question set means every earlier file may be replaced. The question is only asked once
    // every refusal check has passed.
    return !ask || ask(outputs);
}

// Joined with the platform's path separator. For example, folder "out" and name "chl_a.tif" give
// "out/chl_a.tif" on POSIX.
std::string InFolder(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

// The float32 tags of every image the programs write: samples of one pixel together,
// uncompressed, min-is-black, the samples past the first marked as extra, in strips of
// bounded size (one strip of the whole image would be held in memory until the file
// closes).
bool SetFloatTags(TIFF* tif, std::int32_t rows, std::int32_t columns, int samples) {
    // The && chain stops at the first tag that cannot be set, and the function then reports false
    // without touching the remaining tags.
    const bool set = TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(rows)) &&
                     TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(columns)) &&
                     TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples)) &&
                     TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32) &&
                     TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP) &&
                     TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                     TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
                     TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    if (!set) return false;
    raster::SetExtraSamples(tif, PHOTOMETRIC_MINISBLACK, std::uint16_t(samples));
    // Set after the tags above, so the strip bound sees the width, sample count and bit depth
    // already in place.
    raster::SetBoundedRowsPerStrip(tif);
    return true;
}

RunOutcome WriteBandStack(COceanProduct& product, const ProductIdentity& id, const std::array<bool, 8>& chosen,
                          const std::string& imagePath, COutputGroup& group, const RowProgress& progress) {
    // The chosen flags become band indices in ascending order. For example, chosen
    // {T,F,T,F,F,F,F,F} gives bands {0,2}, so the file's first sample is band 1 and its second is
    // band 3.
    std::vector<int> bands;
    for (int k = 0; k < kBandCount; ++k)
        if (chosen[std::size_t(k)]) bands.push_back(k);
    // The image is written at the group's temporary path. The destination only appears when the
    // group is committed.
    const std::string writePath = group.Add(imagePath);
    if (writePath.empty()) return NotWritten(imagePath, group.Error());
    CGeoTiffImage tiff;
    // errno is cleared so that WriteReason reports only what this open or tag call set.
    errno = 0;
    // Width comes before height here: pixels are columns and lines are rows. The same order is
    // used in SetFloatTags below.
    const std::uint64_t bytes = raster::ImageBytes(std::uint32_t(id.pixels), std::uint32_t(id.lines), bands.size(), 32);
    if (!tiff.OpenForWrite(writePath, bytes) || !SetFloatTags(tiff.Handle(), id.lines, id.pixels, int(bands.size())))
        return NotWritten(imagePath, WriteReason(errno));
    const std::size_t pixels = std::size_t(id.pixels), n = bands.size();
    // One buffer per chosen band, filled by ReadBandRow, plus one pixel-interleaved scanline of
    // n*pixels floats.
    std::vector<std::vector<float>> rows(n, std::vector<float>(pixels));
    std::vector<float> interleaved(n * pixels);
    for (std::int32_t r = 0; r < id.lines; ++r) {
        for (std::size_t j = 0; j < n; ++j)
            if (!product.ReadBandRow(bands[j], std::uint32_t(r), rows[j].data()))
                return Failed(FailureMessage(product.Path(), product.Error()));
        // Pixel c's samples sit together in band order. With n=2, interleaved[2c] comes from
        // bands[0] and interleaved[2c+1] from bands[1].
        for (std::size_t c = 0; c < pixels; ++c)
            for (std::size_t j = 0; j < n; ++j) interleaved[c * n + j] = rows[j][c];
        errno = 0;
        // WriteScanline reports success as 1. Any other value stops the stack, and the group is
        // left uncommitted.
        if (tiff.WriteScanline(interleaved.data(), std::uint32_t(r)) != 1) return NotWritten(imagePath, WriteReason(errno));
        // Progress gets the zero-based row just written, so the last call is (lines-1, lines).
        if (progress) progress(r, id.lines);
    }
    errno = 0;
    // Close can fail on its own, because buffered data is written out then, so its failure is
    // treated as a failed write.
    if (!tiff.Close()) return NotWritten(imagePath, WriteReason(errno));
    return Written();
}

// The ancillary file read and checked, and the wind-speed file it names found.
bool PrepareRetrieval(const std::string& readPath, const std::string& shownPath, const std::string& windFolder,
                      OceanAncillaryFile& ancillary, std::string& message) {
    // The error_code overloads keep filesystem errors from throwing: a query that fails simply
    // reads as "not a regular file".
    std::error_code ec;
    // The comma expression stores the message and returns false. The same pattern is used for each
    // failure below.
    if (!fs::is_regular_file(readPath, ec)) return message = shownPath + "\ndoesn't Exists\nExiting", false;
    std::ifstream in(readPath, std::ios::binary);
    // When file_size fails with ec set, it returns the largest uintmax_t value, so the min still
    // caps the buffer at 64 KiB.
    std::string text(std::size_t(std::min(fs::file_size(readPath, ec), kMaxAncillaryBytes)), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // The text is cut to the bytes actually read, so a short or failed read never leaves trailing
    // zeros for the parser.
    text.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    const AncillaryParse parsed = ParseAncillaryFile(text);
    if (!parsed.file) return message = FailureMessage(shownPath, "is no ancillary file: " + parsed.error), false;
    ancillary = *parsed.file;
    // The wind-speed file must be readable from the folder under the name the ancillary file
    // gives. Only whether it can be read matters here.
    if (!ReadWindSpeedFile(windFolder, ancillary.windFileName))
        return message = WindFileMissing(windFolder, ancillary.windFileName), false;
    return true;
}

bool SizesAgree(const OceanAncillaryFile& a, std::int32_t rows, std::int32_t columns, const std::string& inpPath,
                const std::string& what, std::string& message) {
    // For example, an ancillary file of 100x200 against an image of 100x201 gives "... gives 100
    // rows and 200 columns, the image has 100 rows and 201 columns".
    if (a.rows == rows && a.columns == columns) return true;
    message = FailureMessage(inpPath, "gives " + std::to_string(a.rows) + " rows and " + std::to_string(a.columns) +
                                          " columns, the " + what + " has " + std::to_string(rows) + " rows and " +
                                          std::to_string(columns) + " columns");
    return false;
}

// The paths of the outputs a request makes, in output order.
std::vector<std::string> MadeOutputPaths(const RetrievalRequest& request, const std::string& suffix) {
    // The log-chlorophyll path is included whenever chlorophyll is chosen, because MadeOutputs
    // derives it from that flag.
    const auto names = OutputFileNames(suffix);
    const auto made = MadeOutputs(request.outputs);
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < kOutputCount; ++k)
        if (made[k]) paths.push_back(InFolder(request.outputFolder, names[k]));
    return paths;
}

// Creates the chosen outputs in the group, computes every row into them and closes
// them; the caller commits the group.
class CRetrievalRun {
public:
    // Only references are held, so the retrieval and the request must outlive the run object.
    CRetrievalRun(const COceanRetrieval& retrieval, const RetrievalRequest& request)
        : m_retrieval(retrieval), m_request(request) {}

    // The paths of the chosen outputs, empty for the others.
    std::array<std::string, kOutputCount> OutputPaths(const std::string& suffix) const {
        // Uses the retrieval's Makes, so the result matches MadeOutputPaths for the same request
        // and suffix.
        const auto names = OutputFileNames(suffix);
        std::array<std::string, kOutputCount> paths;
        for (int k = 0; k < kOutputCount; ++k)
            if (m_retrieval.Makes(k)) paths[std::size_t(k)] = InFolder(m_request.outputFolder, names[std::size_t(k)]);
        return paths;
    }

    RunOutcome CreateOutputs(const std::string& suffix, const CGeoTiffImage* templ, COutputGroup& group) {
        // The paths are kept so that Compute can name the file in its write and close failures.
        m_paths = OutputPaths(suffix);
        for (std::size_t k = 0; k < kOutputCount; ++k) {
            if (m_paths[k].empty()) continue;
            const std::string writePath = group.Add(m_paths[k]);
            if (writePath.empty()) return NotWritten(m_paths[k], group.Error());
            CGeoTiffImage& out = m_outputs[k];
            errno = 0;
            const std::uint64_t bytes =
                raster::ImageBytes(std::uint32_t(m_retrieval.Columns()), std::uint32_t(m_retrieval.Rows()), 1, 32);
            // With a template image the output is created from it, and otherwise it is opened
            // empty with the size estimate. Either way SetFloatTags then sets the same float32
            // single-band tags.
            const bool opened = templ ? out.Create(writePath, *templ, sizeof(float)) : out.OpenForWrite(writePath, bytes);
            if (!opened || !SetFloatTags(out.Handle(), m_retrieval.Rows(), m_retrieval.Columns(), 1))
                return NotWritten(m_paths[k], WriteReason(errno));
            // Only chosen outputs get a row buffer. An empty buffer is how Compute tells an output
            // that was not chosen.
            m_rows[k].resize(std::size_t(m_retrieval.Columns()));
        }
        return Written();
    }

    RunOutcome Compute(IRadianceRows& source, const std::string& inputPath, const RowProgress& progress) {
        const std::int32_t rows = m_retrieval.Rows();
        // One row holds Columns()*8 floats, with a pixel's eight bands together, as both radiance
        // sources deliver it.
        std::vector<float> radiances(std::size_t(m_retrieval.Columns()) * kBandCount);
        std::array<float*, kOutputCount> targets{};
        // Outputs that were not chosen get nullptr, so ComputeRow skips them and no scanline is
        // written for them.
        for (std::size_t k = 0; k < kOutputCount; ++k) targets[k] = m_rows[k].empty() ? nullptr : m_rows[k].data();
        for (std::int32_t r = 0; r < rows; ++r) {
            if (!source.ReadRow(std::uint32_t(r), radiances.data()))
                return Failed(FailureMessage(inputPath, source.Error()));
            // The row is computed straight into the output buffers, which are written out before
            // the next row replaces them.
            m_retrieval.ComputeRow(r, radiances.data(), targets);
            for (std::size_t k = 0; k < kOutputCount; ++k) {
                errno = 0;
                if (targets[k] && m_outputs[k].WriteScanline(targets[k], std::uint32_t(r)) != 1)
                    return NotWritten(m_paths[k], WriteReason(errno));
            }
            if (progress) progress(r, rows);
        }
        // The files are closed only after the last row. A failure in the middle returns early and
        // leaves them to the uncommitted group.
        for (std::size_t k = 0; k < kOutputCount; ++k) {
            errno = 0;
            if (targets[k] && !m_outputs[k].Close()) return NotWritten(m_paths[k], WriteReason(errno));
        }
        return Written();
    }

private:
    const COceanRetrieval& m_retrieval;
    const RetrievalRequest& m_request;
    std::array<CGeoTiffImage, kOutputCount> m_outputs;
    std::array<std::string, kOutputCount> m_paths;
    // The row buffers for each output; their sizes also mark which outputs are made.
    std::array<std::vector<float>, kOutputCount> m_rows;
};

}  // namespace

// The side files are always written; the band stack is written only when at least one band is
// chosen. The whole group is committed at the end.
RunOutcome ImportProduct(const ImportRequest& request, const RowProgress& progress) {
    COceanProduct product;
    // A failed Open and a failed ReadIdentity both give nullopt, and product.Error() then carries
    // the reason.
    const auto id = product.Open(request.productPath) ? product.ReadIdentity() : std::nullopt;
    if (!id) return Failed(FailureMessage(request.productPath, product.Error()));
    const std::string base = ProductBaseName(*id);
    const SideFilePaths sides = SideFilePathsFor(request.outputFolder, base);
    const std::string image = InFolder(request.outputFolder, base + ".tif");
    const bool stacked = std::any_of(request.bands.begin(), request.bands.end(), [](bool b) { return b; });
    std::vector<std::string> outputs{sides.dat, sides.inp, sides.corner};
    if (stacked) outputs.push_back(image);
    // Both refusals come before the group exists, so a refused import writes nothing.
    if (NamesAnInput(outputs, {request.productPath}) || !MayReplace(request.mayReplace, outputs)) return Refused();
    COutputGroup group;
    std::string message;
    if (!WriteSideFiles(product, sides, kSeacolorSatellite, group, message))
        return Failed(message, group.Error());
    // With no band chosen, the side files are committed on their own and the success text says
    // that only they were prepared.
    if (!stacked) return CommitAll(group, kSideFilesOnly);
    // Band rows can only be read after SelectBands, so this must come before WriteBandStack.
    if (!product.SelectBands(id->lines, id->pixels))
        return Failed(FailureMessage(request.productPath, product.Error()));
    // On failure the group is dropped without a commit, so the side files already written
    // disappear with it.
    if (RunOutcome stack = WriteBandStack(product, *id, request.bands, image, group, progress); !stack.ok)
        return stack;
    return CommitAll(group, kImportDone);
}

std::string WindFileMissing(const std::string& windFolder, const std::string& name) {
    return std::string(kWindFileMissing) + "\n" + InFolder(windFolder, name);
}

std::array<std::string, kOutputCount> OutputFileNames(const std::string& suffix) {
    std::array<std::string, kOutputCount> names;
    // For example, suffix "scene.tif" gives "chl_scene.tif" in slot 0 and "Lchl_scene.tif" in the
    // last slot.
    for (std::size_t k = 0; k < kOutputCount; ++k) names[k] = kOutputPrefixes[k] + suffix;
    return names;
}

StackInfo CheckStackImage(const std::string& path) {
    StackInfo info;
    CGeoTiffImage image;
    if (!image.Open(path)) {
        info.outcome = NotOpened(path, image);
        return info;
    }
    info.rows = std::int32_t(image.m_imageLength);
    info.columns = std::int32_t(image.m_imageWidth);
    info.bands = image.m_samplesPerPixel;
    // The suite's eight-band text is checked first; the remaining stack problems come from
    // StackImageProblem.
    if (info.bands != kBandCount)
        info.outcome = Failed("All 8 Bands are not present in the Image\n" + path + "\nExiting");
    else if (const std::string problem = StackImageProblem(image); !problem.empty())
        info.outcome = Failed(FailureMessage(path, problem));
    else
        info.outcome = Succeeded();
    return info;
}

// Checks run in this order: ancillary and wind-speed file, stack image, sizes, then refusal. The
// image itself is opened a second time to be read, because CheckStackImage's handle is local to
// it.
RunOutcome ComputeFromImage(const RetrievalRequest& request, const RowProgress& progress) {
    const std::string inpPath = FindAncillaryFile(request.inputPath);
    OceanAncillaryFile ancillary;
    std::string message;
    if (!PrepareRetrieval(inpPath, inpPath, request.windFolder, ancillary, message)) return Failed(message);
    const StackInfo stack = CheckStackImage(request.inputPath);
    if (!stack.outcome.ok) return stack.outcome;
    CGeoTiffImage image;
    if (!image.Open(request.inputPath)) return NotOpened(request.inputPath, image);
    if (!SizesAgree(ancillary, stack.rows, stack.columns, inpPath, "image", message)) return Failed(message);
    const COceanRetrieval retrieval(ancillary, request.outputs, request.choice);
    CRetrievalRun run(retrieval, request);
    // The suffix is the input's file name. An input "/d/scene.tif" gives outputs such as
    // "chl_scene.tif" in the output folder.
    const std::string suffix = fs::path(request.inputPath).filename().string();
    const std::vector<std::string> outputs = MadeOutputPaths(request, suffix);
    // The wind-speed file counts as an input too, so the check is only possible once the ancillary
    // file has been parsed.
    if (NamesAnInput(outputs, {request.inputPath, inpPath, InFolder(request.windFolder, ancillary.windFileName)}) ||
        !MayReplace(request.mayReplace, outputs))
        return Refused();
    COutputGroup group;
    CImageRadianceRows rows(image);
    // The input image is the template for every output, and Compute reads from that same image.
    RunOutcome ran = run.CreateOutputs(suffix, &image, group);
    if (ran.ok) ran = run.Compute(rows, request.inputPath, progress);
    // The group is committed only when creation and computation both succeeded; otherwise the
    // first failure is returned unchanged.
    return ran.ok ? CommitAll(group, kRetrievalDone) : ran;
}

RunOutcome ComputeFromProduct(const RetrievalRequest& request, const RowProgress& progress) {
    COceanProduct product;
    const auto id = product.Open(request.inputPath) ? product.ReadIdentity() : std::nullopt;
    if (!id) return Failed(FailureMessage(request.inputPath, product.Error()));
    const std::string base = ProductBaseName(*id);
    const SideFilePaths paths = SideFilePathsFor(request.outputFolder, base);
    std::vector<std::string> outputs{paths.dat, paths.inp, paths.corner};
    // Outputs take the product's base name plus ".tif" as their suffix.
    for (const std::string& path : MadeOutputPaths(request, base + ".tif")) outputs.push_back(path);
    if (NamesAnInput(outputs, {request.inputPath}) || !MayReplace(request.mayReplace, outputs)) return Refused();
    COutputGroup group;
    std::string message;
    OceanAncillaryFile ancillary;
    if (!WriteSideFiles(product, paths, kBrinewiseSatellite, group, message)) return Failed(message, group.Error());
    // The ".INP" exists only at its temporary write path until the commit, so it is read from
    // there. Messages still name the destination.
    if (!PrepareRetrieval(group.WritePathOf(paths.inp), paths.inp, request.windFolder, ancillary, message))
        return Failed(message);
    if (!product.SelectBands(id->lines, id->pixels))
        return Failed(FailureMessage(request.inputPath, product.Error()));
    // Lines are rows and pixels are columns, the same order WriteBandStack uses.
    if (!SizesAgree(ancillary, id->lines, id->pixels, paths.inp, "product", message)) return Failed(message);
    // The wind-speed file is named by the ancillary file just written; the side files
    // are still temporary, so a refusal leaves nothing behind.
    if (NamesAnInput(outputs, {InFolder(request.windFolder, ancillary.windFileName)})) return Refused();
    const COceanRetrieval retrieval(ancillary, request.outputs, request.choice);
    CRetrievalRun run(retrieval, request);
    CProductRadianceRows rows(product, id->pixels);
    // There is no template image here, so each output is opened empty with the size estimate.
    RunOutcome ran = run.CreateOutputs(base + ".tif", nullptr, group);
    if (ran.ok) ran = run.Compute(rows, request.inputPath, progress);
    return ran.ok ? CommitAll(group, kRetrievalDone) : ran;
}

}  // namespace oceancolour
