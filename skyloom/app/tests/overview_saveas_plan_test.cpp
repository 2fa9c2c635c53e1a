// Which writer Save As runs, onto which file.
#include "skyloom/app/SaveAsPlan.h"

#include <gtest/gtest.h>

using namespace sky::saving;

namespace {

// Each row runs PlanSaveAs on a source format and a chosen path; a refused save has no writer, an
// empty destination and the kCannotSave text.
TEST(OverviewSaveAsPlan, Table) {
    struct Case { const char* source; const char* chosen; SaveWriter writer; const char* dest; bool refused; };
    // From an mrz source, a chosen .TIF comes back as .tif in the same folder, while a tif source
    // keeps the spelling it was given.
    const Case cases[] = {
        {"tif", "/d/out.tif", SaveWriter::GeoTiffWithLut, "/d/out.tif", false},
        {"tif", "/d/out.TIF", SaveWriter::GeoTiffWithLut, "/d/out.TIF", false},  // any letter case
        {"tif", "/d/out.mrz", SaveWriter::GeoTiffToMrz, "/d/out.mrz", false},
        {"tif", "/d/out.Mrz", SaveWriter::GeoTiffToMrz, "/d/out.Mrz", false},
        {"tif", "/d/out.dat", SaveWriter::None, "", true},                     // told, not silent
        {"mrz", "/d/e/result.TIF", SaveWriter::MrzToGeoTiff, "/d/e/result.tif", false},  // chosen folder kept
        {"mrz", "/d/result.mrz", SaveWriter::MrzToMrz, "/d/result.mrz", false},
        {"mrz", "/d/result.bmp", SaveWriter::MrzToBmp, "/d/result.bmp", false},
        {"mrz", "/d/result.jpg", SaveWriter::None, "", true},
        {"mrz", "/d/result.dat", SaveWriter::None, "", true},
        {"mrz", "/d.x/result", SaveWriter::None, "", true},                    // a dotted folder is no extension
        {"bmp", "/d/out.bmp", SaveWriter::None, "", true},
    };
    for (const auto& c : cases) {
        const SavePlan plan = PlanSaveAs(c.source, c.chosen);
        EXPECT_EQ(plan.writer, c.writer) << c.source << " " << c.chosen;
        EXPECT_EQ(plan.destination, c.dest) << c.chosen;
        // A refusal is either exactly kCannotSave or empty, never any other text.
        EXPECT_EQ(plan.refusal, c.refused ? std::string(kCannotSave) : std::string()) << c.chosen;
    }
}

// Only lower-case "tif" and "mrz" open a dialog; "TIF" and an empty extension fail, so the source
// extension is matched exactly as written.
TEST(OverviewSaveAsPlan, DialogOnlyForSavableSources) {
    SaveDialogSetup setup;
    ASSERT_TRUE(SaveDialogFor("tif", setup));
    EXPECT_EQ(setup.defaultExt, "tif");
    EXPECT_EQ(setup.initialName, "*.tif");
    EXPECT_EQ(setup.filter, "(*.tif)|*.tif|(*.*)|*.*|");
    ASSERT_TRUE(SaveDialogFor("mrz", setup));
    EXPECT_EQ(setup.defaultExt, "mrz");
    EXPECT_EQ(setup.initialName, "mrzfile");
    EXPECT_EQ(setup.filter, "(*.mrz)|*.mrz|(*.tif)|*.tif|");
    // Only the false result is checked; setup still holds the "mrz" fields from the call before.
    for (const char* ext : {"bmp", "jpg", "t-3", "TIF", ""}) EXPECT_FALSE(SaveDialogFor(ext, setup)) << ext;
}

}  // namespace
