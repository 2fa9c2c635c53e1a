#pragma once
// One ground control point, and the two files a GCP list is kept in: the ".gcp"
// archive (the application framework's serialisation of an object list, byte for
// byte) and its plain-text copy. Pure functions over streams and strings; the
// commands that ask for file names are in GcpFiles.h.
#include "platform/core/Geometry.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessmark {

// Points are image coordinates: x the column, y the line.
struct CGcpData {
    std::int32_t m_id = 0;
    std::uint8_t m_checkPoint = 0;  // 1: kept and saved, but left out of the inverse fit
    std::uint8_t m_highlight = 0;
    platform::CPoint m_uncorrected;
    platform::CPoint m_reference;
    float m_error = 0.0f;  // set by the fit

    bool operator==(const CGcpData&) const = default;
};

inline constexpr const char* kGcpClassName = "CGcpData";
inline constexpr std::uint16_t kGcpSchema = 0xABCD;

// Serialises the list: count, the class entry with the first record, then a class
// reference before every further record. Each record is its id, reference point and
// uncorrected point; flags and errors are not stored.
void WriteGcpArchive(std::ostream& out, const std::vector<CGcpData>& list);
std::string EncodeGcpArchive(const std::vector<CGcpData>& list);

enum class GcpArchiveError {
    None,
    UnexpectedObject,  // another class, or a tag that is no record of ours
    IncorrectSchema,
    PastEnd,  // the data ends inside the archive
};

// Reads an archive. On success the records (flags and errors 0) replace `list`;
// on failure `list` is left as it was.
GcpArchiveError ReadGcpArchive(std::istream& in, std::vector<CGcpData>& list);
GcpArchiveError DecodeGcpArchive(const std::string& bytes, std::vector<CGcpData>& list);

// The archive's message for an error, %1 replaced by the path.
std::string GcpArchiveMessage(GcpArchiveError error, const std::string& path);

// The text copy: the uncorrected and the reference image's paths, each line ending
// in CR CR LF, then one line per record: id, reference x and y, uncorrected x and y.
std::string FormatGcpText(const std::string& uncorrectedPath, const std::string& correctedPath,
                          const std::vector<CGcpData>& list);

}  // namespace tessmark
