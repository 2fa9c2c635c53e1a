// Writes small generated data for trying Thermascan and Sarloader by hand:
//   <folder>/disc     a superstructure disc (IMAGERY.AVH, LEADER.AVH), 2048 x 64
//   <folder>/level1b  a level 1-B pass (level1b.avh, LUT.DAT), 64 lines
//   <folder>/radar    three single-band float GeoTIFFs of one RADARSAT-2 product
//   <folder>/out      an empty output folder
//
//   make_weather_data <folder>
#include "WeatherFixture.h"

#include "raster/tests/TiffFixture.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
namespace fx = thermascan::testdata;

namespace {

// A clear sea with a warm eddy: T4 and T5 near 290 K.
std::uint16_t SeaCount(int channel, int line, int pixel) {
    static constexpr int kBase[5] = {100, 50, 880, 910, 900};
    if (channel < 2) return std::uint16_t(kBase[channel]);
    const double dx = (pixel - 1024) / 300.0, dy = (line - 32) / 20.0;
    return std::uint16_t(kBase[channel] + int(30 * std::exp(-(dx * dx + dy * dy))));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_weather_data <folder>\n";
        return 2;
    }
    const std::string root = argv[1];
    for (const char* sub : {"disc", "level1b", "radar", "out"}) fs::create_directories(root + "/" + sub);

    fx::DiscRecipe disc;
    disc.pixels = 2048;
    disc.lines = 64;
    disc.recordLength = 6120;
    disc.count = SeaCount;
    disc.anchor = [](int, int k) { return std::abs(55.0f - 2.2f * float(k)); };
    fx::WriteBytes(root + "/disc/IMAGERY.AVH", fx::ImageryBytes(disc));
    fx::WriteBytes(root + "/disc/LEADER.AVH", fx::LeaderBytes(disc));

    fx::Level1bRecipe pass;
    pass.lines = 64;
    pass.count = SeaCount;
    pass.anchor = [](int, int k) { return std::int8_t(std::abs(110 - 4 * k)); };
    fx::WriteBytes(root + "/level1b/level1b.avh", fx::Level1bBytes(pass));
    fx::WriteBytes(root + "/level1b/LUT.DAT", fx::LutText(fx::LinearTables()));

    const char* names[] = {"imagery_HH.tif", "imagery_HV.tif", "imagery_VV.tif"};
    for (int b = 0; b < 3; ++b) {
        fixture::TiffRecipe band = fixture::recipeOf(fixture::kKinds[6]);
        band.cols = 512;
        band.rows = 256;
        band.value = [b](int, std::uint32_t r, std::uint32_t c) { return double((b + 1) * ((r * 5 + c * 3) % 251)) / 7.0; };
        if (!fixture::writeTiff(root + "/radar/" + names[b], band)) return 1;
    }
    std::cout << "disc, level1b, radar and out written in " << root << "\n";
    return 0;
}
