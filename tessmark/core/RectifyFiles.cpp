/*
 * Writes the outputs of the Rectify and Register commands. AskOutputPath picks a destination that
 * is not one of the open inputs. OutputFile keeps a descriptor on the path its raster output
 * object hands out, and the destination changes only through Commit or CommitTogether.
 * RunInverseMapping walks the output grid in bands and pulls source pixels through a SourceWalk.
 * RegisterInto checks the master, the walk plan and the band pairs before RunRegistration rewrites
 * the master's lines inside a copy of it. RunForwardMapping pushes each source pixel forward into
 * output lines held by the WriteBackLines cache.
 */
#include "tessmark/core/RectifyFiles.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffStriles.h"
#include "tessmark/core/RawImages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace tessmark {
namespace fs = std::filesystem;

namespace {

// Each char is cast to unsigned char because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only the first occurrence of key is replaced; if key is absent the text comes back unchanged,
// e.g. "%1" in "Replace %1?" with "a.mrz" gives "Replace a.mrz?".
std::string Replace(std::string text, const char* key, const std::string& value) {
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, std::strlen(key), value);
    return text;
}

// Any successful stat counts, so a directory of that name also exists here.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Copies the whole of `from` into the open descriptor.
bool CopyInto(const std::string& from, int fd) {
    // Not blocking: the file may have been swapped for a named pipe since it was read.
    const int in = raster::OpenRegularForReading(from);
    // On failure to open, errno is left as the open set it, and OutputFile's constructor reports
    // that errno.
    if (in < 0) return false;
    // The file is copied in blocks of up to 1 MiB.
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 bytes is the end of the file and ends the copy with success; a negative
        // result other than EINTR fails it.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // write may take fewer bytes than asked, so the rest of the block is written until all
        // `got` bytes are out.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            // A write of 0 bytes is also a failure, so a full device cannot make this loop spin.
            if (put <= 0) {
                ::close(in);
                return false;
            }
            done += put;
        }
    }
    ::close(in);
    return ok;
}

}  // namespace

// The suffix test ignores case: ("a.MRZ", ".mrz") stays "a.MRZ", while ("a", ".mrz") becomes
// "a.mrz".
std::string WithExtension(const std::string& path, const std::string& ext) {
    if (path.size() >= ext.size() && Lower(path.substr(path.size() - ext.size())) == Lower(ext)) return path;
    return path + ext;
}

// Only the last extension is swapped: "dir/a.b.tif" with ".mrz" gives "dir/a.b.mrz".
std::string TitleWithExtension(const std::string& path, const std::string& ext) {
    const fs::path p(path);
    return (p.parent_path() / (p.stem().string() + ext)).string();
}

// With no working folder the bare name is returned, and it resolves against the current directory.
std::string WorkingFile(const TessmarkState& state, const char* name) {
    return state.workingFolder.empty() ? std::string(name) : (fs::path(state.workingFolder) / name).string();
}

// These are the paths an output may not be written over: every open image, plus the corrected and
// uncorrected paths while they are open. Duplicates are kept.
std::vector<std::string> OpenInputs(const TessmarkState& state) {
    std::vector<std::string> inputs = state.openImages;
    if (state.correctedOpen) inputs.push_back(state.correctedPath);
    if (state.uncorrectedOpen) inputs.push_back(state.uncorrectedPath);
    return inputs;
}

