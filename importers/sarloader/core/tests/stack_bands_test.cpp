/*
 * Tests StackBands on small GeoTIFFs written by WriteInput from fixture recipes. Band gives each
 * input values that differ by input, row and column, so a read-back shows which input each sample
 * came from. The tests cover sample order across depths, BigTIFF output, the first input's tags
 * and georeference, the messages for misfits, failed writes that leave no new file, the naming
 * helpers, equality with a GDAL-built stack, and bounded strips. One test calls GDAL command-line
 * tools and is skipped when they are absent.
 */
#include "importers/sarloader/core/StackBands.h"

#include "platform/testing/Programs.h"
#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace sarloader {
namespace {

namespace fs = std::filesystem;
using sky::testing::TempDir;

// The descriptive tags a RADARSAT-2 file may carry.
struct Tags {
    // Empty texts and a zero orientation or resolution mean the tag is not written at all.
    std::string software, artist, host, description, dateTime;
    std::uint16_t orientation = 0;
    float xResolution = 0;
};

// A single-band GeoTIFF of the recipe, with the tags given.
bool WriteInput(const std::string& path, const fixture::TiffRecipe& s, const Tags& t = {}) {
    // The file is opened through XTIFFOpen with a GTIF attached, so GeoKeys can be set. The keys
    // are written after the pixels and before the file closes.
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    GTIF* gtif = GTIFNew(tif);
    fixture::setTags(tif, s);
    auto text = [tif](ttag_t tag, const std::string& value) {
        // Empty values are skipped, so the second input of the tags test carries only its Software
        // text.
        if (!value.empty()) TIFFSetField(tif, tag, value.c_str());
    };
    text(TIFFTAG_SOFTWARE, t.software);
    text(TIFFTAG_ARTIST, t.artist);
    text(TIFFTAG_HOSTCOMPUTER, t.host);
    text(TIFFTAG_IMAGEDESCRIPTION, t.description);
    text(TIFFTAG_DATETIME, t.dateTime);
    if (t.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, t.orientation);
    // A resolution always comes with centimetres as its unit, so the copy of ResolutionUnit can be
    // checked.
    if (t.xResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(t.xResolution));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    }
    for (const auto& k : s.keys) {
        if (k.type == TYPE_SHORT) GTIFKeySet(gtif, k.id, TYPE_SHORT, 1, int(k.value));
        if (k.type == TYPE_DOUBLE) GTIFKeySet(gtif, k.id, TYPE_DOUBLE, 1, k.value);
        // A count of 0 with TYPE_ASCII lets GTIFKeySet take the string's own length.
        if (k.type == TYPE_ASCII) GTIFKeySet(gtif, k.id, TYPE_ASCII, 0, k.text.c_str());
    }
    fixture::writePixels(tif, s);
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
    return true;
}

// Input f's value at (r, c), distinct for each input.
fixture::TiffRecipe Band(int f, std::uint32_t cols, std::uint32_t rows, const fixture::Kind& kind) {
    // Every input of one call shares the recipe's size, keys and kind. Only f changes the values.
    fixture::TiffRecipe s = fixture::recipeOf(kind);
    s.cols = cols;
    s.rows = rows;
    s.keys.push_back({GTCitationGeoKey, TYPE_ASCII, 0, "RADARSAT-2 test scene"});
    s.keys.push_back({GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 6378137.0});
    // The band argument is ignored because each input has one band.
    s.value = [f, kind](int, std::uint32_t r, std::uint32_t c) { return fixture::valueOf(kind, f, r, c); };
    return s;
}

std::string Text(TIFF* tif, ttag_t tag) {
    const char* text = nullptr;
    // An absent tag reads as empty text.
    return TIFFGetField(tif, tag, &text) && text ? text : "";
}

