// The Band Arithmetic dialog on the offscreen platform: where keys and band lists
// insert, Clear, the input and output choices, Proceed's messages and runs, Exit.
#include "tools/chromix/ChromixDlg.h"
#include "tools/chromix/tests/ChromixFixture.h"

#include "classifier/gui/ProgressBarDlg.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using fixture::TiffRecipe;

// Each test gets its own fixture, so the temporary folder, the scripted answers and the dialog
// start fresh. Members are built in declaration order, so dlg is constructed after dir and ui and
// destroyed before them.
class ChromixDialogTest : public ::testing::Test {
protected:
    // Controls are found by their numeric object names. ASSERT_TRUE in this void helper returns
    // only from the helper, so a missing button fails the test while the calling test body carries
    // on.
    void Press(const char* id) {
        auto* b = dlg.findChild<QPushButton*>(id);
        ASSERT_TRUE(b) << id;
        b->click();
    }
    std::string Expression() const {
        return dlg.findChild<QPlainTextEdit*>("1000")->toPlainText().toStdString();
    }
    std::string EditText(const char* id) const { return dlg.findChild<QLineEdit*>(id)->text().toStdString(); }
    std::string LabelText(const char* id) const { return dlg.findChild<QLabel*>(id)->text().toStdString(); }
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand to make the dialog insert the band token as a click would.
    void ChooseBand(const char* list, int index) {
        auto* box = dlg.findChild<QComboBox*>(list);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // EXPECT rather than ASSERT: a failed write is reported, yet the path is still returned so the
    // test goes on.
    std::string Write(const std::string& name, const TiffRecipe& recipe) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
    // Picks an input through its browse button (1002 or 1030).
    void Browse(const char* button, const std::string& path) {
        // The queued path answers the next file dialog the button opens; an empty string answers
        // it as cancelled.
        ui.answerDialogs({path});
        Press(button);
    }
    // Band b counts from zero, so sample (b, r, c) is 1 + b + r + c: band 3 at row 0, column 0
    // holds 3. The 8 is the bit depth, and cols and rows set the extents the size labels show.
    static TiffRecipe Shape(std::uint16_t bands, std::uint32_t cols, std::uint32_t rows) {
        return fixture::BandRecipe(bands, 8, 1, cols, rows, [](int b, std::uint32_t r, std::uint32_t c) {
            return double(1 + b + r + c);
        });
    }

    sky::testing::TempDir dir;
    // Scripted answers for file dialogs and message boxes, and the record of each dialog opened
    // and message shown.
    sky::testing::ScriptedUi ui;
    CChromixDlg dlg;
};

TEST_F(ChromixDialogTest, KeysAndBandListsInsertOneAfterAnother) {
    Press("1005");
    Press("1016");
    Press("1007");
    // Keys 1005, 1016 and 1007 type 1, + and 2, each at the insertion point, which moves past what
    // was inserted.
    EXPECT_EQ(Expression(), "1+2");
    Browse("1002", Write("in.tif", Shape(4, 6, 5)));
    // Index 2 of the first input's band list 1006 inserts FB3 at the end, with no separator before
    // it.
    ChooseBand("1006", 2);
    EXPECT_EQ(Expression(), "1+2FB3");
    // A click into the box moves the insertion point; the next keys follow it.
    auto* edit = dlg.findChild<QPlainTextEdit*>("1000");
    QTextCursor cursor = edit->textCursor();
    // Position 1 falls between "1" and "+2FB3"; the keys for * and ( then land there in order,
    // giving 1*(+2FB3.
    cursor.setPosition(1);
    edit->setTextCursor(cursor);
    Press("1018");
    Press("1019");
    EXPECT_EQ(Expression(), "1*(+2FB3");
    // Every key of the pad inserts its own text.
    Press("1023");
    // Clear (1023) empties the box and puts the insertion point back at 0.
    EXPECT_EQ(Expression(), "");
    EXPECT_EQ(dlg.m_insertAt, 0);
    // The ids 1005 and 1007 to 1015 are the digits 1 to 9 and 0, then 1016, 1017, 1018, 1021,
    // 1019, 1020 and 1022 are + - * / ( ) and the point; 1021 comes before 1019 because it is the
    // slash.
    for (const char* id : {"1005", "1007", "1008", "1009", "1010", "1011", "1012", "1013", "1014", "1015", "1016",
                           "1017", "1018", "1021", "1019", "1020", "1022"})
        Press(id);
    EXPECT_EQ(Expression(), "1234567890+-*/().");
    // After a second Clear the next key inserts at the start again: 1012 is 7.
    Press("1023");
    Press("1012");
    EXPECT_EQ(Expression(), "7");
}

TEST_F(ChromixDialogTest, InputChoiceShowsTheImageOrForgetsIt) {
    const std::string first = Write("first.tif", Shape(3, 7, 5));
    Browse("1002", first);
    // Shape(3, 7, 5) means 7 columns and 5 rows, so the rows label 1026 reads 5, the columns label
    // 1028 reads 7 and the bands label 1029 reads 3.
    EXPECT_EQ(EditText("1001"), first);
    EXPECT_EQ(LabelText("1026"), "5");
    EXPECT_EQ(LabelText("1028"), "7");
    EXPECT_EQ(LabelText("1029"), "3");
    auto* bands = dlg.findChild<QComboBox*>("1006");
    ASSERT_EQ(bands->count(), 3);
    EXPECT_EQ(bands->itemText(2), "3");
    EXPECT_EQ(bands->currentIndex(), 0);
    // Choosing the file reads its sizes without leaving the evaluator's first input open.
    EXPECT_FALSE(dlg.m_evaluator.m_inputs[0].m_open);
    Browse("1030", Write("second.tif", Shape(2, 7, 5)));
    EXPECT_EQ(LabelText("1033"), "2");
    ChooseBand("1027", 1);
    // The second input's list 1027 inserts SB tokens; index 1 gives SB2 into the still empty box.
    EXPECT_EQ(Expression(), "SB2");

    TiffRecipe twelve;
    twelve.bits = 12;
    Browse("1030", Write("twelve.tif", twelve));
    // A 12-bit input is refused with exactly this message, compared word for word, and the second
    // path entry 1025 is emptied.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"12 Data type does not supported in this module"});
    EXPECT_EQ(EditText("1025"), "");
    // Cancel keeps the path chosen before; what was typed meanwhile stays.
    dlg.findChild<QPlainTextEdit*>("1000")->setPlainText("FB1*2FB2");
    // An empty answer cancels the dialog: the path, the labels and the expression typed since all
    // stay.
    Browse("1002", "");
    EXPECT_EQ(EditText("1001"), first);
    EXPECT_EQ(LabelText("1029"), "3");
    EXPECT_EQ(Expression(), "FB1*2FB2");
}

// The path of a refused file is emptied; the sizes and bands beside it go with it,
// whether they were its own or those of the file chosen before.
TEST_F(ChromixDialogTest, ARefusedInputLeavesNoSizesOrBands) {
    // 255 bands is the largest count accepted here; one more, 256, is refused with the message
    // below.
    Browse("1002", Write("most.tif", Shape(255, 40, 30)));
    EXPECT_EQ(LabelText("1029"), "255");
    Browse("1002", Write("too_many.tif", Shape(256, 40, 30)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"256 Bands are not supported in this module"});
    // The refusal empties the first path, all three size labels and the band list, even though the
    // 255-band file had filled them.
    EXPECT_EQ(EditText("1001"), "");
    for (const char* label : {"1026", "1028", "1029"}) EXPECT_EQ(LabelText(label), "") << label;
    EXPECT_EQ(dlg.findChild<QComboBox*>("1006")->count(), 0);
    // The other input is left as it is.
    Browse("1030", Write("second.tif", Shape(2, 40, 30)));
    TiffRecipe twelve = Shape(1, 40, 30);
    twelve.bits = 12;
    // A refused first input leaves the second input's bands label and its two-item list as they
    // were.
    Browse("1002", Write("twelve.tif", twelve));
    EXPECT_EQ(LabelText("1029"), "");
    EXPECT_EQ(LabelText("1033"), "2");
    EXPECT_EQ(dlg.findChild<QComboBox*>("1027")->count(), 2);
}

TEST_F(ChromixDialogTest, OutputNameGetsTif) {
    // Cases run in order on one dialog: the last, cancelled case expects the name the case before
    // it left. The endings .tif, .TIF and .tiff shown here are kept, .img gets .tif added, and a
    // folder named a.tif does not count as an ending.
    const std::pair<std::string, std::string> cases[] = {
        {"out", "out.tif"},           {"out.TIF", "out.TIF"},         {"out.tiff", "out.tiff"},
        {"out.img", "out.img.tif"},   {"a.tif/out", "a.tif/out.tif"},
        {"", "a.tif/out.tif"},  // cancelled: the name chosen before stays
    };
    for (const auto& [chosen, expected] : cases) {
        const std::string answer = chosen.empty() ? "" : dir.file(chosen);
        ui.answerDialogs({answer});
        Press("1004");
        EXPECT_EQ(EditText("1003"), dir.file(expected)) << chosen;
        // Every press must open a Save dialog with this filter string, checked verbatim.
        EXPECT_EQ(ui.dialogs.back().kind, platform::FileDialogKind::Save);
        EXPECT_EQ(ui.dialogs.back().filter, "Data Files (*.tif;*.TIF)|*.tif; *.TIF|");
    }
}

TEST_F(ChromixDialogTest, ProceedSaysWhatIsMissingOrWrong) {
    const std::string first = Write("first.tif", Shape(2, 100, 200));
    const std::string taller = Write("taller.tif", Shape(2, 100, 201));
    const std::string gone = Write("gone.tif", Shape(1, 3, 3));
    const std::string out = dir.file("out.tif");
    // Each case sets both inputs, the output and the expression directly, then presses Proceed (4)
    // and expects exactly one message. The "no input" case has an expression yet gets the names
    // message, so names are checked first. The extents case differs by one row, 200 against 201,
    // and the ".old" name was never written.
    struct Case {
        const char* name;
        std::string first, second, output, expression;
        const char* message;
    } cases[] = {
        {"no input", "", "", out, "FB1", "Input / Output file name has not given"},
        {"no output", first, "", "", "FB1", "Input / Output file name has not given"},
        {"no expression", first, "", out, "", "Expression has not given"},
        {"other extents", first, taller, out, "FB1+SB1", "Files are having different extents"},
        {"second input only in the text", first, "", out, "FB1+SB1", "Error in expresion"},
        {"an input that is gone", dir.file("nothing.tif"), "", out, "FB1", "File Can't be open"},
        {"a gone second input", first, gone + ".old", out, "FB1", "File Can't be open"},
    };
    for (const auto& c : cases) {
        // Cleared per case so each case sees only its own message.
        ui.messages.clear();
        dlg.findChild<QLineEdit*>("1001")->setText(QString::fromStdString(c.first));
        dlg.findChild<QLineEdit*>("1025")->setText(QString::fromStdString(c.second));
        dlg.findChild<QLineEdit*>("1003")->setText(QString::fromStdString(c.output));
        dlg.findChild<QPlainTextEdit*>("1000")->setPlainText(QString::fromStdString(c.expression));
        Press("4");
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
        // After every refusal the first input is closed again, no output exists and the progress
        // bar is hidden.
        EXPECT_FALSE(dlg.m_evaluator.m_inputs[0].m_open) << c.name;
        EXPECT_FALSE(dlg.m_progress->isVisible());
    }
}

TEST_F(ChromixDialogTest, ProceedWritesTheChosenTypeAndStaysOpen) {
    // Shown so that isVisible and the screen position of the expression box are meaningful.
    dlg.show();
    const std::string first = Write("first.tif", Shape(3, 6, 4));
    const std::string second = Write("second.tif", Shape(2, 6, 4));
    Browse("1002", first);
    Browse("1030", second);
    // Output type 0 in list 1036 writes 8-bit samples, type 1 writes 32-bit floats.
    for (int type : {0, 1}) {
        const std::string out = dir.file(type == 0 ? "byte.tif" : "float.tif");
        dlg.findChild<QLineEdit*>("1003")->setText(QString::fromStdString(out));
        dlg.findChild<QPlainTextEdit*>("1000")->setPlainText("(FB3-SB1)/(FB3+SB1)");
        dlg.findChild<QComboBox*>("1036")->setCurrentIndex(type);
        Press("4");
        const auto image = fixture::readImage(out);
        // The ratio is (3+r+c - (1+r+c)) / (3+r+c + 1+r+c) = 2 / (4+2r+2c), largest at (0, 0)
        // where it is 0.5; the float output keeps 0.5 and the 8-bit output puts this top of the
        // range at 255.
        ASSERT_TRUE(image) << type;
        EXPECT_EQ(image->bits, type == 0 ? 8 : 32);
        EXPECT_EQ(image->cols, 6u);
        // Band 3 of the first is 3 + r + c, band 1 of the second 1 + r + c.
        EXPECT_FLOAT_EQ(float(image->at(0, 0, 0)), type == 0 ? 255.0f : 0.5f);
    }
    // Neither run raised a message, and Proceed leaves the dialog open for another run.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dlg.isVisible());
    const QPoint corner = dlg.findChild<QPlainTextEdit*>("1000")->mapToGlobal(QPoint(0, 0));
    // The progress rectangle's corner is the expression box's screen corner, clamped at 0 on each
    // axis; the progress window is moved there and is hidden again after the run.
    EXPECT_EQ(dlg.m_evaluator.m_progressRect.left, std::max(0, corner.x()));
    EXPECT_EQ(dlg.m_evaluator.m_progressRect.top, std::max(0, corner.y()));
    EXPECT_EQ(dlg.m_progress->pos(), QPoint(dlg.m_evaluator.m_progressRect.left, dlg.m_evaluator.m_progressRect.top));
    EXPECT_FALSE(dlg.m_progress->isVisible());
}

// A typed input is read at Proceed as a chosen one: its size and bands are shown, and
// an expression naming a band it lacks says so beneath the message.
TEST_F(ChromixDialogTest, ATypedInputIsReadAtProceed) {
    Browse("1002", Write("three.tif", Shape(3, 7, 5)));
    const std::string six = Write("six.tif", Shape(6, 4, 2));
    // Typed over the chosen three.tif without browsing; Proceed reads it as if it had been picked.
    dlg.findChild<QLineEdit*>("1001")->setText(QString::fromStdString(six));
    dlg.findChild<QLineEdit*>("1003")->setText(QString::fromStdString(dir.file("out.tif")));
    dlg.findChild<QPlainTextEdit*>("1000")->setPlainText("FB9");
    Press("4");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error in expresion"});
    // The detail names the missing band and the typed file's count: six.tif has 6 bands, so FB9
    // fails and nothing is written.
    EXPECT_EQ(ui.messages[0].detail, "FB9: " + six + " has 6 bands");
    // Shape(6, 4, 2) gives 2 rows, 4 columns and 6 bands, replacing the labels of three.tif.
    EXPECT_EQ(LabelText("1026"), "2");
    EXPECT_EQ(LabelText("1028"), "4");
    EXPECT_EQ(LabelText("1029"), "6");
    EXPECT_EQ(dlg.findChild<QComboBox*>("1006")->count(), 6);
    EXPECT_EQ(EditText("1001"), six);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif")));
    dlg.findChild<QPlainTextEdit*>("1000")->setPlainText("FB6");
    Press("4");
    // Messages were not cleared, so a count still at 1 means the valid FB6 run raised none.
    EXPECT_EQ(ui.messages.size(), 1u) << ui.lastText();
    EXPECT_TRUE(fixture::readImage(dir.file("out.tif")));
}

// An output that is one of the inputs, under any spelling or link, is refused before
// anything is written; the inputs stay byte for byte and the entries stay.
TEST_F(ChromixDialogTest, AnOutputThatIsAnInputIsRefused) {
    const std::string first = Write("first.tif", Shape(3, 6, 4));
    const std::string second = Write("second.tif", Shape(2, 6, 4));
    // The link's path differs from first, yet it names the same file.
    std::filesystem::create_symlink(first, dir.file("link.tif"));
    const std::string firstBytes = sky::testing::readFile(first), secondBytes = sky::testing::readFile(second);
    Browse("1002", first);
    Browse("1030", second);
    dlg.findChild<QPlainTextEdit*>("1000")->setPlainText("FB1+SB1");
    // Each case gives an output naming one of the inputs directly, through a "/./" spelling or
    // through the link; named is the input path the detail must contain.
    const struct {
        const char* name;
        std::string output, named;
    } cases[] = {{"the first input", first, first},
                 {"another spelling", dir.path().string() + "/./first.tif", first},
                 {"a link to it", dir.file("link.tif"), first},
                 {"the second input", second, second}};
    for (const auto& c : cases) {
        ui.messages.clear();
        dlg.findChild<QLineEdit*>("1003")->setText(QString::fromStdString(c.output));
        Press("4");
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        // find rather than equality: the detail only has to contain "Input: " followed by the
        // input's path.
        EXPECT_NE(ui.messages[0].detail.find("Input: " + c.named), std::string::npos) << c.name;
        // The refused output stays in its entry, and both inputs keep their bytes.
        EXPECT_EQ(EditText("1003"), c.output) << c.name;
        EXPECT_EQ(sky::testing::readFile(first), firstBytes) << c.name;
        EXPECT_EQ(sky::testing::readFile(second), secondBytes) << c.name;
        EXPECT_FALSE(dlg.m_evaluator.m_inputs[0].m_open) << c.name;
    }
    // Picked with the browse button, the input is refused there.
    ui.messages.clear();
    // Browsing to the first input as output is refused there, and the entry keeps second, left by
    // the loop's last case.
    Browse("1004", first);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(EditText("1003"), second);
}

// An existing output is replaced only after the question the browse button asks:
// asked there once for a picked file, at Proceed for a typed one or for the file a
// run before wrote.
TEST_F(ChromixDialogTest, AnExistingOutputIsReplacedOnlyAfterAYes) {
    // The question follows the full path of the existing file.
    const std::string question = " already exists.\nDo you want to replace it?";
    Browse("1002", Write("first.tif", Shape(3, 6, 4)));
    sky::testing::writeFile(dir.file("old.tif"), "old");
    dlg.findChild<QLineEdit*>("1003")->setText(QString::fromStdString(dir.file("old.tif")));
    dlg.findChild<QPlainTextEdit*>("1000")->setPlainText("FB1");
    // IDNO answers the replace question, so Proceed writes nothing and old.tif still holds "old".
    ui.answerMessages({platform::IDNO});
    Press("4");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{dir.file("old.tif") + question});
    EXPECT_EQ(sky::testing::readFile(dir.file("old.tif")), "old");
    // Picked and agreed to with the browse button: not asked again at Proceed.
    ui.messages.clear();
    // The name old gets .tif added, reaching the existing old.tif, so the browse button asks the
    // question itself, answered IDYES.
    ui.answerDialogs({dir.file("old")});
    ui.answerMessages({platform::IDYES});
    Press("1004");
    EXPECT_TRUE(ui.dialogs.back().callerConfirmsOverwrite);
    // The only question is the one from the browse button; after that yes, Proceed asks none and
    // replaces old.tif with an image.
    Press("4");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{dir.file("old.tif") + question});
    EXPECT_TRUE(fixture::readImage(dir.file("old.tif")));
    // The next run would replace this run's output: asked again.
    ui.answerMessages({platform::IDNO});
    // old.tif now holds this dialog's own output, yet the next Proceed asks again; answered no, it
    // adds a second question.
    Press("4");
    EXPECT_EQ(ui.texts().size(), 2u);
}

TEST_F(ChromixDialogTest, ExitEndsWithCodeOneAndTheMenuOffersTheAboutBox) {
    // exits.codes collects the code that Exit (1024) ends with, here 1.
    sky::testing::ExitRecorder exits;
    Press("1024");
    EXPECT_EQ(exits.codes, std::vector<int>{1});
    EXPECT_EQ(dlg.windowTitle(), "Band Arithmetic");
    // The output type list starts on 8 bit unsigned, so a run without a choice writes 8-bit
    // output.
    EXPECT_EQ(dlg.findChild<QComboBox*>("1036")->currentText(), "8 bit unsigned");
    const auto actions = dlg.actions();
    // The dialog carries a single action, the About entry.
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "&About Chromix...");
    EXPECT_EQ(dlg.m_progress->windowTitle(), "Progress Bar");
    EXPECT_FALSE(dlg.m_progress->isVisible());
}

}  // namespace
