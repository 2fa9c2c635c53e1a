/*
 * Keeps the state's mosaic polygon. mosaicLast is the index of the last used slot, or -1 for none,
 * and each slot of mosaicMasterPts has its uncorrected partner at the same index of
 * mosaicUncorrPts, so every edit moves both arrays together. Drawing runs StartMosaic, then
 * AddMosaicVertex for each click, then FinishMosaic or CloseMosaic, which appends a copy of slot 0
 * and marks the polygon defined. FormatMosaicFile writes the .mos text and ParseMosaicFile reads
 * it back; SaveMosaicFile and LoadMosaicFile add the program's messages.
 */
#include "tessmark/core/MosaicPolygon.h"

#include "platform/core/Messages.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "tessmark/core/Resample.h"
#include "skyloom/enhance/LutFile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tessmark {
namespace {

// Index of the slot kept for the closing copy; clicked vertices stop one below it.
constexpr int kLastSlot = kMosaicVertices - 1;

int Truncated(float v) {
    constexpr double kFar = 1e9;
    // NaN fails this test, so a non-finite or far-off inverse position becomes 0 before any int
    // conversion.
    if (!(std::fabs(double(v)) < kFar)) return 0;
    return static_cast<int>(std::trunc(v));
}

std::string WithPath(const char* text, const std::string& path) {
    std::string s = text;
    // Only the first %1 of the message is replaced.
    s.replace(s.find("%1"), 2, path);
    return s;
}

// "%Nd": white space, then an optional sign and digits, within `width` characters
// (0: any).
bool ScanInt(std::string_view text, std::size_t& at, int width, long long& value) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const std::size_t start = at, end = width ? std::min(text.size(), at + std::size_t(width)) : text.size();
    std::size_t i = at;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < end && std::isdigit(static_cast<unsigned char>(text[i])) && i - digits < 12) ++i;
    if (i == digits) return false;
    value = std::stoll(std::string(text.substr(start, i - start)));
    at = i;
    return true;
}

}  // namespace

void StartMosaic(TessmarkState& state) {
    state.mosaicEditing = true;
    state.mosaicLast = -1;
}

bool AddMosaicVertex(TessmarkState& state, platform::CPoint master) {
    // The highest clicked index is kLastSlot - 1. The state's inverse polynomial maps each master
    // click to its uncorrected position.
    if (state.mosaicLast >= kLastSlot - 1) return false;
    const int i = ++state.mosaicLast;
    const auto [X, Y] = Polynomial::Inverse(state).Map(master.x, master.y);
    state.mosaicMasterPts[std::size_t(i)] = master;
    state.mosaicUncorrPts[std::size_t(i)] = {Truncated(X), Truncated(Y)};
    return true;
}

bool DeleteMosaicVertex(TessmarkState& state) {
    if (state.mosaicLast < 0) return false;
    --state.mosaicLast;
    return true;
}

bool DeleteMosaicVertexAt(TessmarkState& state, int i) {
    const int last = state.mosaicLast;
    if (i < 0 || i > last || last > kLastSlot) return false;
    const bool closed = MosaicClosed(state);
    // In a closed polygon the closing copy and vertex 0 stand for one point, so deleting the copy
    // deletes vertex 0.
    if (closed && i == last) i = 0;
    for (int k = i; k < last; ++k) {
        state.mosaicMasterPts[std::size_t(k)] = state.mosaicMasterPts[std::size_t(k + 1)];
        state.mosaicUncorrPts[std::size_t(k)] = state.mosaicUncorrPts[std::size_t(k + 1)];
    }
    state.mosaicLast = last - 1;
    if (!closed) return true;
    // A closed triangle has last 3; deleting vertex 1 leaves last 2 and then 1, two open vertices.
    // A closed square (last 4) that loses vertex 0 shifts to last 3, and old vertex 1, now in slot
    // 0, is copied into slot 3 to close it again.
    if (state.mosaicLast < 3) {
        --state.mosaicLast;  // two vertices make no area: not closed any more
    } else if (i == 0) {
        state.mosaicMasterPts[std::size_t(state.mosaicLast)] = state.mosaicMasterPts[0];
        state.mosaicUncorrPts[std::size_t(state.mosaicLast)] = state.mosaicUncorrPts[0];
    }
    return true;
}

bool CloseMosaic(TessmarkState& state) {
    // No vertex count is checked here; FinishMosaic requires a mosaicLast of at least 2 before it
    // calls this.
    if (state.mosaicLast >= kLastSlot) return false;
    const int i = ++state.mosaicLast;
    state.mosaicMasterPts[std::size_t(i)] = state.mosaicMasterPts[0];
    state.mosaicUncorrPts[std::size_t(i)] = state.mosaicUncorrPts[0];
    state.mosaicEditing = false;
    state.mosaicDefined = true;
    return true;
}

