#pragma once
// Maximum-likelihood classification over class signatures of four bands. One object
// is one class signature (band means, sample count, sums of products, and the
// covariance matrix with its determinant and inverse); the object that starts a
// classification owns the list of signatures and runs it.
#include "platform/core/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class IProgress;
}

class CClassSignature {
public:
    static constexpr int kBands = 4;
    static constexpr int kMaxClasses = 4;
    // The class of a pixel no signature wins.
    static constexpr int kNoClass = 10;
    // A pixel's discriminant must beat this to be won.
    static constexpr double kLowestDiscriminant = -1.0e7;

    CClassSignature() = default;
    virtual ~CClassSignature();
    CClassSignature(const CClassSignature&) = delete;
    CClassSignature& operator=(const CClassSignature&) = delete;

    // ---- Matrices (row-major)

    // Cofactor expansion along the first row.
    static double Determinant(const double* matrix, int rows, int cols);
    // The matrix without the row and the column, row-major.
    static std::vector<double> Minor(int row, int col, const double* matrix, int rows, int cols);
    // In place; only square matrices (m == n) are transposed.
    static void Transpose(double* matrix, int n, int m);
    // out[i] = sum over j < count of matrix[i + n * j] * vector[j], for i < n (the matrix
    // read column after column).
    static void MultiplyMatrixVector(double* out, const double* vector, int count, const double* matrix, int n);

    // ---- One signature

    // Folds one pixel's four band values into the count, the band sums and the ten
    // sums of products.
    void AddSample(const double x[kBands]);
    // Means, covariance (sums of products about the means divided by N - 1),
    // determinant and inverse. False, with nothing usable, when the matrix is singular:
    // fewer than two samples, or a determinant that is not positive against the scale
    // of the variances.
    bool ComputeCovariance();
    // -0.5 ln |det| - 0.5 |d . (inverse d)| with d the pixel less the means.
    double Discriminant(const double x[kBands]) const;

    // ---- The list (on its owner)

    // Creates count signatures linked in creation order; the first becomes the owner's
    // m_pFirst (a list already there is released first).
    static void CreateList(int count, CClassSignature& owner);
    // Appends a signature (a new one with the class number); null, and nothing
    // appended, when the list holds kMaxClasses already.
    CClassSignature* AddClass(std::unique_ptr<CClassSignature> signature);
    CClassSignature* AddClass(int classNumber);
    int ClassCount() const;
    // Computes every signature's matrices; a singular one is told (with its class
    // number) and left out of the classification. Returns the number usable.
    int PrepareClasses();
    // The class of one pixel: the number of the usable signature with the largest
    // discriminant (the first on ties), or kNoClass when none beats the lowest.
    int ClassOf(const double x[kBands]) const;

    // The classification run: every pixel of the four-band GeoTIFF at sourcePath into a
    // one-band 8-bit GeoTIFF of class numbers at outputPath, with the source's tags and
    // keys; then "Classification Completed". 1, or -1 after a message (the output is
    // left as it was).
    int Classify(const std::string& sourcePath, const std::string& outputPath, platform::IProgress& progress);

    std::int32_t m_classNumber = 0;
    double m_mean[kBands] = {};
    std::uint32_t m_count = 0;
    // Sums of b1 b2, b1 b3, b1 b4, b2 b3, b2 b4, b3 b4, b1 b1, b2 b2, b3 b3, b4 b4.
    double m_sumProducts[10] = {};
    std::unique_ptr<CClassSignature> m_pNext;
    std::vector<double> m_pCovariance;
    std::vector<double> m_pProducts;
    std::vector<double> m_pMeans;
    std::vector<double> m_pInverse;
    std::int16_t m_rows = kBands;
    std::int16_t m_cols = kBands;
    double m_determinant = 0.0;
    std::unique_ptr<CClassSignature> m_pFirst;

private:
    double m_sums[kBands] = {};
    double m_halfLogDeterminant = 0.0;  // 0.5 ln |det|, once per signature rather than per pixel
    bool m_usable = false;
};

// Index into m_sumProducts of the product of bands i and j (0-based).
int SumProductIndex(int i, int j);

// The signature of the pixels of an area (image pixels, right and bottom exclusive) of
// a GeoTIFF of four bands or more, from its bands 1 to 4. False after a message when
// the file cannot be read or the area holds no pixel of it.
bool GatherSignature(const std::string& path, const platform::CRect& area, CClassSignature& signature);
