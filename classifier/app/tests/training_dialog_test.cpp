// The Training Collection Tools dialog: its class grid, the sample file buttons,
// class edits and deletions, tracing modes, the preview, the separability program
// and the classification run.
#include "classifier/app/FullResToolDlg.h"
#include "classifier/app/FullResWnd.h"
#include "classifier/app/TrainingToolsDlg.h"
#include "classifier/app/tests/SortwellFixture.h"

#include "classifier/gui/BandsSelectionDlg.h"
#include "classifier/gui/PreviewDlg.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

using namespace sortwelltest;

TEST(GridNumber, DigitsFromTheRightOthersCountAsZero) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"12", 12}, {"12a", 120}, {"a1", 1}, {"", 0}, {"x", 0}, {" 7", 7}, {"254", 254}, {"99999999999999999999999", UINT64_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(GridNumber(text), value) << text;
}

// Areas near the stripes of the striped scene: class k + 1 trained on stripe k.
// Bands Selection: every band chosen and added.
void ChooseEveryBand(QDialog& d) {
    auto* bands = Child<QListWidget>(d, "1045");
    for (int i = 0; i < bands->count(); ++i) bands->item(i)->setSelected(true);
    Click(d, "1056");
}

fixture::Area StripeArea(int stripe, const std::string& name, std::uint16_t sampleNumber = 1, std::uint32_t row = 0) {
    std::vector<std::vector<std::uint16_t>> values;
    for (int i = 0; i < 4; ++i) {
        std::vector<std::uint16_t> v;
        for (int b = 0; b < 4; ++b) v.push_back(std::uint16_t(30 + stripe * 50 + b * 7 + i));
        values.push_back(v);
    }
    fixture::Area a = fixture::AreaOf(std::uint16_t(stripe + 1), name, values, row, sampleNumber);
    a.red = std::uint16_t(stripe == 0 ? 255 : 0);
    a.green = std::uint16_t(stripe == 1 ? 255 : 0);
    a.blue = std::uint16_t(stripe >= 2 ? 255 : 0);
    return a;
}

class TrainingDialogTest : public SortwellTest {
protected:
    void SetUp() override {
        SortwellTest::SetUp();
        Start();
        OpenScene(WriteScene("scene.tif", StripedScene(300, 200)));
        ASSERT_NE(View().Scene(), nullptr);
        dlg = View().TrainingDialog();
        grid = dlg->Grid();
    }
    // A sample file of this scene opened through "Open Sample File".
    void OpenThroughDialog(const std::vector<fixture::Area>& areas, const std::string& name = "train.sam") {
        const std::string path = OpenSampleFile(name, areas);
        Scene().m_sampleFile.Close();
        ui.answerDialogs({path});
        dlg->OnOpenSampleFile();
    }
    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r < grid->rows(); ++r)
            rows.push_back({grid->textMatrix(r, 1), grid->textMatrix(r, 2), grid->textMatrix(r, 4)});
        return rows;
    }
    void Answer(const std::string& text) {
        dialogs.Then([text](QDialog& d) {
            Child<QLineEdit>(d, "1000")->setText(QString::fromStdString(text));
            Click(d, "1");
        });
    }
    void Edit(int row, int col) {
        grid->setRow(row);
        grid->setCol(col);
        dlg->OnGridDblClick();
    }
    std::vector<SampleClassRecord> Records() {
        std::vector<SampleClassRecord> out;
        std::FILE* f = Scene().m_sampleFile.GetFile();
        if (!f) return out;
        classifier::WalkSampleAreas(f, 4, [&](const classifier::SampleArea& a) {
            out.push_back(a.record);
            return true;
        });
        return out;
    }

    CTrainingToolsDlg* dlg = nullptr;
    platform::GridControl* grid = nullptr;
};

