// The main dialog over generated tables and images, offscreen: what a user reaches
// from the buttons, the program's exits and the refusals.
#include "tools/alignor/app/AlignorDlg.h"
#include "tools/alignor/app/ProjectionDlgs.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/TiffStriles.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/products/tests/ProductFixture.h"
#include "tools/alignor/core/tests/AlignorFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

using sky::testing::ExitRecorder;
using sky::testing::ScriptedUi;

namespace {

// Controls are found by object name, which is the id written in decimal, so id 1043 looks for a
// child named "1043". findChild gives null when no child of type W has that name.
template <class W>
W* Control(QWidget& dlg, int id) {
    return dlg.findChild<W*>(QString::number(id));
}
// Gives the text of the line edit with that id as a std::string, the form in which the
// expectations compare paths and numbers.
std::string Text(QWidget& dlg, int id) { return Control<QLineEdit>(dlg, id)->text().toStdString(); }

// Runs `answer` on the next modal dialog of type D once it is shown.
template <class D>
void AnswerModal(std::function<void(D&)> answer) {
    // The timer must be started before the call that opens the dialog, because that dialog's exec
    // blocks the test until it closes. Its ticks are then delivered by the dialog's own event
    // loop. The timer has no parent and frees itself with deleteLater once it has found the
    // dialog.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // activeModalWidget is the top modal widget, or null. Ticks that find no dialog of type D
        // on top do nothing, and polling goes on.
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, so an answer that closes the dialog cannot run again
            // on a later tick.
            timer->stop();
            timer->deleteLater();
            answer(*d);
        }
    });
    timer->start(5);
}

// Image pixel and line to map metres of an LCC grid: 23.5 m pixels, a little turned.
void ToMap(double p, double l, double* x, double* y) {
    *x = 1012000.0 + 23.5 * p + 0.75 * l;
    *y = 1404000.0 - 23.5 * l + 0.5 * p;
}

// Each test gets a fresh temporary folder for its tables and images. A ScriptedUi answers the file
// and message dialogs and records the messages, and an ExitRecorder collects the exit codes the
// program asks for.
class AlignorDialog : public ::testing::Test {
protected:
    // A GCP table of n GCPs over an image of 60 x 40, in map units or in the pixels
    // of a reference with 30 m pixels at (500000, 4000000).
    std::string Table(const std::string& input, const std::string& reference, int n, const std::string& name = "scene") {
        // The first line is the input path, and the second is the reference path, or "-" when the
        // GCPs are in map units.
        std::string text = input + "\n" + (reference.empty() ? "-" : reference) + "\n";
        for (int i = 0; i < n; ++i) {
            // Spreads the input points over the 60 x 40 image so that they never all lie on one
            // line. For example, i = 0 gives (3, 2), i = 6 gives (20, 11) and i = 9 gives (56,
            // 11).
            const double p = 3 + 11 * (i % 5) + i, l = 2 + 9 * (i / 5) + 2 * (i % 3);
            double x, y;
            ToMap(p, l, &x, &y);
            // With a reference, map metres become pixels of that 30 m reference, shifted by 4 and
            // 3 pixels. For i = 0, (1012072, 1403954.5) becomes pixel (6.4, about 4.52).
            if (!reference.empty()) x = (x - 1012000.0) / 30.0 + 4, y = (1404000.0 - y) / 30.0 + 3;
            // Each row holds an odd id (1, 3, 5 ...), the reference x and y, then the input pixel
            // and line, separated by tabs. std::to_string writes six decimals.
            text += std::to_string(i * 2 + 1) + "\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" +
                    std::to_string(p) + "\t" + std::to_string(l) + "\n";
        }
        // The dialog is handed the ".gcp" and takes the GCPs from the ".txt" of the same name, so
        // both files are written.
        sky::testing::writeFile(dir.file(name + ".txt"), text);
        alignor::WriteGcpCountFile(dir.file(name + ".gcp"), n);
        return dir.file(name + ".gcp");
    }

    std::string Product() {
        products::fixture::Scene scene;
        // Four bands, in the same 60 x 40 size as the tables' images; the PRODUCT1 folder is
        // created before the product is written into it.
        scene.pixels = 60, scene.lines = 40, scene.bands = 4, scene.topBorder = 0;
        std::filesystem::create_directories(dir.path() / "PRODUCT1");
        return products::fixture::WriteInterleavedProduct(dir.file("PRODUCT1"), scene);
    }

