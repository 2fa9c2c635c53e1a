#pragma once
// Reader of a shapefile: the main file (".shp") with its index (".shx"). It reads
// the layer's type, record count and bounds from the index header, keeps the index
// in memory and hands out one shape at a time. It never writes and never ends the
// program: a file that cannot be opened or read gives its message and no handle.
#include "skyloom/vector/ShapeRecord.h"
#include "skyloom/vector/VectorFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CShpHandle {
public:
    // Opens base name + ".shp" and ".shx" (either in any letter case) for reading,
    // whatever the access text says; null after its message when they cannot be
    // opened or their headers or index cannot be read.
    static std::unique_ptr<CShpHandle> Open(const std::string& path, const std::string& access);

    virtual ~CShpHandle();
    CShpHandle(const CShpHandle&) = delete;
    CShpHandle& operator=(const CShpHandle&) = delete;

    // The shape at `index`, or null when the index is outside the records or the
    // record cannot be read or does not hold what its counts say.
    std::unique_ptr<shp::ShapeRecord> ReadObject(int index);
    // Why the last ReadObject gave nothing: the main file and the record's fault.
    const std::string& LastFailure() const { return m_lastFailure; }

    // Box of a polygon, polyline or multipatch record; false for other codes, an index
    // outside the records or a record that cannot be read.
    bool ReadBox(int index, double& xMin, double& yMin, double& xMax, double& yMax);

    // Releases the index and closes both files; reads afterwards give nothing.
    void Close();

    int m_nShapeType = 0;
    int m_nRecords = 0;
    double m_minBound[4] = {0, 0, 0, 0};  // x, y, z, m
    double m_maxBound[4] = {0, 0, 0, 0};

private:
    CShpHandle() = default;
    bool ReadHeaders(vector_io::OpenFile& index, const std::string& shpPath, const std::string& shxPath);

    vector_io::OpenFile m_shp;
    std::string m_shpPath;
    std::string m_lastFailure;
    std::vector<std::int64_t> m_offsets;
    std::vector<std::int64_t> m_sizes;
    std::vector<unsigned char> m_buffer;  // the last record read, reused
};
