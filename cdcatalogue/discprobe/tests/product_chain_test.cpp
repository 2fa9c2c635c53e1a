// Locating the product on a CD copy and the reading that fills the window, without
// the window.
#include "DiscprobeFixture.h"
#include "cdcatalogue/discprobe/ProductChain.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace discprobe;
using discprobe::tests::CdShelf;
namespace fx = products::fixture;

// The search runs from the back, so the last text written to a control wins when it was filled
// more than once. std::nullopt means the control was never filled, which differs from an empty
// text.
std::optional<std::string> textOf(const ProductFill& fill, const std::string& control) {
    const auto it = std::find_if(fill.texts.rbegin(), fill.texts.rend(),
                                 [&](const cdcatalogue::ShownText& t) { return t.control == control; });
    if (it == fill.texts.rend()) return std::nullopt;
    return it->text;
}

TEST(ProductLocation, NamesInEitherCase) {
    for (bool upper : {true, false}) {
        SCOPED_TRACE(upper ? "upper case" : "lower case");
        CdShelf shelf;
        fx::ProductCd recipe;
        // False writes every name on the CD in lower case.
        recipe.upperCase = upper;
        const std::string root = shelf.cd("cd", recipe);
        const LocatedProduct p = locateProduct(root);
        // The case found on disc is kept in every path: extension, image, leader, volume and
        // CDINFO.
        const std::string folder = root + (upper ? "PRODUCT1" : "product1");
        EXPECT_EQ(p.result, ProductFolder::Found);
        EXPECT_EQ(p.extension, upper ? "PAN" : "pan");
        EXPECT_EQ(p.fileImage, folder + (upper ? "/IMAGERY.PAN" : "/imagery.pan"));
        EXPECT_EQ(p.leaderPath, folder + (upper ? "/LEADER.PAN" : "/leader.pan"));
        EXPECT_EQ(p.volumePath, folder + (upper ? "/VOLUME.PAN" : "/volume.pan"));
        // CDINFO sits at the CD root, not inside the product folder.
        EXPECT_EQ(p.cdInfoPath, root + (upper ? "CDINFO" : "cdinfo"));
        EXPECT_TRUE(productFolderExists(root));
    }
}

TEST(ProductLocation, WhatTheCdLacks) {
    CdShelf shelf;
    fx::ProductCd noImagery;
    noImagery.imagery = false;
    const std::string bare = shelf.cd("bare", noImagery);
    LocatedProduct p = locateProduct(bare);
    EXPECT_EQ(p.result, ProductFolder::Found);
    // Without imagery the product still counts as found, and FileImage is the folder with its
    // trailing slash.
    EXPECT_EQ(p.fileImage, bare + "PRODUCT1/");  // the folder itself

    fx::ProductCd volumeFolder;
    volumeFolder.volumeIsFolder = true;
    p = locateProduct(shelf.cd("volfolder", volumeFolder));
    // A volume entry that is a directory gives VolumeIsFolder and no CDINFO path.
    EXPECT_EQ(p.result, ProductFolder::VolumeIsFolder);
    EXPECT_EQ(p.cdInfoPath, "");

    const std::string noVolume = shelf.cd("novolume");
    std::filesystem::remove(noVolume + "PRODUCT1/VOLUME.PAN");
    p = locateProduct(noVolume);
    // Without the volume file the product is still found, but the extension is empty, so the
    // leader path ends in "Leader." with nothing after the dot.
    EXPECT_EQ(p.result, ProductFolder::Found);
    EXPECT_EQ(p.extension, "");
    EXPECT_EQ(p.cdInfoPath, "");  // so CDINFO cannot be opened
    EXPECT_EQ(p.leaderPath, noVolume + "PRODUCT1/Leader.");

    const std::string blank = shelf.blank("blank");
    EXPECT_FALSE(productFolderExists(blank));
    // A folder with no PRODUCT1 gives Missing.
    EXPECT_EQ(locateProduct(blank).result, ProductFolder::Missing);
    // A plain file named PRODUCT1 does not count as the product folder.
    sky::testing::writeFile(blank + "PRODUCT1", "a file, not the folder");
    EXPECT_FALSE(productFolderExists(blank));
}

