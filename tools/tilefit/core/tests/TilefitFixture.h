#pragma once
// A band-sequential T-3 scene whose leader points come from a known affine map, and
// a chip library whose chips are cut from the same scene at known places. The index
// places every chip a known offset away from its true place, so an accept with the
// cursor that offset off the chip centre gives the exact GCP.
#include "skyloom/products/tests/ProductFixture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tilefit::fixture {

namespace fx = products::fixture;

// A smooth picture with some texture, different per band.
inline std::uint8_t ScenePixel(int band, int line, int col) {
    const double v = 120 + 60 * std::sin(col / 23.0 + band) + 50 * std::cos(line / 17.0 - band) + ((col * 7 + line * 3) % 11);
    return std::uint8_t(std::clamp(v, 1.0, 255.0));
}

// Geographic (longitude, latitude) of a scene position.
inline void SceneToGeo(double pixel, double line, double* x, double* y) {
    *x = 77.0 + 0.001 * pixel + 0.0001 * line;
    *y = 18.0 - 0.001 * line + 0.00005 * pixel;
}
// Map coordinates of a scene position (what the chip library stores for the table).
inline void SceneToMap(double pixel, double line, double* x, double* y) {
    *x = 500000.0 + 30.0 * pixel - 2.0 * line;
    *y = 2000000.0 - 30.0 * line - 1.5 * pixel;
}

inline fx::SceneText LeaderText(int pixels, int lines) {
    fx::SceneText t;
    const int where[5][2] = {{pixels / 2, lines / 2}, {0, 0}, {pixels - 1, 0}, {0, lines - 1}, {pixels - 1, lines - 1}};
    for (const auto& w : where) {
        fx::ScenePointText p;
        SceneToGeo(w[0], w[1], &p.lon, &p.lat);
        p.pixel = w[0], p.line = w[1];
        t.scenePoints.push_back(p);
    }
    return t;
}

inline fx::Scene SceneOf(int pixels, int lines) {
    fx::Scene s;
    s.pixels = pixels, s.lines = lines, s.bands = 4, s.topBorder = 0;
    s.prefix = 4, s.suffix = 2;
    s.pixel = ScenePixel;
    return s;
}

// IMAGERY2.T-3 .. IMAGERY5.T-3 and LEADER.T-3 in upper case; returns IMAGERY2's path.
inline std::string WriteScene(const std::string& folder, int pixels = 448, int lines = 416) {
    std::filesystem::create_directories(folder);
    return fx::WriteBandProduct(folder, SceneOf(pixels, lines), {2, 3, 4, 5}, LeaderText(pixels, lines), true);
}

// One chip of the library: its true centre in the scene and the offset of the place
// its index record makes the leader model predict.
struct Chip {
    int pixel = 0, line = 0;
    int offX = 0, offY = 0;
    std::string name;
};

// The 49,152 bytes of the chip centred at (pixel, line): three bytes a pixel.
inline std::string ChipBytes(int pixel, int line) {
    std::string bytes;
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c)
            for (int b = 0; b < 3; ++b) bytes += char(ScenePixel(b, line - 64 + r, pixel - 64 + c));
    return bytes;
}

inline std::string IndexLine(const Chip& chip) {
    double gx, gy, mx, my;
    // Half a pixel in, so truncating the prediction gives the offset place exactly.
    SceneToGeo(chip.pixel + chip.offX + 0.5, chip.line + chip.offY + 0.5, &gx, &gy);
    SceneToMap(chip.pixel, chip.line, &mx, &my);
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.9f %.9f %.3f %.3f 0 0 0 0 %s\n", gx, gy, mx, my, chip.name.c_str());
    return buf;
}

inline void WriteLibrary(const std::string& folder, const std::vector<Chip>& chips, const std::string& extraLines = {}) {
    std::filesystem::create_directories(std::filesystem::path(folder) / "Image_Chips");
    std::string index;
    for (const Chip& chip : chips) {
        index += IndexLine(chip);
        const std::string bytes = ChipBytes(chip.pixel, chip.line);
        fx::WriteFile(folder + "/Image_Chips/" + chip.name, std::vector<char>(bytes.begin(), bytes.end()));
    }
    index += extraLines;
    fx::WriteFile(folder + "/master_gcpl.dat", std::vector<char>(index.begin(), index.end()));
}

// Four chips spread over the default scene, predicted a few pixels off.
inline std::vector<Chip> DefaultChips() {
    return {{100, 90, 3, -2, "chip_a.raw"}, {330, 110, -4, 5, "chip_b.raw"}, {150, 300, 6, 1, "chip_c.raw"},
            {320, 320, -2, -3, "chip_d.raw"}};
}

}  // namespace tilefit::fixture
