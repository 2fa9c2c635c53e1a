#include "tessmark/core/SourceWalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark {

SourceRect BlockSource::Block(int row, int col) const {
    const int top = row * blockLines, left = col * blockCols;
    return {top, left, std::min(blockLines, lines - top), std::min(blockCols, cols - left)};
}

namespace {

template <std::size_t W>
void PutSamples(const std::uint8_t* samples, int count, std::size_t step, std::uint8_t* pixels) {
    for (int c = 0; c < count; ++c) std::memcpy(pixels + std::size_t(c) * step, samples + std::size_t(c) * W, W);
}

}  // namespace

void PutBand(const std::uint8_t* samples, int count, int bands, int band, int sampleBytes, std::uint8_t* pixels) {
    const std::size_t w = std::size_t(sampleBytes), step = std::size_t(bands) * w;
    pixels += std::size_t(band) * w;
    switch (w) {
    case 1: PutSamples<1>(samples, count, step, pixels); break;
    case 2: PutSamples<2>(samples, count, step, pixels); break;
    case 4: PutSamples<4>(samples, count, step, pixels); break;
    default:
        for (int c = 0; c < count; ++c) std::memcpy(pixels + std::size_t(c) * step, samples + std::size_t(c) * w, w);
    }
}

namespace {

// K planes of samples of W bytes as bands first .. first + K - 1 of pixels `step`
// bytes apart: each pixel's samples written together, one pass for the K.
template <std::size_t W, int K>
void PutGroup(const std::uint8_t* const* samples, int count, std::size_t step, std::uint8_t* pixels) {
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < K; ++k)
            std::memcpy(pixels + std::size_t(c) * step + std::size_t(k) * W, samples[k] + std::size_t(c) * W, W);
}

template <std::size_t W>
void PutGroups(const std::uint8_t* const* samples, int planes, int count, std::size_t step, std::uint8_t* pixels) {
    for (int g = 0; g < planes; g += 4) {
        std::uint8_t* into = pixels + std::size_t(g) * W;
        switch (std::min(planes - g, 4)) {
        case 1: PutGroup<W, 1>(samples + g, count, step, into); break;
        case 2: PutGroup<W, 2>(samples + g, count, step, into); break;
        case 3: PutGroup<W, 3>(samples + g, count, step, into); break;
        default: PutGroup<W, 4>(samples + g, count, step, into); break;
        }
    }
}

}  // namespace

void PutBands(const std::uint8_t* const* samples, int planes, int count, int bands, int sampleBytes,
              std::uint8_t* pixels) {
    const std::size_t w = std::size_t(sampleBytes), step = std::size_t(bands) * w;
    int c = 0;
#if defined(__SSE2__)
    // Four planes of 16 bits into pixels of those four: eight pixels a step.
    if (w == 2 && planes == 4 && bands == 4) {
        const auto load = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples[k] + 2 * c)); };
        for (; c + 8 <= count; c += 8) {
            const __m128i a = load(0), b = load(1), d = load(2), e = load(3);
            const __m128i abLow = _mm_unpacklo_epi16(a, b), abHigh = _mm_unpackhi_epi16(a, b);
            const __m128i deLow = _mm_unpacklo_epi16(d, e), deHigh = _mm_unpackhi_epi16(d, e);
            auto* out = reinterpret_cast<__m128i*>(pixels + std::size_t(c) * 8);
            _mm_storeu_si128(out, _mm_unpacklo_epi32(abLow, deLow));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(abLow, deLow));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(abHigh, deHigh));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(abHigh, deHigh));
        }
    }
#endif
    if (c >= count) return;
    const std::uint8_t* rest[4];
    const std::uint8_t* const* from = samples;
    if (c > 0) {
        for (int k = 0; k < planes; ++k) rest[k] = samples[k] + std::size_t(c) * w;
        from = rest;
    }
    std::uint8_t* into = pixels + std::size_t(c) * step;
    switch (w) {
    case 1: PutGroups<1>(from, planes, count - c, step, into); break;
    case 2: PutGroups<2>(from, planes, count - c, step, into); break;
    case 4: PutGroups<4>(from, planes, count - c, step, into); break;
    default:
        for (int k = 0; k < planes; ++k) PutBand(from[k], count - c, bands, k, sampleBytes, pixels + std::size_t(c) * step);
    }
}

std::size_t BlockSource::Stride(int cols) const {
    constexpr std::size_t kCacheLine = 64;
    const std::size_t lines = (std::size_t(std::max(cols, 0)) * PixelBytes() + kCacheLine - 1) / kCacheLine;
    return (lines | 1) * kCacheLine;
}

