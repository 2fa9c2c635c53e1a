/*
 * Reads a file at absolute offsets with pread, so reads share no file position, and picks strided
 * samples of one band of one line out of a band-interleaved-by-line raster. Open records the size
 * once. ReadAt stops at that size and leaves the rest of the buffer zero, and ReadBilSamples
 * relies on this to give 0 for a short file.
 */
#include "tessmark/core/RawFile.h"

#include "raster/core/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tessmark {

bool RawFile::Open(const std::string& path) {
    Close();
    m_error.clear();
    m_path = path;  // named in messages, also when the opening fails
    // Opened without waiting on a named pipe, and checked on the open descriptor.
    const int fd = raster::OpenRegularForReading(path);
    if (fd < 0) {
        // An EINVAL from the opener is reported as a path that is not a regular file; any other
        // errno is reported by its system text.
        m_error = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void RawFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool RawFile::ReadAt(std::uint64_t offset, void* out, std::size_t n) const {
    auto* p = static_cast<std::uint8_t*>(out);
    // Zeroing first is what makes bytes past the end, or past a short read, come back as 0 while
    // the result stays true.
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
    // Widened to 64 bits before multiplying: 1000 columns and 8 bands of 2 bytes give 16000 bytes
    // per line.
    return static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(bands) * static_cast<std::uint64_t>(sampleBytes);
}

std::uint64_t BilLayout::FileBytes() const { return headerSize + static_cast<std::uint64_t>(rows) * LineBytes(); }

bool ReadBilSamples(const RawFile& file, const BilLayout& layout, std::int64_t line, int band, std::int64_t firstCol,
                    std::int64_t step, int count, std::uint16_t* out) {
    std::fill(out, out + std::max(count, 0), std::uint16_t{0});
    if (!file.IsOpen()) return false;
    // A step of 0 or less is treated as 1, which also keeps the divisions below defined.
    step = std::max<std::int64_t>(step, 1);
    if (count <= 0 || line < 0 || line >= layout.rows || band < 0 || band >= layout.bands) return true;
    // The asked samples that lie inside the line: indices first .. last - 1.
    const std::int64_t first = firstCol >= 0 ? 0 : (-firstCol + step - 1) / step;
    // last caps count at the indices whose column is left of cols: cols 10, firstCol -5 and step 2
    // give 8, so index 7 reads column 9.
    const std::int64_t last =
        firstCol >= layout.cols ? 0 : std::min<std::int64_t>(count, (layout.cols - firstCol + step - 1) / step);
    if (first >= last) return true;
    const auto width = static_cast<std::uint64_t>(layout.sampleBytes);
    const std::int64_t firstColumn = firstCol + first * step;
    // One contiguous run from the first to the last wanted column is read, and every step-th
    // sample is taken from it.
    const std::int64_t span = (last - 1 - first) * step + 1;
    const std::uint64_t offset = layout.headerSize + static_cast<std::uint64_t>(line) * layout.LineBytes() +
                                 (static_cast<std::uint64_t>(band) * static_cast<std::uint64_t>(layout.cols) +
                                  static_cast<std::uint64_t>(firstColumn)) * width;
    if (offset >= file.Size()) return true;  // wholly past the end of the file
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(span) * width);
    if (!file.ReadAt(offset, bytes.data(), bytes.size())) return false;
    for (std::int64_t i = first; i < last; ++i) {
        const std::uint8_t* b = bytes.data() + static_cast<std::size_t>((i - first) * step) * width;
        std::uint16_t v = b[0];
        if (width == 2) v = layout.bigEndian ? static_cast<std::uint16_t>(b[0] << 8 | b[1]) : static_cast<std::uint16_t>(b[0] | b[1] << 8);
        out[i] = v;
    }
    return true;
}

}  // namespace tessmark
