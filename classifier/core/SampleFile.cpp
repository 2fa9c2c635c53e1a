/*
 * Keeps one sample file open for reading and writing. The file is a header followed by training
 * areas, each made of a class record, its pixel samples and an end marker. Field edits of a class
 * (colour, name, threshold, value) walk the areas and overwrite the matching records in place
 * through EditAreas, then flush. Deleting a sample or a class copies every kept area into a
 * CSafeOutput, commits it over the path or a newly chosen one, and reopens the result. Failures
 * are shown as message boxes, and most methods then return false.
 */
#include "SampleFile.h"

#include "classifier/core/PathRules.h"
#include "platform/core/Messages.h"
#include "raster/core/SafeReplace.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

using namespace classifier;

namespace {

constexpr const char* kFilter = "Sample files (*.SAM;*.sam)|*.sam; *.SAM||";
constexpr const char* kCannotOpen = "File can not be open";
constexpr const char* kWriteFailed = "Unable to Write to Disk";
constexpr const char* kSharingViolation = "Sharing Violation: Do you want to save as another file";

platform::FileDialogRequest SampleDialog() {
    platform::FileDialogRequest request;
    request.filter = kFilter;
    return request;
}

// A new sample file's name from the Save dialog, with its extension; an existing
// file of that name is replaced only when the user says so (asked here for the name
// with ".sam", not by the dialog for the name typed). Empty: nothing to write.
std::string ChooseNewSampleFile() {
    // The dialog is told not to ask about overwriting, because the question must name the path
    // after ".sam" is appended.
    platform::FileDialogRequest request = SampleDialog();
    request.callerConfirmsOverwrite = true;
    const auto chosen = platform::GetSaveFileName(request);
    if (!chosen || chosen->empty()) return {};
    const std::string path = ApplySampleExtension(*chosen);
    return raster::MayReplace(path, "Save As") ? path : std::string();
}

// A short write counts as failure.
bool WriteAll(std::FILE* file, const void* bytes, std::size_t n) { return std::fwrite(bytes, 1, n, file) == n; }

// Flushes what was written; on failure drops what is still buffered, so that no
// later flush writes it after all.
bool Flushed(std::FILE* file, bool written) {
    // __fpurge discards the buffered bytes and clearerr resets the error flag, so a failed write
    // is neither retried by a later flush nor blocks later calls.
    if (written && std::fflush(file) == 0) return true;
    __fpurge(file);
    std::clearerr(file);
    return false;
}

// Copies n bytes from one stream to the other; false when either side fails.
bool CopyBytes(std::FILE* from, std::FILE* to, std::uint64_t n) {
    // Chunks are at most 64 KiB. For n = 0 the buffer is empty and the loop is skipped.
    std::vector<std::uint8_t> chunk(std::size_t(std::min<std::uint64_t>(n, 1 << 16)));
    while (n > 0) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(n, chunk.size()));
        // A short read, as in a file cut short, fails the copy.
        if (std::fread(chunk.data(), 1, count, from) != count || !WriteAll(to, chunk.data(), count)) return false;
        n -= count;
    }
    return true;
}

// The header, then every area that drop does not take, each written whole.
bool CopyAreas(std::FILE* from, std::FILE* to, const std::function<bool(const SampleClassRecord&)>& drop) {
    SampleFileHeader header;
    if (!ReadHeader(from, header)) return false;
    // The header is re-encoded from what was read, not copied byte for byte.
    const auto head = EncodeHeader(header);
    if (!WriteAll(to, head.data(), head.size())) return false;
    bool ok = true;
    WalkSampleAreas(from, header.bands, [&](const SampleArea& area) {
        if (drop(area.record)) return true;
        const auto record = EncodeClassRecord(area.record);
        // The byte count is computed in 64 bits, so a large pixel count times the record size
        // cannot wrap.
        const std::uint64_t pixels = std::uint64_t(area.record.pixelCount) * SampleRecordSize(header.bands);
        ok = WriteAll(to, record.data(), record.size()) && CopyBytes(from, to, pixels) &&
             std::fputc(kAreaEnd, to) != EOF;
        return ok;
    });
    return ok;
}

