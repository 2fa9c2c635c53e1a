#pragma once
// The files of rectification and registration: output names asked with an overwrite
// confirmation, outputs written through a temporary file that replaces the
// destination only when complete, the master file registration writes into, the
// band assignment of the band-map question, and the three loops every class runs:
// the inverse mapping into a new raster, the inverse mapping into the master, and
// the forward mapping of the ".pct" class.
#include "platform/core/Messages.h"
#include "raster/core/SafeReplace.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/SourceWalk.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessmark {

// The files the program has open, which no output may replace.
std::vector<std::string> OpenInputs(const TessmarkState& state);

// The Save dialog of the request; `name` turns the chosen path into the output's
// (extension rules). An output that is one of the open images or `moreInputs` (or
// whose `companion` is) is refused with a message and the dialog comes back with
// the name chosen; an existing output is replaced only when the user says Yes.
// Nothing on Cancel or No.
struct OutputQuestion {
    platform::FileDialogRequest request;
    std::function<std::string(const std::string&)> name;
    std::vector<std::string> moreInputs;
    // A second file the output brings beside it (the text copy of a GCP file).
    std::function<std::string(const std::string&)> companion;
};
std::optional<std::string> AskOutputPath(const TessmarkState& state, OutputQuestion question);
// The dialog with a filter, a name rule and a proposed name.
std::optional<std::string> AskOutputPath(const TessmarkState& state, const char* filter,
                                         const std::function<std::string(const std::string&)>& name,
                                         const std::string& initialName = {}, std::vector<std::string> moreInputs = {});
// The path with `ext` (".mrz") appended unless it already ends in it, in any case.
std::string WithExtension(const std::string& path, const std::string& ext);
// The chosen folder, the file name without its extension, then `ext`.
std::string TitleWithExtension(const std::string& path, const std::string& ext);
// A fixed file name in the state's working folder.
std::string WorkingFile(const TessmarkState& state, const char* name);

// A file written at offsets through a temporary file; the destination is replaced by
// Commit only. With `copyOf`, the temporary file starts as a copy of that file.
class OutputFile {
public:
    explicit OutputFile(const std::string& destination, const std::string& copyOf = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t n);
    bool ReadAt(std::uint64_t offset, void* bytes, std::size_t n) const;
    // Closes the file and moves it onto the destination.
    bool Commit();
    // Closes the files and moves them onto their destinations as one: all or none (a
    // file each would replace stays as it was). The one that failed has the Error().
    static bool CommitTogether(const std::vector<OutputFile*>& files);
    const std::string& WritePath() const { return m_safe.WritePath(); }
    // Calls of ReadAt so far: what the order of a job's writes costs, told without
    // timing it.
    std::uint64_t Reads() const { return m_reads; }
    // Why the file could not be made, written or moved into place, in the system's
    // words ("No space left on device"); empty while nothing failed.
    const std::string& Error() const { return m_error; }

private:
    bool Fail(int error);
    bool Close();

    raster::CSafeOutput m_safe;
    int m_fd = -1;
    std::string m_error;
    mutable std::uint64_t m_reads = 0;
};

// A band-interleaved-by-line file as the inverse mapping reads it, in blocks of a
// few lines and columns read at their place in the file, the bands of a pixel put
// together.
BlockSource BilBlocks(const RawFile& file, const BilLayout& layout);

// The least the forward mapping's output line cache holds.
inline constexpr std::size_t kLineCacheBytes = 64u << 20;

// What the output line cache of the forward mapping holds at once: the output lines
// that one line of the image reaches together with its neighbour (a turned image's line
// reaches many), and at least kLineCacheBytes, so that no output line is read again
// for each line of the image. Held within what writing one file may hold
// (raster::BlockBudget()); a job that needs more is refused before any work.
struct CachePlan {
    LineSpan span;
    std::uint64_t spanBytes = 0;
    std::uint64_t Budget() const { return std::max<std::uint64_t>(spanBytes, kLineCacheBytes); }
    bool Fits() const;
    // Why it does not fit, for the detail beneath the refusal: what one line reaches,
    // the memory and the budget. Empty when it fits.
    std::string Problem() const;
};
// The output lines the forward mapping of an image of rows x cols, less `shift`,
// reaches.
CachePlan PlanOutputCache(const Polynomial& forward, int rows, int cols, platform::CPoint shift,
                          const BilLayout& output);
