// The whole runs of Seacolor and Brinewise on small generated products: what each
// writes, that a failed run leaves nothing, and that the retrieval gives the same
// images from the band stack as from the product.
#include "importers/oceancolour/tests/OceanRunFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace oceancolour;
using fixture::OceanScene;
using fixture::ReadFloatImage;

// Sets all nine flags; the tenth output, the chlorophyll logarithm, has no flag of its own and
// follows the chlorophyll flag, as ChosenOutputsOnly shows.
constexpr OutputFlags kAll = {true, true, true, true, true, true, true, true, true};

// Seacolor writes these three files beside any stack, each named from the product's base name.
std::set<std::string> SideFiles(const std::string& base) {
    return {base + ".DAT", base + ".INP", base + ".CORNER"};
}

// a is taken by value, so the caller's set is left as it was and the union is returned.
std::set<std::string> With(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// bands holds one flag for each of the eight bands, indexed from 0; samples lists the 0-based band
// index that each TIFF sample must hold, in stack order.
struct Stack {
    const char* what;
    std::array<bool, 8> bands;
    std::vector<int> samples;  // band indices in the TIFF
};

class SeacolorImport : public ::testing::TestWithParam<Stack> {};

// The stack must be a plain 4 x 6 image of 32-bit floats, interleaved, uncompressed and without
// geo keys, and sample j at any pixel must equal band samples[j] of the product.
TEST_P(SeacolorImport, StacksTheChosenBandsInBandOrder) {
    OceanScene s;
    const RunOutcome outcome = ImportProduct({s.product, s.out, GetParam().bands});
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.message, kImportDone);
    EXPECT_EQ(fixture::Listing(s.out), With(SideFiles(s.base), {s.base + ".tif"}));
    const auto image = ReadFloatImage(s.Out(s.base + ".tif"));
    ASSERT_EQ(image.samples, GetParam().samples.size());
    EXPECT_EQ(image.rows, 4u);
    EXPECT_EQ(image.columns, 6u);
    EXPECT_EQ(image.bits, 32);
    EXPECT_EQ(image.format, SAMPLEFORMAT_IEEEFP);
    EXPECT_EQ(image.planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(image.compression, COMPRESSION_NONE);
    EXPECT_EQ(image.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_FALSE(image.geoKeys);
    ASSERT_FALSE(image.values.empty());
    for (std::uint32_t r : {0u, 3u})
        for (std::uint32_t c = 0; c < 6; ++c)
            for (std::size_t j = 0; j < GetParam().samples.size(); ++j)
                EXPECT_EQ(image.At(r, c, std::uint16_t(j)), fixture::OceanRadiance(GetParam().samples[j], int(r), int(c)));
}

// The names count bands from 1 and the indices from 0: "bands 2 and 7" sets flags 1 and 6 and
// expects samples {1, 6}.
INSTANTIATE_TEST_SUITE_P(Bands, SeacolorImport,
                         ::testing::Values(Stack{"bands 2 and 7", {false, true, false, false, false, false, true, false}, {1, 6}},
                                           Stack{"all", {true, true, true, true, true, true, true, true}, {0, 1, 2, 3, 4, 5, 6, 7}},
                                           Stack{"band 8", {false, false, false, false, false, false, false, true}, {7}}));

// With no band chosen the run still succeeds, returns a different message and writes only the side
// files.
TEST(SeacolorImportRun, NoBandChosenWritesOnlyTheSideFiles) {
    OceanScene s;
    const RunOutcome outcome = ImportProduct({s.product, s.out, {}});
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message, kSideFilesOnly);
    EXPECT_EQ(fixture::Listing(s.out), SideFiles(s.base));
}

// A message starting with '/' is appended to the scene folder's path; any other message follows
// the product path and a newline.
TEST(SeacolorImportRun, FailuresLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::function<void(fixture::OceanRecipe&)> spoil;
        std::string outputFolder;  // relative to the scene folder
        std::string message;       // after "<product path>\n" unless it starts with '/'
    } cases[] = {
        {"no altitude", [](auto& r) { r.Remove("Sat Altitude"); }, "out",
         "Attribute \"Sat Altitude\" is missing"},
        {"row as real", [](auto& r) { r.Attribute("Row")->kind = fixture::OceanAttribute::Float32; }, "out",
         "Attribute \"Row\" is not one 32-bit integer"},
        {"no band 740", [](auto& r) { r.Remove("L_740"); }, "out", "Dataset \"L_740\" is missing"},
        {"no output folder", [](auto&) {}, "none", "/none/W6_TQM_10_12_05JAN2005.DAT\ncannot be written"},
    };
    for (const Case& c : cases) {
        fixture::OceanRecipe recipe = fixture::DefaultOceanRecipe();
        c.spoil(recipe);
        OceanScene s(recipe);
        // The output folder is taken relative to the scene folder, and s.out must stay empty even
        // when the run was pointed at the missing "none" folder.
        const RunOutcome outcome = ImportProduct({s.product, s.dir.file(c.outputFolder), {true}});
        EXPECT_FALSE(outcome.ok) << c.what;
        const std::string want = c.message[0] == '/' ? s.dir.path().string() + c.message : s.product + "\n" + c.message;
        EXPECT_EQ(outcome.message, want) << c.what;
        EXPECT_TRUE(fixture::Listing(s.out).empty()) << c.what;
    }
}

