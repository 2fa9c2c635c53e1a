// The georeference of one GeoTIFF copied onto a new file reads back the same
// through libgeotiff and through GDAL.
#include "raster/core/GeoKeyCopy.h"
#include "raster/core/TiffHandles.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <map>
#include <regex>

namespace {

using fixture::Key;
using fixture::TiffRecipe;

// Every key of a file: id -> type and its values as text.
std::map<int, std::pair<int, std::string>> ReadKeys(const std::string& path) {
    std::map<int, std::pair<int, std::string>> keys;
    auto tif = raster::OpenTiff(path, "r");
    auto gtif = raster::NewGtif(tif.get());
    if (!gtif) return keys;
    for (int id = 1; id <= 65535; ++id) {
        int size = 0;
        tagtype_t type = TYPE_UNKNOWN;
        int count = GTIFKeyInfo(gtif.get(), geokey_t(id), &size, &type);
        if (count <= 0) continue;
        std::string text;
        if (type == TYPE_ASCII) {
            std::vector<char> buf(count + 1);
            GTIFKeyGetASCII(gtif.get(), geokey_t(id), buf.data(), count + 1);
            text = buf.data();
        } else if (type == TYPE_SHORT) {
            std::vector<unsigned short> v(count);
            GTIFKeyGetSHORT(gtif.get(), geokey_t(id), v.data(), 0, count);
            for (auto x : v) text += std::to_string(x) + " ";
        } else {
            std::vector<double> v(count);
            GTIFKeyGetDOUBLE(gtif.get(), geokey_t(id), v.data(), 0, count);
            for (auto x : v) text += std::to_string(x) + " ";
        }
        keys[id] = {int(type), text};
    }
    return keys;
}

std::vector<double> ReadTag(const std::string& path, ttag_t tag) {
    auto tif = raster::OpenTiff(path, "r");
    std::uint16_t count = 0;
    double* values = nullptr;
    if (!tif || !TIFFGetField(tif.get(), tag, &count, &values) || !values) return {};
    return std::vector<double>(values, values + count);
}

// gdalinfo's report with the file's own name taken out; nothing when GDAL is missing.
std::optional<std::string> GdalReport(const std::string& path) {
    const QString exe = QStandardPaths::findExecutable("gdalinfo");
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(exe, {QString::fromStdString(path)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::string("gdalinfo failed");
    std::string out = p.readAllStandardOutput().toStdString();
    return std::regex_replace(out, std::regex(path), "FILE");
}

// Writes dst as a writer of the suite does: image tags, its own keys, the source's
// georeference copied on, the rows, then keys and directory.
bool CopyOnto(const std::string& src, const std::string& dst, TiffRecipe recipe, const std::vector<Key>& own) {
    recipe.tiePoints.clear();
    recipe.pixelScale.clear();
    recipe.transformation.clear();
    auto in = raster::OpenTiff(src, "r");
    auto inKeys = raster::NewGtif(in.get());
    auto out = raster::OpenTiff(dst, "w");
    auto outKeys = raster::NewGtif(out.get());
    if (!outKeys) return false;
    fixture::setTags(out.get(), recipe);
    for (const auto& k : own) GTIFKeySet(outKeys.get(), k.id, TYPE_SHORT, 1, int(k.value));
    if (!raster::CopyGeoreference(in.get(), inKeys.get(), out.get(), outKeys.get())) return false;
    fixture::writePixels(out.get(), recipe);
    return raster::FlushGeoTiff(out.get(), outKeys.get());
}

TiffRecipe Projected() {
    TiffRecipe r;
    r.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1},
              {GTRasterTypeGeoKey, TYPE_SHORT, 1},
              {GTCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 43N"},
              {GeogCitationGeoKey, TYPE_ASCII, 0, "WGS 84|"},
              {ProjectedCSTypeGeoKey, TYPE_SHORT, 32643},
              {ProjLinearUnitsGeoKey, TYPE_SHORT, 9001},
              {GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 6378137.0},
              {GeogInvFlatteningGeoKey, TYPE_DOUBLE, 298.257223563},
              {Key{geokey_t(60000), TYPE_DOUBLE, 0, "", {1.5, -2.25, 1e9}}}};
    return r;
}

TiffRecipe Transformed() {
    TiffRecipe r;
    r.tiePoints.clear();
    r.pixelScale.clear();
    r.transformation = {10, 2, 0, 300000, 1, -10, 0, 2000000, 0, 0, 0, 0, 0, 0, 0, 1};
    r.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1},
              {GTRasterTypeGeoKey, TYPE_SHORT, 2},
              {ProjectedCSTypeGeoKey, TYPE_SHORT, 32644},
              {PCSCitationGeoKey, TYPE_ASCII, 0, "UTM 44"}};
    return r;
}

