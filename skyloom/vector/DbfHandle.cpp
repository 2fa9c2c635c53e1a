/*
 * Opens a shapefile's dBASE table and reads one record at a time into a buffer the size of a
 * record. Single fields are cut from that buffer as text or parsed as numbers. Open finds and
 * opens the file, and ReadHeader fills in the field list and sizes the buffer. Every read goes
 * through ReadAttribute, which checks the bounds and calls LoadRecord. The number of the loaded
 * record is cached, so reading several fields of one record seeks and reads the file only once.
 */
#include "DbfHandle.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

CDbfHandle::~CDbfHandle() = default;

// The access text is ignored and the table is always opened for reading. A failure is reported
// here and gives no handle.
std::unique_ptr<CDbfHandle> CDbfHandle::Open(const std::string& path, const std::string&) {
    const std::string name = vector_io::FindCompanion(vector_io::BaseName(path), ".dbf");
    std::unique_ptr<CDbfHandle> h(new CDbfHandle);
    h->m_file = vector_io::OpenRegularFile(name);
    if (!h->m_file.fp) {
        // The old text stays; the detail says which table and why.
        platform::AfxMessageBox("exiting filehandle null ", platform::MB_OK, h->m_file.failure);
        return nullptr;
    }
    if (!h->ReadHeader(name)) return nullptr;
    // The path is kept only after the header has been read; the read messages later name it.
    h->m_path = name;
    return h;
}

// The header and the descriptors, each checked against the file before it is kept.
// Records past the end of the file are not counted: the table holds what the file holds.
bool CDbfHandle::ReadHeader(const std::string& path) {
    unsigned char header[dbf::kHeaderBytes];
    if (!vector_io::ReadAt(m_file.fp.get(), 0, header, sizeof header)) {
        platform::AfxMessageBox("dbf file read failed", platform::MB_OK, path + ": shorter than its 32-byte header");
        return false;
    }
    const dbf::TableHeader h = dbf::ParseTableHeader(header);
    m_nHeaderLength = h.headerLength;
    m_nRecordLength = h.recordLength;
    m_codePage = dbf::CodePageOf(h.languageByte);
    // The descriptor block is what the header length leaves after the fixed 32 bytes. A header
    // length below 32 gives an empty block.
    const std::int64_t blockSize = std::max(0, h.headerLength - static_cast<int>(dbf::kHeaderBytes));
    std::vector<unsigned char> block;
    // The block is sized only when the file holds it, so a header length larger than the file
    // allocates nothing and fails below.
    if (static_cast<std::int64_t>(dbf::kHeaderBytes) + blockSize <= m_file.size) block.resize(blockSize);
    if (block.size() != static_cast<std::size_t>(blockSize) ||
        !vector_io::ReadAt(m_file.fp.get(), dbf::kHeaderBytes, block.data(), block.size())) {
        platform::AfxMessageBox("exiting", platform::MB_OK, path + ": shorter than its field descriptors");
        return false;
    }
    m_fields = dbf::ParseFields(block.data(), block.size(), h.DescriptorCount(), h.recordLength);
    // Counts the records that fit in the file after the header. Example: file size 1000, header 97
    // and record length 50 give (1000 - 97) / 50 = 18. The count is the smaller of 18 and the
    // stored count, kept within int.
    const std::int64_t room = m_nRecordLength > 0 ? (m_file.size - m_nHeaderLength) / m_nRecordLength : 0;
    m_nRecords = static_cast<int>(std::clamp<std::int64_t>(std::min(h.recordCount, room), 0, INT32_MAX));
    // The buffer holds one whole record, deletion flag included, and field offsets index straight
    // into it.
    m_record.assign(static_cast<std::size_t>(m_nRecordLength), ' ');
    return true;
}

int CDbfHandle::FieldInfo(int field, std::string* name, int* width, int* decimals) const {
    if (field < 0 || field >= FieldCount()) return kInvalid;
    const dbf::Field& f = m_fields[field];
    if (name) *name = dbf::FieldName(f);
    if (width) *width = f.width;
    if (decimals) *decimals = f.decimals;
    return dbf::FieldKind(f);
}

namespace {

// The part of a name that lookups compare: at most 11 characters, letters upper-cased,
// then the first 10.
std::string LookupKey(const std::string& name) {
    // Example: "population" and "POPULATION_X" both give the key "POPULATION", so they match.
    std::string key = name.substr(0, std::min<std::size_t>(name.find('\0'), 11));
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key.substr(0, std::min<std::size_t>(key.size(), 10));
}

}  // namespace

