#include "PlaneStreams.h"

#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include <tiffio.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace chromix {

namespace {

constexpr unsigned kMostReaders = 4;
constexpr std::uint32_t kNone = UINT32_MAX;

}  // namespace

// Run n of rows goes to reader n % readers and waits in place n % places of the ring.
struct CPlaneStreams::Plane {
    struct Reader {
        raster::TiffPtr tif;
        std::unique_ptr<raster::CTiffPlaneRows> rows;
        std::thread thread;
    };

    Plane(const std::string& path, int plane, std::uint32_t rows, std::size_t rowBytes)
        : path(path), plane(plane), rows(rows), rowBytes(rowBytes) {}
    ~Plane();

    void Open(const RowSharing& sharing);
    // "" when the reader can read this plane; else why not.
    std::string OpenReader(Reader& reader) const;
    // Rows of a run and readers, from the first reader's layout.
    unsigned Shape(const RowSharing& sharing);
    void Start();
    void Run(std::size_t r);
    // False when the reading is to stop before this run.
    bool WaitForRoom(std::uint32_t run);
    bool ReadRun(Reader& reader, std::uint32_t run);
    void Fail(std::uint32_t row, std::string why);
    bool Ready(std::uint32_t row) const;
    std::uint8_t* At(std::uint32_t row) const {
        const std::size_t place = row / runRows % places;
        return ring.get() + (place * runRows + row % runRows) * rowBytes;
    }

    const std::string path;
    const int plane;
    const std::uint32_t rows;
    const std::size_t rowBytes;
    std::uint32_t runRows = 1;
    std::uint32_t places = 2;
    std::vector<Reader> readers;
    std::unique_ptr<std::uint8_t[]> ring;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> holds;   // per place: the run in it
    std::vector<std::uint32_t> filled;  // per place: its rows read
    std::uint32_t released = 0;         // rows the caller has used
    std::uint32_t failedAt = kNone;     // the first row that cannot be read
    std::string failure;
    bool stop = false;
    unsigned readersWaiting = 0;
    bool callerWaits = false;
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
    const raster::TiffLayout& layout = reader.rows->Layout();
    if (layout.rows != rows || reader.rows->RowBytes() != rowBytes || plane >= layout.Planes())
        return "it is no longer the file that was opened";
    return {};
}

unsigned CPlaneStreams::Plane::Shape(const RowSharing& sharing) {
    const raster::TiffLayout& layout = readers.front().rows->Layout();
    std::uint32_t stripRows = 1;
    if (!layout.tiled) TIFFGetFieldDefaulted(readers.front().tif.get(), TIFFTAG_ROWSPERSTRIP, &stripRows);
    stripRows = std::clamp<std::uint32_t>(stripRows, 1, std::max<std::uint32_t>(rows, 1));
    const std::uint64_t stripBytes = std::uint64_t(stripRows) * rowBytes;
    // Tiles stay with one reader: another would hold a row of tiles of its own.
    const bool shared = !layout.tiled && stripBytes <= sharing.runBytes &&
                        std::uint64_t(rows) * rowBytes >= sharing.sharedPlaneBytes;
    const std::uint64_t rowsInRun =
        shared ? stripRows * std::max<std::uint64_t>(sharing.runBytes / stripBytes, 1)
               : std::max<std::uint64_t>(sharing.runBytes / std::max<std::size_t>(rowBytes, 1), 1);
    runRows = std::uint32_t(std::clamp<std::uint64_t>(rowsInRun, 1, std::max<std::uint32_t>(rows, 1)));
    return shared ? sharing.readers : 1;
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
    places = std::uint32_t(2 * readers.size());
    ring.reset(new std::uint8_t[std::size_t(places) * runRows * rowBytes]);
    holds.assign(places, kNone);
    filled.assign(places, 0);
} catch (...) {
    Fail(0, raster::CaughtFailureDetail());
}

void CPlaneStreams::Plane::Start() {
    if (failedAt != kNone) return;
    for (std::size_t r = 0; r < readers.size(); ++r) {
        try {
            readers[r].thread = std::thread(&Plane::Run, this, r);
        } catch (...) {
            // The runs of this reader are never read: the plane fails at its first.
            return Fail(std::uint32_t(std::min<std::uint64_t>(std::uint64_t(r) * runRows, rows)),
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
    Reader& reader = readers[r];
    for (std::uint64_t run = r; run < runs; run += readers.size())
        if (!WaitForRoom(std::uint32_t(run)) || !ReadRun(reader, std::uint32_t(run))) return;
    // What the reader holds goes here, not when the caller ends the reading.
    reader.rows.reset();
    reader.tif.reset();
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
    holds[run % places] = run;
    filled[run % places] = 0;
    return true;
}

bool CPlaneStreams::Plane::ReadRun(Reader& reader, std::uint32_t run) {
    const std::uint32_t first = run * runRows, end = std::min<std::uint64_t>(std::uint64_t(first) + runRows, rows);
    for (std::uint32_t row = first; row < end; ++row) {
        const unsigned errors = raster::TiffErrorCount();
        std::string why;
        bool read = false;
        try {
            read = reader.rows->Read(plane, row, At(row));
            if (!read) why = raster::TiffFailureReason(path, errors);
        } catch (...) {
            why = raster::CaughtFailureDetail();
        }
        if (!read) {
            Fail(row, std::move(why));
            return false;
        }
        std::lock_guard lock(mutex);
        ++filled[run % places];
        if (callerWaits) changed.notify_all();
    }
    return true;
}

bool CPlaneStreams::Plane::Ready(std::uint32_t row) const {
    const std::uint32_t run = row / runRows, place = run % places;
    return row < failedAt && holds[place] == run && filled[place] > row % runRows;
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
    std::unique_lock lock(p.mutex);
    if (row >= p.rows || row < p.released) return nullptr;
    const auto done = [&] { return row >= p.failedAt || p.Ready(row); };
    if (!done()) {
        p.callerWaits = true;
        p.changed.wait(lock, done);
        p.callerWaits = false;
    }
    return p.Ready(row) ? p.At(row) : nullptr;
}

// A reader waiting for room goes on once a whole run is used, not for every row.
void CPlaneStreams::Release(std::uint32_t row) {
    for (auto& p : m_planes) {
        std::lock_guard lock(p->mutex);
        p->released = std::max(p->released, row + 1);
        if (p->readersWaiting > 0 && (p->released % p->runRows == 0 || p->released == p->rows))
            p->changed.notify_all();
    }
}

std::string CPlaneStreams::Failure(std::size_t i) const {
    Plane& p = *m_planes.at(i);
    std::lock_guard lock(p.mutex);
    return p.failure;
}

}  // namespace chromix
