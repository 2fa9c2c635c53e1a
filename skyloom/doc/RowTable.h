#pragma once
// A table of equally long rows, indexed like a row-pointer array (rows[v][u]).
// Every row is zero-filled when allocated, so a row never shows stale pixels. The rows
// lie in one zeroed block: a table of millions of short rows costs its samples, not an
// allocation (nor a pointer) a row, and the pages of rows never written are never
// touched. The row-pointer array is made only when asked for.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

template <class T>
class RowTable {
    static_assert(std::is_trivially_copyable_v<T>, "rows are raw samples, zeroed as bytes");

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
        if (rows == 0) return true;
        // calloc hands large blocks over as fresh zero pages, without writing them.
        Block block(static_cast<T*>(std::calloc(elements > 0 ? elements : 1, sizeof(T))));
        if (!block) return false;
        m_block = std::move(block);
        m_count = rows;
        m_length = length;
        return true;
    }
    void Free() {
        std::vector<T*>().swap(m_pointers);
        m_block.reset();
        m_count = 0;
        m_length = 0;
    }

    T* operator[](std::size_t i) const { return m_block.get() + i * m_length; }
    // The row-pointer array itself, for code that walks rows by pointer (made on the
    // first call; std::bad_alloc when it cannot be had).
    T* const* data() const {
        if (m_pointers.size() != m_count) {
            m_pointers.resize(m_count);
            for (std::size_t i = 0; i < m_count; ++i) m_pointers[i] = (*this)[i];
        }
        return m_pointers.data();
    }
    int Count() const { return static_cast<int>(m_count); }
    std::size_t Length() const { return m_length; }
    bool IsEmpty() const { return m_count == 0; }
    explicit operator bool() const { return m_count != 0; }

private:
    struct FreeBlock {
        void operator()(T* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<T, FreeBlock>;

    Block m_block;
    std::size_t m_count = 0;
    std::size_t m_length = 0;
    mutable std::vector<T*> m_pointers;
};
