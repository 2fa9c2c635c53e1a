#include "tessmark/core/GcpFiles.h"

#include "platform/core/Messages.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/RectifyFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace tessmark {
namespace {

std::string Replace1(const char* text, const std::string& path) {
    std::string s = text;
    if (const auto at = s.find("%1"); at != std::string::npos) s.replace(at, 2, path);
    return s;
}

bool WriteBytes(OutputFile& out, const std::string& bytes) {
    return out.IsOpen() && out.WriteAt(0, bytes.data(), bytes.size());
}

// Writes the bytes through a temporary file renamed over the destination. Empty when
// written, else the message's detail: the file and the system's reason.
std::string WriteWhole(const std::string& path, const std::string& bytes) {
    OutputFile out(path);
    if (WriteBytes(out, bytes) && out.Commit()) return {};
    return raster::WriteFailureDetail(path, out.Error());
}

// The path with ".txt" in place of the file name's extension.
std::string TextCopyPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".txt";
    return path.substr(0, dot) + ".txt";
}

// The message for a file that cannot be read as an archive, or empty when it can.
std::string WhyNotReadable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Replace1(errno == ENOENT ? msg::kFileNotFound : msg::kFileDenied, path);
    if (!S_ISREG(st.st_mode)) return Replace1(msg::kFileDenied, path);
    return {};
}

platform::FileDialogRequest GcpDialog() {
    platform::FileDialogRequest r;
    r.defaultExt = msg::kGcpExtension;
    r.filter = msg::kGcpFilter;
    return r;
}

}  // namespace

bool WriteGcpText(const TessmarkState& state, const std::string& path) {
    if (raster::RefuseOutputOverInput(path, OpenInputs(state))) return false;
    const std::string failure = WriteWhole(path, FormatGcpText(state.uncorrectedPath, state.correctedPath, state.gcpList));
    if (!failure.empty()) {
        platform::MessageBox(msg::kGcpTextError, kAppTitle, platform::MB_OK, failure);
        return false;
    }
    return true;
}

// The archive and its text copy land together or not at all: a half-written pair
// would pass for a saved list. An earlier pair stays as it was when either fails.
bool WriteGcpPair(const TessmarkState& state, const std::string& path) {
    const std::string textPath = TextCopyPath(path);
    const char* message = msg::kGcpFileError;
    std::string detail;
    {
        OutputFile archive(path);
        OutputFile text(textPath);
        if (WriteBytes(archive, EncodeGcpArchive(state.gcpList)) &&
            WriteBytes(text, FormatGcpText(state.uncorrectedPath, state.correctedPath, state.gcpList)) &&
            OutputFile::CommitTogether({&archive, &text}))
            return true;
        if (!archive.Error().empty()) {
            detail = raster::WriteFailureDetail(path, archive.Error());
        } else {
            message = msg::kGcpTextError;
            detail = raster::WriteFailureDetail(textPath, text.Error());
        }
    }
    // Told once the temporary files are gone.
    platform::MessageBox(message, kAppTitle, platform::MB_OK, detail);
    return false;
}

bool SaveGcpData(TessmarkState& state) {
    OutputQuestion question;
    question.request = GcpDialog();
    // The text copy beside it must not replace an image either.
    question.companion = TextCopyPath;
    const auto path = AskOutputPath(state, std::move(question));
    if (!path || !WriteGcpPair(state, *path)) return false;
    state.gcpsUnsaved = false;
    return true;
}

bool ConfirmDropGcps(TessmarkState& state) {
    if (!GcpsAtRisk(state)) return true;
    const std::string detail = std::to_string(state.gcpList.size()) + " GCPs of " +
                               (state.uncorrectedPath.empty() ? std::string("the uncorrected image") : state.uncorrectedPath);
    switch (platform::MessageBox(msg::kGcpsNotSaved, kAppTitle, platform::MB_SAVEDISCARDCANCEL | platform::MB_ICONQUESTION,
                                 detail)) {
    case platform::IDYES: return SaveGcpData(state);
    case platform::IDNO: return true;
    default: return false;
    }
}

bool SaveGcpText(const TessmarkState& state) { return WriteGcpText(state, msg::kGcpTextName); }

int LoadGcpData(TessmarkState& state, bool infoDialogShown) {
    if (!state.gcpSessionOpen || !infoDialogShown) return -1;
    const auto path = platform::GetOpenFileName(GcpDialog());
    if (!path) return 0;
    std::vector<CGcpData> loaded;
    std::string why = WhyNotReadable(*path);
    if (why.empty()) {
        std::ifstream in(*path, std::ios::binary);
        if (!in) why = Replace1(msg::kFileDenied, *path);
        else why = GcpArchiveMessage(ReadGcpArchive(in, loaded), *path);
    }
    if (!why.empty()) {
        platform::MessageBox(why, kAppTitle);
        return 0;
    }
    if (!ConfirmDropGcps(state)) return 0;
    state.gcpList = std::move(loaded);
    state.gcpsUnsaved = false;
    if (state.gcpList.empty()) {
        state.fitReady = false;
        platform::MessageBox(msg::kGcpEmpty, kAppTitle);
        return 0;
    }
    // The next GCP is numbered after the last one loaded.
    state.nextGcpId = state.gcpList.back().m_id;
    NewCurrentGcp(state);
    state.gcpSessionOpen = true;
    if (state.gcpList.size() > 2) state.firstOrder = true;
    RefitChosenOrder(state);
    return 1;
}

}  // namespace tessmark
