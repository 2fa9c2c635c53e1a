/*
 * Google Test cases for TVector: power-of-two storage growth and release, clamped and refused
 * element access, editing, the Packed text form, arithmetic orientation, copying, and
 * vector-times-matrix shapes. ProbeVector exposes the storage exponent, and make builds vectors by
 * repeated Add.
 */
#include "libs/classgap/Matrix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exposes the storage exponent so the growth rule can be checked.
class ProbeVector : public TVector {
public:
    using TVector::TVector;
    int capacityExp() const { return m_capacityExp; }
    // Uses the conversion to double*, which is null while no buffer is held.
    bool hasStorage() const { return static_cast<double*>(*this) != nullptr; }
};

TVector make(std::initializer_list<double> values) {
    TVector v;
    for (double x : values) v.Add(x);
    return v;
}

// 1 element takes the first 32-slot buffer (exponent 5). 33 elements take 64, and 133 take 256.
TEST(VectorGrowth, FirstStorageHolds32ThenDoubles) {
    ProbeVector v;
    EXPECT_EQ(v.capacityExp(), 0);
    EXPECT_FALSE(v.hasStorage());
    v.GrowBy(1);
    EXPECT_EQ(v.capacityExp(), 5);
    v.SetSize(32);
    EXPECT_EQ(v.capacityExp(), 5);
    v.GrowBy(1);
    EXPECT_EQ(v.capacityExp(), 6);
    v.GrowBy(100);  // 133 elements need 256
    EXPECT_EQ(v.capacityExp(), 8);
    EXPECT_EQ(v.Rows(), 133);
}

TEST(VectorGrowth, ShrinkKeepsCapacityUntilEmpty) {
    ProbeVector v;
    // 40 elements need exponent 6 (64). Dropping to 30 keeps that buffer.
    v.SetSize(40);
    v.GrowBy(-10);
    EXPECT_EQ(v.Rows(), 30);
    EXPECT_EQ(v.capacityExp(), 6);
    // A shrink that would go below zero clamps the size to 0 and frees the buffer.
    v.GrowBy(-50);
    EXPECT_EQ(v.Rows(), 0);
    EXPECT_EQ(v.capacityExp(), 0);
    EXPECT_FALSE(v.hasStorage());
}

TEST(VectorGrowth, KeepsValuesWhenStorageMoves) {
    TVector v;
    // 70 additions cross the 32 and 64 capacities, so the buffer moves twice and the values must
    // survive both moves.
    for (int i = 0; i < 70; ++i) v.Add(i * 0.5);
    ASSERT_EQ(v.Rows(), 70);
    for (int i = 0; i < 70; ++i) EXPECT_DOUBLE_EQ(v[i], i * 0.5);
}

TEST(VectorText, PacksWithSemicolons) {
    TVector v = make({1, 2.5, -3});
    EXPECT_STREQ(v.Packed(), "{1; 2.5; -3}");
    TVector empty;
    EXPECT_STREQ(empty.Packed(), "{}");
    TVector large = make({1e300, -1.25e-300, 123456789});
    // %g keeps six significant digits and switches to exponent form for large and small
    // magnitudes.
    EXPECT_STREQ(large.Packed(), "{1e+300; -1.25e-300; 1.23457e+08}");
}

TEST(VectorAccess, OutOfRangeIndexGivesElementZero) {
    TVector v = make({4, 5, 6});
    EXPECT_EQ(v[-1], 4);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(v.Val(2), 6);
}

TEST(VectorAccess, EmptyVectorRefusesAccessWithoutTouchingStorage) {
    TVector v;
    EXPECT_EQ(v[0], 0.0);
    // The write goes to a thread-local scratch value and leaves the vector empty.
    v[5] = 9.0;  // lands on scratch, not in missing storage
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v.Rows(), 0);
    v.Delete(0);
    v.Delete(-1);
    v.Swap(0, 1);
    EXPECT_EQ(v.Max(), 0.0);
    EXPECT_EQ(v.Min(), 0.0);
    EXPECT_EQ(v.Rows(), 0);
}

TEST(VectorEdit, InsertDeleteSwap) {
    TVector v = make({1, 2, 3});
    v.Insert(1, 9);
    EXPECT_STREQ(v.Packed(), "{1; 9; 2; 3}");
    // Index 4 equals the size, so it appends. Index 6 is past the end and is ignored.
    v.Insert(4, 7);  // at the end
    EXPECT_STREQ(v.Packed(), "{1; 9; 2; 3; 7}");
    v.Insert(6, 5);  // past the end: ignored
    v.Insert(-1, 5);
    EXPECT_EQ(v.Rows(), 5);
    v.Delete(0);
    EXPECT_STREQ(v.Packed(), "{9; 2; 3; 7}");
    // Index 10 is past the end: no shift happens, and the size drops by one.
    v.Delete(10);  // past the end removes the last element
    EXPECT_STREQ(v.Packed(), "{9; 2; 3}");
    v.Delete(-2);  // negative index refused
    v.Swap(0, 2);
    v.Swap(0, 3);  // out of range refused
    EXPECT_STREQ(v.Packed(), "{3; 2; 9}");
    EXPECT_EQ(v.Max(), 9);
    EXPECT_EQ(v.Min(), 2);
}