    std::string Tiff(const std::string& name, bool georeferenced = true) {
        fixture::TiffRecipe r;
        r.cols = 60, r.rows = 40, r.bands = 2;
        // Sample values lie between 1 and 250 and change with band, row and column.
        r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double(1 + (b * 40 + row * 3 + c * 2) % 250); };
        // With no keys and zero tie points, the TIFF carries no georeference. This is the plain
        // reference that the refusals expect.
        if (!georeferenced) r.keys.clear(), r.tiePoints = {0, 0, 0, 0, 0, 0};
        fixture::writeTiff(dir.file(name), r);
        return dir.file(name);
    }

    void Pick(CAlignorDlg& dlg, const std::string& gcp) {
        // The path queued here is what the file dialog opened by OnGcpFile returns.
        ui.answerDialogs({gcp});
        dlg.OnGcpFile();
    }

    sky::testing::TempDir dir;
    ScriptedUi ui;
    ExitRecorder exits;
};

}  // namespace

TEST_F(AlignorDialog, StartsWithTheDefaults) {
    CAlignorDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Image Registration");
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1043)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1037)->isChecked());
    EXPECT_FALSE(Control<QComboBox>(dlg, 1015)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(dlg, 1016)->itemText(2), "Use Bounds and Resolution");
    EXPECT_FALSE(Control<QLineEdit>(dlg, 1007)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dlg, 1000)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(dlg, 1014)->isDefault());
    // Asking for the model before any table is picked only reports that none is computed.
    dlg.OnModel();
    EXPECT_EQ(ui.lastText(), "Model Not yet Computed");
}