TEST_F(TrainingDialogTest, TheGridListsEachClassOnceWithItsFirstArea) {
    EXPECT_EQ(dlg->windowTitle(), "Training Collection Tools");
    EXPECT_EQ(grid->textMatrix(0, 1), "CLASS ");
    EXPECT_EQ(grid->textMatrix(0, 4), "THRESHHOLD");
    EXPECT_EQ(grid->colWidth(0), 2);
    EXPECT_EQ(grid->colWidth(1), 2208);
    EXPECT_EQ(grid->colWidth(4), 1152);
    for (int id : {1017, 1018, 1019, 1020, 1022, 1032, 1033, 1044})
        EXPECT_TRUE(Child<QWidget>(*dlg, std::to_string(id).c_str())->isHidden()) << id;

    fixture::Area lake = StripeArea(0, "LAKE", 2);
    lake.threshold = 9;
    fixture::Area soil = StripeArea(2, "SOIL");
    soil.threshold = 4;
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST"), lake, soil});
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"WATER", "1", "0"}, {"FOREST", "2", "0"}, {"SOIL", "3", "4"}}));
    EXPECT_EQ(grid->cellBackColor(1, 3), platform::RGB(255, 0, 0));
    EXPECT_EQ(grid->cellBackColor(3, 3), platform::RGB(0, 0, 255));
    EXPECT_EQ(grid->textMatrix(0, 1), "Name");
    EXPECT_EQ(grid->textMatrix(0, 4), "Threshhold");
}

TEST_F(TrainingDialogTest, ASampleFileOfAnotherSceneIsClosed) {
    fixture::SampleScene other;
    other.xOrigin = 1.0;
    other.bands = 4;
    sky::testing::writeFile(dir.file("other.sam"), fixture::SampleFileBytes(other, {StripeArea(0, "WATER")}));
    ui.answerDialogs({dir.file("other.sam")});
    dlg->OnOpenSampleFile();
    EXPECT_FALSE(Scene().m_sampleFile.m_open);
    EXPECT_EQ(grid->rows(), 1);
    EXPECT_EQ(ui.lastText(), "Selected Sample Set is not of this reference");
}

// A sample file refused when opened leaves the one open before in use: its grid, its
// class edits, tracing and the classification.
TEST_F(TrainingDialogTest, ARefusedSampleFileKeepsTheOneOpenBefore) {
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST")}, "t1.sam");
    std::string cut = sky::testing::readFile(dir.file("t1.sam"));
    cut.resize(cut.size() - 10);
    sky::testing::writeFile(dir.file("cut.sam"), cut);
    ui.answerDialogs({dir.file("cut.sam")});
    dlg->OnOpenSampleFile();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Sample file is incomplete"});
    EXPECT_EQ(Scene().m_sampleFile.GetPath(), dir.file("t1.sam"));
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"WATER", "1", "0"}, {"FOREST", "2", "0"}}));
    grid->setRow(2);
    ui.answerMessages({platform::IDYES});
    dlg->Check(1030)->click();
    EXPECT_TRUE(dlg->m_tracePolygon);
    EXPECT_EQ(ui.lastText(), "Add New Sample to FOREST Class ? ");
    Answer("MEADOW");
    Edit(2, 1);
    EXPECT_EQ(classifier::ClassName(Records()[1]), "MEADOW");
}

TEST_F(TrainingDialogTest, NewSampleFileAndNewClass) {
    ui.answerDialogs({dir.file("fresh")});
    dlg->OnNewSampleFile();
    ASSERT_TRUE(Scene().m_sampleFile.m_open);
    EXPECT_EQ(Scene().m_sampleFile.GetPath(), dir.file("fresh.sam"));
    SampleFileHeader header;
    Scene().m_sampleFile.ReadHeader(header);
    EXPECT_EQ(header.bands, 4);
    EXPECT_EQ(header.rows, 200u);
    EXPECT_EQ(header.columns, 300u);
    EXPECT_EQ(header.xOrigin, 500000.0);

    dialogs.Then([this](QDialog& d) {
        Child<QLineEdit>(d, "1000")->setText("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
        Child<QLineEdit>(d, "1001")->setText("17");
        ui.answerColors({platform::RGB(1, 2, 3)});
        Click(d, "1022");
        Click(d, "1");
    });
    dlg->OnNewClass();
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"ABCDEFGHIJKLMNOPQRSTU", "17", "0"}}));
    EXPECT_EQ(std::string(dlg->m_currentName, 22), "ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_EQ(dlg->m_currentValue, 17);
    EXPECT_EQ(dlg->m_currentColor, platform::RGB(1, 2, 3));
    EXPECT_TRUE(Records().empty());  // a class reaches the file with its first area
}

