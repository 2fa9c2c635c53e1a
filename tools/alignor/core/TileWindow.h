#pragma once
// What a registration engine holds of its input: the tiles of the window plan that
// the current block of output rows needs, each read when a block first needs it and
// let go after the last, all within one cap of memory. When the tiles a block needs
// do not fit beside those held for later blocks, those needed last are let go first;
// when the block's own tiles do not fit, its chunks are read one at a time.
#include "tools/alignor/core/WindowPlan.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace alignor {

// How the samples of a tile lie in its buffer, in samples: from one line to the next,
// one pixel to the next and one band to the next.
struct TileLayout {
    int lines = 0, columns = 0;
    std::size_t line = 0, pixel = 0, band = 0;
    std::size_t samples = 0;  // of the whole buffer

    // Samples of a pixel together; lines of one band after another; one band after
    // another, each a cache line further than the one before would put it, and a page
    // further where a band takes pages: bands that lie a power of two apart would all
    // fall in one set of the processor's cache and of its table of pages, and a rule
    // reads the same place of every band.
    static TileLayout Pixels(int lines, int columns, int bands);
    static TileLayout LinesOfBands(int lines, int columns, int bands);
    template <class T>
    static TileLayout Bands(int lines, int columns, int bands);
};

inline TileLayout TileLayout::Pixels(int lines, int columns, int bands) {
    const std::size_t n = std::size_t(columns) * std::size_t(bands);
    return {lines, columns, n, std::size_t(bands), 1, n * std::size_t(lines)};
}
inline TileLayout TileLayout::LinesOfBands(int lines, int columns, int bands) {
    const std::size_t n = std::size_t(columns) * std::size_t(bands);
    return {lines, columns, n, 1, std::size_t(columns), n * std::size_t(lines)};
}
template <class T>
TileLayout TileLayout::Bands(int lines, int columns, int bands) {
    const std::size_t plane = std::size_t(columns) * std::size_t(lines), pad = plane * sizeof(T) >= 4096 ? 4096 + 64 : 64;
    const std::size_t n = plane + (pad + sizeof(T) - 1) / sizeof(T);
    return {lines, columns, std::size_t(columns), 1, n, n * std::size_t(bands)};
}

// Where the samples of the input come from.
template <class T>
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // The file's own strips (grouped to enough lines) or tiles, where only whole ones
    // can be decoded: the window's tiles are then those. Nothing where any rectangle
    // can be read.
    virtual std::optional<TileGrid> FileTiles() const = 0;
    // How a tile of this size lies in memory as the source fills it.
    virtual TileLayout Layout(int lines, int columns) const = 0;
    // Lines [line, line + lines) of record samples [col, col + cols), every band, into
    // a tile laid out as `layout`; false on a read error.
    virtual bool Read(int line, int lines, int col, int cols, const TileLayout& layout, T* dst) = 0;
    // Bytes the source holds beside the tiles while it reads: rows read in one call.
    virtual std::uint64_t BufferBytes() const { return 0; }
};

template <class T>
class TileWindow {
public:
    // A held tile's place: lines [line0, line1) x record samples [col0, col1), the
    // first sample of band 0 at `origin`.
    struct Cursor {
        int line0 = 0, line1 = 0, col0 = 0, col1 = 0;
        const T* origin = nullptr;
        bool Covers(int line, int col, int reach) const {
            return line >= line0 && line + reach <= line1 && col >= col0 && col + reach <= col1;
        }
        const T* At(int line, int col, const TileLayout& l) const {
            return origin + std::size_t(line - line0) * l.line + std::size_t(col - col0) * l.pixel;
        }
    };

    // `capBytes`: what the tiles may take together.
    TileWindow(const WindowPlan& plan, const TileLayout& layout, std::uint64_t capBytes)
        : m_plan(plan),
          m_grid(plan.geometry.grid),
          m_layout(layout),
          m_byLine(std::uint32_t(m_grid.tileLines)),
          m_byColumn(std::uint32_t(m_grid.tileColumns)),
          m_capTiles(capBytes / std::max<std::uint64_t>(TileBytes(), 1)) {}

    std::uint64_t TileBytes() const { return std::uint64_t(m_layout.samples) * sizeof(T); }
    const TileLayout& Layout() const { return m_layout; }
    // Bytes of the tiles taken, held or kept for reuse.
    std::uint64_t HeldBytes() const { return m_pool.size() * TileBytes(); }
    // A load or hold failed for want of memory rather than a read.
    bool OutOfMemory() const { return m_outOfMemory; }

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

    // Lets go of the tiles no block from `block` on needs, then reads those the block
    // needs while they fit. Whether the block holds all it needs afterwards is told by
    // `whole`; false on a read error.
    bool Load(int block, const std::vector<ChunkTiles>& chunks, BlockSource<T>& source, bool* whole) {
        Release(block);
        ++m_serial;
        m_missing.clear();
        for (const ChunkTiles& chunk : chunks) Mark(chunk.tiles);
        std::sort(m_missing.begin(), m_missing.end());
        m_missing.erase(std::unique(m_missing.begin(), m_missing.end()), m_missing.end());
        *whole = MakeRoom(m_missing.size()) == m_missing.size();
        if (!*whole) return true;
        for (std::size_t i : m_missing)
            if (!ReadTile(i, source)) return false;
        return true;
    }

    // Every tile of one chunk held, letting go of others as needed; false on a read
    // error, or when the chunk's tiles are more than the cap (the plan's chunkTiles).
    bool Hold(const TileRange& range, BlockSource<T>& source) {
        ++m_serial;
        m_missing.clear();
        Mark(range);
        if (MakeRoom(m_missing.size()) < m_missing.size()) {
            m_outOfMemory = true;
            return false;
        }
        for (std::size_t i : m_missing)
            if (!ReadTile(i, source)) return false;
        return true;
    }

