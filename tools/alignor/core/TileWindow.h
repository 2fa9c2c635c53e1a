#pragma once
// What a registration engine holds of its input: the tiles of the window plan
// that the current block of output rows needs, each read when a block first needs it
// and let go after the last. Samples are found by shifts: a tile holds kTileLines lines
// of `bands` records of kTileColumns samples.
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
    // A segment costs only its samples; otherwise whole lines are read and what later
    // blocks need of them is kept, up to a budget.
    virtual bool SegmentsCheap() const = 0;
};

template <class T>
class TileWindow {
    // Tiles read in one go at most: the lines read hold no more.
    static constexpr std::size_t kRunTiles = 16;

public:
    TileWindow(const WindowPlan& plan, int bands, std::uint64_t keepBytes)
        : m_plan(plan), m_grid(plan.geometry.grid), m_bands(bands), m_keepBytes(keepBytes) {}

    static std::uint64_t TileBytes(int bands) { return std::uint64_t(kTileLines) * bands * kTileColumns * sizeof(T); }

    // The table of tile rows; false when the memory cannot be had.
    bool Allocate() {
        try {
            m_rows.resize(std::size_t(m_grid.Rows()));
            m_rowHeld.assign(std::size_t(m_grid.Rows()), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Every tile the block needs is held afterwards; false on a read error.
    bool Load(int block, BlockSource<T>& source) {
        // The tiles missing, in tile order, so that neighbours are read together.
        m_missing.clear();
        for (const TileRange& t : m_plan.geometry.BlockTiles(block))
            for (int r = t.row0; r < t.row1; ++r)
                for (int c = t.col0; c < t.col1; ++c)
                    if (!Held(r, c)) m_missing.push_back(Index(r, c));
        std::sort(m_missing.begin(), m_missing.end());
        m_missing.erase(std::unique(m_missing.begin(), m_missing.end()), m_missing.end());
        const std::size_t columns = std::size_t(m_grid.Columns());
        for (std::size_t k = 0; k < m_missing.size();) {
            const int r = int(m_missing[k] / columns), c0 = int(m_missing[k] % columns);
            std::size_t end = k + 1;
            while (end < m_missing.size() && m_missing[end] / columns == std::size_t(r)) ++end;
            if (!source.SegmentsCheap()) {
                if (!ReadTileRow(block, r, source)) return false;
                k = end;
                continue;
            }
            // Runs of neighbours, a bounded number at a time.
            end = k + 1;
            while (end < m_missing.size() && end - k < kRunTiles && m_missing[end] == m_missing[end - 1] + 1 &&
                   m_missing[end] / columns == std::size_t(r))
                ++end;
            if (!ReadRun(r, c0, c0 + int(end - k), source)) return false;
            k = end;
        }
        return true;
    }

    // Lets go of the tiles no block after this one needs.
    void Release(int block) {
        const std::size_t columns = std::size_t(m_grid.Columns());
        std::size_t kept = 0;
        for (std::size_t i : m_held) {
            if (!m_plan.Done(i, block + 1)) {
                m_held[kept++] = i;
                continue;
            }
            const std::size_t r = i / columns;
            T*& tile = m_rows[r][i % columns];
            m_free.push_back(tile);
            tile = nullptr;
            if (--m_rowHeld[r] == 0) m_rows[r].reset();
        }
        m_held.resize(kept);
    }

    // Band 0 of the sample at (line, record column); the next band lies kTileColumns
    // further. Null when the window does not hold it.
    const T* Sample(int line, int col) const {
        T* const* row = m_rows[std::size_t(line >> kTileLineShift)].get();
        if (!row) return nullptr;
        const T* tile = row[col >> kTileColumnShift];
        if (!tile) return nullptr;
        return tile + std::size_t((line & (kTileLines - 1)) * m_bands) * kTileColumns + (col & (kTileColumns - 1));
    }
    const T* Sample(int line, int band, int col) const {
        const T* s = Sample(line, col);
        return s ? s + std::size_t(band) * kTileColumns : nullptr;
    }

    std::uint64_t HeldBytes() const { return m_held.size() * TileBytes(m_bands); }

private:
    std::size_t Index(int r, int c) const { return std::size_t(r) * std::size_t(m_grid.Columns()) + std::size_t(c); }

    bool Held(int r, int c) const {
        const auto& row = m_rows[std::size_t(r)];
        return row && row[std::size_t(c)];
    }

    // A tile for index i, from those let go or a new one.
    T* Take(std::size_t i) {
        T* tile = nullptr;
        if (!m_free.empty()) {
            tile = m_free.back();
            m_free.pop_back();
        } else {
            m_pool.push_back(std::make_unique<T[]>(std::size_t(TileBytes(m_bands) / sizeof(T))));
            tile = m_pool.back().get();
        }
        const std::size_t columns = std::size_t(m_grid.Columns()), r = i / columns;
        if (!m_rows[r]) m_rows[r] = std::make_unique<T*[]>(columns);  // all null
        m_rows[r][i % columns] = tile;
        ++m_rowHeld[r];
        m_held.push_back(i);
        return tile;
    }

    int LinesOf(int r) const { return std::min(kTileLines, m_grid.lines - r * kTileLines); }
    int ColumnsOf(int c) const { return std::min(kTileColumns, m_grid.recordLength - c * kTileColumns); }

    // Tiles [c0, c1) of tile row r, read in one go.
    bool ReadRun(int r, int c0, int c1, BlockSource<T>& source) {
        const int lines = LinesOf(r);
        const int first = c0 * kTileColumns, width = std::min(c1 * kTileColumns, m_grid.recordLength) - first;
        m_line.resize(std::size_t(lines) * m_bands * width);
        if (!source.Read(r * kTileLines, lines, first, width, m_line.data(), std::size_t(width))) return false;
        for (int c = c0; c < c1; ++c) Fill(Take(Index(r, c)), lines, c, first, width);
        return true;
    }

    // Whole lines of a tile row: the tiles this block needs, and those later blocks
    // need while the budget allows.
    bool ReadTileRow(int block, int r, BlockSource<T>& source) {
        const int lines = LinesOf(r), length = m_grid.recordLength;
        m_line.resize(std::size_t(lines) * m_bands * length);
        if (!source.Read(r * kTileLines, lines, 0, length, m_line.data(), std::size_t(length))) return false;
        for (int c = 0; c < m_grid.Columns(); ++c) {
            const std::size_t i = Index(r, c);
            if (Held(r, c) || m_plan.Done(i, block)) continue;
            const bool now = std::binary_search(m_missing.begin(), m_missing.end(), i);
            if (!now && HeldBytes() + TileBytes(m_bands) > m_keepBytes) continue;
            Fill(Take(i), lines, c, 0, length);
        }
        return true;
    }

    // A tile from lines read into m_line, whose records start at record sample `first`
    // and hold `width` samples.
    void Fill(T* tile, int lines, int c, int first, int width) const {
        for (int l = 0; l < lines; ++l)
            for (int b = 0; b < m_bands; ++b)
                std::copy_n(m_line.data() + (std::size_t(l) * m_bands + b) * width + std::size_t(c * kTileColumns - first),
                            ColumnsOf(c), tile + (std::size_t(l) * m_bands + b) * kTileColumns);
    }

    const WindowPlan& m_plan;
    const TileGrid& m_grid;
    int m_bands;
    std::uint64_t m_keepBytes;
    // Tiles by row and column; a row's table exists while it holds a tile, so the
    // tables follow the band held, not the image.
    std::vector<std::unique_ptr<T*[]>> m_rows;
    std::vector<std::uint32_t> m_rowHeld;       // tiles each row holds
    std::vector<std::unique_ptr<T[]>> m_pool;   // every tile ever taken
    std::vector<T*> m_free;                     // tiles let go, for reuse
    std::vector<std::size_t> m_held;
    std::vector<std::size_t> m_missing;
    std::vector<T> m_line;
};

}  // namespace alignor
