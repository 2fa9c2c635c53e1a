#pragma once
// The GCP candidates of a chip library query: their list lines, the models fitted
// over them and the GCP table they are saved as.
#include "tools/alignor/core/GcpTable.h"
#include "tools/alignor/core/PolyModel.h"

#include <optional>
#include <string>
#include <vector>

namespace tilefit {

struct Candidate {
    double refX = 0.0, refY = 0.0;     // map coordinates of the chip
    double pixel = 0.0, line = 0.0;    // raw position in the scene
    double residualX = 0.0, residualY = 0.0;
    std::string chipPath;
    bool accepted = false;
    bool deleted = false;
};

// "Id  Error X ..." as the list's first line.
extern const char* const kListHeading;

// Columns of 4, 8, 8, 11, 11, 9 and 9 characters, each at least one blank wider than
// its number, so that the whole line fits the list: number (from 1), residuals,
// reference x and y, raw pixel and line. The raw position shows the two decimals the
// saved GCP table holds: a prediction of 171.9996 is 172.00 on both, never 171.
std::string FormatCandidateLine(int number, const Candidate& c);

// A list line read back as "%d %lf %lf %lf %lf %lf %lf" does.
struct CandidateLine {
    int number = 0;
    double residualX = 0.0, residualY = 0.0, refX = 0.0, refY = 0.0;
    double pixel = 0.0, line = 0.0;
};
std::optional<CandidateLine> ParseCandidateLine(const std::string& text);

// The whole pixel (or line) of a raw position as the list shows it and the table saves
// it, to two decimals, then truncated: the chip is cut around it and an accept starts
// from it.
int ShownPixel(double position);

// The list's lines: the heading, then one for every candidate not deleted.
std::vector<std::string> ListLines(const std::vector<Candidate>& candidates);

struct Rms {
    double x = 0.0, y = 0.0;
};
// "X:  %-16.3lfY:  %-16.3lf"
std::string RmsText(const Rms& rms);

struct ModelFit {
    alignor::PolyModel model;
    Rms rms;
};

// From three accepted candidates on: a first-order model through the first three
// accepted (not deleted) ones; every candidate not deleted moves to its prediction
// and keeps its old offset from it as residual. The RMS covers the accepted
// candidates the model was made from. Nothing (and nothing changed) with fewer than
// three or when the three do not fix a model.
std::optional<ModelFit> ComputeInitialModel(std::vector<Candidate>& candidates);

// The model of the order over every candidate not deleted; residuals are the stored
// positions less the predictions (the positions stay). Nothing (and nothing changed)
// when those candidates do not fix a model of the order.
std::optional<ModelFit> RefitModel(std::vector<Candidate>& candidates, int order);

// The table of the candidates not deleted, accepted or not, under their numbers.
alignor::GcpTable MakeGcpTable(const std::string& imagePath, const std::vector<Candidate>& candidates);

}  // namespace tilefit
