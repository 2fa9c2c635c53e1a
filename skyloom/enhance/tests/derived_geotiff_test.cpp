// Every writer of Skyloom that derives a GeoTIFF from the open one, given sources whose
// keys or tags are out of the ordinary: a citation key stored as a SHORT, and a
// declared no-data value. Each writes a file GDAL opens, or says why not, and leaves
// no temporary file behind.
#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/TiffHandles.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/ClassSignature.h"
#include "skyloom/enhance/FileFilter.h"
#include "skyloom/enhance/NaturalColour.h"
#include "skyloom/enhance/PaletteTiff.h"
#include "skyloom/enhance/SarSave.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/FileFormatsCrop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

colour::ColourTable Grey() {
    colour::ColourTable t;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) t.level[std::size_t(c)][std::size_t(i)] = i;
    return t;
}

// One road: writes `out` from `in`; 1 written, anything else not.
struct Road {
    const char* name;
    std::function<int(const std::string& in, const std::string& out, ScriptedUi& ui)> write;
    bool copiesSamples;  // the output's samples are the source's own
};

int Crop(const std::string& in, const std::string& out, ScriptedUi& ui) {
    CSkyloomDoc doc;
    CFileFormats formats;
    formats.m_pDoc = &doc;
    doc.m_strExtension = "tif";
    doc.m_strImagePath = in;
    ui.answerDialogs({out});
    return CropGeoTiff(formats, {1, 1, 6, 5}, GeoTiffCropEntry::Image);
}

int BurnLut(const std::string& in, const std::string& out, ScriptedUi&) {
    auto doc = std::make_unique<CSkyloomDoc>();
    CFileFormats formats;
    formats.m_pDoc = doc.get();
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) doc->m_displayLut[c][i] = std::uint16_t(255 - i);
    return formats.SaveGeoTiffWithLut(in, out);
}

int Signature(const std::string& in, const std::string& out, ScriptedUi&) {
    CClassSignature owner;
    if (!GatherSignature(in, {0, 0, 4, 3}, *owner.AddClass(1))) return -1;
    if (!GatherSignature(in, {4, 3, 8, 6}, *owner.AddClass(2))) return -1;
    platform::NullProgress progress;
    return owner.Classify(in, out, progress);
}

int SarGain(const std::string& in, const std::string& out, ScriptedUi&) {
    sar::SaveSettings s;
    s.horizontal = false;
    s.refMean = {30.0, 30.0, 30.0};
    s.refCount = 1;
    s.channelBands = {0, 0, 0};
    platform::NullProgress progress;
    return sar::SaveSarCorrected(in, out, s, progress);
}

int Filter(const std::string& in, const std::string& out, ScriptedUi&) {
    filefilter::KernelSettings s;
    s.name = "Mean";
    s.dimension = 3;
    s.engineDivisor = 9;
    return filefilter::FilterGeoTiffFile(in, out, filefilter::ChooseKernel(s).kernel, nullptr);
}

// "To Image" writes onto the open file itself: here a copy of the source.
int PaletteImage(const std::string& in, const std::string& out, ScriptedUi&) {
    fs::copy_file(in, out);
    return colour::WritePaletteImage(out, Grey(), nullptr);
}

const Road kRoads[] = {
    {"Natural Color RUN", [](auto& in, auto& out, auto&) { return colour::ProcessNaturalColour(in, out, nullptr) ? 1 : -1; },
     false},
    {"Filters Apply", Filter, false},
    {"crop", Crop, true},
    {"Burn LUT (Save As)", BurnLut, false},
    {"SAR gain save", SarGain, false},
    {"palette band (colour ramp and pseudo-colour Save As)",
     [](auto& in, auto& out, auto&) {
         return colour::WritePaletteBand(in, out, 0, Grey(), colour::ValueClasses{-100, 300}, nullptr);
     },
     true},
    {"palette image (To Image)", PaletteImage, true},
    {"signature image", Signature, false},
};

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::string GdalInfo(const std::string& path) {
    return fixture::RunProgram("gdalinfo", {path}).value_or("gdalinfo failed on " + path);
}

