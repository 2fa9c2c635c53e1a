/*
 * Turns query candidates into the dialog's list lines and back, fits polynomial models over them,
 * and builds the GCP table they are saved as. Candidates are never removed from the vector, only
 * flagged deleted, so a candidate's number (its index plus one) is the same in the list, in the
 * parsed lines and in the table. ComputeInitialModel fits through accepted candidates and moves
 * every kept candidate onto its prediction; RefitModel fits over all kept ones and changes only
 * residuals. Both leave the vector untouched when no model can be fitted.
 */
#include "tools/tilefit/core/Candidates.h"

#include "tools/alignor/core/TextNumbers.h"

#include <cmath>

namespace tilefit {

// Above the columns of FormatCandidateLine.
const char* const kListHeading = "Id  Error X Error Y Georef X   Georef Y   Uncorr X Uncorr Y";

namespace {

// printf's "%-<width>s" of a text.
std::string LeftIn(std::string text, std::size_t width) {
    // Text already at or over the width is returned whole, not cut.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// A column of the list: the text padded to the width, and never run into the next.
std::string Column(const std::string& text, std::size_t width) { return LeftIn(text + ' ', width); }

}  // namespace

// Numbers in the C locale whatever the user's, so the line parses back.
std::string FormatCandidateLine(int number, const Candidate& c) {
    // The widths add up to 60 characters. Reference coordinates take one decimal, all the other
    // numbers two; number 2 with zero residuals starts "2   0.00    0.00    ".
    return Column(std::to_string(number), 4) + Column(alignor::FormatFixed(c.residualX, 2), 8) +
           Column(alignor::FormatFixed(c.residualY, 2), 8) + Column(alignor::FormatFixed(c.refX, 1), 11) +
           Column(alignor::FormatFixed(c.refY, 1), 11) + Column(alignor::FormatFixed(c.pixel, 2), 9) +
           Column(alignor::FormatFixed(c.line, 2), 9);
}

std::optional<CandidateLine> ParseCandidateLine(const std::string& text) {
    const auto words = alignor::SplitWords(text);
    // Words past the seventh are ignored, so trailing text on a line does not make it fail.
    if (words.size() < 7) return std::nullopt;
    CandidateLine l;
    const auto number = alignor::ParseInteger(words[0]);
    const auto pixel = alignor::ParseReal(words[5]);
    const auto line = alignor::ParseReal(words[6]);
    const auto rx = alignor::ParseReal(words[1]), ry = alignor::ParseReal(words[2]);
    const auto x = alignor::ParseReal(words[3]), y = alignor::ParseReal(words[4]);
    // A single unreadable word fails the whole line.
    if (!number || !pixel || !line || !rx || !ry || !x || !y) return std::nullopt;
    l.number = *number, l.pixel = *pixel, l.line = *line;
    l.residualX = *rx, l.residualY = *ry, l.refX = *x, l.refY = *y;
    return l;
}

int ShownPixel(double position) {
    // Going through the same two-decimal text makes 171.9996 become "172.00", then 172, where
    // plain truncation would give 171. If that text does not parse, the raw position is truncated
    // instead.
    return alignor::TruncateToInt(alignor::ParseReal(alignor::FormatFixed(position, 2)).value_or(position));
}

std::vector<std::string> ListLines(const std::vector<Candidate>& candidates) {
    // Deleted candidates leave gaps in the numbering: after deleting the second of three, the
    // lines read 1 and 3.
    std::vector<std::string> lines{kListHeading};
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!candidates[i].deleted) lines.push_back(FormatCandidateLine(int(i) + 1, candidates[i]));
    return lines;
}

std::string RmsText(const Rms& rms) {
    // Each axis gets three decimals, left-aligned in 16 characters.
    return "X:  " + LeftIn(alignor::FormatFixed(rms.x, 3), 16) + "Y:  " + LeftIn(alignor::FormatFixed(rms.y, 3), 16);
}

namespace {

// Builds parallel vectors from the chosen candidates: map coordinates are the inputs and raw
// positions the targets. A failed fit comes back as nullopt.
std::optional<alignor::PolyModel> Fit(const std::vector<Candidate>& candidates, const std::vector<std::size_t>& use,
                                      int order) {
    std::vector<double> x, y, pixel, line;
    for (std::size_t i : use) {
        x.push_back(candidates[i].refX), y.push_back(candidates[i].refY);
        pixel.push_back(candidates[i].pixel), line.push_back(candidates[i].line);
    }
    return alignor::FitModel(x, y, pixel, line, order);
}

// Residuals of the candidates not deleted against the model; with `move` their
// positions become the predictions.
void ApplyModel(std::vector<Candidate>& candidates, const alignor::PolyModel& model, bool move) {
    for (Candidate& c : candidates) {
        if (c.deleted) continue;
        double u = 0.0, v = 0.0;
        model.Evaluate(c.refX, c.refY, &u, &v);
        // The residual is taken before any move, so with move it keeps the offset of the old
        // position from the prediction. For example, pixel 105 predicted at 103 gets residualX 2
        // and then pixel 103.
        c.residualX = c.pixel - u, c.residualY = c.line - v;
        if (move) c.pixel = u, c.line = v;
    }
}

// RMS per axis is sqrt(sum of squared residuals / count); residuals 3 and 4 give sqrt(25 / 2) ≈
// 3.54. With an empty set both axes stay 0.
Rms RmsOver(const std::vector<Candidate>& candidates, const std::vector<std::size_t>& use) {
    Rms rms;
    if (use.empty()) return rms;
    double sx = 0.0, sy = 0.0;
    for (std::size_t i : use) sx += candidates[i].residualX * candidates[i].residualX, sy += candidates[i].residualY * candidates[i].residualY;
    rms.x = std::sqrt(sx / double(use.size()));
    rms.y = std::sqrt(sy / double(use.size()));
    return rms;
}

}  // namespace

std::optional<ModelFit> ComputeInitialModel(std::vector<Candidate>& candidates) {
    std::vector<std::size_t> accepted;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].accepted && !candidates[i].deleted) accepted.push_back(i);
    // Returns before any candidate is touched, so fewer than three accepted leaves the vector as
    // it was.
    if (accepted.size() < 3) return std::nullopt;
    // Only the first three accepted ones in index order fix the model, however many are accepted.
    auto model = Fit(candidates, {accepted[0], accepted[1], accepted[2]}, 1);
    if (!model) return std::nullopt;
    // Accepted candidates move too, so their residuals become their offsets from the three-point
    // fit.
    ApplyModel(candidates, *model, true);
    // The RMS covers every accepted, not deleted candidate.
    return ModelFit{*model, RmsOver(candidates, accepted)};
}

std::optional<ModelFit> RefitModel(std::vector<Candidate>& candidates, int order) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!candidates[i].deleted) kept.push_back(i);
    // Accepted and unaccepted kept candidates weigh alike here.
    auto model = Fit(candidates, kept, order);
    if (!model) return std::nullopt;
    // Applied only after a fit succeeds, so a failed refit changes no residual.
    ApplyModel(candidates, *model, false);
    return ModelFit{*model, RmsOver(candidates, kept)};
}

alignor::GcpTable MakeGcpTable(const std::string& imagePath, const std::vector<Candidate>& candidates) {
    alignor::GcpTable table;
    table.inputPath = imagePath;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        // The GCP number i + 1 matches the number the list shows for the same candidate.
        if (!c.deleted) table.gcps.push_back({std::int32_t(i + 1), c.refX, c.refY, c.pixel, c.line});
    }
    return table;
}

}  // namespace tilefit
