#include "ZeroedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace raster {

namespace {

// Below this a memset costs less than giving the pages back and taking them again
// when they are written, and it is memory any buffer may take on trust.
constexpr std::size_t kReleasedFrom = std::size_t(64) << 20;

std::uintptr_t PageBytes() {
    static const std::uintptr_t page = [] {
        const long bytes = ::sysconf(_SC_PAGESIZE);
        return bytes > 0 ? std::uintptr_t(bytes) : std::uintptr_t(4096);
    }();
    return page;
}

}  // namespace

void ZeroBytes(void* buffer, std::size_t bytes) {
    if (bytes < kReleasedFrom) {
        std::memset(buffer, 0, bytes);
        return;
    }
    // Only pages wholly inside the run are given back; the parts of the pages at its
    // ends are set.
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t page = PageBytes();
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    std::memset(buffer, 0, first - start);
    std::memset(reinterpret_cast<void*>(last), 0, start + bytes - last);
    // Private anonymous memory, as the heap's is, reads as zeros once its pages are
    // given back.
    if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0)
        std::memset(reinterpret_cast<void*>(first), 0, last - first);
}

}  // namespace raster