TEST(Stacking, SamplesInListOrderForEachDepth) {
    TempDir dir;
    struct Case {
        const char* name;
        fixture::Kind kind;
    };
    // Four depths and formats: each case labels one kKinds entry.
    for (Case c : {Case{"u8", fixture::kKinds[0]}, Case{"u16", fixture::kKinds[2]}, Case{"f32", fixture::kKinds[6]},
                   Case{"i16", fixture::kKinds[3]}}) {
        std::vector<std::string> inputs;
        for (int f = 0; f < 3; ++f) {
            inputs.push_back(dir.file(std::string(c.name) + "_" + std::to_string(f) + ".tif"));
            ASSERT_TRUE(WriteInput(inputs.back(), Band(f, 100, 50, c.kind)));
        }
        std::swap(inputs[0], inputs[2]);  // list order, not name order, decides
        const std::string out = dir.file(std::string("stack_") + c.name + ".tif");
        std::vector<int> steps;
        const StackResult result = StackBands(inputs, out, [&steps](int p) { steps.push_back(p); });
        ASSERT_TRUE(result.ok) << c.name << ": " << result.message;
        // A successful stack reports 0 first and 100 last.
        EXPECT_EQ(steps.front(), 0);
        EXPECT_EQ(steps.back(), 100);
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->cols, 100u);
        EXPECT_EQ(image->rows, 50u);
        EXPECT_EQ(image->bands, 3);
        EXPECT_EQ(image->bits, c.kind.bits);
        EXPECT_EQ(image->planar, PLANARCONFIG_CONTIG);
        // A 32-bit stack reads back as reals, while other depths keep the input's format, so i16
        // stays signed.
        EXPECT_EQ(image->format, c.kind.bits == 32 ? SAMPLEFORMAT_IEEEFP : c.kind.format) << c.name;
        // After the swap, the first listed file is the one written with f = 2, so band b holds
        // input order[b]'s values.
        const int order[3] = {2, 1, 0};
        for (int b = 0; b < 3; ++b)
            for (std::uint32_t r = 0; r < 50; r += 7)
                for (std::uint32_t x = 0; x < 100; x += 3)
                    ASSERT_EQ(image->at(b, r, x), fixture::valueOf(c.kind, order[b], r, x)) << c.name;
    }
}

// A stack whose samples pass the classic limit is a BigTIFF, whatever the depth.
TEST(Stacking, AStackPastTheClassicLimitIsBigTiff) {
    TempDir dir;
    // Depths of 8, 16 and 32 bits (reals) are each checked. The check passes on empty text, and
    // `said` keeps StackBands' message to show on failure.
    for (const fixture::Kind& kind : {fixture::kKinds[0], fixture::kKinds[2], fixture::kKinds[6]}) {
        std::vector<std::string> inputs;
        for (int f = 0; f < 3; ++f) {
            inputs.push_back(dir.file(std::to_string(f) + ".tif"));
            ASSERT_TRUE(WriteInput(inputs.back(), Band(f, 30, 20, kind)));
        }
        std::string said;
        const std::string out = dir.file("stack.tif");
        EXPECT_EQ(fixture::BigTiffProblem(out,
                                          [&] {
                                              const StackResult r = StackBands(inputs, out, nullptr);
                                              said = r.message;
                                              return r.ok;
                                          }),
                  "")
            << kind.name << ": " << said;
    }
}

