#pragma once
// The part of the input a registration engine samples: the tiles of the window plan
// that the current block of output rows needs, each read when a block first needs it
// and let go after the last. Samples are found by shifts: tile (line >> 4, column >> 8)
// holds lines of `bands` records of kTileColumns samples.
#include "tools/alignor/core/WindowPlan.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace alignor {

// Reads lines [line, line + lines) of record samples [col, col + cols), every band,
// into dst[(l * bands + b) * stride + c]; false on a read error.
template <class T>
class BlockSource {
public:
    virtual ~BlockSource() = default;
    virtual bool Read(int line, int lines, int col, int cols, T* dst, std::size_t stride) = 0;
    // A part costs only its samples; otherwise whole lines are read and what later
    // blocks need of them is kept, up to a budget.
    virtual bool PartsCheap() const = 0;
};

template <class T>
class TileWindow {
public:
    TileWindow(const WindowPlan& plan, int bands, std::uint64_t keepBytes)
        : m_plan(plan), m_bands(bands), m_keepBytes(keepBytes) {}

    static std::uint64_t TileBytes(int bands) { return std::uint64_t(kTileLines) * bands * kTileColumns * sizeof(T); }

    // The tile table; false when the memory cannot be had.
    bool Allocate() {
        try {
            m_tiles.assign(m_plan.grid.Count(), nullptr);
            m_storage.resize(m_plan.grid.Count());
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Every tile the block needs is held afterwards; false on a read error.
    bool Load(int block, BlockSource<T>& source) {
        for (const TileRange& t : m_plan.blocks[std::size_t(block)])
            for (int r = t.row0; r < t.row1; ++r) {
                bool missing = false;
                for (int c = t.col0; c < t.col1 && !missing; ++c) missing = !m_tiles[Index(r, c)];
                if (!missing) continue;
                if (source.PartsCheap()) {
                    for (int c = t.col0; c < t.col1; ++c)
                        if (!m_tiles[Index(r, c)] && !ReadTile(r, c, source)) return false;
                } else if (!ReadTileRow(block, r, source)) {
                    return false;
                }
            }
        return true;
    }

    // Lets go of the tiles no block after this one needs.
    void Release(int block) {
        std::size_t kept = 0;
        for (std::size_t i : m_held) {
            if (m_plan.lastUse[i] <= block) {
                m_free.push_back(std::move(m_storage[i]));
                m_tiles[i] = nullptr;
            } else {
                m_held[kept++] = i;
            }
        }
        m_held.resize(kept);
    }

    // Band 0 of the sample at (line, record column); the next band lies kTileColumns
    // further. Null when the window does not hold it.
    const T* Sample(int line, int col) const {
        const T* tile = m_tiles[Index(line >> kTileLineShift, col >> kTileColumnShift)];
        if (!tile) return nullptr;
        return tile + std::size_t((line & (kTileLines - 1)) * m_bands) * kTileColumns + (col & (kTileColumns - 1));
    }
    const T* Sample(int line, int band, int col) const {
        const T* s = Sample(line, col);
        return s ? s + std::size_t(band) * kTileColumns : nullptr;
    }

    std::uint64_t HeldBytes() const { return m_held.size() * TileBytes(m_bands); }

private:
    std::size_t Index(int r, int c) const { return std::size_t(r) * std::size_t(m_plan.grid.Columns()) + std::size_t(c); }

    T* Take(std::size_t i) {
        std::unique_ptr<T[]> tile;
        if (!m_free.empty()) {
            tile = std::move(m_free.back());
            m_free.pop_back();
        } else {
            tile = std::make_unique<T[]>(std::size_t(TileBytes(m_bands) / sizeof(T)));
        }
        m_tiles[i] = tile.get();
        m_storage[i] = std::move(tile);
        m_held.push_back(i);
        return m_tiles[i];
    }

    int LinesOf(int r) const { return std::min(kTileLines, m_plan.grid.lines - r * kTileLines); }
    int ColumnsOf(int c) const { return std::min(kTileColumns, m_plan.grid.recordLength - c * kTileColumns); }

    bool ReadTile(int r, int c, BlockSource<T>& source) {
        const std::size_t i = Index(r, c);
        T* tile = Take(i);
        if (source.Read(r * kTileLines, LinesOf(r), c * kTileColumns, ColumnsOf(c), tile, kTileColumns)) return true;
        m_free.push_back(std::move(m_storage[i]));
        m_tiles[i] = nullptr;
        m_held.pop_back();
        return false;
    }

    // Whole lines of a tile row: the tiles this block needs, and those later blocks
    // need while the budget allows.
    bool ReadTileRow(int block, int r, BlockSource<T>& source) {
        const int lines = LinesOf(r), length = m_plan.grid.recordLength;
        m_line.resize(std::size_t(lines) * m_bands * length);
        if (!source.Read(r * kTileLines, lines, 0, length, m_line.data(), std::size_t(length))) return false;
        for (int c = 0; c < m_plan.grid.Columns(); ++c) {
            const std::size_t i = Index(r, c);
            if (m_tiles[i] || m_plan.lastUse[i] < block || m_plan.firstUse[i] < 0) continue;
            const bool now = m_plan.firstUse[i] <= block && NeededBy(block, r, c);
            if (!now && HeldBytes() + TileBytes(m_bands) > m_keepBytes) continue;
            T* tile = Take(i);
            for (int l = 0; l < lines; ++l)
                for (int b = 0; b < m_bands; ++b)
                    std::copy_n(m_line.data() + (std::size_t(l) * m_bands + b) * length + std::size_t(c) * kTileColumns,
                                ColumnsOf(c), tile + (std::size_t(l) * m_bands + b) * kTileColumns);
        }
        return true;
    }

    bool NeededBy(int block, int r, int c) const {
        for (const TileRange& t : m_plan.blocks[std::size_t(block)])
            if (r >= t.row0 && r < t.row1 && c >= t.col0 && c < t.col1) return true;
        return false;
    }

    const WindowPlan& m_plan;
    int m_bands;
    std::uint64_t m_keepBytes;
    std::vector<T*> m_tiles;                      // by tile index; null when not held
    std::vector<std::unique_ptr<T[]>> m_storage;  // owners of the held tiles
    std::vector<std::unique_ptr<T[]>> m_free;     // tiles let go, for reuse
    std::vector<std::size_t> m_held;
    std::vector<T> m_line;
};

}  // namespace alignor
