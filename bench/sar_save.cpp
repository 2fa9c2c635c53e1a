// The gain-corrected save of the DATA PROFILE dialog on a generated 16-bit GeoTIFF of
// at least 500 MB, beside gdal_calc.py applying the same gain and offset and cp of
// the same file; then the profiler's read of one line, with the bytes it read.
//
//   bench_sar_save [megabytes] [folder]     (default 520 MB under /tmp)
// links: skyloom_enhance_core
#include "BenchScene.h"
#include "skyloom/enhance/ProfileRead.h"
#include "skyloom/enhance/SarSave.h"


#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kBands = 3;

// A square 16-bit scene of about the size asked for, samples together, 16-row strips.
void Generate(const std::string& path, std::uint32_t side) {
    bench::WriteSquareScene<std::uint16_t>(path, side, kBands, false,
                                           [](std::size_t i, std::uint32_t r) { return i * 7 + r * 13; });
}

// Runs a program with its arguments (no shell); false when it cannot run or fails.
bool RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs one step after the previous step's dirty pages are written out and reports it.
void Measure(const char* what, double megabytes, const std::function<bool()>& run) {
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok)
        std::printf("%-40s failed or not installed\n", what);
    else
        std::printf("%-40s %8.2f s  %8.1f MB/s\n", what, seconds, megabytes / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 520.0;
    const auto side = static_cast<std::uint32_t>(std::sqrt(megabytes * 1e6 / (2.0 * kBands)));
    std::string pattern = std::string(argc > 2 ? argv[2] : "/tmp") + "/sar_save_XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(pattern.c_str());
    const std::string scene = (folder / "scene.tif").string();
    Generate(scene, side);
    const double mb = double(fs::file_size(scene)) / 1e6;
    std::printf("scene: %u x %u x %u 16-bit samples, %.0f MB\n", side, side, unsigned(kBands), mb);

    // Contrast 120 and brightness 140: gain 1.2, offset 13; the lower half of the rows
    // is also scaled by its row means.
    sar::SaveSettings settings;
    settings.horizontal = false;
    settings.contrast = 120;
    settings.brightness = 140;
    settings.refMean = {30000.0, 30000.0, 30000.0};
    settings.refCount = side / 2.0;
    platform::NullProgress progress;
    const std::string out = (folder / "corrected.tif").string();
    Measure("SaveSarCorrected (gain, offset, means)", mb,
            [&] { return sar::SaveSarCorrected(scene, out, settings, progress) == 1; });
    fs::remove(out);
    settings.refCount = side;  // no row past the reference part: gain and offset only
    Measure("SaveSarCorrected (gain and offset only)", mb,
            [&] { return sar::SaveSarCorrected(scene, out, settings, progress) == 1; });
    fs::remove(out);
    const std::string calc = (folder / "calc.tif").string();
    Measure("gdal_calc.py A*1.2+13 (all bands)", mb, [&] {
        return RunProgram({"gdal_calc.py", "--quiet", "-A", scene, "--allBands=A", "--calc=A*1.2+13", "--type=UInt16",
                           "--outfile=" + calc});
    });
    fs::remove(calc);
    const std::string copy = (folder / "copy.tif").string();
    Measure("cp", mb, [&] { return RunProgram({"cp", scene, copy}); });
    fs::remove(copy);

    depth::Line line;
    const auto start = std::chrono::steady_clock::now();
    const depth::ReadStatus read = depth::ReadLine(scene, int(side / 2), int(side / 2), line, progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (read == depth::ReadStatus::Read)
        std::printf("profiler, line %u of %u: %llu bytes read of %.0f MB in %.4f s\n", side / 2, side,
                    static_cast<unsigned long long>(line.bytesRead), mb, seconds);
    else
        std::printf("profiler read failed\n");
    fs::remove_all(folder);
    return 0;
}
