/*
 * Loads a month's wind-speed file into a grid. The file is read up to a size cap and scanned as
 * whitespace-separated triples of latitude, longitude and speed. Each triple that maps to a grid
 * cell is stored in that cell, and a later record overwrites an earlier one in the same cell.
 */
#include "WindFile.h"

#include "raster/core/AncillaryFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace oceancolour {

namespace {

constexpr int kRecords = 500;
// A wind file of 500 records is a few KB; this bounds what is read of any file.
constexpr std::uintmax_t kMaxBytes = 1 << 20;

// Skips whitespace and a single leading '+', which from_chars rejects, and moves `at` only when a
// number parses.
bool NextReal(const std::string& text, std::size_t& at, double& out) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t from = at;
    if (from < text.size() && text[from] == '+') ++from;
    const auto [end, ec] = std::from_chars(text.data() + from, text.data() + text.size(), out);
    if (ec != std::errc()) return false;
    at = std::size_t(end - text.data());
    return true;
}

}  // namespace

bool WindCell(double latitude, double longitude, int& row, int& column) {
    // Latitude 20.0 gives row floor(11.5) = 11, and longitude 60.0 gives column floor(20.5) = 20.
    const double r = std::floor(30.5 - latitude + 1.0);
    const double c = std::floor(longitude - 40.5 + 1.0);
    // The negated form also rejects NaN coordinates.
    if (!(r >= 0 && r < WindGrid::kSize && c >= 0 && c < WindGrid::kSize)) return false;
    row = int(r);
    column = int(c);
    return true;
}

WindGrid ParseWindSpeedFile(const std::string& text) {
    WindGrid grid;
    std::size_t at = 0;
    for (int k = 0; k < kRecords; ++k) {
        double lat = 0, lon = 0, speed = 0;
        // A record is counted only when all three numbers parse; the first failure ends reading.
        if (!NextReal(text, at, lat) || !NextReal(text, at, lon) || !NextReal(text, at, speed)) break;
        ++grid.records;
        int row = 0, column = 0;
        if (WindCell(lat, lon, row, column))
            grid.speeds[std::size_t(row) * WindGrid::kSize + std::size_t(column)] = speed;
    }
    return grid;
}

std::optional<WindGrid> ReadWindSpeedFile(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    if (!IsWindFileName(name)) return std::nullopt;
    const fs::path path = fs::path(folder) / name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // When file_size fails, it returns the largest value, which the cap limits; the resize then
    // keeps only the bytes actually read.
    std::string text(std::size_t(std::min(fs::file_size(path, ec), kMaxBytes)), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    return ParseWindSpeedFile(text);
}

}  // namespace oceancolour
