#pragma once
// A table of equally long rows, indexed like a row-pointer array (rows[v][u]).
// Every row is zero-filled when allocated, so a row never shows stale pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

template <class T>
class RowTable {
public:
    RowTable() = default;
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;

    // Frees the table and allocates count rows of length elements each. False when an
    // allocation fails; the table is then empty.
    bool Allocate(int count, std::size_t length) {
        Free();
        if (count < 0) return false;
        const std::size_t rowLength = length > 0 ? length : 1;
        const std::size_t rows = static_cast<std::size_t>(count);
        if (rows > 0 && rowLength > SIZE_MAX / sizeof(T) / rows) return false;
        // One block for every row: a tall, narrow image costs one allocation, not millions.
        std::unique_ptr<T[]> block(new (std::nothrow) T[rows * rowLength + 1]());
        if (!block) return false;
        m_pointers.reserve(rows);
        for (std::size_t i = 0; i < rows; ++i) m_pointers.push_back(block.get() + i * rowLength);
        m_block = std::move(block);
        m_length = length;
        return true;
    }
    void Free() {
        m_pointers.clear();
        m_block.reset();
        m_length = 0;
    }

    T* operator[](std::size_t i) const { return m_pointers[i]; }
    // The row-pointer array itself, for code that walks rows by pointer.
    T* const* data() const { return m_pointers.data(); }
    int Count() const { return static_cast<int>(m_pointers.size()); }
    std::size_t Length() const { return m_length; }
    bool IsEmpty() const { return m_pointers.empty(); }
    explicit operator bool() const { return !m_pointers.empty(); }

private:
    std::unique_ptr<T[]> m_block;
    std::vector<T*> m_pointers;
    std::size_t m_length = 0;
};
