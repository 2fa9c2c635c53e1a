#pragma once
// The wind-speed file of a month: records of latitude, longitude and speed, loaded
// into a 200 x 200 grid of speeds. The retrieval needs the file to exist; no output
// depends on the grid.
#include <optional>
#include <string>
#include <vector>

namespace oceancolour {

struct WindGrid {
    static constexpr int kSize = 200;
    std::vector<double> speeds = std::vector<double>(std::size_t(kSize) * kSize, 0.0);  // zero-filled
    int records = 0;  // records read

    double At(int row, int column) const { return speeds[std::size_t(row) * kSize + std::size_t(column)]; }
};

// The grid cell of a record: row floor(30.5 - latitude + 1.0), column
// floor(longitude - 40.5 + 1.0); false outside the grid.
bool WindCell(double latitude, double longitude, int& row, int& column);

// Up to 500 records "%lf%lf%lf" from the text; reading stops at the first record that
// does not scan, and records outside the grid are skipped.
WindGrid ParseWindSpeedFile(const std::string& text);

// The file `name` in `folder` (the name checked by IsWindFileName, then joined as a
// path); nothing when the name is refused or no regular file of that name exists.
std::optional<WindGrid> ReadWindSpeedFile(const std::string& folder, const std::string& name);

}  // namespace oceancolour
