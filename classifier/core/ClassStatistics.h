#pragma once
// Class statistics of a sample file: one node per class with its pixel count, band
// means, standard deviations, sums of products, covariance, determinant and inverse.
// No pixel is kept in memory: every pass reads the file again.
//
// The current file, its band count and the no-class flag live in a StatContext, one
// per computation. Calling order:
//   StatContext ctx;  ctx.SetFile(stream or path);
//   ctx.MakeClasses(&last, &first, 'M' | 'P' | 'X');   stop when ctx.m_noClasses
//   ctx.MakeUniqueClasses(first);                       first->m_classCount = classes
//   'M': ctx.ComputeMean(first)
//   'P': ctx.ComputeMean(first); ctx.ComputeStdDev(first)
//   'X': ctx.ComputeMean_Products(first); ctx.ComputeStdDev(first);
//        node->Compute_Det_Inv() or node->Compute_Det_Inv(n, bands) for every node
//   ctx.SetFileNull();
//   ... use the list; StatContext::DeleteClasses(first) (or a ClassList owns it).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class StatDataM {
public:
    StatDataM() = default;
    virtual ~StatDataM() = default;
    StatDataM(const StatDataM&) = delete;
    StatDataM& operator=(const StatDataM&) = delete;

    std::uint32_t m_value = 0;
    std::uint32_t m_sampleNumber = 0;
    std::vector<double> m_mean;  // one per band of the file
    std::uint32_t m_red = 0;
    std::uint32_t m_green = 0;
    std::uint32_t m_blue = 0;
    std::uint64_t m_count = 0;  // the area's pixels, after the means those of the whole class
    std::uint16_t m_reserved = 0;
    std::uint16_t m_threshold = 0;
    StatDataM* m_next = nullptr;
    StatDataM* m_prev = nullptr;
    double m_pixelCount = 0.0;  // pixels a classification gave the class
    bool m_valid = true;
    std::uint16_t m_classCount = 0;
    char m_name[22] = {};
};

class StatDataP : public StatDataM {
public:
    std::vector<double> m_stdDev;  // one per band
};

class StatDataMx : public StatDataP {
public:
    // Covariance over all bands, or over n chosen (zero-based) bands, its determinant
    // (1 when it is 0) and its inverse; sizes m_covariance and m_inverse to n x n.
    void Compute_Det_Inv();
    void Compute_Det_Inv(unsigned char n, const unsigned char* bands);

    // out[i] = sum over k < n of a[i * columns + k] * x[k], for i < n.
    static void Subtract(double* out, const double* x, int, int n, const double* a, int, int columns,
                         const unsigned char*) {
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += a[std::size_t(i) * columns + k] * x[k];
            out[i] = sum;
        }
    }
    // out[i] = sum over k < n of y[k] * b[k * columns + i], for i < columns.
    static void Subtract2(double* out, const double* y, int, int n, const double* b, int, int columns) {
        for (int i = 0; i < columns; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += y[k] * b[std::size_t(k) * columns + i];
            out[i] = sum;
        }
    }

    std::vector<double> m_products;    // bands x bands sums of v[i] * v[j], row-major
    std::vector<double> m_covariance;  // n x n
    std::vector<double> m_inverse;     // n x n
    double m_determinant = 0.0;
};

// Determinant by expansion along the first row (an n x n row-major matrix).
double CofactorDeterminant(const std::vector<double>& a, int n);

class StatContext {
public:
    StatContext() = default;
    ~StatContext();
    StatContext(const StatContext&) = delete;
    StatContext& operator=(const StatContext&) = delete;

    // Opens a sample file for reading; false when it cannot be opened or is no
    // sample file.
    bool SetFile(const std::string& path);
    // A stream the caller keeps open.
    void SetFile(std::FILE* stream);
    void MakeClasses(StatDataM** last, StatDataM** first, unsigned char kind);
    void MakeUniqueClasses(StatDataM* first);
    void ComputeMean(StatDataM* first);
    void ComputeMean_Products(StatDataMx* first);
    bool ComputeStdDev(StatDataP* first);
    // Forgets the current file, closing it when SetFile opened it.
    void SetFileNull();

    // Deletes a whole list from its first node.
    static void DeleteClasses(StatDataM* first);

    std::FILE* m_stream = nullptr;
    std::uint16_t m_bands = 0;
    bool m_noClasses = false;

private:
    void AccumulateMeans(StatDataM* first, bool products);
    bool m_ownsStream = false;
};

// Owns a node list for its lifetime.
struct ClassList {
    StatDataM* first = nullptr;
    StatDataM* last = nullptr;
    ClassList() = default;
    ClassList(const ClassList&) = delete;
    ClassList& operator=(const ClassList&) = delete;
    ~ClassList() { StatContext::DeleteClasses(first); }
};
