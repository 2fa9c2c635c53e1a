#pragma once
// Writing a file that may replace an existing one, the open source included.
//
// The output is written to a fresh temporary file in the destination's folder and
// moved onto the destination in one rename once it is complete, so the old file is
// never deleted or truncated before the new one exists. Whatever fails, the old
// file stays byte-identical and the temporary file is removed, also when a SIGTERM,
// SIGHUP or SIGINT ends the program while it writes (LiveTemporaries.h). Messages
// built by the raster core's failure details name the destination, never the
// temporary file.
//
//   raster::CSafeOutput out(destination);
//   if (!out.IsOpen()) ...                      // folder not writable
//   write the file at out.WritePath(), close it and check the close
//   if (!out.Commit()) ... show "Error in creating outputfile : 1014"
//   (leaving scope without Commit removes the temporary file)
#include "raster/core/LiveTemporaries.h"

#include <string>
#include <vector>

namespace raster {

class CSafeOutput {
public:
    explicit CSafeOutput(const std::string& destination);
    ~CSafeOutput();
    CSafeOutput(const CSafeOutput&) = delete;
    CSafeOutput& operator=(const CSafeOutput&) = delete;

    // A temporary file was created next to the destination.
    bool IsOpen() const { return !m_tempPath.empty(); }
    // Where the caller writes.
    const std::string& WritePath() const { return m_tempPath; }
    // The file that Commit replaces or creates (symbolic links resolved).
    const std::string& FinalPath() const { return m_finalPath; }

    // Moves the written file onto the destination. Refuses to replace an existing
    // file that is read-only for us. The temporary file is gone afterwards either way.
    bool Commit();
    // Removes the temporary file; the destination is left as it was.
    void Abandon();
    // Moves several written files onto their destinations as one: all or none. When
    // one cannot be moved, those moved before it are undone (the file each replaced is
    // put back, or the new one removed where there was none), the rest are abandoned,
    // and the one that failed has the Error().
    static bool CommitTogether(const std::vector<CSafeOutput*>& outputs);

    const std::string& Error() const { return m_error; }

private:
    std::string m_finalPath;
    std::string m_tempPath;
    std::string m_error;
    LiveTemporary m_temporary;
};

// True when both paths name the same existing file on disk (same device and inode),
// whatever their spelling; false when either does not exist.
bool IsSameFile(const std::string& a, const std::string& b);

// The first of a run's input files that its output path names (IsSameFile: under any
// spelling or link), or empty. Empty paths among the inputs are skipped.
std::string InputNamedByOutput(const std::string& output, const std::vector<std::string>& inputs);

// An output must never replace a file the run reads. When the output names one of the
// inputs, says so with both paths and returns true: the caller stops before writing and
// keeps the user's entries for another choice.
bool RefuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs);

// "<path> already exists.\nDo you want to replace it?" with Yes and No: the one question
// asked before an existing file (a link's name counts) is replaced. True when nothing
// is there or the user says Yes. An empty caption gives the application's name.
bool MayReplace(const std::string& path, const std::string& caption = {});

// Those of `paths` that are there (a link's name counts), in order; empty paths skipped.
std::vector<std::string> ExistingFiles(const std::vector<std::string>& paths);

// Paths as a message lists them: each folder once, "In <folder>:", followed by the names
// of its files, one a line and indented; folders in the order their first file comes,
// files in the order given. A path without a folder stands alone, as it is.
//   {"/out/a.tif", "/out/b.tif"} -> "In /out:\n  a.tif\n  b.tif"
std::string FilesByFolder(const std::vector<std::string>& paths);

// A message's text as it stands with FilesByFolder(paths) below it (the text alone
// when there are none): the many-files question, and what follows a No to it.
std::string TextNamingFiles(const std::string& text, const std::vector<std::string>& paths);

// The many-files form, for a run that writes several files at once: one question
// before any of them is replaced (TextNamingFiles of `question` and those there), with Yes
// and No. True when none is there or the user says Yes.
bool MayReplaceFiles(const std::vector<std::string>& paths, const std::string& question);

}  // namespace raster
