// The stretch sheet in Tessmark's variant over Tessmark's engine: its controls, the
// options page's Apply and Save Lut, the pages' Apply, and the closing notice.
#include "tessmark/gui/TessmarkSheet.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/enhance/HistoSheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Records every message number the sheet sends or posts to its owner window, in order, so the
// tests can compare them as whole lists; SendMessage always answers 0.
struct Owner : platform::IMessageWindow {
    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t) override {
        sent.push_back(message);
        return 0;
    }
    void PostMessage(unsigned message, std::uintptr_t, std::intptr_t) override { posted.push_back(message); }
    void Invalidate() override {}
    std::vector<unsigned> sent, posted;
};

class TessmarkSheet : public ::testing::Test {
protected:
    // Builds 4 rows of 8 three-byte pixels, each byte 10 + 20 * row + column, so the values run
    // from 10 to 93.
    TessmarkSheet() {
        rows.assign(4, std::vector<std::uint8_t>(3 * 8, 0));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 24; ++c) rows[std::size_t(r)][std::size_t(c)] = std::uint8_t(10 + r * 20 + c);
        // The destination rows start as an exact copy of the source rows.
        out = rows;
        // The pointer vectors are filled only after rows and out have their final sizes, so the
        // row pointers stay valid for the engine.
        for (auto& r : rows) src.push_back(r.data());
        for (auto& r : out) dst.push_back(r.data());
        engine.m_srcRows = src.data();
        engine.m_dstRows = dst.data();
        engine.m_rows = 4;
        engine.m_cols = 8;
        engine.m_pDoc = &doc;
        engine.m_docTitle = "scene.mrz";
        engine.m_strLutFile = dir.file("temp$lut.sys");
        // The factory has to be set before OpenStretchSheet, or the sheet built would not be the
        // Tessmark variant.
        engine.SetSheetFactory(TessmarkSheetFactory(&owner, nullptr));
        engine.OpenStretchSheet();
        // The cast gives null if the engine's sheet is not a CHistoSheet; the first test asserts
        // against that.
        sheet = dynamic_cast<CHistoSheet*>(engine.m_pSheet.get());
    }
    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    Owner owner;
    tessmark::StretchDocState doc;
    tessmark::CHistoWorking engine;
    std::vector<std::vector<std::uint8_t>> rows, out;
    std::vector<const std::uint8_t*> src;
    std::vector<std::uint8_t*> dst;
    CHistoSheet* sheet = nullptr;
};

TEST_F(TessmarkSheet, ControlsOfTheTessmarkVariant) {
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Stretch Dialog : scene.mrz");
    EXPECT_NE(sheet->m_pageRed.findChild<QSlider*>("1083"), nullptr);
    EXPECT_NE(sheet->m_pageRed.findChild<QSlider*>("1086"), nullptr);
    EXPECT_NE(sheet->m_pageRed.findChild<QPushButton*>("1022"), nullptr);
    EXPECT_EQ(sheet->m_pageOptions.findChild<QLineEdit*>("2002")->text(), "1");
    EXPECT_EQ(sheet->m_pageOptions.findChild<QLineEdit*>("1030")->text(), "1");
    EXPECT_EQ(sheet->m_pageOptions.findChild<QLineEdit*>("1102")->text(), "1");
    // Red is every third byte (columns 0, 3, ..., 21): the lowest is row 0, column 0 = 10, and the
    // highest is row 3, column 21 = 10 + 60 + 21 = 91.
    EXPECT_EQ(sheet->m_pageRed.Limits(), (stretch::Limits{10, 91}));
    sheet->grab().save(QString::fromStdString(dir.file("sheet.png")));
    sheet->m_pageOptions.grab().save(QString::fromStdString(dir.file("options.png")));
}

TEST_F(TessmarkSheet, ButtonsReachTheOwnerAndTheEngine) {
    // Apply on the options page has to take the typed 5 into m_nUpperTrails and send message 10105
    // to the owner.
    sheet->m_pageOptions.findChild<QLineEdit*>("1030")->setText("5");
    sheet->m_pageOptions.findChild<QPushButton*>("1022")->click();
    EXPECT_EQ(sheet->m_nUpperTrails, 5);
    EXPECT_EQ(owner.sent, (std::vector<unsigned>{10105}));
    // A page's Apply posts to the owner rather than sending, so it appears in posted and not in
    // sent.
    sheet->m_pageGreen.findChild<QPushButton*>("1022")->click();
    EXPECT_EQ(owner.posted, (std::vector<unsigned>{10101}));
    sky::testing::TempDir other;
    // The scripted dialog answers saved.txt, yet the test expects the bytes under saved.lut to
    // match the engine's temporary LUT file.
    ui.answerDialogs({other.file("saved.txt")});
    sheet->m_pageOptions.findChild<QPushButton*>("1023")->click();
    EXPECT_EQ(sky::testing::readFile(other.file("saved.lut")), sky::testing::readFile(dir.file("temp$lut.sys")));
    // Closing the engine must leave 2024 as the last message sent to the owner.
    engine.DestroyWindow();
    EXPECT_EQ(owner.sent.back(), 2024u);
}

}  // namespace