bool FinishMosaic(TessmarkState& state) {
    if (state.mosaicLast < 2) {
        platform::MessageBox(msg::kMosaicIncomplete, kAppTitle, platform::MB_ICONINFORMATION);
        return false;
    }
    return CloseMosaic(state);
}

void DeleteMosaic(TessmarkState& state) {
    state.mosaicDefined = false;
    state.mosaicEditing = false;
    state.mosaicLast = -1;
}

bool MosaicClosed(const TessmarkState& state) {
    const int last = state.mosaicLast;
    // Closed means the last slot equals slot 0 in both the master and the uncorrected array.
    if (last < 2 || last > kLastSlot) return false;
    return state.mosaicMasterPts[std::size_t(last)] == state.mosaicMasterPts[0] &&
           state.mosaicUncorrPts[std::size_t(last)] == state.mosaicUncorrPts[0];
}

bool ConfirmSaveOpenMosaic(const TessmarkState& state) {
    if (MosaicClosed(state)) return true;
    return platform::MessageBox(msg::kMosaicIncomplete, kAppTitle,
                                platform::MB_YESNO | platform::MB_ICONWARNING,
                                "Its last vertex does not return to the first (FINISH closes it), so PREVIEW and "
                                "registration cannot use it. Save it all the same?") == platform::IDYES;
}

std::string MosaicListLine(const TessmarkState& state, int i) {
    const auto& p = state.mosaicUncorrPts[std::size_t(i)];
    char line[48];
    std::snprintf(line, sizeof line, "%5d  %5d", p.x, p.y);
    return line;
}

std::string FormatMosaicFile(const TessmarkState& state) {
    // The first line holds the last index, not the count: four records begin with 3.
    std::string text = std::to_string(state.mosaicLast) + " \r\n";
    char line[96];
    for (int i = 0; i <= state.mosaicLast && i <= kLastSlot; ++i) {
        const auto& u = state.mosaicUncorrPts[std::size_t(i)];
        const auto& m = state.mosaicMasterPts[std::size_t(i)];
        // Each number is left-justified in six columns, the width that ParseMosaicFile reads.
        std::snprintf(line, sizeof line, "%-6d\t%-6d\t%-6d\t%-6d\r\n", u.x, u.y, m.x, m.y);
        text += line;
    }
    return text;
}

MosaicParse ParseMosaicFile(std::string_view text, std::vector<MosaicRecord>& records) {
    std::size_t at = 0;
    long long count = 0;
    // The bound keeps count + 1 records within the state's arrays, which LoadMosaicFile fills
    // without further checks. records is cleared only after the count is accepted.
    if (!ScanInt(text, at, 0, count) || count < 0 || count > kLastSlot) return MosaicParse::BadCount;
    records.clear();
    for (long long i = 0; i <= count; ++i) {
        long long v[4];
        for (auto& x : v)
            if (!ScanInt(text, at, 6, x)) return MosaicParse::Short;
        records.push_back({{int(v[0]), int(v[1])}, {int(v[2]), int(v[3])}});
    }
    return MosaicParse::Ok;
}

bool SaveMosaicFile(const TessmarkState& state, const std::string& path) {
    // An index of 2 or less means at most three slots are used, and that is refused.
    if (state.mosaicLast <= 2) {
        platform::MessageBox(msg::kMosaicTooFewToSave, kAppTitle, platform::MB_ICONINFORMATION);
        return false;
    }
    // The text is written through the look-up-table writer; on failure, why holds the reason shown
    // in the message.
    if (std::string why; !stretch::WriteLutText(path, FormatMosaicFile(state), &why)) {
        platform::MessageBox(msg::kMosaicFileError, kAppTitle, platform::MB_ICONINFORMATION,
                             raster::WriteFailureDetail(path, why));
        return false;
    }
    return true;
}

bool LoadMosaicFile(TessmarkState& state, const std::string& path) {
    const auto text = raster::ReadSmallFile(path);
    if (!text) {
        platform::MessageBox(msg::kMosaicFileError, kAppTitle, platform::MB_ICONINFORMATION,
                             raster::ReadFailureDetail(path, raster::SmallFileProblem(path)));
        return false;
    }
    std::vector<MosaicRecord> records;
    switch (ParseMosaicFile(*text, records)) {
    case MosaicParse::BadCount:
        platform::MessageBox(WithPath(msg::kMosaicBadCount, path), kAppTitle, platform::MB_ICONINFORMATION);
        return false;
    case MosaicParse::Short:
        platform::MessageBox(WithPath(msg::kMosaicShort, path), kAppTitle, platform::MB_ICONINFORMATION);
        return false;
    case MosaicParse::Ok: break;
    }
    state.mosaicLast = int(records.size()) - 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        state.mosaicUncorrPts[i] = records[i].uncorrected;
        state.mosaicMasterPts[i] = records[i].master;
    }
    // A loaded polygon is defined and editable whether or not its last record repeats the first.
    state.mosaicEditing = true;
    state.mosaicDefined = true;
    return true;
}

}  // namespace tessmark
