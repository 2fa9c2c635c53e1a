/*
 * Tests the colour, font, input and file pickers and the message boxes in two ways. The first uses
 * ScriptedUi, which hands out queued answers in order and records every request; the second uses
 * the real Qt dialogs installed by installGuiServices. For the Qt cases, acceptWhenShown schedules
 * a zero-delay timer that finds the open dialog among the top-level widgets and drives it while
 * the blocking call runs. Each Qt test ends with setUserInterface(nullptr), so a later test starts
 * with no interface installed.
 */
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace platform;

TEST(Pickers, ScriptedColoursAnswerInOrderAndCancelWhenNoneIsLeft) {
    sky::testing::ScriptedUi ui;
    // A queued nullopt acts as Cancel, and once the queue is empty every further call is cancelled
    // as well.
    ui.answerColors({RGB(255, 0, 0), std::nullopt, RGB(0, 0, 0)});
    EXPECT_EQ(ChooseColor(), RGB(255, 0, 0));
    EXPECT_FALSE(ChooseColor(RGB(1, 2, 3), "Select Cursor Color").has_value());
    EXPECT_EQ(ChooseColor().value(), 0u);  // black is an answer, not a cancel
    EXPECT_FALSE(ChooseColor().has_value());
    ASSERT_EQ(ui.colorRequests.size(), 4u);
    EXPECT_EQ(ui.colorRequests[1].initial, RGB(1, 2, 3));
    EXPECT_EQ(ui.colorRequests[1].title, "Select Cursor Color");
    // With no initial colour given, the request records 0.
    EXPECT_EQ(ui.colorRequests[0].initial, 0u);
}

TEST(Pickers, ScriptedFontsAnswerAndRecordTheInitialFont) {
    sky::testing::ScriptedUi ui;
    FontChoice arial{"Arial", 20, 700, true, true, false};
    ui.answerFonts({arial, std::nullopt});
    FontRequest request;
    request.initial.faceName = "Courier";
    EXPECT_EQ(ChooseFont(request), arial);
    EXPECT_FALSE(ChooseFont().has_value());
    // Nothing is left in the queue, so this call cancels; cancelled calls are still recorded.
    EXPECT_FALSE(ChooseFont().has_value());
    ASSERT_EQ(ui.fontRequests.size(), 3u);
    EXPECT_EQ(ui.fontRequests[0].initial.faceName, "Courier");
}

TEST(Pickers, WithoutAUserInterfaceBothCancel) {
    // Nothing is installed, so both pickers return nullopt without showing anything.
    ASSERT_EQ(userInterface(), nullptr);
    EXPECT_FALSE(ChooseColor(RGB(9, 9, 9)).has_value());
    EXPECT_FALSE(ChooseFont().has_value());
}

TEST(Pickers, ScriptedInputBoxesAnswerTextsEmptyTextsAndCancel) {
    sky::testing::ScriptedUi ui;
    // An input box asked without a title uses this caption. The caption is changed again at the
    // end, and later tests see that value.
    setApplicationCaption("Orbdisc");
    ui.answerInputs({std::string("Scenes"), std::string(), std::nullopt});
    EXPECT_EQ(InputBox("Enter the Table Name"), "Scenes");
    // The title and the initial text are recorded exactly as passed.
    EXPECT_EQ(InputBox("Enter the Table Name", "Tables", "old"), "");  // OK on an empty box
    EXPECT_FALSE(InputBox("Enter the Table Name").has_value());
    EXPECT_FALSE(InputBox("Enter the Table Name").has_value());  // nothing queued: Cancel
    ASSERT_EQ(ui.inputRequests.size(), 4u);
    EXPECT_EQ(ui.inputRequests[0].prompt, "Enter the Table Name");
    EXPECT_EQ(ui.inputRequests[0].title, "Orbdisc");
    EXPECT_EQ(ui.inputRequests[1].title, "Tables");
    EXPECT_EQ(ui.inputRequests[1].initial, "old");
    setApplicationCaption("VANTOREL");
}

TEST(Pickers, FontChoiceSurvivesTheQtFont) {
    // Each choice must come back equal after toQFont and then fromQFont, so size, weight and the
    // three flags survive the Qt font.
    const FontChoice cases[] = {
        {"DejaVu Sans", 12, 400, false, false, false},
        {"DejaVu Serif", 20, 700, true, true, true},
        {"DejaVu Sans Mono", 8, 300, false, true, false},
    };
    for (const auto& c : cases) {
        QFont font = toQFont(c);
        EXPECT_EQ(font.family().toStdString(), c.faceName);
        EXPECT_EQ(fromQFont(font), c) << c.faceName;
    }
    // No size asked for: the default size, which reads back as a positive size.
    EXPECT_GT(fromQFont(toQFont(FontChoice{})).pointSize, 0);
}