void BlockSource::InPlaceBlocks(std::size_t columnBytes) {
    // A read costs about what 4 KB take to copy: 2 to 4 KB a read keeps that small
    // beside the samples; a turned image holds a strip of blocks that wide, of up to
    // 8 KB a line.
    const std::size_t read = std::max<std::size_t>(columnBytes, 1), pixel = std::max<std::size_t>(PixelBytes(), 1);
    int across = 256;
    while (across < 2048 && std::size_t(across) * 2 * read <= 4096 && std::size_t(across) * 2 * pixel <= 8192)
        across *= 2;
    blockCols = std::max(1, std::min(across, cols));
    blockLines = std::max(1, std::min(64, lines));
    acrossMost = int(std::max<std::size_t>(1, (16u << 10) / (std::size_t(blockCols) * read)));
}

namespace {

// Output lines a band holds: a few MB of them, so that the source they reach through
// a turn stays a narrow strip.
constexpr std::uint64_t kBandBytes = 4u << 20;
constexpr int kMostBandRows = 64;
constexpr int kChunkCols = 256;

int BandRowsFor(std::size_t outLineBytes) {
    return int(std::clamp<std::uint64_t>(kBandBytes / std::max<std::size_t>(outLineBytes, 1), 1, kMostBandRows));
}

// The chunks of one band of the walk and the blocks their boxes reach, in order (block
// rows from the top, each from the left).
struct Band {
    std::vector<PixelBox> boxes;
    std::vector<int> blocks;
};

class BandReach {
public:
    BandReach(const SourceMapping& map, const PositionGrid& grid, const BlockSource& source, int chunkCols)
        : m_map(map),
          m_grid(grid),
          m_source(source),
          m_chunkCols(chunkCols),
          m_mark(std::size_t(source.BlockRows()) * std::size_t(source.BlockColumns()), 0) {}

