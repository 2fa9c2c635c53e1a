#pragma once
// The window of input lines a registration engine samples: lines of `bands` records
// of `recordLength` samples each (a product's prefix included), held for one block of
// output rows. Moving to the next block keeps the lines both blocks share and reads
// only the others.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace alignor {

// Reads `count` whole lines from `first` on into dst (count x bands x recordLength
// samples); false on a read error.
template <class T>
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual bool Read(int first, int count, T* dst) = 0;
};

template <class T>
class LineWindow {
public:
    LineWindow(int bands, int recordLength) : m_bands(bands), m_recordLength(recordLength) {}

    // False when the memory cannot be had.
    bool Allocate(int capacity) {
        try {
            m_data.assign(std::size_t(capacity) * LineSamples(), T{});
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_capacity = capacity;
        return true;
    }

    // Holds the lines [first, end) afterwards; false on a read error or a range
    // beyond the capacity.
    bool Load(int first, int end, LineSource<T>& source) {
        if (end - first > m_capacity || end < first) return false;
        const int keepFirst = std::max(first, m_first), keepEnd = std::min(end, m_first + m_count);
        if (keepFirst < keepEnd) {
            std::memmove(Slot(keepFirst - first), Slot(keepFirst - m_first),
                         std::size_t(keepEnd - keepFirst) * LineSamples() * sizeof(T));
            if (!ReadRange(source, first, keepFirst, first) || !ReadRange(source, keepEnd, end, first)) return Forget();
        } else if (!ReadRange(source, first, end, first)) {
            return Forget();
        }
        m_first = first;
        m_count = end - first;
        return true;
    }

    // The record of one band of an input line, or null when the window does not hold it.
    const T* Record(int line, int band) const {
        if (line < m_first || line >= m_first + m_count) return nullptr;
        return m_data.data() + (std::size_t(line - m_first) * m_bands + band) * m_recordLength;
    }

    std::size_t LineSamples() const { return std::size_t(m_bands) * m_recordLength; }

private:
    T* Slot(int index) { return m_data.data() + std::size_t(index) * LineSamples(); }
    bool ReadRange(LineSource<T>& source, int from, int to, int first) {
        return from >= to || source.Read(from, to - from, Slot(from - first));
    }
    bool Forget() {
        m_count = 0;
        return false;
    }

    int m_bands, m_recordLength;
    int m_capacity = 0;
    int m_first = 0, m_count = 0;
    std::vector<T> m_data;
};

}  // namespace alignor
