// The LUT dialog: Calculate's ramps and "Tessmark.lut", Apply with and without it.
#include "tessmark/gui/Lut.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class LutDialog : public ::testing::Test {
protected:
    // The default LutPath then lands in the temporary folder.
    LutDialog() { state.workingFolder = dir.path().string(); }
    void Click(const char* id) { dlg.findChild<QPushButton*>(id)->click(); }
    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    tessmark::TessmarkState state;
    // Declared after state, so the reference it takes refers to an object that is already
    // constructed.
    CLut dlg{state};
};

TEST_F(LutDialog, CalculateBuildsTheRampsAndWritesTessmarkLut) {
    for (const char* id : {"1083", "1086", "1087", "1088", "1089", "1090"})
        EXPECT_EQ(dlg.findChild<QSlider*>(id)->maximum(), 255) << id;
    // With the initial and final levels both 0, every entry is at or past the final level, so
    // every table entry reads 255.
    Click("1023");  // every slider at 0
    EXPECT_EQ(state.lutRed[0], 255);
    EXPECT_EQ(state.lutBlue[255], 255);
    dlg.findChild<QSlider*>("1083")->setValue(20);
    dlg.findChild<QSlider*>("1086")->setValue(60);
    Click("1023");
    // A ramp from 20 to 60: entries below 20 are 0, the midpoint 40 is 128, and 60 is 255.
    EXPECT_EQ(state.lutRed[19], 0);
    EXPECT_EQ(state.lutRed[40], 128);
    EXPECT_EQ(state.lutRed[60], 255);
    EXPECT_EQ(state.lutGreen[0], 255);
    // One text line per table index, red then green then blue, ending in CRLF. Entry 0 is red 0,
    // with green and blue still at 255.
    EXPECT_EQ(sky::testing::readFile(dir.file("Tessmark.lut")).substr(0, 14), "0 255 255\r\n0 2");
}

// The dialog says what it is, and each slider's level stands beside it.
TEST_F(LutDialog, TitledAndShowsEachSlidersLevel) {
    EXPECT_EQ(dlg.windowTitle(), "Create Lut");
    const char* sliders[] = {"1083", "1086", "1087", "1088", "1089", "1090"};
    for (int k = 0; k < 6; ++k) {
        // Label ids follow slider order because the constructor hands out ids from 1091 upward.
        const QString label = QString::number(1091 + k);
        SCOPED_TRACE(sliders[k]);
        ASSERT_NE(dlg.findChild<QLabel*>(label), nullptr);
        EXPECT_EQ(dlg.findChild<QLabel*>(label)->text(), "0");
        dlg.findChild<QSlider*>(sliders[k])->setValue(17 + 40 * k);
        EXPECT_EQ(dlg.findChild<QLabel*>(label)->text(), QString::number(17 + 40 * k));
    }
}

// The sliders reach the levels their labels show: a ramp from 150 to 250 stays
// below 255 up to 249 instead of saturating at 100.
TEST_F(LutDialog, RampsReachTheTopLevels) {
    const struct {
        const char* initial;
        const char* final;
        int from, to;
        std::uint8_t* table;
    } cases[] = {
        {"1083", "1086", 150, 250, state.lutRed.data()},
        {"1087", "1088", 0, 255, state.lutGreen.data()},
        {"1089", "1090", 200, 201, state.lutBlue.data()},
    };
    for (const auto& c : cases) {
        dlg.findChild<QSlider*>(c.initial)->setValue(c.from);
        dlg.findChild<QSlider*>(c.final)->setValue(c.to);
    }
    Click("1023");
    EXPECT_EQ(state.lutRed[149], 0);
    EXPECT_EQ(state.lutRed[200], 128);
    // In the 150 to 250 ramp, 249 stays below 255 at 252 and only 250 reaches 255.
    EXPECT_EQ(state.lutRed[249], 252);
    EXPECT_EQ(state.lutRed[250], 255);
    // In a 0 to 255 ramp, each entry v below 255 reads v.
    for (int v = 0; v < 255; ++v) EXPECT_EQ(state.lutGreen[std::size_t(v)], int(v + 0.5)) << v;
    // A one-step ramp jumps straight from 0 to 255.
    EXPECT_EQ(state.lutBlue[200], 0);
    EXPECT_EQ(state.lutBlue[201], 255);
}

// The table goes where the caller says (beside the image), and Apply reads it there;
// a place that cannot be written is named with the reason.
TEST_F(LutDialog, TheTableGoesWhereTheCallerSays) {
    std::filesystem::create_directories(dir.file("images"));
    dlg.m_lutPath = dir.file("images/Tessmark.lut");
    Click("1023");
    EXPECT_TRUE(std::filesystem::exists(dir.file("images/Tessmark.lut")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Tessmark.lut")));
    // Filling red with 7 makes the reload visible: the file written from all-zero sliders holds
    // 255 there.
    state.lutRed.fill(7);
    int announced = 0;
    dlg.m_onLutChanged = [&] { ++announced; };
    Click("1022");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(state.lutRed[0], 255);
    // A missing folder makes the write fail; the detail must begin with the path.
    dlg.m_lutPath = dir.file("no such folder/Tessmark.lut");
    Click("1023");
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Error in creating \"lutfile\". Aborting..");
    EXPECT_EQ(ui.messages.back().detail.rfind(dir.file("no such folder/Tessmark.lut"), 0), 0u);
}

TEST_F(LutDialog, ApplyMountsTessmarkLutOrSaysItCannot) {
    int announced = 0;
    dlg.m_onLutChanged = [&] { ++announced; };
    // With no file yet, the mount fails and the callback is not run.
    Click("1022");
    EXPECT_EQ(ui.lastText(), "Error Loading Lut");
    EXPECT_EQ(announced, 0);
    sky::testing::writeFile(dir.file("Tessmark.lut"), "1 2 3\n");
    Click("1022");
    EXPECT_EQ(announced, 1);
    // The test expects the one-line file to give blue entry 255 the value 3.
    EXPECT_EQ(state.lutBlue[255], 3);
    dlg.grab().save(QString::fromStdString(dir.file("lut.png")));
}

}  // namespace