// A command that cannot act says why and what to do, rather than nothing.
TEST_F(TrainingDialogTest, CommandsThatCannotActSayWhy) {
    const struct {
        const char* name;
        const char* id;  // the button or box clicked; null: the view's command
        void (CTrialsortView::*viewCommand)();
    } withoutFile[] = {
        {"New Class", "1023", nullptr},
        {"Delete", "1031", nullptr},
        {"Save Sample File", "1119", nullptr},
        {"Statistics", "1120", nullptr},
        {"Proceed For Classification", "1121", nullptr},
        {"Trace Polygon", "1030", nullptr},
        {"Trace && Close", "1084", nullptr},
        {"Classification Preview", "1029", nullptr},
        {"Dadovided Matrix", nullptr, &CTrialsortView::OnDadovidedMatrix},
        {"Show Samples", nullptr, &CTrialsortView::OnShowSamples},
    };
    const std::size_t dialogsRun = dialogs.titles.size();
    for (const auto& c : withoutFile) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        if (c.id) Click(*dlg, c.id);
        else (View().*c.viewCommand)();
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Give Sample File"});
        EXPECT_NE(ui.messages[0].detail.find("\"Create New Sample File\" or open one with \"Open Sample File\""),
                  std::string::npos)
            << ui.messages[0].detail;
        EXPECT_EQ(dialogs.titles.size(), dialogsRun);
        EXPECT_EQ(grid->rows(), 1);
        EXPECT_FALSE(dlg->m_tracePolygon || dlg->m_traceAndClose || dlg->m_previewOn);
        EXPECT_FALSE(View().m_samplesShown);
    }

    // With a sample file that holds no class yet, the training window showing a block.
    ui.answerDialogs({dir.file("empty.sam")});
    dlg->OnNewSampleFile();
    View().OnEnableFullResolution();
    const struct {
        const char* name;
        const char* id;
        std::function<void()> script;
        const char* text;
        const char* detail;  // the start of the message's detail
    } withFile[] = {
        {"Delete", "1031", {}, "Select the class", "The grid holds no class"},
        {"Trace Polygon", "1030", {}, "Select the class", "The grid holds no class"},
        {"Trace && Close", "1084", {}, "Select the class", "The grid holds no class"},
        {"Change Parameters", "1071", {}, "Classification Preview is off", "\"Change Parameters\" changes"},
        {"Classification Preview", "1029",
         [this] {
             dialogs.Then([](QDialog& d) {
                 ChooseEveryBand(d);
                 Click(d, "1");
             });
         },
         "Classification Can not be Proceed without Training Sites", ""},
    };
    for (const auto& c : withFile) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        if (c.script) c.script();
        Click(*dlg, c.id);
        ASSERT_EQ(ui.texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(ui.messages[0].detail.rfind(c.detail, 0), 0u) << ui.messages[0].detail;
        EXPECT_FALSE(dlg->m_tracePolygon || dlg->m_traceAndClose);
        EXPECT_EQ(Records().size(), 0u);
    }
}

TEST_F(TrainingDialogTest, TracingModesNeedAFileAClassRowAndAYes) {
    const auto check = [this](int id) { dlg->Check(id)->click(); };
    check(1030);  // no sample file
    EXPECT_EQ(ui.lastText(), "Give Sample File");
    EXPECT_FALSE(dlg->m_tracePolygon);
    EXPECT_FALSE(dlg->Check(1030)->isChecked());

    ui.answerDialogs({dir.file("t.sam")});
    dlg->OnNewSampleFile();
    ui.messages.clear();
    check(1030);  // only the header row: unchecked, and told to add a class
    EXPECT_FALSE(dlg->m_tracePolygon);
    EXPECT_FALSE(dlg->Check(1030)->isChecked());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Select the class"});

    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST")});
    grid->setRows(3);
    grid->setRow(0);
    check(1084);
    EXPECT_EQ(ui.lastText(), "Select the class");
    EXPECT_EQ(ui.messages.back().caption, "Error");
    EXPECT_FALSE(dlg->m_traceAndClose);

    grid->setRow(2);
    ui.answerMessages({platform::IDNO});
    check(1084);
    EXPECT_EQ(ui.lastText(), "Add New Sample to FOREST Class ? ");
    EXPECT_FALSE(dlg->m_traceAndClose);
    EXPECT_EQ(dlg->m_currentValue, 0);  // a "No" stops before the class is taken

    ui.answerMessages({platform::IDYES});
    check(1030);
    EXPECT_TRUE(dlg->m_tracePolygon);
    ui.answerMessages({platform::IDYES});
    check(1084);  // the modes are exclusive
    EXPECT_TRUE(dlg->m_traceAndClose);
    EXPECT_FALSE(dlg->m_tracePolygon);
    EXPECT_FALSE(dlg->Check(1030)->isChecked());
    EXPECT_EQ(dlg->m_currentColor, platform::RGB(0, 255, 0));
    EXPECT_EQ(std::string(dlg->m_currentName), "FOREST");
    // Unchecking a box also makes the current row's class current.
    grid->setRow(1);
    check(1084);
    EXPECT_FALSE(dlg->m_traceAndClose);
    EXPECT_EQ(std::string(dlg->m_currentName), "WATER");
}