    void Reach(int r0, int n, Band& band) {
        ++m_stamp;
        band.boxes.clear();
        band.blocks.clear();
        for (int c0 = 0; c0 < m_grid.cols; c0 += m_chunkCols) {
            const PixelBox box = GridReach(m_map.Poly(), m_grid, c0, std::min(c0 + m_chunkCols, m_grid.cols), r0, r0 + n,
                                    {0, 0}, m_map.Rows(), m_map.Cols());
            band.boxes.push_back(box);
            if (box.Empty()) continue;
            const int across = m_source.BlockColumns();
            for (int br = box.l0 / m_source.blockLines; br <= box.l1 / m_source.blockLines; ++br)
                for (int bc = box.c0 / m_source.blockCols; bc <= box.c1 / m_source.blockCols; ++bc) {
                    const std::size_t block = std::size_t(br) * std::size_t(across) + std::size_t(bc);
                    if (m_mark[block] == m_stamp) continue;
                    m_mark[block] = m_stamp;
                    band.blocks.push_back(int(block));
                }
        }
        std::sort(band.blocks.begin(), band.blocks.end());
    }

private:
    const SourceMapping& m_map;
    const PositionGrid& m_grid;
    const BlockSource& m_source;
    int m_chunkCols;
    std::vector<std::uint32_t> m_mark;  // the last band that reached each block
    std::uint32_t m_stamp = 0;
};

std::size_t WholeBlockBytes(const BlockSource& s) {
    return std::size_t(std::max(s.blockLines, 1)) * s.Stride(s.blockCols);
}

std::string MegaBytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

bool WalkPlan::Fits() const { return rereadable || Bytes() <= raster::BlockBudget(); }

std::string WalkPlan::Problem() const {
    if (Fits()) return {};
    std::string text = "as the fit turns it, " + std::to_string(bandRows) + " output lines reach ";
    text += fullWidth ? std::to_string(mostLines) + " of its lines, held at once in blocks of " +
                            std::to_string(blockLines) + " lines"
                      : std::to_string(mostBlocks) + " of its blocks of " + std::to_string(blockLines) + " x " +
                            std::to_string(blockCols) + " pixels, held at once";
    if (keptBytes) text += ", beside what its reader keeps decoded (" + MegaBytes(keptBytes) + ")";
    return text + ": " + MegaBytes(Bytes()) + " with the output lines, more than the " + raster::BlockBudgetText() +
           " that reading one file may hold";
}

WalkPlan PlanWalk(const SourceMapping& map, const PositionGrid& grid, const BlockSource& source,
                  std::size_t outLineBytes) {
    WalkPlan plan;
    plan.bandRows = BandRowsFor(outLineBytes);
    plan.chunkCols = kChunkCols;
    plan.outputBytes = std::uint64_t(plan.bandRows) * outLineBytes;
    plan.fullWidth = source.blockCols >= source.cols;
    plan.blockLines = source.blockLines;
    plan.blockCols = source.blockCols;
    plan.rereadable = source.rereadable;
    if (grid.rows < 1 || grid.cols < 1 || source.lines < 1 || source.cols < 1) return plan;
    // The walk's bands, without reading: what they hold, and whether any block is asked
    // again or above one asked before.
    BandReach reach(map, grid, source, plan.chunkCols);
    Band band, previous;
    std::vector<std::uint8_t> read(std::size_t(source.BlockRows()) * std::size_t(source.BlockColumns()), 0);
    bool inOrder = true;
    int highest = -1;  // the block furthest down read so far
    for (int r0 = 0; r0 < grid.rows; r0 += plan.bandRows) {
        reach.Reach(r0, std::min(plan.bandRows, grid.rows - r0), band);
        std::uint64_t bytes = 0;
        int lines = 0, lastRow = -1;
        for (const int b : band.blocks) {
            bytes += WholeBlockBytes(source);
            const int row = b / source.BlockColumns();
            if (row != lastRow) lines += source.Block(row, 0).lines, lastRow = row;
            if (std::binary_search(previous.blocks.begin(), previous.blocks.end(), b)) continue;
            inOrder = inOrder && !read[std::size_t(b)] && b > highest;
            read[std::size_t(b)] = 1;
            highest = std::max(highest, b);
        }
        if (bytes > plan.blockBytes) {
            plan.blockBytes = bytes;
            plan.mostBlocks = int(band.blocks.size());
            plan.mostLines = lines;
        }
        std::swap(band, previous);
    }
    plan.keptBytes = source.keptAlways + (inOrder ? 0 : source.keptOutOfOrder);
    return plan;
}

namespace {

// Source blocks by number, each read once while the walk holds it: those no band
// reaches any more are given up; a rereadable source's blocks also when holding more
// would pass the cap. Every block takes the bytes of a whole one (those at the image's
// edge too), so that the memory of a block given up at a band's start serves one the
// band reads, not new pages.
class BlockStore {
public:
    BlockStore(const BlockSource& source, std::uint64_t cap)
        : m_source(source),
          m_cap(cap),
          m_blockBytes(WholeBlockBytes(source)),
          m_slot(std::size_t(source.BlockRows()) * source.BlockColumns(), -1) {}
    ~BlockStore() { Charge(-std::int64_t(m_bytes)); }
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    struct Held {
        int block = -1;
        SourceRect rect;
        std::unique_ptr<std::uint8_t[]> bytes;  // pages taken as they are read into
        std::vector<std::uint8_t> lineRead;
        std::uint32_t used = 0;  // the chunk that used it last
    };
    bool Holds(int block) const { return m_slot[std::size_t(block)] >= 0; }
    // Gives up every held block not in `blocks` (sorted); their memory waits for the
    // blocks read next. It is kept while the walk lasts (freed, a band that reaches
    // more blocks again would take new pages for them, one fault a page), never more
    // than the most the walk held at once.
    void KeepOnly(const std::vector<int>& blocks) {
        for (std::size_t i = 0; i < m_held.size();) {
            if (std::binary_search(blocks.begin(), blocks.end(), m_held[i].block)) ++i;
            else Drop(i);
        }
    }
    void FreeSpare() {
        Charge(-std::int64_t(m_spare.size() * m_blockBytes));
        m_bytes -= m_spare.size() * m_blockBytes;
        m_spare.clear();
    }
    // The block, read when not held, marked used by chunk `stamp` (the blocks a chunk
    // uses are never given up for another). With the band's blocks (`reach`, sorted),
    // those after it in its row of blocks that the band reaches are read with it where
    // the source reads across blocks.
    const Held& Fetch(int block, std::uint32_t stamp, const std::vector<int>* reach = nullptr) {
        if (const int at = m_slot[std::size_t(block)]; at >= 0) {
            m_held[std::size_t(at)].used = stamp;
            return m_held[std::size_t(at)];
        }
        if (m_spare.empty() && m_source.rereadable && m_bytes + m_blockBytes > m_cap) {
            for (std::size_t i = 0; i < m_held.size();) {
                if (m_held[i].used != stamp) Drop(i);
                else ++i;
            }
            FreeSpare();
        }
        const int count = reach ? Across(block, *reach) : 1;
        if (count > 1) {
            rects.clear(), outs.clear(), strides.clear(), lineRead.clear();
            for (int i = 0; i < count; ++i) {
                Held& h = Take(block + i, stamp);
                rects.push_back(h.rect);
                outs.push_back(h.bytes.get());
                strides.push_back(m_source.Stride(h.rect.cols));
                lineRead.push_back(h.lineRead.data());
            }
            m_source.readAcross(rects, outs.data(), strides.data(), lineRead.data());
            return m_held[std::size_t(m_slot[std::size_t(block)])];
        }
        Held& h = Take(block, stamp);
        m_source.read(h.rect, h.bytes.get(), m_source.Stride(h.rect.cols), h.lineRead.data());
        return h;
    }
    std::size_t Reads() const { return m_reads; }
    std::uint64_t Most() const { return m_most; }

private:
    // A held block of memory for `block`, not yet read.
    Held& Take(int block, std::uint32_t stamp) {
        std::unique_ptr<std::uint8_t[]> bytes;
        if (!m_spare.empty()) {
            bytes = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            bytes.reset(new std::uint8_t[m_blockBytes]);
            m_bytes += m_blockBytes;
            Charge(std::int64_t(m_blockBytes));
            m_most = std::max(m_most, m_bytes);
        }
        const SourceRect rect = m_source.Block(block / m_source.BlockColumns(), block % m_source.BlockColumns());
        ++m_reads;
        m_slot[std::size_t(block)] = int(m_held.size());
        m_held.push_back({block, rect, std::move(bytes), std::vector<std::uint8_t>(std::size_t(rect.lines), 1), stamp});
        return m_held.back();
    }
    // How many blocks from `block` on, in its row of blocks, the band reaches and none
    // holds: those read together, within the memory a rereadable source may take.
    int Across(int block, const std::vector<int>& reach) const {
        if (!m_source.readAcross || m_source.acrossMost < 2) return 1;
        const int across = m_source.BlockColumns();
        auto it = std::lower_bound(reach.begin(), reach.end(), block);
        if (it == reach.end() || *it != block) return 1;
        int count = 1;
        while (count < m_source.acrossMost && ++it != reach.end() && *it == block + count &&
               (block + count) % across != 0 && !Holds(block + count))
            ++count;
        const std::size_t fresh = std::size_t(count) - std::min(std::size_t(count), m_spare.size());
        if (m_source.rereadable && m_bytes + fresh * m_blockBytes > m_cap) return 1;
        return count;
    }
    void Drop(std::size_t i) {
        m_spare.push_back(std::move(m_held[i].bytes));
        m_slot[std::size_t(m_held[i].block)] = -1;
        if (i + 1 != m_held.size()) {
            m_held[i] = std::move(m_held.back());
            m_slot[std::size_t(m_held[i].block)] = int(i);
        }
        m_held.pop_back();
    }
    void Charge(std::int64_t bytes) {
        if (m_source.account) *m_source.account = std::uint64_t(std::int64_t(*m_source.account) + bytes);
    }