TEST(Stacking, DescriptiveTagsAndGeoreferenceOfTheFirstInput) {
    TempDir dir;
    // Artist is 320 characters long, so it is cut to 299. Software, "SAR tool", is 8 characters
    // and gains 291 spaces.
    Tags tags{"SAR tool", std::string(320, 'a'), "host-1", "RS2 HH", "2009:05:04 10:11:12", ORIENTATION_TOPLEFT, 72.5f};
    fixture::TiffRecipe first = Band(0, 6, 4, fixture::kKinds[2]);
    // The first input's transformation is cleared so its tie points are what the output must
    // carry.
    first.transformation.clear();
    ASSERT_TRUE(WriteInput(dir.file("hh.tif"), first, tags));
    fixture::TiffRecipe second = Band(1, 6, 4, fixture::kKinds[2]);
    second.tiePoints = {0, 0, 0, 1.0, 2.0, 0};  // the second file's georeference is not used
    // This input's own Software text is "other", and the output must still show the first input's.
    ASSERT_TRUE(WriteInput(dir.file("hv.tif"), second, {"other", "", "", "", ""}));
    ASSERT_TRUE(StackBands({dir.file("hh.tif"), dir.file("hv.tif")}, dir.file("stack.tif")).ok);

    raster::TiffPtr out = raster::OpenTiff(dir.file("stack.tif"), "r");
    ASSERT_TRUE(out);
    EXPECT_EQ(Text(out.get(), TIFFTAG_SOFTWARE), "SAR tool" + std::string(291, ' '));
    EXPECT_EQ(Text(out.get(), TIFFTAG_ARTIST), std::string(299, 'a'));
    // The padded host text is checked only for its length.
    EXPECT_EQ(Text(out.get(), TIFFTAG_HOSTCOMPUTER).size(), 299u);
    EXPECT_EQ(Text(out.get(), TIFFTAG_IMAGEDESCRIPTION), "RS2 HH");
    EXPECT_EQ(Text(out.get(), TIFFTAG_DATETIME), "2009:05:04 10:11:12");
    float resolution = 0;
    ASSERT_TRUE(TIFFGetField(out.get(), TIFFTAG_XRESOLUTION, &resolution));
    // 72.5 is exact as a float, so equality survives the round trip through a double.
    EXPECT_EQ(resolution, 72.5f);
    std::uint16_t unit = 0, orientation = 0;
    EXPECT_TRUE(TIFFGetField(out.get(), TIFFTAG_RESOLUTIONUNIT, &unit));
    EXPECT_EQ(unit, RESUNIT_CENTIMETER);
    EXPECT_TRUE(TIFFGetField(out.get(), TIFFTAG_ORIENTATION, &orientation));
    EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);
    std::uint16_t count = 0;
    double* ties = nullptr;
    ASSERT_TRUE(TIFFGetField(out.get(), TIFFTAG_GEOTIEPOINTS, &count, &ties));
    EXPECT_EQ(std::vector<double>(ties, ties + count), first.tiePoints);

    raster::GtifPtr keys = raster::NewGtif(out.get());
    unsigned short projected = 0;
    // Band does not set ProjectedCSTypeGeoKey, so this key comes from the fixture recipe and shows
    // that keys beyond Band's own are copied.
    EXPECT_EQ(GTIFKeyGetSHORT(keys.get(), ProjectedCSTypeGeoKey, &projected, 0, 1), 1);
    EXPECT_EQ(projected, 32643);
    char citation[64] = {};
    EXPECT_GT(GTIFKeyGet(keys.get(), GTCitationGeoKey, citation, 0, sizeof citation), 0);
    EXPECT_STREQ(citation, "RADARSAT-2 test scene");
    double axis = 0;
    EXPECT_EQ(GTIFKeyGetDOUBLE(keys.get(), GeogSemiMajorAxisGeoKey, &axis, 0, 1), 1);
    EXPECT_EQ(axis, 6378137.0);
}

