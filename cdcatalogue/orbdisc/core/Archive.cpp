/*
 * Writes and reads the CSV text archives: quoting fields, building CRLF-ended lines, appending
 * through a raw descriptor, counting records with awareness of quotes, and finding a record by its
 * first field. Each file is opened for a single call and closed before that call returns.
 */
#include "Archive.h"

#include <fstream>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbdisc {

namespace {

class Descriptor {
public:
    // O_NONBLOCK keeps the open from waiting when the path names a FIFO or a device; isRegular
    // then rejects such a file. A file that O_CREAT creates gets mode 0644, less the umask.
    Descriptor(const std::string& path, int flags) : m_fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644)) {}
    ~Descriptor() { closeNow(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }
    bool isRegular() const {
        struct stat st {};
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    // A written file's close is checked.
    bool closeNow() {
        // Closing twice is harmless: after the first close the descriptor is -1, and the
        // destructor's call returns true.
        if (m_fd < 0) return true;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // An interrupted write is retried. A zero-byte write counts as failure, so the loop cannot
        // spin without end.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Counts record ends in chunks, carrying whether the text is inside quotes and
// whether the current record holds anything.
struct RecordCounter {
    long long records = 0;
    bool quoted = false;
    bool open = false;

    void feed(std::string_view text) {
        for (char c : text) {
            // A doubled quote inside a field toggles twice and leaves the state unchanged, and a
            // newline inside quotes does not end a record.
            if (c == '"') quoted = !quoted;
            if (c == '\n' && !quoted) {
                ++records;
                open = false;
            } else {
                open = true;
            }
        }
    }
    // A last line without a newline still counts: "a,b\r\nc" gives 2, and an empty text gives 0.
    long long total() const { return records + (open ? 1 : 0); }
};

}  // namespace

std::string archiveField(std::string_view text) {
    // For example, say "hi" becomes "say ""hi""" in quotes, while a field with no comma, quote, CR
    // or LF is left as it is.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string archiveLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += archiveField(fields[i]);
    }
    return line + "\r\n";
}

std::vector<std::string> catalogueHeader() {
    return {"ProdNum", "SID", "Sensor", "Path-Row", "Date", "Pcode", "Project-Name", "Quadrant"};
}

std::vector<std::string> libraryHeader() {
    return {"Scene-ID", "LULAT", "LULONG", "RULAT", "RULONG", "LLLAT", "LLLONG", "RLLAT", "RLLONG"};
}

AppendResult appendToArchive(const std::string& folder, const char* name, std::string_view text) {
    AppendResult result{AppendStatus::NotWritten, folder + "/" + name, {}};
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        result.status = AppendStatus::NoFolder;
        return result;
    }
    // With O_APPEND every write goes to the end of the file as it stands, and a missing archive is
    // created.
    Descriptor file(result.path, O_WRONLY | O_APPEND | O_CREAT);
    if (file.fd() < 0) {
        result.reason = std::strerror(errno);
        return result;
    }
    if (!file.isRegular()) {
        result.reason = "not a regular file";
        return result;
    }
    // The close is checked too, because a write can be reported as failed only at close.
    if (!writeAll(file.fd(), text) || !file.closeNow()) {
        result.reason = std::strerror(errno);
        return result;
    }
    result.status = AppendStatus::Ok;
    return result;
}

long long countRecordsIn(std::string_view text) {
    RecordCounter counter;
    counter.feed(text);
    return counter.total();
}

std::optional<long long> countRecords(const std::string& path) {
    Descriptor file(path, O_RDONLY);
    if (!file.isRegular()) return std::nullopt;
    RecordCounter counter;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        counter.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    return counter.total();
}

std::optional<long long> countDataRecords(const std::string& path) {
    const auto records = countRecords(path);
    // A missing or empty file returns at once, before the first line is read.
    if (!records || *records == 0) return records;
    std::ifstream in(path, std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    for (const auto& header : {catalogueHeader(), libraryHeader()})
        if (first + "\r\n" == archiveLine(header)) return *records - 1;
    return records;
}

std::optional<bool> holdsRecordOf(const std::string& path, std::string_view firstField) {
    std::error_code ec;
    // A file that does not exist holds no record; one that exists but cannot be read gives no
    // answer.
    if (!std::filesystem::exists(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // The field is quoted the same way archiveLine quotes it, and the comma makes the match whole:
    // "AB" does not match a line starting "ABC,".
    const std::string start = archiveField(firstField) + ",";
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, start.size(), start) == 0) return true;
    if (in.bad()) return std::nullopt;
    return false;
}

}  // namespace orbdisc
