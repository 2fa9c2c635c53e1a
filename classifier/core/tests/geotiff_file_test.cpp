/*
 * Checks CGeoTiffFile against files written from recipes: refusals and their error texts, line
 * reads with damaged strips, header values, pixel walks through Buffer in every layout, and
 * georeferenced output with a colour map. Where gdal-bin or proj-bin are installed, decoded
 * samples and latitudes are compared with what those tools produce; otherwise those tests skip.
 * Every test opens a file the same way: set m_path, call Open, then ReadHeader. Messages the class
 * reports collect in the fixture's ScriptedUi, so each test either clears them per case or checks
 * that none appeared.
 */
#include "classifier/core/Buffer.h"
#include "classifier/core/GeoTiffFile.h"
#include "platform/testing/Programs.h"
#include "raster/tests/GdalFiles.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

using fixture::Key;
using fixture::TiffRecipe;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Keys of a Lambert conformal conic scene on the classifier's ellipsoid.
std::vector<Key> LambertKeys() {
    // The false easting 2743195.5 sits in ProjFalseEastingGeoKey here, which the header test
    // expects back as m_falseEasting. The citation runs past 30 characters, so the palette test
    // can check that its copy is cut to 30.
    return {{GTModelTypeGeoKey, TYPE_SHORT, 1},
            {GTRasterTypeGeoKey, TYPE_SHORT, 1},
            {ProjectedCSTypeGeoKey, TYPE_SHORT, 32767},
            {ProjCoordTransGeoKey, TYPE_SHORT, 8},
            {ProjLinearUnitsGeoKey, TYPE_SHORT, 9001},
            {GeogEllipsoidGeoKey, TYPE_SHORT, 7015},
            {GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 6377301.243},
            {GeogSemiMinorAxisGeoKey, TYPE_DOUBLE, 6356100.231},
            {ProjStdParallel1GeoKey, TYPE_DOUBLE, 12.472944},
            {ProjStdParallel2GeoKey, TYPE_DOUBLE, 35.172806},
            {ProjFalseOriginLatGeoKey, TYPE_DOUBLE, 32.5},
            {ProjFalseOriginLongGeoKey, TYPE_DOUBLE, 68},
            {ProjFalseEastingGeoKey, TYPE_DOUBLE, 2743195.5},
            {ProjFalseNorthingGeoKey, TYPE_DOUBLE, 914398.5},
            {GTCitationGeoKey, TYPE_ASCII, 0, "Lambert conformal conic, Everest 1830 ellipsoid"}};
}

// No ProjectedCSTypeGeoKey, ellipsoid or unit keys: the transverse Mercator method comes only from
// ProjCoordTransGeoKey. The header test expects m_isMercator and a false easting of 500000 from
// these keys alone.
std::vector<Key> MercatorKeys() {
    return {{GTModelTypeGeoKey, TYPE_SHORT, 1},
            {GTRasterTypeGeoKey, TYPE_SHORT, 1},
            {ProjCoordTransGeoKey, TYPE_SHORT, 1},
            {ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 0.9996},
            {ProjNatOriginLatGeoKey, TYPE_DOUBLE, 0},
            {ProjNatOriginLongGeoKey, TYPE_DOUBLE, 75},
            {ProjFalseEastingGeoKey, TYPE_DOUBLE, 500000},
            {ProjFalseNorthingGeoKey, TYPE_DOUBLE, 0}};
}

// Each TEST_F gets its own dir and ui, so files and messages never carry over from one test to the
// next.
class GeoTiffTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, so the path still comes back after a failed write and the open
    // that follows reports its own error. Calls that keep the default name overwrite the same
    // file, which is why each case opens its file before the next Write.
    std::string Write(const TiffRecipe& r, const std::string& name = "scene.tif") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, r));
        return path;
    }
    // Open must come before ReadHeader, and && skips ReadHeader when Open fails. This is why a
    // refusal yields exactly one message, from whichever step refused.
    bool OpenAndRead(CGeoTiffFile& f, const std::string& path) {
        f.m_path = path;
        return f.Open() && f.ReadHeader();
    }

    // dir.file joins a name onto this test's folder; every file a test writes lives here.
    TempDir dir;
    // Keeps each message's text, caption and detail. They pile up across calls within a test, so
    // the looping tests clear it per case.
    ScriptedUi ui;
};

