#pragma once
// A table of equally long rows, indexed like a row-pointer array (rows[v][u]).
// Every row is zero-filled when allocated, so a row never shows stale pixels.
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

    // Frees the table and allocates count rows of length elements each. False when an
    // allocation fails; the rows allocated so far stay.
    bool Allocate(int count, std::size_t length) {
        Free();
        if (count < 0) return false;
        m_rows.reserve(static_cast<std::size_t>(count));
        m_pointers.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<T[]> row(new (std::nothrow) T[length > 0 ? length : 1]());
            if (!row) return false;
            m_pointers.push_back(row.get());
            m_rows.push_back(std::move(row));
        }
        m_length = length;
        return true;
    }
    void Free() {
        m_pointers.clear();
        m_rows.clear();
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
    std::vector<std::unique_ptr<T[]>> m_rows;
    std::vector<T*> m_pointers;
    std::size_t m_length = 0;
};
