#pragma once

// Dense double-precision vectors and matrices. No member throws or reports to the
// user: size mismatches return false and leave the output untouched, and the
// operators then hand back an empty result.

#include "libs/classgap/ClassgapExport.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMatrix;

// A column (vertical) or row vector. Storage grows in powers of two, starting at 32.
class CLASSGAP_API TVector {
public:
    TVector();
    TVector(const TVector& other);
    // n elements; copies n values when values is not null, else they start at 0.
    TVector(int n, double* values);
    virtual ~TVector();

    TVector& operator=(const TVector& other);
    // Copies as many values as the vector holds; size and orientation stay.
    TVector& operator=(const double* values);

    // Element i; an index outside the vector gives element 0. On an empty vector
    // the access is refused: it lands on a scratch value, never outside storage.
    double& operator[](int i);
    double& Val(int i);
    operator double*() const;

    TMatrix operator*(TMatrix& m);
    TVector operator+(TVector& v);
    TVector operator-(TVector& v);
    TVector operator-();

    void GrowBy(int n);
    void SetSize(int n);
    void Reset();
    void Transpose();
    bool Vertical();
    int Rows();
    void MakeIdentity();
    void MakeZero();

    bool Multiply(TMatrix* m, TMatrix* out);
    bool Add(TVector* v, TVector* out);
    void Add(double x);
    void Insert(int i, double x);
    void Delete(int i);
    void Swap(int i, int j);
    double Max();
    double Min();
    // "{1; 2.5; -3}"; valid until the next call or the vector's end.
    const char* Packed();

protected:
    int32_t m_capacityExp = 0;            // storage holds 2^e doubles; 0 without storage
    std::unique_ptr<char[]> m_text;       // buffer of the last Packed result
    int32_t m_size = 0;
    bool m_vertical = true;
    std::unique_ptr<double[]> m_values;

private:
    int capacity() const;
    bool reserve(int64_t needed);
    void copyFrom(const TVector& other);
};

// A rows x cols matrix held as separately allocated rows.
class CLASSGAP_API TMatrix {
public:
    TMatrix();
    TMatrix(const TMatrix& other);
    explicit TMatrix(int n);  // n x 1 column of zeros
    TMatrix(int rows, int cols);
    ~TMatrix();

    TMatrix& operator=(const TMatrix& other);

    // Row r; an index out of range gives row 0, and an empty matrix gives null.
    double* operator[](int r);
    // Element (r, c); out of range gives (0, 0); on an empty matrix the access is
    // refused and lands on a scratch value.
    double& Val(int r, int c);

    TMatrix operator*(TMatrix& b);
    TMatrix operator*(TVector& v);
    TMatrix operator*(double s);
    TMatrix operator+(TMatrix& b);
    TMatrix operator-(TMatrix& b);

    void SetSize(int rows, int cols);
    void Reset();
    void Transpose();
    void MakeIdentity();
    void MakeZero();

    bool Multiply(TMatrix* b, TMatrix* out);
    bool Multiply(double s, TMatrix* out);
    bool Multiply(TVector* v, TMatrix* out);
    bool Add(TMatrix* b, TMatrix* out);
    bool Subtract(TMatrix* b, TMatrix* out);

    bool Square();
    int Rows();
    int Cols();
    int AddLine(TVector& v);
    void GrowBy(int dr, int dc);

    double Determinant();
    double Trace();
    double AlgAdd(int r, int c);
    bool Invert();
    void Print();

protected:
    void FreeMem();
    void GetMem();
    double Minor(char* rowMask, char* colMask);
    bool LU_decomp(TMatrix& a, int* perm, double& sign);
    void LU_backsub(TMatrix& lu, int* perm, double* b);

    int32_t m_rows = 0;
    int32_t m_cols = 0;
    std::vector<std::unique_ptr<double[]>> m_data;  // one zeroed block per row

private:
    bool hasStorage() const { return !m_data.empty() && m_cols > 0; }
    bool inRange(int r, int c) const;
    // Decomposes a; counts the pivots that had to be replaced by the tiny value.
    bool decompose(TMatrix& a, int* perm, double& sign, int& tinyPivots);
};