TEST_F(TrainingDialogTest, GridEditsAndTheirRefusals) {
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST"), StripeArea(0, "LAKE", 2), StripeArea(2, "SOIL")});
    // Name: 21 characters of the answer go to the cell and into every area of the class.
    Answer("RIVERS AND LAKES OF THE PLAIN");
    Edit(1, 1);
    EXPECT_EQ(grid->textMatrix(1, 1), "RIVERS AND LAKES OF T");
    EXPECT_EQ(classifier::ClassName(Records()[2]), "RIVERS AND LAKES OF T");
    // Values: 255 and 0 refused with the cell restored, 254 accepted; Cancel changes nothing.
    const struct {
        const char* typed;
        bool accepted;
    } values[] = {{"255", false}, {"0", false}, {"254", true}};
    for (const auto& v : values) {
        ui.messages.clear();
        Answer(v.typed);
        Edit(2, 2);
        EXPECT_EQ(grid->textMatrix(2, 2), v.accepted ? v.typed : "2") << v.typed;
        if (!v.accepted) {
            EXPECT_EQ(ui.lastText(), "Invalid Class Value");
            EXPECT_EQ(ui.messages.back().caption, "INFO");
        }
    }
    EXPECT_EQ(Records()[1].value, 254);
    Edit(2, 2);  // the input dialog cancelled
    EXPECT_EQ(grid->textMatrix(2, 2), "254");
    // Colour: black is no choice, a colour goes to the cell and the file.
    ui.answerColors({platform::RGB(0, 0, 0), platform::RGB(9, 8, 7)});
    Edit(3, 3);
    EXPECT_EQ(grid->cellBackColor(3, 3), platform::RGB(0, 0, 255));
    Edit(3, 3);
    EXPECT_EQ(grid->cellBackColor(3, 3), platform::RGB(9, 8, 7));
    EXPECT_EQ(Records()[3].red, 9);
    // Threshold: above 254 refused; a range from the mouse-down row to the selection end.
    grid->setCol(4);
    dlg->m_mouseDownRow = 1;
    dlg->m_rowSelEnd = 3;
    Answer("300");
    dlg->OnGridKeyDown(Qt::Key_Delete);
    EXPECT_EQ(ui.lastText(), "Invalid Threshold Value");
    EXPECT_EQ(grid->textMatrix(1, 4), "0");
    Answer("12");
    dlg->OnGridKeyDown(Qt::Key_Delete);
    EXPECT_EQ(Rows()[0][2], "12");
    EXPECT_EQ(Rows()[2][2], "12");
    EXPECT_EQ(Records()[3].threshold, 12);
    dlg->m_mouseDownRow = 3;  // mouse down on 3, selection ending on 1: row 1 only
    dlg->m_rowSelEnd = 1;
    Answer("5");
    dlg->OnGridKeyDown(Qt::Key_Delete);
    EXPECT_EQ(Rows()[0][2], "5");
    EXPECT_EQ(Rows()[2][2], "12");
    EXPECT_EQ(Records()[2].threshold, 5);  // the second area of class 1
}