    const BlockSource& m_source;
    std::uint64_t m_cap;
    std::size_t m_blockBytes;
    std::vector<int> m_slot;  // block -> its place in m_held, or -1
    std::vector<Held> m_held;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_spare;
    std::uint64_t m_bytes = 0, m_most = 0;  // of the held and the spare blocks
    std::size_t m_reads = 0;
    // A read across blocks, kept to spare allocations.
    std::vector<SourceRect> rects;
    std::vector<std::uint8_t*> outs, lineRead;
    std::vector<std::size_t> strides;
};

// A source line of a chunk's box: its samples from column `first` on, or none when it
// could not be read.
struct Row {
    const std::uint8_t* samples = nullptr;
    int first = 0;
    int count = 0;  // pixels from `first` it holds; the box's others are in the blocks
    bool Holds(int pixel) const { return unsigned(pixel - first) < unsigned(count); }
    const std::uint8_t* At(int pixel, std::size_t pixelBytes) const {
        return samples + std::size_t(pixel - first) * pixelBytes;
    }
};

// Edge a -> b of a mapped quadrilateral: the least and most x where it lies within
// lines [y0, y1], widened into `lo` and `hi`.
void WidenByEdge(double ax, double ay, double bx, double by, double y0, double y1, double& lo, double& hi) {
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    const double from = std::max(ay, y0), to = std::min(by, y1);
    if (from > to) return;
    const auto x = [&](double y) { return by > ay ? ax + (bx - ax) * (y - ay) / (by - ay) : std::min(ax, bx); };
    const double xa = by > ay ? x(from) : std::min(ax, bx), xb = by > ay ? x(to) : std::max(ax, bx);
    lo = std::min({lo, xa, xb});
    hi = std::max({hi, xa, xb});
}

// A pixel's samples copied: whole pixels at once where the bands of a pixel lie side
// by side in both (of a fixed size where it is a common one: a call of memcpy per
// pixel costs more than its map), else sample by sample.
template <std::size_t N>
struct WholePixel {
    void operator()(std::uint8_t* dst, const std::uint8_t* src) const { std::memcpy(dst, src, N); }
};

struct AnyPixel {
    std::size_t bytes;
    void operator()(std::uint8_t* dst, const std::uint8_t* src) const { std::memcpy(dst, src, bytes); }
};

// A pixel of W to 2 W bytes as two copies of W that overlap (seven bands of 16 bits:
// two of 8 bytes instead of a call of memcpy).
template <std::size_t W>
struct TwoPieces {
    std::size_t second;  // the pixel's bytes less W
    void operator()(std::uint8_t* dst, const std::uint8_t* src) const {
        std::memcpy(dst, src, W);
        std::memcpy(dst + second, src + second, W);
    }
};

template <std::size_t W>
struct BySample {
    const std::vector<std::pair<std::size_t, std::size_t>>* offsets;  // (output, source) bytes within a pixel
    void operator()(std::uint8_t* dst, const std::uint8_t* src) const {
        for (const auto& [o, i] : *offsets) std::memcpy(dst + o, src + i, W);
    }
};

}  // namespace

struct SourceWalk::Impl {
    Impl(const SourceMapping& m, const PositionGrid& g, const BlockSource& s, const WalkPlan& p)
        : map(m),
          grid(g),
          source(s),
          plan(p),
          store(source, raster::BlockBudget() - std::min(raster::BlockBudget(), p.outputBytes + p.keptBytes)),
          reach(map, grid, source, p.chunkCols) {}

