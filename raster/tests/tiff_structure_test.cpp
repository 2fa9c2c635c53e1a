/*
 * Tests for a structure that opens GeoTIFF files, reads their tags, georeference and GeoKeys,
 * builds a text header report, and opens a second file for writing that copies the first one's
 * layout. Each test writes a source file through the fixture recipe into a fresh temporary folder,
 * then opens it or copies it with copyWithPixels, and checks the fields, the report or the copy
 * read back through libtiff and libgeotiff. OpenForRead must succeed on the source before
 * OpenForWrite can take it as the model. Close must come after the pixels are written, because
 * only Close reports whether the written file was completed. A scripted UI collects every message,
 * so tests can demand that a path shows none.
 */
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffStructure.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

namespace {

using fixture::Key;
using fixture::TiffRecipe;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

static_assert(!std::is_copy_constructible_v<CTiffStructure>, "a copy would share and close the handles");
static_assert(!std::is_copy_assignable_v<CTiffStructure>);

// Keys of a written file as libgeotiff reads them back.
struct FileKeys {
    // Every value is widened to double, so SHORT and DOUBLE keys can be compared with the expected
    // list in one sorted vector.
    std::vector<std::pair<geokey_t, double>> values;
    std::string citation;
    // The number of keys in the directory, as GTIFDirectoryInfo reports it, citation included.
    int count = 0;
};

// Walks the same key table the structure uses and keeps only keys that libgeotiff returns with the
// table's type, so a key stored with another type does not appear in the result.
FileKeys readKeys(const std::string& path) {
    FileKeys out;
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    GTIF* gtif = GTIFNew(tif);
    for (const auto& def : kGeoKeyDefs) {
        if (def.type == TYPE_SHORT) {
            unsigned short v = 0;
            if (GTIFKeyGetSHORT(gtif, def.id, &v, 0, 1) == 1) out.values.push_back({def.id, double(v)});
        } else {
            double v = 0;
            if (GTIFKeyGetDOUBLE(gtif, def.id, &v, 0, 1) == 1) out.values.push_back({def.id, v});
        }
    }
    // The citation is read into a zeroed 256-byte buffer, so anything libgeotiff copies stays
    // terminated within it.
    char text[256] = {};
    if (GTIFKeyGetASCII(gtif, GTCitationGeoKey, text, sizeof text) > 0) out.citation = text;
    // Only the key count is used; the version numbers are filled and discarded.
    int versions[3];
    GTIFDirectoryInfo(gtif, versions, &out.count);
    GTIFFree(gtif);
    XTIFFClose(tif);
    return out;
}

// Opens the source, writes a copy with its pixels and closes both.
bool copyWithPixels(const std::string& src, const std::string& dst) {
    // Both structures stay open until the end, because the copy's tags are taken from the open
    // source.
    CTiffStructure source, copy;
    if (!source.OpenForRead(src)) return false;
    // The output is opened with the source's layout, so a tile or scanline of the input has the
    // same size in the output.
    if (!copy.OpenForWrite(dst, source)) return false;
    TIFF* in = source.m_tif.get();
    TIFF* out = copy.m_tif.get();
    // Read and write results are not checked here; a failed write is left for copy.Close to
    // report.
    if (source.m_tiled) {
        std::vector<std::uint8_t> tile(TIFFTileSize(in));
        for (ttile_t t = 0; t < TIFFNumberOfTiles(in); ++t) {
            TIFFReadEncodedTile(in, t, tile.data(), tile.size());
            TIFFWriteEncodedTile(out, t, tile.data(), tile.size());
        }
    } else {
        std::vector<std::uint8_t> row(TIFFScanlineSize(in));
        // Planar configuration 2 keeps each band in its own plane, so every row is copied once per
        // band; with interleaved samples the single plane 0 holds all bands.
        int planes = source.m_planarConfig == 2 ? source.m_samplesPerPixel : 1;
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t r = 0; r < source.m_rows; ++r) {
                TIFFReadScanline(in, row.data(), r, std::uint16_t(p));
                TIFFWriteScanline(out, row.data(), r, std::uint16_t(p));
            }
    }
    // The copy's result is what matters; the source was only read, so its Close result is ignored.
    bool ok = copy.Close();
    source.Close();
    return ok;
}

class TiffStructureTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before src and dst ask it for paths;
    // moving these lines would break that.
    TempDir dir;
    // Collects whatever the structure reports, so tests can check both what was shown and that
    // nothing was shown.
    ScriptedUi ui;
    std::string src = dir.file("src.tif");
    std::string dst = dir.file("copy.tif");
};

TEST_F(TiffStructureTest, OpenForReadFillsTagsGeoreferenceAndKeys) {
    TiffRecipe s;
    s.cols = 20;
    s.rows = 10;
    s.bands = 3;
    s.bits = 16;
    ASSERT_TRUE(fixture::writeTiff(src, s));
    CTiffStructure t;
    ASSERT_TRUE(t.OpenForRead(src));
    EXPECT_EQ(t.m_path, src);
    EXPECT_FALSE(t.m_writing);
    EXPECT_EQ(t.m_cols, 20u);
    EXPECT_EQ(t.m_rows, 10u);
    EXPECT_EQ(t.m_samplesPerPixel, 3);
    EXPECT_EQ(t.m_bitsPerSample, 16);
    EXPECT_EQ(t.m_sampleFormat, 1);
    EXPECT_EQ(t.m_planarConfig, 1);
    EXPECT_EQ(t.m_compression, 1);
    EXPECT_FALSE(t.m_tiled);
    EXPECT_FALSE(t.m_orientation.has_value());
    EXPECT_DOUBLE_EQ(t.m_topLeftX, 500000.0);
    EXPECT_DOUBLE_EQ(t.m_topLeftY, 4000000.0);
    EXPECT_DOUBLE_EQ(t.m_pixelSizeX, 30.0);
    EXPECT_DOUBLE_EQ(t.m_pixelSizeY, 30.0);
    // A single tie point takes six doubles and the pixel scale takes three.
    EXPECT_EQ(t.m_tiePoints.size(), 6u);
    EXPECT_EQ(t.m_pixelScale.size(), 3u);
    // The default recipe writes four keys, so exactly those four count as present and the
    // geographic key, though it has a table entry, is absent.
    EXPECT_EQ(t.m_keys.PresentCount(), 4u);
    EXPECT_EQ(t.m_keys.Find(ProjectedCSTypeGeoKey)->code, 32643);
    EXPECT_FALSE(t.m_keys.Find(GeographicTypeGeoKey)->present);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(t.Close());
}

// Each refusal names the file and why, libtiff's reason without the path twice.
TEST_F(TiffStructureTest, FilesThatCannotBeOpenedAreReportedOnce) {
    using fixture::TiffEntry;
    // Three unreadable files: text with no TIFF header, an empty file, and seven bytes, one fewer
    // than a TIFF header needs.
    sky::testing::writeFile(dir.file("junk.tif"), "this is not a tiff at all");
    sky::testing::writeFile(dir.file("empty.tif"), "");
    sky::testing::writeFile(dir.file("seven.tif"), std::string("II*\0\x08\0\0", 7));
    // A directory built by hand whose tile width is zero, so the refusal has to come from the tile
    // layout and not from the header.
    sky::testing::writeFile(dir.file("tile0.tif"),
                            fixture::BuildTiff({{256, 4, {16}}, {257, 4, {16}}, {258, 3, {8}}, {259, 3, {1}},
                                                {262, 3, {1}}, {277, 3, {1}}, {322, 3, {0}}, {323, 3, {16}},
                                                {324, 4, {0}}, {325, 4, {256}}},
                                               std::string(256, '\0')));
    const struct { std::string path, reason; } cases[] = {
        {dir.file("missing.tif"), "No such file or directory"},
        {dir.file("junk.tif"), "it is not a TIFF file"},
        {dir.path().string(), "it is a folder, not a file"},
        {dir.file("empty.tif"), "it is not a TIFF file: it is too short for a TIFF header"},
        {dir.file("seven.tif"), "it is not a TIFF file: it is too short for a TIFF header"},
        {dir.file("tile0.tif"), "tile"},
    };
    // Each path must be refused with a single message whose detail starts with the path and ": ",
    // contains the reason, and does not repeat the path.
    for (const auto& c : cases) {
        ui.messages.clear();
        ::testing::internal::CaptureStderr();
        CTiffStructure t;
        EXPECT_FALSE(t.OpenForRead(c.path)) << c.path;
        // Any libtiff warning or error has to go into the detail, never to stderr, so the captured
        // stream must stay empty.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "library messages must not reach stderr";
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"failure in opening tif file\n"}) << c.path;
        const std::string& detail = ui.messages.back().detail;
        EXPECT_EQ(detail.rfind(c.path + ": ", 0), 0u) << detail;
        EXPECT_NE(detail.find(c.reason), std::string::npos) << detail;
        // The search starts at offset 1, skipping the path at the head of the detail, so any later
        // copy of it fails.
        EXPECT_EQ(detail.find(c.path, 1), std::string::npos) << "the path once: " << detail;
        EXPECT_EQ(t.m_tif, nullptr);
    }
    CTiffStructure source, t;
    ASSERT_TRUE(fixture::writeTiff(src, TiffRecipe{}));
    ASSERT_TRUE(source.OpenForRead(src));
    ui.messages.clear();
    // A folder that does not exist makes the open for writing fail, and the detail carries the
    // errno text after "writing failed".
    EXPECT_FALSE(t.OpenForWrite(dir.file("no/such/folder/out.tif"), source));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"failure in opening tif file\n"});
    EXPECT_EQ(ui.messages.back().detail, dir.file("no/such/folder/out.tif") + ": writing failed: No such file or directory");
}

