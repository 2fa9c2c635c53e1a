/*
 * Google Test cases for TMatrix: constructors and resizing, clamped and refused element access,
 * arithmetic with shape checks, trace and cofactors, determinant and inverse, and the protected LU
 * steps. make and expectEqual build matrices from nested rows and compare them with a tolerance,
 * and LuProbe gives the tests access to the LU members.
 */
#include "libs/classgap/Matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

TMatrix make(const Rows& rows) {
    // Takes the column count from the first row, so rows must be non-empty and all the same
    // length.
    TMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) m.Val(int(r), int(c)) = rows[r][c];
    return m;
}

void expectEqual(TMatrix& m, const Rows& expected, double tol = 1e-12) {
    // ASSERT_EQ inside a void helper returns from the helper only. The calling test keeps running,
    // but the failure is still recorded.
    ASSERT_EQ(m.Rows(), static_cast<int>(expected.size()));
    ASSERT_EQ(m.Cols(), static_cast<int>(expected.front().size()));
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_NEAR(m.Val(int(r), int(c)), expected[r][c], tol) << "at " << r << "," << c;
}

// Opens the protected decomposition for checking.
class LuProbe : public TMatrix {
public:
    // Exposes LU_decomp: a is overwritten with the combined factors, perm receives one pivot row
    // per step, and sign receives ±1 from the number of row swaps.
    bool decomp(TMatrix& a, int* perm, double& sign) { return LU_decomp(a, perm, sign); }
    void backsub(TMatrix& lu, int* perm, double* b) { LU_backsub(lu, perm, b); }
};

TEST(MatrixShape, ConstructorsAndSizes) {
    // A single-argument constructor makes a column, n×1. A zero dimension collapses to 0×0.
    TMatrix column(4);
    EXPECT_EQ(column.Rows(), 4);
    EXPECT_EQ(column.Cols(), 1);
    EXPECT_EQ(column.Val(3, 0), 0.0);
    TMatrix empty(0, 5);
    EXPECT_EQ(empty.Rows(), 0);
    EXPECT_EQ(empty.Cols(), 0);
    TMatrix m = make({{1, 2}, {3, 4}});
    m.SetSize(2, 2);  // unchanged size keeps values
    EXPECT_EQ(m.Val(1, 1), 4);
    // After a change of shape, the element at (1,1) reads 0 rather than keeping the old 4.
    m.SetSize(2, 3);
    EXPECT_EQ(m.Val(1, 1), 0);
    m.Reset();
    EXPECT_EQ(m.Rows(), 0);
}

TEST(MatrixAccess, OutOfRangeGivesFirstElement) {
    TMatrix m = make({{1, 2}, {3, 4}});
    // Either index being out of range sends the access to (0,0). A bad row in m[7] picks row 0, so
    // m[7][1] is 2.
    EXPECT_EQ(m.Val(5, 0), 1);
    EXPECT_EQ(m.Val(1, -1), 1);
    EXPECT_EQ(m[7][1], 2);
    EXPECT_EQ(m[1][0], 3);
}

TEST(MatrixAccess, EmptyMatrixRefusesAccess) {
    TMatrix m;
    // With no storage, row access returns null and Val goes to a scratch value that reads back as
    // 0.
    EXPECT_EQ(m[0], nullptr);
    EXPECT_EQ(m.Val(0, 0), 0.0);
    m.Val(2, 3) = 5.0;  // lands on scratch
    EXPECT_EQ(m.Val(0, 0), 0.0);
    EXPECT_EQ(m.AlgAdd(0, 0), 0.0);
    EXPECT_EQ(m.Trace(), 0.0);
}

TEST(MatrixShape, TransposeGrowAndAddLine) {
    TMatrix m = make({{1, 2, 3}, {4, 5, 6}});
    m.Transpose();
    expectEqual(m, {{1, 4}, {2, 5}, {3, 6}});
    // Removes one row and adds one zero-filled column: 3×2 becomes 2×3.
    m.GrowBy(-1, 1);
    expectEqual(m, {{1, 4, 0}, {2, 5, 0}});
    m.GrowBy(0, 0);
    expectEqual(m, {{1, 4, 0}, {2, 5, 0}});

    TVector v;
    v.Add(7);
    v.Add(8);
    // AddLine returns the index of the new row. On an empty matrix the vector's length sets the
    // width, and an empty vector on an empty matrix is refused with -1.
    EXPECT_EQ(m.AddLine(v), 2);
    // Positions past v's end repeat its element 0.
    expectEqual(m, {{1, 4, 0}, {2, 5, 0}, {7, 8, 7}});

    TMatrix fresh;
    EXPECT_EQ(fresh.AddLine(v), 0);
    expectEqual(fresh, {{7, 8}});
    TVector none;
    TMatrix stillEmpty;
    EXPECT_EQ(stillEmpty.AddLine(none), -1);
}

