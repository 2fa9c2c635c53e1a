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
    // Every possible key id is probed because GTIFKeyInfo returns 0 for a key the file lacks. The
    // map then holds the whole key set, so two files compare equal only with the same ids, types
    // and values.
    for (int id = 1; id <= 65535; ++id) {
        int size = 0;
        tagtype_t type = TYPE_UNKNOWN;
        int count = GTIFKeyInfo(gtif.get(), geokey_t(id), &size, &type);
        if (count <= 0) continue;
        std::string text;
        if (type == TYPE_ASCII) {
            // The buffer has one more byte than the count, for the terminating null.
            std::vector<char> buf(count + 1);
            GTIFKeyGetASCII(gtif.get(), geokey_t(id), buf.data(), count + 1);
            text = buf.data();
        } else if (type == TYPE_SHORT) {
            std::vector<unsigned short> v(count);
            GTIFKeyGetSHORT(gtif.get(), geokey_t(id), v.data(), 0, count);
            // Each number is followed by a space, which is why a single value reads back as "32643
            // ".
            for (auto x : v) text += std::to_string(x) + " ";
        } else {
            // Any type other than ASCII and SHORT is read as DOUBLE.
            std::vector<double> v(count);
            GTIFKeyGetDOUBLE(gtif.get(), geokey_t(id), v.data(), 0, count);
            for (auto x : v) text += std::to_string(x) + " ";
        }
        keys[id] = {int(type), text};
    }
    return keys;
}

// Copies a double-array tag out of libtiff's storage. A missing tag or an unopened file gives an
// empty vector, so a tag absent from both files compares equal.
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
    // Without gdalinfo on the search path, the GDAL checks are skipped rather than failed.
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(exe, {QString::fromStdString(path)});
    // A run that times out after a minute or exits non-zero yields fixed text, not nullopt, so the
    // caller's comparison still runs.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::string("gdalinfo failed");
    std::string out = p.readAllStandardOutput().toStdString();
    // The path is taken out so that the reports of src and dst, which differ in file name, can be
    // compared.
    return std::regex_replace(out, std::regex(path), "FILE");
}

// Writes dst as a writer of the suite does: image tags, its own keys, the source's
// georeference copied on, the rows, then keys and directory.
// With a citation, it is set last, as the suite's writers set theirs.
bool CopyOnto(const std::string& src, const std::string& dst, TiffRecipe recipe, const std::vector<Key>& own,
              const char* citation = nullptr) {
    // The recipe is taken by value. Clearing its tie points, scale and matrix leaves the copied
    // georeference as the only source of those tags in dst.
    recipe.tiePoints.clear();
    recipe.pixelScale.clear();
    recipe.transformation.clear();
    auto in = raster::OpenTiff(src, "r");
    auto inKeys = raster::NewGtif(in.get());
    auto out = raster::OpenTiff(dst, "w");
    auto outKeys = raster::NewGtif(out.get());
    // A null output key handle stops the copy before any tag is written.
    if (!outKeys) return false;
    fixture::setTags(out.get(), recipe);
    // The destination's own keys go in before the copy, so the copy must replace or keep them.
    // Several values are written as a DOUBLE array; otherwise one value is written by its type,
    // and text is written with count 0.
    for (const auto& k : own) {
        if (!k.values.empty()) GTIFKeySet(outKeys.get(), k.id, TYPE_DOUBLE, int(k.values.size()), k.values.data());
        else if (k.type == TYPE_SHORT) GTIFKeySet(outKeys.get(), k.id, TYPE_SHORT, 1, int(k.value));
        else if (k.type == TYPE_DOUBLE) GTIFKeySet(outKeys.get(), k.id, TYPE_DOUBLE, 1, k.value);
        else GTIFKeySet(outKeys.get(), k.id, TYPE_ASCII, 0, k.text.c_str());
    }
    if (!raster::CopyGeoreference(in.get(), inKeys.get(), out.get(), outKeys.get())) return false;
    // Because it is set after the copy, the citation overrides whatever the copy put in that key.
    if (citation && !raster::SetTextKey(outKeys.get(), GTCitationGeoKey, citation)) return false;
    fixture::writePixels(out.get(), recipe);
    return raster::FlushGeoTiff(out.get(), outKeys.get());
}

