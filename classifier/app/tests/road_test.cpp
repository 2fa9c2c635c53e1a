// The user's whole road through the program: open a scene, stretch it, place the
// box, make a sample file and classes, trace areas with the mouse, preview and
// classify. Every window is rendered to PNG on the way (see Shot).
#include "classifier/app/FullResToolDlg.h"
#include "classifier/app/FullResWnd.h"
#include "classifier/app/SmallDialogs.h"
#include "classifier/app/SortwellIds.h"
#include "classifier/app/TrainingToolsDlg.h"
#include "classifier/app/tests/SortwellFixture.h"

#include "classifier/gui/PreviewDlg.h"
#include "classifier/gui/ProgressBarDlg.h"
#include "platform/gui/CommandActions.h"
#include "platform/gui/GridControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QTest>

namespace {

using namespace sortwelltest;

class RoadTest : public SortwellTest {
protected:
    void Run(int id) { app->m_pMainWnd->Commands().Execute(id); }
    std::string Shots() const { return dir.path().string(); }

    void NewClass(const std::string& name, int value, platform::COLORREF colour) {
        dialogs.Then([=, this](QDialog& d) {
            Child<QLineEdit>(d, "1000")->setText(QString::fromStdString(name));
            Child<QLineEdit>(d, "1001")->setText(QString::number(value));
            ui.answerColors({colour});
            Click(d, "1022");
            Shot(&d, Shots(), "class-attributes");
            Click(d, "1");
        });
        Click(*View().TrainingDialog(), "1023");
    }

    // Traces a polygon with the mouse: left clicks, then a right click closes it.
    void Trace(int row, const std::vector<QPoint>& points) {
        CTrainingToolsDlg* dlg = View().TrainingDialog();
        dlg->Grid()->setRow(row);
        ui.answerMessages({platform::IDYES});
        dlg->Check(1030)->click();
        CFullResWnd* window = View().FullResWindow();
        for (QPoint p : points) QTest::mouseClick(window, Qt::LeftButton, {}, p);
        QTest::mousePress(window, Qt::RightButton, {}, points.front() + QPoint(3, 3));
        QTest::mouseRelease(window, Qt::RightButton, {}, points.front() + QPoint(3, 3));
    }
};

TEST_F(RoadTest, OpenStretchTrainAndClassify) {
    Start();
    ASSERT_TRUE(started);
    app->m_pMainWnd->show();
    Shot(app->m_pMainWnd, Shots(), "empty");
    const std::string scene = WriteScene("road scene.tif", StripedScene(600, 400));

    dialogs.Then([this, scene](QDialog& d) {
        ui.answerDialogs({scene});
        Click(d, "1061");
        Shot(&d, Shots(), "open-image");
        Click(d, "1");
    });
    Run(ID_FILE_OPEN);
    Flush();  // the first paint loads the scene
    View().DrawScene();
    ASSERT_TRUE(View().m_drawn);
    Run(ID_EQUALIZED);
    Run(ID_LINEAR);
    Shot(app->m_pMainWnd, Shots(), "scene");
    Scene().m_progress->SetCaption("Loading Imagery");
    Scene().m_progress->SetPos(50);
    Shot(Scene().m_progress.get(), Shots(), "progress");

    // Change Bands: the list filled, a new choice after "Clear".
    dialogs.Then([this](QDialog& d) {
        Click(d, "1001");
        auto* list = Child<QListWidget>(d, "1045");
        for (int band : {3, 2, 1}) emit list->itemClicked(list->item(band));
        Shot(&d, Shots(), "change-bands");
        Click(d, "1");
    });
    Run(ID_CHANGE_BANDS);
    EXPECT_EQ(Scene().m_displayBands, (std::array<std::uint8_t, 3>{3, 2, 1}));

    dialogs.Then([this](QDialog& d) {
        Shot(&d, Shots(), "about");
        d.accept();
    });
    Run(ID_APP_ABOUT);
    EXPECT_EQ(dialogs.titles.back(), "About Classifier");

    // A click on the view: position and values.
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    Run(ID_SHOW_VALUES);
    Shot(Scene().m_numericDlg.get(), Shots(), "numeric-values");
    EXPECT_NE(View().StatusPane()->text().indexOf("Raster:"), -1);

    dialogs.Then([this](QDialog& d) {
        Child<QComboBox>(d, "1114")->setCurrentIndex(0);
        emit Child<QComboBox>(d, "1114")->activated(0);
        Shot(&d, Shots(), "custom-enhancement");
    });
    Run(ID_CUSTOM);
    EXPECT_EQ(Scene().m_stretchMode, 1);

    Run(ID_ENABLE_FULL_RESOLUTION);
    ASSERT_TRUE(g_boxShown);
    CFullResWnd* window = View().FullResWindow();
    CTrainingToolsDlg* dlg = View().TrainingDialog();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dlg->isVisible());

