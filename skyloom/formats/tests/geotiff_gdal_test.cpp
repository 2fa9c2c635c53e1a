// GeoTIFFs written here open in GDAL with the same size, samples and georeference,
// and GeoTIFFs written by GDAL load here with the right values.
#include "raster/core/TiffStructure.h"
#include "skyloom/formats/FileFormats.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <bit>
#include <memory>

namespace {

using fixture::TiffRecipe;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Output of a GDAL program, or nothing when it is not installed or fails.
std::optional<std::string> RunGdal(const std::string& program, const std::vector<std::string>& args) {
    const QString exe = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (exe.isEmpty()) return std::nullopt;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcess p;
    p.start(exe, list);
    // Waits up to 60000 ms. A timeout and a non-zero exit status both give nullopt, so a caller
    // cannot tell a hang from a failure. Only standard output is returned; standard error is never
    // read.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

// Both gdalinfo and gdal_translate must be found for the tests to run. gdallocationinfo, which
// ValueAt uses, is not checked here.
bool HaveGdal() { return !QStandardPaths::findExecutable("gdalinfo").isEmpty() &&
                         !QStandardPaths::findExecutable("gdal_translate").isEmpty(); }

// Gives the document a fixed display window width of 30. With 70 source columns, the tests below
// expect a sampling step of 3.
class FixedWindow : public IDisplayWindow {
public:
    int DisplayWindowWidth() const override { return 30; }
};

// Each test gets a fresh temporary directory, a scripted UI whose messages the assertions read
// back, a document and a format object.
class GdalInterop : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp before the links below are made. The test body is skipped
        // as well, so nothing uses them.
        if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
        // Links the format object to the document and the document to the fixed window. Tests that
        // replace doc or ff redo both links themselves.
        ff->m_pDoc = doc.get();
        doc->m_pDisplayWnd = &window;
    }

    // Returns the full gdalinfo report. A failure is a non-fatal expectation, and the empty string
    // returned makes every following find check fail with the path shown.
    std::string Info(const std::string& path) {
        auto out = RunGdal("gdalinfo", {path});
        EXPECT_TRUE(out) << "gdalinfo failed on " << path;
        return out.value_or("");
    }

    // gdallocationinfo's -b is one-based, hence band + 1. x is the column and y the row, and
    // -valonly prints just the number. When the program fails, -12345.0 is returned for the
    // comparison to reject.
    double ValueAt(const std::string& path, int band, int x, int y) {
        auto out = RunGdal("gdallocationinfo",
                           {"-valonly", "-b", std::to_string(band + 1), path, std::to_string(x), std::to_string(y)});
        return out ? std::stod(*out) : -12345.0;
    }

    // Members are destroyed in reverse order, so ff and doc go before the window that doc points
    // to.
    TempDir dir;
    ScriptedUi ui;
    FixedWindow window;
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    std::unique_ptr<CFileFormats> ff = std::make_unique<CFileFormats>();
};

