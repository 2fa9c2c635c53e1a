/*
 * Locates the files of a disc or level 1-B folder and reads them as size-checked records.
 * FindDiscFiles records which names are present. ReadLeaderFile, ReadDescriptor and
 * ReadSmallTextFile read whole headers and report short or unreadable files as a message in their
 * result. BilImagery and Level1bFile serve ScanLines: Open checks the file size against the
 * declared line count and sizes the buffers once. Each Read then seeks to a line's records and
 * parses its anchors and counts into those buffers. The counts pointer it hands out stays valid
 * until the next Read or Open.
 */
#include "WeatherFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace thermascan {

namespace {

std::uint64_t SizeOf(std::FILE* fp) {
    struct stat st {};
    // A failed stat or negative size yields 0, which Holds treats as too small and
    // ReadSmallTextFile returns as an empty text.
    if (fstat(fileno(fp), &st) != 0 || st.st_size < 0) return 0;
    return std::uint64_t(st.st_size);
}

// count records of `bytes` each after `start` fit in `size`, without overflow.
bool Holds(std::uint64_t size, std::uint64_t start, std::uint64_t count, std::uint64_t bytes) {
    if (size < start) return false;
    // Records of zero bytes fit any count.
    if (bytes == 0) return true;
    // Dividing the room instead of multiplying count by bytes cannot overflow; for example, size
    // 10000, start 2000 and 1000-byte records hold at most 8.
    return count <= (size - start) / bytes;
}

bool ReadAt(std::FILE* fp, std::uint64_t offset, char* into, std::size_t bytes) {
    // Offsets that off_t cannot hold are refused before the cast.
    if (offset > std::uint64_t(std::numeric_limits<off_t>::max())) return false;
    if (fseeko(fp, off_t(offset), SEEK_SET) != 0) return false;
    // A short read counts as failure.
    return std::fread(into, 1, bytes, fp) == bytes;
}

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DiscFiles FindDiscFiles(const std::string& folder) {
    DiscFiles f;
    f.folder = folder;
    f.imagery = products::FindFileNoCase(folder, "IMAGERY.AVH");
    for (int b = 0; b < kChannels; ++b)
        f.bandFiles[b] = products::FindFileNoCase(folder, "IMAGERY" + std::to_string(b + 1) + ".AVH");
    f.leader = products::FindFileNoCase(folder, "LEADER.AVH");
    f.level1b = products::FindFileNoCase(folder, "level1b.avh");
    return f;
}

LeaderContents ReadLeaderFile(const std::string& path) {
    LeaderContents r;
    // Both records come in one read, because the scene is in the second.
    const auto records = products::ReadFileBytes(path, 0, 2 * kLeaderRecordBytes);
    if (!records) {
        r.error = "The leader file " + path + " cannot be read";
        return r;
    }
    if (records->size() < 2 * kLeaderRecordBytes) {
        r.error = "The leader file " + path + " is too short: it holds no second record";
        return r;
    }
    r.scene = ParseLeaderScene(std::span<const char>(*records).subspan(kLeaderRecordBytes));
    const auto offset = CalibrationOffset(r.scene);
    if (!offset) {
        r.error = "The leader file " + path + " gives negative record counts";
        return r;
    }
    // A negative declared count reads no records, and at most kChannels are read.
    const int count = std::clamp(r.scene.calibrationRecords, 0, kChannels);
    for (int i = 0; i < count; ++i) {
        // Record i lies i whole leader records past the offset, but only its first
        // kCalibrationBytes are read.
        const auto bytes = products::ReadFileBytes(path, *offset + std::uint64_t(i) * kLeaderRecordBytes,
                                                   kCalibrationBytes);
        // A failed read and a failed parse give the same message, and records read before it stay
        // in r.calibration.
        const auto record = bytes ? ParseCalibrationRecord(*bytes) : std::nullopt;
        if (!record) {
            r.error = "The leader file " + path + " is too short for its " + std::to_string(count) +
                      " calibration records";
            return r;
        }
        r.calibration.push_back(*record);
    }
    return r;
}

DescriptorContents ReadDescriptor(const std::string& path) {
    DescriptorContents r;
    const auto bytes = products::ReadFileBytes(path, 0, kDescriptorBytes);
    if (!bytes)
        r.error = "The imagery file " + path + " cannot be read";
    else if (bytes->size() < kDescriptorBytes)
        r.error = "The imagery file " + path + " is too short for its descriptor";
    else
        r.descriptor = ParseImageryDescriptor(*bytes);
    return r;
}

std::optional<std::string> ReadSmallTextFile(const std::string& path, std::size_t limit) {
    products::FilePtr fp = products::OpenForReading(path);
    if (!fp) return std::nullopt;
    const std::uint64_t size = SizeOf(fp.get());
    // Files over the limit are refused, not truncated.
    if (size > limit) return std::nullopt;
    std::string text(std::size_t(size), '\0');
    if (std::fread(text.data(), 1, text.size(), fp.get()) != text.size()) return std::nullopt;
    return text;
}

bool BilImagery::Open(const std::string& path, const ImageryDescriptor& d) {
    m_path = path;
    if (d.lines <= 0 || d.pixels <= 0) {
        m_error = "The imagery file " + path + " holds no image (" + std::to_string(d.lines) + " lines of " +
                  std::to_string(d.pixels) + " pixels)";
        return false;
    }
    // A record must reach kBilCountOffset plus 2 bytes per pixel; a negative length is refused
    // before the unsigned cast.
    if (d.recordLength < 0 || std::uint64_t(d.recordLength) < kBilCountOffset + 2 * std::uint64_t(d.pixels)) {
        m_error = "The imagery file " + path + " has records of " + std::to_string(d.recordLength) +
                  " bytes, too short for " + std::to_string(d.pixels) + " pixels";
        return false;
    }
    m_file = products::OpenForReading(path);
    if (!m_file) {
        m_error = "The imagery file " + path + " cannot be read";
        return false;
    }
    m_recordBytes = std::size_t(d.recordLength);
    // The file must hold lines times kChannels records after the descriptor.
    if (!Holds(SizeOf(m_file.get()), kDescriptorBytes, std::uint64_t(d.lines) * kChannels, m_recordBytes)) {
        m_error = "The imagery file " + path + " is too short for " + std::to_string(d.lines) + " lines of " +
                  std::to_string(d.pixels) + " pixels";
        // With the file closed, any later Read fails instead of reading an unchecked file.
        m_file.reset();
        return false;
    }
    m_pixels = std::size_t(d.pixels);
    m_lines = std::size_t(d.lines);
    // One line's kChannels band records are read together into m_records.
    m_records.resize(kChannels * m_recordBytes);
    m_band.resize(m_pixels);
    m_counts.resize(m_pixels * kChannels);
    return true;
}

bool BilImagery::Read(std::size_t y, Anchors& anchors, const std::uint16_t*& counts) {
    const std::uint64_t offset = kDescriptorBytes + std::uint64_t(y) * kChannels * m_recordBytes;
    if (!m_file || y >= m_lines || !ReadAt(m_file.get(), offset, m_records.data(), m_records.size())) {
        m_error = "Error reading line " + std::to_string(y + 1) + " of " + NameOf(m_path);
        return false;
    }
    const std::span<const char> all(m_records);
    // The anchors come from the first band record only.
    ParseBilAnchors(all.first(m_recordBytes), anchors);
    for (int b = 0; b < kChannels; ++b) {
        ParseBilCounts(all.subspan(b * m_recordBytes, m_recordBytes), m_pixels, m_band.data());
        // The band-by-band counts are interleaved pixel by pixel, matching Stride() = kChannels.
        for (std::size_t p = 0; p < m_pixels; ++p) m_counts[p * kChannels + b] = m_band[p];
    }
    counts = m_counts.data();
    return true;
}

bool Level1bFile::Open(const std::string& path) {
    m_path = path;
    m_file = products::OpenForReading(path);
    if (!m_file) {
        m_error = "The level 1-B file " + path + " cannot be read";
        return false;
    }
    // The first record after the text header is the header record.
    std::vector<char> head(kL1bHeaderBytes + kL1bRecordBytes);
    if (!ReadAt(m_file.get(), 0, head.data(), head.size())) {
        m_error = "The level 1-B file " + path + " is too short for its headers";
        m_file.reset();
        return false;
    }
    const std::span<const char> bytes(head);
    m_header = ParseLevel1bHeader(bytes.first(kL1bHeaderBytes));
    m_record = ParseLevel1bHeaderRecord(bytes.subspan(kL1bHeaderBytes));
    // A file with no scan lines is refused.
    if (m_record.lines == 0) {
        m_error = "The level 1-B file " + path + " holds no scan lines";
        m_file.reset();
        return false;
    }
    if (!Holds(SizeOf(m_file.get()), head.size(), m_record.lines, kL1bRecordBytes)) {
        m_error = "The level 1-B file " + path + " is too short for its " + std::to_string(m_record.lines) +
                  " scan lines";
        m_file.reset();
        return false;
    }
    m_line.resize(kL1bRecordBytes);
    // The buffer always holds kScanPixels pixels, whatever the header says.
    m_counts.resize(std::size_t(kChannels) * kScanPixels);
    return true;
}

bool Level1bFile::Read(std::size_t y, Anchors& anchors, const std::uint16_t*& counts) {
    // Record 0 after the text header is the header record, so scan line y is record y + 1.
    const std::uint64_t offset = kL1bHeaderBytes + (std::uint64_t(y) + 1) * kL1bRecordBytes;
    if (!m_file || y >= m_record.lines || !ReadAt(m_file.get(), offset, m_line.data(), m_line.size())) {
        m_error = "Error reading scan line " + std::to_string(y + 1) + " of " + NameOf(m_path);
        return false;
    }
    ParseLevel1bAnchors(m_line, anchors);
    UnpackLevel1bCounts(m_line, m_counts.data());
    counts = m_counts.data();
    return true;
}

}  // namespace thermascan