TiffRecipe Plain() {
    TiffRecipe r;
    r.tiePoints.clear();
    r.pixelScale.clear();
    r.keys.clear();
    return r;
}

TEST(GeoKeyCopy, CopiedFileReadsBackTheSame) {
    struct Case {
        const char* name;
        TiffRecipe recipe;
    };
    const Case cases[] = {{"tie point and scale", Projected()}, {"transformation", Transformed()}, {"none", Plain()}};
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        const std::string src = dir.file("src.tif"), dst = dir.file("dst.tif");
        ASSERT_TRUE(fixture::writeTiff(src, c.recipe)) << c.name;
        ASSERT_TRUE(CopyOnto(src, dst, c.recipe, {})) << c.name;
        EXPECT_EQ(ReadKeys(dst), ReadKeys(src)) << c.name;
        EXPECT_EQ(ReadKeys(src).size(), c.recipe.keys.size()) << c.name;
        for (ttag_t tag : {TIFFTAG_GEOTIEPOINTS, TIFFTAG_GEOPIXELSCALE, TIFFTAG_GEOTRANSMATRIX})
            EXPECT_EQ(ReadTag(dst, tag), ReadTag(src, tag)) << c.name << " tag " << tag;
        if (auto report = GdalReport(src)) {
            EXPECT_EQ(GdalReport(dst), report) << c.name;
            if (!c.recipe.tiePoints.empty()) {
                EXPECT_NE(report->find("Origin = (500000.000000000000000,4000000.000000000000000)"), std::string::npos);
                EXPECT_NE(report->find("Pixel Size = (30.000000000000000,-30.000000000000000)"), std::string::npos);
                EXPECT_NE(report->find("UTM zone 43N"), std::string::npos);
            }
        }
    }
}

TEST(GeoKeyCopy, KeysOfTheDestinationAreReplacedOrKept) {
    sky::testing::TempDir dir;
    const std::string src = dir.file("src.tif"), dst = dir.file("dst.tif");
    ASSERT_TRUE(fixture::writeTiff(src, Projected()));
    ASSERT_TRUE(CopyOnto(src, dst, Projected(),
                         {{ProjectedCSTypeGeoKey, TYPE_SHORT, 32610}, {VerticalUnitsGeoKey, TYPE_SHORT, 9001}}));
    auto keys = ReadKeys(dst);
    EXPECT_EQ(keys[ProjectedCSTypeGeoKey].second, "32643 ");
    EXPECT_EQ(keys[VerticalUnitsGeoKey].second, "9001 ");
    EXPECT_EQ(keys.size(), Projected().keys.size() + 1);
}

TEST(GeoKeyCopy, MissingHandlesAreRefused) {
    sky::testing::TempDir dir;
    ASSERT_TRUE(fixture::writeTiff(dir.file("a.tif"), Projected()));
    auto tif = raster::OpenTiff(dir.file("a.tif"), "r");
    auto gtif = raster::NewGtif(tif.get());
    EXPECT_FALSE(raster::CopyGeoKeys(gtif.get(), nullptr));
    EXPECT_FALSE(raster::CopyGeoKeys(nullptr, gtif.get()));
    EXPECT_FALSE(raster::CopyGeoreferenceTags(tif.get(), nullptr));
    EXPECT_FALSE(raster::CopyGeoreference(nullptr, nullptr, tif.get(), gtif.get()));
}

}  // namespace
