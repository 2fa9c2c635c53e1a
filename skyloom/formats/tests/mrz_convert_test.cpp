/*
 * Tests the three conversions around the ".mrz" format: ImportGeoTiffToMrz from a GeoTIFF,
 * ExportMrzToGeoTiff back to a GeoTIFF, and SaveAsMrz from one ".mrz" to another. A ".mrz" file is
 * read here as a header of 5000 bytes, parsed by ParseMrzHeader, followed by the samples and then
 * any trailing bytes. Sources are built with the TIFF fixtures, or with WriteMrz, which also fills
 * the document's image record that the export and save-as read. Each test reads the output bytes
 * back and checks the header record, the sample order, brightness and contrast burned into the
 * samples, the progress calls and the UI texts. The failure tests also check that an output is
 * either absent or the file that was there before.
 */
#include "raster/core/ImageInfo.h"
#include "raster/core/NoDataTag.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using fixture::TiffRecipe;
using sky::testing::readFile;
using sky::testing::writeFile;

// Sample i of a little-endian byte run of the given data type.
double SampleAt(const std::string& bytes, std::size_t offset, int dataType) {
    // offset is a byte offset into the whole file, not a sample index.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    // Low byte first, as the format is little-endian.
    if (dataType == MRZ_TYPE_UINT16) return p[0] | (p[1] << 8);
    if (dataType == MRZ_TYPE_FLOAT32) {
        // The top byte is widened before shifting by 24 so the shift stays within an unsigned
        // 32-bit value.
        std::uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
        return std::bit_cast<float>(u);
    }
    // Any type other than these two is read as a single unsigned byte. The callers that pass 1
    // rely on this.
    return p[0];
}

// Only the first 5000 bytes, or fewer for a short input, are handed to the parser. A parse failure
// is reported with the parser's error text, but the record is still returned.
std::unique_ptr<CImageInfo> ReadHeader(const std::string& bytes) {
    auto info = std::make_unique<CImageInfo>();
    std::string text, error;
    EXPECT_TRUE(ParseMrzHeader(bytes.data(), std::min<std::size_t>(bytes.size(), 5000), *info, text, error)) << error;
    return info;
}

// The default image is 3 rows, 4 columns and 2 bands of 8-bit samples, band-interleaved by line.
// For example, sample (r=1, c=2, b=1) is (20+6+50)%256 = 76.
struct MrzImage {
    int rows = 3, cols = 4, bands = 2, dataType = MRZ_TYPE_UINT8, bits = 8, interleave = 1;
    std::function<double(int r, int c, int b)> value = [](int r, int c, int b) { return (r * 20 + c * 3 + b * 50) % 256; };
    std::string tail;  // bytes after the samples
};

// Fills the caller's record, often the document's m_image[0], so the document describes exactly
// the file written. The header is then formatted from that record.
void WriteMrz(const std::string& path, const MrzImage& m, CImageInfo& info) {
    info.m_rows = m.rows;
    info.m_cols = m.cols;
    info.m_bands = m.bands;
    info.m_dataType = m.dataType;
    info.m_bitsPerPixel = m.bits;
    info.m_interleave = m.interleave;
    MrzHeaderBytes header;
    FormatMrzHeader(info, header);
    std::string bytes(header.data(), header.size());
    for (int r = 0; r < m.rows; ++r)
        for (int i = 0; i < m.cols * m.bands; ++i) {
            // With interleave 1 each row holds one block of cols samples per band. Otherwise bands
            // alternate within each pixel. For example, with 4 columns and 2 bands, i=5 gives b=1,
            // c=1 by line, or b=1, c=2 by pixel.
            const int b = m.interleave == 1 ? i / m.cols : i % m.bands;
            const int c = m.interleave == 1 ? i % m.cols : i / m.bands;
            fixture::AppendMrzSample(bytes, m.value(r, c, b), m.dataType);
        }
    writeFile(path, bytes + m.tail);
}

class MrzConvert : public fixture::FormatsTest {
protected:
    std::string tif = dir.file("scene.tif");
    std::string mrz = dir.file("scene.mrz");
};

// ---- GeoTIFF to ".mrz"

