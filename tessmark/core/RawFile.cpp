#include "tessmark/core/RawFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tessmark {

bool RawFile::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void RawFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool RawFile::ReadAt(std::uint64_t offset, void* out, std::size_t n) const {
    auto* p = static_cast<std::uint8_t*>(out);
    std::memset(p, 0, n);
    if (m_fd < 0) return false;
    std::size_t done = 0;
    while (done < n && offset + done < m_size) {
        const ssize_t got = ::pread(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;  // the file shrank since it was opened
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::uint64_t BilLayout::LineBytes() const {
    return static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(bands) * static_cast<std::uint64_t>(sampleBytes);
}

std::uint64_t BilLayout::FileBytes() const { return headerSize + static_cast<std::uint64_t>(rows) * LineBytes(); }

bool ReadBilSamples(const RawFile& file, const BilLayout& layout, std::int64_t line, int band, std::int64_t firstCol,
                    int count, std::uint16_t* out) {
    std::fill(out, out + std::max(count, 0), std::uint16_t{0});
    if (count <= 0 || line < 0 || line >= layout.rows || band < 0 || band >= layout.bands) return true;
    // The part of the asked columns that lies inside the line.
    const std::int64_t first = std::max<std::int64_t>(firstCol, 0);
    const std::int64_t last = std::min<std::int64_t>(firstCol + count, layout.cols);
    if (first >= last) return true;
    const auto width = static_cast<std::uint64_t>(layout.sampleBytes);
    const std::uint64_t offset = layout.headerSize + static_cast<std::uint64_t>(line) * layout.LineBytes() +
                                 (static_cast<std::uint64_t>(band) * static_cast<std::uint64_t>(layout.cols) +
                                  static_cast<std::uint64_t>(first)) * width;
    const auto n = static_cast<std::size_t>(last - first);
    std::vector<std::uint8_t> bytes(n * width);
    if (!file.ReadAt(offset, bytes.data(), bytes.size())) return false;
    std::uint16_t* to = out + (first - firstCol);
    for (std::size_t i = 0; i < n; ++i) {
        if (width == 1) to[i] = bytes[i];
        else if (layout.bigEndian) to[i] = static_cast<std::uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        else to[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return true;
}

}  // namespace tessmark