// The Qt dialogs, accepted by a timer once they are open.
template <typename Dialog, typename Accept>
void acceptWhenShown(Accept accept) {
    // A zero timeout fires once the blocking dialog call has entered its event loop, so the dialog
    // is already shown. If no visible dialog of that type is found, the handler does nothing and
    // the dialog stays open.
    QTimer::singleShot(0, [accept] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) {
                accept(d);
                return;
            }
    });
}

TEST(Pickers, QtColourDialogKeepsTheByteOrder) {
    installGuiServices();
    acceptWhenShown<QColorDialog>([](QColorDialog* d) {
        // RGB(10, 20, 30) must reach Qt as red 10, green 20, blue 30, and the colour chosen in Qt
        // must compare equal to RGB(200, 100, 50). The byte order therefore holds in both
        // directions.
        EXPECT_EQ(d->currentColor(), QColor(10, 20, 30));
        d->setCurrentColor(QColor(200, 100, 50));
        d->accept();
    });
    EXPECT_EQ(ChooseColor(RGB(10, 20, 30)), RGB(200, 100, 50));
    // Each dialog needs its own timer, because a handler runs only once.
    acceptWhenShown<QColorDialog>([](QColorDialog* d) { d->reject(); });
    EXPECT_FALSE(ChooseColor().has_value());
    setUserInterface(nullptr);
}

TEST(Pickers, QtFontDialogReturnsTheChosenFont) {
    installGuiServices();
    acceptWhenShown<QFontDialog>([](QFontDialog* d) {
        // Starting from the dialog's current font keeps the face and size given in the request.
        QFont f = d->currentFont();
        f.setItalic(true);
        f.setUnderline(true);
        d->setCurrentFont(f);
        d->accept();
    });
    FontRequest request;
    request.initial = {"DejaVu Sans", 10, 400, false, false, false};
    auto chosen = ChooseFont(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->italic);
    EXPECT_TRUE(chosen->underline);
    acceptWhenShown<QFontDialog>([](QFontDialog* d) { d->reject(); });
    EXPECT_FALSE(ChooseFont(request).has_value());
    setUserInterface(nullptr);
}

TEST(Pickers, QtInputBoxReturnsTheTypedText) {
    installGuiServices();
    acceptWhenShown<QInputDialog>([](QInputDialog* d) {
        EXPECT_EQ(d->labelText(), "Enter the Table Name");
        EXPECT_EQ(d->textValue(), "start");
        // The text holds an apostrophe and a semicolon, and must come back unchanged.
        d->setTextValue("It's; done");
        d->accept();
    });
    EXPECT_EQ(InputBox("Enter the Table Name", "Orbdisc", "start"), "It's; done");
    acceptWhenShown<QInputDialog>([](QInputDialog* d) { d->reject(); });
    EXPECT_FALSE(InputBox("Enter the Table Name").has_value());
    setUserInterface(nullptr);
}