TEST_F(GdalInterop, OurDerivativesOpenInGdalWithTheSourceGeometry) {
    struct Case {
        const char* name;
        int kind;
        bool tiled;
        const char* type;
    };
    // Each case pairs an index into fixture::kKinds with the Type= text gdalinfo must report, and
    // says whether the source is tiled.
    const Case cases[] = {{"u16 strips", 2, false, "Type=UInt16"},
                          {"f32 tiles", 6, true, "Type=Float32"},
                          {"i16 strips", 3, false, "Type=Int16"}};
    for (const auto& c : cases) {
        TiffRecipe s = fixture::recipeOf(fixture::kKinds[c.kind]);
        s.cols = 40;
        s.rows = 20;
        s.bands = 3;
        s.tiled = c.tiled;
        const std::string src = dir.file("src.tif"), out = dir.file("out.tif");
        ASSERT_TRUE(fixture::writeTiff(src, s));
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 7;  // no table: neutral copy
        // The recipe's georeference is left untouched here. So the saved file must report the
        // recipe's origin, 30 m pixels and EPSG code, as the checks below expect.
        ASSERT_EQ(ff->SaveGeoTiffWithLut(src, out), 1) << c.name;
        const std::string info = Info(out);
        EXPECT_NE(info.find("Size is 40, 20"), std::string::npos) << c.name << info;
        EXPECT_NE(info.find(c.type), std::string::npos) << c.name << info;
        EXPECT_NE(info.find("Origin = (500000.000000000000000,4000000.000000000000000)"), std::string::npos) << info;
        // gdalinfo prints the y pixel size negated for a north-up image, so the stored scale of 30
        // appears as -30.
        EXPECT_NE(info.find("Pixel Size = (30.000000000000000,-30.000000000000000)"), std::string::npos) << info;
        EXPECT_NE(info.find("ID[\"EPSG\",32643]"), std::string::npos) << c.name << info;
        // A 16 x 16 block size must appear exactly when the source was tiled. The strip cases must
        // not report it.
        EXPECT_EQ(info.find("Block=16x16") != std::string::npos, c.tiled) << c.name << info;
        // ValueAt takes column then row, while s.value takes band, row, column. This is column 7,
        // row 5 of band 2, which is GDAL band 3. Both sides are floats, so integer and real
        // samples compare exactly.
        EXPECT_EQ(ValueAt(out, 2, 7, 5), float(s.value(2, 5, 7))) << c.name;
    }
}

TEST_F(GdalInterop, CopiedKeysReachGdal) {
    TiffRecipe s;
    // These keys replace the recipe's own. gdalinfo can then report EPSG 4326 only if the copy
    // carries them rather than defaults.
    s.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 2},
              {GTRasterTypeGeoKey, TYPE_SHORT, 1},
              {GeographicTypeGeoKey, TYPE_SHORT, 4326},
              {GeogAngularUnitsGeoKey, TYPE_SHORT, 9102}};
    // The tie point maps raster (0, 0, 0) to model (77.5, 28.25, 0), which gdalinfo reports as the
    // origin.
    s.tiePoints = {0, 0, 0, 77.5, 28.25, 0};
    // A scale of 0.25 by 0.125 is reported as a pixel size of (0.25, -0.125).
    s.pixelScale = {0.25, 0.125, 0};
    const std::string src = dir.file("src.tif"), out = dir.file("out.tif");
    ASSERT_TRUE(fixture::writeTiff(src, s));
    {
        // The copy is opened against the open source. The inner scope closes both before gdalinfo
        // reads the output.
        CTiffStructure source, copy;
        ASSERT_TRUE(source.OpenForRead(src));
        ASSERT_TRUE(copy.OpenForWrite(out, source));
        // Rows are copied as raw bytes in a buffer of the source's scanline size. Sample 0 is
        // passed, which libtiff uses only for separate planes.
        std::vector<std::uint8_t> row(TIFFScanlineSize(source.m_tif.get()));
        for (std::uint32_t r = 0; r < source.m_rows; ++r) {
            TIFFReadScanline(source.m_tif.get(), row.data(), r, 0);
            TIFFWriteScanline(copy.m_tif.get(), row.data(), r, 0);
        }
        // The close is asserted because GDAL reads the file right after it.
        ASSERT_TRUE(copy.Close());
        source.Close();
    }
    const std::string info = Info(out);
    EXPECT_NE(info.find("ID[\"EPSG\",4326]"), std::string::npos) << info;
    EXPECT_NE(info.find("Origin = (77.500000000000000,28.250000000000000)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pixel Size = (0.250000000000000,-0.125000000000000)"), std::string::npos) << info;
}