TEST(VectorArithmetic, SumOfRowVectorsIsAColumn) {
    TVector a = make({1, 2});
    TVector b = make({10, 20});
    a.Transpose();
    b.Transpose();
    // The sum is marked vertical even though both operands are rows.
    TVector sum = a + b;
    EXPECT_TRUE(sum.Vertical());
    EXPECT_STREQ(sum.Packed(), "{11; 22}");
    TVector diff = b - a;
    EXPECT_STREQ(diff.Packed(), "{9; 18}");
    TVector neg = -a;
    // Unary minus keeps the operand's orientation, so a is still a row.
    EXPECT_FALSE(neg.Vertical());
    EXPECT_STREQ(neg.Packed(), "{-1; -2}");
}

TEST(VectorArithmetic, SizeMismatchLeavesOutputAndGivesEmpty) {
    TVector a = make({1, 2});
    TVector b = make({1, 2, 3});
    TVector out = make({7});
    EXPECT_FALSE(a.Add(&b, &out));
    // A failed Add leaves the output vector as it was.
    EXPECT_STREQ(out.Packed(), "{7}");
    EXPECT_EQ((a + b).Rows(), 0);
}

TEST(VectorCopy, CopiesValuesAndOrientation) {
    double values[] = {3, 4, 5};
    TVector v(3, values);
    EXPECT_TRUE(v.Vertical());
    v.Transpose();
    TVector copy(v);
    EXPECT_FALSE(copy.Vertical());
    EXPECT_STREQ(copy.Packed(), "{3; 4; 5}");
    double other[] = {7, 8, 9, 10};
    // Copies only as many values as the vector already holds, here 3 of the 4.
    copy = other;  // takes as many as it holds
    EXPECT_STREQ(copy.Packed(), "{7; 8; 9}");
    TVector assigned;
    assigned = copy;
    EXPECT_STREQ(assigned.Packed(), "{7; 8; 9}");
    assigned.MakeIdentity();
    EXPECT_STREQ(assigned.Packed(), "{1; 1; 1}");
    assigned.MakeZero();
    EXPECT_STREQ(assigned.Packed(), "{0; 0; 0}");
    assigned.Reset();
    EXPECT_EQ(assigned.Rows(), 0);
}

struct VectorProductCase {
    const char* name;
    bool vertical;
    int matrixRows;
    bool ok;
    int outRows;
    int outCols;
};

TEST(VectorProduct, ShapesFollowOrientation) {
    const VectorProductCase cases[] = {
        {"column times one-row matrix", true, 1, true, 3, 4},
        {"row times three-row matrix", false, 3, true, 1, 4},
        {"column times three-row matrix", true, 3, false, 0, 0},
        {"row times two-row matrix", false, 2, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVector v = make({1, 2, 3});
        if (!c.vertical) v.Transpose();
        TMatrix m(c.matrixRows, 4);
        for (int r = 0; r < c.matrixRows; ++r)
            for (int k = 0; k < 4; ++k) m.Val(r, k) = r + k + 1;
        TMatrix out(1, 1);
        out.Val(0, 0) = 42;
        EXPECT_EQ(v.Multiply(&m, &out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out.Rows(), c.outRows);
            EXPECT_EQ(out.Cols(), c.outCols);
        } else {
            // After a failed Multiply, the output still holds 42 and the operator form returns 0
            // rows.
            EXPECT_EQ(out.Val(0, 0), 42);
            EXPECT_EQ((v * m).Rows(), 0);
        }
    }
}

TEST(VectorProduct, Values) {
    TVector col = make({1, 2, 3});
    TMatrix row(1, 2);
    row.Val(0, 0) = 10;
    row.Val(0, 1) = 100;
    TMatrix outer = col * row;
    // The column times the row gives an outer product: entry (2,1) is 3 · 100 and entry (1,0) is 2
    // · 10.
    EXPECT_EQ(outer.Val(2, 1), 300);
    EXPECT_EQ(outer.Val(1, 0), 20);

    TVector r = make({1, 2, 3});
    r.Transpose();
    TMatrix m(3, 2);
    for (int i = 0; i < 3; ++i) {
        m.Val(i, 0) = 1;
        m.Val(i, 1) = i;
    }
    TMatrix prod = r * m;
    ASSERT_EQ(prod.Rows(), 1);
    // Row (1, 2, 3) times column 0 (all ones) gives 6. Times column 1 (0, 1, 2) it gives 0 + 2 + 6
    // = 8.
    EXPECT_EQ(prod.Val(0, 0), 6);
    EXPECT_EQ(prod.Val(0, 1), 8);
}

}  // namespace