// A GeoKey directory that cannot be read (GDAL warns and goes on) leaves the keys out
// and the image readable; why is kept for the caller to tell, nothing is shown here.
TEST_F(TiffStructureTest, KeysThatCannotBeReadAreLeftOut) {
    // Both ways of spoiling the GeoKey directory, a key count larger than the keys held and a bad
    // index into the double parameters, must still open.
    for (const auto how : {fixture::SpoiledKeys::Count, fixture::SpoiledKeys::Index}) {
        ASSERT_TRUE(fixture::writeTiff(src, TiffRecipe{}));
        ASSERT_TRUE(fixture::SpoilGeoKeyDirectory(src, how));
        ui.messages.clear();
        CTiffStructure t;
        ASSERT_TRUE(t.OpenForRead(src)) << ui.lastText();
        EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
        // The reason is kept in m_keysDropped as a clause without the path and without a closing
        // period, so a caller can place it inside its own sentence.
        EXPECT_NE(t.m_keysDropped.find(how == fixture::SpoiledKeys::Count ? "claims 5000 keys but holds 4"
                                                                           : "GeoDoubleParams"),
                  std::string::npos)
            << t.m_keysDropped;
        EXPECT_EQ(t.m_keysDropped.find(src), std::string::npos) << t.m_keysDropped;
        EXPECT_NE(t.m_keysDropped.back(), '.') << "a clause, not a sentence";
        EXPECT_EQ(t.m_keys.PresentCount(), 0u);
        EXPECT_EQ(t.m_cols, 4u);
        // The tie point is a tag of its own, so the top left still reads 500000 even though every
        // key was dropped.
        EXPECT_DOUBLE_EQ(t.m_topLeftX, 500000.0);  // the tie point is a tag of its own
        std::vector<std::uint8_t> row(TIFFScanlineSize(t.m_tif.get()));
        // Reading row 2 shows that the pixel data stays usable after the keys were dropped.
        EXPECT_EQ(TIFFReadScanline(t.m_tif.get(), row.data(), 2, 0), 1);
        // A sound file drops nothing.
        ASSERT_TRUE(fixture::writeTiff(dst, TiffRecipe{}));
        CTiffStructure sound;
        ASSERT_TRUE(sound.OpenForRead(dst));
        EXPECT_TRUE(sound.m_keysDropped.empty());
    }
}

TEST_F(TiffStructureTest, MissingGeoreferenceGivesDefaultsAndIsNotCopied) {
    TiffRecipe s;
    s.tiePoints.clear();
    s.pixelScale.clear();
    ASSERT_TRUE(fixture::writeTiff(src, s));
    {
        CTiffStructure t;
        ASSERT_TRUE(t.OpenForRead(src));
        // With no tie point and no pixel scale, the origin falls back to 0,0 and the pixel size to
        // 1 by 1.
        EXPECT_EQ(t.m_topLeftX, 0.0);
        EXPECT_EQ(t.m_topLeftY, 0.0);
        EXPECT_EQ(t.m_pixelSizeX, 1.0);
        EXPECT_EQ(t.m_pixelSizeY, 1.0);
        t.Close();
    }
    ASSERT_TRUE(copyWithPixels(src, dst));
    TIFF* tif = XTIFFOpen(dst.c_str(), "r");
    std::uint16_t n = 0;
    double* v = nullptr;
    // TIFFGetField returns 0 for a tag the file lacks, so these checks show the copy wrote no
    // made-up georeference.
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &n, &v), 0);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &n, &v), 0);
    XTIFFClose(tif);
}

