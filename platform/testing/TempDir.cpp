/*
 * Makes a uniquely named folder under the system temporary directory for one test and deletes it,
 * contents and all, when the object goes; readFile and writeFile move whole files as raw bytes.
 */
#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace sky::testing {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name already exists, so a clash with another run's
    // folder draws a fresh number instead of sharing that folder.
    for (;;) {
        auto candidate = base / ("skytest-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sky::testing