// A product registered onto a state's transverse Mercator: the table, the state
// dialog, the output, Perform, and the program ends with 0.
TEST_F(AlignorDialog, ProductOntoAStateProjection) {
    const std::string input = Product();
    CAlignorDlg dlg;
    Pick(dlg, Table(input, "", 8));
    EXPECT_EQ(Text(dlg, 1001), input);
    EXPECT_EQ(Text(dlg, 1003), "");
    EXPECT_EQ(Text(dlg, 1005), "60");
    EXPECT_TRUE(Control<QComboBox>(dlg, 1015)->isEnabled());
    EXPECT_EQ(Control<QLabel>(dlg, 1046)->text(), "Meters");
    dlg.OnModel();
    // rfind(prefix, 0) == 0 tests that the text starts with the prefix: the model text opens with
    // its X equation.
    EXPECT_EQ(ui.lastText().rfind("X = ", 0), 0u) << ui.lastText();

    // Queued before OnReferenceParameters opens the state dialog modally. With no reference image,
    // the parameters come from a state.
    AnswerModal<CStateProjectionDlg>([](CStateProjectionDlg& d) {
        Control<QComboBox>(d, 1023)->setCurrentIndex(5);
        d.OnSelChangeState();
        Control<QComboBox>(d, 1024)->setCurrentIndex(1);
        d.OnSelChangeProjection();
        // Row 1 of the projections is transverse Mercator, for which the state dialog hides the
        // parallels.
        EXPECT_FALSE(Control<QLineEdit>(d, 1027)->isVisibleTo(&d));
        Control<QPushButton>(d, 1)->click();
    });
    dlg.OnReferenceParameters();
    EXPECT_EQ(dlg.m_projection.kind, alignor::kTransverseMercator);
    // This is the origin longitude that state 5 gives for transverse Mercator.
    EXPECT_EQ(dlg.m_projection.originLongitude, 77.0);
    EXPECT_EQ(dlg.m_stateIndex, 5);

    // The chosen name has no extension; the dialog adds ".tif".
    ui.answerDialogs({dir.file("registered")});
    dlg.OnOutputFile();
    EXPECT_EQ(Text(dlg, 1018), dir.file("registered.tif"));
    // Radio 1038 belongs to the group that sets m_method.
    Control<QRadioButton>(dlg, 1038)->click();
    dlg.OnPerform();
    EXPECT_EQ(ui.lastText(), "Image Registration Completed");
    // The completed registration ends the program with code 0, which the ExitRecorder keeps.
    EXPECT_EQ(exits.codes, std::vector<int>{0});
    const auto out = fixture::readImage(dir.file("registered.tif"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->cols, 60u);
    EXPECT_EQ(out->bands, 4);
    // The written GeoTIFF keys are checked only where gdalinfo is installed.
    if (alignor::testing::HaveTool("gdalinfo")) {
        const std::string info = alignor::testing::RunTool("gdalinfo", {dir.file("registered.tif")}).value_or("");
        EXPECT_NE(info.find("TM - Modified Everest"), std::string::npos) << info;
        EXPECT_NE(info.find("Size is 60, "), std::string::npos) << info;
    }
}

// A TIFF registered onto a reference GeoTIFF: its keys are copied.
TEST_F(AlignorDialog, TiffOntoAReferenceImage) {
    const std::string input = Tiff("input.tif"), reference = Tiff("master.tif");
    CAlignorDlg dlg;
    // The ten GCPs are in master.tif's pixels, and both images are georeferenced.
    Pick(dlg, Table(input, reference, 10));
    EXPECT_EQ(Text(dlg, 1003), reference);
    // A reference image makes the projection known without the parameters dialog.
    EXPECT_TRUE(dlg.m_mapOriented);
    EXPECT_TRUE(dlg.m_projectionKnown);
    // Reference pixels converted: the grid lies in the reference's metres.
    EXPECT_GT(std::stod(Text(dlg, 1010)), 500000.0);
    EXPECT_EQ(Text(dlg, 1007), "24.0000");  // (23.5 x 60 + 0.75 x 40) / 60
    ui.answerDialogs({dir.file("out.tif")});
    dlg.OnOutputFile();
    Control<QRadioButton>(dlg, 1039)->click();
    dlg.OnPerform();
    // The last message is printed when the exit code is missing.
    EXPECT_EQ(exits.codes, std::vector<int>{0}) << ui.lastText();
    if (alignor::testing::HaveTool("gdalinfo")) {
        const std::string info = alignor::testing::RunTool("gdalinfo", {dir.file("out.tif")}).value_or("");
        EXPECT_NE(info.find("UTM zone 43N"), std::string::npos) << info;
    }
}

// A table Alignor cannot use is told, with the file and the reason under the text;
// the program stays open and keeps the table it had, ready for another pick.
TEST_F(AlignorDialog, UnusableTablesAreToldAndTheDialogStaysOpen) {
    // A deflate strip of 1100 rows of 1024 bytes: more than a reader may hold here.
    const raster::ScopedBlockBudget budget(std::uint64_t(1) << 20);
    fixture::TiffRecipe wide;
    wide.cols = 1024, wide.rows = 1100, wide.rowsPerStrip = 1100, wide.compression = COMPRESSION_ADOBE_DEFLATE;
    ASSERT_TRUE(fixture::writeTiff(dir.file("onestrip.tif"), wide));
    Tiff("plain.tif", false);
    // Named pipes exist under the name but are not regular files, for both a table's text and a
    // reference.
    ASSERT_EQ(mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    sky::testing::writeFile(dir.file("text.tif"), "no TIFF at all");
    struct Case {
        const char* name;
        std::function<std::string()> table;
        std::string message;
        std::string detail;  // its start
    };
    // Each case makes its table only when called, after the good table is in place. The detail is
    // compared as a prefix.
    const std::vector<Case> cases = {
        {"table missing", [&] { return dir.file("none.gcp"); },
         "Check for Existance of GCP File \n" + dir.file("none.txt") + "\nExiting",
         dir.file("none.txt") + ": No such file or directory"},
        {"table is a pipe", [&] { return dir.file("pipe.gcp"); },
         "Check for Existance of GCP File \n" + dir.file("pipe.txt") + "\nExiting",
         dir.file("pipe.txt") + ": it is a named pipe, not a file"},
        {"upper-case TIF", [&] { return Table(dir.file("SCENE.TIF"), "", 8, "upper"); },
         "Yet to be implemented for this input format", "Alignor registers product imagery"},
        {"reference missing", [&] { return Table(dir.file("in.tif"), dir.file("gone.tif"), 8, "noref"); },
         "Reference File " + dir.file("gone.tif") + " Doesnt Exist", dir.file("gone.tif") + ": No such file or directory"},
        {"reference is a pipe", [&] { return Table(dir.file("in.tif"), dir.file("pipe.tif"), 8, "piperef"); },
         "Reference File " + dir.file("pipe.tif") + " Doesnt Exist", dir.file("pipe.tif") + ": it is a named pipe"},
        {"reference no TIFF", [&] { return Table(dir.file("in.tif"), dir.file("text.tif"), 8, "textref"); },
         "Reference File " + dir.file("text.tif") + " Doesnt Exist",
         dir.file("text.tif") + ": it is not a TIFF file"},
        {"TIFF input missing", [&] { return Table(dir.file("gone.tif"), "", 8, "noinput"); },
         "File " + dir.file("gone.tif") + "\nDoesn't Exist Check for Existance",
         dir.file("gone.tif") + ": No such file or directory"},
        // Told at the pick, not after the dialog is filled in and Perform pressed.
        {"TIFF input whose strip is over the budget",
         [&] { return Table(dir.file("onestrip.tif"), "", 8, "onestrip"); },
         "Unable to read the input file " + dir.file("onestrip.tif"),
         dir.file("onestrip.tif") + ": it is stored in deflate "},
    };
    const std::string input = Product();
    // Every case starts from this table, so each refusal can be checked against what it leaves in
    // place.
    const std::string good = Table(input, "", 8, "good");
    for (const Case& c : cases) {
        // A fresh dialog per case, so one case's refusal cannot carry into the next.
        CAlignorDlg dlg;
        Pick(dlg, good);
        const double ulx = dlg.m_grid.ulx;
        Pick(dlg, c.table());
        // ASSERT, so that messages.back() below never runs on an empty list.
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.lastText(), c.message) << c.name;
        EXPECT_EQ(ui.messages.back().detail.rfind(c.detail, 0), 0u) << c.name << ": " << ui.messages.back().detail;
        EXPECT_TRUE(exits.codes.empty()) << c.name;
        // Exactly one message: the refusal is told once and nothing else follows the pick.
        EXPECT_EQ(ui.messages.size(), 1u) << c.name;
        // Cleared so the next case counts from zero.
        ui.messages.clear();
        // The good table stays in force.
        EXPECT_EQ(Text(dlg, 1008), good) << c.name;
        EXPECT_EQ(Text(dlg, 1001), input) << c.name;
        EXPECT_EQ(dlg.m_grid.ulx, ulx) << c.name;
        EXPECT_TRUE(dlg.m_model.Computed()) << c.name;
    }
}

// The text copy Tessmark saves beside its ".gcp" ends its path lines in CR CR LF.
TEST_F(AlignorDialog, OpensTheTableTessmarkSaves) {
    const std::string input = Tiff("input.tif"), reference = Tiff("master.tif");
    // Both path lines end in CR CR LF, and all three characters must be stripped for the paths to
    // match.
    std::string text = input + "\r\r\n" + reference + "\r\r\n";
    for (int i = 0; i < 8; ++i) {
        const int x = 5 + 11 * (i % 5) + i, y = 3 + 9 * (i / 5) + 2 * (i % 3);
        text += std::to_string(i + 1) + "    " + std::to_string(x) + "    " + std::to_string(y) + "    " +
                std::to_string(x + y / 2) + "    " + std::to_string(y + 1) + " \r\n";
    }
    sky::testing::writeFile(dir.file("tess.txt"), text);
    // The length argument keeps the zero byte in the string.
    sky::testing::writeFile(dir.file("tess.gcp"), std::string("\x08\0", 2));
    CAlignorDlg dlg;
    Pick(dlg, dir.file("tess.gcp"));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    EXPECT_EQ(Text(dlg, 1001), input);
    EXPECT_EQ(Text(dlg, 1003), reference);
    ASSERT_EQ(dlg.m_gcps.size(), 8u);
    // Reference pixel (5, 3) of a 30 m grid from (500000, 4000000): its centre.
    EXPECT_EQ(dlg.m_gcps[0].refX, 500000.0 + 30 * 5.5);
    EXPECT_EQ(dlg.m_gcps[0].refY, 4000000.0 - 30 * 3.5);
    EXPECT_TRUE(dlg.m_model.Computed());
}

// Parameters set with Reference Parameters stay when a table of the same reference is
// picked again; a table of another reference brings that reference's keys.
TEST_F(AlignorDialog, RepickedTableKeepsTheReferenceParametersSet) {
    const std::string product = Product();
    CAlignorDlg dlg;
    Pick(dlg, Table(product, "", 8));
    // Only the state changes; the projection row stays as the dialog opens it.
    AnswerModal<CStateProjectionDlg>([](CStateProjectionDlg& d) {
        Control<QComboBox>(d, 1023)->setCurrentIndex(5);
        d.OnSelChangeState();
        Control<QPushButton>(d, 1)->click();
    });
    dlg.OnReferenceParameters();
    // ASSERT, so that the copy below holds parameters the dialog really set.
    ASSERT_TRUE(dlg.m_projectionKnown);
    const alignor::ProjectionParams set = dlg.m_projection;
    // Nine GCPs this time, for the same product and still with no reference image.
    Pick(dlg, Table(product, "", 9, "again"));
    EXPECT_TRUE(dlg.m_projectionKnown);
    EXPECT_EQ(dlg.m_projection.originLongitude, set.originLongitude);
    EXPECT_EQ(dlg.m_projection.stdParallel1, set.stdParallel1);
    ui.answerDialogs({dir.file("out.tif")});
    dlg.OnOutputFile();
    dlg.OnPerform();
    EXPECT_EQ(ui.lastText(), "Image Registration Completed");
    // The completion message carries the output path as its detail.
    EXPECT_EQ(ui.messages.back().detail, dir.file("out.tif"));
    EXPECT_EQ(exits.codes, std::vector<int>{0});

    // Edited parameters of a reference image stay for that image only.
    fixture::TiffRecipe lcc;
    // A Lambert conformal conic GeoTIFF (coordinate transformation 8 in the GeoTIFF standard) with
    // parallels 12.5 and 30.5.
    lcc.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {ProjCoordTransGeoKey, TYPE_SHORT, 8},
                {ProjStdParallel1GeoKey, TYPE_DOUBLE, 12.5}, {ProjStdParallel2GeoKey, TYPE_DOUBLE, 30.5}};
    fixture::writeTiff(dir.file("lcc.tif"), lcc);
    const std::string input = Tiff("input.tif");
    CAlignorDlg image;
    Pick(image, Table(input, dir.file("lcc.tif"), 8, "lcc"));
    AnswerModal<CImageProjectionDlg>([](CImageProjectionDlg& d) {
        // 1028 is the second standard parallel.
        Control<QLineEdit>(d, 1028)->setText("31.25");
        Control<QPushButton>(d, 1)->click();
    });
    image.OnReferenceParameters();
    // The same reference picked again keeps the edited 31.25.
    Pick(image, Table(input, dir.file("lcc.tif"), 9, "lcc2"));
    EXPECT_EQ(image.m_projection.stdParallel2, 31.25);
    // Another reference brings its own keys. Returning to lcc.tif brings back its file value of
    // 30.5, so the edit lasted only while lcc.tif stayed the reference.
    Pick(image, Table(input, Tiff("master.tif"), 8, "utm"));
    Pick(image, Table(input, dir.file("lcc.tif"), 8, "lcc3"));
    EXPECT_EQ(image.m_projection.stdParallel2, 30.5);
}