    ui.answerDialogs({dir.file("road training")});
    Click(*dlg, "1118");
    ASSERT_TRUE(Scene().m_sampleFile.m_open);
    NewClass("LEFT", 1, platform::RGB(220, 30, 30));
    NewClass("RIGHT", 2, platform::RGB(30, 30, 220));
    // The block is 450 x 400 of the scene's top-left; at step 2 the stripes of 150
    // columns lie at block columns 0-149, 150-299 and 300-449.
    const int s = g_displayStep;
    ASSERT_EQ(s, 2);
    Trace(1, {{10, 10}, {120, 12}, {60, 150}});
    Trace(2, {{170, 10}, {280, 20}, {200, 160}});
    EXPECT_EQ(window->Fills().size(), 2u);
    Shot(window, Shots(), "training-window");
    Shot(dlg, Shots(), "training-dialog");

    Run(ID_SHOW_SAMPLES);
    EXPECT_TRUE(View().m_samplesShown);
    Shot(app->m_pMainWnd, Shots(), "samples");
    QTest::mouseClick(View().viewport(), Qt::RightButton, {}, QPoint(250, 250));
    Shot(app->m_pMainWnd, Shots(), "samples-on-black");
    QTest::mouseClick(View().viewport(), Qt::RightButton, {}, QPoint(250, 250));

    // A class renamed by a double click on its name.
    dialogs.Then([this](QDialog& d) {
        Child<QLineEdit>(d, "1000")->setText("LEFT FIELD");
        Shot(&d, Shots(), "input");
        Click(d, "1");
    });
    dlg->Grid()->setRow(1);
    dlg->Grid()->setCol(1);
    dlg->OnGridDblClick();
    EXPECT_EQ(dlg->Grid()->textMatrix(1, 1), "LEFT FIELD");

    dialogs.Then([this](QDialog& d) {
        auto* bands = Child<QListWidget>(d, "1045");
        for (int i = 0; i < bands->count(); ++i) bands->item(i)->setSelected(true);
        Click(d, "1056");
        Click(d, "1047");
        Shot(&d, Shots(), "preview-bands");
        Click(d, "1");
    });
    dlg->Check(1029)->click();
    CPreviewDlg* preview = View().PreviewWindow();
    ASSERT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->Shown().pixel(20, 20), qRgb(220, 30, 30));
    EXPECT_EQ(preview->Shown().pixel(200, 20), qRgb(30, 30, 220));
    Shot(preview, Shots(), "preview");

    dialogs.Then([this](QDialog& d) {
        auto* bands = Child<QListWidget>(d, "1045");
        for (int i = 0; i < bands->count(); ++i) bands->item(i)->setSelected(true);
        Click(d, "1056");
        Click(d, "1047");
        ui.answerDialogs({dir.file("road classes")});
        Click(d, "1061");
        Shot(&d, Shots(), "bands-selection");
        Click(d, "1");
    });
    Click(*dlg, "1121");
    EXPECT_EQ(ui.lastText(), "Classification Completed");
    ASSERT_EQ(reports, std::vector<std::string>{dir.file("road scene.txt")});
    const auto classes = fixture::readImage(dir.file("road classes.tif"));
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->at(0, 100, 50), 1);
    EXPECT_EQ(classes->at(0, 100, 200), 2);

    // The tool strip: zoom in around a click, then back.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 100));
    Click(*window->m_tool, "1012");
    EXPECT_EQ(window->m_tool->m_zoom, 2);
    Shot(window, Shots(), "training-window-zoomed");
    Click(*window->m_tool, "1013");
    EXPECT_EQ(window->m_tool->m_zoom, 0);

    // Printing draws the image.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("print.pdf")));
    View().OnPrint(printer);
    EXPECT_GT(std::filesystem::file_size(dir.file("print.pdf")), 1000u);

    // A new document keeps the windows and clears the title.
    Run(ID_FILE_NEW);
    EXPECT_EQ(app->m_pMainWnd->windowTitle(), "Untitled - Classification");
    EXPECT_EQ(View().FullResWindow(), window);
    app->ExitInstance();
    EXPECT_EQ(platform::Profile(CTrialsortApp::kProfileName).getString("Recent File List", "File1"), scene);
}

