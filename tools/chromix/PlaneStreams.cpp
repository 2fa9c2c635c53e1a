#include "PlaneStreams.h"

#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"

#include <tiffio.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace chromix {

namespace {

constexpr unsigned kMostReaders = 4;
// Every handle holds the file's tables of strips or tiles, 16 bytes a block: a file of
// more blocks than this (4 MB of tables) is not opened again for more readers.
constexpr std::uint64_t kMostBlocksShared = std::uint64_t(1) << 18;
constexpr std::uint32_t kNone = UINT32_MAX;
// Readers tell the rows they read by this many at a time, or at a run's last: rows of a
// few bytes are read faster than a lock is taken.
constexpr std::uint32_t kToldRows = 64;

}  // namespace

// The rows wait in a ring of `places` runs of `runRows` rows; run n takes place
// n % places. Rows of strips are shared out by runs: run n is reader n % readers'.
// Compressed tiles are shared out by columns: every reader reads every run, each its
// own tiles across, so that the tiles of a row of tiles decode side by side.
struct CPlaneStreams::Plane {
    struct Reader {
        raster::TiffPtr tif;
        std::unique_ptr<raster::CTiffPlaneRows> rows;
        // Sharing by columns: the reader's columns, and the tiles it keeps, those of
        // one row of tiles at a time.
        std::uint32_t x = 0, width = 0;
        std::unique_ptr<raster::CTiffSegmentReader> tiles;
        std::uint32_t tileRow = kNone;
        std::thread thread;
    };

    Plane(const std::string& path, int plane, std::uint32_t rows, std::size_t rowBytes)
        : path(path), plane(plane), rows(rows), rowBytes(rowBytes) {}
    ~Plane();

    void Open(const RowSharing& sharing);
    // "" when the reader can read this plane; else why not.
    std::string OpenReader(Reader& reader) const;
    // The runs and how many readers share them, from the first reader's layout.
    unsigned Shape(const RowSharing& sharing);
    void ShareColumns();
    void Start();
    void Run(std::size_t r);
    // False when the reading is to stop before this run.
    bool WaitForRoom(std::uint32_t run);
    bool ReadRun(std::size_t r, std::uint32_t run);
    bool ReadRow(Reader& reader, std::uint32_t row);
    void Fail(std::uint32_t row, std::string why);
    bool Covers(std::size_t r, std::uint32_t run) const { return byColumns || run % readers.size() == r; }
    bool Ready(std::uint32_t row) const;
    // Rows from `row` on, in its run, that every reader of it has read.
    std::uint32_t ReadyEnd(std::uint32_t row) const;
    std::uint8_t* At(std::uint32_t row) const {
        const std::size_t place = row / runRows % places;
        return ring.get() + (place * runRows + row % runRows) * rowBytes;
    }

    const std::string path;
    const int plane;
    const std::uint32_t rows;
    const std::size_t rowBytes;
    raster::TiffLayout layout;
    bool byColumns = false;
    std::uint32_t runRows = 1;
    std::uint32_t places = 2;
    std::vector<Reader> readers;
    std::unique_ptr<std::uint8_t[]> ring;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> holds;  // per place: the run in it
    std::vector<std::uint32_t> done;   // per place and reader: rows of the run read
    std::uint32_t released = 0;        // rows the caller has used
    std::uint32_t failedAt = kNone;    // the first row that cannot be read
    std::string failure;
    bool stop = false;
    unsigned readersWaiting = 0;
    bool callerWaits = false;

    // The caller's own, without the lock: rows up to here are known read, and rows
    // up to `used` are used. Rows not yet told used keep their places.
    std::uint32_t known = 0;
    std::uint32_t used = 0;
};

CPlaneStreams::Plane::~Plane() {
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (Reader& reader : readers)
        if (reader.thread.joinable()) reader.thread.join();
}

std::string CPlaneStreams::Plane::OpenReader(Reader& reader) const {
    const unsigned errors = raster::TiffErrorCount();
    reader.tif = raster::OpenTiff(path, "r");
    if (!reader.tif) {
        const std::string said = raster::TiffFailureReason(path, errors);
        return said.empty() ? "it can no longer be opened" : said;
    }
    // Without the path: this handle reads one plane front to back, the others never.
    reader.rows = std::make_unique<raster::CTiffPlaneRows>(reader.tif.get());
    if (!reader.rows->Usable()) return reader.rows->Problem();
    const raster::TiffLayout& opened = reader.rows->Layout();
    if (opened.rows != rows || reader.rows->RowBytes() != rowBytes || plane >= opened.Planes())
        return "it is no longer the file that was opened";
    return {};
}

