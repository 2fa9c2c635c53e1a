// The least-squares fit over the GCP list: exact transforms, check points, the order
// switch, degenerate point sets, the one readiness rule, and agreement with
// numpy.linalg.lstsq on noisy sets.
#include "tessmark/core/PolyFit.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace {

using tessmark::CGcpData;
using tessmark::Coefficients;
using tessmark::TessmarkState;

using Map = std::function<platform::CPoint(int x, int y)>;

// GCPs whose uncorrected points are the map of their reference points.
void AddGcps(TessmarkState& s, const std::vector<platform::CPoint>& refs, const Map& map) {
    // Ids continue from the list's current size, so repeated calls on one state keep them
    // distinct.
    for (const auto& r : refs) {
        CGcpData g;
        g.m_id = static_cast<int>(s.gcpList.size()) + 1;
        g.m_reference = r;
        g.m_uncorrected = map(r.x, r.y);
        s.gcpList.push_back(g);
    }
}

// The tests take prefixes of 3, 4, 6 or 8 of these points, so the counts match the 3 affine and 6
// quadratic terms.
const std::vector<platform::CPoint> kSpread = {{10, 20},  {400, 30},  {60, 350},  {300, 280},
                                               {200, 150}, {20, 200},  {380, 390}, {150, 60}};
// In term order (1, x, y) the expected inverse coefficients are {10, 2, 1} for x and {20, -1, 3}
// for y.
const Map kAffine = [](int x, int y) { return platform::CPoint{10 + 2 * x + y, 20 - x + 3 * y}; };
// In term order (1, x, x², y, xy, y²) the x map reads {1, 2, 1, 3, -1, 2} and the y map reads {-4,
// 1, -2, 1, 3, -1}.
const Map kQuadratic = [](int x, int y) {
    return platform::CPoint{1 + 2 * x + x * x + 3 * y - x * y + 2 * y * y, -4 + x - 2 * x * x + y + 3 * x * y - y * y};
};

// Only as many elements as expected holds are checked, so an order-one check skips elements 3 to
// 5. The tolerance adds a relative 1e-6 to the absolute one.
void ExpectCoefficients(const Coefficients& c, std::vector<double> expected, double tolerance) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(c[i], expected[i], tolerance + 1e-6 * std::fabs(expected[i])) << "element " << i;
}

