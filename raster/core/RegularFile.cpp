/*
 * Opens paths as regular files only, and says in words why a path cannot be opened. OpenRegular is
 * the shared core of every opener: O_NONBLOCK keeps a pipe from blocking the open, and fstat
 * checks the descriptor itself. Problem instead checks by stat before any open, for messages, and
 * FileProblem, DataFileProblem, OpenFailureReason and SmallFileProblem build on it.
 */
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace raster {

namespace {

// Without O_NONBLOCK opening a pipe waits for its other end; with it the open
// returns at once (or fails for a pipe nobody reads) and fstat refuses it. Reads and
// writes of a regular file never wait anyway, so the flag is dropped after the check.
int OpenRegular(const std::string& path, int access, struct stat& st) {
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    // fstat on the descriptor rather than the path judges the file actually opened, even if the
    // path was swapped meanwhile; every refusal here reports EINVAL, whatever its cause.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRegularForReading(const std::string& path) {
    struct stat st {};
    return OpenRegular(path, O_RDONLY, st);
}

OpenedFile OpenRegularFile(const std::string& path) {
    OpenedFile out;
    struct stat st {};
    const int fd = OpenRegular(path, O_RDONLY, st);
    if (fd < 0) return out;
    out.fp.reset(::fdopen(fd, "rb"));
    // The stream was not made, so the descriptor still belongs to this function and is closed
    // here.
    if (!out.fp) {
        ::close(fd);
        return out;
    }
    out.size = static_cast<std::uint64_t>(st.st_size);
    return out;
}

namespace {

// Both checks from one stat, before anything opens the file.
std::string Problem(const std::string& path, bool needsData) {
    if (path.empty()) return "no file name is given";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe, not a file";
    if (!S_ISREG(st.st_mode)) return "it is a device or socket, not a file";
    if (needsData && st.st_size == 0) return "it holds no data: its size is 0";
    // The non-blocking read-only open tests that the file can be opened for reading, without
    // waiting if the path changed since the stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

}  // namespace

std::string FileProblem(const std::string& path) { return Problem(path, false); }

std::string DataFileProblem(const std::string& path) { return Problem(path, true); }

std::string OpenFailureReason(const std::string& path, int error) {
    if (std::string problem = FileProblem(path); !problem.empty()) return problem;
    // An error of 0 gives a general phrase instead of strerror(0).
    return error != 0 ? std::strerror(error) : "it cannot be opened";
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    OpenedFile f = OpenRegularFile(path);
    if (!f.fp || f.size > maxBytes) return std::nullopt;
    std::string text(static_cast<std::size_t>(f.size), '\0');
    // fread is skipped for an empty file; when fewer bytes come than the size at open, the resize
    // keeps only those read.
    const std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f.fp.get());
    if (std::ferror(f.fp.get())) return std::nullopt;
    text.resize(got);
    return text;
}

std::string SmallFileProblem(const std::string& path, std::size_t maxBytes) {
    if (std::string problem = FileProblem(path); !problem.empty()) return problem;
    struct stat st {};
    // With no file problem and a size within the limit, the only reason left to give is that
    // reading failed.
    if (::stat(path.c_str(), &st) == 0 && std::uint64_t(st.st_size) > maxBytes)
        return "it holds " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
               " bytes such a file may hold";
    return "it could not be read";
}

std::FILE* OpenRegularStream(const std::string& path, const char* mode) {
    const bool writing = mode && std::strchr(mode, 'w');
    struct stat st {};
    const int fd = OpenRegular(path, writing ? O_WRONLY | O_CREAT : O_RDONLY, st);
    if (fd < 0) return nullptr;
    // The file is emptied only here, after OpenRegular has confirmed a regular file, never by
    // O_TRUNC at the open.
    if (writing && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* fp = ::fdopen(fd, writing ? "wb" : "rb");
    if (!fp) ::close(fd);
    return fp;
}

}  // namespace raster
