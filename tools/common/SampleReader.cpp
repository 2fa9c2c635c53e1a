/*
 * Holds one sample file, opened read-only and checked as a whole before its handle is kept, then
 * read record by record through the classifier's readers. It also joins and repairs command-line
 * paths. OpenForRead must succeed before any read; until then each read returns false or 0.
 */
#include "SampleReader.h"

#include "ToolFiles.h"

#include "platform/core/Messages.h"
#include "raster/core/RegularFile.h"

#include <cerrno>
#include <cstring>

namespace tools {

CSampleFile::~CSampleFile() { Close(); }

bool CSampleFile::OpenForRead() {
    // The path is saved because Close clears m_path.
    const std::string path = m_path;
    Close();
    m_path = path;
    // Checked before it is opened: nothing is read of a file that holds no data.
    const std::string unreadable = raster::DataFileProblem(m_path);
    std::FILE* file = unreadable.empty() ? classifier::OpenRegularFile(m_path, "rb") : nullptr;
    if (!file) {
        // errno is read just after the failed open. When DataFileProblem gave a reason, that
        // reason is used instead.
        const std::string detail = FileDetail(m_path, unreadable.empty() ? std::strerror(errno) : unreadable);
        m_path.clear();
        platform::MessageBox("File can not be open", "ERROR", platform::MB_OK, detail);
        return false;
    }
    // The whole file is checked first; the rewind puts reading back at the header.
    const std::string problem = classifier::CheckSampleFile(file);
    if (!problem.empty()) {
        std::fclose(file);
        const std::string detail = m_path + ": it is not a sample file the tools can use";
        m_path.clear();
        platform::MessageBox(problem, "ERROR", platform::MB_OK, detail);
        return false;
    }
    std::rewind(file);
    m_file = file;
    m_open = true;
    return true;
}

bool CSampleFile::ReadHeader(SampleFileHeader& header) {
    if (!m_open) return false;
    SampleFileHeader read;
    // The caller's header changes only on success, and only in the origin and band count.
    if (!classifier::ReadHeader(m_file, read)) return false;
    header.xOrigin = read.xOrigin;
    header.yOrigin = read.yOrigin;
    header.bands = read.bands;
    return true;
}

bool CSampleFile::ReadClassRecord(SampleClassRecord& record) {
    return m_open && classifier::ReadClassRecord(m_file, record);
}

bool CSampleFile::ReadSample(SampleRecord& sample, std::uint16_t bands) {
    return m_open && classifier::ReadSample(m_file, sample, bands);
}

void CSampleFile::ReadMarker() {
    // The byte read is not checked; at the end of the file nothing happens.
    if (m_open) std::fgetc(m_file);
}

std::uint16_t CSampleFile::ReadBandCount() { return m_open ? classifier::ReadBandCount(m_file) : 0; }

void CSampleFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_open = false;
    m_path.clear();
}

std::string CommandTail(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

bool CanOpenForReading(const std::string& path) { return ReadingProblem(path).empty(); }

std::string ReadingProblem(const std::string& path) {
    if (std::string problem = raster::DataFileProblem(path); !problem.empty()) return problem;
    std::FILE* file = classifier::OpenRegularFile(path, "rb");
    // errno is taken right after the failed open, before any other call can change it.
    if (!file) return std::strerror(errno);
    std::fclose(file);
    return {};
}

std::string ResolveSampleArgument(const std::string& path) {
    if (CanOpenForReading(path)) return path;
    const std::size_t at = path.find(".exe");
    if (at == std::string::npos) return path;
    // The extra 1 skips the character after ".exe": "a.exe b.sam" becomes "b.sam". A path that
    // ends there becomes empty.
    const std::size_t from = at + 4 + 1;
    return from < path.size() ? path.substr(from) : std::string();
}

}  // namespace tools
