/*
 * Decodes shapefile bytes already in memory: the index header, the index entries and one record's
 * content, with no file access. Index lengths and offsets are big-endian word counts, while record
 * values are little-endian. ParseRecord reads the type code, picks a family with FamilyOf and
 * hands a Cursor to that family's parser. Each parser checks that its counts fit the remaining
 * content before sizing vectors or reading blocks, and returns null when they do not.
 */
#include "ShpFormat.h"

#include "ByteOrder.h"

namespace shp {

using vector_io::ReadBE32;
using vector_io::ReadLE32;
using vector_io::ReadLEDouble;

Family FamilyOf(int shapeType) {
    switch (shapeType) {
    case kPoint:
    case kPointZ:
    case kPointM: return Family::Point;
    case kMultiPoint:
    case kMultiPointZ:
    case kMultiPointM: return Family::MultiPoint;
    case kPolyline:
    case kPolygon:
    case kPolylineZ:
    case kPolygonZ:
    case kPolylineM:
    case kPolygonM:
    case kMultiPatch: return Family::MultiPart;
    default: return Family::Other;
    }
}

int PlaneType(int shapeType) {
    switch (shapeType) {
    case kPointZ:
    case kPointM: return kPoint;
    case kPolylineZ:
    case kPolylineM: return kPolyline;
    case kPolygonZ:
    case kPolygonM: return kPolygon;
    default: return shapeType;
    }
}

bool HasZ(int shapeType) {
    return shapeType == kPointZ || shapeType == kMultiPointZ || shapeType == kPolylineZ || shapeType == kPolygonZ ||
           shapeType == kMultiPatch;
}

IndexHeader ParseIndexHeader(const unsigned char* bytes) {
    IndexHeader h;
    const std::int64_t words = ReadBE32(bytes + 24);
    // The length field counts 16-bit words for the whole file. Doubled, it gives bytes; the
    // 100-byte header is subtracted and the rest divided by 8 per entry. 150 words are 300 bytes,
    // so (300 - 100) / 8 = 25 records. A field below 50 words gives a negative count.
    h.recordCount = (2 * words - static_cast<std::int64_t>(kHeaderBytes)) / 8;
    h.shapeType = bytes[32];
    // x min, y min, x max, y max, z min, z max, m min, m max
    const int order[8][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
    for (int i = 0; i < 8; ++i) {
        const double v = ReadLEDouble(bytes + 36 + 8 * i);
        (order[i][0] == 0 ? h.minBound : h.maxBound)[order[i][1]] = v;
    }
    return h;
}

IndexEntry ParseIndexEntry(const unsigned char* bytes) {
    // Offset and content length are both stored as 16-bit word counts; doubling them gives bytes.
    return {2 * static_cast<std::int64_t>(ReadBE32(bytes)), 2 * static_cast<std::int64_t>(ReadBE32(bytes + 4))};
}

namespace {

// Reads one block of n doubles with its range in front, when the content holds it.
class Cursor {
public:
    Cursor(const unsigned char* p, std::size_t length) : m_p(p), m_length(static_cast<std::int64_t>(length)) {}
    // Take reads without a bounds check, so every read must be covered by an earlier Holds.
    // Negative sizes are refused so that a count taken from the file cannot pass the check.
    bool Holds(std::int64_t bytes) const { return bytes >= 0 && m_pos + bytes <= m_length; }
    std::int64_t pos() const { return m_pos; }
    void Seek(std::int64_t pos) { m_pos = pos; }
    double Double() { return Take<double>(8, ReadLEDouble); }
    std::int32_t Int() { return Take<std::int32_t>(4, ReadLE32); }
    void Range(double& lo, double& hi, std::vector<double>& values, int n) {
        lo = Double();
        hi = Double();
        for (int i = 0; i < n; ++i) values[i] = Double();
    }

private:
    template <class T, class F>
    T Take(int bytes, F read) {
        const T v = read(m_p + m_pos);
        m_pos += bytes;
        return v;
    }
    const unsigned char* m_p;
    std::int64_t m_length;
    std::int64_t m_pos = 0;
};

void SizeVertices(ShapeRecord& r, int n) {
    r.vertexCount = n;
    r.x.assign(n, 0.0);
    r.y.assign(n, 0.0);
    r.z.assign(n, 0.0);
    r.m.assign(n, 0.0);
}

void ReadBox(Cursor& c, ShapeRecord& r) {
    r.xMin = c.Double();
    r.yMin = c.Double();
    r.xMax = c.Double();
    r.yMax = c.Double();
}

void ReadXY(Cursor& c, ShapeRecord& r) {
    for (int i = 0; i < r.vertexCount; ++i) {
        r.x[i] = c.Double();
        r.y[i] = c.Double();
    }
}

// The z block where the code has one, then the m block when the content is long enough.
void ReadZM(Cursor& c, ShapeRecord& r) {
    const int n = r.vertexCount;
    if (HasZ(r.shapeType)) c.Range(r.zMin, r.zMax, r.z, n);
    // The m block is optional, so it is read only when its 16-byte range plus 8 bytes per vertex
    // remain; otherwise the m values stay zero.
    if (c.Holds(16 + 8 * std::int64_t(n))) c.Range(r.mMin, r.mMax, r.m, n);
}

bool PartStartsValid(const ShapeRecord& r) {
    for (int p = 0; p < r.partCount; ++p) {
        const std::int32_t s = r.partStarts[p];
        // Starts must lie inside the vertex list and rise strictly, so PartBegin and PartEnd give
        // non-empty parts that stay in range.
        if (s < 0 || s >= r.vertexCount) return false;
        if (p > 0 && s <= r.partStarts[p - 1]) return false;
    }
    return true;
}

std::unique_ptr<ShapeRecord> ParseMultiPart(Cursor& c, std::unique_ptr<ShapeRecord> r) {
    // 40 bytes hold the 32-byte box and the two counts.
    if (!c.Holds(40)) return nullptr;
    ReadBox(c, *r);
    const std::int64_t k = c.Int(), n = c.Int();
    if (k < 0 || n < 0) return nullptr;
    // Multipatch records follow the part starts with one type per part, so a part costs 8 bytes
    // there and 4 bytes elsewhere. The 64-bit counts keep 8 * k and 16 * n from overflowing.
    const std::int64_t partBytes = (r->shapeType == kMultiPatch ? 8 : 4) * k;
    const std::int64_t zBytes = HasZ(r->shapeType) ? 16 + 8 * n : 0;
    // Checking the full size before SizeVertices stops a huge count from allocating vectors the
    // content cannot fill. For example, a polygon with k 1 and n 4 needs 4 + 64 = 68 more bytes.
    if (!c.Holds(partBytes + 16 * n + zBytes)) return nullptr;
    r->partCount = static_cast<int>(k);
    SizeVertices(*r, static_cast<int>(n));
    r->partStarts.resize(k);
    // Parts of every other type get kRingPart because their records carry no part types.
    r->partTypes.assign(k, kRingPart);
    for (auto& s : r->partStarts) s = c.Int();
    if (r->shapeType == kMultiPatch)
        for (auto& t : r->partTypes) t = c.Int();
    if (!PartStartsValid(*r)) return nullptr;
    ReadXY(c, *r);
    ReadZM(c, *r);
    return r;
}

std::unique_ptr<ShapeRecord> ParseMultiPoint(Cursor& c, std::unique_ptr<ShapeRecord> r) {
    // 36 bytes hold the box and the point count.
    if (!c.Holds(36)) return nullptr;
    ReadBox(c, *r);
    const std::int64_t n = c.Int();
    const std::int64_t zBytes = HasZ(r->shapeType) ? 16 + 8 * n : 0;
    if (n < 0 || !c.Holds(16 * n + zBytes)) return nullptr;
    SizeVertices(*r, static_cast<int>(n));
    ReadXY(c, *r);
    ReadZM(c, *r);
    return r;
}

std::unique_ptr<ShapeRecord> ParsePoint(Cursor& c, std::unique_ptr<ShapeRecord> r) {
    const bool z = r->shapeType == kPointZ;
    // A point record holds x and y, plus z for PointZ; the optional m is read only when 8 more
    // bytes remain.
    if (!c.Holds(z ? 24 : 16)) return nullptr;
    SizeVertices(*r, 1);
    r->x[0] = c.Double();
    r->y[0] = c.Double();
    if (z) r->z[0] = c.Double();
    if (c.Holds(8)) r->m[0] = c.Double();
    r->xMin = r->xMax = r->x[0];
    r->yMin = r->yMax = r->y[0];
    r->zMin = r->zMax = r->z[0];
    r->mMin = r->mMax = r->m[0];
    return r;
}

}  // namespace

std::unique_ptr<ShapeRecord> ParseRecord(const unsigned char* content, std::size_t length, int id) {
    // Fewer than 4 bytes cannot hold the type code.
    if (length < 4) return nullptr;
    Cursor c(content, length);
    auto r = std::make_unique<ShapeRecord>();
    r->shapeId = id;
    r->shapeType = c.Int();
    switch (FamilyOf(r->shapeType)) {
    case Family::MultiPart: return ParseMultiPart(c, std::move(r));
    case Family::MultiPoint: return ParseMultiPoint(c, std::move(r));
    case Family::Point: return ParsePoint(c, std::move(r));
    // Null and unknown codes return a record with only its type and id, and no vertices.
    case Family::Other: break;
    }
    return r;
}

}  // namespace shp
