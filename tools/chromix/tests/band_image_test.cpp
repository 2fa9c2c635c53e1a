// The band image file: what it refuses and says, the rows it reads in every layout,
// the header it keeps, and the output it writes from an input.
#include "tools/chromix/BandImage.h"
#include "tools/chromix/tests/ChromixFixture.h"

#include "raster/tests/TiffBytes.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace {

using fixture::TiffRecipe;

class BandImageTest : public ::testing::Test {
protected:
    // Builds the TIFF from the recipe into the temporary folder. A failed write counts as a test
    // failure, but the path is still returned, so opening it later reports the problem.
    std::string Write(const std::string& name, const TiffRecipe& recipe) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
    // Open and ReadHeader as the evaluator calls them.
    bool OpenInput(CBandImage& image, const std::string& path) {
        // The path has to be set before Open. ReadHeader runs only when Open succeeds, because &&
        // short-circuits, so a refused file stops at the first step that refuses it.
        image.m_path = path;
        return image.Open() && image.ReadHeader();
    }

    // Each test gets its own temporary folder for the files it builds, and a scripted UI that
    // records every message box raised. The tests compare those records with what the user should
    // be told.
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
};

TEST_F(BandImageTest, RefusesWhatItCannotProcessWithItsMessage) {
    // Each case names itself, builds its input lazily through make and returns the path, and gives
    // the message expected. The optional reason is text the detail must contain somewhere after
    // the path.
    struct Case {
        const char* name;
        std::function<std::string()> make;
        const char* message;
        const char* reason = "";  // in the detail, after the path
    } cases[] = {
        {"empty path", [] { return std::string(); }, "File Name is not valid"},
        {"missing file", [this] { return dir.file("none.tif"); }, "File Can't be open"},
        {"folder", [this] { return dir.path().string(); }, "File Can't be open"},
        {"text file",
         [this] {
             // The bytes are plain text with no TIFF header, so libtiff refuses the file.
             sky::testing::writeFile(dir.file("a.tif"), "not a picture");
             return dir.file("a.tif");
         },
         "File Can't be open"},
        {"12 bits",
         [this] {
             // Everything else is the recipe's default; the refusal names the bit count, 12, at
             // the start of its message.
             TiffRecipe s;
             s.bits = 12;
             return Write("b12.tif", s);
         },
         "12 Data type does not supported in this module"},
        {"32-bit float",
         [this] { return Write("f32.tif", fixture::recipeOf(fixture::kKinds[6])); },
         "32 Data type does not supported in this module", "its samples are 32-bit reals"},
        {"complex 16 bits",
         [this] {
             // The samples take 32 bits in all, so the message names 32, while the detail
             // describes them as complex 16-bit integers and lists the sample types that are
             // accepted.
             TiffRecipe s;
             s.bits = 32;
             s.format = SAMPLEFORMAT_COMPLEXINT;
             return Write("cint16.tif", s);
         },
         "32 Data type does not supported in this module",
         "its samples are complex 16-bit integers; unsigned or signed 8- or 16-bit integer samples are taken"},
        // libtiff refuses the whole directory for a value it does not know.
        {"planar configuration 3",
         [this] {
             // A valid default image is written first, then its planar configuration tag is
             // patched to 3.
             const std::string path = Write("p3.tif", TiffRecipe{});
             EXPECT_TRUE(fixture::PatchTag(path, TIFFTAG_PLANARCONFIG, 3));
             return path;
         },
         "File Can't be open"},
        {"300 bands",
         [this] {
             // 300 separate planes; the refusal reports the band count itself.
             TiffRecipe s;
             s.bands = 300;
             s.planar = PLANARCONFIG_SEPARATE;
             return Write("b300.tif", s);
         },
         "300 Bands are not supported in this module"},
        {"size far beyond the file",
         [this] {
             // The width and length are patched to 65535 each, while the strips still hold only
             // the default-sized image.
             const std::string path = Write("huge.tif", TiffRecipe{});
             EXPECT_TRUE(fixture::PatchTag(path, TIFFTAG_IMAGEWIDTH, 65535));
             EXPECT_TRUE(fixture::PatchTag(path, TIFFTAG_IMAGELENGTH, 65535));
             return path;
         },
         "File Can't be open"},  // its rows lie beyond its end
        // 37 x 7 pixels in tiles claiming 65536 x 16384: nothing is allocated for them.
        {"tiles far beyond the file",
         [this] {
             // Each entry is a TIFF tag, its field type and its values. 322 and 323 are tile width
             // and length, 324 and 325 the tile offsets and byte counts. The 2048 bytes of data
             // match the declared byte count.
             sky::testing::writeFile(
                 dir.file("tiles.tif"),
                 fixture::BuildTiff({{256, 4, {37}}, {257, 4, {7}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
                                     {277, 3, {1}}, {284, 3, {1}}, {322, 4, {65536}}, {323, 4, {16384}},
                                     {324, 4, {0}}, {325, 4, {2048}}},
                                    std::string(2048, '\x11')));
             return dir.file("tiles.tif");
         },
         "File Type is not Proper"},
        {"a named pipe, at once",
         [this] {
             // mkfifo makes a named pipe in the folder. An open for reading would wait for a
             // writer, so the refusal has to come first.
             EXPECT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
             return dir.file("pipe.tif");
         },
         "File Can't be open"},
        // Rows 172 to 352 lost: told with the file's name rather than read as zeros.
        {"cut short",
         [this] {
             // The plain image is 40 columns by 352 rows, in strips of 4 rows.
             fixture::PlainImage im;
             im.cols = 40;
             im.rows = 352;
             im.rowsPerStrip = 4;
             const std::string whole = fixture::BuildPlainTiff(im);
             // The file is cut short by 181 × 40 bytes from its end. The check after the loop
             // expects the loss to be reported from row 169, the first row of the 4-row strip that
             // the cut reaches.
             sky::testing::writeFile(dir.file("cut.tif"), whole.substr(0, whole.size() - 181 * 40));
             return dir.file("cut.tif");
         },
         "File Can't be open"},
    };
    for (auto& c : cases) {
        // Messages are cleared for each case, so every case must raise exactly one.
        ui.messages.clear();
        CBandImage image;
        const std::string path = c.make();
        EXPECT_FALSE(OpenInput(image, path)) << c.name;
        // This is an ASSERT, so a case that raised nothing stops before messages[0] is indexed;
        // libtiff's last message is appended to help diagnose.
        ASSERT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name << ": " << raster::LastTiffMessage();
        EXPECT_EQ(ui.messages[0].caption, "Error") << c.name;
        // rfind(path, 0) == 0 holds only when the detail begins with the path.
        EXPECT_EQ(ui.messages[0].detail.rfind(path, 0), 0u) << c.name << ": " << ui.messages[0].detail;
        EXPECT_NE(ui.messages[0].detail.find(c.reason), std::string::npos) << c.name << ": " << ui.messages[0].detail;
    }
    // After the loop, the messages belong to the last case, the cut file, whose detail must name
    // the lost rows.
    EXPECT_NE(ui.messages[0].detail.find("cut short: rows 169 to 352"), std::string::npos) << ui.messages[0].detail;
}

// What stat says decides before anything is read: a pipe would block the open, and a
// file that stat sizes 0 would be read (a system file such as /proc/kmsg as it grows).
TEST_F(BandImageTest, RefusesWhatHoldsNoDataBeforeReadingIt) {
    sky::testing::writeFile(dir.file("empty.tif"), "");
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{dir.file("empty.tif"), "it holds no data: its size is 0"},
                 {"/proc/self/stat", "it holds no data: its size is 0"},
                 {dir.file("pipe.tif"), "it is a named pipe, not a file"},
                 {dir.path().string(), "it is a folder, not a file"}};
    // Unlike the previous test, each detail is compared whole: the path, a newline, then the
    // stat-based reason.
    for (const auto& c : cases) {
        ui.messages.clear();
        CBandImage image;
        EXPECT_FALSE(OpenInput(image, c.path)) << c.path;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"File Can't be open"}) << c.path;
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0].detail, c.path + "\n" + c.reason);
    }
}

