/*
 * Finds the leader in the document's image folder, reads records 0 to 17 in one read, and cuts
 * that byte buffer into record spans for the parsers in TqmLeaderRecords. Open parses only the
 * header record, copies its scene values into the members and returns the product name.
 * WriteHeaderDump does the same, then derives the four side paths from that name, writes the
 * ".gcp", ".hdr" and ".inp" files through safe outputs, and last streams the grid points into the
 * ".hgcp" file by reopening the leader. SetSidePaths must run before the outputs are built, since
 * they take those paths.
 */
#include "TqmLeader.h"

#include "platform/core/Messages.h"
#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/TqmLeaderRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

using namespace products;

namespace {

const char* const kLeaderName = "Leader.tqm";
const char* const kMsgNoLeader = "Unable to open file for reading";
const char* const kMsgSideFile = "Could not open file for writing";

// Records 0 to 17: the header record and every grid record the side files name.
constexpr std::size_t kLeaderBytes = static_cast<std::size_t>(kTqmRecordLength) * (kTqmLastGridRecord + 1);

// Record r of the bytes read; shorter or empty where the leader ends early, so its
// fields read as 0.
std::span<const char> recordOf(const std::vector<char>& bytes, int r) {
    const std::size_t start = static_cast<std::size_t>(r) * kTqmRecordLength;
    if (start >= bytes.size()) return {};
    // The min clips a record that the file ends inside; for example, with 7000 bytes read, record
    // 1 gets 880 bytes.
    return std::span<const char>(bytes).subspan(start, std::min<std::size_t>(kTqmRecordLength, bytes.size() - start));
}

// At most 18 records of 6120 bytes (110160 bytes) from offset 0; both callers treat an empty
// optional as an unreadable leader.
std::optional<std::vector<char>> readLeader(const std::string& path) { return ReadFileBytes(path, 0, kLeaderBytes); }

bool writeAll(std::FILE* fp, const std::string& text) {
    // A short write counts as a failure.
    return std::fwrite(text.data(), 1, text.size(), fp) == text.size();
}

// Writes the text through a temporary file that replaces the destination when complete.
bool writeSideFile(raster::CSafeOutput& out, const std::string& text) {
    FilePtr fp(std::fopen(out.WritePath().c_str(), "wb"));
    if (!fp) return false;
    bool ok = writeAll(fp.get(), text);
    // The file is closed even after a failed write, and a failed close also counts, so Commit is
    // reached only when both writing and closing succeeded.
    ok = std::fclose(fp.release()) == 0 && ok;
    return ok && out.Commit();
}

void copyText(char* dst, std::size_t size, const std::string& text) {
    // One byte is kept for the terminator and longer text is cut, so the size must be at least 1;
    // a seven-letter month would keep only three characters in the 4-byte m_szMonth.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

}  // namespace

std::int32_t CTqmLeader::ReadLeaderInt(std::span<const char> record, int first, int last) {
    return LeaderInt(record, first, last);
}

double CTqmLeader::ReadLeaderReal(std::span<const char> record, int first, int last) {
    return LeaderReal(record, first, last);
}

std::string CTqmLeader::LeaderPath() const {
    // With no document the name is searched for as it stands, relative to no folder.
    const std::string folder = m_pDoc ? m_pDoc->m_strImageDir : std::string();
    auto found = FindFileNoCase(folder, kLeaderName);
    // When no match exists the path is still formed, so the failed read names it in the message.
    return found ? *found : JoinPath(folder, kLeaderName);
}

void CTqmLeader::TakeScene(const TqmHeader& h) {
    m_nPath = h.path;
    m_nRow = h.row;
    copyText(m_szSceneId, sizeof m_szSceneId, h.sceneId);
    copyText(m_szMonth, sizeof m_szMonth, h.month);
    m_nDay = h.day;
    m_nYear = h.year;
}

void CTqmLeader::SetSidePaths(const std::string& folder, const std::string& name) {
    // All four side files share the product name as their base and differ only in extension.
    const std::string base = JoinPath(folder, name);
    m_strHdrPath = base + ".hdr";
    m_strGcpPath = base + ".gcp";
    m_strHgcpPath = base + ".hgcp";
    m_strInpPath = base + ".inp";
}

std::string CTqmLeader::Open() {
    const std::string path = LeaderPath();
    auto bytes = readLeader(path);
    if (!bytes) {
        // The text names the leader; why goes beside it.
        platform::AfxMessageBox(kMsgNoLeader + path, platform::MB_OK, raster::OpenFailureReason(path, 0));
        return {};
    }
    // Record 0 is read but never parsed; the header is record 1.
    const TqmHeader header = ParseTqmHeader(recordOf(*bytes, kTqmHeaderRecord));
    TakeScene(header);
    return TqmProductName(header);
}

int CTqmLeader::WriteHeaderDump(const std::string& outputFolder) {
    const std::string path = LeaderPath();
    auto bytes = readLeader(path);
    if (!bytes) return 0;
    const TqmHeader header = ParseTqmHeader(recordOf(*bytes, kTqmHeaderRecord));
    TakeScene(header);
    SetSidePaths(outputFolder, TqmProductName(header));
    const TqmGridCorners grid =
        ParseTqmGridCorners(recordOf(*bytes, kTqmFirstGridRecord), recordOf(*bytes, kTqmLastGridRecord));

    // All three outputs are created before any is written, so if one fails to open, nothing has
    // been written yet.
    raster::CSafeOutput inp(m_strInpPath), hdr(m_strHdrPath), gcp(m_strGcpPath);
    for (const raster::CSafeOutput* out : {&inp, &hdr, &gcp})
        if (!out->IsOpen()) {
            platform::AfxMessageBox(kMsgSideFile, platform::MB_OK, raster::WriteFailureDetail(out->FinalPath(), out->Error()));
            return -1;
        }
    // Written in this order; a failure stops the rest, while the files before it have already been
    // committed.
    const std::pair<raster::CSafeOutput*, std::string> sides[] = {
        {&gcp, FormatTqmGcp(header)}, {&hdr, FormatTqmHdr(header, grid)}, {&inp, FormatTqmInp(header, grid)}};
    for (const auto& [out, text] : sides) {
        // Cleared so that a stale errno cannot become the reason; the output's own error wins,
        // then errno, then the fixed text.
        errno = 0;
        if (writeSideFile(*out, text)) continue;
        const std::string why = !out->Error().empty() ? out->Error() : errno ? std::strerror(errno) : "it could not be written";
        platform::AfxMessageBox(kMsgSideFile, platform::MB_OK, raster::WriteFailureDetail(out->FinalPath(), why));
        return -1;
    }
    // The ".hgcp" file comes last, and its failure is silent: the result is still 0.
    WriteGrid(path, grid.total);
    return 0;
}

void CTqmLeader::WriteGrid(const std::string& leaderPath, std::int32_t total) {
    raster::CSafeOutput out(m_strHgcpPath);
    if (!out.IsOpen()) return;
    FilePtr fp(std::fopen(out.WritePath().c_str(), "wb"));
    FilePtr leader = OpenForReading(leaderPath);
    // If the leader cannot be reopened, the temporary output is never committed.
    if (!fp || !leader) return;
    bool ok = writeAll(fp.get(), FormatTqmHgcpTitle(m_strOutputPath));
    // The first grid record starts at 8 × 6120 = 48960 bytes.
    const off_t first = static_cast<off_t>(kTqmFirstGridRecord) * kTqmRecordLength;
    std::vector<char> record(static_cast<std::size_t>(kTqmRecordLength));
    int taken = 0;
    // Record after record until the stated total is listed or the records end.
    if (fseeko(leader.get(), first, SEEK_SET) == 0) {
        // A short read ends the loop, so a truncated record adds no points.
        while (ok && taken < total && std::fread(record.data(), 1, record.size(), leader.get()) == record.size()) {
            for (const TqmGridPoint& p : ParseTqmGridRecord(record)) {
                // Stops inside a record once the total is reached; with a total of 60 and 53
                // points per record, record 8 gives points 1–53 and record 9 gives 54–60.
                if (taken >= total) break;
                ok = writeAll(fp.get(), FormatTqmHgcpLine(++taken, p)) && ok;
            }
        }
    }
    // A failed seek leaves only the title line, and that file is still committed.
    ok = std::fclose(fp.release()) == 0 && ok;
    if (ok) out.Commit();
}