// The path and why it could not be opened, read just after the failure.
std::string OpenFailure(const std::string& path) {
    // errno is saved before stat, which may change it.
    const int error = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return path + "\nit is not a regular file";
    // When errno holds nothing, ENOENT is reported.
    return path + "\n" + std::strerror(error ? error : ENOENT);
}

// The path and why a write to it failed, read just after the failure.
std::string WriteFailure(const std::string& path) {
    const int error = errno;
    return path + "\n" + std::strerror(error ? error : EIO);
}

}  // namespace

CSampleFile::~CSampleFile() { Close(); }

// Always returns false, so callers can return its result directly.
bool CSampleFile::Fail(const char* text, const char* caption, const std::string& detail) {
    platform::MessageBox(text, caption, platform::MB_OK, detail);
    return false;
}

bool CSampleFile::NewFile() {
    const std::string path = ChooseNewSampleFile();
    if (path.empty()) return false;
    // The previous file is closed even if the new one then fails to open.
    Close();
    struct stat st {};
    const bool other = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    // A path that exists but is not a regular file is refused without calling fopen. "wb+" empties
    // an existing file; MayReplace has already asked about that.
    m_file = other ? nullptr : std::fopen(path.c_str(), "wb+");
    if (!m_file) return Fail(kCannotOpen, "ERROR", OpenFailure(path));
    m_path = path;
    m_open = true;
    return true;
}

bool CSampleFile::OpenFile() {
    const auto chosen = platform::GetOpenFileName(SampleDialog());
    if (!chosen || chosen->empty()) return false;
    return OpenPath(*chosen);
}

bool CSampleFile::OpenPath(const std::string& path) {
    // The file open before is let go only for one that can be used.
    errno = 0;
    std::FILE* candidate = OpenRegularFile(path, "rb+");
    if (!candidate) return Fail(kCannotOpen, "ERROR", OpenFailure(path));
    // An empty result means the file passed the check. Otherwise the candidate is closed and the
    // current file stays open.
    const std::string problem = CheckSampleFile(candidate);
    if (!problem.empty()) {
        std::fclose(candidate);
        return Fail(problem.c_str(), "ERROR", path);
    }
    Close();
    m_file = candidate;
    m_path = path;
    m_open = true;
    return true;
}

bool CSampleFile::Reopen(const std::string& path) {
    m_file = OpenRegularFile(path, "rb+");
    m_open = m_file != nullptr;
    // On failure m_path is cleared, so the object then holds no path.
    m_path = m_open ? path : std::string();
    return m_open;
}

bool CSampleFile::Save() {
    if (!m_open) return false;
    // The path is copied first because Close clears m_path. Closing flushes the stream, and
    // reopening resumes editing.
    const std::string path = m_path;
    Close();
    return Reopen(path);
}

void CSampleFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_open = false;
    m_path.clear();
}

bool CSampleFile::WriteHeader(const SampleFileHeader& header) {
    if (!m_open) return false;
    const auto bytes = EncodeHeader(header);
    if (!Flushed(m_file, WriteAll(m_file, bytes.data(), bytes.size())))
        return Fail(kWriteFailed, "", WriteFailure(m_path));
    return true;
}

