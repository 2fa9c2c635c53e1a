#include "ProductRowReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace products {

namespace {
// Large enough that a converted scene streams from the disk without a seek per record.
constexpr std::size_t kStreamBuffer = 1 << 20;
}

std::int64_t RecordLayout::FirstLineOffset() const {
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(recordLength) * leadRecords +
                                                static_cast<double>(header)));
}

std::int64_t RecordLayout::RecordOffset(std::int64_t line, int record) const {
    return FirstLineOffset() + (line * recordsPerLine + record) * static_cast<std::int64_t>(recordLength);
}

bool RecordLayout::IsSound() const {
    return header >= 0 && recordLength > 0 && leadRecords >= 0.0 && leadRecords < 1e9 &&
           prefix >= 0 && samples > 0 && sampleBytes > 0 && recordsPerLine > 0 &&
           prefix + SampleBytes() <= recordLength;
}

bool FileEndsEarly(const std::string& path, const RecordLayout& layout, std::int64_t lines) {
    if (lines <= 0) return false;
    const std::int64_t end =
        layout.RecordOffset(lines - 1, layout.recordsPerLine - 1) + layout.prefix + layout.SampleBytes();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && static_cast<std::int64_t>(size) < end;
}

bool CProductRowReader::Open(const std::string& path, const RecordLayout& layout) {
    Close();
    m_path = path;
    if (!layout.IsSound()) return false;
    m_fp = OpenForReading(path);
    if (!m_fp) return false;
    // No larger than the file: small files (and many readers at once) stay cheap.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    m_fileSize = ec ? -1 : static_cast<std::int64_t>(size);
    m_streamBuffer.resize(ec ? kStreamBuffer : static_cast<std::size_t>(std::clamp<std::uintmax_t>(size, 4096, kStreamBuffer)));
    std::setvbuf(m_fp.get(), m_streamBuffer.data(), _IOFBF, m_streamBuffer.size());
    m_layout = layout;
    // A record never needs more room than the file has, but always its samples.
    const std::int64_t wanted = layout.prefix + layout.SampleBytes();
    const std::int64_t room = m_fileSize < 0 ? layout.recordLength : std::clamp<std::int64_t>(m_fileSize, wanted, layout.recordLength);
    m_record.assign(static_cast<std::size_t>(room), 0);
    m_position = -1;
    m_short = false;
    return true;
}

void CProductRowReader::Close() {
    m_fp.reset();
    m_position = -1;
}

bool CProductRowReader::ReadRecord(std::int64_t line, int record, std::uint8_t* dst) {
    if (!m_fp) return false;
    const std::int64_t offset = m_layout.RecordOffset(line, record);
    const std::int64_t wanted = m_layout.prefix + m_layout.SampleBytes();
    // Records past the end of the file cost nothing: a header that claims far more
    // lines or far longer records than the file holds must not read (or zero) them.
    std::int64_t length = m_layout.recordLength;
    if (m_fileSize >= 0) length = std::clamp<std::int64_t>(m_fileSize - offset, 0, length);
    if (length < wanted) m_short = true;
    if (length == 0) {
        std::memset(dst, 0, static_cast<std::size_t>(m_layout.SampleBytes()));
        return true;
    }
    if (offset != m_position) {
        if (fseeko(m_fp.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    }
    // The whole record in one read, so that consecutive records need no seek.
    const std::size_t got = std::fread(m_record.data(), 1, static_cast<std::size_t>(length), m_fp.get());
    if (std::ferror(m_fp.get())) return false;
    m_position = offset + static_cast<std::int64_t>(got);
    if (static_cast<std::int64_t>(got) < wanted) {
        std::fill(m_record.begin() + static_cast<std::ptrdiff_t>(got), m_record.begin() + static_cast<std::ptrdiff_t>(wanted), 0);
        m_short = true;
        std::clearerr(m_fp.get());
        m_position = -1;
    }
    std::memcpy(dst, m_record.data() + m_layout.prefix, static_cast<std::size_t>(m_layout.SampleBytes()));
    return true;
}

}  // namespace products