TEST_F(TiffStructureTest, CopyHoldsExactlyTheSourceKeysAndOurCitation) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
    };
    // The cases cover a SHORT key, a DOUBLE key, a citation of the source's own, no keys at all,
    // and citations stored as SHORT or DOUBLE. Each of these must be replaced by the suite's ASCII
    // citation.
    const std::vector<Case> cases = {
        {"projected", TiffRecipe{}.keys},
        {"double key", {{GTModelTypeGeoKey, TYPE_SHORT, 2}, {GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 6378137.5}}},
        {"own citation",
         {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {GTCitationGeoKey, TYPE_ASCII, 0, "somebody else"}}},
        {"no keys", {}},
        // libgeotiff freed the SHORT's value as text when the suite's citation replaced it.
        {"citation stored as a SHORT", fixture::shortCitationRecipe(1).keys},
        {"citation stored as a DOUBLE",
         {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {GTCitationGeoKey, TYPE_DOUBLE, 2.5}}},
    };
    for (const auto& c : cases) {
        TiffRecipe s;
        s.keys = c.keys;
        ASSERT_TRUE(fixture::writeTiff(src, s));
        ASSERT_TRUE(copyWithPixels(src, dst)) << c.name;
        FileKeys k = readKeys(dst);
        std::vector<std::pair<geokey_t, double>> expected;
        for (const auto& key : c.keys)
            if (key.type != TYPE_ASCII && key.id != GTCitationGeoKey) expected.push_back({key.id, key.value});
        std::sort(expected.begin(), expected.end());
        std::sort(k.values.begin(), k.values.end());
        EXPECT_EQ(k.values, expected) << c.name;
        EXPECT_EQ(k.citation, "VANTOREL V1.0") << c.name;
        // The directory count must equal the copied keys plus one citation, so neither extra nor
        // duplicate keys can pass.
        EXPECT_EQ(k.count, int(expected.size()) + 1) << c.name;
    }
}

TEST_F(TiffStructureTest, CopyInheritsLayoutAndTags) {
    struct Case {
        const char* name;
        std::function<void(TiffRecipe&)> change;
        std::function<void(TIFF*)> check;
    };
    const std::vector<Case> cases = {
        {"tiled 256", [](TiffRecipe& s) { s.tiled = true; s.tileWidth = s.tileLength = 256; s.cols = 300; s.rows = 20; },
         [](TIFF* t) {
             std::uint32_t w = 0, l = 0;
             EXPECT_TRUE(TIFFIsTiled(t));
             TIFFGetField(t, TIFFTAG_TILEWIDTH, &w);
             TIFFGetField(t, TIFFTAG_TILELENGTH, &l);
             EXPECT_EQ(w, 256u);
             EXPECT_EQ(l, 256u);
         }},
        {"stripped", [](TiffRecipe&) {}, [](TIFF* t) { EXPECT_FALSE(TIFFIsTiled(t)); }},
        {"packbits", [](TiffRecipe& s) { s.compression = COMPRESSION_PACKBITS; },
         [](TIFF* t) {
             std::uint16_t c = 0;
             TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
             EXPECT_EQ(c, 32773);
         }},
        {"xresolution", [](TiffRecipe& s) { s.xResolution = 300.0f; },
         [](TIFF* t) {
             float x = 0;
             TIFFGetField(t, TIFFTAG_XRESOLUTION, &x);
             EXPECT_EQ(x, 300.0f);
         }},
        {"float planar", [](TiffRecipe& s) { s.bits = 32; s.format = SAMPLEFORMAT_IEEEFP; s.bands = 2; s.planar = 2; },
         [](TIFF* t) {
             std::uint16_t f = 0, p = 0, n = 0;
             TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &f);
             TIFFGetField(t, TIFFTAG_PLANARCONFIG, &p);
             TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &n);
             EXPECT_EQ(f, SAMPLEFORMAT_IEEEFP);
             EXPECT_EQ(p, 2);
             EXPECT_EQ(n, 2);
         }},
        {"palette", [](TiffRecipe& s) {
             s.photometric = PHOTOMETRIC_PALETTE;
             s.colorMap.resize(3 * 256);
             // The colour map is stored flat as red, green, blue, 256 entries each, so g[0] is
             // flat index 256 (256 × 85 = 21760) and b[255] is index 767 (767 × 85 = 65195), both
             // below 65536.
             for (int i = 0; i < 3 * 256; ++i) s.colorMap[i] = std::uint16_t(i * 85);
         },
         [](TIFF* t) {
             std::uint16_t *r, *g, *b;
             ASSERT_TRUE(TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b));
             EXPECT_EQ(r[1], 85);
             EXPECT_EQ(g[0], std::uint16_t(256 * 85));
             EXPECT_EQ(b[255], std::uint16_t(767 * 85));
         }},
    };
    for (const auto& c : cases) {
        TiffRecipe s;
        c.change(s);
        ASSERT_TRUE(fixture::writeTiff(src, s)) << c.name;
        ASSERT_TRUE(copyWithPixels(src, dst)) << c.name;
        TIFF* t = XTIFFOpen(dst.c_str(), "r");
        ASSERT_NE(t, nullptr) << c.name;
        c.check(t);
        XTIFFClose(t);
        // The sample values of the source and the copy must match in every case, whatever layout
        // or compression was inherited.
        auto a = fixture::readImage(src), b = fixture::readImage(dst);
        EXPECT_EQ(a->samples, b->samples) << c.name;
        EXPECT_TRUE(ui.messages.empty()) << c.name << ": " << ui.lastText();
    }
}