TEST(MatrixShape, IdentityOfNonSquareBecomesRowsByRows) {
    TMatrix m = make({{5, 5, 5}, {5, 5, 5}});
    // MakeIdentity on an r×c matrix gives an r×r result, so 2×3 becomes 2×2.
    m.MakeIdentity();
    expectEqual(m, {{1, 0}, {0, 1}});
}

TEST(MatrixArithmetic, ProductsSumsAndMismatches) {
    TMatrix a = make({{1, 2}, {3, 4}});
    TMatrix b = make({{5, 6}, {7, 8}});
    TMatrix p = a * b;
    expectEqual(p, {{19, 22}, {43, 50}});
    TMatrix s = a + b;
    expectEqual(s, {{6, 8}, {10, 12}});
    TMatrix d = b - a;
    expectEqual(d, {{4, 4}, {4, 4}});
    TMatrix k = a * 2.0;
    expectEqual(k, {{2, 4}, {6, 8}});

    TMatrix wide = make({{1, 2, 3}});
    TMatrix out = make({{9}});
    // Shape mismatches return false and leave out unchanged. The operator forms return a 0-row
    // matrix instead.
    EXPECT_FALSE(a.Multiply(&wide, &out));
    EXPECT_FALSE(a.Add(&wide, &out));
    EXPECT_FALSE(a.Subtract(&wide, &out));
    expectEqual(out, {{9}});
    EXPECT_EQ((a * wide).Rows(), 0);
    EXPECT_EQ((a + wide).Rows(), 0);

    // The output may be one of the operands.
    EXPECT_TRUE(a.Multiply(&b, &a));
    expectEqual(a, {{19, 22}, {43, 50}});
}

TEST(MatrixArithmetic, TimesVector) {
    TMatrix m = make({{1, 2, 3}, {4, 5, 6}});
    TVector v;
    v.Add(1);
    v.Add(0);
    v.Add(-1);
    // Rows (1, 2, 3) and (4, 5, 6) dotted with (1, 0, -1) give 1-3 and 4-6, which is -2 in both
    // cases.
    TMatrix col = m * v;
    expectEqual(col, {{-2}, {-2}});

    TVector shortV;
    shortV.Add(1);
    TMatrix out = make({{9}});
    EXPECT_FALSE(m.Multiply(&shortV, &out));
    expectEqual(out, {{9}});

    TMatrix oneCol = make({{2}, {3}});
    v.Transpose();
    // A 2×1 matrix times a row vector gives an outer product: row i is oneCol[i] times (1, 0, -1).
    TMatrix outer = oneCol * v;
    expectEqual(outer, {{2, 0, -2}, {3, 0, -3}});
    EXPECT_FALSE(m.Multiply(&v, &out));  // row vector, several columns
}

TEST(MatrixMeasures, TraceAndCofactor) {
    TMatrix m = make({{1, 2, 3}, {4, 5, 6}});
    // A non-square matrix gives this fixed value rather than a trace.
    EXPECT_EQ(m.Trace(), -999999.0);
    TMatrix sq = make({{2, 3}, {5, 7}});
    EXPECT_EQ(sq.Trace(), 9);
    // The cofactor is (-1)^(i+j) times the minor. For [[2, 3], [5, 7]], (0,1) is -5 and (1,1) is
    // 2.
    EXPECT_EQ(sq.AlgAdd(0, 1), -5);  // -c of [[a, b], [c, d]]
    EXPECT_EQ(sq.AlgAdd(1, 1), 2);
    TMatrix three = make({{2, 0, 1}, {1, 3, 2}, {1, 1, 2}});
    EXPECT_DOUBLE_EQ(three.AlgAdd(0, 0), 4);   // 3*2 - 2*1
    EXPECT_DOUBLE_EQ(three.AlgAdd(0, 1), 0);   // -(1*2 - 2*1)
    EXPECT_DOUBLE_EQ(three.AlgAdd(1, 2), -2);  // -(2*1 - 0*1)
    EXPECT_DOUBLE_EQ(three.AlgAdd(2, 2), 6);   // 2*3 - 0*1
    EXPECT_EQ(three.AlgAdd(3, 0), 0.0);        // out of range refused
}