// The product check fails before anything is written, and the message names the file.
TEST(SeacolorImportRun, RefusesWhatIsNoProduct) {
    OceanScene s;
    sky::testing::writeFile(s.dir.file("text.hdf"), "plain text");
    const RunOutcome outcome = ImportProduct({s.dir.file("text.hdf"), s.out, {true}});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, s.dir.file("text.hdf") + "\ncannot be opened as an HDF product");
    EXPECT_TRUE(fixture::Listing(s.out).empty());
}

// The ten names keep the order of the nine output flags, with the logarithm image last, each
// prefixed to the given file name.
TEST(OceanOutputs, NamesInFlagOrderThenTheLogarithm) {
    EXPECT_EQ(OutputFileNames("x.tif"),
              (std::array<std::string, kOutputCount>{"chl_x.tif", "sus_x.tif", "yel_x.tif", "rfl1_x.tif", "rfl2_x.tif",
                                                     "rfl3_x.tif", "rfl4_x.tif", "rfl5_x.tif", "aer_x.tif",
                                                     "Lchl_x.tif"}));
}

// Imports the product's stack next to it, as Seacolor does.
std::string ImportStack(const OceanScene& s) {
    // The stack is written into the scene folder, not s.out, so its .INP side file lies beside it,
    // where ComputeFromImage finds the ancillary data; RefusalsLeaveNoOutput fails once that file
    // is removed.
    const RunOutcome outcome = ImportProduct({s.product, s.dir.path().string(), {true, true, true, true, true, true, true, true}});
    EXPECT_TRUE(outcome.ok) << outcome.message;
    return s.dir.file(s.base + ".tif");
}

// The same request reads the stack and writes to s.out, then reads the product and writes to
// fromcd, so the two sets of images can be compared file by file.
TEST(BrinewiseRun, BothSourcesGiveTheSameImages) {
    OceanScene s;
    const std::string stack = ImportStack(s);
    std::filesystem::create_directory(s.dir.path() / "fromcd");
    const RetrievalRequest fromImage{stack, s.wind, s.out, kAll, {1, {0.366f, -3.067f, 1.93f, 0.649f, -1.532f}}};
    RetrievalRequest fromProduct = fromImage;
    fromProduct.inputPath = s.product;
    fromProduct.outputFolder = s.dir.file("fromcd");
    std::vector<std::int32_t> progress;
    // The progress callback is called once for each row, with the row index and the total of 4
    // rows.
    const RunOutcome image = ComputeFromImage(fromImage, [&](std::int32_t r, std::int32_t rows) {
        progress.push_back(r);
        EXPECT_EQ(rows, 4);
    });
    ASSERT_TRUE(image.ok) << image.message;
    EXPECT_EQ(image.message, kRetrievalDone);
    EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 1, 2, 3}));
    const RunOutcome product = ComputeFromProduct(fromProduct);
    ASSERT_TRUE(product.ok) << product.message;
    const auto names = OutputFileNames(s.base + ".tif");
    EXPECT_EQ(fixture::Listing(s.out), std::set<std::string>(names.begin(), names.end()));
    // The product's side files lie beside its outputs.
    EXPECT_EQ(fixture::Listing(fromProduct.outputFolder), With(SideFiles(s.base), fixture::Listing(s.out)));
    EXPECT_NE(sky::testing::readFile(s.dir.file("fromcd/" + s.base + ".DAT")).find("QRV-Z9 TQM Geo Product"),
              std::string::npos);
    std::size_t nonZero = 0;
    for (const std::string& name : names) {
        const auto a = ReadFloatImage(s.Out(name));
        const auto b = ReadFloatImage(fromProduct.outputFolder + "/" + name);
        // Each image holds 24 values, from 4 rows of 6 columns.
        ASSERT_EQ(a.values.size(), 24u) << name;
        EXPECT_EQ(a.values, b.values) << name;
        EXPECT_EQ(a.samples, 1);
        EXPECT_EQ(a.format, SAMPLEFORMAT_IEEEFP);
        EXPECT_FALSE(a.geoKeys);
        for (float v : a.values) nonZero += v != 0;
    }
    // Ten images of 24 values give 240 in all, so more than 200 nonzero values means the result is
    // not mostly blank.
    EXPECT_GT(nonZero, 200u);  // clear pixels throughout
}