unsigned CPlaneStreams::Plane::Shape(const RowSharing& sharing) {
    TIFF* tif = readers.front().tif.get();
    layout = readers.front().rows->Layout();
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    std::uint32_t stripRows = 1;
    if (!layout.tiled) TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
    stripRows = std::clamp<std::uint32_t>(stripRows, 1, std::max<std::uint32_t>(rows, 1));
    const std::uint64_t stripBytes = std::uint64_t(stripRows) * rowBytes;
    const std::uint32_t across = layout.tiled ? (layout.cols + layout.tileWidth - 1) / layout.tileWidth : 1;
    const std::uint64_t blocks = layout.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const bool large = std::uint64_t(rows) * rowBytes >= sharing.sharedPlaneBytes && blocks <= kMostBlocksShared;
    // Uncompressed tiles are read a row's slices at a time: nothing to decode.
    byColumns = large && layout.tiled && compression != COMPRESSION_NONE && across > 1;
    const bool byRuns = large && !layout.tiled && stripBytes <= sharing.runBytes;
    const std::uint64_t rowsInRun = byRuns ? stripRows * std::max<std::uint64_t>(sharing.runBytes / stripBytes, 1)
                                           : std::max<std::uint64_t>(sharing.runBytes / rowBytes, 1);
    runRows = std::uint32_t(std::clamp<std::uint64_t>(rowsInRun, 1, std::max<std::uint32_t>(rows, 1)));
    if (byColumns) return std::min(sharing.readers, across);
    return byRuns ? sharing.readers : 1;
}

// Reader r takes tiles [r n / readers, (r + 1) n / readers) of the n across.
void CPlaneStreams::Plane::ShareColumns() {
    const std::uint64_t across = (layout.cols + layout.tileWidth - 1) / layout.tileWidth;
    for (std::size_t r = 0; r < readers.size(); ++r) {
        const std::uint64_t first = across * r / readers.size(), end = across * (r + 1) / readers.size();
        readers[r].x = std::uint32_t(first * layout.tileWidth);
        readers[r].width = std::uint32_t(std::min<std::uint64_t>(end * layout.tileWidth, layout.cols)) - readers[r].x;
        readers[r].rows.reset();
    }
}

void CPlaneStreams::Plane::Open(const RowSharing& sharing) try {
    readers.emplace_back();
    if (std::string why = OpenReader(readers.front()); !why.empty()) return Fail(0, std::move(why));
    const unsigned wanted = Shape(sharing);
    // Fewer readers than wanted read the same rows, only slower.
    while (readers.size() < wanted) {
        Reader reader;
        if (!OpenReader(reader).empty()) break;
        readers.push_back(std::move(reader));
    }
    byColumns = byColumns && readers.size() > 1;
    if (byColumns) ShareColumns();
    places = std::uint32_t(byColumns ? 2 : 2 * readers.size());
    ring.reset(new std::uint8_t[std::size_t(places) * runRows * rowBytes]);
    holds.assign(places, kNone);
    done.assign(std::size_t(places) * readers.size(), 0);
} catch (...) {
    Fail(0, raster::CaughtFailureDetail());
}

void CPlaneStreams::Plane::Start() {
    if (failedAt != kNone) return;
    for (std::size_t r = 0; r < readers.size(); ++r) {
        try {
            readers[r].thread = std::thread(&Plane::Run, this, r);
        } catch (...) {
            // The rows of this reader are never read: the plane fails at its first.
            const std::uint64_t first = byColumns ? 0 : std::uint64_t(r) * runRows;
            return Fail(std::uint32_t(std::min<std::uint64_t>(first, rows)),
                        "no thread can be started to read it: " + raster::CaughtFailureDetail());
        }
    }
}

void CPlaneStreams::Plane::Fail(std::uint32_t row, std::string why) {
    std::lock_guard lock(mutex);
    if (row < failedAt) {
        failedAt = row;
        failure = std::move(why);
    }
    changed.notify_all();
}

void CPlaneStreams::Plane::Run(std::size_t r) {
    const std::uint32_t runs = rows / runRows + (rows % runRows != 0);
    const std::size_t step = byColumns ? 1 : readers.size();
    for (std::uint64_t run = byColumns ? 0 : r; run < runs; run += step)
        if (!WaitForRoom(std::uint32_t(run)) || !ReadRun(r, std::uint32_t(run))) return;
    // What the reader holds goes here, not when the caller ends the reading.
    readers[r].tiles.reset();
    readers[r].rows.reset();
    readers[r].tif.reset();
}

// A run takes the place of the run `places` before it once the caller has used it.
bool CPlaneStreams::Plane::WaitForRoom(std::uint32_t run) {
    std::unique_lock lock(mutex);
    const auto room = [&] { return stop || run < released / runRows + places; };
    if (!room()) {
        ++readersWaiting;
        changed.wait(lock, room);
        --readersWaiting;
    }
    // Rows past one that cannot be read are never served.
    if (stop || std::uint64_t(run) * runRows >= failedAt) return false;
    const std::size_t place = run % places;
    if (holds[place] != run) {
        holds[place] = run;
        std::fill_n(done.begin() + std::ptrdiff_t(place * readers.size()), readers.size(), 0);
    }
    return true;
}