TEST(ProductChain, WholeCdFillsEveryBoxAndTheLists) {
    CdShelf shelf;
    const std::string root = shelf.cd("cd", discprobe::tests::gridScene());
    // The whole chain runs here: locate on the root, then fill with the database present.
    const ProductFill fill = fillProductInfo(locateProduct(root), shelf.database());
    EXPECT_TRUE(fill.cdInfoOpened);
    EXPECT_TRUE(fill.infoLoaded);
    const struct {
        const char* control;
        const char* text;
    } boxes[] = {
        {"Prdnum", "0412345"}, {"Satid", "1C"},      {"sensor", "PAN"},    {"Path", "101-057"},
        {"Dop", "12-MAR-97"},  {"Prdcod", "STD1"},   {"Layout", "FULL SCENE"}, {"Quad", "A1"},
        {"Imgrec", "6"},       {"Pixpl", "8"},       {"Text16", "255"},    {"Path1", "101"},
        {"Row1", "57"},        {"Clat", "17.500000"}, {"Tllat", "21."},    {"Tllatd", "21d 00m 00s"},
        {"Brlon", "77."},      {"brlondms", "77d 00m 00s"}, {"Satid1", "1C"}, {"Mode", "Panchromatic"},
        {"Dop1", "12-MAR-97"}, {"Quad1", "A1"},
    };
    // Only the last text written to each control is compared.
    for (const auto& b : boxes) EXPECT_EQ(textOf(fill, b.control), b.text) << b.control;
    EXPECT_EQ(textOf(fill, "Product Type"), std::nullopt);  // value 6 is shown nowhere
    // listsReached shows that the sheet search ran after every box was filled.
    EXPECT_TRUE(fill.listsReached);
    EXPECT_EQ(fill.lists.states, std::vector<std::string>{"Westmark"});
    EXPECT_EQ(fill.lists.sheets250, std::vector<std::string>{"S20-76"});
    EXPECT_EQ(fill.lists.sheets50.size(), 16u);
}

// Only the exact, case-sensitive values without spaces get a quadrant. A leading space, lower
// case, a trailing space or another sensor all leave Quad unfilled.
TEST(ProductChain, QuadrantOnlyForExactlyPanOrT4) {
    const struct {
        std::string sensorEntry;
        bool quadrant;
    } cases[] = {{"Sensor:PAN", true},   {"Sensor:T-4", true},  {"Sensor: PAN", false}, {"Sensor:pan", false},
                 {"Sensor:PAN ", false}, {"Sensor:T-3", false}, {"Sensor:YEQ", false}};
    // One database serves every case; each case writes its own CD.
    CdShelf sheets;
    const std::string database = sheets.database();
    for (const auto& c : cases) {
        CdShelf shelf;
        fx::ProductCd recipe;
        auto entries = fx::CdInfoEntries();
        // The third CDINFO entry holds the sensor line.
        entries[2] = c.sensorEntry;
        recipe.cdInfo = fx::CdInfoText(entries);
        const ProductFill fill = fillProductInfo(locateProduct(shelf.cd("cd", recipe)), database);
        EXPECT_EQ(textOf(fill, "Quad"), c.quadrant ? std::optional<std::string>("A1") : std::nullopt) << c.sensorEntry;
        // A missing quadrant does not stop the reading.
        EXPECT_TRUE(fill.infoLoaded) << c.sensorEntry;
    }
}

