/*
 * Builds per-class statistics from an open sample file and turns them into the statistics report.
 * Compute runs the StatContext steps in a fixed sequence: make classes, make them unique, means
 * and products, standard deviations, then each node's determinant and inverse. It then keeps
 * pointers into the node list sorted by class value; Free drops those pointers before releasing
 * the nodes they point into. The report text is built with bare LF line ends and converted once by
 * WithCrlf. WriteReport writes it through a safe output that reaches the chosen path only when the
 * write succeeded and Commit succeeds.
 */
#include "SignatureStatistics.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"
#include "raster/core/SafeReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

bool CClassStatistics::Compute() {
    // Freeing first keeps a second Compute from adding to the previous list and from leaving
    // m_classes pointing into nodes that the new run replaces.
    Free();
    // With no open file it returns false, and Free has already emptied the classes, so the grids
    // get only their heading rows.
    if (!m_reader.m_open) return false;
    StatContext ctx;
    ctx.SetFile(m_reader.m_file);
    m_bands = m_reader.ReadBandCount();
    ctx.MakeClasses(&m_list.last, &m_list.first, 'X');
    ctx.MakeUniqueClasses(m_list.first);
    auto* first = static_cast<StatDataMx*>(m_list.first);
    ctx.ComputeMean_Products(first);
    ctx.ComputeStdDev(first);
    for (StatDataM* node = m_list.first; node; node = node->m_next) {
        static_cast<StatDataMx*>(node)->Compute_Det_Inv();
        m_classes.push_back(static_cast<const StatDataMx*>(node));
    }
    // Sorting by value makes grids and reports list classes in ascending order; stable_sort keeps
    // list order should two nodes share a value.
    std::stable_sort(m_classes.begin(), m_classes.end(),
                     [](const StatDataMx* a, const StatDataMx* b) { return a->m_value < b->m_value; });
    m_classCount = static_cast<std::uint16_t>(m_classes.size());
    // The reader's file is detached from the local context before the context goes out of scope.
    ctx.SetFileNull();
    return true;
}

void CClassStatistics::Free() {
    // The pointers are cleared before DeleteClasses, so m_classes never holds released nodes.
    m_classes.clear();
    StatContext::DeleteClasses(m_list.first);
    m_list.first = m_list.last = nullptr;
    m_classCount = 0;
}

namespace razaradurova {

// strnlen is bounded by the field size, so a name that fills all its bytes with no zero byte is
// still read only inside the field.
std::string NameOf(const StatDataM& node) { return std::string(node.m_name, strnlen(node.m_name, sizeof node.m_name)); }

std::string WithCrlf(const std::string& text) {
    std::string out;
    // The extra sixteenth is room for the inserted carriage returns.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Each '\n' gains a '\r' in front, e.g. "a\nb" becomes "a\r\nb".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

// The name's 22 bytes, zero bytes as blanks so the report stays text.
std::string NameField(const StatDataM& node) {
    // The whole field is taken, zero bytes included, so every class block's name column has the
    // same width.
    std::string name(node.m_name, sizeof node.m_name);
    std::replace(name.begin(), name.end(), '\0', ' ');
    return name;
}

void ClassBlock(std::string& out, const StatDataMx& c, std::uint16_t bands) {
    out += "\n" + std::string(120, '*') + "\n";
    out += "Class name :         " + NameField(c) + "    Value=" + std::to_string(c.m_value) +
           "         Samples=" + std::to_string(c.m_count) + "\n\n";
    out += "Band\tMean\t\tStd Dev\n\n";
    for (int b = 0; b < bands; ++b)
        out += raster::CFormat("%d\t%.2f\t\t%.2f\n", {b + 1, c.m_mean[b], c.m_stdDev[b]});
    out += "\nCovariance matrix : \n\nBand\t\t";
    for (int i = 1; i <= bands; ++i) out += std::to_string(i) + "\t\t";
    out += "\n\n";
    for (int r = 0; r < bands; ++r) {
        out += std::to_string(r + 1) + "\t";
        for (int k = 0; k < bands; ++k)
            out += raster::CFormat("\t%.2f\t", {c.m_covariance[std::size_t(r) * bands + k]});
        out += "\n";
    }
    out += std::string(120, '-');
}

}  // namespace

std::string StatisticsReport(const std::vector<const StatDataMx*>& classes, std::uint16_t bands) {
    std::string out = "\nTraining Samples Statistics \n\n";
    for (const StatDataMx* c : classes) ClassBlock(out, *c, bands);
    out += std::string(120, '*') + "\n";
    // The whole report is converted only once, after every block has been appended with plain
    // '\n'.
    return WithCrlf(out);
}

std::string ReportPath(const std::string& chosen) {
    // Only the file name's own extension is compared after lowercasing: "a.TXT" is kept, while
    // "a.dat" becomes "a.dat.txt".
    std::string ext = std::filesystem::path(chosen).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return ext == ".txt" ? chosen : chosen + ".txt";
}

bool WriteReport(const std::string& path, const std::string& bytes) {
    raster::CSafeOutput out(path);
    bool written = false;
    // The reason starts as the output's open error, so a failed open is reported with it.
    std::string reason = out.Error();
    if (out.IsOpen()) {
        // errno is cleared so that a value left from an earlier call is not given as the reason
        // for this write.
        errno = 0;
        std::ofstream file(out.WritePath(), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        file.close();
        // fail() after close covers errors from both the write and the close.
        if (file.fail()) reason = errno ? std::strerror(errno) : "the report could not be written";
        // Commit is attempted only after a clean write, so a partly written file never replaces
        // the target.
        written = !file.fail() && out.Commit();
        // When the write itself was fine but Commit failed, the output's error becomes the reason.
        if (!written && reason.empty()) reason = out.Error();
    }
    if (!written)
        platform::MessageBox("Report file can not be created: " + path, "ERROR", platform::MB_OK, reason);
    return written;
}

}  // namespace razaradurova
