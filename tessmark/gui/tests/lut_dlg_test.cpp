// The LUT dialog: Calculate's ramps and "Tessmark.lut", Apply with and without it.
#include "tessmark/gui/Lut.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

class LutDialog : public ::testing::Test {
protected:
    LutDialog() { state.workingFolder = dir.path().string(); }
    void Click(const char* id) { dlg.findChild<QPushButton*>(id)->click(); }
    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    tessmark::TessmarkState state;
    CLut dlg{state};
};

TEST_F(LutDialog, CalculateBuildsTheRampsAndWritesTessmarkLut) {
    EXPECT_EQ(dlg.findChild<QSlider*>("1083")->maximum(), 100);
    Click("1023");  // every slider at 0
    EXPECT_EQ(state.lutRed[0], 255);
    EXPECT_EQ(state.lutBlue[255], 255);
    dlg.findChild<QSlider*>("1083")->setValue(20);
    dlg.findChild<QSlider*>("1086")->setValue(60);
    Click("1023");
    EXPECT_EQ(state.lutRed[19], 0);
    EXPECT_EQ(state.lutRed[40], 128);
    EXPECT_EQ(state.lutRed[60], 255);
    EXPECT_EQ(state.lutGreen[0], 255);
    EXPECT_EQ(sky::testing::readFile(dir.file("Tessmark.lut")).substr(0, 14), "0 255 255\r\n0 2");
}

TEST_F(LutDialog, ApplyMountsTessmarkLutOrSaysItCannot) {
    int announced = 0;
    dlg.m_onLutChanged = [&] { ++announced; };
    Click("1022");
    EXPECT_EQ(ui.lastText(), "Error Loading Lut");
    EXPECT_EQ(announced, 0);
    sky::testing::writeFile(dir.file("Tessmark.lut"), "1 2 3\n");
    Click("1022");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(state.lutBlue[255], 3);
    dlg.grab().save(QString::fromStdString(dir.file("lut.png")));
}

}  // namespace