bool CSampleFile::AppendArea(SampleClassRecord record, const std::vector<SampleRecord>& samples,
                             std::uint16_t bands) {
    // The pixel count must fit the record's 32-bit field.
    if (!m_open || samples.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    record.marker = kAreaMarker;
    record.pixelCount = static_cast<std::uint32_t>(samples.size());
    const std::size_t sampleSize = std::size_t(SampleRecordSize(bands));
    // The area is built whole in memory: the record at the start, each sample at kClassRecordSize
    // plus its index times the sample size, and the end marker as the last byte.
    std::vector<std::uint8_t> bytes(std::size_t(AreaSize(record.pixelCount, bands)));
    const auto head = EncodeClassRecord(record);
    std::copy(head.begin(), head.end(), bytes.begin());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EncodeSample(samples[i], bands, bytes.data() + kClassRecordSize + i * sampleSize);
    bytes.back() = kAreaEnd;

    if (fseeko(m_file, 0, SEEK_END) != 0) return Fail(kWriteFailed, "", WriteFailure(m_path));
    const off_t oldSize = ftello(m_file);
    if (Flushed(m_file, WriteAll(m_file, bytes.data(), bytes.size()))) return true;
    // Cut back whatever part of the area reached the file.
    const std::string why = WriteFailure(m_path);
    // The file is truncated to its size before the append, so a failed write leaves no partial
    // area.
    if (::ftruncate(fileno(m_file), oldSize) == 0) fseeko(m_file, oldSize, SEEK_SET);
    return Fail(kWriteFailed, "", why);
}

bool CSampleFile::ReadHeader(SampleFileHeader& header) { return m_open && classifier::ReadHeader(m_file, header); }

bool CSampleFile::ReadClassRecord(SampleClassRecord& record) {
    if (!m_open) return false;
    // The name is filled with spaces first, so any part the read does not fill is spaces.
    std::memset(record.name, ' ', kClassNameSize);
    return classifier::ReadClassRecord(m_file, record);
}

bool CSampleFile::ReadSample(SampleRecord& sample, std::uint16_t bands) {
    return m_open && classifier::ReadSample(m_file, sample, bands);
}

int CSampleFile::ReadMarker() { return m_open ? std::fgetc(m_file) : EOF; }

bool CSampleFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t n) {
    // Writes are not flushed here; EditAreas flushes once after the walk.
    return fseeko(m_file, off_t(offset), SEEK_SET) == 0 && WriteAll(m_file, bytes, n);
}

bool CSampleFile::EditAreas(std::uint16_t value, const std::function<bool(const SampleArea&)>& edit) {
    if (!m_open) return false;
    bool ok = true;
    WalkSampleAreas(m_file, ReadBandCount(m_file), [&](const SampleArea& area) {
        // Only areas of the given value are edited. The walk stops at the first edit that fails.
        if (area.record.value == value) ok = edit(area);
        return ok;
    });
    if (!Flushed(m_file, ok)) return Fail(kWriteFailed, "", WriteFailure(m_path));
    return true;
}

bool CSampleFile::SetClassColor(std::uint16_t value, std::uint32_t colour) {
    std::uint8_t rgb[6];
    // The colour holds red in the low byte, then green, then blue. Each channel is stored as a
    // 16-bit value. For 0x00FF8000, red is 0x00, green 0x80 and blue 0xFF.
    PutU16(rgb, colour & 0xFF);
    PutU16(rgb + 2, (colour >> 8) & 0xFF);
    PutU16(rgb + 4, (colour >> 16) & 0xFF);
    return EditAreas(value, [&](const SampleArea& a) { return WriteAt(a.offset + kRedOffset, rgb, sizeof rgb); });
}

bool CSampleFile::SetClassName(std::uint16_t value, const std::string& name) {
    SampleClassRecord named;
    classifier::SetClassName(named, name);
    return EditAreas(value, [&](const SampleArea& a) {
        return WriteAt(a.offset + kNameOffset, named.name, kClassNameSize);
    });
}

bool CSampleFile::SetThreshold(std::uint16_t value, std::uint16_t threshold) {
    std::uint8_t bytes[2];
    PutU16(bytes, threshold);
    return EditAreas(value, [&](const SampleArea& a) { return WriteAt(a.offset + kThresholdOffset, bytes, 2); });
}

