#pragma once
// Small helpers shared by the loaders and writers of files: a progress run, a file
// descriptor owner and the partly-unreadable message.
#include "platform/core/Progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace raster {

// Shown once by a load that could read only part of its file.
inline constexpr const char* kPartlyUnreadable =
    "Part of the file could not be read; what could not be read is shown black";

}  // namespace raster

namespace raster::detail {

// The handler's progress window for one run: caption, Create, status, range 0..units
// and step 1; hidden and destroyed when the run ends, however it ends. Counts beyond
// the window's int range (rows times planes of a huge file) are scaled down.
class ProgressRun {
public:
    ProgressRun(platform::IProgress* progress, const std::string& status, std::int64_t units,
                const std::string& caption = "Progress Monitor")
        : m_progress(progress) {
        if (!m_progress) return;
        constexpr std::int64_t kTop = 0x7FFFFFFF;
        m_divisor = units > kTop ? units / kTop + 1 : 1;
        if (!caption.empty()) m_progress->SetCaption(caption);
        m_progress->Create();
        m_progress->SetStatus(status);
        m_progress->SetRange(0, static_cast<int>(std::max<std::int64_t>(units, 0) / m_divisor));
        m_progress->SetStep(1);
    }
    ~ProgressRun() {
        if (!m_progress) return;
        m_progress->Hide();
        m_progress->DestroyWindow();
    }
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    void Step() {
        ++m_steps;
        if (!m_progress) return;
        if (m_divisor == 1) m_progress->StepIt();
        else if (m_steps % m_divisor == 0) m_progress->SetPos(static_cast<int>(m_steps / m_divisor));
    }
    void Pos(std::int64_t pos) {
        if (m_progress) m_progress->SetPos(static_cast<int>(pos / m_divisor));
    }

private:
    platform::IProgress* m_progress;
    std::int64_t m_divisor = 1;
    std::int64_t m_steps = 0;
};

// A file descriptor closed on every path; Close reports whether the data reached it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    static UniqueFd Open(const std::string& path, int flags) { return UniqueFd(::open(path.c_str(), flags | O_CLOEXEC)); }
    bool IsOpen() const { return m_fd >= 0; }
    int Get() const { return m_fd; }

    bool WriteAt(const void* data, std::size_t size, std::uint64_t offset) const {
        const auto* p = static_cast<const std::uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }
    // False when the file ends before size bytes.
    bool ReadAt(void* data, std::size_t size, std::uint64_t offset) const {
        auto* p = static_cast<std::uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::pread(m_fd, p, size, static_cast<off_t>(offset));
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }
    bool Close() {
        if (m_fd < 0) return true;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

}  // namespace raster::detail
