#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace raster {

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRegularDescriptor(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag only mattered for open().
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

OpenedFile OpenRegularFile(const std::string& path) {
    OpenedFile out;
    const int fd = OpenRegularDescriptor(path);
    if (fd < 0) return out;
    struct stat st {};
    if (::fstat(fd, &st) == 0) out.fp.reset(::fdopen(fd, "rb"));
    if (!out.fp) {
        ::close(fd);
        return out;
    }
    out.size = static_cast<std::uint64_t>(st.st_size);
    return out;
}

std::string FileProblem(const std::string& path) {
    if (path.empty()) return "no file name is given";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe, not a file";
    if (!S_ISREG(st.st_mode)) return "it is a device or socket, not a file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    OpenedFile f = OpenRegularFile(path);
    if (!f.fp || f.size > maxBytes) return std::nullopt;
    std::string text(static_cast<std::size_t>(f.size), '\0');
    const std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f.fp.get());
    if (std::ferror(f.fp.get())) return std::nullopt;
    text.resize(got);
    return text;
}

}  // namespace raster
