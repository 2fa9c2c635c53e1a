/*
 * Shared helpers for the fuzz targets. Folder() makes one private temporary folder per process on
 * first use, held by a function-local FolderOwner that deletes it at exit. WriteInput, MakePipe
 * and QuietUi's file-dialog answers all put their paths under that folder. RunSeedsIfAsked is
 * meant for LLVMFuzzerInitialize: when the seed variable is set, it writes the seeds and ends the
 * process before any fuzzing. Take reads little-endian integers from the front of an input.
 */
#include "FuzzSupport.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffStriles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <sys/stat.h>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// The readers may hold what the machine allows; a fuzzed process stays within its own
// memory limit, so a few bytes of tags never size a buffer past it.
const raster::ScopedBlockBudget budget(std::uint64_t(512) << 20);

// Message boxes get platform::defaultAnswer for the request's flags, and every file dialog returns
// Folder()/answer, so no run ever waits on a user.
class QuietUi : public platform::IUserInterface {
public:
    std::string answer;
    int messageBox(const platform::MessageRequest& request) override { return platform::defaultAnswer(request.flags); }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return Folder() + "/" + answer; }
};

struct FolderOwner {
    std::string path;
    FolderOwner() {
        // /dev/shm is used when it exists, which keeps the per-run file writes in memory;
        // otherwise /tmp.
        const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/sky_fuzz_XXXXXX";
        // mkdtemp fills in the XXXXXX in place; if it fails, path stays empty and the destructor
        // removes nothing.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~FolderOwner() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

void Seeds::Add(const std::string& name, const std::string& bytes) {
    // The temporary stream writes the bytes in binary mode and closes when the statement ends.
    std::ofstream(m_folder + "/" + name, std::ios::binary) << bytes;
}

void Seeds::AddFile(const std::string& name, const std::string& path) { Add(name, ReadFile(path)); }

std::string Seeds::Scratch(const std::string& name) const { return Folder() + "/" + name; }

void RunSeedsIfAsked(const std::function<void(Seeds&)>& make) {
    const char* folder = std::getenv("SKY_FUZZ_SEEDS");
    // An unset or empty variable means a normal fuzz run.
    if (!folder || !*folder) return;
    fs::create_directories(folder);
    Quiet();
    Seeds seeds(folder);
    make(seeds);
    // Exiting here keeps the fuzzer from starting once the seeds are written.
    std::exit(0);
}

const std::string& Folder() {
    // Built on the first call; being a static, its destructor removes the folder at process exit.
    static FolderOwner owner;
    return owner.path;
}

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder() + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        // An empty input skips fwrite and leaves an empty file; the path is returned even if the
        // open failed.
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// For example, "fifo:a\r\n" gives "a", while "fifo:", "fifo:x/y", "fifo:.." and "file:a" all give
// nothing.
std::optional<std::string> PipeAsked(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kPrefix = "fifo:";
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::string name(text.substr(kPrefix.size()));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    return name;
}

std::string MakePipe(const std::string& name) {
    const std::string folder = Folder() + "/pipes";
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::error_code ec;
    // Any earlier entry of that name is removed first, so mkfifo can make the pipe again when a
    // name repeats.
    fs::remove(path, ec);
    ::mkfifo(path.c_str(), 0600);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Quiet(const std::string& answer) {
    static QuietUi ui;
    ui.answer = answer;
    platform::setUserInterface(&ui);
}

// For example, bytes 34 12 with n = 2 give 0x1234; with only one byte left and n = 2 the result is
// 0x34, and data and size stop at the end.
std::uint32_t Take(const std::uint8_t*& data, std::size_t& size, int n) {
    std::uint32_t v = 0;
    for (int k = 0; k < n; ++k) {
        if (size == 0) break;
        v |= std::uint32_t(*data) << (8 * k);
        ++data;
        --size;
    }
    return v;
}

}  // namespace fuzz