// libtiff answers TIFF's default, samples together, for a file without the tag.
TEST_F(BandImageTest, TakesAMissingPlanarConfigurationAsSamplesTogether) {
    TiffRecipe s;
    s.bands = 3;
    const std::string path = Write("noplanar.tif", s);
    // PatchTag with nullopt removes the planar configuration tag from the file.
    ASSERT_TRUE(fixture::PatchTag(path, TIFFTAG_PLANARCONFIG, std::nullopt));
    CBandImage image;
    ASSERT_TRUE(OpenInput(image, path)) << ui.lastText();
    // 1 is PLANARCONFIG_CONTIG, and one line buffer serves interleaved samples.
    EXPECT_EQ(image.m_planar, 1);
    EXPECT_EQ(image.m_lineBuffers, 1);
}

// Every row of every plane, read in the evaluator's order (planes inside rows) and
// then backwards, equals what libtiff reads, in every organisation at 8 and 16 bits.
TEST_F(BandImageTest, ReadsEveryPlaneOfEveryRowInEveryLayout) {
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(bits));
            // 3 bands, 37 columns, 21 rows. The value stays within 0..255, and at 16 bits it is
            // multiplied by 251 so the high byte carries data. Example: b=2, r=3, c=4 gives 133,
            // or 33383 at 16 bits.
            TiffRecipe s = fixture::BandRecipe(3, bits, layout.planar, 37, 21, [bits](int b, std::uint32_t r,
                                                                                   std::uint32_t c) {
                return double((b * 50 + r * 7 + c * 3) % 256) * (bits == 16 ? 251 : 1);
            });
            fixture::applyLayout(s, layout);
            const std::string path = Write("layout.tif", s);
            // The expected samples come from libtiff's own reading of the same file, independent
            // of CBandImage.
            const auto expected = fixture::readImage(path);
            ASSERT_TRUE(expected);
            CBandImage image;
            ASSERT_TRUE(OpenInput(image, path)) << ui.lastText();
            const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
            // Separate planes need one buffer per band; interleaved samples share one.
            EXPECT_EQ(image.m_lineBuffers, separate ? 3 : 1);
            EXPECT_EQ(image.m_planar, layout.planar);
            EXPECT_EQ(image.m_bands, 3);
            EXPECT_EQ(image.m_bits, bits);
            // Worked values: interleaved 16-bit gives 37 × 3 × 2 = 222 bytes, and separate 8-bit
            // gives 37 bytes.
            EXPECT_EQ(image.LineBytes(), std::size_t(37) * (separate ? 1 : 3) * bits / 8);
            std::vector<std::uint8_t> line(image.LineBytes());
            // m_plane chooses the band to read and must be set before each ReadScanline, which
            // returns 1 on success.
            auto check = [&](std::uint32_t r, std::uint8_t plane) {
                image.m_plane = plane;
                ASSERT_EQ(image.ReadScanline(line.data(), r), 1) << "row " << r << " plane " << int(plane);
                for (std::uint32_t c = 0; c < 37; ++c)
                    for (int k = 0; k < (separate ? 1 : 3); ++k) {
                        const std::size_t at = std::size_t(c) * (separate ? 1 : 3) + k;
                        // Sixteen-bit samples are read in native order from the buffer.
                        const double v = bits == 16 ? reinterpret_cast<const std::uint16_t*>(line.data())[at]
                                                    : line[at];
                        // For separate planes the buffer holds only the band given by plane; for
                        // interleaved ones, k walks the samples of a pixel.
                        ASSERT_EQ(v, expected->at(separate ? plane : k, r, c)) << r << "," << c;
                    }
            };
            for (std::uint32_t r = 0; r < 21; ++r)
                for (std::uint8_t p = 0; p < image.m_lineBuffers; ++p) check(r, p);
            // r-- > 0 runs from row 20 down to row 0. Reading backwards makes the reader return to
            // earlier strips or tiles instead of only moving forward.
            for (std::uint32_t r = 21; r-- > 0;) check(r, std::uint8_t(image.m_lineBuffers - 1));
            image.m_plane = 0;
            // Rows are numbered 0..20, so row 21 is past the end and returns -1.
            EXPECT_EQ(image.ReadScanline(line.data(), 21), -1);
            image.Close();
            // Close clears the path, and any read after it returns -1.
            EXPECT_TRUE(image.m_path.empty());
            EXPECT_EQ(image.ReadScanline(line.data(), 0), -1);
        }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BandImageTest, KeepsTiePointPixelSizeAndFalseOrigin) {
    struct Case {
        const char* name;
        std::vector<double> tie, scale;
        std::vector<fixture::Key> keys;
        double tieX, tieY;
        int sizeX, sizeY;
        double falseEasting, falseNorthing;
    } cases[] = {
        {"scale 30", {0, 0, 0, 500000, 4000000, 0}, {30, 30, 0}, fixture::MercatorKeys(), 500000, 4000000, 30, 30,
         -1, -1},
        {"no scale", {0, 0, 0, 10, 20, 0}, {}, fixture::MercatorKeys(), 10, 20, 1, 1, -1, -1},
        {"scale 0 and 2.5", {}, {0, 2.5, 0}, fixture::LambertKeys(), 0, 0, 1, 2, 4000000, 4000000},
    };
    for (const auto& c : cases) {
        TiffRecipe s;
        s.tiePoints = c.tie;
        s.pixelScale = c.scale;
        s.keys = c.keys;
        CBandImage image;
        ASSERT_TRUE(OpenInput(image, Write("geo.tif", s))) << c.name;
        EXPECT_EQ(image.m_tieX, c.tieX) << c.name;
        EXPECT_EQ(image.m_tieY, c.tieY) << c.name;
        EXPECT_EQ(image.GetPixelSizeX(), c.sizeX) << c.name;
        EXPECT_EQ(image.GetPixelSizeY(), c.sizeY) << c.name;
        EXPECT_EQ(image.m_falseOriginEasting, c.falseEasting) << c.name;
        EXPECT_EQ(image.m_falseOriginNorthing, c.falseNorthing) << c.name;
    }
}

