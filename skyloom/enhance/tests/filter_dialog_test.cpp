// The FILTERS dialog over a document's display rows, its Custom Filter dialog and the
// file roads it starts.
#include "skyloom/enhance/FilterDialog.h"
#include "skyloom/enhance/UserFilter.h"

#include "platform/core/Document.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ImageInfo.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Records each hint a document update sends to its views, in order, so tests can check which hints
// Preview and Reload send and how many.
class HintRecorder : public platform::CView {
public:
    void OnUpdate(platform::CView*, long hint) override { hints.push_back(hint); }
    std::vector<long> hints;
};

// Members are built in declaration order, so ui and dir exist before the document and the dialog
// and outlive them. The constructor body then attaches the recorder to the document, points the
// dialog at the document and creates the dialog's window.
struct FilterDialogTest : ::testing::Test {
    FilterDialogTest() {
        doc->AddView(&views);
        dlg.m_pDoc = doc.get();
        dlg.Create();
    }
    // Detaching in the destructor body runs before any member is destroyed, so the document no
    // longer lists the recorder when the recorder goes away.
    ~FilterDialogTest() override { doc->RemoveView(&views); }

    // A display of w x h pixels, grey x * 10 + y in every byte.
    void Display(int w, int h) {
        doc->m_displayWidth = w;
        doc->m_displayHeight = h;
        doc->m_state.bImageLoaded = 1;
        // Each row holds three bytes per pixel, all set alike. i / 3 is the column, so pixel (2,
        // 2) reads 22 and (3, 3) reads 33.
        ASSERT_TRUE(doc->m_ppRgbRows.Allocate(h, 3 * std::size_t(w)));
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < 3 * w; ++i) doc->m_ppRgbRows[y][i] = std::uint8_t((i / 3) * 10 + y);
    }
    // Reads the first of the pixel's three bytes; Display sets all three alike.
    int Grey(int x, int y) const { return doc->m_ppRgbRows[y][3 * x]; }
    // Dialog controls are looked up by object name, which is the control's number written as text.
    QLineEdit* Edit(int id) { return dlg.findChild<QLineEdit*>(QString::number(id)); }
    QPushButton* Button(int id) { return dlg.findChild<QPushButton*>(QString::number(id)); }
    void Type(int id, const QString& text) { Edit(id)->setText(text); }

    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    HintRecorder views;
    CFilterDialog dlg;
};

// The combo named 1066 lists the filters. The edits 2002, 1007 and 2000 hold Dimension, Threshold
// and Division and open at 3, 20 and 9.
TEST_F(FilterDialogTest, OpensWithTheTwelveNamesAndTheDefaults) {
    QComboBox* combo = dlg.findChild<QComboBox*>("1066");
    ASSERT_NE(combo, nullptr);
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    EXPECT_EQ(names, (QStringList{"Mean", "Median", "EdgeSharpen", "Emboss", "Guassian", "Maximum", "Minimum",
                                  "SimpleEdge", "EdgeDetect", "SobelEdge", "Perwitt", "UserDefined"}));
    EXPECT_EQ(combo->currentText(), "Mean");
    EXPECT_EQ(Edit(2002)->text(), "3");
    EXPECT_EQ(Edit(1007)->text(), "20");
    EXPECT_EQ(Edit(2000)->text(), "9");
    // Each of these numbered buttons must exist on the created dialog; 1052 is Preview, 1053 Apply
    // and 2 Reload in the tests below.
    for (int id : {2013, 1052, 1053, 2, 1}) EXPECT_NE(Button(id), nullptr) << id;
    dlg.show();
    // The grab is saved only to look at; nothing checks it.
    dlg.grab().save("/tmp/skyloom_filters.png");
}