std::optional<std::string> AskOutputPath(const TessmarkState& state, OutputQuestion question) {
    platform::FileDialogRequest& request = question.request;
    request.kind = platform::FileDialogKind::Save;
    // The dialog leaves the replace question to this function, because it must be asked about the
    // path after question.name has changed it.
    request.callerConfirmsOverwrite = true;
    std::vector<std::string> inputs = OpenInputs(state);
    inputs.insert(inputs.end(), question.moreInputs.begin(), question.moreInputs.end());
    for (;;) {
        const auto chosen = platform::GetSaveFileName(request);
        // A cancelled dialog or an empty choice ends the question with no path.
        if (!chosen || chosen->empty()) return std::nullopt;
        const std::string path = question.name ? question.name(*chosen) : *chosen;
        // A path is refused when it, or the companion path derived from it, is one of the inputs.
        const bool refused = raster::RefuseOutputOverInput(path, inputs) ||
                             (question.companion && raster::RefuseOutputOverInput(question.companion(path), inputs));
        if (refused) {
            // The user's choice stays in the dialog for another try.
            request.initialName = *chosen;
            continue;
        }
        // An existing file is replaced only on Yes; any other answer ends the question without
        // asking for another path.
        if (Exists(path) && platform::MessageBox(Replace(msg::kReplaceFile, "%1", path), kAppTitle,
                                                 platform::MB_YESNO | platform::MB_ICONEXCLAMATION) != platform::IDYES)
            return std::nullopt;
        return path;
    }
}

// This overload packs its arguments into an OutputQuestion; it sets no companion.
std::optional<std::string> AskOutputPath(const TessmarkState& state, const char* filter,
                                         const std::function<std::string(const std::string&)>& name,
                                         const std::string& initialName, std::vector<std::string> moreInputs) {
    OutputQuestion question;
    question.request.filter = filter;
    question.request.initialName = initialName;
    question.name = name;
    question.moreInputs = std::move(moreInputs);
    return AskOutputPath(state, std::move(question));
}

// Any failure stores a reason in m_error and leaves m_fd unset, so later WriteAt calls refuse. A
// non-empty copyOf seeds the write path with that whole file, so lines can be changed in place.
OutputFile::OutputFile(const std::string& destination, const std::string& copyOf) : m_safe(destination) {
    if (!m_safe.IsOpen()) {
        m_error = m_safe.Error();
        return;
    }
    // The descriptor is opened for reading as well as writing, because ReadAt and the line cache
    // read back lines of this same file.
    const int fd = ::open(m_safe.WritePath().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        Fail(errno);
        return;
    }
    if (!copyOf.empty() && !CopyInto(copyOf, fd)) {
        Fail(errno);
        ::close(fd);
        return;
    }
    m_fd = fd;
}

OutputFile::~OutputFile() {
    if (m_fd >= 0) ::close(m_fd);
}

// The return value is always false, so callers can write `return Fail(e)`. An error of 0 gives a
// generic reason.
bool OutputFile::Fail(int error) {
    // The first failure is the one that tells why.
    if (m_error.empty()) m_error = error != 0 ? std::strerror(error) : "the data could not be stored";
    return false;
}