TEST_F(BandImageTest, FormatsMapCoordinatesAndItsFolder) {
    CBandImage image;
    image.m_tieX = 500000;
    image.m_tieY = 4000000;
    image.m_pixelSizeX = 30;
    image.m_pixelSizeY = 20;
    // The column moves east and the row moves south: 500000 + 10 × 30 = 500300, and 4000000 − 5 ×
    // 20 = 3999900.
    const auto p = image.PixelToMap(10, 5);
    EXPECT_EQ(p.x, 500300);
    EXPECT_EQ(p.y, 3999900);
    // The third argument multiplies the pixel: 500000 + 10 × 2 × 30 = 500600, and 4000000 − 5 × 2
    // × 20 = 3999800.
    image.FormatCoordinates(10, 5, 2);
    EXPECT_EQ(image.m_text, "X: 500600.000000 Y: 3999800.000000  Pixel Size:  30    20");
    // Once the false origin easting is no longer -1, the text adds E and N after the coordinates
    // and changes its spacing.
    image.m_falseOriginEasting = 4000000;
    image.FormatCoordinates(1, 1, 1);
    EXPECT_EQ(image.m_text, "X: 500030.000000 E   Y: 3999980.000000 N    Pixel Size:  30    20");
    // The folder is everything before the last slash, whatever dots it holds; a bare name gives an
    // empty folder.
    const std::pair<const char*, const char*> folders[] = {
        {"/data/in.tif", "/data"}, {"/data/a.b/in.tif", "/data/a.b"}, {"in.tif", ""}};
    for (const auto& [path, folder] : folders) {
        image.m_path = path;
        EXPECT_EQ(image.GetFolder(), folder);
    }
    // ResetInfo zeroes the pixel size and returns the false origin to its -1 marker.
    image.ResetInfo();
    EXPECT_EQ(image.m_pixelSizeX, 0);
    EXPECT_EQ(image.m_falseOriginEasting, -1.0);
}

