// What every GeoTIFF the suite writes carries, whatever wrote it (export from ".mrz",
// crop, the save with the table burnt in): strips of bounded size, so libtiff streams
// the rows to disk instead of holding the image; ExtraSamples for the bands beyond a
// grey or colour picture, so readers need not guess; and every GeoKey of its source.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/FileFormatsCrop.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace {

using fixture::TiffRecipe;

struct Strips {
    std::uint32_t rowsPerStrip = 0;
    std::uint32_t strips = 0;
    std::uint64_t largestStrip = 0;
    std::vector<std::uint16_t> extraSamples;
    std::string citation;  // GeogCitationGeoKey
    int projectedCs = 0;
};

Strips Inspect(const std::string& path) {
    Strips s;
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return s;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &s.rowsPerStrip);
    s.strips = TIFFNumberOfStrips(tif);
    for (std::uint32_t i = 0; i < s.strips; ++i)
        s.largestStrip = std::max<std::uint64_t>(s.largestStrip, TIFFRawStripSize64(tif, i));
    std::uint16_t count = 0, *kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds)) s.extraSamples.assign(kinds, kinds + count);
    GTIF* gtif = GTIFNew(tif);
    char text[64] = {};
    if (GTIFKeyGetASCII(gtif, GeogCitationGeoKey, text, sizeof text) > 0) s.citation = text;
    std::uint16_t code = 0;
    if (GTIFKeyGetSHORT(gtif, ProjectedCSTypeGeoKey, &code, 0, 1) == 1) s.projectedCs = code;
    GTIFFree(gtif);
    XTIFFClose(tif);
    return s;
}

// gdalinfo's complaints about a file (its warnings and errors), or "" when it is quiet
// or not installed.
std::string GdalComplaints(const std::string& path) {
    const QString exe = QStandardPaths::findExecutable("gdalinfo");
    if (exe.isEmpty()) return {};
    QProcess p;
    p.start(exe, {QString::fromStdString(path)});
    p.waitForFinished(60000);
    const std::string err = p.readAllStandardError().toStdString();
    return err.find("Warning") != std::string::npos || err.find("ERROR") != std::string::npos ? err : std::string();
}

class StreamedWriters : public fixture::FormatsTest {
protected:
    std::string Mrz(int bands, int dataType) {
        CImageInfo& info = doc->m_image[0];
        info.m_rows = 200;
        info.m_cols = 300;
        info.m_bands = bands;
        info.m_dataType = dataType;
        info.m_bitsPerPixel = dataType == MRZ_TYPE_UINT16 ? 16 : 8;
        MrzHeaderBytes header;
        FormatMrzHeader(info, header);
        std::string bytes(header.data(), header.size());
        for (int i = 0; i < 200 * 300 * bands; ++i) fixture::AppendMrzSample(bytes, i % 251, dataType);
        const std::string path = dir.file("scene.mrz");
        sky::testing::writeFile(path, bytes);
        return path;
    }
    // One strip holding the whole image, as some writers leave it: its copies must not.
    std::string OneStrip(std::uint16_t bands, std::uint16_t photometric) {
        TiffRecipe s;
        s.cols = 700;
        s.rows = 600;
        s.bands = bands;
        s.photometric = photometric;
        s.rowsPerStrip = 600;
        s.keys.push_back({GeogCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / India"});
        const std::string path = dir.file("one_strip.tif");
        fixture::writeTiff(path, s);
        doc->m_strImagePath = path;
        doc->m_strExtension = "tif";
        return path;
    }
};

TEST_F(StreamedWriters, OutputsComeInBoundedStripsWithTheirExtraSamples) {
    const std::string out = dir.file("out.tif");
    struct Case {
        const char* name;
        std::function<bool()> write;
        std::vector<std::uint16_t> extra;
    };
    const Case cases[] = {
        {"export of 3 bands", [&] { return ff->ExportMrzToGeoTiff(Mrz(3, MRZ_TYPE_UINT8), out) == 1; }, {0, 0}},
        {"export of 4 16-bit bands", [&] { return ff->ExportMrzToGeoTiff(Mrz(4, MRZ_TYPE_UINT16), out) == 1; },
         {0, 0, 0}},
        {"export of 1 band", [&] { return ff->ExportMrzToGeoTiff(Mrz(1, MRZ_TYPE_UINT8), out) == 1; }, {}},
        {"crop of a grey scene of 3 bands", [&] {
             OneStrip(3, PHOTOMETRIC_MINISBLACK);
             ui.answerDialogs({out});
             return CropGeoTiff(*ff, {0, 0, 650, 590}, GeoTiffCropEntry::Image) == 1;
         }, {0, 0}},
        {"crop of a colour scene with alpha", [&] {
             const std::string src = OneStrip(4, PHOTOMETRIC_RGB);
             // The source says what its fourth sample is; the copy says the same.
             TIFF* tif = TIFFOpen(src.c_str(), "r+");
             std::uint16_t alpha = EXTRASAMPLE_ASSOCALPHA;
             TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
             TIFFRewriteDirectory(tif);
             TIFFClose(tif);
             ui.answerDialogs({out});
             return CropGeoTiff(*ff, {0, 0, 650, 590}, GeoTiffCropEntry::Image) == 1;
         }, {EXTRASAMPLE_ASSOCALPHA}},
        {"burnt-in save of a grey scene of 3 bands", [&] {
             const std::string src = OneStrip(3, PHOTOMETRIC_MINISBLACK);
             return ff->SaveGeoTiffWithLut(src, out) == 1;
         }, {0, 0}},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        ASSERT_TRUE(c.write()) << c.name << ": " << ui.lastText();
        const Strips s = Inspect(out);
        EXPECT_GT(s.rowsPerStrip, 0u) << c.name;
        EXPECT_GT(s.strips, 1u) << c.name;
        EXPECT_LE(s.largestStrip, 1u << 20) << c.name;
        EXPECT_EQ(s.extraSamples, c.extra) << c.name;
        EXPECT_EQ(GdalComplaints(out), "") << c.name;
    }
}

// An export from ".mrz" whose samples pass the classic limit is a BigTIFF.
TEST_F(StreamedWriters, ExportPastTheClassicLimitIsBigTiff) {
    const std::string out = dir.file("out.tif");
    for (const int dataType : {MRZ_TYPE_UINT8, MRZ_TYPE_UINT16})
        EXPECT_EQ(fixture::BigTiffProblem(out, [&] { return ff->ExportMrzToGeoTiff(Mrz(4, dataType), out) == 1; }), "")
            << "data type " << dataType << ": " << ui.lastText();
}

// The crop copies every key of its source, the ASCII citations too, and gives the
// copy the suite's own citation.
TEST_F(StreamedWriters, CropKeepsEveryKeyOfItsSource) {
    OneStrip(1, PHOTOMETRIC_MINISBLACK);
    const std::string out = dir.file("crop.tif");
    ui.answerDialogs({out});
    ASSERT_EQ(CropGeoTiff(*ff, {5, 5, 50, 40}, GeoTiffCropEntry::Image), 1);
    const Strips s = Inspect(out);
    EXPECT_EQ(s.citation, "WGS 84 / India");
    EXPECT_EQ(s.projectedCs, 32643);
}

}  // namespace
