// The "Band Ratios" dialog and the band arithmetic of ".mrz" documents it serves.
#include "skyloom/enhance/BandRatio.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ImageInfo.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Sends only a left-button press, with no release, to the QLabel whose object name is the
// operator's id. The operator fields are labels named by their numeric ids. The ASSERT_NE makes
// Click return early when no such label exists.
void Click(CBandRatio& dlg, int id) {
    QLabel* field = dlg.findChild<QLabel*>(QString::number(id));
    ASSERT_NE(field, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(field, &press);
}

// Runs the dialog modally while `user` acts on it once it shows.
int RunWith(CBandRatio& dlg, std::function<void()> user) {
    // The zero-delay timer fires only once DoModal's event loop runs, so `user` acts on a shown
    // dialog. Because dlg is the context object, the call is dropped if dlg goes away first.
    // `user` must close the dialog, or DoModal never returns.
    QTimer::singleShot(0, &dlg, std::move(user));
    return dlg.DoModal();
}

// Band numbers are sorted as text, so "10" to "12" come right after "1". After OK, the chosen
// texts "10" and "3" come back as 9 and 2, one less than the number shown. Clicking ADD and then
// NDVI leaves only NDVI marked, so the later click replaces the earlier one.
TEST(BandRatio, ListsTwelveBandsAsTextSortsThemAndUsesTheChosenEntries) {
    sky::testing::ScriptedUi ui;
    CBandRatio dlg;
    dlg.m_nBandCount = 12;
    const int result = RunWith(dlg, [&] {
        QStringList shown;
        for (int i = 0; i < dlg.m_comboBand1->count(); ++i) shown << dlg.m_comboBand1->itemText(i);
        EXPECT_EQ(shown, (QStringList{"1", "10", "11", "12", "2", "3", "4", "5", "6", "7", "8", "9"}));
        EXPECT_EQ(dlg.m_comboBand2->count(), 12);
        EXPECT_EQ(dlg.m_comboBand1->currentText(), "1");
        EXPECT_EQ(dlg.m_nFirstBand, 1);
        dlg.m_comboBand1->setCurrentIndex(1);  // "10"
        dlg.m_comboBand2->setCurrentIndex(5);  // "3"
        Click(dlg, CBandRatio::IDC_ADD);
        Click(dlg, CBandRatio::IDC_NDVI);
        // Saves a screenshot for inspection; nothing checks it.
        dlg.grab().save("/tmp/skyloom_band_ratio.png");
        // In these dialogs the button named "1" ends the dialog with IDOK and "2" with IDCANCEL.
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(dlg.m_strOperation, "ndvi");
    EXPECT_EQ(dlg.m_nFirstBand, 9);
    EXPECT_EQ(dlg.m_nSecondBand, 2);
    EXPECT_TRUE(dlg.IsMarked(CBandRatio::IDC_NDVI));
    for (int id : {CBandRatio::IDC_ADD, CBandRatio::IDC_DIFF, CBandRatio::IDC_MULT, CBandRatio::IDC_DIVIDE})
        EXPECT_FALSE(dlg.IsMarked(id)) << id;
}

// OnInitDialog and OnOperator are called directly, without showing the dialog. A dialog accepted
// with no field clicked leaves the operation empty and m_nFirstBand at 0. Cancel gives IDCANCEL.
TEST(BandRatio, EachFieldGivesItsKeywordAndOkWithoutOneGivesNothing) {
    const std::pair<int, const char*> fields[] = {{CBandRatio::IDC_ADD, "add"},
                                                  {CBandRatio::IDC_DIFF, "diff"},
                                                  {CBandRatio::IDC_MULT, "mult"},
                                                  {CBandRatio::IDC_DIVIDE, "divide"},
                                                  {CBandRatio::IDC_NDVI, "ndvi"}};
    for (const auto& [id, keyword] : fields) {
        CBandRatio dlg;
        dlg.m_nBandCount = 2;
        dlg.OnInitDialog();
        dlg.OnOperator(id);
        EXPECT_EQ(dlg.m_strOperation, keyword);
    }
    CBandRatio dlg;
    dlg.m_nBandCount = 3;
    EXPECT_EQ(RunWith(dlg, [&] { dlg.findChild<QPushButton*>("1")->click(); }), platform::IDOK);
    EXPECT_EQ(dlg.m_strOperation, "");
    EXPECT_EQ(dlg.m_nFirstBand, 0);
    CBandRatio cancelled;
    cancelled.m_nBandCount = 3;
    EXPECT_EQ(RunWith(cancelled, [&] { cancelled.findChild<QPushButton*>("2")->click(); }), platform::IDCANCEL);
}

// Each test gets a fresh scripted UI, temporary directory and document. Document must run before
// MrzBandArithmetic, because it writes the file and points ff at the document.
struct BandArithmeticRoad : ::testing::Test {
    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    CFileFormats ff;

    void Document(int bands, int dataType) {
        CImageInfo& info = doc->m_image[0];
        info.m_rows = 3;
        info.m_cols = 4;
        info.m_bands = bands;
        info.m_dataType = dataType;
        MrzHeaderBytes header;
        FormatMrzHeader(info, header);
        std::string bytes(header.data(), header.size());
        // Writes the header, then 3 × 4 × bands bytes counting up from 1. With 4 bands that is 48
        // bytes, valued 1 to 48.
        for (int i = 0; i < 3 * 4 * bands; ++i) bytes += char(i + 1);
        doc->m_strImagePath = dir.file("scene.mrz");
        doc->m_strExtension = "mrz";
        sky::testing::writeFile(doc->m_strImagePath, bytes);
        ff.m_pDoc = doc.get();
    }
};

// The 16-bit document is refused with -1 and a message whose detail names the file and the sample
// type.
TEST_F(BandArithmeticRoad, SixteenBitsAndSingleBandsAreTurnedAway) {
    Document(3, MRZ_TYPE_UINT16);
    EXPECT_EQ(ff.MrzBandArithmetic(), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"16 bit data"});
    // The file and the reason stand beneath the message.
    EXPECT_EQ(ui.messages.back().detail,
              doc->m_strImagePath + ": its samples are 16-bit unsigned integers; Band Ratio takes 8-bit samples");
    // Rewrites the same scene.mrz with one 8-bit band. It is also refused, but the message list
    // still holds only the earlier message.
    Document(1, MRZ_TYPE_UINT8);
    EXPECT_EQ(ff.MrzBandArithmetic(), -1);
    EXPECT_EQ(ui.texts().size(), 1u) << "one band: nothing at all";
}

// answerDialogs supplies ratio.mrz as the answer to the save dialog. The timer picks up the
// CBandRatio that MrzBandArithmetic opens modally. It chooses "4" at index 3, since with four
// bands the text order is the numeric order, selects divide and presses OK.
TEST_F(BandArithmeticRoad, TheChosenOperationIsWrittenToTheChosenFile) {
    Document(4, MRZ_TYPE_UINT8);
    ui.answerDialogs({dir.file("ratio.mrz")});
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CBandRatio*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_comboBand1->count(), 4);
        dlg->m_comboBand1->setCurrentIndex(3);
        dlg->OnOperator(CBandRatio::IDC_DIVIDE);
        dlg->findChild<QPushButton*>("1")->click();
    });
    EXPECT_EQ(ff.MrzBandArithmetic(), 1);
    ASSERT_TRUE(std::filesystem::exists(dir.file("ratio.mrz")));
    // The output is expected to be the header plus 3 × 4 × 4 = 48 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.file("ratio.mrz")), std::size_t(MRZ_HEADER_LENGTH) + 3 * 4 * 4);
    // The filter lists description and pattern pairs, each ended by '|'.
    EXPECT_EQ(ui.dialogs.at(0).filter, "(*.mrz)|*.mrz|(*.*)|*.*|");
}

}  // namespace