// pwrite does not move the descriptor's offset, so writes at different offsets do not depend on
// each other's order.
bool OutputFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t n) {
    if (m_fd < 0) return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t done = 0; done < n;) {
        const ssize_t put = ::pwrite(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return Fail(errno);
        // A write that takes no bytes is reported as ENOSPC rather than retried forever.
        if (put == 0) return Fail(ENOSPC);
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The buffer is zeroed first, so bytes past the end of the file read as 0 and the call still
// returns true. A fresh output therefore reads as blank lines.
bool OutputFile::ReadAt(std::uint64_t offset, void* bytes, std::size_t n) const {
    ++m_reads;
    auto* p = static_cast<std::uint8_t*>(bytes);
    std::memset(p, 0, n);
    for (std::size_t done = 0; done < n;) {
        const ssize_t got = ::pread(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// errno is saved straight after close. m_fd is cleared even when close fails, so the descriptor is
// never closed twice.
bool OutputFile::Close() {
    if (m_fd < 0) return false;
    const bool closed = ::close(m_fd) == 0;
    const int error = errno;
    m_fd = -1;
    return closed || Fail(error);
}

// The descriptor is closed before committing, so a close error stops the commit. An error that was
// already recorded is kept over the commit's error.
bool OutputFile::Commit() {
    if (!Close()) return false;
    if (!m_safe.Commit()) {
        if (m_error.empty()) m_error = m_safe.Error();
        return false;
    }
    return true;
}

// Every file is closed before any commit. The first close failure returns without committing any
// of them.
bool OutputFile::CommitTogether(const std::vector<OutputFile*>& files) {
    std::vector<raster::CSafeOutput*> outputs;
    for (OutputFile* file : files) {
        if (!file->Close()) return false;
        outputs.push_back(&file->m_safe);
    }
    if (raster::CSafeOutput::CommitTogether(outputs)) return true;
    for (OutputFile* file : files)
        if (file->m_error.empty()) file->m_error = file->m_safe.Error();
    return false;
}

// Reads a file stored band by band within each line. A line holds band 0 for all columns, then
// band 1, and so on. The returned reader keeps `file` by reference, so the file must outlive the
// BlockSource.
BlockSource BilBlocks(const RawFile& file, const BilLayout& layout) {
    BlockSource s;
    s.lines = int(layout.rows);
    s.cols = int(layout.cols);
    s.bands = layout.bands;
    s.sampleBytes = layout.sampleBytes;
    s.rereadable = true;
    s.InPlaceBlocks(std::size_t(layout.sampleBytes));
    const std::size_t w = std::size_t(layout.sampleBytes), bands = std::size_t(layout.bands);
    s.read = [&file, layout, w, bands, part = std::vector<std::uint8_t>()](
                 const SourceRect& r, std::uint8_t* out, std::size_t stride, std::uint8_t* lineRead) mutable {
        part.resize(std::size_t(r.cols) * w);
        // Every line starts marked as read; a failed band read clears only that line's mark, and
        // the remaining lines are still read.
        std::fill_n(lineRead, r.lines, std::uint8_t{1});
        bool all = true;
        for (int l = 0; l < r.lines; ++l) {
            std::uint8_t* line = out + std::size_t(l) * stride;
            const std::uint64_t start = layout.headerSize + std::uint64_t(r.top + l) * layout.LineBytes();
            for (std::size_t b = 0; b < bands && lineRead[l]; ++b) {
                // With 100 columns, 2-byte samples, band 1 and left 10, the read starts at start +
                // (1*100+10)*2 = start+220.
                const std::uint64_t at = start + (b * std::uint64_t(layout.cols) + std::uint64_t(r.left)) * w;
                if (!file.ReadAt(at, part.data(), part.size())) {
                    lineRead[l] = 0;
                    all = false;
                    break;
                }
                PutBand(part.data(), r.cols, int(bands), int(b), int(w), line);
            }
        }
        return all;
    };
    return s;
}

// The plan fits when the bytes of all output lines that one source line can reach stay within
// raster::BlockBudget().
bool CachePlan::Fits() const { return spanBytes <= raster::BlockBudget(); }

// Returns an empty string when the plan fits.
std::string CachePlan::Problem() const {
    if (Fits()) return {};
    return "as the fit turns it, one of its lines reaches " + std::to_string(span.lines) +
           " lines of the output, held at once: " + raster::OverBudgetText(spanBytes, "writing one file may hold");
}

WalkPlan PlanSourceWalk(const RegisterSource& s, const SourceMapping& map, const PositionGrid& grid,
                        std::size_t outLineBytes) {
    return PlanWalk(map, grid, s.source, outLineBytes);
}

// span counts the output lines that a single source line reaches under the forward map. Output
// sizes are clamped to INT32_MAX for the int parameters. For example, 40 lines of 3000 bytes give
// spanBytes 120000.
CachePlan PlanOutputCache(const Polynomial& forward, int rows, int cols, platform::CPoint shift,
                          const BilLayout& output) {
    CachePlan plan;
    plan.span = ReachedLines(forward, {0, 0, cols, rows}, shift, int(std::min<std::int64_t>(output.rows, INT32_MAX)),
                             int(std::min<std::int64_t>(output.cols, INT32_MAX)), 1);
    plan.spanBytes = std::uint64_t(plan.span.lines) * output.LineBytes();
    return plan;
}

// The PositionGrid fields are ordered x0, y0, cols, rows.
PositionGrid RectifyGrid(platform::CPoint origin, int rows, int cols) { return {origin.x, origin.y, cols, rows}; }

// Returns the overlap of the output rectangle, the master's extent and the area bounds, or an
// empty grid when they do not overlap. Sums are taken in 64 bits. Example: x0=-5, cols=20,
// masterCols=10, area 0..8 gives left 0 and right min(15,10,8)=8, so 8 columns.
PositionGrid RegisterGrid(const RegisterArea& area, int rows, int cols, int x0, int y0, std::int64_t masterRows,
                          std::int64_t masterCols) {
    const platform::CRect a = area.Bounds();
    const std::int64_t left = std::max<std::int64_t>({x0, 0, a.left}), top = std::max<std::int64_t>({y0, 0, a.top});
    const std::int64_t right = std::min<std::int64_t>({std::int64_t(x0) + cols, masterCols, a.right});
    const std::int64_t bottom = std::min<std::int64_t>({std::int64_t(y0) + rows, masterRows, a.bottom});
    if (right <= left || bottom <= top) return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

bool RunInverseMapping(IImageFile& image, const RectifyJob& job,
                       const std::function<bool(int line, const std::uint8_t* bytes)>& write) {
    platform::WaitCursor wait;
    // Progress advances about every 1/70 of the map's rows, e.g. every 2nd line for 140 rows, and
    // never steps by less than 1.
    const int step = std::max(job.map.Rows() / 70, 1);
    SourceWalk walk(job.map, RectifyGrid(job.origin, job.rows, job.cols), job.source, job.plan);
    const int bandRows = walk.BandRows();
    PixelCopy copy{job.out, job.source.sampleBytes, 0, {}, true};
    for (int b = 0; b < job.source.bands; ++b) copy.bands.emplace_back(b, b);
    // Every output line is filled across its full width, from column 0 to job.cols.
    const std::vector<ColumnRuns> runs(std::size_t(bandRows), ColumnRuns{{0, job.cols}});
    // One buffer of at most bandRows lines is reused for each band; the line pointers are reset
    // per band because the last band can be shorter.
    std::vector<std::uint8_t> band(std::size_t(std::max(std::min(bandRows, job.rows), 0)) * job.lineBytes);
    std::vector<std::uint8_t*> lines(static_cast<std::size_t>(bandRows));
    for (int r0 = 0; r0 < job.rows; r0 += bandRows) {
        const int n = std::min(bandRows, job.rows - r0);
        for (int k = 0; k < n; ++k) lines[std::size_t(k)] = band.data() + std::size_t(k) * job.lineBytes;
        if (!walk.Copy(r0, n, runs, lines, copy)) return false;
        for (int k = 0; k < n; ++k) {
            const int y = job.origin.y + r0 + k;
            // write gets the line relative to the output, while the progress test uses the
            // absolute line y.
            if (!write(r0 + k, lines[std::size_t(k)])) return false;
            if (y % step == 0 && image.m_progress.m_percent < 100) image.m_progress.Advance();
        }
    }
    return true;
}

// Accepts only .mrz and .z9 files, in any case. Returns nothing after showing a message when the
// kind, header or layout does not suit.
std::optional<MasterFile> OpenMaster(const std::string& path, int sampleBytes) {
    MasterFile m{path, {}};
    RawFile file;
    const std::string ext = Lower(fs::path(path).extension().string());
    if ((ext != ".mrz" && ext != ".z9") || !file.Open(path)) {
        platform::MessageBox(Replace(msg::kMasterKind, "%1", path), kAppTitle);
        return std::nullopt;
    }
    m.layout.headerSize = MRZ_HEADER_LENGTH;
    bool byLine = true;
    if (ext == ".z9") {
        // A .z9 file begins with its line and column counts in two five-digit fields.
        char size[10] = {};
        file.ReadAt(0, size, sizeof size);
        m.layout.rows = ParseSizeField(size, 5);
        m.layout.cols = ParseSizeField(size + 5, 5);
        m.layout.bands = CZ9Images::kBands;
        m.layout.sampleBytes = 2;
    } else {
        MrzHeaderBytes bytes{};
        auto info = std::make_unique<CImageInfo>();
        std::string text, error;
        file.ReadAt(0, bytes.data(), bytes.size());
        // The parser is given no more bytes than the file holds, so a short file fails here
        // instead of parsing zeros.
        if (!ParseMrzHeader(bytes.data(), std::min<std::size_t>(file.Size(), bytes.size()), *info, text, error)) {
            platform::MessageBox(Replace(msg::kMasterKind, "%1", path), kAppTitle);
            return std::nullopt;
        }
        m.layout.rows = info->m_rows;
        m.layout.cols = info->m_cols;
        m.layout.bands = info->m_bands;
        // Only 16-bit and 8-bit unsigned samples map to a size; any other type gives 0, and the
        // layout check below refuses it.
        m.layout.sampleBytes = info->m_dataType == MRZ_TYPE_UINT16 ? 2 : info->m_dataType == MRZ_TYPE_UINT8 ? 1 : 0;
        byLine = info->m_interleave == 1;
    }
    // The master must have positive sizes, be stored by line, match the source's sample size, and
    // hold at least as many bytes as its layout needs.
    const bool sized = m.layout.rows >= 1 && m.layout.cols >= 1 && m.layout.bands >= 1 && m.layout.sampleBytes > 0 &&
                       file.Size() >= m.layout.FileBytes();
    if (!sized || !byLine || m.layout.sampleBytes != sampleBytes) {
        platform::MessageBox(Replace(msg::kMasterLayout, "%1", path), kAppTitle);
        return std::nullopt;
    }
    return m;
}

// Reads the number after "->", skipping spaces and taking at most 9 digits. "Band2 : -> 3" gives
// 3; text with no arrow or no digits gives 0.
int BandTarget(const std::string& text) {
    const auto arrow = text.find("->");
    if (arrow == std::string::npos) return 0;
    std::size_t i = arrow + 2;
    while (i < text.size() && text[i] == ' ') ++i;
    long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 9; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    return digits ? static_cast<int>(value) : 0;
}

// Returns zero-based (master band, source band) pairs sorted by master band. Example: 3 source
// bands, 2 master bands, texts {"->2", "", ""}. Band 1 goes to 2, blank band 2 also goes to 2 and
// overwrites it, and blank band 3 is dropped, so the result is {(1,1)}.
std::optional<std::vector<std::pair<int, int>>> BandPairs(const std::vector<std::string>& texts, int sourceBands,
                                                         int masterBands) {
    std::map<int, int> sourceOf;  // master band -> uncorrected band, 1-based
    for (int s = 1; s <= sourceBands; ++s) {
        const std::string text = s <= int(texts.size()) ? texts[std::size_t(s - 1)] : std::string();
        const bool given = text.find_first_not_of(' ') != std::string::npos;
        const int t = given ? BandTarget(text) : s;
        // Only a target that was typed is checked; an out-of-range typed target, including 0 when
        // no number follows the arrow, refuses the whole list.
        if (given && (t < 1 || t > masterBands)) {
            platform::MessageBox(Replace(Replace(msg::kBandTarget, "%1", std::to_string(s)), "%2", std::to_string(t)),
                                 kAppTitle);
            return std::nullopt;
        }
        // When two source bands name the same master band, the later one wins.
        if (t >= 1 && t <= masterBands) sourceOf[t] = s;
    }
    std::vector<std::pair<int, int>> pairs;
    for (const auto& [t, s] : sourceOf) pairs.emplace_back(t - 1, s - 1);
    return pairs;
}

std::optional<std::vector<std::string>> AskBandMap(const TessmarkState& state, int bands, int targets) {
    // Without a callback to ask, the result is the same as a cancelled question.
    if (!state.askBandMap) return std::nullopt;
    BandMapRequest request;
    for (int b = 1; b <= bands; ++b) request.labels.push_back("Band" + std::to_string(b) + " : ");
    request.targets = targets;
    return state.askBandMap(request);
}

bool RunRegistration(IImageFile& image, const RegisterJob& job, const MasterFile& master, const char* failure) {
    // The master is copied onto its own write path, and its lines are changed in that copy. A
    // failure before Commit returns without committing.
    OutputFile out(master.path, master.path);
    const auto fail = [&](const std::string& detail) {
        platform::MessageBox(failure, kAppTitle, platform::MB_OK, detail);
        return false;
    };
    if (!out.IsOpen()) return fail(raster::WriteFailureDetail(master.path, out.Error()));
    platform::WaitCursor wait;
    // The area spans decide which columns of each master line receive pixels.
    const RegisterArea area(image.State(), job.map.Rows(), job.map.Cols());
    const BilLayout& m = master.layout;
    const PositionGrid grid = RegisterGrid(area, job.rows, job.cols, job.x0, job.y0, m.rows, m.cols);
    SourceWalk walk(job.map, grid, job.source, job.plan);
    const PixelCopy copy{LineLayout::ByLine(int(m.cols)), job.source.sampleBytes, grid.x0, job.bands};
    const int step = std::max(job.map.Rows() / 70, 1), bandRows = walk.BandRows();
    image.m_progress.m_percent = 0;
    const std::size_t lineBytes = std::size_t(m.LineBytes());
    std::vector<std::uint8_t> band;
    std::vector<std::uint8_t*> lines(static_cast<std::size_t>(bandRows));
    std::vector<ColumnRuns> runs(static_cast<std::size_t>(bandRows));
    const int firstLine = std::max(job.y0, 0), lastLine = int(std::min<std::int64_t>(job.y0 + std::int64_t(job.rows), m.rows));
    const int firstCol = std::max(job.x0, 0), lastCol = int(std::min<std::int64_t>(job.x0 + std::int64_t(job.cols), m.cols));
    // at(u) is the byte offset of master line u past the header.
    const auto at = [&](int u) { return m.headerSize + std::uint64_t(u) * m.LineBytes(); };
    for (int u = firstLine; u < lastLine; ++u) {
        // The grid lines of a band from here, as the plan walked them: the master lines
        // they touch are read, filled and written back.
        const int r0 = u - grid.y0;
        // A band is handled where its first grid line falls; with grid.y0=10 and bandRows 4, bands
        // start at u=10, 14, 18.
        if (r0 >= 0 && r0 < grid.rows && r0 % bandRows == 0) {
            const int n = std::min(bandRows, grid.rows - r0);
            band.resize(std::size_t(n) * lineBytes);
            for (int k = 0; k < n; ++k) {
                runs[std::size_t(k)].clear();
                const int from = std::max(firstCol, grid.x0), to = std::min(lastCol, grid.x0 + grid.cols);
                // The spans are moved into grid columns, because the copy counts from grid.x0.
                for (const auto& [a, b] : area.Spans(u + k, from, to))
                    runs[std::size_t(k)].emplace_back(a - grid.x0, b - grid.x0);
                lines[std::size_t(k)] = band.data() + std::size_t(k) * lineBytes;
                // A line with no span is neither read nor written back, so that master line stays
                // as it was.
                if (!runs[std::size_t(k)].empty() && !out.ReadAt(at(u + k), lines[std::size_t(k)], lineBytes))
                    return fail(raster::ReadFailureDetail(master.path, errno));
            }
            // Without a job-specific message, the read failure is described by the image's path.
            if (!walk.Copy(r0, n, runs, lines, copy))
                return fail(job.readFailure ? job.readFailure() : raster::ReadFailureDetail(image.m_file.Path(), 0));
            for (int k = 0; k < n; ++k)
                if (!runs[std::size_t(k)].empty() && !out.WriteAt(at(u + k), lines[std::size_t(k)], lineBytes))
                    return fail(raster::WriteFailureDetail(master.path, out.Error()));
        }
        // Progress advances on every line in the range, including lines no band starts on.
        if (u % step == 0 && image.m_progress.m_percent < 100) image.m_progress.Advance();
    }
    // Only after this commit does the master file carry the new pixels.
    if (!out.Commit()) return fail(raster::WriteFailureDetail(master.path, out.Error()));
    return true;
}

bool RegisterInto(IImageFile& image, const RegisterSource& s, int rows, int cols, int x0, int y0) {
    TessmarkState& state = image.State();
    // The master is written into; the image burnt into it must not be that file.
    if (raster::RefuseOutputOverInput(state.correctedPath, {image.m_file.Path()})) {
        image.m_progress.DestroyWindow();
        return false;
    }
    const auto master = OpenMaster(state.correctedPath, s.source.sampleBytes);
    if (!master) {
        image.m_progress.DestroyWindow();
        return false;
    }
    // A turn whose source lines do not fit is refused before the band question.
    const SourceMapping map(Polynomial::Inverse(state), image.GetRows(), image.GetCols());
    const RegisterArea area(state, image.GetRows(), image.GetCols());
    const PositionGrid grid = RegisterGrid(area, rows, cols, x0, y0, master->layout.rows, master->layout.cols);
    // The walk is planned against the master's line width, so a turn that reaches too many lines
    // is refused before any question.
    const WalkPlan plan = PlanSourceWalk(s, map, grid, std::size_t(master->layout.LineBytes()));
    if (!plan.Fits()) {
        platform::MessageBox(s.failure, kAppTitle, platform::MB_OK, image.m_file.Path() + ": " + plan.Problem());
        image.m_progress.DestroyWindow();
        return false;
    }
    std::optional<std::vector<std::pair<int, int>>> pairs;
    // Band pairs come from the question when asked for; otherwise they pair equal bands, which
    // needs no more source bands than the master has.
    if (s.askBands) {
        const auto texts = AskBandMap(state, s.source.bands, master->layout.bands);
        if (!texts) {
            image.m_progress.DestroyWindow();
            // Cancelling the band question also clears mosaicDefined.
            state.mosaicDefined = false;
            return false;
        }
        pairs = BandPairs(*texts, s.source.bands, master->layout.bands);
    } else if (s.source.bands <= master->layout.bands) {
        pairs.emplace();
        for (int b = 0; b < s.source.bands; ++b) pairs->emplace_back(b, b);
    } else {
        platform::MessageBox(Replace(msg::kMasterBands, "%1", master->path), kAppTitle);
    }
    if (!pairs) {
        image.m_progress.DestroyWindow();
        return false;
    }
    // m_outputPath is set before writing, so it names the master even when registration then
    // fails.
    image.m_outputPath = master->path;
    const RegisterJob job{map, s.source, plan, *pairs, rows, cols, x0, y0, s.readFailure};
    const bool ok = RunRegistration(image, job, *master, s.failure);
    // The progress window is closed on every path out of this function.
    image.m_progress.DestroyWindow();
    return ok;
}

namespace {

// Output lines of the forward mapping, the most recently used ones kept (found by
// their number, in a list of slots linked by index), written back when they leave the
// cache or at the end.
class WriteBackLines {
public:
    // The capacity is the number of whole lines in cacheBytes, but at least 2; e.g. a 1 MiB cache
    // of 3000-byte lines holds 349. m_slotOf has one entry for each output line.
    WriteBackLines(OutputFile& out, const BilLayout& layout, std::uint64_t cacheBytes)
        : m_out(out),
          m_layout(layout),
          m_capacity(std::max<std::uint64_t>(2, cacheBytes / std::max<std::uint64_t>(layout.LineBytes(), 1))),
          m_slotOf(std::size_t(std::max<std::int64_t>(layout.rows, 0)), -1) {}
    // line must lie in 0..rows-1. On a miss, the least recently used slot is written back and
    // reused once the cache is full; otherwise a new slot is added. The line's current bytes are
    // then read, so pixels no source lands on keep what the file holds. Returns null when a read
    // or write fails.
    std::uint8_t* Line(int line) {
        int slot = m_slotOf[std::size_t(line)];
        if (slot < 0) {
            if (m_slots.size() >= m_capacity) {
                slot = m_last;
                if (!WriteBack(slot)) return nullptr;
                m_slotOf[std::size_t(m_slots[std::size_t(slot)].line)] = -1;
            } else {
                slot = int(m_slots.size());
                m_slots.push_back({-1, std::vector<std::uint8_t>(m_layout.LineBytes()), -1, -1});
            }
            Slot& s = m_slots[std::size_t(slot)];
            if (!m_out.ReadAt(Offset(line), s.bytes.data(), s.bytes.size())) return nullptr;
            s.line = line;
            m_slotOf[std::size_t(line)] = slot;
        }
        // A hit or a newly filled slot moves to the front of the order of use.
        if (slot != m_first) {
            Unlink(slot);
            Slot& s = m_slots[std::size_t(slot)];
            s.newer = -1;
            s.older = m_first;
            if (m_first >= 0) m_slots[std::size_t(m_first)].newer = slot;
            m_first = slot;
            // m_last is set here only when the list was empty.
            if (m_last < 0) m_last = slot;
        }
        return m_slots[std::size_t(slot)].bytes.data();
    }
    // Occupied slots are written back in slot order, not in order of use, and they stay cached.
    bool Flush() {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].line >= 0 && !WriteBack(int(i))) return false;
        return true;
    }

private:
    struct Slot {
        int line;
        std::vector<std::uint8_t> bytes;
        int newer, older;  // neighbours in the order of use, -1 at the ends
    };
    std::uint64_t Offset(int line) const { return m_layout.headerSize + std::uint64_t(line) * m_layout.LineBytes(); }
    bool WriteBack(int slot) {
        const Slot& s = m_slots[std::size_t(slot)];
        return m_out.WriteAt(Offset(s.line), s.bytes.data(), s.bytes.size());
    }
    // Takes a slot out of the order of use (a new one is in it not yet).
    void Unlink(int slot) {
        Slot& s = m_slots[std::size_t(slot)];
        if (s.newer >= 0) m_slots[std::size_t(s.newer)].older = s.older;
        if (s.older >= 0) m_slots[std::size_t(s.older)].newer = s.newer;
        if (m_first == slot) m_first = s.older;
        if (m_last == slot) m_last = s.newer;
    }
    OutputFile& m_out;
    BilLayout m_layout;
    std::uint64_t m_capacity;
    std::vector<int> m_slotOf;  // output line -> its slot, or -1
    std::vector<Slot> m_slots;
    int m_first = -1, m_last = -1;  // the most and the least recently used slot
};

}  // namespace

bool RunForwardMapping(IImageFile& image, const Polynomial& forward, platform::CPoint shift, OutputFile& out,
                       const BilLayout& output, int progressDivisor, std::uint64_t cacheBytes) {
    platform::WaitCursor wait;
    // The source is read as 3 bands of 1-byte samples, stored band by band within each line after
    // the MRZ header.
    const BilLayout source{MRZ_HEADER_LENGTH, image.GetRows(), image.GetCols(), 3, 1, false};
    WriteBackLines lines(out, output, cacheBytes);
    std::vector<std::uint8_t> row(source.LineBytes());
    const int step = std::max(image.GetRows() / progressDivisor, 1);
    for (int r = 0; r < image.GetRows(); ++r) {
        if (!image.m_file.ReadAt(source.headerSize + std::uint64_t(r) * source.LineBytes(), row.data(), row.size()))
            return false;
        for (int c = 0; c < image.GetCols(); ++c) {
            const auto [fx, fy] = forward.Map(c, r);
            // Pixels whose mapped position ToIndex turns into no index are skipped, as are those
            // outside the output after the shift.
            const auto X = ToIndex(fx), Y = ToIndex(fy);
            if (!X || !Y) continue;
            const std::int64_t x = std::int64_t(*X) - shift.x, y = std::int64_t(*Y) - shift.y;
            if (x < 0 || x >= output.cols || y < 0 || y >= output.rows) continue;
            std::uint8_t* line = lines.Line(int(y));
            if (!line) return false;
            // Band b of output column x sits at b*cols+x; with 500 columns, band 2 and x=7, that
            // is byte 1007. A later source pixel that lands on the same spot overwrites an earlier
            // one.
            for (int b = 0; b < 3; ++b) line[std::size_t(b * output.cols + x)] = row[std::size_t(b * source.cols + c)];
        }
        if (r % step == 0 && image.m_progress.m_percent < 100) image.m_progress.Advance();
    }
    // Writing back the cached lines completes the data. Committing the file is left to the caller.
    return lines.Flush();
}

}  // namespace tessmark
