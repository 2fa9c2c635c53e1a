#pragma once
// A table of equally long rows, indexed like a row-pointer array (rows[v][u]).
// Every row is zero-filled when allocated, so a row never shows stale pixels. The rows
// lie in one block: a table of millions of short rows costs its samples and one
// pointer a row, not an allocation a row.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

template <class T>
class RowTable {
public:
    RowTable() = default;
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;

    // Frees the table and allocates count rows of length elements each. False (and an
    // empty table) when the memory cannot be had.
    bool Allocate(int count, std::size_t length) {
        Free();
        if (count < 0) return false;
        const std::size_t rows = static_cast<std::size_t>(count);
        std::size_t elements = 0;
        if (__builtin_mul_overflow(rows, length, &elements)) return false;
        std::unique_ptr<T[]> block(new (std::nothrow) T[elements > 0 ? elements : 1]());
        if (!block) return false;
        try {
            m_pointers.resize(rows);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t i = 0; i < rows; ++i) m_pointers[i] = block.get() + i * length;
        m_block = std::move(block);
        m_length = length;
        return true;
    }
    void Free() {
        std::vector<T*>().swap(m_pointers);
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