TEST_F(MrzConvert, ImportWritesBandInterleavedRowsWithTheRecordOfTheFile) {
    // 100 columns, 50 rows and 3 bands of 8-bit samples. The display's origin is expected to be
    // carried into the header's top-left X.
    TiffRecipe s;
    s.cols = 100;
    s.rows = 50;
    s.bands = 3;
    ASSERT_TRUE(fixture::writeTiff(tif, s));
    doc->m_display.originX = 500000.0;
    doc->m_display.pixelSizeX = 30.0;
    ASSERT_EQ(ff->ImportGeoTiffToMrz(tif, mrz), 1);
    const std::string bytes = readFile(mrz);
    // The file is the header plus one byte per sample.
    ASSERT_EQ(bytes.size(), 5000u + 100 * 50 * 3);
    auto info = ReadHeader(bytes);
    EXPECT_EQ(info->m_dataType, MRZ_TYPE_UINT8);
    EXPECT_EQ(info->m_bands, 3);
    EXPECT_EQ(info->m_rows, 50);
    // The statistics are those of the samples written.
    double lo = 255, hi = 0;
    for (int b = 0; b < 3; ++b)
        for (std::uint32_t r = 0; r < s.rows; ++r)
            for (std::uint32_t c = 0; c < s.cols; ++c) lo = std::min(lo, s.value(b, r, c)), hi = std::max(hi, s.value(b, r, c));
    // Statistic 0 is the maximum and statistic 1 is the minimum.
    EXPECT_EQ(info->m_stats[0], hi);
    EXPECT_EQ(info->m_stats[1], lo);
    EXPECT_EQ(info->m_topLeftX, 500000.0);
    for (int r : {0, 17, 49})
        for (int b = 0; b < 3; ++b)
            for (int c : {0, 55, 99})
                ASSERT_EQ(SampleAt(bytes, 5000 + (r * 3 + b) * 100 + c, 1), s.value(b, r, c)) << r << " " << b << " " << c;
    const std::vector<std::string> expected = {"Caption:Progress Monitor", "Create", "Status:Importing to mrz format ....",
                                               "Range:0,50", "SetStep:1", "Hide", "Destroy"};
    // The exact sequence of calls: one step size, then one step per row (50 in all), then hide and
    // destroy.
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(progress.steps, 50);
}