// Every case must fail to open or read its header, and show exactly one "Error" message. Its
// detail begins with the path and holds the case's reason somewhere after it.
TEST_F(GeoTiffTest, RefusalsAndTheirTexts) {
    TiffRecipe twelve;
    twelve.bits = 12;
    TiffRecipe real;
    real.bits = 32;
    real.format = SAMPLEFORMAT_IEEEFP;
    TiffRecipe dem = fixture::recipeOf(fixture::kKinds[3]);  // signed 16 bits, a DEM's -32768 among them
    TiffRecipe complex;  // a radar scene's complex 16-bit integers: 32 bits a sample
    complex.bits = 32;
    complex.format = SAMPLEFORMAT_COMPLEXINT;
    TiffRecipe half;
    half.bits = 16;
    half.format = SAMPLEFORMAT_IEEEFP;
    // A file with a .tif name but no TIFF content, which must be refused by its content rather
    // than its name.
    sky::testing::writeFile(dir.file("text.tif"), "not a tiff at all");
    // Opening a FIFO for reading blocks until a writer appears, and no writer exists here. The
    // case only finishes if the pipe is refused before anything reads from it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    // 37 x 7 pixels whose tiles claim 65536 x 16384: a few hundred bytes asking for a gigabyte.
    sky::testing::writeFile(dir.file("tiles.tif"),
                            fixture::BuildTiff({{256, 4, {37}}, {257, 4, {7}}, {258, 3, {8}}, {259, 3, {1}},
                                                {262, 3, {1}}, {277, 3, {1}}, {284, 3, {1}}, {322, 4, {65536}},
                                                {323, 4, {16384}}, {324, 4, {0}}, {325, 4, {2048}}},
                                               std::string(2048, '\x11')));
    // One 8-bit band, so each row is 20 bytes, one per strip.
    fixture::PlainImage twelveRows;  // 20 x 12, a row a strip
    const std::string whole = fixture::BuildPlainTiff(twelveRows);
    // Removing 5 * 20 + 7 = 107 bytes drops rows 8 to 12 whole and the last 7 bytes of row 7. The
    // expected reason therefore names rows 7 to 12.
    sky::testing::writeFile(dir.file("cut.tif"), whole.substr(0, whole.size() - 5 * 20 - 7));
    // With separate planes each band is 12 rows of 20 bytes, so removing 12 * 20 = 240 bytes drops
    // band 3 exactly, as the "rows 1 to 12 of band 3" reason expects.
    fixture::PlainImage bands = twelveRows;  // band-sequential, bands 1 and 2 whole
    bands.bands = 3;
    bands.separate = true;
    const std::string sequential = fixture::BuildPlainTiff(bands);
    sky::testing::writeFile(dir.file("cutband.tif"), sequential.substr(0, sequential.size() - 12 * 20));
    // Kinds of samples the view cannot draw.
    const auto photometric = [&](const char* name, std::uint16_t value, std::uint16_t samples) {
        // Each file is a small 8 x 4 image whose only unusual feature is its photometric value and
        // sample count.
        TiffRecipe r;
        r.cols = 8;
        r.rows = 4;
        r.bands = samples;
        r.photometric = value;
        return Write(r, name);
    };
    // 8 x 4 pixels of YCbCr, not subsampled (so every row reads whole), uncompressed.
    sky::testing::writeFile(dir.file("ycbcr.tif"),
                            fixture::BuildTiff({{256, 4, {8}}, {257, 4, {4}}, {258, 3, {8, 8, 8}}, {259, 3, {1}},
                                                {262, 3, {6}}, {273, 4, {0}}, {277, 3, {3}}, {278, 4, {4}},
                                                {279, 4, {96}}, {284, 3, {1}}, {530, 3, {1, 1}}},
                                               std::string(96, '\x40')));
    // message is the short text checked exactly. reason is only searched for as a substring, so it
    // may be a fragment of the detail.
    struct Case {
        const char* name;
        std::string path;
        std::string message;
        const char* reason;  // in the detail, after the path
    };
    // For the empty name, both the path and the reason are empty strings. rfind("", 0) and
    // find("") both return 0, so that case checks only the message text and caption.
    const Case cases[] = {
        {"CMYK", photometric("cmyk.tif", PHOTOMETRIC_SEPARATED, 4), "File Type is not Proper",
         "photometric interpretation 5 (separated, such as CMYK) cannot be shown: grey, RGB, palette and "
         "JPEG-compressed YCbCr are taken"},
        {"CIE L*a*b*", photometric("lab.tif", PHOTOMETRIC_CIELAB, 3), "File Type is not Proper",
         "photometric interpretation 8 (CIE L*a*b*) cannot be shown"},
        {"YCbCr uncompressed", dir.file("ycbcr.tif"), "File Type is not Proper",
         "photometric interpretation 6 (YCbCr, not JPEG-compressed) cannot be shown"},
        {"no name", "", "File Name is not valid", ""},
        {"missing", dir.file("missing.tif"), "File Can't be open", "No such file"},
        {"a folder", dir.path().string(), "File Can't be open", "folder"},
        {"a named pipe, at once", dir.file("pipe.tif"), "File Can't be open", "named pipe"},
        {"not a TIFF", dir.file("text.tif"), "File Can't be open", "it is not a TIFF file"},
        {"12 bits", Write(twelve, "twelve.tif"), "12 Data type does not supported in this module",
         "its samples are 12-bit unsigned integers; unsigned 8- or 16-bit integer samples are taken"},
        {"32-bit reals", Write(real, "real.tif"), "32 Data type does not supported in this module",
         "its samples are 32-bit reals;"},
        {"complex 16 bits", Write(complex, "complex.tif"), "32 Data type does not supported in this module",
         "its samples are complex 16-bit integers;"},
        {"16-bit reals", Write(half, "half.tif"), "16 Data type does not supported in this module",
         "its samples are 16-bit reals;"},
        {"signed 16 bits", Write(dem, "dem.tif"), "16 Data type does not supported in this module",
         "signed 16-bit integers"},
        {"tiles far beyond the file", dir.file("tiles.tif"), "File Type is not Proper", "its tags claim tiles of 65536 x 16384 pixels"},
        {"cut short in row 7", dir.file("cut.tif"), "File Can't be open", "cut short: rows 7 to 12"},
        {"band 3 cut off", dir.file("cutband.tif"), "File Can't be open",
         "cut short: rows 1 to 12 of band 3 lie beyond its end"},
    };
    // A fresh CGeoTiffFile and an empty message list per case, so each count of one belongs to
    // that case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        CGeoTiffFile f;
        EXPECT_FALSE(OpenAndRead(f, c.path));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].caption, "Error");
        // rfind with a start of 0 can only match at position 0, so this is a prefix test: the
        // detail must begin with the path.
        EXPECT_EQ(ui.messages[0].detail.rfind(c.path, 0), 0u) << ui.messages[0].detail;
        EXPECT_NE(ui.messages[0].detail.find(c.reason), std::string::npos) << ui.messages[0].detail;
    }
    // An object that was never opened must refuse both calls, with -1 from ReadLine as for an
    // unreadable row.
    CGeoTiffFile closed;
    EXPECT_FALSE(closed.ReadHeader());
    std::uint8_t line[8];
    EXPECT_EQ(closed.ReadLine(line, 0), -1);
}

