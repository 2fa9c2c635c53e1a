#pragma once

// Separability of class signatures (mean vector and covariance matrix per class
// over the same bands): divergence, transformed divergence and the
// Jeffries-Matusita distance. The caller fills the inputs and keeps owning them;
// the object owns the result tables, and copies share them.

#include "libs/classgap/ClassgapExport.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLASSGAP_API Separ {
public:
    Separ();
    Separ(const Separ& other);
    Separ& operator=(const Separ& other);
    virtual ~Separ();

    double Divergence(int i, int j);
    // Jeffries-Matusita distance, from 0 to 2.
    double Bhattacharya(int i, int j);

    void simpleDivergence();
    void TransformedDivergence();
    void BhattacharyaDistance();

    // Results: set to 1 once the matching table has been filled.
    int32_t m_divergenceDone = 0;
    int32_t m_transformedDone = 0;
    int32_t m_bhattacharyaDone = 0;
    double** m_divergence = nullptr;            // [class i][class j]
    double** m_transformedDivergence = nullptr;
    double** m_bhattacharya = nullptr;

    // Inputs, filled and owned by the caller.
    int32_t m_bands = 0;
    int32_t m_classes = 0;
    int32_t* m_classValues = nullptr;  // names the classes; the measures ignore it
    double** m_means = nullptr;        // [class][band]
    double*** m_covariances = nullptr; // [class][band][band]

private:
    struct Table;
    using TablePool = std::vector<std::unique_ptr<Table>>;

    bool inputsUsable(int i, int j) const;
    double** newTable();

    // Every table ever handed out stays valid while this object or a copy lives.
    std::shared_ptr<TablePool> m_tables;
};