TEST_F(AlignorDialog, RefusalsKeepTheProgramOpen) {
    const std::string product = Product();
    const std::string plain = Tiff("plain.tif", false);
    struct Case {
        const char* name;
        std::function<void(CAlignorDlg&)> act;
        std::string message;
        // With the default empty detail, rfind("", 0) is 0, so cases without a detail pass that
        // check.
        std::string detail = {};  // its start
    };
    const std::vector<Case> cases = {
        {"nothing picked", [](CAlignorDlg& d) { d.OnPerform(); }, "Please Select the Inputs"},
        {"no projection", [&](CAlignorDlg& d) { Pick(d, Table(product, "", 8)); d.OnPerform(); },
         "Please Select Either the Ref. Image or Reference Projection"},
        {"no output", [&](CAlignorDlg& d) { Pick(d, Table(Tiff("in.tif"), Tiff("ref.tif"), 8)); d.OnPerform(); },
         "Please Select the Outut File Name"},
        {"mosaic first", [](CAlignorDlg& d) { d.OnMosaic(); }, "Select the GCP File"},
        {"parameters of a plain reference", [&](CAlignorDlg& d) { Pick(d, Table(Tiff("in.tif"), plain, 8)); d.OnReferenceParameters(); },
         "No Reference Projection Paramaters available", plain + ": its GeoTIFF keys name no model type"},
        {"no model",
         [&](CAlignorDlg& d) {
             // Two GCPs are too few for the model's terms, so Perform refuses after the table and
             // the output are set.
             Pick(d, Table(Tiff("in.tif"), Tiff("ref.tif"), 2, "two"));
             ui.answerDialogs({dir.file("o.tif")});
             d.OnOutputFile();
             d.OnPerform();
         },
         "No model can be computed from the GCPs of this table: there are fewer GCPs than the model has terms, or "
         "they lie on one line"},
        {"table line that is no GCP",
         [&](CAlignorDlg& d) {
             sky::testing::writeFile(dir.file("bad.txt"), product + "\n-\n1 2 3 4 5\n2 2 3 4\n");
             Pick(d, dir.file("bad.gcp"));
         },
         "GCP File " + dir.file("bad.txt") + "\nLine 4 is not an id and four numbers:\n2 2 3 4"},
    };
    for (const Case& c : cases) {
        CAlignorDlg dlg;
        c.act(dlg);
        EXPECT_EQ(ui.lastText(), c.message) << c.name;
        EXPECT_EQ(ui.messages.back().detail.rfind(c.detail, 0), 0u) << c.name << ": " << ui.messages.back().detail;
        EXPECT_TRUE(exits.codes.empty()) << c.name;
    }
    // The "no model" case chose o.tif as its output, and the refusal left it unwritten.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.tif")));
}

