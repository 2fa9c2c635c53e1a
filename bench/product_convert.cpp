// Converts a generated product scene of at least 500 MB to a GeoTIFF and prints the
// throughput and peak memory beside a plain copy of the same imagery bytes. The scene
// is written into a fresh folder under /tmp and removed afterwards.
//
//   bench_product_convert [megabytes] [--bsq]
#include "BenchRun.h"

#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/tests/ProductFixture.h"

#include "platform/core/Messages.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace fx = products::fixture;

namespace {

// Answers the save dialog with the output path and prints any message.
class BenchUi : public platform::IUserInterface {
public:
    explicit BenchUi(std::string output) : m_output(std::move(output)) {}
    int messageBox(const platform::MessageRequest& request) override {
        std::cerr << "message: " << request.text << "\n";
        return platform::defaultAnswer(request.flags);
    }
    std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return m_output; }

private:
    std::string m_output;
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::uint64_t copyFile(const std::string& from, const std::string& to) {
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(from.c_str(), "rb"), std::fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(to.c_str(), "wb"), std::fclose);
    if (!in || !out) return 0;
    std::vector<char> buf(1 << 20);
    std::uint64_t total = 0;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0; total += n)
        if (std::fwrite(buf.data(), 1, n, out.get()) != n) return 0;
    if (std::fflush(out.get()) != 0) return 0;
    return total;
}

std::uint64_t totalImageryBytes(const std::string& folder) {
    std::uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("imagery", 0) == 0) total += fs::file_size(e.path());
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    long megabytes = 512;
    bool bsq = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bsq") == 0) bsq = true;
        else megabytes = std::max(1L, std::atol(argv[i]));
    }
    fx::Scene s;
    s.pixels = 8000, s.bands = 4, s.prefix = 32, s.suffix = 68, s.topBorder = 2;
    s.lines = static_cast<int>(megabytes * 1000000LL / (static_cast<long long>(s.RecordLength()) * s.bands)) + 1;
    s.pixel = [](int b, int r, int c) { return static_cast<std::uint8_t>(b * 64 + r + c); };

    const std::string folder = "/tmp/product_bench_" + std::to_string(::getpid());
    fs::create_directories(folder);
    auto t0 = std::chrono::steady_clock::now();
    std::string path = bsq ? fx::WriteBandProduct(folder, s, {2, 3, 4, 5}) : fx::WriteInterleavedProduct(folder, s);
    if (path.empty()) {
        std::cerr << "cannot write the scene into " << folder << "\n";
        fs::remove_all(folder);
        return 1;
    }
    const std::uint64_t bytes = totalImageryBytes(folder);
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("scene: %s, %d x %d x %d, %.1f MB of imagery, written in %.2f s\n", bsq ? "BSQ" : "BIL", s.pixels,
                s.lines, s.bands, mb, seconds(t0));

    // Each phase starts with no dirty pages of the one before, so neither is held up by
    // the other's write-back.
    ::sync();
    t0 = std::chrono::steady_clock::now();
    std::uint64_t copied = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("imagery", 0) == 0)
            copied += copyFile(e.path().string(), folder + "/copy_" + e.path().filename().string());
    const double copySeconds = seconds(t0);

    const std::string output = folder + "/converted.tif";
    // In a process of its own, so that its peak memory is its own.
    const bench::Run convert = bench::InChild([&] {
        BenchUi ui(output);
        platform::setUserInterface(&ui);
        auto doc = std::make_unique<CSkyloomDoc>();
        doc->m_strImagePath = doc->m_state.strPath = path;
        doc->m_strExtension = "t-3";
        CFileFormats formats;
        formats.m_pDoc = doc.get();
        return formats.LoadProduct(path, 1) == 1;
    });

    std::printf("plain copy : %8.1f MB/s (%.2f s, %.1f MB)\n", copied / 1e6 / copySeconds, copySeconds, copied / 1e6);
    std::printf("conversion : %8.1f MB/s (%.2f s, %s, GeoTIFF %.1f MB, peak memory %.1f MB)\n", mb / convert.seconds,
                convert.seconds, convert.ok ? "done" : "failed",
                fs::exists(output) ? static_cast<double>(fs::file_size(output)) / 1e6 : 0.0, convert.peakMb);
    fs::remove_all(folder);
    return convert.ok ? 0 : 1;
}