// Method 2 builds the design matrix and method 1 the normal sums. Both must reproduce exact maps
// with three points for three terms, six for six, or eight.
TEST(PolyFit, ExactTransformsOfBothOrdersGiveZeroErrors) {
    const struct {
        const char* name;
        int order, method, points;
        Map map;
        std::vector<double> inverseX, inverseY;
    } cases[] = {
        {"affine, design matrix", 1, 2, 3, kAffine, {10, 2, 1}, {20, -1, 3}},
        {"affine, normal sums", 1, 1, 8, kAffine, {10, 2, 1}, {20, -1, 3}},
        {"quadratic, design matrix", 2, 2, 6, kQuadratic, {1, 2, 1, 3, -1, 2}, {-4, 1, -2, 1, 3, -1}},
        {"quadratic, normal sums", 2, 1, 8, kQuadratic, {1, 2, 1, 3, -1, 2}, {-4, 1, -2, 1, 3, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessmarkState s;
        std::string rms;
        s.showRms = [&](const std::string& text) { rms = text; };
        AddGcps(s, {kSpread.begin(), kSpread.begin() + c.points}, c.map);
        // Errors are preset to 99 so the zero checks prove the fit overwrote them.
        for (auto& g : s.gcpList) g.m_error = 99.0f;
        ASSERT_TRUE(tessmark::FitPolynomial(s, c.order, c.method));
        ExpectCoefficients(s.inverseCoefX, c.inverseX, 1e-6);
        ExpectCoefficients(s.inverseCoefY, c.inverseY, 1e-6);
        for (const auto& g : s.gcpList) EXPECT_NEAR(g.m_error, 0.0f, 1e-6);
        // The RMS reaches showRms as text with six decimals.
        EXPECT_EQ(rms, "0.000000");
        // Where the forward pair is exact too (affine, or as many points as terms) it
        // takes the uncorrected points back to the reference points.
        if (c.order == 1 || c.points == 6)
            for (const auto& g : s.gcpList) {
                const auto u = g.m_uncorrected;
                // The forward pair is a separate fit from uncorrected back to reference points, so
                // it gets a looser tolerance.
                EXPECT_NEAR(tessmark::EvaluatePolynomial(s.forwardCoefX, c.order, u.x, u.y), g.m_reference.x, 1e-2);
                EXPECT_NEAR(tessmark::EvaluatePolynomial(s.forwardCoefY, c.order, u.x, u.y), g.m_reference.y, 1e-2);
            }
    }
}

TEST(PolyFit, AffineForwardPairIsTheInverseTransform) {
    TessmarkState s;
    AddGcps(s, {kSpread.begin(), kSpread.begin() + 4}, kAffine);
    ASSERT_TRUE(tessmark::FitPolynomial(s, 1, 2));
    // u = 10 + 2x + y, v = 20 - x + 3y  =>  x = (3u - v - 10) / 7, y = (u + 2v - 50) / 7.
    ExpectCoefficients(s.forwardCoefX, {-10.0 / 7, 3.0 / 7, -1.0 / 7}, 1e-5);
    // The determinant of [[2, 1], [-1, 3]] is 7, which is where the sevenths come from.
    ExpectCoefficients(s.forwardCoefY, {-50.0 / 7, 1.0 / 7, 2.0 / 7}, 1e-5);
}

// Point 3 is kSpread[3] moved 7 pixels in x. Built once as a normal GCP and once as a check point,
// the two fits show which fit uses it.
TEST(PolyFit, CheckPointsLeaveTheInverseFitAndStayInTheForwardOne) {
    auto build = [](bool markCheck) {
        TessmarkState s;
        AddGcps(s, kSpread, kAffine);
        s.gcpList[3].m_uncorrected.x += 7;  // one point off the transform
        s.gcpList[3].m_checkPoint = markCheck ? 1 : 0;
        // A preset error of 42 shows that the fit never writes a check point's error.
        s.gcpList[3].m_error = 42.0f;
        EXPECT_TRUE(tessmark::FitPolynomial(s, 1, 2));
        return s;
    };
    const TessmarkState all = build(false), checked = build(true);
    EXPECT_NE(all.inverseCoefX, checked.inverseCoefX);
    // Without point 3, the remaining seven points are exact, so the inverse returns to the affine
    // map.
    ExpectCoefficients(checked.inverseCoefX, {10, 2, 1}, 1e-4);
    // Equal forward pairs show the forward fit includes check points whether or not they are
    // marked.
    EXPECT_EQ(all.forwardCoefX, checked.forwardCoefX);
    EXPECT_EQ(all.forwardCoefY, checked.forwardCoefY);
    // The check point keeps its error; the points around it get their own rows' errors.
    EXPECT_EQ(checked.gcpList[3].m_error, 42.0f);
    for (std::size_t i = 0; i < checked.gcpList.size(); ++i)
        if (i != 3) {
            EXPECT_NEAR(checked.gcpList[i].m_error, 0.0f, 1e-4) << i;
        }
    // The table holds every GCP in list order after the call.
    ASSERT_EQ(checked.gcpTable.size(), kSpread.size());
    for (std::size_t i = 0; i < kSpread.size(); ++i) {
        // Table rows are numbered from 0 and carry the reference x as float.
        EXPECT_EQ(checked.gcpTable[i].rowNumber, int(i));
        EXPECT_EQ(checked.gcpTable[i].referenceX, float(checked.gcpList[i].m_reference.x));
    }
}

TEST(PolyFit, RmsDividesByTheNonCheckPoints) {
    TessmarkState s;
    AddGcps(s, {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 5}}, [](int x, int y) { return platform::CPoint{x, y}; });
    s.gcpList[4].m_checkPoint = 1;
    // The four corners then need x values 1, 10, 0 and 10. The best plane misses each by 0.25, so
    // the sum of squares is 4 * 0.0625 = 0.25. Divided by 4 and rooted that gives 0.25; divided by
    // all 5 it would give about 0.2236.
    s.gcpList[0].m_uncorrected.x = 1;  // residuals +-0.25 in x at all four corners
    std::string rms;
    s.showRms = [&](const std::string& text) { rms = text; };
    ASSERT_TRUE(tessmark::FitPolynomial(s, 1, 2));
    EXPECT_EQ(rms, "0.250000");
    // Only x is off, so each corner's error equals its x residual of 0.25.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.gcpList[i].m_error, 0.25f, 1e-6);
}

// In order one, element 2 is the y term; in order two, elements 0 to 5 all have other meanings. A
// first-order refit rewrites 0 to 2 and must leave 3 to 5 as the quadratic fit left them.
TEST(PolyFit, OrderOneAfterOrderTwoKeepsElementsThreeToFive) {
    TessmarkState s;
    AddGcps(s, kSpread, kQuadratic);
    ASSERT_TRUE(tessmark::FitPolynomial(s, 2, 2));
    const Coefficients second = s.inverseCoefX, secondForward = s.forwardCoefY;
    ASSERT_TRUE(tessmark::FitPolynomial(s, 1, 2));
    EXPECT_NE(s.inverseCoefX[1], second[1]);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(s.inverseCoefX[i], second[i]);
        EXPECT_EQ(s.forwardCoefY[i], secondForward[i]);
    }
}