// The master positions rectification maps: rows x cols from `origin`.
PositionGrid RectifyGrid(platform::CPoint origin, int rows, int cols);
// The master positions registration maps: the rectangle of rows x cols from (x0, y0)
// within the master and within the registration area.
PositionGrid RegisterGrid(const RegisterArea& area, int rows, int cols, int x0, int y0, std::int64_t masterRows,
                          std::int64_t masterCols);

// The inverse mapping into a new raster of `rows` lines, starting at master position
// `origin`, walked as `plan` walks it; each output line holds `lineBytes` in the `out`
// layout (zero where nothing maps) and is handed to `write`. Progress every (source
// rows / 70, at least 1) master lines.
struct RectifyJob {
    const SourceMapping& map;
    const BlockSource& source;
    const WalkPlan& plan;
    LineLayout out;
    int rows = 0, cols = 0;
    platform::CPoint origin;
    std::size_t lineBytes = 0;
};
bool RunInverseMapping(IImageFile& image, const RectifyJob& job,
                       const std::function<bool(int line, const std::uint8_t* bytes)>& write);

// The master registration writes into: an ".mrz" or ".z9" file, interleaved by line.
struct MasterFile {
    std::string path;
    BilLayout layout;
};
// Reads the master's header; a master of another kind or layout, or of a sample
// width other than `sampleBytes`, is refused with a message.
std::optional<MasterFile> OpenMaster(const std::string& path, int sampleBytes);

// The number after "->" of a mapping text; 0 when there is none.
int BandTarget(const std::string& text);
// (master band, uncorrected band) pairs, 0-based, of the band question's answer:
// an empty text sends band s to band s; a later band replaces an earlier one with
// the same target. An explicit target outside 1 .. master bands is refused with a
// message; an implicit one outside is left out.
std::optional<std::vector<std::pair<int, int>>> BandPairs(const std::vector<std::string>& texts, int sourceBands,
                                                         int masterBands);
// Asks the state's band question for an image of `bands` bands.
std::optional<std::vector<std::string>> AskBandMap(const TessmarkState& state, int bands, int targets);

// The inverse mapping into the master inside the registration area, over master lines
// y0 .. y0 + rows - 1 and columns x0 .. x0 + cols - 1 clipped to the master, walked as
// `plan` walks RegisterGrid; each master line touched is read, changed in its
// assigned bands and written back whole.
struct RegisterJob {
    const SourceMapping& map;
    const BlockSource& source;
    const WalkPlan& plan;
    std::vector<std::pair<int, int>> bands;  // (master band, source band)
    int rows = 0, cols = 0, x0 = 0, y0 = 0;
    // The detail of a source line that could not be read: the file and why; else the
    // image's file is named.
    std::function<std::string()> readFailure;
};
// A failure shows `failure` with the file that failed and why beneath it.
bool RunRegistration(IImageFile& image, const RegisterJob& job, const MasterFile& master, const char* failure);

// Registration of a source into the master (the state's corrected path), with the
// band question when `askBands`, else every band to its own number. The progress
// window is closed at the end.
struct RegisterSource {
    BlockSource source;
    bool askBands = true;
    const char* failure = "";
    std::function<std::string()> readFailure;  // as RegisterJob's
    // The message rectification shows when it cannot read the source.
    const char* rectifyFailure = "";
};
// The walk of the inverse mapping over `grid` for a source of map.Rows() x map.Cols(),
// writing output lines of `outLineBytes`.
WalkPlan PlanSourceWalk(const RegisterSource& source, const SourceMapping& map, const PositionGrid& grid,
                        std::size_t outLineBytes);
bool RegisterInto(IImageFile& image, const RegisterSource& source, int rows, int cols, int x0, int y0);

// The forward mapping of the ".pct" class: every source pixel (3 bands of 8 bits)
// goes to the output position forward(c, r) - shift when 0 <= X < the output's
// columns and 0 <= Y < its lines; later source pixels win. The output lines are kept
// in a cache of `cacheBytes` (PlanOutputCache) and written back when they leave it,
// the least recently used first.
bool RunForwardMapping(IImageFile& image, const Polynomial& forward, platform::CPoint shift, OutputFile& out,
                       const BilLayout& output, int progressDivisor, std::uint64_t cacheBytes = kLineCacheBytes);

}  // namespace tessmark