// Every image of the runs turns BigTIFF when its samples pass the classic limit: the
// band stack, and a parameter computed from the stack or from the product.
TEST(OceanRuns, ImagesPastTheClassicLimitAreBigTiff) {
    // said keeps the message of the last run, so a failing check can print why that run went
    // wrong.
    OceanScene s;
    const std::string stack = ImportStack(s);
    std::string said;
    const auto ran = [&](const RunOutcome& outcome) {
        said = outcome.message;
        return outcome.ok;
    };
    const std::array<bool, 8> twoBands = {false, true, false, false, false, false, true, false};
    const auto import = [&] { return ran(ImportProduct({s.product, s.out, twoBands})); };
    EXPECT_EQ(fixture::BigTiffProblem(s.Out(s.base + ".tif"), import), "") << said;
    const std::string chlorophyll = s.Out("chl_" + s.base + ".tif");
    for (const std::string& input : {stack, s.product}) {
        const RetrievalRequest request{input, s.wind, s.out, {true}, {}};
        // Both compute functions take the same request and progress callback, so one lambda serves
        // both inputs.
        const auto compute = input == stack ? ComputeFromImage : ComputeFromProduct;
        EXPECT_EQ(fixture::BigTiffProblem(chlorophyll, [&] { return ran(compute(request, {})); }), "")
            << input << ": " << said;
    }
}

// The "no chlorophyll" flags set only places 1 and 8, giving the suspended-matter and aerosol
// images; the chlorophyll flag alone also yields the logarithm image.
TEST(BrinewiseRun, ChosenOutputsOnly) {
    struct Case {
        const char* what;
        OutputFlags flags;
        std::vector<const char*> prefixes;
    } cases[] = {
        {"all", kAll, {"chl_", "sus_", "yel_", "rfl1_", "rfl2_", "rfl3_", "rfl4_", "rfl5_", "aer_", "Lchl_"}},
        {"chlorophyll", {true}, {"chl_", "Lchl_"}},
        {"no chlorophyll", {false, true, false, false, false, false, false, false, true}, {"sus_", "aer_"}},
    };
    OceanScene s;
    const std::string stack = ImportStack(s);
    for (const Case& c : cases) {
        // The folder is emptied before each case, so the listing shows only that case's outputs.
        std::filesystem::remove_all(s.out);
        std::filesystem::create_directory(s.out);
        const RunOutcome outcome = ComputeFromImage({stack, s.wind, s.out, c.flags, {}});
        ASSERT_TRUE(outcome.ok) << outcome.message;
        std::set<std::string> want;
        for (const char* p : c.prefixes) want.insert(p + s.base + ".tif");
        EXPECT_EQ(fixture::Listing(s.out), want) << c.what;
    }
}