// Each case fails with both methods. FitPolynomial itself shows nothing. RefitChosenOrder then
// clears fitReady and shows exactly one text. The coefficients and errors preset at the start stay
// untouched.
TEST(PolyFit, DegenerateSetsAreRejectedAndTheOldFitStays) {
    const Map identity = [](int x, int y) { return platform::CPoint{x, y}; };
    const Map ontoALine = [](int x, int) { return platform::CPoint{x, 2 * x}; };
    const char* onALine = "none: the GCPs lie on one line";
    const struct {
        const char* name;
        int order;
        std::vector<platform::CPoint> refs;
        Map map;
        std::vector<int> checkPoints;
        const char* rms;  // what the RMS field shows instead of a number
        const char* why;  // the reason "! GCPs Not Collected !" gives
    } cases[] = {
        {"three collinear", 1, {{0, 0}, {10, 10}, {25, 25}}, identity, {}, onALine,
         "The 3 GCPs lie on one line in both images, so they fix no first-order fit"},
        {"many collinear", 1, {{0, 5}, {10, 7}, {20, 9}, {30, 11}, {50, 15}}, identity, {}, onALine,
         "The 5 GCPs lie on one line in both images"},
        {"two distinct of three", 1, {{3, 4}, {3, 4}, {9, 1}}, identity, {}, onALine, "lie on one line"},
        {"collinear, far apart", 1, {{-2000000000, 0}, {2000000000, 0}, {5, 0}}, identity, {}, onALine,
         "The 3 GCPs lie on one line in both images"},
        {"collinear, corner to corner of the integers", 1, {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {0, 0}},
         identity, {}, onALine, "The 3 GCPs lie on one line in both images"},
        {"too few after check points", 1, {{0, 0}, {10, 0}, {0, 10}}, identity, {2}, "",
         "2 GCPs are collected; a first-order fit needs at least 3."},
        {"five for order two", 2, {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {4, 7}}, identity, {}, "",
         "5 GCPs are collected; a second-order fit needs at least 6."},
        {"order two on a line", 2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {9, 9}}, identity, {}, onALine,
         "The 7 GCPs lie on one line in both images, so they fix no second-order fit"},
        {"order two on a conic", 2, {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {6, 8}, {-8, 6}}, identity, {},
         "none: the GCPs fix no fit", "The 6 GCPs lie so that they fix no second-order fit"},
        {"uncorrected points collinear", 1, {{0, 0}, {10, 0}, {0, 10}, {7, 3}}, ontoALine, {}, onALine,
         "lie on one line in the uncorrected image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessmarkState s;
        AddGcps(s, c.refs, c.map);
        for (int i : c.checkPoints) s.gcpList[static_cast<std::size_t>(i)].m_checkPoint = 1;
        for (auto& g : s.gcpList) g.m_error = 5.0f;
        s.inverseCoefX = {1, 2, 3, 4, 5, 6};
        s.forwardCoefY = {6, 5, 4, 3, 2, 1};
        // firstOrder chooses which order RefitChosenOrder fits and which count message appears.
        s.firstOrder = c.order == 1;
        s.fitReady = true;
        std::vector<std::string> shown;
        s.showRms = [&](const std::string& text) { shown.push_back(text); };
        // Both calls must fail before anything is shown, so the single text collected later comes
        // from RefitChosenOrder alone.
        EXPECT_FALSE(tessmark::FitPolynomial(s, c.order, 2));
        EXPECT_FALSE(tessmark::FitPolynomial(s, c.order, 1));
        EXPECT_TRUE(shown.empty());
        EXPECT_FALSE(tessmark::RefitChosenOrder(s));
        EXPECT_FALSE(s.fitReady);
        // No number as if fitted: the reason, or nothing while GCPs are too few.
        EXPECT_EQ(shown, std::vector<std::string>{c.rms});
        EXPECT_NE(tessmark::WhyNoFit(s).find(c.why), std::string::npos) << tessmark::WhyNoFit(s);
        EXPECT_EQ(s.inverseCoefX, (Coefficients{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(s.forwardCoefY, (Coefficients{6, 5, 4, 3, 2, 1}));
        for (const auto& g : s.gcpList) EXPECT_EQ(g.m_error, 5.0f);
    }
}

// Whether GCPs lie on one line is decided exactly on their integer positions, however
// far apart: the differences of positions near the ends of the integers take 33 bits
// and their cross products 66, and one pixel off the line must count.
TEST(PolyFit, OneLineVerdictIsExactAcrossTheWholeIntegerRange) {
    const Map identity = [](int x, int y) { return platform::CPoint{x, y}; };
    const Map flat = [](int x, int) { return platform::CPoint{x, 0}; };
    const struct {
        const char* name;
        std::vector<platform::CPoint> refs;
        Map map;
        const char* why;
    } cases[] = {
        {"the diagonal", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {7, 7}}, identity, "on one line in both images"},
        {"one pixel off the diagonal", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX - 1}, {INT_MAX - 1, INT_MAX - 2}},
         identity, "lie so that they fix no"},
        {"the other diagonal", {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {0, -1}}, identity,
         "on one line in both images"},
        {"off the line in the master only", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MIN}}, flat,
         "on one line in the uncorrected image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessmarkState s;
        AddGcps(s, c.refs, c.map);
        EXPECT_NE(tessmark::WhyNoFit(s).find(c.why), std::string::npos) << tessmark::WhyNoFit(s);
    }
}