TEST_F(AlignorDialog, RadiosKeepEachOtherAndFiveGcpsFixTheFirstOrder) {
    CAlignorDlg dlg;
    // 1038 lies in another group from the order radios, so clicking it leaves second order (1043)
    // checked.
    Control<QRadioButton>(dlg, 1038)->click();
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1043)->isChecked());
    Control<QRadioButton>(dlg, 1042)->click();
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1038)->isChecked());
    EXPECT_EQ(dlg.m_order, 1);
    EXPECT_EQ(dlg.m_method, 2);

    Control<QRadioButton>(dlg, 1043)->click();
    // A second-order polynomial in two variables has six coefficients. Five GCPs therefore force
    // first order and disable the second-order radio.
    Pick(dlg, Table(Product(), "", 5));
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1042)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(dlg, 1043)->isEnabled());
    EXPECT_EQ(dlg.m_model.order, 1);
    // With six GCPs, second order can be chosen again.
    Pick(dlg, Table(Product(), "", 6, "six"));
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1043)->isEnabled());
}

// The grid's edits: mode 2 derives the pixels from a narrowed bound when the edit is
// left; the geographic units show degrees and come back to the same metres.
TEST_F(AlignorDialog, GridEditsAndUnits) {
    CAlignorDlg dlg;
    dlg.show();
    Pick(dlg, Table(Product(), "", 8));
    const double ulx = std::stod(Text(dlg, 1010)), lrx = std::stod(Text(dlg, 1012));
    auto* mode = Control<QComboBox>(dlg, 1016);
    // Row 2 is "Use Bounds and Resolution": the pixel count becomes derived and the resolution
    // editable.
    mode->setCurrentIndex(2);
    dlg.OnSelChangeSizeMode();
    EXPECT_FALSE(Control<QLineEdit>(dlg, 1005)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(dlg, 1007)->isEnabled());
    // Moves the lower-right easting to the middle of the grid, halving its width.
    Control<QLineEdit>(dlg, 1012)->setText(QString::number((ulx + lrx) / 2, 'f', 3));
    // Called as leaving the edit would call it. 60 pixels over half the width become 30 at the
    // same resolution.
    dlg.OnKillFocus(1012);
    EXPECT_EQ(Text(dlg, 1005), "30");

    // Lambert parameters are set on the dialog directly, so that the change of units has a
    // projection to convert through.
    dlg.m_projection.kind = alignor::kLambert;
    dlg.m_projection.stdParallel1 = 13, dlg.m_projection.stdParallel2 = 31;
    dlg.m_projection.originLongitude = 81, dlg.m_projection.originLatitude = 22;
    dlg.m_projection.falseEasting = dlg.m_projection.falseNorthing = 1000000;
    auto* units = Control<QComboBox>(dlg, 1015);
    // Row 1 shows the bounds in geographic units; the upper-left corner lands between 81 and 82
    // east and between 25 and 26 north.
    units->setCurrentIndex(1);
    dlg.OnSelChangeBoundsUnits();
    const double lon = std::stod(Text(dlg, 1010)), lat = std::stod(Text(dlg, 1011));
    EXPECT_GT(lon, 81);
    EXPECT_LT(lon, 82);
    EXPECT_GT(lat, 25);
    EXPECT_LT(lat, 26);
    // Back on row 0, the metres return to within 1 mm of the first ones.
    units->setCurrentIndex(0);
    dlg.OnSelChangeBoundsUnits();
    EXPECT_NEAR(std::stod(Text(dlg, 1010)), ulx, 1e-3);
}

