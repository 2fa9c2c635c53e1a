/*
 * Opens a shapefile's main and index files, loads the whole index into offset and size tables, and
 * then serves records on demand. Open resolves both companion paths from the base name, opens them
 * and calls ReadHeaders, which fills the layer's type, count and bounds as well as the tables. Any
 * failure there shows a message and gives no handle. ReadObject finds a record's place in the
 * tables, reads it into a reused buffer and parses it; its failures are stored in m_lastFailure
 * and never shown. Close zeroes m_nRecords, so later reads fail their index check.
 */
#include "ShpHandle.h"

#include "ShpFormat.h"

#include "platform/core/Messages.h"

#include <algorithm>

namespace {

constexpr const char* kOpenFailed = "Exiting";
constexpr const char* kCorrupt = "Shape file appears to be corrupt";

}  // namespace

CShpHandle::~CShpHandle() = default;

// The access text is ignored; both files are opened for reading only.
std::unique_ptr<CShpHandle> CShpHandle::Open(const std::string& path, const std::string&) {
    const std::string base = vector_io::BaseName(path);
    const std::string shpPath = vector_io::FindCompanion(base, ".shp");
    const std::string shxPath = vector_io::FindCompanion(base, ".shx");
    std::unique_ptr<CShpHandle> h(new CShpHandle);
    // The old texts stay; the detail says which file and why.
    h->m_shp = vector_io::OpenRegularFile(shpPath);
    if (!h->m_shp.fp) {
        platform::AfxMessageBox(kOpenFailed, platform::MB_OK, h->m_shp.failure);
        return nullptr;
    }
    // The index file is local to Open. It is needed only until ReadHeaders has copied its entries
    // into the tables, and it closes when Open returns.
    vector_io::OpenFile index = vector_io::OpenRegularFile(shxPath);
    if (!index.fp) {
        platform::AfxMessageBox(kOpenFailed, platform::MB_OK, index.failure);
        return nullptr;
    }
    if (!h->ReadHeaders(index, shpPath, shxPath)) return nullptr;
    h->m_shpPath = shpPath;
    return h;
}

// Both headers, then the whole index in one read. The index file must hold every
// entry its length field claims before the tables are sized for them.
bool CShpHandle::ReadHeaders(vector_io::OpenFile& index, const std::string& shpPath, const std::string& shxPath) {
    unsigned char header[shp::kHeaderBytes];
    const std::string shortFile = ": shorter than its 100-byte header";
    // The main file's header only has to be readable. The same buffer then takes the index header,
    // and only the index header is parsed.
    if (!vector_io::ReadAt(m_shp.fp.get(), 0, header, sizeof header)) {
        platform::AfxMessageBox("exiting", platform::MB_OK, shpPath + shortFile);
        return false;
    }
    if (!vector_io::ReadAt(index.fp.get(), 0, header, sizeof header)) {
        platform::AfxMessageBox(kOpenFailed, platform::MB_OK, shxPath + shortFile);
        return false;
    }
    const shp::IndexHeader h = shp::ParseIndexHeader(header);
    // The product is 64-bit and is compared with the index file's real size before anything is
    // allocated; a claim of 1000 records needs 100 + 8000 bytes.
    const std::int64_t entryBytes = h.recordCount * static_cast<std::int64_t>(shp::kIndexEntryBytes);
    if (!shp::RecordCountValid(h.recordCount) ||
        static_cast<std::int64_t>(shp::kHeaderBytes) + entryBytes > index.size) {
        platform::AfxMessageBox(kCorrupt, platform::MB_OK,
                                shxPath + ": its header gives " + std::to_string(h.recordCount) +
                                    " records; the index holds " +
                                    std::to_string(std::max<std::int64_t>(index.size - std::int64_t(shp::kHeaderBytes), 0) /
                                                   std::int64_t(shp::kIndexEntryBytes)));
        return false;
    }
    // The cast is safe because RecordCountValid has already capped the count at kMaxRecords.
    m_nRecords = static_cast<int>(h.recordCount);
    m_nShapeType = h.shapeType;
    for (int i = 0; i < 4; ++i) {
        m_minBound[i] = h.minBound[i];
        m_maxBound[i] = h.maxBound[i];
    }
    std::vector<unsigned char> entries(static_cast<std::size_t>(entryBytes));
    if (!vector_io::ReadAt(index.fp.get(), shp::kHeaderBytes, entries.data(), entries.size())) {
        platform::AfxMessageBox(kOpenFailed, platform::MB_OK, shxPath + ": its index cannot be read");
        return false;
    }
    m_offsets.resize(m_nRecords);
    m_sizes.resize(m_nRecords);
    for (int i = 0; i < m_nRecords; ++i) {
        const shp::IndexEntry e = shp::ParseIndexEntry(entries.data() + shp::kIndexEntryBytes * i);
        m_offsets[i] = e.offset;
        m_sizes[i] = e.size;
    }
    return true;
}

std::unique_ptr<shp::ShapeRecord> CShpHandle::ReadObject(int index) {
    const auto fail = [&](const std::string& why) {
        m_lastFailure = m_shpPath + ": record " + std::to_string(index) + " " + why;
        return nullptr;
    };
    // This check also rejects every index after Close, because m_nRecords is 0 then.
    if (index < 0 || index >= m_nRecords || !m_shp.fp)
        return fail("is not among its " + std::to_string(m_nRecords) + " records");
    const std::int64_t offset = m_offsets[index], size = m_sizes[index];
    const std::int64_t total = size + static_cast<std::int64_t>(shp::kRecordHeaderBytes);
    // The record must lie after the main header and inside the file.
    if (offset < static_cast<std::int64_t>(shp::kHeaderBytes) || size < 0 || offset > m_shp.size - total)
        return fail("is said to lie at byte " + std::to_string(offset) + " with " + std::to_string(total) +
                    " bytes, outside the file of " + std::to_string(m_shp.size) + " bytes");
    // The buffer only grows, so later reads of smaller records reuse its storage.
    if (m_buffer.size() < static_cast<std::size_t>(total)) m_buffer.resize(static_cast<std::size_t>(total));
    if (!vector_io::ReadAt(m_shp.fp.get(), offset, m_buffer.data(), static_cast<std::size_t>(total)))
        return fail("cannot be read at byte " + std::to_string(offset));
    // The content starts past the 8-byte record header, and the record's id is its index.
    auto record = shp::ParseRecord(m_buffer.data() + shp::kRecordHeaderBytes, static_cast<std::size_t>(size), index);
    if (!record) return fail("does not hold what its counts give");
    return record;
}

bool CShpHandle::ReadBox(int index, double& xMin, double& yMin, double& xMax, double& yMax) {
    const std::unique_ptr<shp::ShapeRecord> r = ReadObject(index);
    // The whole record is read just for its box. Point and multipoint records give false even
    // though they carry bounds.
    if (!r || shp::FamilyOf(r->shapeType) != shp::Family::MultiPart) return false;
    xMin = r->xMin;
    yMin = r->yMin;
    xMax = r->xMax;
    yMax = r->yMax;
    return true;
}

void CShpHandle::Close() {
    m_offsets = {};
    m_sizes = {};
    m_buffer = {};
    m_nRecords = 0;
    m_shp = {};
}