// Every organisation and sample type comes out band-interleaved by line; unsigned
// 8 and 16 bits keep their width, the rest become reals.
TEST_F(MrzConvert, ImportTakesEveryLayoutAndSampleType) {
    for (const auto& layout : fixture::kLayouts)
        for (const auto& kind : fixture::kKinds) {
            const std::string what = std::string(layout.name) + " " + kind.name;
            TiffRecipe s = fixture::recipeOf(kind);
            fixture::applyLayout(s, layout);
            s.cols = 37;
            s.rows = 21;
            s.bands = 2;
            ASSERT_TRUE(fixture::writeTiff(tif, s)) << what;
            ASSERT_EQ(ff->ImportGeoTiffToMrz(tif, mrz), 1) << what << ": " << ui.lastText();
            const std::string bytes = readFile(mrz);
            auto info = ReadHeader(bytes);
            // Only unsigned samples of at most 16 bits keep an integer type, 8-bit or 16-bit.
            // Every other kind becomes 4-byte reals.
            const bool keeps = kind.format == SAMPLEFORMAT_UINT && kind.bits <= 16;
            const int type = keeps ? (kind.bits == 8 ? MRZ_TYPE_UINT8 : MRZ_TYPE_UINT16) : MRZ_TYPE_FLOAT32;
            const int size = keeps ? kind.bits / 8 : 4;
            ASSERT_EQ(info->m_dataType, type) << what;
            EXPECT_EQ(info->m_bitsPerPixel, size * 8) << what;
            ASSERT_EQ(bytes.size(), 5000u + 37 * 21 * 2 * size) << what;
            for (int r = 0; r < 21; ++r)
                for (int b = 0; b < 2; ++b)
                    for (int c = 0; c < 37; ++c)
                        ASSERT_EQ(SampleAt(bytes, 5000 + ((r * 2 + b) * 37 + c) * size, type), float(s.value(b, r, c)))
                            << what << " " << r << "," << b << "," << c;
        }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(MrzConvert, ImportBurnsBrightnessAndContrastIn) {
    struct Case { int kind; int brightness, contrast; double x, expected; };
    // From the cases, brightness 137 adds 10 and 117 subtracts 10, while contrast 150 multiplies
    // by 1.5 and 99 by 0.99. Results clip at 255 for kind 0 and at 65535 for kind 2, and zero is
    // the floor for kind 0. Kind 6 keeps -5 unclipped.
    const Case cases[] = {
        {0, 137, 100, 100, 110}, {0, 137, 100, 246, 255}, {0, 127, 150, 100, 150}, {0, 127, 99, 100, 99},
        {2, 127, 200, 40000, 65535}, {0, 117, 100, 5, 0}, {6, 117, 100, 5, -5},
    };
    for (const auto& c : cases) {
        TiffRecipe s = fixture::recipeOf(fixture::kKinds[c.kind]);
        // Every sample in the file holds c.x, so the first sample is enough to check.
        s.value = [&](int, std::uint32_t, std::uint32_t) { return c.x; };
        ASSERT_TRUE(fixture::writeTiff(tif, s));
        doc->m_brightness = c.brightness;
        doc->m_contrast = c.contrast;
        ASSERT_EQ(ff->ImportGeoTiffToMrz(tif, mrz), 1);
        const std::string bytes = readFile(mrz);
        EXPECT_EQ(SampleAt(bytes, 5000, ReadHeader(bytes)->m_dataType), c.expected)
            << c.x << " b=" << c.brightness << " c=" << c.contrast;
    }
}

// A ".mrz" header has no place for no-data: where a GeoTIFF declares a value its
// samples hold, 8- and 16-bit samples keep it and reals hold no number there, which
// the statistics leave out. Back to a GeoTIFF, no number is declared no-data.
TEST_F(MrzConvert, DeclaredNoDataStaysNoData) {
    struct Case { const char* name; int kind; std::string declared; double noData, valid; int type; bool noNumber; };
    const Case cases[] = {
        {"u8 no-data 9", 0, "9", 9, 200, MRZ_TYPE_UINT8, false},
        {"i16 elevation", 3, "-32768", -32768, 547, MRZ_TYPE_FLOAT32, true},
        {"f32 value", 6, "-9999", -9999, 12.5, MRZ_TYPE_FLOAT32, true},
        {"u8 unheld value", 0, "-9999", 0, 200, MRZ_TYPE_UINT8, false},
    };
    for (const auto& c : cases) {
        TiffRecipe s = fixture::recipeOf(fixture::kKinds[c.kind]);
        s.noData = c.declared;
        // Row 0 holds the no-data value and every other row holds the valid value.
        s.value = [&](int, std::uint32_t r, std::uint32_t) { return r == 0 ? c.noData : c.valid; };
        ASSERT_TRUE(fixture::writeTiff(tif, s)) << c.name;
        ASSERT_EQ(ff->ImportGeoTiffToMrz(tif, mrz), 1) << c.name << ": " << ui.lastText();
        const std::string bytes = readFile(mrz);
        auto info = ReadHeader(bytes);
        ASSERT_EQ(info->m_dataType, c.type) << c.name;
        const int size = c.type == MRZ_TYPE_FLOAT32 ? 4 : 1;
        // This offset is row 0, column 2, band 0, where the no-data value was written.
        EXPECT_EQ(std::isnan(SampleAt(bytes, 5000 + 2 * size, c.type)), c.noNumber) << c.name;
        if (!c.noNumber) EXPECT_EQ(SampleAt(bytes, 5000 + 2 * size, c.type), float(c.noData)) << c.name;
        // This offset is past row 0, yet it must hold the valid value, so it falls in row 1 at
        // column 2.
        EXPECT_EQ(SampleAt(bytes, 5000 + (s.cols + 2) * size, c.type), float(c.valid)) << c.name;
        EXPECT_EQ(info->m_stats[0], float(c.valid)) << c.name;
        // For reals the no-number samples are left out, so the minimum is the valid value. Integer
        // types count the no-data value itself.
        EXPECT_EQ(info->m_stats[1], c.noNumber ? float(c.valid) : c.noData) << c.name;
        // Back to a GeoTIFF through the ".mrz" document.
        doc->m_image[0] = *info;
        const std::string back = dir.file("back.tif");
        ASSERT_EQ(ff->ExportMrzToGeoTiff(mrz, back), 1) << c.name;
        TIFF* t = XTIFFOpen(back.c_str(), "r");
        // Only the real outputs declare "nan" as no-data. The integer outputs declare none.
        EXPECT_EQ(raster::ReadNoDataText(t).value_or("(none)"), c.noNumber ? "nan" : "(none)") << c.name;
        XTIFFClose(t);
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(MrzConvert, ImportRefusesWhatItCannotReadAndLeavesNoFile) {
    TiffRecipe s;
    // 4-bit samples are refused. The first message summarises the file's columns, rows, samples
    // per pixel and bits, with rows at the recipe's default of 3.
    s.bits = 4;
    s.cols = 8;
    s.value = [](int, std::uint32_t, std::uint32_t) { return 1.0; };
    ASSERT_TRUE(fixture::writeTiff(tif, s));
    EXPECT_EQ(ff->ImportGeoTiffToMrz(tif, mrz), -1);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"cols : 8 rows : 3  samp : 1 bts : 4",
                                                    "Unsupported || Error in reading"}));
    EXPECT_EQ(ui.messages.back().detail,
              tif + ": its samples are 4-bit unsigned integers, not 8-, 16- or 32-bit integers or 32-bit reals");
    // A refused import leaves no output behind. The next two checks cover a missing source and an
    // output folder that does not exist.
    EXPECT_FALSE(fs::exists(mrz));
    ui.messages.clear();
    EXPECT_EQ(ff->ImportGeoTiffToMrz(dir.file("missing.tif"), mrz), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error Opening Geotiff File\n"});
    ui.messages.clear();
    ASSERT_TRUE(fixture::writeTiff(tif, TiffRecipe{}));
    EXPECT_EQ(ff->ImportGeoTiffToMrz(tif, dir.file("no/folder/x.mrz")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"ERROR: Opening file for Writing \n Check Write Permission "});
    EXPECT_EQ(ui.messages.back().detail, dir.file("no/folder/x.mrz") + ": No such file or directory");
}

// An uncompressed YCbCr file subsampled 2 x 2: its rows hold no whole samples.
bool SubsampledYCbCr(const std::string& path) {
    TIFF* t = XTIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TiffRecipe s;
    s.cols = 8, s.rows = 4, s.bands = 3, s.photometric = PHOTOMETRIC_YCBCR;
    fixture::setTags(t, s);
    TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    // With 2 by 2 subsampling each block of four pixels holds 4 Y bytes plus one Cb and one Cr
    // byte. An 8 by 4 picture has 8 blocks, so the strip is 48 bytes.
    std::vector<std::uint8_t> strip(48, 7);
    // Written raw so the bytes reach the file as given. A failed write returns -1.
    const bool ok = TIFFWriteRawStrip(t, 0, strip.data(), tmsize_t(strip.size())) > 0;
    XTIFFClose(t);
    return ok;
}

// A GeoTIFF whose strips or tiles cannot all be read: the old text, with the file and
// the reason the walk stopped.
TEST_F(MrzConvert, ImportOfADamagedFileNamesItAndWhy) {
    struct Case {
        const char* name;
        std::function<bool()> spoil;
        std::string detail;  // its start
        const char* reason;  // within it
    };
    const Case cases[] = {
        {"strip that does not decode", [&] { return fixture::DamageStrile(tif, 1); }, tif + ": reading failed: ",
         "Decod"},
        {"subsampled samples", [&] { return SubsampledYCbCr(tif); }, tif + ": ", "whole samples"},
    };
    for (const Case& c : cases) {
        TiffRecipe s;
        // 40 rows at 8 rows per strip gives 5 deflated strips, and the first case damages strip 1.
        s.cols = 60, s.rows = 40, s.rowsPerStrip = 8, s.compression = COMPRESSION_ADOBE_DEFLATE;
        s.value = [](int, std::uint32_t r, std::uint32_t col) { return double((r * 13 + col * 7) % 251); };
        ASSERT_TRUE(fixture::writeTiff(tif, s)) << c.name;
        ASSERT_TRUE(c.spoil()) << c.name;
        ui.messages.clear();
        EXPECT_EQ(ff->ImportGeoTiffToMrz(tif, mrz), -1) << c.name;
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Unsupported || Error in reading"}) << c.name;
        const std::string& detail = ui.messages.back().detail;
        // The detail must start with the file name, then contain the stop reason somewhere after
        // it.
        EXPECT_EQ(detail.rfind(c.detail, 0), 0u) << c.name << ": " << detail;
        EXPECT_NE(detail.find(c.reason), std::string::npos) << c.name << ": " << detail;
        EXPECT_FALSE(fs::exists(mrz)) << c.name;
    }
}

TEST_F(MrzConvert, AFailedImportWriteLeavesNoPartialFile) {
    TiffRecipe s;
    // At least 5000 + 300*300 bytes of output, well past the 30000-byte limit, so the write fails
    // part-way.
    s.cols = s.rows = 300;
    ASSERT_TRUE(fixture::writeTiff(tif, s));
    writeFile(mrz, "an older file");
    {
        fixture::FileSizeLimit full(30000);
        EXPECT_EQ(ff->ImportGeoTiffToMrz(tif, mrz), -1);
    }
    EXPECT_EQ(ui.lastText(), "Unable to Write to Disk");
    // The file already at the output path survives unchanged, and the folder holds just its two
    // files.
    EXPECT_EQ(readFile(mrz), "an older file");
    EXPECT_EQ(Entries(), 2u);
}

// ---- ".mrz" to GeoTIFF

TEST_F(MrzConvert, ExportWritesAPixelInterleavedGeoTiffAtTheOrigin) {
    MrzImage m;
    m.bands = 4;
    m.rows = 5;
    m.cols = 6;
    // 4 bands of 5 rows by 6 columns, band-interleaved by line, written pixel-interleaved in the
    // output.
    WriteMrz(mrz, m, doc->m_image[0]);
    doc->m_display.originX = 1000.0;
    doc->m_display.originY = 2000.0;
    doc->m_display.pixelSizeX = 5.0;
    doc->m_display.pixelSizeY = 6.0;
    ASSERT_EQ(ff->ExportMrzToGeoTiff(mrz, tif), 1);
    auto im = fixture::readImage(tif);
    ASSERT_TRUE(im);
    EXPECT_EQ(im->bands, 4);
    EXPECT_EQ(im->bits, 8);
    EXPECT_EQ(im->planar, PLANARCONFIG_CONTIG);
    for (int b = 0; b < 4; ++b)
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) ASSERT_EQ(im->at(b, r, c), m.value(r, c, b));
    TIFF* t = XTIFFOpen(tif.c_str(), "r");
    std::uint16_t n = 0, compression = 0;
    double* v = nullptr;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_GEOTIEPOINTS, &n, &v));
    // The tie point maps raster (0,0) to the display origin (1000, 2000), and the pixel scale
    // carries the display's 5 by 6 pixel size.
    EXPECT_EQ(std::vector<double>(v, v + n), (std::vector<double>{0, 0, 0, 1000, 2000, 0}));
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_GEOPIXELSCALE, &n, &v));
    EXPECT_EQ(std::vector<double>(v, v + n), (std::vector<double>{5, 6, 0, 0}));
    XTIFFClose(t);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "Status:Exporting to GeoTiff format ...."), 1);
    // The export sets its status text once but never sets the monitor's caption.
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "Caption:Progress Monitor"), 0);
}

