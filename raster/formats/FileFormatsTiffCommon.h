#pragma once
// Small helpers shared by the GeoTIFF loaders and savers and the ".mrz" writers.
#include "platform/core/Progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace raster::detail {

// The handler's progress window for one run: caption, Create, status, range 0..units
// and step 1; hidden and destroyed when the run ends, however it ends.
class ProgressRun {
public:
    ProgressRun(platform::IProgress* progress, const std::string& status, int units,
                const std::string& caption = "Progress Monitor")
        : m_progress(progress) {
        if (!m_progress) return;
        if (!caption.empty()) m_progress->SetCaption(caption);
        m_progress->Create();
        m_progress->SetStatus(status);
        m_progress->SetRange(0, units);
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
        if (m_progress) m_progress->StepIt();
    }
    void Pos(int pos) {
        if (m_progress) m_progress->SetPos(pos);
    }

private:
    platform::IProgress* m_progress;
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
