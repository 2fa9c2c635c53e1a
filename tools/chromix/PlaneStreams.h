#pragma once
// The rows of a few planes of GeoTIFF files, top to bottom, read ahead of the caller
// by threads of their own, each through a handle of its own: the planes an expression
// names decode side by side and beside the arithmetic on the rows before, and no other
// plane of the files is read. A large plane is shared by a few threads, so that its
// blocks decode side by side too: small strips by runs of whole strips, compressed
// tiles by columns, each thread the tiles of its columns of a row of tiles.
//
//   CPlaneStreams streams;
//   streams.Add(path, plane, rows, rowBytes) ...;  streams.Start();
//   per row r: streams.Row(i, r) for each plane i (null: Failure(i) says why); streams.Release(r);
//
// A plane whose row cannot be read stops at it: the rows before it are served, that
// row and the ones after are not. A plane's rows wait in a ring of a few megabytes (a
// few rows where one row is larger); a reader of strips holds what the raster core's
// reader holds for one plane read front to back, the readers of a plane's tiles
// together one row of its tiles. The threads end with the object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace chromix {

// How a plane's rows are shared out among readers; tests make the sizes small.
struct RowSharing {
    // Rows go to a reader in runs of about this many bytes, whole strips each.
    std::size_t runBytes = std::size_t(1) << 20;
    // A plane this large is read by more than one thread: below it, opening the file
    // again costs more than its blocks take to decode.
    std::uint64_t sharedPlaneBytes = std::uint64_t(32) << 20;
    // Readers of such a plane; 0: the machine's cores shared among the planes, 4 at most.
    unsigned readers = 0;
};

class CPlaneStreams {
public:
    explicit CPlaneStreams(RowSharing sharing = RowSharing());
    ~CPlaneStreams();
    CPlaneStreams(const CPlaneStreams&) = delete;
    CPlaneStreams& operator=(const CPlaneStreams&) = delete;

    // Plane `plane` of the file at `path`, which was opened with `rows` rows of
    // `rowBytes` bytes a plane. A file that cannot be opened again, or is no longer
    // the one it was, fails at its first row.
    void Add(const std::string& path, int plane, std::uint32_t rows, std::size_t rowBytes);
    // Opens the planes' handles and starts reading them.
    void Start();
    std::size_t Count() const { return m_planes.size(); }
    // Threads reading plane i.
    std::size_t Readers(std::size_t i) const;

    // Row `row` of plane i (rowBytes of it), waiting until it is read; valid until
    // Release(row). Rows are asked in order, none after Release of it. Null when the
    // row cannot be read.
    const std::uint8_t* Row(std::size_t i, std::uint32_t row);
    // Row `row` of every plane is used: its place in the rings takes a later row.
    void Release(std::uint32_t row);
    // Why the row that Row refused cannot be read, as the libraries said it ("" when
    // they said nothing).
    std::string Failure(std::size_t i) const;

private:
    struct Plane;
    RowSharing m_sharing;
    std::vector<std::unique_ptr<Plane>> m_planes;
};

}  // namespace chromix