// A grid the user typed stays when the table is picked again or the order changes;
// an untouched grid follows the table.
TEST_F(AlignorDialog, TypedGridSurvivesARepickedTableAndAnOrderChange) {
    CAlignorDlg dlg;
    dlg.show();
    const std::string gcp = Table(Product(), "", 8);
    Pick(dlg, gcp);
    // Kept so the test can show that the typed easting differs from the derived one.
    const std::string derivedUlE = Text(dlg, 1010);

    auto* pixels = Control<QLineEdit>(dlg, 1005);
    // Typed with focus and key clicks, as a user types, rather than set with setText.
    pixels->setFocus();
    pixels->selectAll();
    QTest::keyClicks(pixels, "123");
    dlg.OnKillFocus(1005);
    auto* east = Control<QLineEdit>(dlg, 1010);
    east->selectAll();
    QTest::keyClicks(east, "1012345.5");
    dlg.OnKillFocus(1010);
    const std::string typedUlE = Text(dlg, 1010);
    ASSERT_EQ(Text(dlg, 1005), "123");
    // Each step would recompute an untouched grid; after every step, the typed pixel count and
    // easting must still stand.
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"same table again", [&] { Pick(dlg, gcp); }},
        {"another table", [&] { Pick(dlg, Table(Product(), "", 12, "twelve")); }},
        {"first order", [&] { Control<QRadioButton>(dlg, 1042)->click(); }},
        {"second order", [&] { Control<QRadioButton>(dlg, 1043)->click(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Text(dlg, 1005), "123");
        EXPECT_EQ(Text(dlg, 1010), typedUlE);
        EXPECT_EQ(dlg.m_grid.pixels, 123);
    }
    // The model is still computed after all the steps.
    EXPECT_TRUE(dlg.m_model.Computed());
    // Without this check, a typed easting equal to the derived one would make the checks above
    // prove nothing.
    EXPECT_NE(typedUlE, derivedUlE);
}