    // The band's blocks: those no longer reached are given up; a source read in order
    // reads the new ones from the top down before any chunk asks for them.
    void StartBand(int r0, int n) {
        reach.Reach(r0, n, band);
        store.KeepOnly(band.blocks);
        if (source.rereadable) return;
        ++stamp;
        for (const int b : band.blocks)
            if (!store.Holds(b)) store.Fetch(b, stamp);
    }

    // The rows of the box's lines, from the blocks that hold them. A box that spans
    // blocks side by side is copied out of them, and so is one that a turn crosses
    // (many more lines than the band's): its lines close together, an output line's
    // pixels then lie on a few pages of memory instead of one page each.
    // The pixels of each line of the box that grid columns [c0, c1) of lines
    // [r0, r0 + n) may reach through an affine fit: the line's part of the mapped
    // parallelogram, widened by a line and two pixels for the single-precision
    // rounding; the whole box for a second order. A turn's box holds three times its
    // parallelogram.
    void Spans(const PixelBox& box, int c0, int c1, int r0, int n) {
        spans.assign(std::size_t(box.l1 - box.l0 + 1), {box.c0, box.c1});
        const Polynomial& p = map.Poly();
        if (p.order != 1) return;
        const auto at = [&](int i, int j, double& sx, double& sy) {
            const double x = grid.x0 + double(i) * grid.stepX, y = grid.y0 + double(j) * grid.stepY;
            sx = EvaluatePolynomial(p.x, 1, x, y), sy = EvaluatePolynomial(p.y, 1, x, y);
        };
        double x[4], y[4];
        at(c0, r0, x[0], y[0]), at(c1 - 1, r0, x[1], y[1]), at(c1 - 1, r0 + n - 1, x[2], y[2]), at(c0, r0 + n - 1, x[3], y[3]);
        for (int l = box.l0; l <= box.l1; ++l) {
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (int e = 0; e < 4; ++e)
                WidenByEdge(x[e], y[e], x[(e + 1) % 4], y[(e + 1) % 4], l - 1.5, l + 1.5, lo, hi);
            auto& [first, last] = spans[std::size_t(l - box.l0)];
            if (!(lo <= hi)) {
                first = box.c0, last = box.c0 - 1;
                continue;
            }
            first = int(std::clamp(std::floor(lo + 0.5) - 2, double(box.c0), double(box.c1) + 1));
            last = int(std::clamp(std::floor(hi + 0.5) + 2, double(box.c0) - 1, double(box.c1)));
            if (first > last) first = box.c0, last = box.c0 - 1;
        }
    }