TEST_F(GdalInterop, ExportedMrzOpensInGdal) {
    CImageInfo& info = doc->m_image[0];
    info.m_rows = 6;
    info.m_cols = 5;
    info.m_bands = 2;
    info.m_dataType = MRZ_TYPE_FLOAT32;
    info.m_bitsPerPixel = 32;
    info.m_interleave = 1;
    MrzHeaderBytes header;
    // FormatMrzHeader fills a fixed-size header, and the 60 float samples are appended after it.
    FormatMrzHeader(info, header);
    std::string bytes(header.data(), header.size());
    // Sample i holds i * 0.5 - 3, stored as the four bytes of its bit pattern, lowest byte first.
    // For example, i = 28 gives 11.
    for (int i = 0; i < 6 * 5 * 2; ++i) {
        const auto u = std::bit_cast<std::uint32_t>(float(i) * 0.5f - 3.0f);
        for (int k = 0; k < 4; ++k) bytes += char((u >> (8 * k)) & 0xFF);
    }
    const std::string mrz = dir.file("scene.mrz"), out = dir.file("scene.tif");
    sky::testing::writeFile(mrz, bytes);
    // The export takes its origin and pixel size from the document's display state, set here.
    // gdalinfo must echo them with the y size negated.
    doc->m_display.originX = 300000.0;
    doc->m_display.originY = 2000000.0;
    doc->m_display.pixelSizeX = doc->m_display.pixelSizeY = 10.0;
    ASSERT_EQ(ff->ExportMrzToGeoTiff(mrz, out), 1);
    const std::string text = Info(out);
    // gdalinfo gives columns before rows, so 5 columns by 6 rows.
    EXPECT_NE(text.find("Size is 5, 6"), std::string::npos) << text;
    EXPECT_NE(text.find("Type=Float32"), std::string::npos) << text;
    EXPECT_NE(text.find("Origin = (300000.000000000000000,2000000.000000000000000)"), std::string::npos) << text;
    EXPECT_NE(text.find("Pixel Size = (10.000000000000000,-10.000000000000000)"), std::string::npos) << text;
    // Row 2, band 1, column 3 sits at sample (2 x 2 + 1) x 5 + 3 of the band-interleaved file.
    EXPECT_EQ(ValueAt(out, 1, 3, 2), 28 * 0.5 - 3.0);
}