TiffRecipe Projected() {
    // Holds nine keys covering SHORT codes, ASCII citations, single DOUBLEs and private id 60000
    // with three DOUBLEs. Tie points and scale stay at the recipe's defaults, which the GDAL
    // origin and pixel size checks below rely on.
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
    // Sixteen values form a 4 x 4 model transformation in place of tie point and scale, paired
    // with raster type 2.
    r.transformation = {10, 2, 0, 300000, 1, -10, 0, 2000000, 0, 0, 0, 0, 0, 0, 0, 1};
    r.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1},
              {GTRasterTypeGeoKey, TYPE_SHORT, 2},
              {ProjectedCSTypeGeoKey, TYPE_SHORT, 32644},
              {PCSCitationGeoKey, TYPE_ASCII, 0, "UTM 44"}};
    return r;
}

TiffRecipe Plain() {
    // Has no georeference tags and no keys, so the copy must add nothing.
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
        // A fresh directory per case keeps one case's files from being read by the next.
        sky::testing::TempDir dir;
        const std::string src = dir.file("src.tif"), dst = dir.file("dst.tif");
        ASSERT_TRUE(fixture::writeTiff(src, c.recipe)) << c.name;
        ASSERT_TRUE(CopyOnto(src, dst, c.recipe, {})) << c.name;
        EXPECT_EQ(ReadKeys(dst), ReadKeys(src)) << c.name;
        // The source must hold exactly the recipe's keys, so the equality above cannot be met by
        // two empty sets.
        EXPECT_EQ(ReadKeys(src).size(), c.recipe.keys.size()) << c.name;
        for (ttag_t tag : {TIFFTAG_GEOTIEPOINTS, TIFFTAG_GEOPIXELSCALE, TIFFTAG_GEOTRANSMATRIX})
            EXPECT_EQ(ReadTag(dst, tag), ReadTag(src, tag)) << c.name << " tag " << tag;
        if (auto report = GdalReport(src)) {
            EXPECT_EQ(GdalReport(dst), report) << c.name;
            // Only the tie point recipe has a known origin, pixel size and zone to check.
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
    // The destination already holds ProjectedCSType 32610 and VerticalUnits 9001. The source's
    // 32643 must win and the key absent from the source must stay, so dst ends with the nine
    // source keys plus one.
    ASSERT_TRUE(CopyOnto(src, dst, Projected(),
                         {{ProjectedCSTypeGeoKey, TYPE_SHORT, 32610}, {VerticalUnitsGeoKey, TYPE_SHORT, 9001}}));
    auto keys = ReadKeys(dst);
    EXPECT_EQ(keys[ProjectedCSTypeGeoKey].second, "32643 ");
    EXPECT_EQ(keys[VerticalUnitsGeoKey].second, "9001 ");
    EXPECT_EQ(keys.size(), Projected().keys.size() + 1);
}

// A key the destination holds in another type is replaced by the source's, in the
// type the source stores it in; libgeotiff freed storage it never allocated when a
// key changed type in place (free(): invalid pointer under the suite's writers).
TEST(GeoKeyCopy, KeysAreCopiedInTheTypeTheyAreStoredIn) {
    struct Case {
        const char* name;
        std::vector<Key> source, own;
    };
    const std::vector<Key> base = {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {ProjectedCSTypeGeoKey, TYPE_SHORT, 32643}};
    // Each case's source is the two base keys plus the one key whose type differs from the
    // destination's.
    auto with = [&](std::vector<Key> extra) {
        std::vector<Key> keys = base;
        keys.insert(keys.end(), extra.begin(), extra.end());
        return keys;
    };
    const Case cases[] = {
        {"citation as a SHORT over text", with({{GTCitationGeoKey, TYPE_SHORT, 7}}),
         {{GTCitationGeoKey, TYPE_ASCII, 0, "VANTOREL V1.0"}}},
        {"citation as a DOUBLE over text", with({{GTCitationGeoKey, TYPE_DOUBLE, 2.5}}),
         {{GTCitationGeoKey, TYPE_ASCII, 0, "VANTOREL V1.0"}}},
        {"text over a DOUBLE", with({{ProjFalseEastingGeoKey, TYPE_ASCII, 0, "500000"}}),
         {{ProjFalseEastingGeoKey, TYPE_DOUBLE, 1.0}}},
        {"a DOUBLE over a SHORT", with({{GTRasterTypeGeoKey, TYPE_DOUBLE, 1.0}}), {{GTRasterTypeGeoKey, TYPE_SHORT, 2}}},
        {"more DOUBLEs over one", with({{Key{GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 0, "", {1, 2, 3}}}}),
         {{GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 6378137.0}}},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        const std::string src = dir.file("src.tif"), dst = dir.file("dst.tif");
        TiffRecipe recipe;
        recipe.keys = c.source;
        ASSERT_TRUE(fixture::writeTiff(src, recipe)) << c.name;
        ASSERT_TRUE(CopyOnto(src, dst, recipe, c.own)) << c.name;
        // In this first pass, without a citation, every key must come out exactly as the source
        // stores it.
        EXPECT_EQ(ReadKeys(dst), ReadKeys(src)) << c.name;
        // The suite's citation then replaces whatever the copy left there.
        ASSERT_TRUE(CopyOnto(src, dst, recipe, c.own, "VANTOREL V1.0")) << c.name;
        // The citation must end as ASCII text even where the source stored that key as a number,
        // and every other key must still match the source.
        auto keys = ReadKeys(dst);
        EXPECT_EQ(keys[GTCitationGeoKey], std::make_pair(int(TYPE_ASCII), std::string("VANTOREL V1.0"))) << c.name;
        keys.erase(GTCitationGeoKey);
        auto expected = ReadKeys(src);
        expected.erase(GTCitationGeoKey);
        EXPECT_EQ(keys, expected) << c.name;
        // GDAL must still open the result as a GeoTIFF.
        if (auto report = GdalReport(dst)) EXPECT_NE(report->find("Driver: GTiff"), std::string::npos) << c.name;
    }
}

// DOUBLE values beyond the room of libgeotiff's value table would be written past its
// end: such a key is left out and said so, the others are copied.
TEST(GeoKeyCopy, AKeyThatDoesNotFitIsLeftOutWithANote) {
    sky::testing::TempDir dir;
    const std::string src = dir.file("src.tif");
    TiffRecipe recipe;
    // The source holds 600 DOUBLEs in private key 60000, next to one ordinary SHORT key.
    recipe.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {Key{geokey_t(60000), TYPE_DOUBLE, 0, "", std::vector<double>(600, 1.5)}}};
    ASSERT_TRUE(fixture::writeTiff(src, recipe));
    auto in = raster::OpenTiff(src, "r");
    auto inKeys = raster::NewGtif(in.get());
    auto out = raster::OpenTiff(dir.file("dst.tif"), "w");
    auto outKeys = raster::NewGtif(out.get());
    // The 500 DOUBLEs already held in dst leave too little room for the source's 600.
    const std::vector<double> held(500, 2.5);
    ASSERT_TRUE(GTIFKeySet(outKeys.get(), geokey_t(60001), TYPE_DOUBLE, int(held.size()), held.data()));
    std::vector<std::string> leftOut;
    // The copy still returns true. The oversized key is left out with exactly one note naming the
    // key and its count, that note appears in the last TIFF message, and the SHORT key still
    // arrives with count 1.
    EXPECT_TRUE(raster::CopyGeoKeys(inKeys.get(), outKeys.get(), &leftOut));
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_NE(leftOut[0].find("GeoKey 60000"), std::string::npos) << leftOut[0];
    EXPECT_NE(leftOut[0].find("600 DOUBLE values"), std::string::npos) << leftOut[0];
    EXPECT_NE(raster::LastTiffMessage().find(leftOut[0]), std::string::npos);
    int size = 0;
    tagtype_t type = TYPE_UNKNOWN;
    EXPECT_EQ(GTIFKeyInfo(outKeys.get(), geokey_t(60000), &size, &type), 0);
    EXPECT_EQ(GTIFKeyInfo(outKeys.get(), GTModelTypeGeoKey, &size, &type), 1);
}

TEST(GeoKeyCopy, MissingHandlesAreRefused) {
    // Each call lacks at least one handle and must return false rather than copy.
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