bool CSampleFile::ChangeClassValue(std::uint16_t oldValue, std::uint16_t newValue) {
    if (!m_open) return false;
    std::optional<SampleClassRecord> first;
    WalkSampleAreas(m_file, ReadBandCount(m_file), [&](const SampleArea& area) {
        // The first area, in file order, whose value is either the old or the new value supplies
        // the colour and name. If an area of the new value comes first, the moved areas take its
        // colour and name.
        if (area.record.value == oldValue || area.record.value == newValue) first = area.record;
        return !first;
    });
    // With no such area there is nothing to change, and the call succeeds.
    if (!first) return true;
    // Colour, value and name lie together: red at 21 up to the name's end at 53.
    auto fields = EncodeClassRecord(*first);
    PutU16(&fields[kValueOffset], newValue);
    return EditAreas(oldValue, [&](const SampleArea& a) {
        // The sample number between value and name stays the area's own.
        PutU16(&fields[29], a.record.sampleNumber);
        // One write covers colour, value, sample number and name, up to the threshold, which is
        // left alone.
        return WriteAt(a.offset + kRedOffset, &fields[kRedOffset], kThresholdOffset - kRedOffset);
    });
}

bool CSampleFile::DeleteSampleAt() {
    if (!m_open) return false;
    std::optional<SampleClassRecord> found;
    const std::uint16_t bands = ReadBandCount(m_file);
    WalkSampleAreas(m_file, bands, [&](const SampleArea& area) {
        // Every area's samples are read so the walk stays aligned. The first area holding the last
        // clicked pixel is kept.
        ReadSamples(m_file, bands, area.record.pixelCount,
                    [&](std::uint32_t column, std::uint32_t row, const std::uint16_t*) {
                        if (!found && column == m_pointX && row == m_pointY) found = area.record;
                    });
        return !found;
    });
    if (!found) {
        platform::MessageBox("No sample lies under the point clicked", "Deleting", platform::MB_OK,
                             "Scene pixel " + std::to_string(m_pointX) + ", " + std::to_string(m_pointY) +
                                 ", the point last clicked in the Full Resolution Window, lies in no training "
                                 "area: click a pixel of the area to delete there first.");
        return false;
    }
    const std::string question = "Delete Sample of " + ClassName(*found) + " Class ?";
    if (platform::MessageBox(question, "Deleting", platform::MB_YESNO) != platform::IDYES) return false;
    const std::uint16_t value = found->value;
    const std::uint16_t number = found->sampleNumber;
    // Every area with the same value and sample number is removed, not only the one clicked.
    return RemoveAreas([&](const SampleClassRecord& r) { return r.value == value && r.sampleNumber == number; },
                       "Sample has removed");
}

bool CSampleFile::DeleteClass(std::uint16_t value) {
    if (!m_open) return false;
    return RemoveAreas([&](const SampleClassRecord& r) { return r.value == value; }, "Class has removed");
}

int CSampleFile::CopyWithout(const AreaFilter& drop, const std::string& target) {
    // Returns 1 when the copy was committed, 0 when copying failed, and -1 when the output could
    // not be created or committed.
    raster::CSafeOutput out(target);
    if (!out.IsOpen()) return -1;
    std::FILE* copy = std::fopen(out.WritePath().c_str(), "wb");
    if (!copy) return -1;
    bool ok = CopyAreas(m_file, copy, drop);
    if (std::fclose(copy) != 0) ok = false;
    if (!ok) return 0;  // the temporary file goes with out
    return out.Commit() ? 1 : -1;
}

bool CSampleFile::RemoveAreas(const AreaFilter& drop, const char* doneMessage) {
    std::string target = m_path;
    for (;;) {
        // On -1 the user may choose another file; on 0 the method gives up.
        const int result = CopyWithout(drop, target);
        if (result == 1) break;
        if (result == 0) return Fail(kWriteFailed, "", target);
        // The file could not be replaced; it stays as it was, and stays open.
        if (platform::MessageBox(kSharingViolation, "Option", platform::MB_YESNO) != platform::IDYES) return false;
        target = ChooseNewSampleFile();
        if (target.empty()) return false;
    }
    // The old stream is released only after the copy has landed. Reopen then points the object at
    // target, which is the newly chosen file when the user saved elsewhere.
    std::fclose(m_file);
    m_file = nullptr;
    // Cleared so that OpenFailure reports ENOENT when Reopen fails without setting errno.
    errno = 0;
    if (!Reopen(target)) return Fail(kCannotOpen, "ERROR", OpenFailure(target));
    platform::MessageBox(doneMessage, "", platform::MB_OK);
    return true;
}