// Two classes never share a value: New Class and a value typed into the grid are
// refused when another class holds it, naming that class, so that deleting one class
// can never take another's areas.
TEST_F(TrainingDialogTest, AValueAnotherClassHoldsIsRefusedByName) {
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST", 1, 1), StripeArea(1, "FOREST", 2, 2)});
    const auto newClass = [this](const char* name, const char* value, std::vector<std::string> refusals) {
        ui.messages.clear();
        dialogs.Then([=](QDialog& d) {
            Child<QLineEdit>(d, "1000")->setText(name);
            Child<QLineEdit>(d, "1001")->setText(value);
            Click(d, "1");
            EXPECT_EQ(d.result() == QDialog::Accepted, refusals.empty());
            if (d.result() != QDialog::Accepted) Click(d, "2");
        });
        dlg->OnNewClass();
        ASSERT_EQ(ui.texts(), std::vector<std::string>(refusals.size(), "Class Value is Invalid"));
        for (std::size_t i = 0; i < refusals.size(); ++i) EXPECT_EQ(ui.messages[i].detail, refusals[i]);
    };
    newClass("GRASS", "2", {"The value 2 is that of the class FOREST"});
    newClass("GRASS", "3", {});
    newClass("MEADOW", "3", {"The value 3 is that of the class GRASS"});  // a class not yet traced
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"WATER", "1", "0"}, {"FOREST", "2", "0"}, {"GRASS", "3", "0"}}));

    const struct {
        int row;
        const char* typed;
        const char* detail;  // "" when accepted
    } edits[] = {{1, "2", "The value 2 is that of the class FOREST"},
                 {2, "3", "The value 3 is that of the class GRASS"},
                 {2, "2", ""},  // its own value
                 {1, "9", ""}};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.typed);
        const std::string previous = grid->textMatrix(e.row, 2);
        ui.messages.clear();
        Answer(e.typed);
        Edit(e.row, 2);
        if (*e.detail) {
            ASSERT_EQ(ui.texts(), std::vector<std::string>{"Invalid Class Value"});
            EXPECT_EQ(ui.messages[0].caption, "INFO");
            EXPECT_EQ(ui.messages[0].detail, e.detail);
            EXPECT_EQ(grid->textMatrix(e.row, 2), previous);
        } else {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(grid->textMatrix(e.row, 2), e.typed);
        }
    }
    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(std::vector<int>({records[0].value, records[1].value, records[2].value}), std::vector<int>({9, 2, 2}));
    // Deleting FOREST leaves WATER's area.
    grid->setRow(2);
    ui.answerMessages({platform::IDYES});
    dlg->OnDelete();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(classifier::ClassName(Records()[0]), "WATER");
}

TEST_F(TrainingDialogTest, DeletingAnAreaOrAClass) {
    OpenThroughDialog({StripeArea(0, "WATER", 1, 0), StripeArea(1, "FOREST", 1, 1), StripeArea(0, "WATER", 2, 2)});
    grid->setRow(1);
    ui.answerMessages({platform::IDCANCEL});
    dlg->OnDelete();
    EXPECT_EQ(ui.lastText(), "Delete WATER Class Entry ?");
    EXPECT_EQ(Records().size(), 3u);
    // The header row names no class: told, nothing asked.
    grid->setRow(0);
    ui.messages.clear();
    dlg->OnDelete();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Select the class"});
    // No, where the last click in the training window lies in no area: told, nothing removed.
    grid->setRow(1);
    Scene().m_sampleFile.m_pointX = 200;
    Scene().m_sampleFile.m_pointY = 100;
    ui.messages.clear();
    ui.answerMessages({platform::IDNO});
    dlg->OnDelete();
    EXPECT_EQ(ui.texts(),
              (std::vector<std::string>{"Delete WATER Class Entry ?", "No sample lies under the point clicked"}));
    EXPECT_EQ(Records().size(), 3u);
    // No: the area under the last click in the training window (pixel 1 of row 2).
    grid->setRow(1);
    Scene().m_sampleFile.m_pointX = 1;
    Scene().m_sampleFile.m_pointY = 2;
    ui.answerMessages({platform::IDNO, platform::IDYES});
    dlg->OnDelete();
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[1].value, 2);
    EXPECT_EQ(grid->rows(), 3);
    // Yes: the whole class, which the training window's sample marks no longer show.
    View().OnEnableFullResolution();
    CFullResToolDlg* tool = View().ToolStrip();
    tool->ToggleSamples();
    const auto marked = [tool](QColor colour) {
        return std::count_if(tool->SampleMarks().begin(), tool->SampleMarks().end(),
                             [&](const CFullResToolDlg::SampleMark& m) { return m.color == colour; });
    };
    ASSERT_EQ(marked(QColor(255, 0, 0)), 4);
    grid->setRow(1);
    ui.answerMessages({platform::IDYES});
    dlg->OnDelete();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"FOREST", "2", "0"}}));
    EXPECT_EQ(marked(QColor(255, 0, 0)), 0);
    EXPECT_EQ(marked(QColor(0, 255, 0)), 4);
}