// Each case spoils one input of a run that otherwise succeeds, and the exact message names the
// file at fault.
TEST(BrinewiseRun, RefusalsLeaveNoOutput) {
    OceanScene s;
    const std::string stack = ImportStack(s);
    const std::string inp = s.dir.file(s.base + ".INP");
    const std::string good = sky::testing::readFile(inp);
    fixture::WriteImage(s.dir.file("five.tif"), 4, 6, 5);
    fixture::WriteImage(s.dir.file("bytes.tif"), 4, 6, 8, 8);
    fixture::WriteImage(s.dir.file("wide.tif"), 4, 7, 8);
    sky::testing::writeFile(s.dir.file("wide.INP"), good);
    struct Case {
        const char* what;
        std::string input;
        std::function<void()> spoil;
        std::string message;
    } cases[] = {
        {"no ancillary file", stack, [&] { std::filesystem::remove(inp); }, inp + "\ndoesn't Exists\nExiting"},
        {"no wind file", stack, [&] { std::filesystem::remove(s.wind + "/wspjan"); },
         std::string(kWindFileMissing) + "\n" + s.wind + "/wspjan"},
        {"other rows", stack,
         [&] {
             std::string t = good;
             // Replacing "\n4\n6\n" with "\n5\n6\n" makes the ancillary file claim 5 rows, while
             // the stack has 4.
             t.replace(t.find("\n4\n6\n"), 5, "\n5\n6\n");
             sky::testing::writeFile(inp, t);
         },
         inp + "\ngives 5 rows and 6 columns, the image has 4 rows and 6 columns"},
        {"other columns", s.dir.file("wide.tif"), [] {},
         s.dir.file("wide.INP") + "\ngives 4 rows and 6 columns, the image has 4 rows and 7 columns"},
        {"five bands", s.dir.file("five.tif"), [&] { sky::testing::writeFile(s.dir.file("five.INP"), good); },
         "All 8 Bands are not present in the Image\n" + s.dir.file("five.tif") + "\nExiting"},
        {"bytes", s.dir.file("bytes.tif"), [&] { sky::testing::writeFile(s.dir.file("bytes.INP"), good); },
         s.dir.file("bytes.tif") + "\ndoes not hold 32-bit real samples"},
        {"bad ancillary file", stack, [&] { sky::testing::writeFile(inp, "1,2\n"); },
         inp + "\nis no ancillary file: line 2 is missing"},
    };
    for (const Case& c : cases) {
        // The good ancillary and wind files are restored before each spoil, so every case changes
        // exactly one thing.
        sky::testing::writeFile(inp, good);
        sky::testing::writeFile(s.wind + "/wspjan", fixture::WindSpeedText(10));
        c.spoil();
        const RunOutcome outcome = ComputeFromImage({c.input, s.wind, s.out, kAll, {}});
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
        EXPECT_TRUE(fixture::Listing(s.out).empty()) << c.what;
    }
}

// The missing L_555 band stops the first run; removing the wind file then stops the second one,
// and s.out stays empty after both.
TEST(BrinewiseRun, ProductRefusalsLeaveNoOutput) {
    fixture::OceanRecipe recipe = fixture::DefaultOceanRecipe();
    recipe.Remove("L_555");
    OceanScene s(recipe);
    const RunOutcome missingBand = ComputeFromProduct({s.product, s.wind, s.out, kAll, {}});
    EXPECT_EQ(missingBand.message, s.product + "\nDataset \"L_555\" is missing");
    std::filesystem::remove(s.wind + "/wspjan");
    const RunOutcome noWind = ComputeFromProduct({s.product, s.wind, s.out, kAll, {}});
    EXPECT_EQ(noWind.message, std::string(kWindFileMissing) + "\n" + s.wind + "/wspjan");
    EXPECT_TRUE(fixture::Listing(s.out).empty());
}

TEST(BrinewiseRun, AnOutputThatCannotBeWrittenLeavesNoOtherOutput) {
    OceanScene s;
    const std::string stack = ImportStack(s);
    // A folder where the suspended-matter image belongs: every image is written, and
    // moving that one into place fails after the chlorophyll image has been moved.
    const std::string blocked = "sus_" + s.base + ".tif";
    std::filesystem::create_directory(s.Out(blocked));
    const RunOutcome outcome = ComputeFromImage({stack, s.wind, s.out, kAll, {}});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, s.Out(blocked) + "\ncannot be written");
    // detail carries the system's reason apart from the message that names the file.
    EXPECT_EQ(outcome.detail, "Is a directory");
    // The chlorophyll image that had already been moved is taken out again, so only the blocking
    // folder remains.
    EXPECT_EQ(fixture::Listing(s.out), std::set<std::string>{blocked});
    // Here the output folder is the stack file itself, so writing into it fails with "Not a
    // directory".
    const RunOutcome intoAFile = ComputeFromImage({stack, s.wind, stack, kAll, {}});
    EXPECT_EQ(intoAFile.message, stack + "/chl_" + s.base + ".tif\ncannot be written");
    EXPECT_EQ(intoAFile.detail, "Not a directory");
}