// Ready means the non-check count reaches the term count, 3 or 6. For example, 7 GCPs with 2 check
// points leave 5, which is not ready, while 8 with 2 leave 6, which is.
TEST(PolyFit, ReadyOnlyWhenTheNonCheckPointsReachTheTermCount) {
    const struct {
        int gcps, checkPoints;
        bool firstOrder, ready;
    } cases[] = {
        {2, 0, true, false}, {3, 0, true, true},  {3, 1, true, false},  {4, 1, true, true},
        {5, 0, false, false}, {6, 0, false, true}, {7, 2, false, false}, {8, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gcps << " GCPs, " << c.checkPoints << " check, order "
                                        << (c.firstOrder ? 1 : 2));
        TessmarkState s;
        AddGcps(s, {kSpread.begin(), kSpread.begin() + c.gcps}, kQuadratic);
        for (int i = 0; i < c.checkPoints; ++i) s.gcpList[static_cast<std::size_t>(i)].m_checkPoint = 1;
        s.firstOrder = c.firstOrder;
        // fitReady starts opposite to the expected value, so the check proves RefitChosenOrder set
        // it.
        s.fitReady = !c.ready;
        EXPECT_EQ(tessmark::RefitChosenOrder(s), c.ready);
        EXPECT_EQ(s.fitReady, c.ready);
    }
}

TEST(PolyFit, TableIsSizedToTheList) {
    TessmarkState s;
    std::vector<platform::CPoint> refs;
    // 150 points spread by the multipliers 37 and 91, enough to grow the table well past a handful
    // of rows.
    for (int i = 0; i < 150; ++i) refs.push_back({(i * 37) % 500, (i * 91) % 450});
    AddGcps(s, refs, kAffine);
    ASSERT_TRUE(tessmark::FitPolynomial(s, 1, 2));
    EXPECT_EQ(s.gcpTable.size(), 150u);
    EXPECT_EQ(s.gcpTable.back().rowNumber, 149);
}