TEST_F(AlignorDialog, MalformedMosaicRecomputesWithoutIt) {
    CAlignorDlg dlg;
    Pick(dlg, Table(Product(), "", 8));
    // Four vertices listed five times, closing on the first, with CR LF endings. The columns run
    // from 10 to 40, a width of 30.
    sky::testing::writeFile(dir.file("good.mos"), "4 \r\n10\t5\t0\t0\r\n40\t5\t0\t0\r\n40\t30\t0\t0\r\n10\t30\t0\t0\r\n10\t5\t0\t0\r\n");
    // The second vertex has "ten" where a number is due.
    sky::testing::writeFile(dir.file("bad.mos"), "4\n10 5 0 0\nten 5 0 0\n");
    ui.answerDialogs({dir.file("good.mos")});
    dlg.OnMosaic();
    EXPECT_EQ(Text(dlg, 1005), "30");
    EXPECT_TRUE(dlg.m_mosaicDerived);
    ui.answerDialogs({dir.file("bad.mos")});
    // The malformed mosaic is told, and the grid returns to what the table alone gives: 60 pixels,
    // with edit 1021 emptied.
    dlg.OnMosaic();
    EXPECT_NE(ui.lastText().find("Mosaic File"), std::string::npos) << ui.lastText();
    EXPECT_EQ(Text(dlg, 1005), "60");
    EXPECT_EQ(Text(dlg, 1021), "");
    EXPECT_FALSE(dlg.m_mosaicDerived);
    EXPECT_TRUE(dlg.m_model.Computed());
    // A missing mosaic file is told with the system's reason, and the grid is left untouched.
    ui.answerDialogs({dir.file("none.mos")});
    dlg.OnMosaic();
    EXPECT_EQ(ui.lastText(), "Error Opening Mosaic File");
    EXPECT_EQ(ui.messages.back().detail, dir.file("none.mos") + ": No such file or directory");
    EXPECT_EQ(Text(dlg, 1005), "60");
}

