#pragma once
// Memory that reads as zeros and costs nothing until it is written. The system hands
// out fresh pages zeroed and takes them only when they are written: a buffer sized by
// a file's claims, or cleared for the next block, then costs only what is written to
// it, not what the file claims.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace raster {

// Sets `bytes` of heap memory (malloc, new, a vector's) to zero. A run of 64 MB or more
// is zeroed by handing its whole pages back to the system, which gives them again
// zeroed when they are written: it takes no memory, and frees what the run held.
void ZeroBytes(void* buffer, std::size_t bytes);

// `count` values of T that read as zeros: calloc takes a large block from fresh pages
// without writing it.
template <class T>
class CZeroedArray {
    static_assert(std::is_trivially_copyable_v<T>, "zeros must be a value of T");

public:
    CZeroedArray() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit CZeroedArray(std::size_t count)
        : m_values(static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)))), m_count(count) {
        if (!m_values) throw std::bad_alloc();
    }
    T* data() { return m_values.get(); }
    const T* data() const { return m_values.get(); }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    T& operator[](std::size_t i) { return m_values.get()[i]; }
    const T& operator[](std::size_t i) const { return m_values.get()[i]; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> m_values;
    std::size_t m_count = 0;
};

}  // namespace raster