// A run one of whose files cannot be moved into place leaves every output of an
// earlier run byte for byte, those moved before the failure included: Seacolor's and
// Brinewise's files land all or none.
TEST(OceanRuns, AFailedMoveKeepsTheEarlierOutputs) {
    namespace fs = std::filesystem;
    OceanScene s;
    const std::string stack = ImportStack(s);
    constexpr std::array<bool, 8> kAllBands = {true, true, true, true, true, true, true, true};
    const struct {
        const char* what;
        std::string blocked;  // a folder takes its place in the second run
        std::function<RunOutcome()> run;
    } cases[] = {
        {"Seacolor's band stack after its side files", s.base + ".tif",
         [&] { return ImportProduct({s.product, s.out, kAllBands}); }},
        {"Brinewise's suspended matter after its chlorophyll", "sus_" + s.base + ".tif",
         [&] { return ComputeFromImage({stack, s.wind, s.out, kAll, {}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(s.out);
        fs::create_directory(s.out);
        // The first run must succeed, so that every output exists before the second run.
        ASSERT_TRUE(c.run().ok);
        std::map<std::string, std::string> earlier;
        for (const std::string& name : fixture::Listing(s.out)) {
            if (name == c.blocked) continue;
            // Each output is overwritten with its own marker text, so any change by the failing
            // run shows up when the file is read back.
            earlier[name] = "the earlier run's " + name;
            sky::testing::writeFile(s.Out(name), earlier[name]);
        }
        // Seacolor leaves its three side files and Brinewise nine other images, so at least three
        // files carry markers.
        ASSERT_GE(earlier.size(), 3u);
        fs::remove(s.Out(c.blocked));
        // A folder in the blocked file's place makes moving that one output fail with "Is a
        // directory".
        fs::create_directory(s.Out(c.blocked));
        const RunOutcome outcome = c.run();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, s.Out(c.blocked) + "\ncannot be written");
        EXPECT_EQ(outcome.detail, "Is a directory");
        std::set<std::string> names{c.blocked};
        // Every marker must be unchanged, including outputs that the second run would have moved
        // before reaching the blocked one.
        for (const auto& [name, text] : earlier) {
            EXPECT_EQ(sky::testing::readFile(s.Out(name)), text) << name;
            names.insert(name);
        }
        EXPECT_EQ(fixture::Listing(s.out), names);
    }
}

// The reason a file cannot be written is given beside its name: a full disk while the
// images are written, a side file kept read-only, a folder that is not there.
TEST(OceanRuns, WriteFailuresGiveTheSystemsReason) {
    OceanScene s;
    const std::string stack = ImportStack(s);
    constexpr std::array<bool, 8> kAllBands = {true, true, true, true, true, true, true, true};
    RunOutcome full;
    {
        // The limit holds only inside this block, so a 64-byte cap makes writing the first image
        // fail with "File too large", and the later runs write as usual.
        fixture::FileSizeLimit limit(64);
        full = ComputeFromImage({stack, s.wind, s.out, kAll, {}});
    }
    EXPECT_EQ(full.message, s.Out("chl_" + s.base + ".tif") + "\ncannot be written");
    EXPECT_EQ(full.detail, "File too large");
    EXPECT_TRUE(fixture::Listing(s.out).empty());

    sky::testing::writeFile(s.Out(s.base + ".INP"), "kept");
    // The side file is made read-only for its owner, so Seacolor must refuse to replace it and
    // leave "kept" as its text.
    std::filesystem::permissions(s.Out(s.base + ".INP"), std::filesystem::perms::owner_read);
    const RunOutcome locked = ImportProduct({s.product, s.out, kAllBands});
    EXPECT_EQ(locked.message, s.Out(s.base + ".INP") + "\ncannot be written");
    EXPECT_EQ(locked.detail, "the destination is read-only");
    EXPECT_EQ(fixture::Listing(s.out), std::set<std::string>{s.base + ".INP"});
    EXPECT_EQ(sky::testing::readFile(s.Out(s.base + ".INP")), "kept");

    // The "none" folder does not exist, so the first side file, the .DAT, fails with the system's
    // reason.
    const RunOutcome missing = ComputeFromProduct({s.product, s.wind, s.dir.file("none"), kAll, {}});
    EXPECT_EQ(missing.message, s.dir.file("none/" + s.base + ".DAT") + "\ncannot be written");
    EXPECT_EQ(missing.detail, "No such file or directory");
}

// No run writes an output over a file it reads, whatever name leads there: the
// refusal names both, nothing is written and the input is as it was.
TEST(OceanRuns, AnOutputThatIsAnInputIsRefused) {
    namespace fs = std::filesystem;
    OceanScene s;
    const std::string stack = ImportStack(s);
    const std::string inp = s.dir.file(s.base + ".INP"), wind = s.wind + "/wspjan";
    const std::string product = sky::testing::readFile(s.product);
    fs::copy_file(s.product, s.dir.file("renamed.DAT"));
    const auto base = [&](const char* prefix, const char* ext) { return prefix + s.base + ext; };
    struct Case {
        const char* what;
        std::string output;  // the output's name in the output folder
        std::string input;   // what it is made to name
        std::function<RunOutcome()> run;
    };
    const Case cases[] = {
        {"stack onto the product", base("", ".tif"), s.product, [&] { return ImportProduct({s.product, s.out, {true}}); }},
        {"a side file onto the product", base("", ".CORNER"), s.product,
         [&] { return ImportProduct({s.product, s.out, {}}); }},
        {"chlorophyll onto the stack", base("chl_", ".tif"), stack,
         [&] { return ComputeFromImage({stack, s.wind, s.out, kAll, {}}); }},
        {"its logarithm onto the ancillary file", base("Lchl_", ".tif"), inp,
         [&] { return ComputeFromImage({stack, s.wind, s.out, kAll, {}}); }},
        {"aerosol onto the wind file", base("aer_", ".tif"), wind,
         [&] { return ComputeFromImage({stack, s.wind, s.out, kAll, {}}); }},
        {"a side file onto the product", base("", ".INP"), s.product,
         [&] { return ComputeFromProduct({s.product, s.wind, s.out, kAll, {}}); }},
        {"suspended matter onto the wind file", base("sus_", ".tif"), wind,
         [&] { return ComputeFromProduct({s.product, s.wind, s.out, kAll, {}}); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(s.out);
        fs::create_directory(s.out);
        // A symbolic link under the output's name leads to the input, so the output's path differs
        // from the input's while both reach the same file.
        fs::create_symlink(c.input, s.Out(c.output));
        const std::string before = sky::testing::readFile(c.input);
        sky::testing::ScriptedUi ui;
        const RunOutcome outcome = c.run();
        EXPECT_FALSE(outcome.ok) << c.what;
        // declined marks a refusal the user is told about, apart from a failed write; exactly one
        // message must appear, naming the output first and then the input.
        EXPECT_TRUE(outcome.declined) << c.what;
        ASSERT_EQ(ui.messages.size(), 1u) << c.what;
        EXPECT_EQ(ui.lastText().rfind("The output file is one of the input files", 0), 0u) << ui.lastText();
        EXPECT_EQ(ui.messages[0].detail, "Output: " + s.Out(c.output) + "\nInput: " + c.input) << c.what;
        EXPECT_EQ(sky::testing::readFile(c.input), before) << c.what;
        // Only the link made by the test remains, so the refusal comes before any file is written.
        EXPECT_EQ(fixture::Listing(s.out), std::set<std::string>{c.output}) << c.what;
    }
    EXPECT_EQ(sky::testing::readFile(s.product), product);

    // The product itself lying in the output folder under a side file's name.
    fs::remove_all(s.out);
    fs::create_directory(s.out);
    // The product copy now lies in the output folder under the .DAT name that Seacolor would
    // write, so the input and output are the same path.
    fs::rename(s.dir.file("renamed.DAT"), s.Out(s.base + ".DAT"));
    sky::testing::ScriptedUi ui;
    const RunOutcome outcome = ImportProduct({s.Out(s.base + ".DAT"), s.out, {true}});
    EXPECT_TRUE(outcome.declined);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(sky::testing::readFile(s.Out(s.base + ".DAT")), product);
    EXPECT_EQ(fixture::Listing(s.out), std::set<std::string>{s.base + ".DAT"});
}

}  // namespace