// Where each broken input stops the reading: the last box filled and the first not.
TEST(ProductChain, BrokenInputsStopSilently) {
    // `recipe` changes the CD before it is written, and `after` changes the files once written.
    // `database` picks between the real database and a path that does not exist.
    struct Case {
        const char* what;
        std::function<void(fx::ProductCd&)> recipe;
        std::function<void(const std::string& root)> after;  // changes to the written CD
        bool database;
        const char* lastFilled;    // nullptr: nothing
        const char* firstMissing;  // nullptr: everything up to the lists
    };
    // The rows are ordered by where the reading stops, from before the first box to just before
    // the lists.
    const Case cases[] = {
        {"27 CDINFO values", [](fx::ProductCd& cd) {
             // Padding CDINFO to 27 entries stops the reading before any box is filled.
             auto e = fx::CdInfoEntries();
             while (e.size() < 27) e.push_back("More:x");
             cd.cdInfo = fx::CdInfoText(e);
         }, {}, true, nullptr, "Prdnum"},
        {"volume too short for the quadrant", [](fx::ProductCd& cd) { cd.volumeBytes = 1000; }, {}, true, "Layout",
         "Quad"},
        {"no imagery file", [](fx::ProductCd& cd) { cd.imagery = false; }, {}, true, "Quad", "Imgrec"},
        {"imagery cut inside the descriptor", [](fx::ProductCd& cd) { cd.imageryBytes = 300; }, {}, true, "Text21",
         "Text16"},
        {"leader missing", {}, [](const std::string& root) { std::filesystem::remove(root + "PRODUCT1/LEADER.PAN"); },
         true, "Text16", "Path1"},
        {"leader cut inside the scene record", [](fx::ProductCd& cd) { cd.leaderBytes = 6300; }, {}, true,
         "Tllond", "Brlat"},
        {"corner that is no number", [](fx::ProductCd& cd) { cd.text.topLeftLong = std::nan(""); }, {}, true, "Tllon",
         "Tllond"},
        {"volume cut after its first record", [](fx::ProductCd& cd) {
             auto e = fx::CdInfoEntries("LIS3");
             cd.cdInfo = fx::CdInfoText(e);
             cd.volumeBytes = 360;
         }, {}, true, "Sensor1", "Dop1"},
        {"no sheet database", {}, {}, false, "Quad1", nullptr},
    };
    CdShelf sheets;
    const std::string database = sheets.database();
    // No file is ever written at this path; the loop checks that the reading never creates it.
    const std::string missingDatabase = sheets.dir.file("missing.db");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CdShelf shelf;
        fx::ProductCd recipe;
        // The hooks are optional; an empty std::function is skipped.
        if (c.recipe) c.recipe(recipe);
        const std::string root = shelf.cd("cd", recipe);
        if (c.after) c.after(root);
        const ProductFill fill = fillProductInfo(locateProduct(root), c.database ? database : missingDatabase);
        // CDINFO opens in every case, yet no case finishes the reading.
        EXPECT_TRUE(fill.cdInfoOpened);
        EXPECT_FALSE(fill.infoLoaded);
        if (c.lastFilled) {
            ASSERT_FALSE(fill.texts.empty());
            EXPECT_EQ(fill.texts.back().control, c.lastFilled);
        } else {
            EXPECT_TRUE(fill.texts.empty());
        }
        if (c.firstMissing) {
            EXPECT_EQ(textOf(fill, c.firstMissing), std::nullopt);
        }
        // Only a reading that filled every box reaches the lists. Here that is the no-database
        // row, where the search ran and found no database.
        EXPECT_EQ(fill.listsReached, c.firstMissing == nullptr);
        EXPECT_FALSE(std::filesystem::exists(missingDatabase)) << "never created";
    }
}

TEST(ProductChain, CdInfoThatCannotBeOpenedFailsTheCall) {
    CdShelf shelf;
    fx::ProductCd noInfo;
    noInfo.writeCdInfo = false;
    fx::ProductCd volumeFolder;
    volumeFolder.volumeIsFolder = true;
    const std::string infoFolder = shelf.cd("infofolder");
    std::filesystem::remove(infoFolder + "CDINFO");
    // CDINFO is replaced by a directory of the same name.
    std::filesystem::create_directory(infoFolder + "CDINFO");
    const std::string database = shelf.database();
    // These are three roots whose CDINFO cannot be opened: it is absent, the volume is a folder
    // (so locate gives no CDINFO path), or CDINFO is a directory.
    for (const std::string& root : {shelf.cd("noinfo", noInfo), shelf.cd("volfolder", volumeFolder), infoFolder}) {
        const ProductFill fill = fillProductInfo(locateProduct(root), database);
        EXPECT_FALSE(fill.cdInfoOpened) << root;
        // Nothing is filled when CDINFO cannot be opened.
        EXPECT_TRUE(fill.texts.empty()) << root;
    }
}

}  // namespace