TEST_F(TiffStructureTest, OnlyCompressionsLibtiffCanEncodeAreCopied) {
    struct Case { std::uint16_t compression; bool encodable; };
    const Case cases[] = {{COMPRESSION_NONE, true},      {COMPRESSION_LZW, true},     {COMPRESSION_PACKBITS, true},
                          {COMPRESSION_ADOBE_DEFLATE, true}, {COMPRESSION_THUNDERSCAN, false},
                          {COMPRESSION_OJPEG, false},    {COMPRESSION_NEXT, false},   {COMPRESSION_CCITTRLE, false},
                          {12345, false}};
    // Only none, LZW, PackBits and Adobe deflate are accepted here; the others listed and the
    // unknown code 12345 are refused.
    for (const auto& c : cases) EXPECT_EQ(CTiffStructure::CanEncode(c.compression), c.encodable) << c.compression;

    // A source whose compression cannot be encoded is copied uncompressed.
    ASSERT_TRUE(fixture::writeTiff(src, TiffRecipe{}));
    CTiffStructure source, copy;
    ASSERT_TRUE(source.OpenForRead(src));
    // The field is changed after the file was read, which shows that OpenForWrite takes the
    // compression from the structure and not from the source file.
    source.m_compression = COMPRESSION_THUNDERSCAN;
    ASSERT_TRUE(copy.OpenForWrite(dst, source));
    std::uint16_t written = 0;
    TIFFGetField(copy.m_tif.get(), TIFFTAG_COMPRESSION, &written);
    EXPECT_EQ(written, COMPRESSION_NONE);
}

// The keys read and copied, by number and type, in the order they are read and written.
TEST(GeoKeyTable, HoldsTheFortyOneKeysInTheirOrderAndTypes) {
    // The table must list keys in this order as well as with these types, because the entry number
    // is part of each failure message.
    constexpr int S = TYPE_SHORT, D = TYPE_DOUBLE;
    const std::pair<int, int> expected[] = {
        {1024, S}, {1025, S}, {2048, S}, {2050, S}, {2051, S}, {2052, S}, {2053, D}, {2054, S}, {2055, D},
        {2056, S}, {2057, D}, {2058, D}, {2059, D}, {2060, S}, {2061, D}, {3072, S}, {3074, S}, {3075, S},
        {3076, S}, {3077, D}, {3078, D}, {3079, D}, {3080, D}, {3081, D}, {3082, D}, {3083, D}, {3084, D},
        {3085, D}, {3086, D}, {3087, D}, {3088, D}, {3089, D}, {3090, D}, {3091, D}, {3092, D}, {3093, D},
        {3094, D}, {3095, D}, {4096, S}, {4098, S}, {4099, S},
    };
    // Comparing sizes first keeps the loop from indexing past either array.
    ASSERT_EQ(std::size(expected), kGeoKeyDefs.size());
    for (std::size_t i = 0; i < kGeoKeyDefs.size(); ++i) {
        EXPECT_EQ(int(kGeoKeyDefs[i].id), expected[i].first) << "entry " << i + 1;
        EXPECT_EQ(int(kGeoKeyDefs[i].type), expected[i].second) << "entry " << i + 1;
    }
}

