#pragma once
// The reader of an ocean-colour product's leader "Leader.tqm" (in the folder of the
// opened imagery file): it names the product and writes the four side files beside the
// GeoTIFF the product is converted into. The caller sets m_pDoc before either call and
// m_strOutputPath before WriteHeaderDump.
#include "raster/core/Utilities.h"

#include <cstdint>
#include <span>
#include <string>

class CSkyloomDoc;

namespace products {
struct TqmHeader;
}

class CTqmLeader {
public:
    CTqmLeader() = default;
    virtual ~CTqmLeader() = default;
    CTqmLeader(const CTqmLeader&) = delete;
    CTqmLeader& operator=(const CTqmLeader&) = delete;

    // The product name "TQM_<path>_<row>_<day>_<month>_<year>"; empty (after a message)
    // when the leader cannot be read.
    std::string Open();
    // Writes "<name>.hdr", ".gcp", ".inp" and ".hgcp" into the folder. 0 when written,
    // and also when the leader cannot be read (nothing written then); -1 after a
    // message when the ".inp", ".hdr" or ".gcp" file cannot be written.
    int WriteHeaderDump(const std::string& outputFolder);

    // Characters first..last (1-based, inclusive) of a record buffer.
    static std::int32_t ReadLeaderInt(std::span<const char> record, int first, int last);
    static double ReadLeaderReal(std::span<const char> record, int first, int last);

    CSkyloomDoc* m_pDoc = nullptr;
    std::string m_strOutputPath;
    std::string m_strInpPath, m_strHdrPath, m_strHgcpPath, m_strGcpPath;
    CUtilities m_utilities;
    char m_szMonth[4] = "";
    char m_szSceneId[33] = "";
    std::int32_t m_nRow = 0, m_nPath = 0, m_nYear = 0, m_nDay = 0;

private:
    // "Leader.tqm" of the document's image folder, in whatever letter case it is stored.
    std::string LeaderPath() const;
    void TakeScene(const products::TqmHeader& header);
    void SetSidePaths(const std::string& folder, const std::string& name);
    // The grid points, from the first grid record on, into the ".hgcp" file; nothing
    // when that file cannot be written.
    void WriteGrid(const std::string& leaderPath, std::int32_t total);
};