TEST_F(TrainingDialogTest, StatisticsStartsTheSeparabilityProgram) {
    sky::testing::TempDir bin;
    platform::overrideExecutableDir(bin.path().string());
    MakeCompanion(bin.path().string(), "razaradurova", dir.file("args"));
    dlg->OnStatistics();  // no sample file: told, nothing started
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Give Sample File"});
    EXPECT_FALSE(std::filesystem::exists(dir.file("args")));
    const std::string path = OpenSampleFile("my training samples.sam", {StripeArea(0, "WATER")});
    dlg->OnStatistics();
    EXPECT_EQ(RecordedArguments(dir.file("args")), std::vector<std::string>{path});
}

TEST_F(TrainingDialogTest, ThePreviewClassifiesTheBlock) {
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST"), StripeArea(2, "SOIL")});
    View().OnEnableFullResolution();  // the whole 300 x 200 scene is the block
    dialogs.Then([](QDialog& d) {
        EXPECT_EQ(Child<QAbstractButton>(d, "1")->text(), "Preview");
        ChooseEveryBand(d);
        Click(d, "1047");
        Click(d, "1");
    });
    dlg->Check(1029)->click();
    ASSERT_TRUE(dlg->m_previewOn);
    CPreviewDlg* preview = View().PreviewWindow();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(g_previewShowing);
    // Directly below the training window, as wide and 10 pixels lower.
    const QRect window = View().FullResWindow()->frameGeometry();
    EXPECT_EQ(preview->m_left, window.left());
    EXPECT_EQ(preview->m_top, window.bottom() + 1);
    EXPECT_EQ(preview->m_width, window.width());
    EXPECT_EQ(preview->m_height, window.height() - 10);
    const QImage& shown = preview->m_bitmap;
    ASSERT_EQ(shown.size(), QSize(300, 200));
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));    // stripe 0: WATER
    EXPECT_EQ(shown.pixel(100, 10), qRgb(0, 255, 0));   // stripe 1: FOREST
    EXPECT_EQ(shown.pixel(160, 10), qRgb(0, 0, 255));   // stripe 2: SOIL
    // Unchecked: the window goes.
    dlg->Check(1029)->click();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(dlg->m_previewOn);
}

// The preview opens below the training window where that leaves the training dialog
// and the main window's read-out uncovered and lies on the screen, else somewhere
// clear of them all.
TEST_F(TrainingDialogTest, ThePreviewCoversNeitherTheDialogNorTheReadOut) {
    struct Restore {
        ~Restore() { platform::overrideAvailableArea({}); }
    } restore;
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST")});
    for (const QRect screen : {QRect(0, 0, 1280, 1024), QRect(0, 0, 1024, 768)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()));
        platform::overrideAvailableArea(screen);
        View().OnEnableFullResolution();
        View().OnShowTaskWindows();
        dialogs.Then([](QDialog& d) {
            ChooseEveryBand(d);
            Click(d, "1047");
            Click(d, "1");
        });
        dlg->Check(1029)->click();
        ASSERT_TRUE(dlg->m_previewOn);
        CPreviewDlg* preview = View().PreviewWindow();
        const QRect shown = platform::frameRect(preview);
        EXPECT_TRUE(screen.contains(shown)) << shown.y() << " " << shown.height();
        EXPECT_FALSE(shown.intersects(platform::frameRect(dlg)));
        EXPECT_FALSE(shown.intersects(platform::frameRect(View().FullResWindow())));
        EXPECT_FALSE(shown.intersects(View().StatusBarRect()));
        dlg->Check(1029)->click();
        View().OnDisableFullResolution();
    }
}

class ClassificationRunTest : public TrainingDialogTest {
protected:
    // "Proceed For Classification" with every band, the rule's button and an output path.
    void Proceed(const char* rule, const std::string& output, const std::string& report = {}) {
        dialogs.Then([=](QDialog& d) {
            ChooseEveryBand(d);
            Click(d, rule);
            Child<QLineEdit>(d, "1059")->setText(QString::fromStdString(output));
            Child<QLineEdit>(d, "1127")->setText(QString::fromStdString(report));
            Click(d, "1");
        });
        dlg->OnProceedForClassification();
    }
};