TEST_F(FilterDialogTest, DimensionSevenIsReplacedByThreeAndPreviewSendsItsHint) {
    Display(6, 5);
    QComboBox* combo = dlg.findChild<QComboBox*>("1066");
    // The tests pick a filter by setting the combo's edit text, not its index.
    combo->setEditText("Median");
    Type(2002, "7");
    // Dimension 7 is inside the edit's range but is replaced by 3 with one "Incorrect Dimensions"
    // message. The filter still runs with a window of 3 and sends one HINT_FILTERED.
    Button(1052)->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Incorrect Dimensions"});
    EXPECT_EQ(dlg.m_nDimension, 3);
    EXPECT_EQ(Edit(2002)->text(), "3");
    EXPECT_EQ(dlg.m_engine.m_nWindow, 3);
    EXPECT_EQ(views.hints, std::vector<long>{HINT_FILTERED});
    Type(2002, "8");  // beyond what the edit takes: the range message, nothing filtered
    Button(1052)->click();
    EXPECT_EQ(ui.lastText(), "Please enter an integer between 3 and 7.");
    // The count stays at 1 because the range check fails before any filtering.
    EXPECT_EQ(views.hints.size(), 1u);
}

TEST_F(FilterDialogTest, PreviewFiltersTheDisplayRowsAndWaveletsLeaveThem) {
    Display(6, 5);
    QComboBox* combo = dlg.findChild<QComboBox*>("1066");
    // A name not in the list leaves the display rows as Display wrote them, so (2, 2) stays 2 * 10
    // + 2 = 22.
    combo->setEditText("wavelets");
    Button(1052)->click();
    EXPECT_EQ(Grey(2, 2), 22);
    combo->setEditText("Emboss");
    // With grey x * 10 + y, the Emboss terms at (2, 2) are P(3, 3) = 33 and P(1, 1) = 11, so the
    // result is 128 + 33 - 11 = 150.
    Button(1052)->click();
    // 128 + P(x+1, y+1) - P(x-1, y-1) = 128 + 20 + 2
    EXPECT_EQ(Grey(2, 2), 150);
    // Preview records the name of the filter it ran.
    EXPECT_EQ(dlg.m_strFilter, "Emboss");
}

TEST_F(FilterDialogTest, ANewSelectionResetsTheValues) {
    Type(2002, "5");
    Type(1007, "100");
    Type(2000, "4");
    // UpdateData(true) copies the three edits into m_nDimension, m_nThreshold and m_nDivision, so
    // the reset below shows both in those fields and in the edits.
    ASSERT_TRUE(dlg.UpdateData(true));
    QComboBox* combo = dlg.findChild<QComboBox*>("1066");
    combo->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, which is the signal the dialog answers, so
    // the test emits it as a user's pick of "EdgeSharpen" would.
    emit combo->activated(2);
    EXPECT_EQ(dlg.m_nDimension, 3);
    EXPECT_EQ(dlg.m_nThreshold, 20);
    EXPECT_EQ(dlg.m_nDivision, 9);
    EXPECT_EQ(Edit(2002)->text(), "3");
    EXPECT_EQ(Edit(1007)->text(), "20");
    EXPECT_EQ(Edit(2000)->text(), "9");
    EXPECT_EQ(combo->currentText(), "EdgeSharpen");
}