TEST(Stacking, MisfitsAreNamedAndNothingIsWritten) {
    TempDir dir;
    const fixture::Kind u16 = fixture::kKinds[2];
    ASSERT_TRUE(WriteInput(dir.file("a.tif"), Band(0, 6, 4, u16)));
    ASSERT_TRUE(WriteInput(dir.file("wide.tif"), Band(1, 7, 4, u16)));
    ASSERT_TRUE(WriteInput(dir.file("tall.tif"), Band(1, 6, 5, u16)));
    // Each misfit differs from a.tif (16-bit unsigned, 6 x 4) in exactly one way: width, height,
    // depth, format, band count or sample size.
    ASSERT_TRUE(WriteInput(dir.file("eight.tif"), Band(1, 6, 4, fixture::kKinds[0])));
    ASSERT_TRUE(WriteInput(dir.file("i16.tif"), Band(1, 6, 4, fixture::kKinds[3])));
    ASSERT_TRUE(WriteInput(dir.file("int32.tif"), Band(1, 6, 4, fixture::kKinds[5])));
    ASSERT_TRUE(WriteInput(dir.file("float32.tif"), Band(1, 6, 4, fixture::kKinds[6])));
    fixture::TiffRecipe two = Band(1, 6, 4, u16);
    two.bands = 2;
    ASSERT_TRUE(WriteInput(dir.file("two.tif"), two));
    fixture::TiffRecipe real64 = Band(1, 6, 4, u16);
    real64.bits = 64;
    real64.format = SAMPLEFORMAT_IEEEFP;
    ASSERT_TRUE(WriteInput(dir.file("real64.tif"), real64));
    // 16-bit reals and complex samples: depths it stacks, of kinds it does not.
    const auto unread = [&](const char* name, std::uint16_t bits, std::uint16_t format) {
        sky::testing::writeFile(dir.file(name),
                                fixture::BuildTiff({{256, 4, {6}}, {257, 4, {4}}, {258, 3, {bits}}, {259, 3, {1}},
                                                    {262, 3, {1}}, {273, 4, {0}}, {277, 3, {1}}, {278, 4, {4}},
                                                    {279, 4, {6 * 4 * bits / 8u}}, {339, 3, {format}}},
                                                   std::string(6 * 4 * bits / 8u, '\x11')));
    };
    unread("real16.tif", 16, SAMPLEFORMAT_IEEEFP);
    unread("complex16.tif", 32, SAMPLEFORMAT_COMPLEXINT);
    // A file that is not a TIFF fails at opening, with the same message as a missing one.
    sky::testing::writeFile(dir.file("text.tif"), "not a TIFF");
    struct Case {
        std::vector<std::string> inputs;
        std::string message;
    };
    const auto f = [&dir](const char* name) { return dir.file(name); };
    // Each case expects the exact message for the first misfit. Listing a.tif twice passes, so
    // tall.tif is the one named, and real64.tif as the first file is refused before any
    // comparison.
    const Case cases[] = {
        {{f("a.tif"), f("wide.tif"), f("tall.tif")},
         f("wide.tif") + " (7 x 4 pixels of 16 bits) does not match the first file, " + f("a.tif") +
             " (6 x 4 pixels of 16 bits)"},
        {{f("a.tif"), f("a.tif"), f("tall.tif")},
         f("tall.tif") + " (6 x 5 pixels of 16 bits) does not match the first file, " + f("a.tif") +
             " (6 x 4 pixels of 16 bits)"},
        {{f("a.tif"), f("eight.tif")},
         f("eight.tif") + " (6 x 4 pixels of 8 bits) does not match the first file, " + f("a.tif") +
             " (6 x 4 pixels of 16 bits)"},
        // Where the sample formats differ, they are named.
        {{f("float32.tif"), f("int32.tif")},
         f("int32.tif") + " (6 x 4 pixels of 32-bit signed integers) does not match the first file, " +
             f("float32.tif") + " (6 x 4 pixels of 32-bit reals)"},
        {{f("a.tif"), f("i16.tif")},
         f("i16.tif") + " (6 x 4 pixels of 16-bit signed integers) does not match the first file, " + f("a.tif") +
             " (6 x 4 pixels of 16-bit unsigned integers)"},
        {{f("a.tif"), f("two.tif")}, f("two.tif") + " holds 2 bands; only single-band files can be stacked"},
        {{f("real64.tif"), f("a.tif")},
         f("real64.tif") + " has 64 bits a sample; only 8, 16 and 32 bits can be stacked"},
        {{f("a.tif"), f("real16.tif")},
         f("real16.tif") + " holds 16-bit reals; only integers of 8, 16 and 32 bits and 32-bit reals can be stacked"},
        {{f("complex16.tif"), f("a.tif")},
         f("complex16.tif") +
             " holds complex 16-bit integers; only integers of 8, 16 and 32 bits and 32-bit reals can be stacked"},
        {{f("a.tif"), f("missing.tif")}, "Cannot open " + f("missing.tif")},
        {{f("a.tif"), f("text.tif")}, "Cannot open " + f("text.tif")},
        {{f("a.tif")}, "No Of Files Are Not Sufficient"},
    };
    // Every case uses the same output name, and it must never appear.
    for (const Case& c : cases) {
        const StackResult result = StackBands(c.inputs, dir.file("stack.tif"));
        EXPECT_FALSE(result.ok) << c.message;
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(fs::exists(dir.file("stack.tif"))) << c.message;
    }
    // A missing output folder is reported only after every input has passed.
    const StackResult folder = StackBands({f("a.tif"), f("a.tif")}, dir.file("missing/stack.tif"));
    EXPECT_EQ(folder.message, "Cannot create " + dir.file("missing/stack.tif"));
}