    void Window(const PixelBox& box, int bandLines, int c0, int c1, int r0) {
        const int across = source.BlockColumns();
        const int bc0 = box.c0 / source.blockCols, bc1 = box.c1 / source.blockCols;
        const std::size_t pixel = source.PixelBytes(), width = std::size_t(box.c1 - box.c0 + 1);
        rows.assign(std::size_t(box.l1 - box.l0 + 1), Row{});
        const std::size_t windowStride = source.Stride(int(width));
        const bool turned = rows.size() > 2 * std::size_t(bandLines) && source.Stride(source.blockCols) > 2 * windowStride;
        const bool copied = bc0 != bc1 || turned;
        if (copied) {
            window.resize(rows.size() * windowStride);
            Spans(box, c0, c1, r0, bandLines);
        }
        for (int br = box.l0 / source.blockLines; br <= box.l1 / source.blockLines; ++br) {
            const int top = br * source.blockLines;
            const int la = std::max(box.l0, top), lb = std::min(box.l1, top + source.blockLines - 1);
            for (int bc = bc0; bc <= bc1; ++bc) {
                const BlockStore::Held& h =
                    store.Fetch(br * across + bc, stamp, source.rereadable ? &band.blocks : nullptr);
                const std::size_t stride = source.Stride(h.rect.cols);
                for (int l = la; l <= lb; ++l) {
                    Row& row = rows[std::size_t(l - box.l0)];
                    const std::uint8_t* line = h.bytes.get() + std::size_t(l - top) * stride;
                    const bool read = h.lineRead[std::size_t(l - top)] && (bc == bc0 || row.samples);
                    if (!copied) {
                        row = read ? Row{line + std::size_t(box.c0 - h.rect.left) * pixel, box.c0, int(width)} : Row{};
                        continue;
                    }
                    std::uint8_t* into = window.data() + std::size_t(l - box.l0) * windowStride;
                    if (!read) {
                        row = Row{};
                        continue;
                    }
                    const auto [first, last] = spans[std::size_t(l - box.l0)];
                    const int from = std::max(first, h.rect.left), to = std::min(last, h.rect.left + h.rect.cols - 1);
                    if (from <= to)
                        std::memcpy(into + std::size_t(from - box.c0) * pixel,
                                    line + std::size_t(from - h.rect.left) * pixel, std::size_t(to - from + 1) * pixel);
                    row = Row{into + std::size_t(first - box.c0) * pixel, first, last - first + 1};
                }
            }
        }
        if (copied) return;
        // Rows left in their blocks lie a page or more apart: a turn walks them across,
        // which the processor does not foresee, so they are asked for ahead.
        const std::size_t bytes = width * pixel;
        for (const Row& row : rows) {
            if (!row.samples) continue;
            for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(row.samples + at, 0, 3);
        }
    }

    // The samples of source pixel (line, pixel), or null when its line could not be read.
    const std::uint8_t* Pixel(const PixelBox& box, int line, int pixel) {
        const unsigned at = unsigned(line - box.l0);
        if (at < rows.size() && pixel >= box.c0 && pixel <= box.c1) {
            const Row& row = rows[at];
            if (!row.samples) return nullptr;
            if (row.Holds(pixel)) return row.At(pixel, source.PixelBytes());
        }
        // Beyond the box, or the part of its line the window holds (the bounds are wide
        // enough that this does not happen): the block that holds it.
        const BlockStore::Held& h =
            store.Fetch(line / source.blockLines * source.BlockColumns() + pixel / source.blockCols, stamp);
        const int j = line - h.rect.top;
        if (!h.lineRead[std::size_t(j)]) return nullptr;
        return h.bytes.get() + std::size_t(j) * source.Stride(h.rect.cols) +
               std::size_t(pixel - h.rect.left) * source.PixelBytes();
    }

    // The runs[k] of grid lines r0 + k (every column without runs), chunk by chunk,
    // each part of a run within a chunk mapped and handed to `each` (k, its first and
    // end column, the chunk's box, the source lines and pixels). With kEveryChunk also
    // the chunks that reach nothing; with `unmapped` those too, each position of them
    // handed on as mapping nowhere (line -1) without being mapped.
    template <int kOrder, bool kEveryChunk, class Each>
    bool Walk(int r0, int n, const std::vector<ColumnRuns>* runs, const Each& each, bool unmapped = false) {
        StartBand(r0, n);
        const ColumnRuns whole{{0, grid.cols}};
        int lineOf[kChunkCols], pixelOf[kChunkCols];
        for (std::size_t chunk = 0; chunk < band.boxes.size(); ++chunk) {
            const PixelBox& box = band.boxes[chunk];
            const int c0 = int(chunk) * plan.chunkCols, c1 = std::min(c0 + plan.chunkCols, grid.cols);
            const bool nowhere = box.Empty() && !kEveryChunk;
            if (nowhere && !unmapped) continue;
            ++stamp;
            if (box.Empty()) rows.clear();
            else Window(box, n, c0, c1, r0);
            if (nowhere) std::fill_n(lineOf, kChunkCols, -1);
            for (int k = 0; k < n; ++k) {
                const double y = grid.y0 + double(r0 + k) * grid.stepY;
                for (const auto& [first, last] : runs ? (*runs)[std::size_t(k)] : whole) {
                    const int a = std::max(first, c0), b = std::min(last, c1);
                    if (a >= b) continue;
                    if (!nowhere) MapPositions<kOrder>(map.Poly().x, map.Poly().y, a, b - a, y, lineOf, pixelOf);
                    if (!each(k, a, b, box, lineOf, pixelOf)) return false;
                }
            }
        }
        return true;
    }

    template <bool kEveryChunk, class Each>
    bool Run(int r0, int n, const std::vector<ColumnRuns>* runs, const Each& each, bool unmapped = false) {
        return map.Poly().order == 1 ? Walk<1, kEveryChunk>(r0, n, runs, each, unmapped)
                                     : Walk<2, kEveryChunk>(r0, n, runs, each, unmapped);
    }

