/*
 * Tests the projection helpers. ComputeStateParameters builds Lambert or Transverse Mercator
 * parameters from a row of kStateTable. ToGeographic and ToGeocoded convert corner pairs between
 * map metres and degrees. WriteProjectionKeys and ReadProjectionKeys store the parameters as
 * GeoTIFF keys and read them back. Key files are written through libtiff handles into a temporary
 * folder, and ReadProjectionKeys leaves any value it finds no key for unchanged.
 */
#include "tools/alignor/core/Projection.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

using namespace alignor;

namespace {

// A Lambert conformal conic setup with parallels 13 and 31 and an origin at longitude 81, latitude
// 22.5.
ProjectionParams Lcc() {
    ProjectionParams p;
    p.kind = kLambert;
    p.falseEasting = 1000000, p.falseNorthing = 1200000;
    p.stdParallel1 = 13, p.stdParallel2 = 31, p.originLongitude = 81, p.originLatitude = 22.5;
    return p;
}

// A Transverse Mercator setup with origin longitude 77, latitude 28.625 and scale 0.9996.
ProjectionParams Tm() {
    ProjectionParams p;
    p.kind = kTransverseMercator;
    p.falseEasting = 500000, p.falseNorthing = 900000;
    p.originLongitude = 77, p.originLatitude = 28.625, p.scaleFactor = 0.9996;
    return p;
}

// An empty 1 x 1 GeoTIFF carrying the projection keys.
bool WriteKeysFile(const std::string& path, const ProjectionParams& p) {
    raster::TiffPtr tif = raster::OpenTiff(path, "w");
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    std::uint8_t pixel = 0;
    // The single 8-bit pixel gives the file its image data before the keys are added.
    TIFFWriteScanline(tif.get(), &pixel, 0, 0);
    raster::GtifPtr keys = raster::NewGtif(tif.get());
    // Returns false when writing the keys or flushing them fails.
    return WriteProjectionKeys(keys.get(), p) && raster::FlushGeoTiff(tif.get(), keys.get());
}

}  // namespace

TEST(StateProjection, ParallelsAtASixthOrAQuarterOfTheRange) {
    struct Case {
        int row;
        double p1, p2, lon;
    };
    // Rows 10, 5 and 0 of kStateTable, each with the parallels and central longitude it must give.
    for (const Case& c : {Case{10, 13.0, 31.0, 81.0}, Case{5, 28.375, 28.875, 77.0}, Case{0, 13.75, 18.75, 80.875}}) {
        const ProjectionParams p = ComputeStateParameters(c.row, kLambert, ProjectionParams{});
        EXPECT_EQ(p.kind, kLambert);
        EXPECT_DOUBLE_EQ(p.stdParallel1, c.p1) << kStateTable[c.row].name;
        EXPECT_DOUBLE_EQ(p.stdParallel2, c.p2) << kStateTable[c.row].name;
        EXPECT_DOUBLE_EQ(p.originLongitude, c.lon);
        // For Lambert, the origin latitude must fall strictly between the two parallels and the
        // scale factor just under 1.
        EXPECT_GT(p.originLatitude, c.p1);
        EXPECT_LT(p.originLatitude, c.p2);
        EXPECT_GT(p.scaleFactor, 0.98);
        EXPECT_LT(p.scaleFactor, 1.0);
    }
    EXPECT_STREQ(kStateTable[30].name, "WEST BENGAL");
}

TEST(StateProjection, TransverseMercatorKeepsFalseOriginAndParallels) {
    ProjectionParams shown;
    shown.falseEasting = shown.falseNorthing = 1000000;
    shown.stdParallel1 = 1, shown.stdParallel2 = 2;
    // Shown values are a false origin of 1000000 and parallels of 1 and 2. The Transverse Mercator
    // result must keep them while taking the origin and scale from row 5.
    const ProjectionParams p = ComputeStateParameters(5, kTransverseMercator, shown);
    EXPECT_EQ(p.kind, kTransverseMercator);
    EXPECT_DOUBLE_EQ(p.originLongitude, 77.0);
    EXPECT_DOUBLE_EQ(p.originLatitude, 28.625);
    EXPECT_GE(p.scaleFactor, 0.99);
    EXPECT_LE(p.scaleFactor, 0.999999 + 1e-7);
    EXPECT_EQ(p.falseEasting, 1000000);
    EXPECT_EQ(p.stdParallel1, 1);
}

