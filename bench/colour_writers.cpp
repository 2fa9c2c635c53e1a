// The colour writers on a generated four-band 8-bit GeoTIFF of at least 500 MB: the
// palette Save As of one band beside gdal_translate -b 1 through a VRT that carries
// the same colour table, natural colour beside gdal_calc.py evaluating the same rule
// (one run per output band), and cp of the same file.
//
//   bench_colour_writers [megabytes] [folder]     (default 520 MB under /tmp)
// links: skyloom_enhance_core
#include "BenchRun.h"
#include "BenchScene.h"
#include "skyloom/enhance/NaturalColour.h"
#include "skyloom/enhance/PaletteTiff.h"


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kBands = 4;

// A square scene of green, red, near and short-wave infrared, 16-row strips.
void Generate(const std::string& path, std::uint32_t side) {
    bench::WriteSquareScene<std::uint8_t>(path, side, kBands, true, [](std::size_t i, std::uint32_t r) {
        return (i * 7 + r * 13 + i / 4 * 3) & 0xFF;
    });
}

colour::ColourTable Table() {
    colour::ColourTable t;
    for (std::size_t i = 0; i < 256; ++i) {
        t.level[0][i] = int(i);
        t.level[1][i] = int(255 - i);
        t.level[2][i] = int(i * 7 % 256);
    }
    return t;
}

// Band 1 of the scene with the table as its colour table, for gdal_translate.
void WriteVrt(const std::string& path, const std::string& scene, std::uint32_t side, const colour::ColourTable& t) {
    std::ofstream vrt(path);
    vrt << "<VRTDataset rasterXSize=\"" << side << "\" rasterYSize=\"" << side << "\">\n"
        << "  <GeoTransform>500000, 30, 0, 4000000, 0, -30</GeoTransform>\n"
        << "  <VRTRasterBand dataType=\"Byte\" band=\"1\">\n    <ColorInterp>Palette</ColorInterp>\n    <ColorTable>\n";
    for (std::size_t i = 0; i < 256; ++i)
        vrt << "      <Entry c1=\"" << t.level[0][i] << "\" c2=\"" << t.level[1][i] << "\" c3=\"" << t.level[2][i]
            << "\" c4=\"255\"/>\n";
    vrt << "    </ColorTable>\n    <SimpleSource>\n      <SourceFilename relativeToVRT=\"0\">" << scene
        << "</SourceFilename>\n      <SourceBand>1</SourceBand>\n    </SimpleSource>\n  </VRTRasterBand>\n</VRTDataset>\n";
}

// The natural-colour rule for gdal_calc.py, one expression per output band; G, R, N, S
// as A, B, C, D taken as reals.
std::vector<std::string> NaturalColourCalcs() {
    const std::string A = "(A*1.0)", B = "(B*1.0)", C = "(C*1.0)", D = "(D*1.0)";
    const std::string ratio = "(" + B + "/where(C==0,1,C))";
    const std::string t = "((" + ratio + "-0.96)/0.49)";
    auto rule = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        return "clip(trunc(where(C==0,0,where(" + ratio + "<0.96," + a + ",where(" + ratio + "<1.45," + b +
               ",where(" + ratio + "<1.8," + c + "," + d + "))))),0,255)";
    };
    return {rule("0.75*" + B, "0.75*(" + t + "*" + B + "+0.75*(1-" + t + ")*" + B + ")", "0.5625*" + B, "0.75*" + B),
            rule("1.5*" + A, "0.75*(2*" + t + "*" + A + "+(1-" + t + ")*" + A + ")", "0.75*" + A, "0.75*" + A),
            rule("1.125*" + A + "-0.1875*" + C,
                 "0.75*(1.5*" + t + "*" + A + "-0.25*" + C + "+2*(1-" + t + ")*" + A + "-0.35*" + B + "-" + D + ")",
                 "0.75*(2*" + A + "-0.35*" + B + "-" + D + ")", "0.75*(2*" + A + "-" + B + ")")};
}

}  // namespace

int main(int argc, char** argv) {
    // Line by line: a step's child must not print the lines buffered before it again.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double megabytes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 520.0;
    const auto side = static_cast<std::uint32_t>(std::sqrt(megabytes * 1e6 / kBands));
    std::string pattern = std::string(argc > 2 ? argv[2] : "/tmp") + "/colour_writers_XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(pattern.c_str());
    const std::string scene = (folder / "scene.tif").string();
    Generate(scene, side);
    const double mb = double(fs::file_size(scene)) / 1e6;
    std::printf("scene: %u x %u x %u 8-bit samples, %.0f MB\n", side, side, unsigned(kBands), mb);
    const colour::ColourTable table = Table();

    std::printf("palette GeoTIFF of band 1:\n");
    const std::string palette = (folder / "palette.tif").string();
    bench::Report("Save As (palette writer)", mb, bench::InChild([&] {
                      return colour::WritePaletteBand(scene, palette, 0, table, std::nullopt, nullptr) == 1;
                  }));
    fs::remove(palette);
    const std::string vrt = (folder / "band.vrt").string(), translated = (folder / "translated.tif").string();
    WriteVrt(vrt, scene, side, table);
    bench::Report("gdal_translate -b 1 (VRT with table)", mb,
                  bench::Command({"gdal_translate", "-q", "-b", "1", vrt, translated}));
    fs::remove(translated);

    std::printf("natural colour:\n");
    const std::string natural = (folder / "natural.tif").string();
    bench::Report("ProcessNaturalColour", mb,
                  bench::InChild([&] { return colour::ProcessNaturalColour(scene, natural, nullptr); }));
    fs::remove(natural);
    bench::Run calc;
    calc.ok = true;
    for (const std::string& expression : NaturalColourCalcs()) {
        const std::string out = (folder / "calc.tif").string();
        const bench::Run one = bench::Command({"gdal_calc.py", "--quiet", "-A", scene, "--A_band=1", "-B", scene,
                                               "--B_band=2", "-C", scene, "--C_band=3", "-D", scene, "--D_band=4",
                                               "--type=Byte", "--outfile=" + out, "--calc=" + expression});
        calc.seconds += one.seconds;
        calc.peakMb = std::max(calc.peakMb, one.peakMb);
        if (!one.ok && calc.ok) calc.why = one.why;
        calc.ok = calc.ok && one.ok;
        fs::remove(out);
    }
    bench::Report("gdal_calc.py (three runs)", mb, calc);

    const std::string copy = (folder / "copy.tif").string();
    bench::Report("cp", mb, bench::Command({"cp", scene, copy}));
    fs::remove_all(folder);
    return 0;
}