TEST(PolyFit, PolynomialsEvaluateInTheirTermOrder) {
    const Coefficients c = {1, 2, 3, 4, 5, 6};
    // At (10, 100) order one sums 1 + 2*10 + 3*100. Order two multiplies 1, x, x², y, xy and y² by
    // 1 to 6, which gives the six summands listed.
    EXPECT_EQ(tessmark::EvaluatePolynomial(c, 1, 10, 100), 1 + 20 + 300);
    EXPECT_EQ(tessmark::EvaluatePolynomial(c, 2, 10, 100), 1 + 20 + 300 + 400 + 5000 + 60000);
    EXPECT_EQ(tessmark::TermCount(1), 3);
    EXPECT_EQ(tessmark::TermCount(2), 6);
}

// ---- Cross-check against numpy -------------------------------------------------------

// numpy's least-squares answers for a GCP set, or nothing when numpy is not there.
std::optional<QJsonObject> NumpyFit(const std::vector<CGcpData>& list) {
    // Debian's numpy belongs to the system interpreter, which may not be first on PATH.
    QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : QStandardPaths::findExecutable("python3");
    // No interpreter means no reference answers, and the caller skips.
    if (python.isEmpty()) return std::nullopt;
    QJsonArray points;
    // Each GCP becomes the row [reference x, reference y, uncorrected x, uncorrected y, check
    // flag] that the script splits by column.
    for (const auto& g : list)
        points.append(QJsonArray{g.m_reference.x, g.m_reference.y, g.m_uncorrected.x, g.m_uncorrected.y,
                                 int(g.m_checkPoint)});
    // For both orders, the script fits the inverse from reference to uncorrected on non-check rows
    // only, and the forward pair from uncorrected to reference on every row. Errors are Euclidean
    // residuals of the fitted rows, and the RMS is their root mean square. The design columns
    // follow EvaluatePolynomial's term order.
    const char* script = R"(
import json, sys
import numpy as np
p = np.array(json.loads(sys.stdin.read()), dtype=float)
ref, unc, chk = p[:, 0:2], p[:, 2:4], p[:, 4] == 1
def design(x, y, order):
    if order == 1:
        return np.column_stack([np.ones_like(x), x, y])
    return np.column_stack([np.ones_like(x), x, x * x, y, x * y, y * y])
def solve(a, b):
    return np.linalg.lstsq(a, b, rcond=None)[0]
out = {}
for order in (1, 2):
    m = ~chk
    a = design(ref[m, 0], ref[m, 1], order)
    ix, iy = solve(a, unc[m, 0]), solve(a, unc[m, 1])
    rx, ry = a @ ix - unc[m, 0], a @ iy - unc[m, 1]
    b = design(unc[:, 0], unc[:, 1], order)
    out[str(order)] = {
        "inverseX": ix.tolist(), "inverseY": iy.tolist(),
        "forwardX": solve(b, ref[:, 0]).tolist(), "forwardY": solve(b, ref[:, 1]).tolist(),
        "errors": np.sqrt(rx * rx + ry * ry).tolist(),
        "rms": float(np.sqrt(np.mean(rx * rx + ry * ry))),
    }
print(json.dumps(out))
)";
    QProcess p;
    p.start(python, {"-c", script});
    p.write(QJsonDocument(points).toJson(QJsonDocument::Compact));
    // Closing stdin ends the script's sys.stdin.read(); without it the script would wait for more
    // input.
    p.closeWriteChannel();
    // A timeout or a nonzero exit, such as a failed numpy import, also gives no answers.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

void ExpectSame(const Coefficients& ours, const QJsonArray& numpy, const char* what) {
    // The loop runs over numpy's length, so order one compares three elements and ignores the rest
    // of ours.
    for (int i = 0; i < numpy.size(); ++i) {
        const double n = numpy[i].toDouble();
        EXPECT_NEAR(ours[static_cast<std::size_t>(i)], n, 1e-9 + 2e-6 * std::fabs(n)) << what << " element " << i;
    }
}