struct DeterminantCase {
    const char* name;
    Rows m;
    double det;
};

TEST(MatrixLu, DeterminantByHand) {
    const DeterminantCase cases[] = {
        {"swap", {{0, 1}, {1, 0}}, -1},
        {"two by two", {{4, 3}, {6, 3}}, -6},
        {"three by three", {{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}, 6},
        {"negative pivots", {{-2, 0}, {0, -3}}, 6},
        {"zero row", {{1, 2}, {0, 0}}, 0},
        {"singular, no zero row", {{1, 2}, {2, 4}}, 0},
        {"singular three", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0},
        {"non-square", {{1, 2, 3}, {4, 5, 6}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMatrix m = make(c.m);
        // The table expects 0 both for singular matrices and for non-square ones.
        EXPECT_NEAR(m.Determinant(), c.det, 1e-12);
    }
}

TEST(MatrixLu, InverseByHand) {
    TMatrix swap = make({{0, 1}, {1, 0}});
    EXPECT_TRUE(swap.Invert());
    expectEqual(swap, {{0, 1}, {1, 0}});

    TMatrix m = make({{4, 7}, {2, 6}});
    EXPECT_TRUE(m.Invert());
    // The determinant is 4·6 - 7·2 = 10, so the inverse is [[6, -7], [-2, 4]] / 10.
    expectEqual(m, {{0.6, -0.7}, {-0.2, 0.4}});

    TMatrix three = make({{2, 0, 1}, {1, 3, 2}, {1, 1, 2}});
    EXPECT_TRUE(three.Invert());
    expectEqual(three, {{2.0 / 3, 1.0 / 6, -0.5}, {0, 0.5, -0.5}, {-1.0 / 3, -1.0 / 3, 1}});
}

TEST(MatrixLu, InverseRefusedLeavesMatrixUnchanged) {
    TMatrix zeroRow = make({{1, 2}, {0, 0}});
    // A singular or non-square matrix is refused, and the values stay as they were.
    EXPECT_FALSE(zeroRow.Invert());
    expectEqual(zeroRow, {{1, 2}, {0, 0}});
    TMatrix wide = make({{1, 2, 3}});
    EXPECT_FALSE(wide.Invert());
    expectEqual(wide, {{1, 2, 3}});
}

TEST(MatrixLu, DecompositionAndBackSubstitution) {
    LuProbe probe;
    TMatrix a = make({{1, 2}, {3, 4}});
    int perm[2] = {-1, -1};
    double sign = 0;
    ASSERT_TRUE(probe.decomp(a, perm, sign));
    // Scaled pivoting: 1/2 against 3/4, so row 1 becomes the pivot row.
    EXPECT_EQ(perm[0], 1);
    // Only row 1 is left for the second step, so it is recorded again. One swap makes sign -1.
    EXPECT_EQ(perm[1], 1);
    EXPECT_EQ(sign, -1.0);
    // Row 0 holds U's first row. Row 1 holds L's multiplier 1/3 and the remaining U entry 4 -
    // 4/3... written as 2 - 4·(1/3).
    expectEqual(a, {{3, 4}, {1.0 / 3, 2 - 4.0 / 3}});
    double b[2] = {5, 11};  // x = (1, 2)
    // Solves in place: 1·1 + 2·2 = 5 and 3·1 + 4·2 = 11, so b becomes (1, 2).
    probe.backsub(a, perm, b);
    EXPECT_NEAR(b[0], 1, 1e-12);
    EXPECT_NEAR(b[1], 2, 1e-12);

    TMatrix zero = make({{0, 0}, {1, 1}});
    // A zero row fails the decomposition and leaves the input matrix as it was.
    EXPECT_FALSE(probe.decomp(zero, perm, sign));
    expectEqual(zero, {{0, 0}, {1, 1}});
}

}  // namespace