TEST(Stacking, ADiskThatFillsLeavesNoFile) {
    TempDir dir;
    for (int f = 0; f < 2; ++f) ASSERT_TRUE(WriteInput(dir.file(std::to_string(f) + ".tif"), Band(f, 300, 200, fixture::kKinds[2])));
    StackResult result;
    {
        // File size is held to 150 × 1024 = 153,600 bytes, while the samples alone take 300 × 200
        // × 2 × 2 = 240,000 bytes. The write therefore fails partway, and the detail is strerror's
        // text.
        fixture::FileSizeLimit limit(150 * 1024);
        result = StackBands({dir.file("0.tif"), dir.file("1.tif")}, dir.file("stack.tif"));
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.rfind("Error writing " + dir.file("stack.tif"), 0), 0u) << result.message;
    EXPECT_EQ(result.detail, "File too large");
    // Only the two inputs remain: no stack and no leftover write file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A file that cannot be written is named, with the system's reason as the detail, and
// whatever was there before stays.
TEST(Stacking, AnOutputThatCannotBeWrittenIsNamedWithTheReason) {
    TempDir dir;
    for (int f = 0; f < 2; ++f) ASSERT_TRUE(WriteInput(dir.file(std::to_string(f) + ".tif"), Band(f, 6, 4, fixture::kKinds[2])));
    sky::testing::writeFile(dir.file("locked.tif"), "kept");
    // A read-only existing output is kept as it was, and its detail is CSafeOutput's own text
    // rather than strerror's.
    fs::permissions(dir.file("locked.tif"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(dir.file("folder.tif"));
    struct Case {
        std::string output, message, detail;
    };
    const Case cases[] = {
        {dir.file("missing/stack.tif"), "Cannot create " + dir.file("missing/stack.tif"), "No such file or directory"},
        {dir.file("0.tif/stack.tif"), "Cannot create " + dir.file("0.tif/stack.tif"), "Not a directory"},
        {dir.file("locked.tif"), "Error writing " + dir.file("locked.tif"), "the destination is read-only"},
        {dir.file("folder.tif"), "Error writing " + dir.file("folder.tif"), "Is a directory"},
    };
    for (const Case& c : cases) {
        const StackResult result = StackBands({dir.file("0.tif"), dir.file("1.tif")}, c.output);
        EXPECT_FALSE(result.ok) << c.output;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.detail, c.detail) << c.output;
    }
    EXPECT_EQ(sky::testing::readFile(dir.file("locked.tif")), "kept");
    // The four entries are the two inputs, locked.tif and folder.tif.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

TEST(StackNames, OutputExtensionFolderAndListing) {
    struct Case {
        const char* chosen;
        const char* used;
    };
    // An extension is added only when the file name has no dot. A dot in a folder name does not
    // count, and an empty path stays empty.
    for (Case c : {Case{"/data/stack", "/data/stack.tif"}, Case{"/data/stack.img", "/data/stack.img"},
                   Case{"/data/rs2.v1/stack", "/data/rs2.v1/stack.tif"}, Case{"stack", "stack.tif"},
                   Case{"/data/stack.", "/data/stack."}, Case{"", ""}})
        EXPECT_EQ(WithTifExtension(c.chosen), c.used) << c.chosen;
    EXPECT_EQ(FolderOf("/data/rs2/imagery_HH.tif"), "/data/rs2/");
    EXPECT_EQ(PaddedTag("0123456789"), "0123456789" + std::string(289, ' '));

    TempDir dir;
    // b.tiff, notes.txt and the folder.tif directory are left out. "imagery_HH.TIF" sorts first
    // because 'H' comes before 'V'.
    for (const char* name : {"imagery_VV.tif", "imagery_HH.TIF", "b.tiff", "notes.txt", "imagery_HV.tif"})
        sky::testing::writeFile(dir.file(name), "x");
    fs::create_directory(dir.file("folder.tif"));
    const std::string folder = FolderOf(dir.file("imagery_VV.tif"));
    EXPECT_EQ(ListTiffFiles(folder), (std::vector<std::string>{folder + "imagery_HH.TIF", folder + "imagery_HV.tif",
                                                               folder + "imagery_VV.tif"}));
}

std::string Shell(const std::string& command) {
    // pclose is the deleter, and a failed popen yields empty text.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buf[512];
    while (pipe && std::fgets(buf, sizeof buf, pipe.get())) text += buf;
    return text;
}

// What gdalinfo says of the georeference: the coordinate system, origin and pixel size.
std::string Georeference(const std::string& path) {
    // stderr is merged in, and the kept section runs from "Coordinate System is:" to whichever of
    // "Metadata:" or "Corner Coordinates:" comes first.
    const std::string info = Shell("gdalinfo '" + path + "' 2>&1");
    const auto start = info.find("Coordinate System is:"), end = info.find("Metadata:");
    const auto corners = info.find("Corner Coordinates:");
    return info.substr(start, std::min(end, corners) - start);
}

TEST(Stacking, EqualsGdalSeparateStackInterleavedByPixel) {
    if (std::system("command -v gdalbuildvrt > /dev/null && command -v gdal_translate > /dev/null") != 0)
        GTEST_SKIP() << "GDAL tools absent";
    TempDir dir;
    std::vector<std::string> inputs;
    std::string list;
    for (int f = 0; f < 3; ++f) {
        inputs.push_back(dir.file("band" + std::to_string(f) + ".tif"));
        ASSERT_TRUE(WriteInput(inputs.back(), Band(f, 40, 30, fixture::kKinds[6])));
        list += " '" + inputs.back() + "'";
    }
    ASSERT_TRUE(StackBands(inputs, dir.file("stack.tif")).ok);
    // The reference is a VRT with one band per input, translated to a pixel-interleaved GeoTIFF,
    // the layout StackBands writes.
    Shell("gdalbuildvrt -q -separate '" + dir.file("ref.vrt") + "'" + list + " && gdal_translate -q -co INTERLEAVE=PIXEL '" +
        dir.file("ref.vrt") + "' '" + dir.file("ref.tif") + "'");
    const auto ours = fixture::readImage(dir.file("stack.tif")), theirs = fixture::readImage(dir.file("ref.tif"));
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(ours->samples, theirs->samples);
    EXPECT_EQ(ours->bands, 3);
    const std::string georeference = Georeference(dir.file("stack.tif"));
    EXPECT_NE(georeference.find("Pixel Size = (30.000000000000000,-30.000000000000000)"), std::string::npos)
        << georeference;
    // Beyond the pixel size, the whole coordinate-system and origin text must match GDAL's own
    // stack.
    EXPECT_EQ(georeference, Georeference(dir.file("ref.tif")));
}

// Whatever strips or tiles the first input has, the stack goes out in strips of
// bounded size (never one strip that libtiff holds whole until the file closes), says
// what its samples beyond the first are, and GDAL reads it without a word.
TEST(Stacking, BoundedStripsAndExtraSamplesWhateverTheFirstInput) {
    TempDir dir;
    struct Case {
        const char* name;
        bool tiled;
        std::uint32_t rowsPerStrip, expected;
        std::uint16_t compression;
    };
    // 300 columns of 3 x 16 bits: 1800 bytes a row, so a 1 MB strip holds 582 rows.
    const Case cases[] = {{"tiled", true, 0, 0, COMPRESSION_NONE},
                          {"one deflated strip of 2000 rows", false, 2000, 582, COMPRESSION_ADOBE_DEFLATE},
                          {"plain strips of 5 rows", false, 5, 5, COMPRESSION_NONE}};
    for (const Case& c : cases) {
        std::vector<std::string> inputs;
        for (int f = 0; f < 3; ++f) {
            fixture::TiffRecipe s = Band(f, 300, 2000, fixture::kKinds[2]);
            // Only the first input is tiled, because only the first input's layout decides the
            // output strips.
            s.tiled = c.tiled && f == 0;
            s.tileWidth = s.tileLength = 64;
            s.rowsPerStrip = c.rowsPerStrip;
            s.compression = c.compression;
            inputs.push_back(dir.file(std::string("band") + char('0' + f) + ".tif"));
            ASSERT_TRUE(WriteInput(inputs.back(), s)) << c.name;
        }
        const std::string output = dir.file("stack.tif");
        ASSERT_TRUE(StackBands(inputs, output).ok) << c.name;

        raster::TiffPtr tif = raster::OpenTiff(output, "r");
        std::uint32_t rowsPerStrip = 0;
        TIFFGetField(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        EXPECT_FALSE(TIFFIsTiled(tif.get())) << c.name;
        // The tiled case has no exact strip height to expect, only the bounds checked below.
        if (c.expected) EXPECT_EQ(rowsPerStrip, c.expected) << c.name;
        EXPECT_GE(rowsPerStrip, 1u) << c.name;
        // Each strip of rows must fit in 1 MiB.
        EXPECT_LE(std::uint64_t(rowsPerStrip) * TIFFScanlineSize64(tif.get()), 1u << 20) << c.name;
        std::uint16_t count = 0;
        std::uint16_t* kinds = nullptr;
        ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &count, &kinds)) << c.name;
        // Three samples a pixel, so two are extra.
        EXPECT_EQ(count, 2) << c.name;
        const auto image = fixture::readImage(output);
        ASSERT_TRUE(image) << c.name;
        // The last column is checked at the first, a middle and the last row, so every strip
        // boundary in between is crossed.
        for (int f = 0; f < 3; ++f)
            for (std::uint32_t r : {0u, 999u, 1999u})
                EXPECT_EQ(image->at(f, r, 299), fixture::valueOf(fixture::kKinds[2], f, r, 299)) << c.name;
        EXPECT_EQ(fixture::GdalComplaints(output), "") << c.name;
    }
}

}  // namespace
}  // namespace sarloader