    // Copies the mapped positions of a run: position i's samples to dst + i * step;
    // with `blank` (a pixel of zeros) the others get that.
    template <class Put>
    bool Gather(const PixelBox& box, int count, const int* lineOf, const int* pixelOf, std::uint8_t* dst,
                std::size_t step, const Put& put, const std::uint8_t* blank) {
        const Row* held = rows.data();
        const unsigned lines = unsigned(rows.size());
        const std::size_t pixelBytes = source.PixelBytes();
        for (int i = 0; i < count; ++i) {
            const int line = lineOf[i];
            if (line < 0) {
                if (blank) put(dst + std::size_t(i) * step, blank);
                continue;
            }
            const int pixel = pixelOf[i];
            const unsigned at = unsigned(line - box.l0);
            const std::uint8_t* src = nullptr;
            if (at < lines && held[at].samples && held[at].Holds(pixel))
                src = held[at].At(pixel, pixelBytes);
            else if (!(src = Pixel(box, line, pixel)))
                return false;
            put(dst + std::size_t(i) * step, src);
        }
        return true;
    }

    // Gather of whole pixels into pixels side by side, positions that map to pixels side
    // by side in one line copied at once: a turn of a few degrees maps tens of positions
    // in a row so, and the positions that map nowhere come in runs too.
    bool GatherSideBySide(const PixelBox& box, int count, const int* lineOf, const int* pixelOf, std::uint8_t* dst,
                          bool blank) {
        const Row* held = rows.data();
        const unsigned lines = unsigned(rows.size());
        const std::size_t pixelBytes = source.PixelBytes();
        for (int i = 0; i < count;) {
            const int line = lineOf[i], pixel = pixelOf[i];
            std::uint8_t* to = dst + std::size_t(i) * pixelBytes;
            int j = i + 1;
            if (line < 0) {
                while (j < count && lineOf[j] < 0) ++j;
                if (blank) std::memset(to, 0, std::size_t(j - i) * pixelBytes);
            } else if (const unsigned at = unsigned(line - box.l0);
                       at < lines && held[at].samples && held[at].Holds(pixel)) {
                const Row& row = held[at];
                while (j < count && lineOf[j] == line && pixelOf[j] == pixel + (j - i) && row.Holds(pixelOf[j])) ++j;
                std::memcpy(to, row.At(pixel, pixelBytes), std::size_t(j - i) * pixelBytes);
            } else if (const std::uint8_t* src = Pixel(box, line, pixel)) {
                std::memcpy(to, src, pixelBytes);
            } else {
                return false;
            }
            i = j;
        }
        return true;
    }

    bool CopySideBySide(int r0, int n, const std::vector<ColumnRuns>& runs, std::uint8_t* const* out, int firstCol,
                        bool blank) {
        const std::size_t pixelBytes = source.PixelBytes();
        return Run<false>(
            r0, n, &runs,
            [&](int k, int a, int b, const PixelBox& box, const int* line, const int* pixel) {
                return GatherSideBySide(box, b - a, line, pixel, out[k] + std::size_t(firstCol + a) * pixelBytes, blank);
            },
            blank);
    }

    // Whether the positions of a grid line map to runs of pixels side by side, several
    // at a time: an affine fit of about the grid's scale, turned a few degrees at most.
    bool SideBySide() const {
        const Polynomial& p = map.Poly();
        const double across = double(p.x[1]) * grid.stepX, down = double(p.y[1]) * grid.stepX;
        return p.order == 1 && std::abs(across - 1.0) < 0.125 && std::abs(down) < 0.125;
    }

    template <class Put>
    bool CopyRuns(int r0, int n, const std::vector<ColumnRuns>& runs, std::uint8_t* const* out, std::size_t step,
                  int firstCol, const Put& put, bool blankOthers) {
        const std::uint8_t* blank = nullptr;
        if (blankOthers) {
            zeros.assign(source.PixelBytes(), 0);
            blank = zeros.data();
        }
        return Run<false>(
            r0, n, &runs,
            [&](int k, int a, int b, const PixelBox& box, const int* line, const int* pixel) {
                return Gather(box, b - a, line, pixel, out[k] + std::size_t(firstCol + a) * step, step, put, blank);
            },
            blankOthers);
    }