// "*.tif" proposed or typed filters the list; Enter on it keeps the dialog open and
// makes no file of that name. A real name then closes it.
TEST(Pickers, QtSaveDialogTakesAPatternAsAFilter) {
    sky::testing::TempDir dir;
    // Files only to fill the list; their contents do not matter.
    for (const char* name : {"a.tif", "b.mrz"}) std::ofstream(dir.file(name)) << "x";
    installGuiServices();
    struct Seen {
        QString filter, name;
        bool openAfterPattern = false;
        QString filterAfterTyped, nameAfterTyped;
    } seen;
    acceptWhenShown<QFileDialog>([&seen](QFileDialog* d) {
        // The name box is found by its object name; ASSERT_NE leaves the lambda if it is absent.
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        seen.filter = d->selectedNameFilter();
        seen.name = edit->text();
        // Focus goes to the name box and pending events are processed, so the key clicks reach it.
        d->activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(edit, "*.mrz");
        QTest::keyClick(edit, Qt::Key_Return);
        // Enter on a pattern must leave the dialog open.
        seen.openAfterPattern = d->isVisible();
        if (!seen.openAfterPattern) {  // closed on the pattern: the next dialog is cancelled
            acceptWhenShown<QFileDialog>([](QFileDialog* again) { again->reject(); });
            return;
        }
        seen.filterAfterTyped = d->selectedNameFilter();
        seen.nameAfterTyped = edit->text();
        // A real name and Enter close the dialog, and GetSaveFileName appends defaultExt to it.
        QTest::keyClicks(edit, "out");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    FileDialogRequest r;
    r.filter = "(*.tif)|*.tif|(*.*)|*.*|";
    r.defaultExt = "tif";
    r.initialName = "*.tif";
    r.initialDir = dir.path().string();
    EXPECT_EQ(GetSaveFileName(r), dir.file("out.tif"));
    // The proposed "*.tif" became the selected filter, in its Qt form, and the name box was left
    // empty.
    EXPECT_EQ(seen.filter.toStdString(), "(*.tif) (*.tif *.TIF)");
    EXPECT_EQ(seen.name.toStdString(), "");
    EXPECT_TRUE(seen.openAfterPattern);
    EXPECT_EQ(seen.filterAfterTyped.toStdString(), "(*.mrz) (*.mrz *.MRZ)");
    EXPECT_EQ(seen.nameAfterTyped.toStdString(), "");
    // No file whose name holds * or ? may have been created in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find_first_of("*?"), std::string::npos);

    // A name proposed without a pattern is shown as it is.
    acceptWhenShown<QFileDialog>([&seen](QFileDialog* d) {
        seen.name = d->findChild<QLineEdit*>("fileNameEdit")->text();
        d->reject();
    });
    // "output.pgb" holds no pattern, so it appears as given; the dialog is rejected at once.
    r.initialName = "output.pgb";
    EXPECT_FALSE(GetSaveFileName(r).has_value());
    EXPECT_EQ(seen.name.toStdString(), "output.pgb");
    setUserInterface(nullptr);
}

// A pattern and a click on Save: the list is filtered and the focus stays in the
// name box, so Enter neither cancels (Save is grey while the box is empty) nor loses
// the dialog; a name typed then is saved.
TEST(Pickers, QtSaveDialogKeepsTheNameBoxAfterAPatternIsSaved) {
    sky::testing::TempDir dir;
    // Names that match "x*.tif" and names that do not, so the filtering has something to hide.
    for (const char* name : {"x1.tif", "y1.tif", "x2.mrz"}) std::ofstream(dir.file(name)) << "x";
    installGuiServices();
    struct Seen {
        bool inNameBox = false, openAfterEnter = false;
        QString filter;
    } seen;
    acceptWhenShown<QFileDialog>([&seen](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_TRUE(edit && buttons);
        QPushButton* save = buttons->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);
        d->activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(edit, "x*.tif");
        // With a pattern in the box, Save filters the list instead of saving.
        QTest::mouseClick(save, Qt::LeftButton);
        seen.filter = d->selectedNameFilter();
        seen.inNameBox = QApplication::focusWidget() == edit;
        // Keys go to whichever widget holds focus, so if focus had left the name box, Enter would
        // reach another control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        seen.openAfterEnter = d->isVisible();
        // If Enter closed the dialog, the call has already returned, and the expectations after it
        // fail.
        if (!seen.openAfterEnter) return;
        QTest::keyClicks(QApplication::focusWidget(), "out");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    FileDialogRequest r;
    r.filter = "(*.tif)|*.tif|";
    r.defaultExt = "tif";
    r.initialDir = dir.path().string();
    // value_or gives a readable string when no file came back.
    EXPECT_EQ(GetSaveFileName(r).value_or("cancelled"), dir.file("out.tif"));
    // The typed pattern gets the description "(x*.tif)" and gains its upper-case form "X*.TIF".
    EXPECT_EQ(seen.filter.toStdString(), "(x*.tif) (x*.tif X*.TIF)");
    EXPECT_TRUE(seen.inNameBox);
    EXPECT_TRUE(seen.openAfterEnter);
    setUserInterface(nullptr);
}

// The text stays as the caller wrote it; the detail (file and reason) stands beneath.
TEST(Pickers, QtMessageBoxShowsTheDetailBeneathTheText) {
    installGuiServices();
    acceptWhenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->text(), "File Can't be open");
        EXPECT_EQ(box->informativeText(), "/data/scene.tif: No such file or directory");
        EXPECT_EQ(box->windowTitle(), "Error");
        box->accept();
    });
    EXPECT_EQ(MessageBox("File Can't be open", "Error", MB_OK, "/data/scene.tif: No such file or directory"), IDOK);
    // A box without a detail has empty informative text.
    acceptWhenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_TRUE(box->informativeText().isEmpty());
        box->accept();
    });
    AfxMessageBox("Classification Completed");
    setUserInterface(nullptr);

    // With the Qt interface removed, a ScriptedUi records the detail passed as AfxMessageBox's
    // third argument.
    sky::testing::ScriptedUi ui;
    AfxMessageBox("Unable to Write to Disk", MB_OK, "/out: Read-only file system");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Unable to Write to Disk");
    EXPECT_EQ(ui.messages[0].detail, "/out: Read-only file system");
}

}  // namespace