// Files made by gdal_translate in every organisation and sample type load with the
// values they hold.
TEST_F(GdalInterop, GdalFilesLoadWithTheirValues) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    // -co passes a GTiff creation option and -ot sets the output sample type. Together they cover
    // strips, tiles, both interleaves, compression and three sample types.
    const std::vector<Case> cases = {
        {"stripped", {}},
        {"tiled", {"-co", "TILED=YES", "-co", "BLOCKXSIZE=32", "-co", "BLOCKYSIZE=16"}},
        {"band-interleaved", {"-co", "INTERLEAVE=BAND"}},
        {"tiled band-interleaved", {"-co", "TILED=YES", "-co", "INTERLEAVE=BAND", "-co", "BLOCKXSIZE=16",
                                    "-co", "BLOCKYSIZE=16"}},
        {"16-bit lzw", {"-ot", "UInt16", "-co", "COMPRESS=LZW"}},
        {"float deflate tiled", {"-ot", "Float32", "-co", "COMPRESS=DEFLATE", "-co", "TILED=YES"}},
        {"int16 band-interleaved", {"-ot", "Int16", "-co", "INTERLEAVE=BAND"}},
    };
    TiffRecipe s;
    s.cols = 70;
    s.rows = 45;
    s.bands = 3;
    const std::string src = dir.file("src.tif"), gdal = dir.file("gdal.tif"), mrz = dir.file("gdal.mrz");
    ASSERT_TRUE(fixture::writeTiff(src, s));
    for (const auto& c : cases) {
        // -q silences gdal_translate's progress output. The options go before the source and
        // destination paths.
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(src);
        args.push_back(gdal);
        ASSERT_TRUE(RunGdal("gdal_translate", args)) << c.name;
        // A new document per case, so nothing from the previous load remains. ff is kept but
        // pointed at it again.
        doc = std::make_unique<CSkyloomDoc>();
        ff->m_pDoc = doc.get();
        doc->m_pDisplayWnd = &window;
        // A requested height of 10 makes the 45-row image be sampled. The load replaces this with
        // the height it actually uses.
        doc->m_displayHeight = 10;
        // Bands 1, 2 and 0 go to red, green and blue. The checks below read them back as p[0],
        // p[1] and p[2].
        doc->m_redBand = 1;
        doc->m_greenBand = 2;
        doc->m_blueBand = 0;
        ASSERT_TRUE(ff->ReadTiffInfo(gdal)) << c.name;
        // The origin and pixel size come from GDAL's file at header time. pixelSizeY is held
        // positive, unlike gdalinfo's printed value.
        EXPECT_EQ(doc->m_display.originX, 500000.0) << c.name;
        EXPECT_EQ(doc->m_display.pixelSizeY, 30.0) << c.name;
        ASSERT_EQ(ff->LoadGeoTiff(gdal), 1) << c.name << ": " << ui.lastText();
        ASSERT_EQ(doc->m_display.stepX, 3);
        for (int d = 0; d < doc->m_displayHeight; ++d)
            for (int e = 0; e < doc->m_displayWidth; ++e) {
                // Each display row holds three floats per displayed pixel. Pixel e of row d comes
                // from source row d * 3, column e * 3.
                const float* p = doc->m_ppFloatRows[d] + 3 * e;
                ASSERT_EQ(p[0], float(s.value(1, d * 3, e * 3))) << c.name << " " << d << "," << e;
                ASSERT_EQ(p[1], float(s.value(2, d * 3, e * 3))) << c.name;
                ASSERT_EQ(p[2], float(s.value(0, d * 3, e * 3))) << c.name;
            }
        ASSERT_EQ(ff->ImportGeoTiffToMrz(gdal, mrz), 1) << c.name;
        const std::string bytes = sky::testing::readFile(mrz);
        // The sample width is taken from the file length after the 5000-byte header. For UInt16,
        // (23900 - 5000) / 9450 gives 2.
        const std::size_t size = (bytes.size() - 5000) / (70 * 45 * 3);
        // The offset works out to ((44 * 3 + 2) * 70 + 69) = 9449, the last of the 9450 samples.
        const std::size_t at = 5000 + ((44 * 3 + 2) * 70 + 69) * size;  // last row, band 2, last column
        double v = static_cast<unsigned char>(bytes[at]);
        // Two-byte samples are assembled lowest byte first. Four-byte samples are read as float
        // bits below.
        if (size == 2) v = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
        if (size == 4) {
            std::uint32_t u = 0;
            std::memcpy(&u, bytes.data() + at, 4);
            v = std::bit_cast<float>(u);
        }
        EXPECT_EQ(v, s.value(2, 44, 69)) << c.name;
    }
    // None of the seven cases may have produced a UI message.
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// JPEG-in-TIFF with subsampled YCbCr colour, as GDAL writes it, strips and tiles: read
// as the red, green and blue GDAL decodes, and saved as a plain RGB GeoTIFF of them.
TEST_F(GdalInterop, YCbCrJpegFilesReadAsGdalDecodesThem) {
    TiffRecipe s;
    s.cols = 64;
    s.rows = 32;
    s.bands = 3;
    s.photometric = PHOTOMETRIC_RGB;
    // For example, band 1, row 2, column 3 gives (60 + 10 + 9) % 256 = 79.
    s.value = [](int b, std::uint32_t r, std::uint32_t c) { return double((b * 60 + r * 5 + c * 3) % 256); };
    const std::string src = dir.file("src.tif"), gdal = dir.file("ycbcr.tif"), decoded = dir.file("decoded.tif");
    ASSERT_TRUE(fixture::writeTiff(src, s));
    for (const bool tiled : {false, true}) {
        // JPEG in YCbCr is lossy. So the expected values come from GDAL decoding the file back
        // into a plain TIFF, not from the recipe.
        std::vector<std::string> args = {"-q", "-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"};
        if (tiled) args.insert(args.end(), {"-co", "TILED=YES", "-co", "BLOCKXSIZE=32", "-co", "BLOCKYSIZE=16"});
        args.insert(args.end(), {src, gdal});
        // A failed write skips the rest of the test, both layouts included.
        if (!RunGdal("gdal_translate", args)) GTEST_SKIP() << "this GDAL writes no JPEG in TIFF";
        ASSERT_TRUE(RunGdal("gdal_translate", {"-q", gdal, decoded}));
        const std::optional<fixture::Image> expected = fixture::readImage(decoded);
        ASSERT_TRUE(expected);
        doc = std::make_unique<CSkyloomDoc>();
        ff->m_pDoc = doc.get();
        doc->m_pDisplayWnd = &window;
        doc->m_displayHeight = 10;
        doc->m_redBand = 0;
        doc->m_greenBand = 1;
        doc->m_blueBand = 2;
        ASSERT_TRUE(ff->ReadTiffInfo(gdal));
        ASSERT_EQ(ff->LoadGeoTiff(gdal), 1) << tiled << ": " << ui.lastText();
        // The step is read from the document so the check follows whatever sampling the load
        // chose.
        const int step = doc->m_display.stepX;
        for (int d = 0; d < doc->m_displayHeight; ++d)
            for (int e = 0; e < doc->m_displayWidth; ++e)
                for (int b = 0; b < 3; ++b)
                    ASSERT_EQ(doc->m_ppFloatRows[d][3 * e + b], float(expected->at(b, d * step, e * step)))
                        << tiled << " " << d << "," << e << " band " << b;
        const std::string out = dir.file("out.tif");
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 7;  // no table: the samples as read
        ASSERT_EQ(ff->SaveGeoTiffWithLut(gdal, out), 1) << ui.lastText();
        const std::optional<fixture::Image> saved = fixture::readImage(out);
        ASSERT_TRUE(saved);
        // The saved samples must equal GDAL's decoded samples exactly.
        EXPECT_EQ(saved->samples, expected->samples) << tiled;
        const std::string info = Info(out);
        // The output must carry no YCbCr interpretation and must report red as a colour
        // interpretation.
        EXPECT_EQ(info.find("YCbCr"), std::string::npos) << info;
        EXPECT_NE(info.find("ColorInterp=Red"), std::string::npos) << info;
        EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    }
}