TEST_F(MrzConvert, ExportTakesEveryTypeAndInterleave) {
    struct Case { const char* name; int dataType, bits, interleave, contrast; double factor; };
    const Case cases[] = {
        {"8-bit BIL x1.5", MRZ_TYPE_UINT8, 8, 1, 150, 1.5},
        {"8-bit BIP", MRZ_TYPE_UINT8, 8, 0, 100, 1},
        {"16-bit BIL", MRZ_TYPE_UINT16, 16, 1, 100, 1},
        {"16-bit BIP x1.5", MRZ_TYPE_UINT16, 16, 0, 150, 1.5},
        {"real BIL", MRZ_TYPE_FLOAT32, 32, 1, 100, 1},
        {"real BIP x1.5", MRZ_TYPE_FLOAT32, 32, 0, 150, 1.5},
    };
    for (const auto& c : cases) {
        MrzImage m;
        m.dataType = c.dataType;
        m.bits = c.bits;
        m.interleave = c.interleave;
        m.bands = 3;
        // Reals get fractional and negative values so that any rounding or clipping would show.
        if (c.dataType == MRZ_TYPE_FLOAT32) m.value = [](int r, int c, int b) { return r * 0.5 - c * 2.25 + b; };
        WriteMrz(mrz, m, doc->m_image[0]);
        doc->m_contrast = c.contrast;
        ASSERT_EQ(ff->ExportMrzToGeoTiff(mrz, tif), 1) << c.name;
        auto im = fixture::readImage(tif);
        EXPECT_EQ(im->bits, c.bits) << c.name;
        EXPECT_EQ(im->format, c.dataType == MRZ_TYPE_FLOAT32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT) << c.name;
        for (int b = 0; b < 3; ++b)
            for (int r = 0; r < m.rows; ++r)
                for (int col = 0; col < m.cols; ++col) {
                    const double y = c.factor * m.value(r, col, b);
                    const double top = std::ldexp(1.0, c.bits) - 1;
                    // Integers are truncated, then clipped at 2^bits - 1. For example, 8-bit 99
                    // times 1.5 is 148.5, which becomes 148. Reals are only scaled.
                    const double expected = c.dataType == MRZ_TYPE_FLOAT32 ? float(y) : std::min(std::trunc(y), top);
                    ASSERT_EQ(im->at(b, r, col), expected) << c.name << " " << b << " " << r << " " << col;
                }
    }
}