// Rows that do not decode are told once, with the file, the row and the reason; the
// line then holds zeros, never an earlier row, and the file is marked as not read whole.
TEST_F(GeoTiffTest, UnreadableRowsAreToldOnce) {
    // Two rows per strip over six rows, so strip index 1 holds row indices 2 and 3, shown to users
    // as rows 3 and 4.
    TiffRecipe r;
    r.cols = 9;
    r.rows = 6;
    r.bands = 2;
    r.compression = COMPRESSION_ADOBE_DEFLATE;
    r.rowsPerStrip = 2;
    const std::string path = Write(r);
    ASSERT_TRUE(fixture::DamageStrile(path, 1));  // rows 3 and 4
    CGeoTiffFile f;
    ASSERT_TRUE(OpenAndRead(f, path));
    // Filled with 0xAA so the test can tell whether a failed read really zeroed the line rather
    // than leaving it untouched.
    std::vector<std::uint8_t> line(f.LineBytes(), 0xAA);
    // ReadLine returns 1 for a row read whole. Before any failure, ReadFailed is still false.
    EXPECT_EQ(f.ReadLine(line.data(), 0), 1);
    EXPECT_FALSE(f.ReadFailed());
    // Both rows of the damaged strip, then row 2 again. Each call returns -1 and zeros the line,
    // yet the message list below still holds a single entry.
    for (std::uint32_t row : {2u, 3u, 2u}) {
        std::fill(line.begin(), line.end(), 0xAA);
        EXPECT_EQ(f.ReadLine(line.data(), row), -1) << row;
        EXPECT_EQ(line, std::vector<std::uint8_t>(line.size(), 0)) << row;
    }
    // Rows after the damage still read. ReadFailed stays true once set, marking the file as not
    // read whole.
    EXPECT_EQ(f.ReadLine(line.data(), 5), 1);
    EXPECT_TRUE(f.ReadFailed());
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error in Reading the Input File"});
    // The detail starts with the path, a newline and the 1-based row: row index 2 is told as "row
    // 3".
    EXPECT_EQ(ui.messages[0].detail.rfind(path + "\nrow 3 cannot be read", 0), 0u) << ui.messages[0].detail;
}