// A file on the command line that cannot be opened, whatever the reason, is told
// one way: the scene file's message names the file once and says why, in words,
// nothing goes to the terminal, and the program ends, as the standard command line
// ends it.
TEST_F(RoadTest, AFileOnTheCommandLineThatCannotBeOpenedIsToldInTheWindow) {
    std::filesystem::create_directories(dir.file("folder.tif"));
    // A shapefile starts with the big-endian file code 9994: no TIFF byte order.
    sky::testing::writeFile(dir.file("lux.shp"), std::string("\0\0\x27\x0a", 4) + std::string(96, '\0'));
    sky::testing::writeFile(dir.file("notes.txt"), "not a picture");
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("missing.tif"), "No such file or directory"},
        {dir.file("folder.tif"), "it is a folder, not a file"},
        {dir.file("lux.shp"), "it is not a TIFF file"},
        {dir.file("notes.txt"), "it is not a TIFF file"},
    };
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path);
        ui.messages.clear();
        dialogs.titles.clear();
        app.reset();
        ::testing::internal::CaptureStderr();
        Start({path});
        const std::string terminal = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(started);
        EXPECT_TRUE(dialogs.titles.empty());
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"File Can't be open"});
        EXPECT_EQ(ui.messages[0].detail, path + "\n" + why);
        // (The offscreen platform has its own notes there; the file's are not among them.)
        EXPECT_EQ(terminal.find(path), std::string::npos) << terminal;
        EXPECT_EQ(terminal.find("TIFF"), std::string::npos) << terminal;
    }
}

// A file on the command line opens as File Open opens one: the Open Image dialog
// shows its size and bands, asks which to show, and the scene is drawn. Cancelled,
// nothing opens; a file that is no scene says why, and no dialog comes.
TEST_F(RoadTest, AFileOnTheCommandLineOpensThroughOpenImage) {
    const std::string scene = WriteScene("two bands.tif", StripedScene(320, 240, 2));
    std::vector<std::string> shown;
    dialogs.Then([&](QDialog& d) {
        shown = {Child<QLineEdit>(d, "1058")->text().toStdString(), Child<QLineEdit>(d, "1066")->text().toStdString(),
                 Child<QLineEdit>(d, "1065")->text().toStdString(),
                 std::to_string(Child<QListWidget>(d, "1045")->count())};
        // Two bands: none is picked for the user.
        Click(d, "1");
        EXPECT_EQ(ui.lastText(), "Bands not selected");
        auto* list = Child<QListWidget>(d, "1045");
        for (int band : {1, 0, 0}) emit list->itemClicked(list->item(band));
        Click(d, "1");
    });
    Start({scene});
    ASSERT_TRUE(started);
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Open Image"});
    EXPECT_EQ(shown, (std::vector<std::string>{scene, "240", "320", "2"}));
    ASSERT_TRUE(View().m_loaded);
    View().DrawScene();
    EXPECT_TRUE(View().m_drawn);
    EXPECT_EQ(Scene().m_displayBands, (std::array<std::uint8_t, 3>{1, 0, 0}));
    EXPECT_EQ(app->m_pMainWnd->windowTitle(), QString::fromStdString(scene + " - Classification"));

    // Cancelled: the window stays empty, under no file's name.
    app.reset();
    dialogs.titles.clear();
    Start({scene});
    ASSERT_TRUE(started);
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Open Image"});
    EXPECT_FALSE(View().m_loaded);
    EXPECT_EQ(app->m_pMainWnd->windowTitle(), "Untitled - Classification");
}

}  // namespace