bool CPlaneStreams::Plane::ReadRow(Reader& reader, std::uint32_t row) {
    if (!byColumns) return reader.rows->Read(plane, row, At(row));
    // The tiles of the row of tiles before are let go.
    if (row / layout.tileLength != reader.tileRow) {
        reader.tiles.reset();
        reader.tiles = std::make_unique<raster::CTiffSegmentReader>(reader.tif.get(), layout);
        reader.tileRow = row / layout.tileLength;
    }
    const std::size_t pixelBytes = rowBytes / layout.cols;
    return reader.tiles->Read(row, reader.x, reader.width, plane, At(row) + std::size_t(reader.x) * pixelBytes);
}

bool CPlaneStreams::Plane::ReadRun(std::size_t r, std::uint32_t run) {
    const std::uint32_t first = run * runRows, end = std::min<std::uint64_t>(std::uint64_t(first) + runRows, rows);
    for (std::uint32_t row = first; row < end; ++row) {
        const unsigned errors = raster::TiffErrorCount();
        std::string why;
        bool read = false;
        try {
            read = ReadRow(readers[r], row);
            if (!read) why = raster::TiffFailureReason(path, errors);
            if (!read && why.empty() && byColumns) why = readers[r].tiles->Problem();
        } catch (...) {
            why = raster::CaughtFailureDetail();
        }
        if (read && (row + 1 - first) % kToldRows != 0 && row + 1 != end) continue;
        // The rows before one that cannot be read are told read with it.
        std::lock_guard lock(mutex);
        done[run % places * readers.size() + r] = row + read - first;
        if (!read && row < failedAt) {
            failedAt = row;
            failure = std::move(why);
        }
        if (callerWaits || !read) changed.notify_all();
        if (!read) return false;
    }
    return true;
}

bool CPlaneStreams::Plane::Ready(std::uint32_t row) const { return ReadyEnd(row) > row; }

std::uint32_t CPlaneStreams::Plane::ReadyEnd(std::uint32_t row) const {
    const std::uint32_t run = row / runRows, place = run % places;
    if (row >= failedAt || holds[place] != run) return row;
    std::uint32_t read = runRows;
    for (std::size_t r = 0; r < readers.size(); ++r)
        if (Covers(r, run)) read = std::min(read, done[place * readers.size() + r]);
    return std::min(run * runRows + read, failedAt);
}

CPlaneStreams::CPlaneStreams(RowSharing sharing) : m_sharing(sharing) {}

CPlaneStreams::~CPlaneStreams() = default;

void CPlaneStreams::Add(const std::string& path, int plane, std::uint32_t rows, std::size_t rowBytes) {
    m_planes.push_back(std::make_unique<Plane>(path, plane, rows, rowBytes));
}

void CPlaneStreams::Start() {
    RowSharing sharing = m_sharing;
    if (sharing.readers == 0) {
        const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
        sharing.readers = std::clamp<unsigned>(cores / unsigned(std::max<std::size_t>(m_planes.size(), 1)), 1,
                                               kMostReaders);
    }
    for (auto& plane : m_planes) {
        if (!plane->readers.empty()) continue;
        plane->Open(sharing);
        plane->Start();
    }
}

std::size_t CPlaneStreams::Readers(std::size_t i) const { return m_planes.at(i)->readers.size(); }

const std::uint8_t* CPlaneStreams::Row(std::size_t i, std::uint32_t row) {
    Plane& p = *m_planes.at(i);
    if (row >= p.rows || row < p.used) return nullptr;
    if (row < p.known) return p.At(row);
    std::unique_lock lock(p.mutex);
    const auto ready = [&] { return row >= p.failedAt || p.Ready(row); };
    if (!ready()) {
        p.callerWaits = true;
        p.changed.wait(lock, ready);
        p.callerWaits = false;
    }
    p.known = p.ReadyEnd(row);
    return row < p.known ? p.At(row) : nullptr;
}

// Readers wait for room a run at a time: the rows used are told them at the end of a
// run, when its place is free.
void CPlaneStreams::Release(std::uint32_t row) {
    for (auto& p : m_planes) {
        p->used = std::max(p->used, row + 1);
        if (p->used % p->runRows != 0 && p->used != p->rows) continue;
        std::lock_guard lock(p->mutex);
        p->released = std::max(p->released, p->used);
        if (p->readersWaiting > 0) p->changed.notify_all();
    }
}

std::string CPlaneStreams::Failure(std::size_t i) const {
    Plane& p = *m_planes.at(i);
    std::lock_guard lock(p.mutex);
    return p.failure;
}

}  // namespace chromix