TEST_F(TiffStructureTest, KeysStoredWithAnotherTypeAreTakenAsAbsent) {
    TiffRecipe s;
    // The projected key is stored as a DOUBLE and the semi-major axis as a SHORT, both against the
    // table's types, so only the model type key may count as present.
    s.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {ProjectedCSTypeGeoKey, TYPE_DOUBLE, 1e300},
              {GeogSemiMajorAxisGeoKey, TYPE_SHORT, 7}};
    ASSERT_TRUE(fixture::writeTiff(src, s));
    CTiffStructure t;
    ASSERT_TRUE(t.OpenForRead(src));
    EXPECT_TRUE(t.m_keys.Find(GTModelTypeGeoKey)->present);
    EXPECT_FALSE(t.m_keys.Find(ProjectedCSTypeGeoKey)->present);
    EXPECT_FALSE(t.m_keys.Find(GeogSemiMajorAxisGeoKey)->present);
}

TEST_F(TiffStructureTest, HeaderReportHoldsGeneralInfoAndDefinitionWords) {
    TiffRecipe s;
    s.rows = 1000;
    s.cols = 2000;
    // Every pixel is set to 1, so the file's content is fixed and only the layout varies the
    // report.
    s.value = [](int, std::uint32_t, std::uint32_t) { return 1.0; };
    ASSERT_TRUE(fixture::writeTiff(src, s));
    CTiffStructure t;
    ASSERT_TRUE(t.OpenForRead(src));
    const std::string& r = t.m_report;
    // The report starts with its title, then the path on the next line, and every line ends with
    // CRLF.
    EXPECT_EQ(r.rfind(" Header Report for  : \r\n " + src + "\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("  No of Rows = 1000 \r\n  No of Cols = 2000 \r\n  No of Bands = 1 \r\n  No of Bits = 8 \r\n"),
              std::string::npos);
    EXPECT_NE(r.find("  GeoPixRes X = 30.000000  \r\n"), std::string::npos);
    EXPECT_NE(r.find("  TopLeft X = 500000.000000  \r\n  TopLeft Y = 4000000.000000  \r\n"), std::string::npos);
    EXPECT_NE(r.find("  Interleaving/Config X = 1 \r\n  CONFIG X = BIP \r\n"), std::string::npos);
    EXPECT_EQ(r.find("Tiled"), std::string::npos);
    const std::string georef = "  Georefe Info\r\n  ---------------------------\r\n";
    auto at = r.find(georef);
    ASSERT_NE(at, std::string::npos);
    // The definition words after the Georefe Info heading form a single line: no newline, no
    // double space, and a trailing space after the last word.
    std::string words = r.substr(at + georef.size());
    ASSERT_FALSE(words.empty());
    EXPECT_NE(words.find("32643"), std::string::npos) << words;
    EXPECT_EQ(words.find('\n'), std::string::npos);
    EXPECT_EQ(words.find("  "), std::string::npos);
    EXPECT_EQ(words.back(), ' ');
    // Asking for the report without showing it returns the same string built at open.
    EXPECT_EQ(t.GetHeaderReport(false), r);
}

TEST_F(TiffStructureTest, UnknownProjectionCodesAreReportedQuietly) {
    TiffRecipe s;
    // 12345 is no known projected code, and it has to show up in the report without any text on
    // stderr or any message to the user.
    s.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {ProjectedCSTypeGeoKey, TYPE_SHORT, 12345},
              {GeographicTypeGeoKey, TYPE_SHORT, 31}};
    ASSERT_TRUE(fixture::writeTiff(src, s));
    ::testing::internal::CaptureStderr();
    CTiffStructure t;
    const bool opened = t.OpenForRead(src);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(opened);
    EXPECT_NE(t.m_report.find("12345"), std::string::npos) << t.m_report;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TiffStructureTest, ReportNeedsNoWritableCurrentFolder) {
    ASSERT_TRUE(fixture::writeTiff(src, TiffRecipe{}));
    auto previous = std::filesystem::current_path();
    // Building the report must not depend on creating files in the working folder; the old folder
    // is restored before any assertion can end the test early.
    std::filesystem::current_path("/proc");  // nothing can be created here
    CTiffStructure t;
    bool opened = t.OpenForRead(src);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_NE(t.m_report.find("Georefe Info"), std::string::npos);
    EXPECT_NE(t.m_report.find("32643"), std::string::npos);
}