TEST_F(ClassificationRunTest, WritesTheClassifiedImageAndTheReportThenShowsIt) {
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST"), StripeArea(2, "SOIL"), StripeArea(3, "SAND")});
    const std::string report = dir.file("scene.txt");
    // Both files are on disk while "Classification Completed" is up.
    bool reportWhenTold = false, imageWhenTold = false;
    ui.whileShown = [&](const platform::MessageRequest&) {
        reportWhenTold = std::filesystem::exists(report) && !sky::testing::readFile(report).empty();
        imageWhenTold = fixture::readImage(dir.file("classes.tif")).has_value();
    };
    Proceed("1047", dir.file("classes.tif"));
    ui.whileShown = nullptr;
    EXPECT_TRUE(reportWhenTold);
    EXPECT_TRUE(imageWhenTold);
    EXPECT_EQ(dialogs.titles.back(), "Bands Selection");
    EXPECT_EQ(ui.lastText(), "Classification Completed");
    EXPECT_EQ(reports, std::vector<std::string>{report});
    const std::string text = sky::testing::readFile(report);
    EXPECT_EQ(text.rfind("\nClassification Statistics for Minimum Distance criteria with Bands 1,2,3,4\n\n", 0), 0u);
    EXPECT_NE(text.find("Total Points =  60000"), std::string::npos);
    const auto classes = fixture::readImage(dir.file("classes.tif"));
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->at(0, 5, 10), 1);
    EXPECT_EQ(classes->at(0, 5, 80), 2);
    EXPECT_EQ(classes->at(0, 5, 299), 4);
    // The preview of a classified file is drawn in its colours (no control links one).
    Scene().m_boxX = 0;
    Scene().m_boxY = 0;
    Scene().PreviewClassified(dir.file("classes.tif"), View().PreviewWindow(), 100, 50);
    EXPECT_EQ(Scene().m_previewBitmap.size(), QSize(100, 50));
    EXPECT_EQ(Scene().m_previewBitmap.pixel(10, 0), qRgb(255, 0, 0));
    EXPECT_EQ(Scene().m_previewBitmap.pixel(80, 0), qRgb(0, 255, 0));
    EXPECT_EQ(View().PreviewWindow()->Shown().pixel(80, 0), qRgb(0, 255, 0));
    // The box's position picks the block as in the training window.
    ASSERT_EQ(g_displayStep, 1);
    ASSERT_EQ(classes->at(0, 5, 74), 1);
    ASSERT_EQ(classes->at(0, 5, 75), 2);
    Scene().m_boxX = 3;
    Scene().PreviewClassified(dir.file("classes.tif"), View().PreviewWindow(), 100, 50);
    EXPECT_EQ(Scene().m_previewBitmap.pixel(71, 0), qRgb(255, 0, 0));
    EXPECT_EQ(Scene().m_previewBitmap.pixel(72, 0), qRgb(0, 255, 0));
}

// Runs that fail leave no report: no training site in the file, an output folder that
// takes no file (told with the output's path and why).
TEST_F(ClassificationRunTest, AFailedRunLeavesNoReport) {
    struct Case {
        const char* name;
        std::vector<fixture::Area> areas;
        std::string output;
        std::string message;
    };
    const Case cases[] = {
        {"no training site", {}, dir.file("classes.tif"), "Classification Can not be Proceed without Training Sites"},
        {"no such output folder", {StripeArea(0, "WATER")}, dir.file("gone/classes.tif"), "File Can't be open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        OpenThroughDialog(c.areas, std::string(c.name) + ".sam");
        Proceed("1047", c.output);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(dir.file("scene.txt")));
        EXPECT_FALSE(std::filesystem::exists(c.output));
        EXPECT_TRUE(reports.empty());
    }
    EXPECT_EQ(ui.messages[0].detail.rfind(dir.file("gone/classes.tif") + "\n", 0), 0u) << ui.messages[0].detail;
}