int CDbfHandle::FindField(const std::string& name) const {
    const std::string wanted = LookupKey(name);
    for (int i = 0; i < FieldCount(); ++i)
        if (LookupKey(dbf::FieldName(m_fields[i])) == wanted) return i;
    return -1;
}

char CDbfHandle::FieldTypeChar(int field) const {
    return field < 0 || field >= FieldCount() ? ' ' : m_fields[field].type;
}

bool CDbfHandle::LoadRecord(int record) {
    // Reading the current record again costs no file access.
    if (record == m_nCurrentRecord) return true;
    const std::int64_t position = m_nHeaderLength + static_cast<std::int64_t>(record) * m_nRecordLength;
    if (::fseeko(m_file.fp.get(), static_cast<off_t>(position), SEEK_SET) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "fseek(%lld) failed on DBF file", static_cast<long long>(position));
        platform::AfxMessageBox(text, platform::MB_OK, raster::ReadFailureDetail(m_path, errno));
        return false;
    }
    errno = 0;
    if (std::fread(m_record.data(), 1, m_record.size(), m_file.fp.get()) != m_record.size()) {
        // Forgets the cached record, because the buffer may now hold part of another one.
        m_nCurrentRecord = -1;
        // Beside the old text: the table, the record and why (cut since it was opened).
        const int error = std::ferror(m_file.fp.get()) ? errno : 0;
        struct stat st {};
        const std::int64_t end = position + static_cast<std::int64_t>(m_record.size());
        // When there is no stream error and the file is now shorter than the record's end, the
        // message gives both sizes. Otherwise it gives the system's error text or a general
        // reason.
        const std::string why = error == 0 && ::fstat(::fileno(m_file.fp.get()), &st) == 0 && st.st_size < end
                                    ? "the file holds " + std::to_string(st.st_size) + " bytes; record " +
                                          std::to_string(record) + " ends at byte " + std::to_string(end)
                                    : std::string(error ? std::strerror(error) : "the record could not be read");
        platform::AfxMessageBox("dbf file read failed", platform::MB_OK, raster::ReadFailureDetail(m_path, why));
        std::fprintf(stderr, "fread(%d) failed on DBF file.\n", m_nRecordLength);
        return false;
    }
    m_nCurrentRecord = record;
    return true;
}

std::optional<CDbfHandle::Attribute> CDbfHandle::ReadAttribute(int record, int field, char kind) {
    // A record or field out of range gives nothing, without touching the file or the cache.
    if (record < 0 || record >= m_nRecords || field < 0 || field >= FieldCount()) return std::nullopt;
    if (!LoadRecord(record)) return std::nullopt;
    const dbf::Field& f = m_fields[field];
    Attribute a;
    a.text.assign(m_record.data() + f.offset, static_cast<std::size_t>(f.width));
    // The table's text ends at a NUL, as a C string read of the field would.
    a.text.resize(std::min(a.text.size(), a.text.find('\0')));
    // Only kind 'N' parses the number; any other kind leaves it at 0.
    if (kind == 'N') a.number = dbf::ParseNumber(a.text);
    return a;
}

std::optional<std::string> CDbfHandle::ReadString(int record, int field) {
    auto a = ReadAttribute(record, field, 'C');
    if (!a) return std::nullopt;
    return std::move(a->text);
}

double CDbfHandle::ReadDouble(int record, int field) {
    const auto a = ReadAttribute(record, field, 'N');
    return a ? a->number : 0.0;
}

int CDbfHandle::ReadInteger(int record, int field) {
    const double v = ReadDouble(record, field);
    // The negated range test also rejects NaN. Values inside the range are truncated toward zero,
    // so 3.9 gives 3 and -3.9 gives -3; an unreadable field gives 0.
    if (!(v > INT32_MIN - 1.0 && v < INT32_MAX + 1.0)) return 0;
    return static_cast<int>(std::trunc(v));
}

bool CDbfHandle::IsNullValue(int record, int field) {
    const auto text = ReadString(record, field);
    if (!text) return false;
    switch (FieldTypeChar(field)) {
    // compare(0, 8, ...) checks at most the first eight characters; a shorter text differs from
    // the eight zeros and so is not null.
    case 'D': return text->compare(0, 8, "00000000") == 0;
    case 'F':
    case 'N': return !text->empty() && (*text)[0] == '*';
    case 'L': return !text->empty() && (*text)[0] == '?';
    // For other types only an empty text, such as a field starting with a NUL, counts as null; a
    // field of blanks does not.
    default: return text->empty();
    }
}