    // The held tile of the sample at (line, record column); false when none holds it.
    bool Find(int line, int col, Cursor& cursor) const {
        const std::uint32_t r = m_byLine(std::uint32_t(line)), c = m_byColumn(std::uint32_t(col));
        Slot* const* row = m_rows[r].get();
        if (!row || !row[c]) return false;
        cursor.line0 = int(r) * m_grid.tileLines, cursor.line1 = cursor.line0 + m_grid.tileLines;
        cursor.col0 = int(c) * m_grid.tileColumns, cursor.col1 = cursor.col0 + m_grid.tileColumns;
        cursor.origin = row[c]->data.get();
        return true;
    }

private:
    static constexpr std::uint64_t kDropped = ~std::uint64_t(0);

    struct Slot {
        std::unique_ptr<T[]> data;
        std::size_t index = 0;
        std::uint32_t lastUse = 0;
        std::uint64_t serial = 0;  // of the last load or hold that needed it
    };

    // Notes the held tiles of the range as needed now and the others as missing, in
    // tile order.
    void Mark(const TileRange& t) {
        for (int r = t.row0; r < t.row1; ++r)
            for (int c = t.col0; c < t.col1; ++c) {
                Slot* const* row = m_rows[std::size_t(r)].get();
                if (row && row[c]) row[c]->serial = m_serial;
                else m_missing.push_back(m_grid.Index(r, c));
            }
    }

    // Room for up to n more tiles: tiles let go, new ones within the cap, then held
    // tiles not needed now, those whose last use is furthest away first. How many
    // there is room for.
    std::size_t MakeRoom(std::size_t n) {
        std::uint64_t room = m_free.size() + (m_capTiles > m_pool.size() ? m_capTiles - m_pool.size() : 0);
        if (room >= n) return n;
        m_victims.clear();
        for (Slot* slot : m_held)
            if (slot->serial != m_serial) m_victims.push_back(slot);
        const std::size_t drop = std::min<std::size_t>(m_victims.size(), n - room);
        std::partial_sort(m_victims.begin(), m_victims.begin() + std::ptrdiff_t(drop), m_victims.end(),
                          [](const Slot* a, const Slot* b) { return a->lastUse > b->lastUse; });
        for (std::size_t k = 0; k < drop; ++k) m_victims[k]->serial = kDropped;
        for (std::size_t k = 0; k < m_held.size();)
            if (m_held[k]->serial == kDropped) Drop(k);
            else ++k;
        return std::size_t(std::min<std::uint64_t>(room + drop, n));
    }

    bool ReadTile(std::size_t i, BlockSource<T>& source) {
        const std::size_t columns = std::size_t(m_grid.Columns());
        const int r = int(i / columns), c = int(i % columns);
        Slot* slot = Take();
        if (!slot) return false;
        const int line = r * m_grid.tileLines, col = c * m_grid.tileColumns;
        const int lines = std::min(m_grid.tileLines, m_grid.lines - line);
        const int cols = std::min(m_grid.tileColumns, m_grid.recordLength - col);
        if (!source.Read(line, lines, col, cols, m_layout, slot->data.get())) {
            m_free.push_back(slot);
            return false;
        }
        slot->index = i, slot->lastUse = m_plan.lastUse[i], slot->serial = m_serial;
        if (!m_rows[std::size_t(r)]) m_rows[std::size_t(r)] = std::make_unique<Slot*[]>(columns);  // all null
        m_rows[std::size_t(r)][std::size_t(c)] = slot;
        ++m_rowHeld[std::size_t(r)];
        m_held.push_back(slot);
        return true;
    }

    // A slot let go, or a new one; null when the memory cannot be had.
    Slot* Take() {
        if (!m_free.empty()) {
            Slot* slot = m_free.back();
            m_free.pop_back();
            return slot;
        }
        try {
            auto slot = std::make_unique<Slot>();
            slot->data.reset(new T[m_layout.samples]);  // not filled: the read writes what is sampled
            m_pool.push_back(std::move(slot));
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
            return nullptr;
        }
        return m_pool.back().get();
    }

    // Lets go of the tiles no block from `block` on needs.
    void Release(int block) {
        for (std::size_t k = 0; k < m_held.size();)
            if (m_plan.Done(m_held[k]->index, block)) Drop(k);
            else ++k;
    }

    void Drop(std::size_t k) {
        Slot* slot = m_held[k];
        const std::size_t columns = std::size_t(m_grid.Columns()), r = slot->index / columns;
        m_rows[r][slot->index % columns] = nullptr;
        if (--m_rowHeld[r] == 0) m_rows[r].reset();
        m_free.push_back(slot);
        m_held[k] = m_held.back();
        m_held.pop_back();
    }

    const WindowPlan& m_plan;
    const TileGrid& m_grid;
    TileLayout m_layout;
    Divider m_byLine, m_byColumn;
    std::uint64_t m_capTiles;
    std::uint64_t m_serial = 0;
    bool m_outOfMemory = false;
    // Tiles by row and column; a row's table exists while it holds a tile, so the
    // tables follow the band held, not the image.
    std::vector<std::unique_ptr<Slot*[]>> m_rows;
    std::vector<std::uint32_t> m_rowHeld;     // tiles each row holds
    std::vector<std::unique_ptr<Slot>> m_pool;  // every tile ever taken
    std::vector<Slot*> m_free;                // tiles let go, for reuse
    std::vector<Slot*> m_held;
    std::vector<Slot*> m_victims;
    std::vector<std::size_t> m_missing;
};

}  // namespace alignor