TEST_F(FilterDialogTest, AFiveByFiveUserKernelAtDimensionThreeUsesItsTopLeftBlock) {
    Display(6, 6);
    // OnUserDefined runs Custom Filter modally. The script is therefore queued on a zero timer,
    // runs inside that dialog's event loop and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* user = dynamic_cast<CUserFilter*>(QApplication::activeModalWidget());
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->windowTitle(), "Custom Filter");
        EXPECT_TRUE(user->findChild<QLineEdit*>("2048")->isReadOnly());
        EXPECT_EQ(user->findChild<QLineEdit*>("2006")->text(), "1");
        // Edit 2048, the cell at row 4, column 4, is read-only until radio 1103 is clicked. So
        // this radio chooses the 5 x 5 size.
        user->findChild<QRadioButton*>("1103")->click();
        EXPECT_FALSE(user->findChild<QLineEdit*>("2048")->isReadOnly());
        user->grab().save("/tmp/skyloom_custom_filter.png");
        user->findChild<QLineEdit*>("2006")->setText("0");
        user->findChild<QLineEdit*>("2000")->setText("1");   // row 0, column 0
        user->findChild<QLineEdit*>("2048")->setText("10");  // row 4, column 4
        // Button 1 accepts the dialog and returns control to OnUserDefined.
        user->findChild<QPushButton*>("1")->click();
    });
    dlg.OnUserDefined();
    // Accepting switches the filter to "userdef", takes size 5 from the radio and copies the cells
    // into the engine's kernel.
    EXPECT_EQ(dlg.m_strFilter, "userdef");
    EXPECT_EQ(dlg.m_nUserSize, 5);
    EXPECT_EQ(dlg.m_engine.m_userKernel[4][4], 10);
    // The coefficient text starts with a line break and pads each value with spaces, so "  10 "
    // finds the corner cell in text box 2001.
    EXPECT_EQ(dlg.m_strCoefficients.substr(0, 2), "\r\n");
    EXPECT_NE(dlg.findChild<QTextEdit*>("2001")->toPlainText().indexOf("  10 "), -1);
    // Preview takes the size from Dimension (3): the cell at row 4, column 4 does not count.
    QComboBox* combo = dlg.findChild<QComboBox*>("1066");
    // Dimension 3 with Division 1 keeps only the top-left 3 x 3 block. Its only non-zero cell is
    // the 1 at row 0, column 0, so each output is the pixel one up and one left: (3, 3) gets P(2,
    // 2) = 22.
    combo->setEditText("userdef");
    Type(2002, "3");
    Type(2000, "1");
    Button(1052)->click();
    EXPECT_EQ(Grey(3, 3), 22) << "the pixel up and to the left";
    // At (0, 0) the up-left neighbour (-1, -1) is off the image; it is mirrored to (1, 1), which
    // holds 11.
    EXPECT_EQ(Grey(0, 0), 11) << "mirrored: (1, 1)";
}