TEST_F(TiffStructureTest, TiledBandSeparateReportAndShowingIt) {
    TiffRecipe s;
    s.tiled = true;
    s.bands = 2;
    s.planar = 2;
    ASSERT_TRUE(fixture::writeTiff(src, s));
    CTiffStructure t;
    ASSERT_TRUE(t.OpenForRead(src));
    EXPECT_TRUE(t.m_tiled);
    // The recipe's default tile size is 16, which the structure reads back from the tiled file.
    EXPECT_EQ(t.m_tileWidth, 16u);
    EXPECT_NE(t.m_report.find("  Interleaving/Config X = 2 \r\n  CONFIG X = BSQ \r\n  Tiled \r\n"), std::string::npos);
    std::string shown;
    // The viewer is set for the whole class, so the test clears it at its end for the tests that
    // follow.
    CTiffStructure::SetReportViewer([&](const std::string& text) { shown = text; });
    EXPECT_EQ(t.GetHeaderReport(false), t.m_report);
    // With false the viewer is not called; with true it gets the exact report string.
    EXPECT_EQ(shown, "");
    EXPECT_EQ(t.GetHeaderReport(true), t.m_report);
    EXPECT_EQ(shown, t.m_report);
    CTiffStructure::SetReportViewer(nullptr);
}

TEST_F(TiffStructureTest, CloseReportsAFailedWriteAndIsSafeTwice) {
    TiffRecipe s;
    // 200 × 200 one-byte samples come to 40000 bytes of pixels, well over the 10000-byte file size
    // limit set below, so the write cannot be completed.
    s.cols = s.rows = 200;
    ASSERT_TRUE(fixture::writeTiff(src, s));
    CTiffStructure source, copy;
    ASSERT_TRUE(source.OpenForRead(src));
    ASSERT_TRUE(copy.OpenForWrite(dst, source));
    std::vector<std::uint8_t> row(TIFFScanlineSize(copy.m_tif.get()), 7);
    {
        fixture::FileSizeLimit full(10000);
        for (std::uint32_t r = 0; r < source.m_rows; ++r) TIFFWriteScanline(copy.m_tif.get(), row.data(), r, 0);
        // The write failure is only reported once Close flushes the file.
        EXPECT_FALSE(copy.Close());
    }
    // After a failed Close, a second Close returns true, just as closing the source twice does.
    EXPECT_TRUE(copy.Close());
    EXPECT_TRUE(source.Close());
    EXPECT_TRUE(source.Close());
}

// A run's guard names the file and the reason, whatever ended the run.
TEST(FailureDetail, EveryKindOfFaultGetsAReason) {
    struct Case {
        std::function<void()> fault;
        std::string detail;
    };
    // Each failure detail carries the errno text after "writing failed" or "reading failed". An
    // errno of 0 gets a fixed phrase instead.
    const Case cases[] = {
        {[] { throw raster::RunFailure(raster::WriteFailureDetail("/out.tif", ENOSPC, raster::TiffErrorCount())); },
         "/out.tif: writing failed: No space left on device"},
        {[] { throw raster::RunFailure(raster::ReadFailureDetail("/in.dat", EIO)); },
         "/in.dat: reading failed: Input/output error"},
        {[] { throw raster::RunFailure(raster::ReadFailureDetail("/in.dat", 0)); },
         "/in.dat: reading failed: the data could not be read"},
        {[] { throw std::bad_alloc(); }, "not enough memory"},
        {[] { std::vector<double>(std::size_t(-1) / 4); }, "not enough memory"},
        {[] { throw std::runtime_error("bands differ"); }, "bands differ"},
        {[] { throw 7; }, "an unexpected fault"},
    };
    for (const Case& c : cases) {
        std::string detail;
        try {
            c.fault();
        } catch (...) {
            // The detail is built inside the catch block, where the caught exception is still
            // current.
            detail = raster::CaughtFailureDetail();
        }
        EXPECT_EQ(detail, c.detail);
    }
}

}  // namespace