TEST(ProjectionCorners, GeographicAndBackInBothProjections) {
    // Upper-left then lower-right, E before N: a box 300 km wide and 350 km tall in map metres.
    const Corners map{850000.0, 1400000.0, 1150000.0, 1050000.0};
    for (const ProjectionParams& p : {Lcc(), Tm()}) {
        const Corners geo = ToGeographic(p, map);
        EXPECT_GT(geo.ulE, 60);  // longitude in the E edit
        EXPECT_LT(geo.ulE, 100);
        EXPECT_GT(geo.ulN, 20);  // latitude in the N edit
        EXPECT_LT(geo.ulN, 40);
        EXPECT_LT(geo.lrN, geo.ulN);
        // The way back must land within a thousandth of a map unit of the starting metres.
        const Corners back = ToGeocoded(p, geo);
        EXPECT_NEAR(back.ulE, map.ulE, 1e-3) << p.kind;
        EXPECT_NEAR(back.ulN, map.ulN, 1e-3) << p.kind;
        EXPECT_NEAR(back.lrE, map.lrE, 1e-3) << p.kind;
        EXPECT_NEAR(back.lrN, map.lrN, 1e-3) << p.kind;
    }
}

TEST(ProjectionKeys, WrittenKeysReadBackByTransformationCode) {
    sky::testing::TempDir dir;
    struct Case {
        ProjectionParams written;
        int code;
    };
    // Each setup is paired with the transformation code the read must report for it.
    for (const Case& c : {Case{Lcc(), 8}, Case{Tm(), 1}}) {
        ASSERT_TRUE(WriteKeysFile(dir.file("k.tif"), c.written));
        ProjectionParams read;
        // The read starts from the other kind, so the test can see that the file sets it.
        read.kind = 1 - c.written.kind;
        KeyCodes codes;
        ASSERT_TRUE(ReadProjectionKeys(dir.file("k.tif"), read, &codes));
        EXPECT_EQ(codes.coordTrans, c.code);
        EXPECT_EQ(codes.ellipsoid, 32767);
        EXPECT_EQ(read.kind, c.written.kind);
        // Every parameter must come back exactly equal, with no tolerance.
        EXPECT_EQ(read.falseEasting, c.written.falseEasting);
        EXPECT_EQ(read.falseNorthing, c.written.falseNorthing);
        EXPECT_EQ(read.originLatitude, c.written.originLatitude);
        EXPECT_EQ(read.originLongitude, c.written.originLongitude);
        EXPECT_EQ(read.stdParallel1, c.written.stdParallel1);
        EXPECT_EQ(read.stdParallel2, c.written.stdParallel2);
        EXPECT_EQ(read.scaleFactor, c.written.scaleFactor);
    }
}

TEST(ProjectionKeys, OtherCodesAndMissingKeysLeaveValues) {
    sky::testing::TempDir dir;
    fixture::TiffRecipe utm;  // UTM by EPSG code: no transformation key at all
    ASSERT_TRUE(fixture::writeTiff(dir.file("utm.tif"), utm));
    ProjectionParams p = Lcc();
    KeyCodes codes;
    // A file without a transformation key still reads, with code 0, and leaves p, the Lambert
    // setup, untouched.
    ASSERT_TRUE(ReadProjectionKeys(dir.file("utm.tif"), p, &codes));
    EXPECT_EQ(codes.coordTrans, 0);
    EXPECT_EQ(p.kind, kLambert);
    EXPECT_EQ(p.originLongitude, 81);
    EXPECT_EQ(p.falseEasting, 1000000);

    // TM written elsewhere: plain false easting and northing keys.
    fixture::TiffRecipe tm;
    // Only the transformation code and three values are written. The origin latitude is left out.
    tm.keys = {{ProjCoordTransGeoKey, TYPE_SHORT, 1}, {ProjFalseEastingGeoKey, TYPE_DOUBLE, 300000},
               {ProjFalseNorthingGeoKey, TYPE_DOUBLE, 100}, {ProjNatOriginLongGeoKey, TYPE_DOUBLE, 75}};
    ASSERT_TRUE(fixture::writeTiff(dir.file("tm.tif"), tm));
    // The same p is reused, so fields this file lacks keep their Lambert values.
    ASSERT_TRUE(ReadProjectionKeys(dir.file("tm.tif"), p));
    EXPECT_EQ(p.kind, kTransverseMercator);
    EXPECT_EQ(p.falseEasting, 300000);
    EXPECT_EQ(p.falseNorthing, 100);
    EXPECT_EQ(p.originLongitude, 75);
    EXPECT_EQ(p.originLatitude, 22.5);  // missing: unchanged
    // A file that does not exist makes the read fail.
    EXPECT_FALSE(ReadProjectionKeys(dir.file("none.tif"), p));
}
