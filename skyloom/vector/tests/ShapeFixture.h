#pragma once
// Byte-level writers of small shapefiles (".shp", ".shx") and dBASE tables for the
// tests: every record kind, with or without z and m blocks, and records or headers
// cut short or lying about their counts.
#include <algorithm>
#include <bit>
#include <iterator>
#include <fstream>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shapefix {

using Points = std::vector<std::pair<double, double>>;

inline void PutLE32(std::string& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b += char((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
inline void PutBE32(std::string& b, std::int32_t v) {
    for (int i = 3; i >= 0; --i) b += char((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
inline void PutLE16(std::string& b, std::uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
inline void PutDouble(std::string& b, double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) b += char((u >> (8 * i)) & 0xFF);
}

// Record contents in file order; Shp() and Shx() lay them out with headers.
class ShpWriter {
public:
    explicit ShpWriter(int layerType) : m_type(layerType) {}

    void Point(double x, double y) { Point(1, x, y, 0, false, 0); }
    // Codes 1, 11, 21; the m value only when hasM.
    void Point(int code, double x, double y, double z, bool hasM, double m) {
        Extend({{x, y}});
        std::string c;
        PutLE32(c, code);
        PutDouble(c, x);
        PutDouble(c, y);
        if (code == 11) PutDouble(c, z);
        if (hasM) PutDouble(c, m);
        Raw(c);
    }

    // Codes 3, 5, 13, 15, 23, 25, 31: one entry of `parts` per part. The z and m blocks
    // come from the vertex index (z = 100 + i, m = 200 + i).
    void MultiPart(int code, const std::vector<Points>& parts, bool withM = false,
                   const std::vector<std::int32_t>& partTypes = {}) {
        std::vector<std::int32_t> starts;
        Points all;
        for (const auto& p : parts) {
            starts.push_back(static_cast<std::int32_t>(all.size()));
            all.insert(all.end(), p.begin(), p.end());
        }
        std::string c;
        PutLE32(c, code);
        Box(c, all);
        PutLE32(c, static_cast<std::int32_t>(parts.size()));
        PutLE32(c, static_cast<std::int32_t>(all.size()));
        for (auto s : starts) PutLE32(c, s);
        if (code == 31)
            for (std::size_t i = 0; i < parts.size(); ++i) PutLE32(c, i < partTypes.size() ? partTypes[i] : 0);
        for (const auto& [x, y] : all) {
            PutDouble(c, x);
            PutDouble(c, y);
        }
        const int n = static_cast<int>(all.size());
        if (code == 13 || code == 15 || code == 31) Block(c, n, 100);
        if (withM) Block(c, n, 200);
        Raw(c);
    }

    // Codes 8, 18, 28.
    void MultiPoint(int code, const Points& pts, bool withM = false) {
        std::string c;
        PutLE32(c, code);
        Box(c, pts);
        PutLE32(c, static_cast<std::int32_t>(pts.size()));
        for (const auto& [x, y] : pts) {
            PutDouble(c, x);
            PutDouble(c, y);
        }
        const int n = static_cast<int>(pts.size());
        if (code == 18) Block(c, n, 100);
        if (withM) Block(c, n, 200);
        Raw(c);
    }

    void Null() {
        std::string c;
        PutLE32(c, 0);
        Raw(c);
    }

    // Any content, as given.
    void Raw(const std::string& content) { m_records.push_back(content); }

    std::string Shp() const {
        std::string b = Header(static_cast<std::int32_t>(ShpBytes() / 2));
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            PutBE32(b, static_cast<std::int32_t>(i + 1));
            PutBE32(b, static_cast<std::int32_t>(m_records[i].size() / 2));
            b += m_records[i];
        }
        return b;
    }

    std::string Shx() const {
        std::string b = Header(static_cast<std::int32_t>((100 + 8 * m_records.size()) / 2));
        std::int64_t offset = 100;
        for (const auto& r : m_records) {
            PutBE32(b, static_cast<std::int32_t>(offset / 2));
            PutBE32(b, static_cast<std::int32_t>(r.size() / 2));
            offset += 8 + static_cast<std::int64_t>(r.size());
        }
        return b;
    }

    // Layer bounds written into both headers.
    double bounds[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // x min, y min, x max, y max, z min, z max, m min, m max

private:
    void Box(std::string& c, const Points& pts) {
        Extend(pts);
        double b[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const auto [x, y] = pts[i];
            if (i == 0 || x < b[0]) b[0] = x;
            if (i == 0 || y < b[1]) b[1] = y;
            if (i == 0 || x > b[2]) b[2] = x;
            if (i == 0 || y > b[3]) b[3] = y;
        }
        for (double v : b) PutDouble(c, v);
    }
    static void Block(std::string& c, int n, double base) {
        PutDouble(c, base);
        PutDouble(c, base + (n > 0 ? n - 1 : 0));
        for (int i = 0; i < n; ++i) PutDouble(c, base + i);
    }
    std::int64_t ShpBytes() const {
        std::int64_t n = 100;
        for (const auto& r : m_records) n += 8 + static_cast<std::int64_t>(r.size());
        return n;
    }
    // The layer's box of every vertex written, as real files carry it in their headers.
    void Extend(const Points& pts) {
        for (const auto& [x, y] : pts) {
            m_box[0] = m_hasBox ? std::min(m_box[0], x) : x;
            m_box[1] = m_hasBox ? std::min(m_box[1], y) : y;
            m_box[2] = m_hasBox ? std::max(m_box[2], x) : x;
            m_box[3] = m_hasBox ? std::max(m_box[3], y) : y;
            m_hasBox = true;
        }
    }
    std::string Header(std::int32_t words) const {
        std::string b;
        PutBE32(b, 9994);
        b += std::string(20, '\0');
        PutBE32(b, words);
        PutLE32(b, 1000);
        PutLE32(b, m_type);
        // Bounds given by a test are written as given; else the records' own box.
        const bool given = std::any_of(std::begin(bounds), std::end(bounds), [](double v) { return v != 0.0; });
        for (int i = 0; i < 8; ++i) PutDouble(b, given || i >= 4 || !m_hasBox ? bounds[i] : m_box[i]);
        return b;
    }
    double m_box[4] = {0, 0, 0, 0};
    bool m_hasBox = false;

    int m_type;
    std::vector<std::string> m_records;
};

struct DbfField {
    std::string name;
    char type = 'C';
    int width = 10;
    int decimals = 0;
};

// A dBASE table; values are padded to their field's width (numbers to the right).
class DbfWriter {
public:
    explicit DbfWriter(std::vector<DbfField> fields) : m_fields(std::move(fields)) {}

    void Record(const std::vector<std::string>& values, bool deleted = false) {
        std::string r(1, deleted ? '*' : ' ');
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const DbfField& f = m_fields[i];
            std::string v = i < values.size() ? values[i] : std::string();
            v = v.substr(0, static_cast<std::size_t>(f.width));
            const std::string pad(static_cast<std::size_t>(f.width) - v.size(), ' ');
            r += (f.type == 'N' || f.type == 'F') ? pad + v : v + pad;
        }
        m_records.push_back(r);
    }

    // Header byte 29: the code page of the text.
    unsigned char languageByte = 0;

    int RecordLength() const {
        int n = 1;
        for (const auto& f : m_fields) n += f.width;
        return n;
    }

    // headerLength / recordLength below 0: the true values.
    std::string Bytes(int headerLength = -1, int recordLength = -1, int recordCount = -1) const {
        const int header = headerLength >= 0 ? headerLength : static_cast<int>(32 + 32 * m_fields.size() + 1);
        std::string b;
        b += char(3);
        b += std::string("\x7c\x01\x01", 3);
        PutLE32(b, recordCount >= 0 ? recordCount : static_cast<std::int32_t>(m_records.size()));
        PutLE16(b, static_cast<std::uint16_t>(header));
        PutLE16(b, static_cast<std::uint16_t>(recordLength >= 0 ? recordLength : RecordLength()));
        std::string reserved(20, '\0');
        reserved[29 - 12] = static_cast<char>(languageByte);
        b += reserved;
        for (const auto& f : m_fields) {
            std::string d = f.name.substr(0, 11);
            d.resize(11, '\0');
            d += f.type;
            d += std::string(4, '\0');
            if (f.type == 'N' || f.type == 'F') {
                d += char(f.width);
                d += char(f.decimals);
            } else {
                PutLE16(d, static_cast<std::uint16_t>(f.width));
            }
            d += std::string(14, '\0');
            b += d;
        }
        b += '\r';
        // The header length decides where records start, whatever the descriptors took;
        // the 32 bytes of the table header always stay.
        b.resize(std::max<std::size_t>(static_cast<std::size_t>(header), 32), '\0');
        for (const auto& r : m_records) b += r;
        return b;
    }

private:
    std::vector<DbfField> m_fields;
    std::vector<std::string> m_records;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes base + ".shp" and ".shx", and ".dbf" when a table is given.
inline std::string WriteLayer(const std::string& base, const ShpWriter& shp, const DbfWriter* dbf = nullptr) {
    WriteBytes(base + ".shp", shp.Shp());
    WriteBytes(base + ".shx", shp.Shx());
    if (dbf) WriteBytes(base + ".dbf", dbf->Bytes());
    return base + ".shp";
}

}  // namespace shapefix