// Maximum likelihood's preview names the class it cannot use when the preview is set
// up, not at every redraw, and draws the others.
TEST_F(ClassificationRunTest, ThePreviewNamesTheClassesMaximumLikelihoodLeavesOut) {
    // Areas whose bands vary apart from each other, so their covariance can be inverted.
    auto varied = [](int stripe, const std::string& name) {
        const int offsets[6][4] = {{0, 1, 2, 0}, {1, 0, 0, 2}, {2, 2, 1, 1}, {0, 2, 0, 1}, {1, 1, 2, 2}, {2, 0, 1, 0}};
        std::vector<std::vector<std::uint16_t>> values;
        for (const auto& o : offsets) {
            std::vector<std::uint16_t> v;
            for (int b = 0; b < 4; ++b) v.push_back(std::uint16_t(30 + stripe * 50 + b * 7 + o[b]));
            values.push_back(v);
        }
        fixture::Area a = fixture::AreaOf(std::uint16_t(stripe + 1), name, values);
        a.red = std::uint16_t(stripe == 0 ? 255 : 0);
        a.green = std::uint16_t(stripe == 1 ? 255 : 0);
        a.blue = 0;
        return a;
    };
    fixture::Area single = fixture::AreaOf(9, "SPECK", {{200, 200, 200, 200}});
    OpenThroughDialog({varied(0, "WATER"), varied(1, "FOREST"), single});
    View().OnEnableFullResolution();
    dialogs.Then([](QDialog& d) {
        ChooseEveryBand(d);
        Click(d, "1049");
        Click(d, "1");
    });
    dlg->Check(1029)->click();
    ASSERT_TRUE(dlg->m_previewOn);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Class SPECK (value 9) is left out: its covariance matrix is "
                                                   "singular (1 samples)"});
    EXPECT_EQ(View().PreviewWindow()->m_bitmap.pixel(10, 10), qRgb(255, 0, 0));
    dlg->RefreshPreview();
    EXPECT_EQ(ui.messages.size(), 1u);
}

// The scene and the sample file are never written over, and a second run, which
// keeps the report path of the first, replaces that report only when told to.
TEST_F(ClassificationRunTest, OutputsSpareTheInputsAndAskBeforeReplacing) {
    const std::string samples = dir.file("train.sam");
    OpenThroughDialog({StripeArea(0, "WATER"), StripeArea(1, "FOREST")});
    const std::string scene = Scene().GetFilePath();
    const std::string sceneBytes = sky::testing::readFile(scene), sampleBytes = sky::testing::readFile(samples);
    for (const std::string& input : {scene, samples}) {
        SCOPED_TRACE(input);
        ui.messages.clear();
        // Refused with the entries kept; the user then cancels.
        dialogs.Then([&](QDialog& d) {
            ChooseEveryBand(d);
            Child<QLineEdit>(d, "1059")->setText(QString::fromStdString(input));
            Click(d, "1");
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(Child<QLineEdit>(d, "1059")->text().toStdString(), input);
            Click(d, "2");
        });
        dlg->OnProceedForClassification();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].detail, "Output: " + input + "\nInput: " + input);
        EXPECT_EQ(sky::testing::readFile(scene), sceneBytes);
        EXPECT_EQ(sky::testing::readFile(samples), sampleBytes);
        EXPECT_TRUE(reports.empty());
    }
    Proceed("1047", dir.file("first.tif"), dir.file("run.txt"));
    ASSERT_EQ(reports.size(), 1u);
    const std::string first = sky::testing::readFile(dir.file("run.txt"));
    // The second run shows the first's report path; No keeps the dialog open and
    // writes nothing, Yes replaces the report.
    const struct {
        int answer;
        bool replaced;
    } answers[] = {{platform::IDNO, false}, {platform::IDYES, true}};
    for (const auto& a : answers) {
        ui.messages.clear();
        dialogs.Then([&](QDialog& d) {
            ChooseEveryBand(d);
            Click(d, "1048");
            EXPECT_EQ(Child<QLineEdit>(d, "1127")->text().toStdString(), dir.file("run.txt"));
            Child<QLineEdit>(d, "1059")->setText(QString::fromStdString(dir.file("second.tif")));
            ui.answerMessages({a.answer});
            Click(d, "1");
            if (d.result() != QDialog::Accepted) Click(d, "2");
        });
        dlg->OnProceedForClassification();
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0].text, dir.file("run.txt") + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(std::filesystem::exists(dir.file("second.tif")), a.replaced);
        EXPECT_EQ(sky::testing::readFile(dir.file("run.txt")) != first, a.replaced);
    }
}

TEST_F(ClassificationRunTest, AReportThatCannotBeCreatedStopsTheRun) {
    OpenThroughDialog({StripeArea(0, "WATER")});
    const std::string report = dir.file("no such folder/report.txt");
    Proceed("1049", dir.file("classes.tif"), report);
    EXPECT_EQ(ui.lastText(), "The report file " + report + " can not be created");
    EXPECT_FALSE(std::filesystem::exists(dir.file("classes.tif")));
    EXPECT_TRUE(reports.empty());
    // Cancelled set-up: nothing at all.
    ui.messages.clear();
    dlg->OnProceedForClassification();
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
