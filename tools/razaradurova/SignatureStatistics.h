#pragma once
// The class statistics of Razaradurova: one node per distinct class value, in
// ascending value, with means, standard deviations (÷N) and the covariance over all
// bands (÷N-1); and the texts written from them.
#include "tools/common/SampleReader.h"

#include "classifier/core/ClassStatistics.h"

#include <cstdint>
#include <string>
#include <vector>

class CClassStatistics {
public:
    // Computes from the reader's open file; false (and no classes) when none is open.
    bool Compute();
    // Releases the nodes.
    void Free();

    tools::CSampleFile m_reader;
    std::vector<const StatDataMx*> m_classes;  // ascending class value
    std::uint16_t m_classCount = 0;
    std::uint16_t m_bands = 0;

private:
    ClassList m_list;
};

namespace razaradurova {

// A class name as shown: up to its first zero byte, at most 22 characters.
std::string NameOf(const StatDataM& node);

// Line ends as a text-mode file writes them.
std::string WithCrlf(const std::string& text);

// The statistics report, line ends CRLF.
std::string StatisticsReport(const std::vector<const StatDataMx*>& classes, std::uint16_t bands);

// A report's file name: ".txt" appended unless the file name's own extension is
// "txt" in any letter case.
std::string ReportPath(const std::string& chosen);

// Writes a report through a temporary file; a message when it cannot be created.
bool WriteReport(const std::string& path, const std::string& bytes);

}  // namespace razaradurova