TEST(DerivedGeoTiff, ACitationStoredAsAShortPassesEveryWriter) {
    if (!fixture::HaveProgram("gdalinfo")) GTEST_SKIP() << "gdalinfo is not installed";
    for (std::uint16_t bands : {1, 4}) {
        for (const Road& road : kRoads) {
            SCOPED_TRACE(std::string(road.name) + ", " + std::to_string(bands) + " band(s)");
            ScriptedUi ui;
            TempDir dir;
            const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
            ASSERT_TRUE(fixture::writeTiff(in, fixture::shortCitationRecipe(bands)));
            const int written = road.write(in, out, ui);
            std::set<std::string> expected = {"in.tif"};
            if (written == 1) {
                expected.insert("out.tif");
                const std::string info = GdalInfo(out);
                EXPECT_NE(info.find("Driver: GTiff"), std::string::npos) << info;
                EXPECT_NE(info.find("UTM zone 43N"), std::string::npos) << info;
                EXPECT_EQ(fixture::GdalComplaints(out), "");
            } else {
                // Refused: the road says why (a one-band source for a four-band tool).
                EXPECT_FALSE(ui.messages.empty());
                if (fs::exists(out)) expected.insert("out.tif");  // the copy "To Image" was given
            }
            for (const std::string& name : FilesIn(dir.path().string()))
                if (name != "SARMeans.txt") EXPECT_TRUE(expected.count(name)) << "left behind: " << name;
            // Every road serves the four-band twin.
            if (bands == 4) EXPECT_EQ(written, 1) << ui.lastText();
        }
    }
}

// Every road writes a BigTIFF when its output's samples pass the classic limit, and
// the same classic file up to it.
TEST(DerivedGeoTiff, EveryWriterTurnsToBigTiffPastTheClassicLimit) {
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        ScriptedUi ui;
        TempDir dir;
        const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
        ASSERT_TRUE(fixture::writeTiff(in, fixture::shortCitationRecipe(4)));
        EXPECT_EQ(fixture::BigTiffProblem(out, [&] { return road.write(in, out, ui) == 1; }), "") << ui.lastText();
    }
}

// The committed fuzz regressions are the two files above, as the fixture writes them.
TEST(DerivedGeoTiff, TheFuzzRegressionsAreTheFixtures) {
    TempDir dir;
    for (std::uint16_t bands : {1, 4}) {
        const std::string name = bands == 1 ? "citation_stored_as_a_short.tif" : "citation_stored_as_a_short_4_bands.tif";
        ASSERT_TRUE(fixture::writeTiff(dir.file(name), fixture::shortCitationRecipe(bands)));
        auto bytes = [](const std::string& path) {
            std::ifstream f(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(f), {});
        };
        const std::string made = bytes(dir.file(name));
        for (const char* program : {"enhance_files", "geotiff_image", "sarloader"})
            EXPECT_EQ(bytes(sky::testing::sourcePath(std::string("tests/fuzz/regressions/") + program + "/" + name)), made)
                << program << "/" << name;
    }
}

// A writer that keeps the source's samples keeps its declared no-data value, which a
// GIS reads back; the others write new values, for which it would not hold.
TEST(DerivedGeoTiff, WritersOfTheSourcesSamplesKeepItsNoDataValue) {
    if (!fixture::HaveProgram("gdalinfo")) GTEST_SKIP() << "gdalinfo is not installed";
    struct Source {
        const char* name;
        std::uint16_t bits, format, bands;
        const char* noData;
    };
    const Source sources[] = {{"Int16 elevation", 16, SAMPLEFORMAT_INT, 1, "-32768"},
                              {"8-bit four bands", 8, SAMPLEFORMAT_UINT, 4, "0"}};
    for (const Source& s : sources)
        for (const Road& road : kRoads) {
            if (!road.copiesSamples) continue;
            SCOPED_TRACE(std::string(road.name) + ", " + s.name);
            ScriptedUi ui;
            TempDir dir;
            const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
            fixture::TiffRecipe r;
            r.cols = 8, r.rows = 6, r.bands = s.bands, r.bits = s.bits, r.format = s.format;
            r.noData = s.noData;
            r.value = [&](int, std::uint32_t y, std::uint32_t x) {
                return (x + y) % 3 == 0 ? std::stod(s.noData) : double(10 * y + x + 1);
            };
            ASSERT_TRUE(fixture::writeTiff(in, r));
            const int written = road.write(in, out, ui);
            if (written != 1) {
                // Only "To Image" refuses: it colours 8-bit samples alone.
                EXPECT_EQ(s.bits, 16) << ui.lastText();
                continue;
            }
            const std::string info = GdalInfo(out);
            EXPECT_NE(info.find(std::string("NoData Value=") + s.noData), std::string::npos) << info;
            auto tif = raster::OpenTiff(out, "r");
            EXPECT_EQ(raster::ReadNoData(tif.get()), std::stod(s.noData));
        }
}

}  // namespace