// A one-band 8-bit ".mrz" document of w x h pixels.
std::string MrzDocument(CSkyloomDoc& doc, const std::string& path, int w, int h,
                        const std::function<int(int x, int y)>& value) {
    // Only image 0's rows, columns and bands are set before the header is formatted. Samples
    // follow the header one byte each, row by row, so pixel (x, y) sits at the header length plus
    // y * w + x.
    CImageInfo& info = doc.m_image[0];
    info.m_rows = h;
    info.m_cols = w;
    info.m_bands = 1;
    MrzHeaderBytes header;
    FormatMrzHeader(info, header);
    std::string bytes(header.data(), header.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bytes += char(std::uint8_t(value(x, y)));
    sky::testing::writeFile(path, bytes);
    doc.m_strImagePath = path;
    doc.m_strImageTitle = "scene.mrz";
    doc.m_strExtension = "mrz";
    // The path, title and extension make Apply treat the document as this ".mrz" file. The bytes
    // are returned so a caller can compare against them.
    return bytes;
}

TEST_F(FilterDialogTest, TheMeanTakesTheDimensionChosenInPreviewAndApply) {
    // Every value is below 97, so each sample fits in one byte.
    const auto value = [](int x, int y) { return (x * x * 7 + y * y * 11 + x * y) % 97; };
    MrzDocument(*doc, dir.file("scene.mrz"), 9, 9, value);
    // Reference mean: sums the n x n window centred on (x, y) from the file's values, not the
    // display's, and truncates by integer division.
    auto mean = [&](int n, int x, int y) {
        int s = 0;
        for (int r = y - n / 2; r <= y + n / 2; ++r)
            for (int c = x - n / 2; c <= x + n / 2; ++c) s += value(c, r);
        return s / (n * n);
    };
    QComboBox* combo = dlg.findChild<QComboBox*>("1066");
    for (int n : {3, 5}) {
        // Preview filters the display rows in place, so each pass starts from a fresh display.
        Display(7, 7);
        combo->setEditText("Mean");
        Type(2002, QString::number(n));
        Button(1052)->click();
        EXPECT_EQ(dlg.m_engine.m_nWindow, n);
        const std::string out = dir.file("mean" + std::to_string(n));
        // The scripted save dialog answers with a name without extension; Apply writes the file
        // with ".mrz" added.
        ui.answerDialogs({out});
        Button(1053)->click();
        const std::string bytes = sky::testing::readFile(out + ".mrz");
        // The output is one header plus 9 * 9 one-byte samples, the same shape as the source.
        ASSERT_EQ(bytes.size(), std::size_t(MRZ_HEADER_LENGTH + 81)) << n;
        // Only x and y from 2 to 6 are checked. There even the 5 x 5 window (x - 2 to x + 2) stays
        // inside 0..8, so no border handling enters the comparison.
        for (int y = 2; y < 7; ++y)
            for (int x = 2; x < 7; ++x)
                EXPECT_EQ(std::uint8_t(bytes[MRZ_HEADER_LENGTH + y * 9 + x]), mean(n, x, y)) << n << " at " << x << y;
        // Apply leaves the Dimension edit as it was typed.
        EXPECT_EQ(Edit(2002)->text(), QString::number(n));
    }
    EXPECT_TRUE(ui.texts().empty());
    // The preview's points follow the dimension too: three and five points differ here.
    Display(7, 7);
    Type(2002, "3");
    Button(1052)->click();
    // The display is rebuilt before each Preview, so both windows start from the same rows.
    const int three = Grey(3, 3);
    Display(7, 7);
    Type(2002, "5");
    Button(1052)->click();
    EXPECT_NE(Grey(3, 3), three);
}

// Apply takes the Dimension the dialog shows: typed after a 3 x 3 Preview, 4 is refused
// with Preview's message and nothing is written; 5 writes the 5 x 5 mean.
TEST_F(FilterDialogTest, ApplyTakesTheDimensionTypedSinceThePreview) {
    // Samples are (x * 13 + y * 7) % 50.
    MrzDocument(*doc, dir.file("scene.mrz"), 9, 9, [](int x, int y) { return (x * 13 + y * 7) % 50; });
    Display(7, 7);
    dlg.findChild<QComboBox*>("1066")->setEditText("Mean");
    Type(2002, "3");
    Button(1052)->click();
    ASSERT_EQ(dlg.m_engine.m_nWindow, 3);
    // Preview accepted 3, and then 4 is typed. Apply reads the edit again rather than the window
    // Preview left, so the even size is refused with Preview's message before any save dialog.
    Type(2002, "4");
    Button(1053)->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Incorrect Dimensions"});
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(Edit(2002)->text(), "4");
    // Clearing the messages lets the next Apply be checked alone.
    ui.messages.clear();

    Type(2002, "5");
    ui.answerDialogs({dir.file("five")});
    Button(1053)->click();
    EXPECT_TRUE(ui.texts().empty()) << ui.lastText();
    const std::string bytes = sky::testing::readFile(dir.file("five.mrz"));
    ASSERT_EQ(bytes.size(), std::size_t(MRZ_HEADER_LENGTH + 81));
    int sum = 0;
    // The 5 x 5 window around (4, 4) spans rows and columns 2..6. The expected byte is its sum
    // divided by 25 and truncated, read at 4 * 9 + 4 past the header.
    for (int r = 2; r <= 6; ++r)
        for (int c = 2; c <= 6; ++c) sum += (c * 13 + r * 7) % 50;
    EXPECT_EQ(std::uint8_t(bytes[MRZ_HEADER_LENGTH + 4 * 9 + 4]), sum / 25);
}

// A 16-bit ".mrz" is refused on Apply with the file and the reason beneath the message.
TEST_F(FilterDialogTest, ApplyToSixteenBitMrzNamesTheFileAndWhy) {
    MrzDocument(*doc, dir.file("scene.mrz"), 9, 9, [](int x, int y) { return x + y; });
    // Only the declared data type changes; the file still holds one byte per sample.
    doc->m_image[0].m_dataType = MRZ_TYPE_UINT16;
    // Preview comes first so Apply has a filter; the type check then refuses before a name is
    // asked for.
    Button(1052)->click();
    Button(1053)->click();
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Cannot Support data type"});
    // The detail under the message carries the file path and the reason.
    EXPECT_EQ(ui.messages.back().detail,
              dir.file("scene.mrz") + ": its samples are 16-bit unsigned integers; the filters take 8-bit samples");
    EXPECT_TRUE(ui.dialogs.empty());
}

// Opening the filter list takes Dimension as it stands, without Preview's check; a
// user kernel of a size it cannot have is then refused on Apply with the message
// alone: no save dialog, no file.
TEST_F(FilterDialogTest, AUserKernelOfAnotherDimensionIsRefusedOnApply) {
    // Each pass opens Custom Filter, chooses the 5 x 5 size with radio 1103 and accepts it.
    MrzDocument(*doc, dir.file("scene.mrz"), 9, 9, [](int x, int y) { return x + y; });
    for (const char* dimension : {"7", "4"}) {
        QTimer::singleShot(0, [] {
            auto* user = dynamic_cast<CUserFilter*>(QApplication::activeModalWidget());
            ASSERT_NE(user, nullptr);
            user->findChild<QRadioButton*>("1103")->click();
            user->findChild<QPushButton*>("1")->click();
        });
        dlg.OnUserDefined();
        Type(2002, dimension);
        // OnDropDownFilter reads Dimension without Preview's check, so 7 and 4 are stored as
        // typed.
        dlg.OnDropDownFilter();
        ASSERT_EQ(dlg.m_nDimension, std::atoi(dimension));
        ASSERT_EQ(dlg.m_strFilter, "userdef");
        ui.answerDialogs({dir.file("user")});
        // A 5 x 5 kernel with Dimension 7 or 4 is refused with "Incorrect Dimensions" alone: no
        // save dialog and no file.
        Button(1053)->click();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Incorrect Dimensions"}) << dimension;
        EXPECT_TRUE(ui.dialogs.empty()) << dimension;
        EXPECT_FALSE(std::filesystem::exists(dir.file("user.mrz"))) << dimension;
        ui.messages.clear();
    }
}

// A source the road would refuse is refused before the save dialog; a tiled GeoTIFF is
// filtered like any other.
TEST_F(FilterDialogTest, ApplyRefusesASourceBeforeAskingForAName) {
    QComboBox* combo = dlg.findChild<QComboBox*>("1066");
    combo->setEditText("Median");
    // Median is previewed before the document has a file, so the Apply below has a filter and can
    // fail only on the source.
    Button(1052)->click();
    const std::string bytes = MrzDocument(*doc, dir.file("scene.mrz"), 9, 9, [](int x, int y) { return x * y; });
    // At 90 rows the header expects 90 x 9 x 1 = 810 sample bytes, but 81 were written. Apply
    // refuses before the save dialog.
    doc->m_image[0].m_rows = 90;  // the file holds 9
    Button(1053)->click();
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, dir.file("scene.mrz") +
                                             ": the header claims 90 rows of 9 columns and 1 band of 1-byte samples "
                                             "(5810 bytes with the header); the file holds 5081 bytes");
    EXPECT_TRUE(ui.dialogs.empty());
    // Each case writes a 40 x 30, three-band TIFF. Separate planes are refused with the message
    // alone; a tiled file is filtered and written.
    struct Case {
        const char* name;
        bool tiled;
        std::uint16_t planar;
        const char* refusal;  // null: written
    } cases[] = {{"planes.tif", false, PLANARCONFIG_SEPARATE, "Not Implemented for this version"},
                 {"tiles.tif", true, PLANARCONFIG_CONTIG, nullptr}};
    for (const Case& c : cases) {
        fixture::TiffRecipe recipe;
        recipe.cols = 40;
        recipe.rows = 30;
        recipe.bands = 3;
        recipe.tiled = c.tiled;
        recipe.planar = c.planar;
        doc->m_strImagePath = dir.file(c.name);
        doc->m_strImageTitle = c.name;
        doc->m_strExtension = "tif";
        ASSERT_TRUE(fixture::writeTiff(doc->m_strImagePath, recipe));
        // Clearing per case makes the counts belong to this Apply only.
        ui.messages.clear();
        ui.dialogs.clear();
        const std::string out = dir.file(std::string("out-") + c.name);
        // Only the case expected to write gets a scripted file name.
        if (!c.refusal) ui.answerDialogs({out});
        Button(1053)->click();
        if (c.refusal) {
            EXPECT_EQ(ui.texts(), std::vector<std::string>{c.refusal}) << c.name;
            EXPECT_TRUE(ui.dialogs.empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(ui.messages.empty()) << c.name << ": " << ui.lastText();
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image) << c.name;
        // The output keeps the source's tiled layout.
        EXPECT_TRUE(image->tiled) << c.name;
    }
}

TEST_F(FilterDialogTest, ReloadSendsItsHint) {
    // Reload sends HINT_RELOAD_IMAGE and no other hint.
    Button(2)->click();
    EXPECT_EQ(views.hints, std::vector<long>{HINT_RELOAD_IMAGE});
}

TEST_F(FilterDialogTest, ApplyWritesTheFileOfTheLastPreview) {
    // An ".mrz" document of 6 x 5 pixels, one band.
    const std::string src = dir.file("scene.mrz");
    CImageInfo& info = doc->m_image[0];
    info.m_rows = 5;
    info.m_cols = 6;
    info.m_bands = 1;
    MrzHeaderBytes header;
    FormatMrzHeader(info, header);
    std::string bytes(header.data(), header.size());
    // In each 6-pixel row, columns 3..5 are 90 and columns 0..2 are 0, giving one vertical edge.
    for (int i = 0; i < 30; ++i) bytes += char(i % 6 >= 3 ? 90 : 0);
    sky::testing::writeFile(src, bytes);
    doc->m_strImagePath = src;
    doc->m_strImageTitle = "scene.mrz";
    // With extension "bmp", Apply does nothing and shows no message, even though the file is an
    // ".mrz".
    doc->m_strExtension = "bmp";
    Button(1053)->click();
    EXPECT_TRUE(ui.texts().empty()) << "another extension: nothing";
    doc->m_strExtension = "mrz";
    // With the right extension but no Preview yet, Apply asks for a filter.
    Button(1053)->click();
    EXPECT_EQ(ui.lastText(), "No filter to apply: choose a filter and Preview it first");
    dlg.findChild<QComboBox*>("1066")->setEditText("EdgeDetect");
    Button(1052)->click();
    // The recorder collects each path the program is told was written from here on.
    sky::testing::WrittenFileRecorder written;
    ui.answerDialogs({dir.file("edges")});
    Button(1053)->click();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    // The save dialog offers "output.mrz" with an ".mrz" filter and an all-files filter.
    EXPECT_EQ(ui.dialogs[0].initialName, "output.mrz");
    EXPECT_EQ(ui.dialogs[0].filter, "(*.mrz)|*.mrz|(*.*)|*.*|");
    ASSERT_TRUE(std::filesystem::exists(dir.file("edges.mrz")));
    // Edge detection keeps the file's size: the header plus 30 bytes, as in the source.
    EXPECT_EQ(std::filesystem::file_size(dir.file("edges.mrz")), bytes.size());
    // Each file written is told to the program, which shows it again wherever it is
    // open: onto the open file itself too.
    ui.answerDialogs({src});
    // This time the output is written onto the source path itself.
    Button(1053)->click();
    using Written = sky::testing::WrittenFileRecorder::Written;
    EXPECT_EQ(written.files, (std::vector<Written>{{dir.file("edges.mrz")}, {src}}));
}

}  // namespace
