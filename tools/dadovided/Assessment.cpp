/*
 * Builds the accuracy assessment of a sample file. Assess opens the file, checks the chosen bands
 * against the file's band count, and calls ComputeStatistics to build the class nodes, sorted by
 * value. It then reads each 'P' class record with its samples, classifies every sample again with
 * one of the three rules, and counts reference against assigned value in the 256 by 256 matrix.
 * BuildGrid turns that matrix into the grid's texts and also sums row total times column total.
 * KappaText needs that sum, so BuildGrid must run first.
 */
#include "Assessment.h"

#include "tools/common/ClassUsability.h"
#include "tools/common/SampleReader.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dadovided {

namespace {

// Largest r with r * r <= v.
std::uint64_t IntegerSqrt(std::uint64_t v) {
    // The double square root can be one off once v is too large for a double to hold exactly, and
    // the two loops correct it. For example, v = 24 gives sqrt 4.89, so r = 4; then 16 <= 24 and
    // 25 > 24, so r stays 4.
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// The name is a fixed 22-character field that need not end in a NUL. strnlen stops at the first
// NUL or at the end of the field, so "A" followed by NULs becomes "A".
std::string ClassText(const char (&name)[22]) { return std::string(name, strnlen(name, sizeof name)); }

// Statistics for the kind over the reader's open stream, nodes in ascending value.
bool ComputeStatistics(std::FILE* stream, Kind kind, const std::vector<std::uint8_t>& bands, ClassList& list,
                       std::vector<StatDataM*>& sorted) {
    StatContext ctx;
    ctx.SetFile(stream);
    // The letter chooses which statistics are built: 'M' for minimum distance, 'P' for
    // parallelepiped, and 'X' for both likelihood kinds. The casts below take the nodes as
    // StatDataP or StatDataMx to match.
    const unsigned char letter = kind == Kind::MinimumDistance ? 'M' : kind == Kind::Parallelepiped ? 'P' : 'X';
    ctx.MakeClasses(&list.last, &list.first, letter);
    ctx.MakeUniqueClasses(list.first);
    if (letter == 'M') {
        ctx.ComputeMean(list.first);
    } else if (letter == 'P') {
        ctx.ComputeMean(list.first);
        // Parallelepiped needs the standard deviation for each box's reach.
        ctx.ComputeStdDev(static_cast<StatDataP*>(list.first));
    } else {
        // Likelihood needs the standard deviation as well, for its NULL test, plus the determinant
        // and inverse taken over the chosen bands only.
        ctx.ComputeMean_Products(static_cast<StatDataMx*>(list.first));
        ctx.ComputeStdDev(static_cast<StatDataP*>(list.first));
        for (StatDataM* node = list.first; node; node = node->m_next)
            static_cast<StatDataMx*>(node)->Compute_Det_Inv(static_cast<unsigned char>(bands.size()), bands.data());
    }
    // The stream is detached from the context but stays open in the reader, which reads the header
    // and the samples next.
    ctx.SetFileNull();
    for (StatDataM* node = list.first; node; node = node->m_next) sorted.push_back(node);
    // The ascending order decides ties. MinimumDistance keeps the first strictly nearer class, so
    // the lower value wins a tie. Parallelepiped keeps the last box that accepts, so the higher
    // value wins an overlap.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const StatDataM* a, const StatDataM* b) { return a->m_value < b->m_value; });
    return true;
}

// Views the nodes as the rule's node type, with no check; the kind given to ComputeStatistics must
// have built that type.
template <class Node>
std::vector<const Node*> As(const std::vector<StatDataM*>& nodes) {
    std::vector<const Node*> out;
    for (StatDataM* n : nodes) out.push_back(static_cast<const Node*>(n));
    return out;
}

// The classes maximum likelihood can score: a class whose covariance over the chosen
// bands cannot be inverted would score every sample from a stand-in, so it is left
// out and the user is told which and why.
std::vector<const StatDataMx*> UsableClasses(const std::vector<const StatDataMx*>& classes, int bands) {
    std::vector<const StatDataMx*> usable;
    std::string leftOut;
    for (const StatDataMx* c : classes) {
        // An empty reason means the class can be scored. Every other class adds one line, and all
        // the lines go out in a single message.
        const std::string reason = tools::UnusableReason(*c, bands);
        if (reason.empty()) {
            usable.push_back(c);
            continue;
        }
        if (!leftOut.empty()) leftOut += "\n";
        leftOut += tools::LeftOutLine(*c, reason);
    }
    if (!leftOut.empty()) platform::AfxMessageBox(leftOut, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return usable;
}

// blank selects "75.00 %" over "75.00%"; BuildGrid uses the blank form for zeros and for every
// class accuracy.
std::string Percent(double value, bool blank) {
    return raster::CFormat(blank ? "%.2f %s" : "%.2f%s", {value, "%"});
}

}  // namespace

// Only these two kinds count refused samples in row 0.
bool HasNullColumn(Kind kind) { return kind == Kind::Parallelepiped || kind == Kind::MaximumLikelihoodNull; }

std::uint32_t MinimumDistance(const std::vector<const StatDataM*>& classes, const std::uint16_t* x,
                              const std::vector<std::uint8_t>& bands) {
    // With no bands every distance would be 0, so the lowest class takes the sample; an empty
    // class list gives 0.
    if (bands.empty()) return classes.empty() ? 0 : classes.front()->m_value;
    // The distance can never reach the starting value, so every sample is assigned whenever there
    // is at least one class.
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    std::uint32_t bestValue = 0;
    for (const StatDataM* c : classes) {
        std::uint64_t s = 0;
        for (std::uint8_t b : bands) {
            const double d = double(x[b]) - c->m_mean[b];
            // The sum of squares is floored to a whole number after each band. For example, 17
            // against means 12 and 22.25 gives 25 and 27 (from 27.5625), and both have integer
            // root 5, so the tie goes to class 1.
            s = static_cast<std::uint64_t>(std::floor(double(s) + d * d));
        }
        const std::uint64_t distance = IntegerSqrt(s / bands.size());
        if (distance < best) {
            best = distance;
            bestValue = c->m_value;
        }
    }
    return bestValue;
}

std::uint32_t Parallelepiped(const std::vector<const StatDataP*>& classes, const std::uint16_t* x,
                             const std::vector<std::uint8_t>& bands) {
    std::uint32_t accepted = 0;
    for (const StatDataP* c : classes) {
        bool inside = true;
        for (std::uint8_t b : bands) {
            // The box reaches the standard deviation plus the class threshold on each side of the
            // mean. For example, mean 12, deviation 1.633 and threshold 0 give [10.37, 13.63].
            const double reach = c->m_stdDev[b] + c->m_threshold;
            inside = inside && c->m_mean[b] - reach <= x[b] && x[b] <= c->m_mean[b] + reach;
        }
        // A later class overwrites an earlier one, so the highest value among the accepting boxes
        // wins; 0 means no box took the sample.
        if (inside) accepted = c->m_value;
    }
    return accepted;
}

std::uint32_t MaximumLikelihood(const std::vector<const StatDataMx*>& classes, const std::uint16_t* x,
                                const std::vector<std::uint8_t>& bands, bool withNull) {
    const int k = static_cast<int>(bands.size());
    std::vector<double> d(k), t(k);
    // A class whose score is at or below this floor can never be chosen, and the result is then 0.
    double best = -10000000.0;
    std::uint32_t bestValue = 0;
    for (const StatDataMx* c : classes) {
        bool considered = true;
        for (int j = 0; j < k; ++j) {
            d[j] = double(x[bands[j]]) - c->m_mean[bands[j]];
            // With NULL, a class is scored only if the sample lies inside its parallelepiped box
            // on every chosen band.
            if (withNull) considered = considered && std::fabs(d[j]) <= c->m_stdDev[bands[j]] + c->m_threshold;
        }
        if (!considered) continue;
        double q = 0.0;
        StatDataMx::Subtract(t.data(), d.data(), 1, k, c->m_inverse.data(), k, k, bands.data());
        StatDataMx::Subtract2(&q, t.data(), 1, k, d.data(), k, 1);
        // g is the Gaussian score without its constant. The two calls above produce q from d and
        // the class's inverse, and g adds -1/2 ln|det| to -1/2 |q|.
        const double g = -0.5 * std::log(std::fabs(c->m_determinant)) - 0.5 * std::fabs(q);
        if (g > best) {
            best = g;
            bestValue = c->m_value;
        }
    }
    return bestValue;
}

std::optional<Assessment> Assess(const std::string& path, Kind kind, const std::vector<std::uint8_t>& bands) {
    tools::CSampleFile reader;
    reader.m_path = path;
    if (!reader.OpenForRead()) return std::nullopt;
    const std::uint16_t fileBands = reader.ReadBandCount();
    // The file may have changed since the bands were chosen.
    for (std::uint8_t b : bands)
        if (b >= fileBands) {
            platform::MessageBox("The sample file has only " + std::to_string(fileBands) + " bands", "ERROR",
                                 platform::MB_OK);
            return std::nullopt;
        }
    ClassList list;
    std::vector<StatDataM*> sorted;
    // The nodes live in list, which must outlast the rule vectors built from sorted below.
    ComputeStatistics(reader.m_file, kind, bands, list, sorted);

    Assessment a;
    for (const StatDataM* n : sorted)
        a.classes.push_back({n->m_value, ClassText(n->m_name), n->m_red | (n->m_green << 8) | (n->m_blue << 16)});

    SampleFileHeader header;
    reader.ReadHeader(header);
    std::vector<std::uint16_t> values(header.bands, 0);
    SampleClassRecord record;
    // The marker is reset before every read, so a read that leaves it unset ends the loop below.
    record.marker = ' ';
    reader.ReadClassRecord(record);
    const auto minimum = As<StatDataM>(sorted);
    const auto boxes = kind == Kind::Parallelepiped ? As<StatDataP>(sorted) : std::vector<const StatDataP*>{};
    const bool likelihood = kind == Kind::MaximumLikelihood || kind == Kind::MaximumLikelihoodNull;
    // Usability is settled once per run, so the message about left-out classes appears at most
    // once.
    const auto scored = likelihood ? UsableClasses(As<StatDataMx>(sorted), int(bands.size()))
                                   : std::vector<const StatDataMx*>{};
    while (record.marker == 'P') {
        const std::uint32_t r = record.value;
        a.points[r] += record.pixelCount;
        a.total += record.pixelCount;
        for (std::uint32_t i = 0; i < record.pixelCount; ++i) {
            SampleRecord sample;
            sample.values = values.data();
            reader.ReadSample(sample, header.bands);
            std::uint32_t assigned = 0;
            switch (kind) {
            case Kind::MinimumDistance: assigned = MinimumDistance(minimum, values.data(), bands); break;
            case Kind::Parallelepiped: assigned = Parallelepiped(boxes, values.data(), bands); break;
            default: assigned = MaximumLikelihood(scored, values.data(), bands, kind == Kind::MaximumLikelihoodNull);
            }
            // A refusal is counted at row 0, column r, but only for kinds with a NULL column; for
            // plain likelihood a 0 result is not counted.
            if (assigned != 0) ++a.At(r, assigned);
            else if (HasNullColumn(kind)) ++a.At(0, r);
        }
        // A marker separates one class record's samples from the next record.
        reader.ReadMarker();
        record.marker = ' ';
        reader.ReadClassRecord(record);
    }
    reader.Close();
    return a;
}

// The columns are: 0 for the names, 1..n for the classes, then NULL, POINTS, class, user and
// overall accuracy, with n + 6 left for the colour. Row n + 1 stays empty.
GridTexts BuildGrid(const Assessment& a, Kind kind) {
    const int n = static_cast<int>(a.classes.size());
    GridTexts g;
    g.rows = n + 2;
    g.cols = n + 7;
    g.cells.assign(g.rows, std::vector<std::string>(g.cols));
    const char* headings[] = {"NULL", "POINTS", "CLASS ACCURACY", "USER ACCURACY", "OVERALL ACCURACY"};
    for (int j = 0; j < n; ++j) g.cells[0][j + 1] = g.cells[j + 1][0] = a.classes[j].name;
    for (int h = 0; h < 5; ++h) g.cells[0][n + 1 + h] = headings[h];
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = a.classes[i].value;
        std::vector<std::string>& row = g.cells[i + 1];
        const std::uint32_t diag = a.At(v, v);
        // rowOff counts the samples of class v that went anywhere else, the NULL column included.
        // colOff counts the samples of other classes that were given v.
        std::uint64_t rowOff = HasNullColumn(kind) ? a.At(0, v) : 0, colOff = 0;
        for (int j = 0; j < n; ++j) {
            const std::uint32_t w = a.classes[j].value;
            row[j + 1] = std::to_string(a.At(v, w));
            if (w == v) continue;
            rowOff += a.At(v, w);
            colOff += a.At(w, v);
        }
        if (HasNullColumn(kind)) row[n + 1] = std::to_string(a.At(0, v));
        row[n + 2] = std::to_string(a.points[v]);
        // For example, the minimum-distance row A has diag 3, rowOff 0 and colOff 1. That gives
        // class 3/3 = 100%, user 3/4 = 75% and overall 3/4 = 75%.
        const double rowTotal = double(diag + rowOff), colTotal = double(diag + colOff);
        const double all = double(diag + rowOff + colOff);
        row[n + 3] = Percent(rowTotal == 0 ? 0.0 : 100.0 * diag / rowTotal, true);
        // When diag is nonzero, colTotal is at least diag, so the division is guarded by this
        // test.
        row[n + 4] = diag == 0 ? Percent(0.0, true) : Percent(100.0 * diag / colTotal, false);
        row[n + 5] = all == 0 ? Percent(0.0, true) : Percent(100.0 * diag / all, false);
        g.colours.push_back(a.classes[i].colour);
        // This sum divided by N squared is the expected agreement that KappaText uses.
        g.expectedSum += rowTotal * colTotal;
    }
    return g;
}

std::string KappaText(const Assessment& a, double expectedSum) {
    double agreed = 0.0;
    // The diagonal is summed over all 256 values, not only the listed classes.
    for (std::uint32_t v = 0; v < 256; ++v) agreed += a.At(v, v);
    const double n = a.total;
    const double po = n == 0 ? 0.0 : agreed / n;
    const double pe = n == 0 ? 0.0 : expectedSum / (n * n);
    // An undefined kappa covers both a zero N and a (1 - pe) that would be zero. For example, po =
    // 6/7 and pe = 24/49 give (18/49) / (25/49) = 0.72.
    if (n == 0 || pe == 1.0) return "Kappa Coefficient = undefined";
    return raster::CFormat("%s%lf", {"Kappa Coefficient = ", (po - pe) / (1.0 - pe)});
}

}  // namespace dadovided