    // The source line and pixel of grid positions a .. a + count - 1 of grid line y as
    // SourceMapping takes them (kept in single precision, the nearest pixel centre,
    // inside the image), or line -1; without branches, so that it maps several
    // positions at once.
    template <int kOrder>
    void MapPositions(const Coefficients cx, const Coefficients cy, int a, int count, double y, int* line,
                      int* pixel) const {
        const double lines = map.Rows(), cols = map.Cols();
        for (int i = 0; i < count; ++i) {
            const double x = grid.x0 + double(a + i) * grid.stepX;
            const double sx = double(static_cast<float>(EvaluatePolynomial(cx, kOrder, x, y))) + 0.5;
            const double sy = double(static_cast<float>(EvaluatePolynomial(cy, kOrder, x, y))) + 0.5;
            const bool inside = (sy >= 0.0) & (sy < lines) & (sx >= 0.0) & (sx < cols);
            line[i] = int(inside ? sy : -1.0);
            pixel[i] = int(inside ? sx : 0.0);
        }
    }

    template <bool kAll, class Deliver>
    bool Run(int r0, int n, const std::vector<ColumnRuns>* runs, const Wanted* wanted, const Deliver& deliver) {
        return map.Poly().order == 1 ? Walk<1, kAll>(r0, n, runs, wanted, deliver)
                                     : Walk<2, kAll>(r0, n, runs, wanted, deliver);
    }

    const SourceMapping& map;
    PositionGrid grid;
    const BlockSource& source;
    WalkPlan plan;
    BlockStore store;
    BandReach reach;
    Band band;
    std::vector<Row> rows;
    std::vector<std::pair<int, int>> spans;  // of the window's lines
    std::vector<std::uint8_t> window;
    std::vector<std::uint8_t> zeros;  // a pixel
    std::uint32_t stamp = 0;
};

SourceWalk::SourceWalk(const SourceMapping& map, const PositionGrid& grid, const BlockSource& source,
                       const WalkPlan& plan)
    : m_impl(std::make_unique<Impl>(map, grid, source, plan)) {}

SourceWalk::~SourceWalk() = default;

int SourceWalk::BandRows() const { return m_impl->plan.bandRows; }
std::size_t SourceWalk::Reads() const { return m_impl->store.Reads(); }
std::uint64_t SourceWalk::MostHeld() const { return m_impl->store.Most(); }

bool SourceWalk::Copy(int r0, int n, const std::vector<ColumnRuns>& runs, const std::vector<std::uint8_t*>& out,
                      const PixelCopy& copy) {
    const std::size_t w = std::size_t(copy.sampleBytes), step = copy.out.colStride * w;
    const int bands = m_impl->source.bands;
    bool whole = copy.out.bandStride == 1 && copy.out.colStride == std::size_t(bands) &&
                 copy.bands.size() == std::size_t(bands);
    std::vector<std::pair<std::size_t, std::size_t>> offsets;
    for (std::size_t i = 0; i < copy.bands.size(); ++i) {
        const auto [o, s] = copy.bands[i];
        offsets.emplace_back(copy.out.At(o, 0) * w, std::size_t(s) * w);
        whole = whole && o == int(i) && s == int(i);
    }
    Impl& m = *m_impl;
    const auto run = [&](const auto& put) {
        return m.CopyRuns(r0, n, runs, out.data(), step, copy.firstCol, put, copy.blank);
    };
    if (whole && m.SideBySide()) return m.CopySideBySide(r0, n, runs, out.data(), copy.firstCol, copy.blank);
    if (whole) {
        switch (const std::size_t bytes = std::size_t(bands) * w) {
        case 1: return run(WholePixel<1>{});
        case 2: return run(WholePixel<2>{});
        case 3: return run(WholePixel<3>{});
        case 4: return run(WholePixel<4>{});
        case 6: return run(WholePixel<6>{});
        case 8: return run(WholePixel<8>{});
        case 16: return run(WholePixel<16>{});
        default:
            if (bytes < 8) return run(TwoPieces<4>{bytes - 4});
            if (bytes < 16) return run(TwoPieces<8>{bytes - 8});
            if (bytes < 32) return run(TwoPieces<16>{bytes - 16});
            return run(AnyPixel{bytes});
        }
    }
    switch (w) {
    case 1: return run(BySample<1>{&offsets});
    case 2: return run(BySample<2>{&offsets});
    default: return run(BySample<4>{&offsets});
    }
}

bool SourceWalk::Visit(int r0, int n, const Wanted& wanted, const Visitor& visit) {
    Impl& m = *m_impl;
    return m.Run<true>(r0, n, nullptr, [&](int k, int a, int b, const PixelBox& box, const int* lineOf,
                                           const int* pixelOf) {
        for (int c = a; c < b; ++c) {
            const int line = lineOf[c - a];
            if (line < 0 || !wanted(k, c)) {
                visit(k, c, nullptr);
                continue;
            }
            const std::uint8_t* pixel = m.Pixel(box, line, pixelOf[c - a]);
            if (!pixel) return false;
            visit(k, c, pixel);
        }
        return true;
    });
}

}  // namespace tessmark
