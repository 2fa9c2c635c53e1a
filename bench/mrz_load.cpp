// Times the display load of a large ".mrz" scene and counts the bytes it reads.
// Usage: bench_mrz_load [folder] [--bip] [--keep]
// Generates a 3-band 8-bit scene of about 504 MB in the folder (default /tmp), loads it
// at the default display size and prints the time, the display size and the bytes read.
#include "raster/core/ImageInfo.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// These sizes give 12000 × 14000 × 3 = 504,000,000 bytes of pixels, the "about 504 MB" of the
// usage line; the header comes on top of that.
constexpr int kRows = 12000;
constexpr int kCols = 14000;
constexpr int kBands = 3;

// Writes the header that FormatMrzHeader builds from the scene's ImageInfo, then one buffer of
// kCols × kBands bytes (42,000) per row. It returns false if the file cannot be opened, a write
// comes up short, or fclose fails.
bool WriteScene(const std::string& path, bool bip) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = kRows;
    info->m_cols = kCols;
    info->m_bands = kBands;
    info->m_interleave = bip ? 0 : 1;
    info->m_stats[0] = 255.0;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), fp) == header.size();
    std::vector<unsigned char> row(static_cast<std::size_t>(kCols) * kBands);
    // Because ok is part of the loop condition, the first short write stops the loop, and the file
    // is still closed below.
    for (int r = 0; r < kRows && ok; ++r) {
        for (int c = 0; c < kCols; ++c)
            for (int b = 0; b < kBands; ++b) {
                // BIP puts sample (c, b) at c × 3 + b, so c = 2, b = 1 lands at 7. BIL puts it at
                // b × 14000 + c, so the same sample lands at 14002, with each band's whole line
                // following the one before.
                const std::size_t at = bip ? static_cast<std::size_t>(c) * kBands + b
                                           : static_cast<std::size_t>(b) * kCols + c;
                // The value is (r + 3c + 85b) mod 256. For example, r = 0, c = 1, b = 2 gives 3 +
                // 170 = 173.
                row[at] = static_cast<unsigned char>((r + 3 * c + 85 * b) & 0xFF);
            }
        ok = std::fwrite(row.data(), 1, row.size(), fp) == row.size();
    }
    // fclose runs even after a failed write, and its result is combined with the write status.
    return std::fclose(fp) == 0 && ok;
}

// Bytes this process has read through system calls so far.
long long BytesRead() {
    // The rchar line of /proc/self/io counts the bytes passed through read-like system calls,
    // including reads served from the page cache. The function returns -1 if the file cannot be
    // read or has no such line.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = "/tmp";
    bool bip = false, keep = false;
    // Any argument that is not a flag becomes the folder; if several are given, the last one wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bip") == 0) bip = true;
        else if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        else folder = argv[i];
    }
    const std::string path = folder + (bip ? "/bench_scene_bip.mrz" : "/bench_scene_bil.mrz");
    // Any file already at this path, such as one kept by an earlier --keep run, is loaded as it is
    // and not regenerated.
    if (!std::filesystem::exists(path) && !WriteScene(path, bip)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const auto fileBytes = std::filesystem::file_size(path);

    auto doc = std::make_unique<CSkyloomDoc>();
    doc->m_strExtension = "mrz";
    CFileFormats formats;
    formats.m_pDoc = doc.get();
    // The snapshot is taken just before the load, so only the load's reads are counted. If
    // BytesRead fails both times, the difference is 0.
    const long long before = BytesRead();
    const auto start = std::chrono::steady_clock::now();
    const int result = formats.LoadMrz8(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long read = BytesRead() - before;

    std::printf("scene      : %s (%s), %d x %d x %d, %llu bytes\n", path.c_str(), bip ? "BIP" : "BIL", kCols,
                kRows, kBands, static_cast<unsigned long long>(fileBytes));
    std::printf("result     : %d\n", result);
    std::printf("display    : %d x %d, step %d\n", doc->m_displayWidth, doc->m_displayHeight, doc->m_display.stepX);
    std::printf("load time  : %.3f s\n", seconds);
    // For example, reading 5,040,000 bytes of the 504 MB file prints 1.00 %.
    std::printf("bytes read : %lld (%.2f %% of the file)\n", read, 100.0 * static_cast<double>(read) / static_cast<double>(fileBytes));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB. The figure includes the
    // scene generation, not just the load.
    std::printf("peak memory: %.1f MB (the whole run)\n", double(usage.ru_maxrss) / 1024.0);
    if (!keep) std::filesystem::remove(path);
    // The exit status is 0 only when LoadMrz8 returned 1.
    return result == 1 ? 0 : 1;
}