// What an output carries, read back with libtiff and libgeotiff.
struct Written {
    std::uint16_t bits = 0, format = 0, samples = 0, photometric = 0, planar = 0, compression = 0;
    std::uint32_t cols = 0, rows = 0;
    std::vector<double> tie, scale;
    // An ASCII key is stored here as 0; its text goes into citation instead.
    std::map<int, double> keys;  // every key of the file, as a number (SHORT or DOUBLE)
    std::string citation;
};

Written ReadWritten(const std::string& path) {
    Written w;
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    // A file that does not open leaves every field zero, so the caller's checks fail on values
    // rather than on a null handle.
    if (!tif) return w;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &w.bits);
    // Defaulted, so a file without SampleFormat reads as TIFF's default unsigned integer, which
    // the 8-bit case expects.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &w.format);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &w.samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &w.photometric);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &w.planar);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &w.compression);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w.cols);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &w.rows);
    std::uint16_t n = 0;
    double* v = nullptr;
    // libtiff hands back a count and a pointer into its own storage, so the values are copied
    // before the file closes.
    if (TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &n, &v)) w.tie.assign(v, v + n);
    if (TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &n, &v)) w.scale.assign(v, v + n);
    GTIF* gtif = GTIFNew(tif);
    // Every geokey id from 1024 to 4099 is probed; ids the file lacks are skipped.
    for (int key = 1024; key < 4100; ++key) {
        int size = 0;
        tagtype_t type;
        // GTIFKeyInfo returns a positive size only for keys that are present.
        if (GTIFKeyInfo(gtif, geokey_t(key), &size, &type) <= 0) continue;
        if (type == TYPE_SHORT) {
            unsigned short s = 0;
            GTIFKeyGetSHORT(gtif, geokey_t(key), &s, 0, 1);
            w.keys[key] = s;
        } else if (type == TYPE_DOUBLE) {
            double d = 0;
            GTIFKeyGetDOUBLE(gtif, geokey_t(key), &d, 0, 1);
            w.keys[key] = d;
        } else {
            char text[64] = {};
            // Text keys are read into a 64-byte buffer, and the last one found becomes the
            // citation.
            GTIFKeyGetASCII(gtif, geokey_t(key), text, sizeof text);
            w.citation = text;
            w.keys[key] = 0;
        }
    }
    // The geokey handle is freed before the TIFF it reads from is closed.
    GTIFFree(gtif);
    XTIFFClose(tif);
    return w;
}