// For each recipe, the header fields must match the recipe. Close must then clear m_open and
// m_path.
TEST_F(GeoTiffTest, HeaderValues) {
    struct Case {
        const char* name;
        TiffRecipe recipe;
        std::uint8_t planes;
        double originX, originY;
        double sizeX, sizeY;
        bool lambert, mercator;
        double falseEasting;
    };
    // A default recipe; its comment gives the size, depth and 30 m UTM georeference the first case
    // expects.
    TiffRecipe single;  // 4 x 3, 8 bits, one band, UTM keys, 30 m
    TiffRecipe three;
    three.bands = 3;
    three.bits = 16;
    // Separate planes give a plane count equal to the three bands; a contiguous file has one
    // plane.
    three.planar = PLANARCONFIG_SEPARATE;
    three.pixelScale = {23.75, 0.4, 0};
    three.keys = LambertKeys();
    TiffRecipe bare;
    // With no tie point and no scale, the expected origin is 0, 0 and the expected pixel size is 1
    // x 1.
    bare.tiePoints = {};
    bare.pixelScale = {};
    bare.keys = MercatorKeys();
    const Case cases[] = {
        // Transverse Mercator by its EPSG code; no false easting key.
        {"one band, planar 1", single, 1, 500000, 4000000, 30, 30, false, true, -1.0},
        // The pixel size as the file has it.
        {"three bands, planar 2, Lambert", three, 3, 500000, 4000000, 23.75, 0.4, true, false, 2743195.5},
        {"no tie point nor scale, transverse Mercator", bare, 1, 0, 0, 1, 1, false, true, 500000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoTiffFile f;
        ASSERT_TRUE(OpenAndRead(f, Write(c.recipe)));
        EXPECT_EQ(f.m_rows, c.recipe.rows);
        EXPECT_EQ(f.m_columns, c.recipe.cols);
        EXPECT_EQ(f.m_samplesPerPixel, c.recipe.bands);
        EXPECT_EQ(f.m_bitsPerSample, c.recipe.bits);
        EXPECT_EQ(f.m_planarConfig, c.recipe.planar);
        EXPECT_EQ(f.m_planeCount, c.planes);
        EXPECT_EQ(f.m_photometric, PHOTOMETRIC_MINISBLACK);
        EXPECT_EQ(f.GetOriginX(), c.originX);
        EXPECT_EQ(f.GetOriginY(), c.originY);
        EXPECT_EQ(f.m_pixelSizeX, c.sizeX);
        EXPECT_EQ(f.m_pixelSizeY, c.sizeY);
        EXPECT_EQ(f.m_isLambert, c.lambert);
        EXPECT_EQ(f.m_isMercator, c.mercator);
        EXPECT_EQ(f.m_falseEasting, c.falseEasting);
        EXPECT_TRUE(ui.messages.empty());
        // Close is called on each file, so every case also checks the reset state.
        f.Close();
        EXPECT_FALSE(f.m_open);
        EXPECT_EQ(f.m_path, "");
    }
}

// Every pixel of a scene walked through the pixel buffer the way a classification does.
std::vector<std::vector<std::uint16_t>> WalkPixels(CGeoTiffFile& f, bool backwards = false) {
    // Buffer16 for 16-bit files and Buffer8 otherwise, the way a classification would choose.
    // GetValORG fills uint16_t either way.
    std::unique_ptr<Buffer> b(f.m_bitsPerSample == 16 ? static_cast<Buffer*>(new Buffer16) : new Buffer8);
    b->m_values = f.m_samplesPerPixel;
    // One buffer line per plane: one for contiguous files, one per band for separate planes.
    b->m_lineCount = f.m_planeCount;
    // A separate-plane line holds one sample per column. A contiguous line holds all samples of
    // each pixel, for example 37 * 3 = 111 values.
    b->Alloc(f.m_planeCount > 1 ? f.m_columns : f.m_columns * f.m_samplesPerPixel);
    std::vector<std::vector<std::uint16_t>> pixels(std::size_t(f.m_rows) * f.m_columns);
    for (std::uint32_t i = 0; i < f.m_rows; ++i) {
        // The backwards walk asks for rows in falling order. It checks that ReadLine finds any row
        // without relying on the row before it having been read.
        const std::uint32_t r = backwards ? f.m_rows - 1 - i : i;
        for (int j = 0; j < f.m_planeCount; ++j) {
            // m_currentSample selects the plane ReadLine fills. With one plane only j = 0 runs.
            f.m_currentSample = std::uint8_t(j);
            EXPECT_EQ(f.ReadLine(b->GetBufferAddress(short(j)), r), 1) << "row " << r << " plane " << j;
        }
        // Each row's walk restarts at the first pixel of the freshly read lines.
        b->m_offset = 0;
        for (std::uint32_t c = 0; c < f.m_columns; ++c) {
            auto& p = pixels[std::size_t(r) * f.m_columns + c];
            p.resize(f.m_samplesPerPixel);
            b->GetValORG(p.data());
            // The step is samples - planes + 1. For 3 interleaved samples in 1 plane it is 3, one
            // whole pixel; for 3 separate planes it is 1, because each plane line holds a single
            // sample per pixel.
            b->Move(f.m_samplesPerPixel - f.m_planeCount + 1);
        }
    }
    return pixels;
}

// Every layout the fixture knows, at both depths, must give the same pixels as fixture::readImage,
// walked forwards and backwards.
TEST_F(GeoTiffTest, EveryLayoutReadsTheSamePixels) {
    for (const auto& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            SCOPED_TRACE(::testing::Message() << layout.name << ", " << bits << " bits");
            TiffRecipe r;
            // 37 x 21 leaves partial tiles or strips at the right and bottom edges, where layouts
            // most often differ.
            r.cols = 37;  // not a whole number of tiles
            r.rows = 21;
            r.bands = 3;
            r.bits = bits;
            r.value = [bits](int b, std::uint32_t row, std::uint32_t c) {
                // Times 257, 16-bit values cover the whole 0..65535 range: 255 * 257 = 65535.
                return double((b * 50 + row * 7 + c * 3) % 256) * (bits == 16 ? 257 : 1);
            };
            fixture::applyLayout(r, layout);
            CGeoTiffFile f;
            ASSERT_TRUE(OpenAndRead(f, Write(r)));
            // The expected values come from the fixture's own reader, not from CGeoTiffFile.
            const auto expected = fixture::readImage(f.m_path);
            ASSERT_TRUE(expected);
            for (bool backwards : {false, true}) {
                const auto pixels = WalkPixels(f, backwards);
                for (std::uint32_t row = 0; row < r.rows; ++row)
                    for (std::uint32_t c = 0; c < r.cols; ++c)
                        for (int b = 0; b < 3; ++b)
                            ASSERT_EQ(pixels[row * r.cols + c][b], expected->at(b, row, c))
                                << "band " << b << " at " << c << "," << row << (backwards ? " backwards" : "");
            }
        }
}

// Scenes as GDAL writes them (ZSTD, LZMA, LERC, sparse files) open and read with the
// values GDAL reads, however far their image exceeds any ratio of their file.
TEST_F(GeoTiffTest, GdalMasksOfEveryCodecReadAsGdalReadsThem) {
    // Needs the gdal-bin programs to write the masks; without them the test is skipped rather than
    // failed.
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    for (const fixture::gdal::Mask& m : fixture::gdal::kMasks) {
        const std::string path = dir.file("mask.tif");
        ASSERT_TRUE(m.Write(path)) << m.name;
        CGeoTiffFile f;
        ASSERT_TRUE(OpenAndRead(f, path)) << m.name << ": " << ui.lastText();
        // One row of one band: side samples of bits / 8 bytes each.
        std::vector<std::uint8_t> line(std::size_t(m.side) * m.bits / 8);
        for (std::uint32_t r : fixture::gdal::MaskRows(m)) {
            // Each mask is read as a single plane, so the first plane is selected before every
            // read.
            f.m_currentSample = 0;
            ASSERT_EQ(f.ReadLine(line.data(), r), 1) << m.name << " row " << r;
            for (std::uint32_t c : fixture::gdal::MaskColumns(m))
                ASSERT_EQ(fixture::load(line.data() + c * (m.bits / 8), m.bits, SAMPLEFORMAT_UINT), m.At(r, c))
                    << m.name << " row " << r << " column " << c;
        }
    }
    // No mask may produce any message, including warnings about rows not read whole.
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// JPEG-compressed YCbCr, as GDAL writes RGB with JPEG (strips, and tiles as in a
// COG), reads as GDAL's red, green and blue.
TEST_F(GeoTiffTest, JpegYCbCrReadsAsGdalsRgb) {
    // gdal_translate writes the JPEG files and GDAL decodes the expected samples, so both need
    // gdal-bin.
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    TiffRecipe r;
    r.cols = 203;  // neither a whole number of tiles nor of JPEG blocks
    r.rows = 77;
    r.bands = 3;
    // Values stay within 20..219, away from the ends where colour conversion would clip.
    r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double((b * 70 + row * 3 + c * 2) % 200 + 20); };
    const std::string source = Write(r, "source.tif");
    // One layout with no options (strips) and one with 64 x 32 tiles; 203 x 77 fits neither
    // evenly.
    const std::vector<std::string> layouts[] = {
        {}, {"-co", "TILED=YES", "-co", "BLOCKXSIZE=64", "-co", "BLOCKYSIZE=32"}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.empty() ? "strips" : "tiles");
        std::vector<std::string> options = {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"};
        options.insert(options.end(), layout.begin(), layout.end());
        const std::string path = dir.file(layout.empty() ? "strips.tif" : "tiles.tif");
        ASSERT_TRUE(fixture::gdal::Translate(source, path, options));
        // GDAL's decoding of the same file, as red, green and blue interleaved per pixel, for an
        // exact comparison.
        const auto rgb = fixture::gdal::Samples(path, dir.file("gdal.bip"));
        // Anything but cols * rows * 3 samples means GDAL's output cannot be compared pixel by
        // pixel.
        ASSERT_TRUE(rgb && rgb->size() == std::size_t(r.cols) * r.rows * 3);
        CGeoTiffFile f;
        ASSERT_TRUE(OpenAndRead(f, path)) << ui.lastText();
        // Reported as RGB with three samples, so callers draw the converted colours rather than
        // YCbCr.
        EXPECT_EQ(f.m_photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(f.m_samplesPerPixel, 3);
        const auto pixels = WalkPixels(f);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(pixels[i][b], (*rgb)[i * 3 + b])
                    << "band " << b + 1 << " at " << i % r.cols << "," << i / r.cols;
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// PositionText turns degrees into whole degrees and minutes. The sign is written once, even when
// the whole degrees are 0: -0.5 gives -0°30'. Pixel sizes print without decimals when whole, and X
// and Y print with three decimals followed by E and N.
TEST_F(GeoTiffTest, PositionTextWritesTheSignOnce) {
    struct Case {
        double lat, lon;
        const char* text;
    };
    const Case cases[] = {
        {10.5, 20.25, "Lat:10°30'  Long:20°15'  Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20"},
        {-12.5, 77.0, "Lat:-12°30'  Long:77°0'  Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20"},
        {-0.5, -0.25, "Lat:-0°30'  Long:-0°15'  Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20"},
        {0.0, 0.0, "Lat:0°0'  Long:0°0'  Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20"},
        // What a projection of nonsense parameters gives stays printable.
        {NAN, -6e66, "Lat:0°0'  Long:-1000000000°0'  Pixel Size:23  23   X:500.500E   Y:700.250N    Raster:10 20"},
    };
    // The cases differ only in latitude and longitude, so any difference in the text comes from
    // those two values.
    for (const auto& c : cases) EXPECT_EQ(PositionText(c.lat, c.lon, 23, 23, 500.5, 700.25, 10, 20), c.text);
}

// The keys GDAL writes for a projection it knows by its EPSG code: no method key.
std::vector<Key> KeysOfCode(int code, int linearUnits = 9001) {
    // Only the code and the units: the method and its parameters must come from the code itself,
    // as the ConformalProjectionNamedByItsCode cases expect.
    return {{GTModelTypeGeoKey, TYPE_SHORT, 1},
            {GTRasterTypeGeoKey, TYPE_SHORT, 1},
            {GTCitationGeoKey, TYPE_ASCII, 0, "EPSG " + std::to_string(code)},
            {ProjectedCSTypeGeoKey, TYPE_SHORT, double(code)},
            {ProjLinearUnitsGeoKey, TYPE_SHORT, double(linearUnits)}};
}

// A file whose keys name no projection the classifier converts (Pseudo-Mercator's
// code) shows no latitude and longitude rather than zeros; the map position keeps the
// pixel size as the file has it, so it does not drift across the image.
TEST_F(GeoTiffTest, PositionOfAFileWithoutProjection) {
    // column and row are display positions; step multiplies them into raster positions.
    struct Case {
        const char* name;
        std::vector<double> tie, scale;
        std::uint32_t column, row;
        std::uint8_t step;
        const char* text;
    };
    // First case: column 3 and row 2 at step 4 give raster 12, 8. With no tie point, X = 12 *
    // 23.75 = 285 and Y = -8 * 23.75 = -190. Second case: X = 500000 + 6999 * 28.5 = 699471.5 and
    // Y = 4000000 - 10 * 28.5 = 3999715. Neither text has a latitude or longitude part.
    const Case cases[] = {
        {"no tie point, 23.75 m", {}, {23.75, 23.75, 0}, 3, 2, 4,
         "Pixel Size:23.75  23.75   X:285.000E   Y:-190.000N    Raster:12 8"},
        {"UTM, 28.5 m, far right", {0, 0, 0, 500000, 4000000, 0}, {28.5, 28.5, 0}, 6999, 10, 1,
         "Pixel Size:28.5  28.5   X:699471.500E   Y:3999715.000N    Raster:6999 10"},
    };
    for (const Case& c : cases) {
        TiffRecipe r;
        r.cols = 7000;
        r.rows = 12;
        r.tiePoints = c.tie;
        r.pixelScale = c.scale;
        r.keys = KeysOfCode(3857);
        CGeoTiffFile f;
        ASSERT_TRUE(OpenAndRead(f, Write(r))) << c.name;
        f.FormatPosition(c.column, c.row, c.step);
        EXPECT_EQ(f.m_positionText, c.text) << c.name;
    }
}

// Latitude and longitude of map coordinates according to PROJ, on the same ellipsoid.
std::vector<std::pair<double, double>> Cs2cs(const std::string& projection,
                                             const std::vector<std::pair<double, double>>& points) {
    // Ten decimals, so PROJ's figures are far finer than the 1e-6 degree tolerance of the
    // comparison.
    std::vector<std::string> args = {"-f", "%.10f"};
    std::istringstream words(projection + " +a=6377301.243 +b=6356100.231 +units=m +to +proj=longlat "
                                          "+a=6377301.243 +b=6356100.231");
    for (std::string w; words >> w;) args.push_back(w);
    std::string input;
    // One "x y" line per point, which cs2cs reads from its standard input.
    for (auto [x, y] : points) {
        char line[128];
        std::snprintf(line, sizeof line, "%.4f %.4f\n", x, y);
        input += line;
    }
    std::vector<std::pair<double, double>> out;
    const auto text = fixture::RunProgram("cs2cs", args, input);
    // On failure the list is empty, and the caller's size check then reports "cs2cs failed".
    if (!text) return out;
    std::istringstream in(*text);
    // cs2cs prints longitude, latitude and height; each point is stored as (latitude, longitude).
    double lon = 0, lat = 0, h = 0;
    while (in >> lon >> lat >> h) out.emplace_back(lat, lon);
    return out;
}

TEST_F(GeoTiffTest, LatitudeAndLongitudeAgreeWithProj) {
    // Skipped rather than failed when the cs2cs program is not available.
    if (!fixture::HaveProgram("cs2cs")) GTEST_SKIP() << "proj-bin is not installed";
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<double> tie;
        std::string projection;
    };
    // The false origin of a Lambert file as GDAL writes it: only in the false-origin keys.
    std::vector<Key> gdalLambert;
    // GDAL stores a Lambert false origin in the false-origin keys. Both spellings must convert to
    // the same positions.
    for (Key k : LambertKeys()) {
        if (k.id == ProjFalseEastingGeoKey) k.id = ProjFalseOriginEastingGeoKey;
        if (k.id == ProjFalseNorthingGeoKey) k.id = ProjFalseOriginNorthingGeoKey;
        gdalLambert.push_back(k);
    }
    const Case cases[] = {
        {"Lambert", LambertKeys(), {0, 0, 0, 2753195.5, 934398.5, 0},
         "+proj=lcc +lat_1=12.472944 +lat_2=35.172806 +lat_0=32.5 +lon_0=68 +x_0=2743195.5 +y_0=914398.5"},
        {"Lambert with its false origin keys", gdalLambert, {0, 0, 0, 2753195.5, 934398.5, 0},
         "+proj=lcc +lat_1=12.472944 +lat_2=35.172806 +lat_0=32.5 +lon_0=68 +x_0=2743195.5 +y_0=914398.5"},
        {"transverse Mercator", MercatorKeys(), {0, 0, 0, 420000, 3100000, 0},
         "+proj=tmerc +lat_0=0 +lon_0=75 +k_0=0.9996 +x_0=500000 +y_0=0"},
    };
    // Three corners and one interior pixel of the 200 x 150 image.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> raster = {{0, 0}, {199, 0}, {0, 149}, {123, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffRecipe r;
        r.cols = 200;
        r.rows = 150;
        r.keys = c.keys;
        r.tiePoints = c.tie;
        CGeoTiffFile f;
        ASSERT_TRUE(OpenAndRead(f, Write(r)));
        std::vector<std::pair<double, double>> map;
        // Map coordinates stepping 30 m per pixel from the tie point, with Y falling as the row
        // rises.
        for (auto [column, row] : raster) map.emplace_back(c.tie[3] + column * 30.0, c.tie[4] - row * 30.0);
        const auto proj = Cs2cs(c.projection, map);
        ASSERT_EQ(proj.size(), raster.size()) << "cs2cs failed";
        for (std::size_t i = 0; i < raster.size(); ++i) {
            const auto [column, row] = raster[i];
            const auto [x, y] = map[i];
            double lat = 0, lon = 0;
            f.ToGeographic(x, y, &lat, &lon);
            // Agreement to 1e-6 degrees, about a tenth of a metre on the ground.
            EXPECT_NEAR(lat, proj[i].first, 1e-6) << column << "," << row;
            EXPECT_NEAR(lon, proj[i].second, 1e-6) << column << "," << row;
            // The text shows that position in degrees and minutes.
            f.FormatPosition(column, row, 1);
            // The class's text must equal PositionText fed with PROJ's figures, so its own
            // latitude and longitude round to the same degrees and minutes.
            EXPECT_EQ(f.m_positionText, PositionText(proj[i].first, proj[i].second, 30, 30, x, y, column, row));
        }
    }
}

// Files that name their transverse Mercator projection by an EPSG code alone, as GDAL
// writes them: the method, its parameters and the datum's ellipsoid come from the code.
// Expected figures: PROJ's (gdaltransform from the code to its own geographic system).
TEST_F(GeoTiffTest, ConformalProjectionNamedByItsCode) {
    struct Case {
        int code;
        int linearUnits;
        double tieX, tieY, size;
        std::uint32_t column, row;
        double lat, lon;
        bool lambert = false;
    };
    const Case cases[] = {
        // The Landsat scene's corner and pixel size; SIRGAS 2000 and WGS 84, UTM 25S.
        {31985, 9001, 288776.250000803, 9120760.75002874, 28.4999999992745, 100, 100, -7.97570627906265,
         -34.890438956117},
        {32725, 9001, 288776.250000803, 9120760.75002874, 28.4999999992745, 100, 100, -7.9757062788023,
         -34.8904389561164},
        {32633, 9001, 417000, 5303000, 30, 100, 100, 47.8483619859776, 13.9306730674005},    // WGS 84
        {32233, 9001, 417000, 5303000, 30, 100, 100, 47.8483748499625, 13.930672449282},     // WGS 72
        {26717, 9001, 597000, 4503000, 30, 100, 100, 40.6467026639335, -79.8172983408746},   // NAD27, Clarke 1866
        {26917, 9001, 597000, 4503000, 30, 100, 100, 40.6447996505625, -79.8173003773332},   // NAD83
        {25833, 9001, 377000, 5803000, 30, 100, 100, 52.3371646069421, 13.2386841323102},    // ETRS89
        {24047, 9001, 597000, 1503000, 30, 100, 100, 13.5678195476213, 99.9243940643015},    // Indian 1975, Everest
        {27700, 9001, 527000, 183000, 30, 100, 100, 51.5034800369723, -0.126747679945943},   // British National Grid
        {2193, 9001, 1747000, 5923000, 30, 100, 100, -36.8540222631274, 174.682566926273},   // New Zealand TM
        {20790, 9001, 177000, 253000, 30, 100, 100, 39.2160957330697, -8.36347812265588},    // Lisbon's meridian
        {2236, 9003, 697000, 1003000, 30, 100, 100, 27.0847437179059, -80.865283785499},     // Florida East, US feet
        // Lambert conformal conic of two parallels.
        {2154, 9001, 700000, 6600000, 30, 100, 100, 46.4729797554004, 3.03909928230617, true},     // RGF93
        {3347, 9001, 4000000, 2000000, 30, 100, 100, 49.1333699471106, -123.245237368476, true},   // NAD83 Canada
        {3034, 9001, 4000000, 3000000, 30, 100, 100, 53.8319481364633, 10.0471218523482, true},    // ETRS89 Europe
        {2227, 9003, 6000000, 2000000, 30, 100, 100, 37.4635500471629, -122.425024766617, true},   // California 3, US feet
    };
    // Each file gives only the projected code, its units, a tie point and a pixel size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TiffRecipe r;
        r.cols = 200;
        r.rows = 150;
        r.keys = KeysOfCode(c.code, c.linearUnits);
        r.tiePoints = {0, 0, 0, c.tieX, c.tieY, 0};
        r.pixelScale = {c.size, c.size, 0};
        CGeoTiffFile f;
        ASSERT_TRUE(OpenAndRead(f, Write(r)));
        // The code alone decides between transverse Mercator and Lambert; the two flags are never
        // both set here.
        EXPECT_EQ(f.m_isMercator, !c.lambert);
        EXPECT_EQ(f.m_isLambert, c.lambert);
        // The centre of the reference pixel, counted from the tie point; the US-feet cases measure
        // these coordinates in feet.
        const double x = c.tieX + c.column * c.size, y = c.tieY - c.row * c.size;
        double lat = 0, lon = 0;
        // ToGeographic returns true only when the file's projection is one it converts.
        EXPECT_TRUE(f.ToGeographic(x, y, &lat, &lon));
        EXPECT_NEAR(lat, c.lat, 1e-6);
        EXPECT_NEAR(lon, c.lon, 1e-6);
        f.FormatPosition(c.column, c.row, 1);
        EXPECT_EQ(f.m_positionText, PositionText(c.lat, c.lon, c.size, c.size, x, y, c.column, c.row));
        EXPECT_TRUE(ui.messages.empty());
    }
    // Codes of other methods, or none, give no latitude and longitude.
    for (int code : {3857, 3035, 32767}) {
        // Pseudo-Mercator, a projection of another method, and a user-defined code: none gives the
        // class a method it converts.
        SCOPED_TRACE(code);
        TiffRecipe r;
        r.keys = KeysOfCode(code);
        CGeoTiffFile f;
        ASSERT_TRUE(OpenAndRead(f, Write(r)));
        EXPECT_FALSE(f.m_isMercator);
        EXPECT_FALSE(f.m_isLambert);
        // Started at 1, although only the false return value is checked.
        double lat = 1, lon = 1;
        EXPECT_FALSE(f.ToGeographic(500000, 4000000, &lat, &lon));
    }
}

// GeoKeys of a written file, read with libgeotiff itself.
struct WrittenFile {
    // Only the keys found are stored. Comparing the whole map also shows that none of the listed
    // keys was written unexpectedly.
    std::map<int, double> keys;
    std::string citation;
    std::vector<double> tie, scale;
    std::vector<std::uint16_t> red, green, blue;
    std::uint16_t photometric = 0, bits = 0, samples = 0, planar = 0;
};

// An empty WrittenFile comes back when the file cannot be opened, so every comparison that follows
// fails rather than crashing.
WrittenFile ReadWritten(const std::string& path) {
    WrittenFile w;
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return w;
    GTIF* gtif = GTIFNew(tif);
    // Keys read as one double each. A key read with the wrong type, or absent, is left out of the
    // map.
    for (int key : {3086, 3087, 3082, 3083, 3078, 3079, 3085, 3084, 3092, 3081, 3080, 2057, 2058}) {
        double v = 0;
        if (GTIFKeyGetDOUBLE(gtif, geokey_t(key), &v, 0, 1) == 1) w.keys[key] = v;
    }
    for (int key : {1024, 1025, 2056, 3072, 3075, 3076}) {
        unsigned short v = 0;
        if (GTIFKeyGetSHORT(gtif, geokey_t(key), &v, 0, 1) == 1) w.keys[key] = v;
    }
    // The citation is copied into a zeroed 200-byte buffer, so the text stays terminated.
    char text[200] = {};
    if (GTIFKeyGetASCII(gtif, GTCitationGeoKey, text, sizeof text) > 0) w.citation = text;
    std::uint16_t count = 0;
    double* values = nullptr;
    // libtiff returns a count and a pointer into its own storage, which is copied before
    // XTIFFClose.
    if (TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &count, &values)) w.tie.assign(values, values + count);
    if (TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &count, &values)) w.scale.assign(values, values + count);
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // An 8-bit palette has 256 entries per colour, so 256 values are copied from each array.
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
        w.red.assign(r, r + 256);
        w.green.assign(g, g + 256);
        w.blue.assign(b, b + 256);
    }
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &w.photometric);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &w.bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &w.samples);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &w.planar);
    // The GTIF handle is freed before the TIFF it was made from is closed.
    GTIFFree(gtif);
    XTIFFClose(tif);
    return w;
}