// A GeoKey directory GDAL warns about: the image opens, read without its GeoKeys; the
// opening says so once, naming the file and the reason, and the loads go on quietly.
TEST_F(GdalInterop, KeysThatCannotBeReadAreLeftOutOnce) {
    // Both ways the fixture has of spoiling the GeoKey directory are tried.
    for (const auto how : {fixture::SpoiledKeys::Count, fixture::SpoiledKeys::Index}) {
        const std::string path = dir.file("keys.tif");
        TiffRecipe s;
        s.cols = 40;
        s.rows = 30;
        ASSERT_TRUE(fixture::writeTiff(path, s));
        ASSERT_TRUE(fixture::SpoilGeoKeyDirectory(path, how));
        // The spoiled file must still open in GDAL; only then does the quiet handling below
        // matter.
        ASSERT_TRUE(RunGdal("gdalinfo", {path})) << "GDAL opens it";
        doc = std::make_unique<CSkyloomDoc>();
        // Both the document and the format object are replaced, so each spoiling is checked from a
        // fresh start.
        ff = std::make_unique<CFileFormats>();
        ff->m_pDoc = doc.get();
        doc->m_pDisplayWnd = &window;
        doc->m_displayHeight = 10;
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
        ui.messages.clear();
        ASSERT_TRUE(ff->ReadTiffInfo(path));
        // The first header read must give exactly one message, with this text.
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"failed in GTIFNew\n"});
        const std::string& detail = ui.messages.back().detail;
        // rfind at position 0 tests that the detail begins with the path followed by ": ".
        EXPECT_EQ(detail.rfind(path + ": ", 0), 0u) << detail;
        EXPECT_NE(detail.find("read without its GeoKeys"), std::string::npos) << detail;
        // The origin still arrives although the GeoKeys are dropped.
        EXPECT_EQ(doc->m_display.originX, 500000.0);
        // A second header read, a load, an import and a save all follow. Together they must add no
        // message, which the count of 1 below checks.
        ASSERT_TRUE(ff->ReadTiffInfo(path));
        ASSERT_EQ(ff->LoadGeoTiff(path), 1);
        ASSERT_EQ(ff->ImportGeoTiffToMrz(path, dir.file("keys.mrz")), 1);
        ASSERT_EQ(ff->SaveGeoTiffWithLut(path, dir.file("copy.tif")), 1);
        EXPECT_EQ(ui.messages.size(), 1u) << ui.lastText();
    }
}

}  // namespace