TEST_F(BandImageTest, OutputTakesLayoutGeoreferenceAndTheKeysOfItsTransformation) {
    const std::vector<int> lambert = {ProjStdParallel1GeoKey, ProjStdParallel2GeoKey, ProjFalseOriginLatGeoKey,
                                      ProjFalseOriginLongGeoKey};
    const std::vector<int> mercator = {ProjScaleAtNatOriginGeoKey, ProjNatOriginLatGeoKey, ProjNatOriginLongGeoKey};
    struct Case {
        const char* name;
        std::vector<fixture::Key> keys;
        std::vector<double> scale;
        std::uint16_t planar;
        std::uint8_t bits;
        bool lambert, mercator;
        // Each case gives the expected false origin and false easting/northing key values, and
        // expectedScale is the pixel scale after 0 or missing entries become 1.
        double falseOrigin[2], falseEN[2];
        std::vector<double> expectedScale;
    } cases[] = {
        {"transverse Mercator, float", fixture::MercatorKeys(), {30, 30, 0}, 1, 32, false, true, {-1, -1},
         {500000, 0}, {30, 30, 0}},
        {"Lambert, 8 bits, planes", fixture::LambertKeys(), {0, 25, 0}, 2, 8, true, false, {4000000, 4000000},
         {4000000, 4000000}, {1, 25, 0}},
        {"stereographic, no pixel scale", fixture::StereographicKeys(), {}, 1, 32, false, false, {-1, -1},
         {2000000, 2000000}, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The input is two 16-bit bands of 5 × 4 pixels.
        TiffRecipe s = fixture::BandRecipe(2, 16, c.planar, 5, 4, [](int b, std::uint32_t r, std::uint32_t col) {
            return double(b + r + col);
        });
        s.keys = c.keys;
        s.pixelScale = c.scale;
        CBandImage input, output;
        ASSERT_TRUE(OpenInput(input, Write("in.tif", s)));
        output.m_path = dir.file(std::string(c.name) + ".tif");
        // OpenForWrite takes the image's byte size, 5 × 4 × bits / 8. Nothing exists at the output
        // path until CloseOutput succeeds.
        ASSERT_TRUE(output.OpenForWrite(5 * 4 * c.bits / 8));
        EXPECT_FALSE(std::filesystem::exists(output.m_path));
        // The bit count and data type are set before CopyHeader, which takes the layout and
        // georeference from the input.
        output.m_bits = c.bits;
        output.m_dataType = 3;
        output.CopyHeader(input);
        std::vector<std::uint8_t> line(5 * c.bits / 8, 0);
        for (std::uint32_t r = 0; r < 4; ++r) ASSERT_EQ(output.WriteScanline(line.data(), r), 1);
        ASSERT_TRUE(output.CloseOutput());
        const Written w = ReadWritten(output.m_path);
        EXPECT_EQ(w.bits, c.bits);
        // A 32-bit output is written as IEEE floats; other widths are written as unsigned
        // integers.
        EXPECT_EQ(w.format, c.bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
        EXPECT_EQ(w.samples, 1);
        EXPECT_EQ(w.photometric, PHOTOMETRIC_MINISBLACK);
        EXPECT_EQ(w.compression, COMPRESSION_NONE);
        EXPECT_EQ(w.planar, c.planar);
        EXPECT_EQ(w.cols, 5u);
        EXPECT_EQ(w.rows, 4u);
        EXPECT_EQ(w.tie, s.tiePoints);
        // {0, 25, 0} comes back as {1, 25, 0}, and a missing scale comes back as {1, 1, 0}.
        EXPECT_EQ(w.scale, c.expectedScale);
        for (int key : lambert) EXPECT_EQ(w.keys.count(key), c.lambert ? 1u : 0u) << key;
        for (int key : mercator) EXPECT_EQ(w.keys.count(key), c.mercator ? 1u : 0u) << key;
        // These four keys must be present in every case, because at() throws when a key is absent.
        EXPECT_EQ(w.keys.at(ProjFalseOriginEastingGeoKey), c.falseOrigin[0]);
        EXPECT_EQ(w.keys.at(ProjFalseOriginNorthingGeoKey), c.falseOrigin[1]);
        EXPECT_EQ(w.keys.at(ProjFalseEastingGeoKey), c.falseEN[0]);
        EXPECT_EQ(w.keys.at(ProjFalseNorthingGeoKey), c.falseEN[1]);
        // The source's codes of the fixed set, and nothing the set leaves out.
        for (const fixture::Key& k : c.keys) {
            // The straight vertical pole longitude is never carried over, and the natural origin
            // scale and latitude are carried over only in the Mercator case.
            const bool inSet = k.id != ProjStraightVertPoleLongGeoKey &&
                               !(k.id == ProjScaleAtNatOriginGeoKey && !c.mercator) &&
                               !(k.id == ProjNatOriginLatGeoKey && !c.mercator);
            EXPECT_EQ(w.keys.count(k.id), inSet ? 1u : 0u) << k.id;
            // Text keys are stored as 0 in Written, so their values are not compared.
            if (inSet && k.type != TYPE_ASCII) {
                EXPECT_EQ(w.keys.at(k.id), k.value) << k.id;
            }
        }
        // A citation is expected only in the Mercator case; the others must leave it empty.
        EXPECT_EQ(w.citation, c.mercator ? "VANTOREL V1.0" : "");
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BandImageTest, OutputThatCannotBeCreatedSaysSoAndLeavesNothing) {
    CBandImage output;
    // The folder "missing" does not exist, so the output cannot be created.
    output.m_path = dir.file("missing/out.tif");
    EXPECT_FALSE(output.OpenForWrite(1));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"File Can't be open"});
    // After a failed open, writing a row returns -1 and closing returns false.
    EXPECT_EQ(output.WriteScanline("", 0), -1);
    EXPECT_FALSE(output.CloseOutput());
    // The temporary folder must stay empty: a failed output leaves no file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