TEST_F(AlignorDialog, ImageProjectionDialogShowsTheReferenceKeys) {
    const std::string input = Tiff("input.tif");
    fixture::TiffRecipe lcc;
    // 32767 is the GeoTIFF code for a user-defined ellipsoid, shown as "User Defined". The false
    // origin easting fills the false easting edit.
    lcc.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {ProjCoordTransGeoKey, TYPE_SHORT, 8},
                {GeogEllipsoidGeoKey, TYPE_SHORT, 32767}, {ProjStdParallel1GeoKey, TYPE_DOUBLE, 12.5},
                {ProjStdParallel2GeoKey, TYPE_DOUBLE, 30.5}, {ProjFalseOriginEastingGeoKey, TYPE_DOUBLE, 2000000}};
    fixture::writeTiff(dir.file("lcc.tif"), lcc);
    CAlignorDlg dlg;
    Pick(dlg, Table(input, dir.file("lcc.tif"), 8));
    EXPECT_EQ(dlg.m_projection.stdParallel1, 12.5);
    AnswerModal<CImageProjectionDlg>([](CImageProjectionDlg& d) {
        EXPECT_EQ(Control<QLabel>(d, 1034)->text(), "Lambert Conformal Conic");
        EXPECT_EQ(Control<QLabel>(d, 1035)->text(), "User Defined");
        // For Lambert, the image dialog hides the scale factor.
        EXPECT_FALSE(Control<QLineEdit>(d, 1031)->isVisibleTo(&d));
        EXPECT_EQ(Control<QLineEdit>(d, 1025)->text(), "2000000");
        Control<QLineEdit>(d, 1028)->setText("31.25");
        Control<QPushButton>(d, 1)->click();
    });
    dlg.OnReferenceParameters();
    EXPECT_EQ(dlg.m_projection.stdParallel2, 31.25);
    // The false easting, left unedited, comes back unchanged.
    EXPECT_EQ(dlg.m_projection.falseEasting, 2000000);
}

// The output never replaces a file the registration reads, under any name: refused
// where it is picked, and at Perform for a file that became an input since; an
// existing output is replaced only after a Yes, asked once.
TEST_F(AlignorDialog, TheOutputNeverReplacesAnInput) {
    const std::string input = Tiff("input.tif"), reference = Tiff("master.tif");
    const std::string gcp = Table(input, reference, 10);
    // A link with a space in its name: picking it must still count as picking the reference
    // itself.
    std::filesystem::create_symlink(reference, dir.file("ref link.tif"));
    // Kept to prove that no refused case wrote into an input.
    const std::string inputBytes = sky::testing::readFile(input), referenceBytes = sky::testing::readFile(reference);
    CAlignorDlg dlg;
    Pick(dlg, gcp);
    const struct {
        const char* name;
        std::string picked, named;
    } cases[] = {{"the input", input, input},
                 {"the reference through a link", dir.file("ref link.tif"), reference},
                 {"the GCP table", dir.file("scene.txt"), dir.file("scene.txt")}};
    for (const auto& c : cases) {
        ui.messages.clear();
        ui.answerDialogs({c.picked});
        dlg.OnOutputFile();
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        // The detail names the input by its own path, even when it was picked through the link.
        EXPECT_NE(ui.messages[0].detail.find("Input: " + c.named), std::string::npos) << c.name;
        EXPECT_EQ(Text(dlg, 1018), "") << c.name;
    }
    // An existing output: asked once, where it is picked.
    sky::testing::writeFile(dir.file("old.tif"), "old");
    ui.messages.clear();
    ui.answerDialogs({dir.file("old.tif")});
    // Answers No to the question about replacing the file.
    ui.answerMessages({platform::IDNO});
    dlg.OnOutputFile();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{dir.file("old.tif") + " already exists.\nDo you want to replace it?"});
    EXPECT_EQ(Text(dlg, 1018), "");
    // A name picked before the table that makes it an input is refused at Perform.
    ui.messages.clear();
    CAlignorDlg early;
    // Picked as the output before any table exists, when it is still only an existing file.
    ui.answerDialogs({input});
    early.OnOutputFile();  // asked about, as an existing file
    Pick(early, gcp);
    ui.messages.clear();
    // The table has made it an input, so Perform refuses with one message and does not exit.
    early.OnPerform();
    ASSERT_EQ(ui.messages.size(), 1u) << ui.lastText();
    EXPECT_NE(ui.messages[0].detail.find("Input: " + input), std::string::npos);
    EXPECT_TRUE(exits.codes.empty());
    EXPECT_EQ(sky::testing::readFile(input), inputBytes);
    EXPECT_EQ(sky::testing::readFile(reference), referenceBytes);
    // Agreed to where it was picked: Perform writes it without asking again.
    ui.messages.clear();
    ui.answerDialogs({dir.file("old.tif")});
    // Answers Yes this time.
    ui.answerMessages({platform::IDYES});
    dlg.OnOutputFile();
    dlg.OnPerform();
    // There is no second question at Perform, only the first question and the completion.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{dir.file("old.tif") + " already exists.\nDo you want to replace it?",
                                                    "Image Registration Completed"}));
    EXPECT_EQ(exits.codes, std::vector<int>{0});
    // old.tif held the text "old" and is now a readable image.
    EXPECT_TRUE(fixture::readImage(dir.file("old.tif")));
}