TEST(PolyFit, AgreesWithNumpyLeastSquaresOnNoisySets) {
    // A rotation, scale and shear with some bend, plus deterministic noise of a few pixels.
    std::vector<CGcpData> list;
    unsigned seed = 12345;
    auto noise = [&] {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence repeats the same way on every
        // run. (seed >> 16) % 7 - 3 gives noise from -3 to 3.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 7) - 3;
    };
    for (int i = 0; i < 24; ++i) {
        const int x = 40 + (i * 173) % 1900, y = 25 + (i * 311) % 1700;
        CGcpData g;
        g.m_id = i + 1;
        g.m_reference = {x, y};
        g.m_uncorrected = {static_cast<int>(120 + 0.93 * x - 0.21 * y + 2e-5 * x * y) + noise(),
                           static_cast<int>(-60 + 0.18 * x + 1.07 * y - 1.5e-5 * y * y) + noise()};
        // Indices 2, 7, 12, 17 and 22 become check points, leaving 19 fitted rows.
        g.m_checkPoint = i % 5 == 2 ? 1 : 0;
        list.push_back(g);
    }
    const auto numpy = NumpyFit(list);
    if (!numpy) GTEST_SKIP() << "python3 with numpy is not available";
    for (int order : {1, 2}) {
        SCOPED_TRACE(order);
        const QJsonObject n = (*numpy)[QString::number(order)].toObject();
        TessmarkState s;
        s.gcpList = list;
        std::string rms;
        s.showRms = [&](const std::string& text) { rms = text; };
        ASSERT_TRUE(tessmark::FitPolynomial(s, order, 2));
        ExpectSame(s.inverseCoefX, n["inverseX"].toArray(), "inverse x");
        ExpectSame(s.inverseCoefY, n["inverseY"].toArray(), "inverse y");
        ExpectSame(s.forwardCoefX, n["forwardX"].toArray(), "forward x");
        ExpectSame(s.forwardCoefY, n["forwardY"].toArray(), "forward y");
        const QJsonArray errors = n["errors"].toArray();
        // numpy's errors cover only non-check rows, so row advances only past those. The final
        // count must equal that array's length.
        int row = 0;
        for (const auto& g : s.gcpList) {
            if (g.m_checkPoint == 1) continue;
            EXPECT_NEAR(g.m_error, errors[row].toDouble(), 1e-5) << "GCP " << g.m_id;
            ++row;
        }
        EXPECT_EQ(row, errors.size());
        // The RMS text is parsed back so it can be compared within 1e-6.
        EXPECT_NEAR(std::stod(rms), n["rms"].toDouble(), 1e-6);
    }
}

// A prediction names the pixel nearest to the fitted position, as rectification
// samples it: two thirds past a column is the next column, two thirds before column 0
// is column -1.
TEST(PolyFit, PredictionTakesTheNearestPixel) {
    const struct {
        platform::CPoint reference;
        platform::CPoint predicted;
    } cases[] = {{{2, 5}, {1, 2}}, {{4, 6}, {1, 2}}, {{0, 0}, {0, 0}}, {{-2, 4}, {-1, 1}}, {{30, -1}, {10, 0}}};
    // Uncorrected = reference / 3 exactly.
    TessmarkState s;
    // With these corners x / 3 is exact (99 / 3 = 33), so the fit is u = x / 3 and v = y / 3.
    // Reference (2, 5) gives (0.67, 1.67), which rounds to (1, 2). (-2, 4) gives (-0.67, 1.33),
    // which rounds to (-1, 1).
    AddGcps(s, {{0, 0}, {99, 0}, {0, 99}, {99, 99}}, [](int x, int y) { return platform::CPoint{x / 3, y / 3}; });
    for (const auto& c : cases) {
        // A fresh GCP for every case, so each prediction writes into an empty one.
        s.currentGcp = CGcpData{};
        ASSERT_TRUE(tessmark::PredictUncorrected(s, c.reference));
        EXPECT_EQ(s.currentGcp->m_uncorrected, c.predicted) << c.reference.x << "," << c.reference.y;
        EXPECT_TRUE(s.uncorrectedPicked && s.gcpPredicted);
    }
    // Too few GCPs: nothing predicted.
    TessmarkState few;
    // Two GCPs are fewer than the three first-order terms.
    AddGcps(few, {{0, 0}, {10, 0}}, [](int x, int y) { return platform::CPoint{x, y}; });
    few.currentGcp = CGcpData{};
    EXPECT_FALSE(tessmark::PredictUncorrected(few, {5, 5}));
    EXPECT_FALSE(few.gcpPredicted);
}

}  // namespace