TEST_F(MrzConvert, ExportFailuresSayWhyAndLeaveNoFile) {
    EXPECT_EQ(ff->ExportMrzToGeoTiff(dir.file("missing.mrz"), tif), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing.mrz") + ": reading failed: No such file or directory");
    MrzImage m;
    m.rows = 50;
    WriteMrz(mrz, m, doc->m_image[0]);
    std::string bytes = readFile(mrz);
    // Cut short since it was opened: it opens, so the copy's failure is told as Save As
    // to ".mrz" tells it, naming the source.
    writeFile(mrz, bytes.substr(0, bytes.size() - 10));
    ui.messages.clear();
    EXPECT_EQ(ff->ExportMrzToGeoTiff(mrz, tif), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to Write to Disk"});
    EXPECT_EQ(ui.messages.back().detail, mrz + ": the header claims 50 rows of 4 columns and 2 bands of 1-byte samples "
                                               "(5400 bytes with the header); the file holds 5390 bytes");
    EXPECT_FALSE(fs::exists(tif));
    m.rows = m.cols = 500;
    WriteMrz(mrz, m, doc->m_image[0]);
    ui.messages.clear();
    {
        // 500 by 500 by 2 bytes plus the header is far past the 200000-byte limit. After the
        // failure only the source remains in the folder.
        fixture::FileSizeLimit full(200000);
        EXPECT_EQ(ff->ExportMrzToGeoTiff(mrz, tif), -1);
    }
    EXPECT_EQ(ui.lastText(), "Unable to Write to Disk");
    EXPECT_EQ(Entries(), 1u);
    // Save As into a folder that cannot be written: the old text, the file and the reason.
    ui.messages.clear();
    EXPECT_EQ(ff->ExportMrzToGeoTiff(mrz, dir.file("no/folder/x.tif")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error Opening Geotiff File\n"});
    EXPECT_EQ(ui.messages.back().detail, dir.file("no/folder/x.tif") + ": No such file or directory");
}

// ---- ".mrz" to ".mrz"

TEST_F(MrzConvert, SaveAsMrzBurnsInAndClipsAtTheImageBits) {
    struct Case { const char* name; int dataType, bits, brightness, contrast; double x, expected; };
    // Brightness 227 adds 100 and 27 subtracts 100. Clipping is at the image's own bits, so 12-bit
    // 3000 times 2 stops at 4095, not 65535.
    const Case cases[] = {
        {"8-bit x1.5", MRZ_TYPE_UINT8, 8, 127, 150, 100, 150},
        {"8-bit clip", MRZ_TYPE_UINT8, 8, 227, 100, 200, 255},
        {"16-bit x0.99", MRZ_TYPE_UINT16, 16, 127, 99, 1000, 990},
        {"12-bit clip", MRZ_TYPE_UINT16, 12, 127, 200, 3000, 4095},
        {"16-bit dark", MRZ_TYPE_UINT16, 16, 27, 100, 50, 0},
    };
    for (const auto& c : cases) {
        MrzImage m;
        m.dataType = c.dataType;
        m.bits = c.bits;
        m.value = [&](int, int, int) { return c.x; };
        WriteMrz(mrz, m, doc->m_image[0]);
        doc->m_brightness = c.brightness;
        doc->m_contrast = c.contrast;
        const std::string out = dir.file("out.mrz");
        ASSERT_EQ(ff->SaveAsMrz(mrz, out), 1) << c.name;
        const std::string bytes = readFile(out);
        const int size = c.dataType == MRZ_TYPE_UINT8 ? 1 : 2;
        // Two bytes per sample for 16-bit types, even when only 12 bits are used.
        ASSERT_EQ(bytes.size(), 5000u + 3 * 4 * 2 * size) << c.name;
        for (int i = 0; i < 24; ++i) ASSERT_EQ(SampleAt(bytes, 5000 + i * size, c.dataType), c.expected) << c.name;
        EXPECT_EQ(ReadHeader(bytes)->m_bitsPerPixel, c.bits);
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(MrzConvert, SaveAsMrzOntoItselfKeepsHeaderAndTail) {
    MrzImage m;
    m.tail = "class table bytes";
    WriteMrz(mrz, m, doc->m_image[0]);
    std::string before = readFile(mrz);
    // A byte inside the header that the record does not describe. It surviving shows that the
    // header is copied from the source, not regenerated.
    before[4900] = 'Z';  // a header byte the record would not write back
    writeFile(mrz, before);
    doc->m_brightness = 137;
    // The destination names the source through a different spelling, so the save overwrites the
    // file it reads.
    ASSERT_EQ(ff->SaveAsMrz(mrz, dir.file("./scene.mrz")), 1);
    const std::string after = readFile(mrz);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 5000), before.substr(0, 5000));
    EXPECT_EQ(after.substr(after.size() - m.tail.size()), m.tail);
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(SampleAt(after, 5000 + (r * 2 + b) * 4 + c, 1), m.value(r, c, b) + 10);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(MrzConvert, SaveAsMrzRefusalsAndFailures) {
    struct Case { const char* name; int dataType, bits; std::string message; };
    const Case cases[] = {
        {"real", MRZ_TYPE_FLOAT32, 32, "Unsupported In this version "},
        {"thematic", MRZ_TYPE_THEMATIC, 8, "Unsupported In this version "},
        {"too many bits", MRZ_TYPE_UINT16, 17, "Unsupported in this Version "},
    };
    const std::string out = dir.file("out.mrz");
    for (const auto& c : cases) {
        MrzImage m;
        // The thematic file is written as 8-bit and marked thematic only in the document's record,
        // which is what the save reads. The two refusal texts differ in capitalisation, and each
        // case is checked against its own text.
        m.dataType = c.dataType == MRZ_TYPE_THEMATIC ? MRZ_TYPE_UINT8 : c.dataType;
        WriteMrz(mrz, m, doc->m_image[0]);
        doc->m_image[0].m_dataType = c.dataType;
        doc->m_image[0].m_bitsPerPixel = c.bits;
        ui.messages.clear();
        EXPECT_EQ(ff->SaveAsMrz(mrz, out), -1) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // Cut short, and a full disk: the source stays as it was and nothing is left.
    MrzImage m;
    m.rows = m.cols = 300;
    WriteMrz(mrz, m, doc->m_image[0]);
    const std::string whole = readFile(mrz);
    doc->m_brightness = 140;
    ui.messages.clear();
    {
        // The limit is below the 185000-byte output, so saving onto itself fails. The source must
        // come through byte for byte unchanged.
        fixture::FileSizeLimit full(100000);
        EXPECT_EQ(ff->SaveAsMrz(mrz, mrz), -1);
    }
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to Write to Disk"});
    EXPECT_EQ(readFile(mrz), whole);
    // Cut short since it was opened: the source is the file that failed, not the output.
    writeFile(mrz, whole.substr(0, whole.size() - 1));
    for (const std::string& dest : {out, mrz}) {
        ui.messages.clear();
        EXPECT_EQ(ff->SaveAsMrz(mrz, dest), -1);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to Write to Disk"});
        EXPECT_EQ(ui.messages.back().detail, mrz + ": the header claims 300 rows of 300 columns and 2 bands of "
                                                   "1-byte samples (185000 bytes with the header); the file holds "
                                                   "184999 bytes");
        EXPECT_EQ(Entries(), 1u);
    }
}

}  // namespace
