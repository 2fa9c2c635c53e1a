#include "FuzzSupport.h"

#include "platform/core/Messages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

class QuietUi : public platform::IUserInterface {
public:
    std::string answer;
    int messageBox(const platform::MessageRequest& request) override { return platform::defaultAnswer(request.flags); }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return Folder() + "/" + answer; }
};

struct FolderOwner {
    std::string path;
    FolderOwner() {
        const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/sky_fuzz_XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~FolderOwner() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

void Seeds::Add(const std::string& name, const std::string& bytes) {
    std::ofstream(m_folder + "/" + name, std::ios::binary) << bytes;
}

void Seeds::AddFile(const std::string& name, const std::string& path) { Add(name, ReadFile(path)); }

std::string Seeds::Scratch(const std::string& name) const { return Folder() + "/" + name; }

void RunSeedsIfAsked(const std::function<void(Seeds&)>& make) {
    const char* folder = std::getenv("SKY_FUZZ_SEEDS");
    if (!folder || !*folder) return;
    fs::create_directories(folder);
    Quiet();
    Seeds seeds(folder);
    make(seeds);
    std::exit(0);
}

const std::string& Folder() {
    static FolderOwner owner;
    return owner.path;
}

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder() + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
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