// A two-band scene is written out as a one-band 8-bit palette file. That file must carry the
// scene's tie point and keys, the colour map and the written lines, and read back as a palette
// file.
TEST_F(GeoTiffTest, PaletteOutputTakesTheScenesGeoreference) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<double> scale;
        std::vector<double> expectedScale;
        std::map<int, double> expectedKeys;
    };
    // A Y scale of 0, or no scale at all, is expected back as 1: {30, 0, 0} becomes {30, 1, 0},
    // and none becomes {1, 1, 0}.
    const Case cases[] = {
        {"Lambert", LambertKeys(), {30, 0, 0}, {30, 1, 0},
         {{3086, 1e6}, {3087, 1e6}, {3082, 1e6}, {3083, 1e6}, {3078, 12.472944}, {3079, 35.172806}, {3085, 32.5},
          {3084, 68}, {2057, 6377301.243}, {2058, 6356100.231}, {1024, 1}, {1025, 1}, {2056, 7015}, {3072, 32767},
          {3075, 8}, {3076, 9001}}},
        {"transverse Mercator without scale", MercatorKeys(), {}, {1, 1, 0},
         {{3086, 1e6}, {3087, 1e6}, {3082, 1e6}, {3083, 1e6}, {3092, 0.9996}, {3081, 0}, {3080, 75}, {1024, 1},
          {1025, 1}, {3075, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffRecipe r;
        r.cols = 5;
        r.rows = 4;
        r.bands = 2;
        r.keys = c.keys;
        r.pixelScale = c.scale;
        CGeoTiffFile in;
        ASSERT_TRUE(OpenAndRead(in, Write(r)));
        CGeoTiffFile out;
        out.m_path = dir.file("out.tif");
        ASSERT_TRUE(out.CreateForWrite(5 * 4));
        // Copies the georeference from the opened scene before any line is written.
        out.CopyHeaderFrom(in);
        std::vector<std::uint16_t> map(768);
        // A grey ramp i * 257, so entry 200 reads back as 200 * 257 = 51400.
        for (int i = 0; i < 256; ++i) map[i] = map[256 + i] = map[512 + i] = std::uint16_t(i * 257);
        out.SetColorMap(map.data(), map.data() + 256, map.data() + 512);
        for (std::uint32_t row = 0; row < 4; ++row) {
            // The last value of each line is its row number, so the row order can be checked in
            // the written image.
            const std::uint8_t line[5] = {1, 2, 3, 4, std::uint8_t(row)};
            EXPECT_EQ(out.WriteLine(line, row), 1);
        }
        ASSERT_TRUE(out.CloseWrite());

        const WrittenFile w = ReadWritten(out.m_path);
        EXPECT_EQ(w.keys, c.expectedKeys);
        EXPECT_EQ(w.tie, r.tiePoints);
        EXPECT_EQ(w.scale, c.expectedScale);
        EXPECT_EQ(w.photometric, PHOTOMETRIC_PALETTE);
        EXPECT_EQ(w.bits, 8);
        EXPECT_EQ(w.samples, 1);
        EXPECT_EQ(w.planar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(w.red, std::vector<std::uint16_t>(map.begin(), map.begin() + 256));
        // Only the Lambert case has a citation; the written copy is cut to 30 characters.
        if (c.keys.size() == LambertKeys().size()) EXPECT_EQ(w.citation, "Lambert conformal conic, Evere");  // 30 characters
        const auto image = fixture::readImage(out.m_path);
        ASSERT_TRUE(image);
        // Band 0, row 3, column 4 holds the row number 3. Row 0, column 2 holds the fixed 3 from
        // the line.
        EXPECT_EQ(image->at(0, 3, 4), 3);
        EXPECT_EQ(image->at(0, 0, 2), 3);

        // The file's own colour map comes back unchanged.
        CGeoTiffFile back;
        ASSERT_TRUE(OpenAndRead(back, dir.file("out.tif")));
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        // GetColorMap returns 1 when the file has a map, handing back pointers to its three
        // arrays.
        ASSERT_EQ(back.GetColorMap(&red, &green, &blue), 1);
        EXPECT_EQ(red[200], 200 * 257);
        EXPECT_EQ(back.m_photometric, PHOTOMETRIC_PALETTE);
    }
}

// Once creation fails, the class reports a single message, refuses WriteLine with -1 and returns
// false from CloseWrite.
TEST_F(GeoTiffTest, AnOutputThatCannotBeCreated) {
    CGeoTiffFile out;
    out.m_path = dir.file("no/such/folder/out.tif");
    EXPECT_FALSE(out.CreateForWrite(1));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"File Can't be open"});
    EXPECT_EQ(out.WriteLine("x", 0), -1);
    EXPECT_FALSE(out.CloseWrite());
}

}  // namespace
