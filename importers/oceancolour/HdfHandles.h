#pragma once
// Owners for the identifiers of HDF4's scientific data interface: a file opened with
// SDstart closes with SDend, a dataset selected with SDselect with SDendaccess, on
// every path. The HDF4 headers stay inside the .cpp files that call the library.
#include <cstdint>
#include <string>
#include <utility>

namespace oceancolour {

struct SdFileCloser {
    void operator()(std::int32_t id) const;
};
struct SdDatasetCloser {
    void operator()(std::int32_t id) const;
};

template <class Closer>
class HdfHandle {
public:
    HdfHandle() = default;
    explicit HdfHandle(std::int32_t id) : m_id(id) {}
    ~HdfHandle() { reset(); }
    HdfHandle(HdfHandle&& other) noexcept : m_id(std::exchange(other.m_id, -1)) {}
    HdfHandle& operator=(HdfHandle&& other) noexcept {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, -1);
        }
        return *this;
    }
    HdfHandle(const HdfHandle&) = delete;
    HdfHandle& operator=(const HdfHandle&) = delete;

    std::int32_t get() const { return m_id; }
    explicit operator bool() const { return m_id >= 0; }
    void reset() {
        if (m_id >= 0) Closer{}(m_id);
        m_id = -1;
    }

private:
    std::int32_t m_id = -1;  // the library's FAIL: nothing open
};

using SdFile = HdfHandle<SdFileCloser>;
using SdDataset = HdfHandle<SdDatasetCloser>;

// SDstart for reading, or for creating a new file (tests, the benchmark). The
// library's netCDF layer is told never to print or end the program on an error.
SdFile OpenSdFile(const std::string& path, bool create = false);

}  // namespace oceancolour
