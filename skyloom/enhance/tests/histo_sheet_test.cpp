// The stretch sheet and its pages, driven as a user would, over a real engine and an
// owner that keeps the messages it receives.
#include "skyloom/enhance/HistoSheet.h"
#include "skyloom/enhance/HistoWorking.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/RowTable.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One message as the owner received it. posted tells PostMessage from SendMessage, and == compares
// all three fields so whole sequences can be matched.
struct Message {
    unsigned number;
    std::intptr_t lParam;
    bool posted;
    bool operator==(const Message&) const = default;
};

// Answers the sheet as a view does: Apply runs the linear stretch, the closing
// notice destroys the sheet's window through the engine.
struct Owner : platform::IMessageWindow {
    // Records the message before reacting to it. The engine is null until SetUp wires it, so a
    // closing notice before then destroys nothing.
    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override {
        received.push_back({message, lParam, false});
        if (message == WM_HISTO_CLOSED && engine) engine->DestroyWindow();
        return 0;
    }
    void PostMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override {
        received.push_back({message, lParam, true});
    }
    void Invalidate() override {}
    // Counts received messages with this number, whether sent or posted.
    int Count(unsigned message) const {
        return static_cast<int>(std::count_if(received.begin(), received.end(),
                                              [&](const Message& m) { return m.number == message; }));
    }
    std::vector<Message> received;
    CHistoWorking* engine = nullptr;
};

class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        unstretched.Allocate(8, 3 * 32);
        shown.Allocate(8, 3 * 32);
        // The value r * 32 + c / 3 runs over 0..255 once per band across 8 * 32 = 256 pixels. Each
        // level occurs exactly once, so each band's histogram is flat with a maximum of 1.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 96; ++c) unstretched[r][c] = shown[r][c] = static_cast<std::uint8_t>(r * 32 + c / 3);
        doc->SetTitle("scene.tif");
        doc->m_display.bands = 3;
        engine.m_nRows = 8;
        engine.m_nCols = 32;
        // The engine borrows the tables' row pointers. The tables are declared before the engine,
        // so they are destroyed after it.
        engine.m_ppUnstretched = unstretched.data();
        engine.m_ppDisplay = shown.data();
        engine.m_pDoc = doc.get();
        engine.m_pOwner = &owner;
        // The lookup-table file is kept inside the temporary directory.
        engine.m_strLutFile = dir.file("temp$lut.sys");
        // OpenStretchSheet builds its sheet through this factory and keeps it in m_pSheet; the
        // sheet gets null as its last argument.
        engine.SetSheetFactory([](const std::string& caption, platform::IMessageWindow* owner, CHistoWorking& e) {
            return std::make_unique<CHistoSheet>(caption, owner, &e, nullptr);
        });
        // Wired before opening, so any closing notice can reach the engine.
        owner.engine = &engine;
        engine.OpenStretchSheet();
        sheet = dynamic_cast<CHistoSheet*>(engine.m_pSheet.get());
        ASSERT_NE(sheet, nullptr);
        // Lets the shown sheet handle pending events before the tests inspect it.
        QApplication::processEvents();
    }

    template <class W>
    W* Child(QWidget* parent, int id) {
        W* w = parent->findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    // Drags a slider to a position and lets it go.
    static void Release(QSlider* slider, int position) {
        slider->setSliderDown(true);
        slider->setValue(position);
        slider->setSliderDown(false);
    }

    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    RowTable<std::uint8_t> unstretched, shown;
    Owner owner;
    CHistoWorking engine;
    CHistoSheet* sheet = nullptr;
};

TEST_F(Sheet, FourPagesUnderTheDocumentsCaption) {
    EXPECT_EQ(sheet->windowTitle(), "Stretch Dialog : scene.tif");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isModal());
    QTabWidget* tabs = sheet->Tabs();
    ASSERT_EQ(tabs->count(), 4);
    const char* captions[] = {"Red Channel", "Green Channel", "Blue Channel", "Options :"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i), captions[i]);
    // The red page shows the limits taken from the image: levels 0..255.
    EXPECT_EQ(Child<QLabel>(&sheet->m_pageRed, CChannelPage::IDC_INITIAL)->text(), "0");
    EXPECT_EQ(Child<QLabel>(&sheet->m_pageRed, CChannelPage::IDC_FINAL)->text(), "255");
    // The flat histogram built in SetUp gives an input maximum of 1.
    EXPECT_EQ(sheet->m_pageRed.m_nInputMax, 1);
    EXPECT_TRUE(Child<QCheckBox>(&sheet->m_pageOptions, COptions::IDC_INCLUDE_ZEROS)->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&sheet->m_pageOptions, COptions::IDC_ROOT)->text(), "2");
    EXPECT_EQ(sheet->m_nRoot, 1);
}

TEST_F(Sheet, ReleasingTheInitialSliderAppliesItsMinimum) {
    QSlider* min = Child<QSlider>(&sheet->m_pageRed, CChannelPage::IDC_SLIDER_MIN);
    // One release posts exactly one WM_HISTO_APPLY, with lParam 0 for the red page.
    Release(min, 40);
    EXPECT_EQ(sheet->m_pageRed.m_nMin, 40);
    EXPECT_EQ(Child<QLabel>(&sheet->m_pageRed, CChannelPage::IDC_INITIAL)->text(), "40");
    EXPECT_EQ(owner.received, (std::vector<Message>{{WM_HISTO_APPLY, 0, true}}));
    // The minimum line is drawn at x = 40 over the red bars (every level once: full height).
    const QImage area = Child<QWidget>(&sheet->m_pageRed, CChannelPage::IDC_HISTOGRAM)->grab().toImage();
    // The minimum line is black at x = 40, and the next column is a red bar at full height because
    // every level's count equals the maximum.
    EXPECT_EQ(area.pixelColor(40, 2), QColor(Qt::black));
    EXPECT_EQ(area.pixelColor(41, 2), QColor(255, 0, 0));
    // The owner's answer: the linear stretch with red 40..255 and the others as they are.
    engine.StretchMinMax();
    // Only red's table changes; green keeps the identity table.
    EXPECT_EQ(engine.m_lut[0], stretch::MinMaxTable({40, 255}));
    EXPECT_EQ(engine.m_lut[1], stretch::IdentityTable());
}

TEST_F(Sheet, CrossingSlidersSnapBack) {
    QSlider* min = Child<QSlider>(&sheet->m_pageRed, CChannelPage::IDC_SLIDER_MIN);
    QSlider* max = Child<QSlider>(&sheet->m_pageRed, CChannelPage::IDC_SLIDER_MAX);
    Release(min, 30);
    Release(max, 100);
    // A minimum moved onto the maximum snaps back to 30, and a maximum below the minimum snaps
    // back to 100. Each release still posts, four in all.
    Release(min, 100);  // onto the maximum
    EXPECT_EQ(min->value(), 30);
    Release(max, 20);  // below the minimum
    EXPECT_EQ(max->value(), 100);
    EXPECT_EQ(sheet->m_pageRed.Limits(), (stretch::Limits{30, 100}));
    EXPECT_EQ(owner.Count(WM_HISTO_APPLY), 4);
}

// However a slider moves, the label, the page's limit and the stretch follow its value;
// a key that would cross the other slider is refused as a drag onto it is.
TEST_F(Sheet, KeysWheelAndPageStepsMoveTheLimitTheLabelShows) {
    CChannelPage& red = sheet->m_pageRed;
    // Builds a move that presses each key the given number of times.
    const auto keys = [](std::vector<std::pair<Qt::Key, int>> presses) {
        return [presses](QSlider* s) {
            for (auto [key, times] : presses)
                for (int i = 0; i < times; ++i) QTest::keyClick(s, key);
        };
    };
    const auto wheel = [](int notches) {
        return [notches](QSlider* s) {
            // 120 angle units make one wheel notch.
            QWheelEvent event(QPointF(5, 5), s->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(s, &event);
        };
    };
    const auto action = [](int position, QAbstractSlider::SliderAction a) {
        return [position, a](QSlider* s) {
            if (position >= 0) s->setSliderPosition(position);
            s->triggerAction(a);
        };
    };
    struct Case {
        const char* what;
        bool final;  // the Final slider, else the Initial one
        std::function<void(QSlider*)> move;
        stretch::Limits expected;
    };
    const Case cases[] = {
        {"End, then Left 155 times", true, keys({{Qt::Key_End, 1}, {Qt::Key_Left, 155}}), {0, 100}},
        {"PageUp", false, keys({{Qt::Key_PageUp, 2}}), {20, 255}},
        {"Home on a raised Initial", false, keys({{Qt::Key_PageUp, 1}, {Qt::Key_Home, 1}}), {0, 255}},
        {"the wheel, three steps a notch", false, wheel(2), {6, 255}},
        {"a click beside the handle", true, action(-1, QAbstractSlider::SliderPageStepSub), {0, 245}},
        {"a position set and moved to", true, action(60, QAbstractSlider::SliderMove), {0, 60}},
        {"End on Initial, onto Final", false, keys({{Qt::Key_End, 1}}), {0, 255}},
    };
    for (const Case& c : cases) {
        // Each case restores the limits and sliders to 0..255 and clears the messages.
        red.SetLimits({0, 255});
        red.Refresh();
        owner.received.clear();
        QSlider* slider = c.final ? red.m_sliderMax : red.m_sliderMin;
        c.move(slider);
        const int expected = c.final ? c.expected.max : c.expected.min;
        EXPECT_EQ(slider->value(), expected) << c.what;
        const QLabel* label = Child<QLabel>(&red, c.final ? CChannelPage::IDC_FINAL : CChannelPage::IDC_INITIAL);
        EXPECT_EQ(label->text().toStdString(), std::to_string(expected)) << c.what;
        EXPECT_EQ(red.Limits(), c.expected) << c.what;
        // The picture follows at once, and Apply afterwards uses the same limits.
        EXPECT_GE(owner.Count(WM_HISTO_APPLY), 1) << c.what;
        Child<QPushButton>(&red, CChannelPage::IDC_APPLY)->click();
        engine.StretchMinMax();
        EXPECT_EQ(engine.m_lut[0], stretch::MinMaxTable(c.expected)) << c.what;
    }
}

TEST_F(Sheet, OptionsApplyAtOnceAfterTheirRangesAreChecked) {
    COptions& options = sheet->m_pageOptions;
    auto* upper = Child<QLineEdit>(&options, COptions::IDC_UPPER_TRAILS);
    auto* root = Child<QLineEdit>(&options, COptions::IDC_ROOT);
    struct Case {
        const char* what;
        const char* upperText;
        const char* rootText;
        int button;
        const char* message;  // null: applied
    };
    // Trails take 1..49 and root 1..5; a non-integer gets its own message.
    const Case cases[] = {
        {"trails out of range", "60", "2", COptions::IDC_LINEAR, "Please enter an integer between 1 and 49."},
        {"not an integer", "a", "2", COptions::IDC_LINEAR, "Please enter an integer."},
        {"root out of range", "5", "6", COptions::IDC_ROOT_STRETCH, "Please enter an integer between 1 and 5."},
        {"root 3", "5", "3", COptions::IDC_ROOT_STRETCH, nullptr},
    };
    for (const Case& c : cases) {
        owner.received.clear();
        ui.messages.clear();
        upper->setText(c.upperText);
        root->setText(c.rootText);
        // Clicking a mode radio checks both edits before anything is applied.
        Child<QRadioButton>(&options, c.button)->click();
        if (c.message) {
            EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
            EXPECT_TRUE(owner.received.empty()) << c.what;
            // When a value is refused, nothing is sent and the stored trails stay at 1.
            EXPECT_EQ(sheet->m_nUpperTrails, 1) << c.what;
        } else {
            EXPECT_TRUE(ui.messages.empty()) << c.what;
            // Accepted values send one WM_STRETCH_OPTIONS with lParam 1, not posted, and store the
            // values and the mode.
            EXPECT_EQ(owner.received, (std::vector<Message>{{WM_STRETCH_OPTIONS, 1, false}})) << c.what;
            EXPECT_EQ(sheet->m_nUpperTrails, 5);
            EXPECT_EQ(sheet->m_nRoot, 3);
            EXPECT_EQ(sheet->m_nMode, stretch::STRETCH_ROOT);
        }
    }
    owner.received.clear();
    // Include-zeros starts checked, so this click clears it and sends one options message.
    Child<QCheckBox>(&options, COptions::IDC_INCLUDE_ZEROS)->click();
    EXPECT_FALSE(sheet->m_bIncludeZeros);
    EXPECT_EQ(owner.Count(WM_STRETCH_OPTIONS), 1);
}

// The menu and the tool bar run a stretch without the page's buttons: the trails and
// root in view are still checked, and a refused one leaves the picture as it was.
TEST_F(Sheet, MenuStretchesTakeTheOptionsInView) {
    COptions& options = sheet->m_pageOptions;
    struct Case {
        const char* what;
        const char* upperText;
        const char* rootText;
        int mode;
        const char* message;  // null: stretched
    };
    const Case cases[] = {
        {"linear, trails out of range", "60", "2", stretch::STRETCH_LINEAR, "Please enter an integer between 1 and 49."},
        {"root, root out of range", "5", "9", stretch::STRETCH_ROOT, "Please enter an integer between 1 and 5."},
        {"raw needs neither", "60", "9", stretch::STRETCH_RAW, nullptr},
        {"linear, both valid", "5", "3", stretch::STRETCH_LINEAR, nullptr},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        // Filling the display with 7 makes any stretch that runs show as a change at row 4, byte
        // 50.
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 96; ++x) shown[r][x] = 7;
        Child<QLineEdit>(&options, COptions::IDC_UPPER_TRAILS)->setText(c.upperText);
        Child<QLineEdit>(&options, COptions::IDC_ROOT)->setText(c.rootText);
        // ApplyStretch checks only the fields the mode uses: raw checks neither, so 60 and 9 pass.
        sheet->m_nMode = c.mode;
        engine.ApplyStretch();
        if (c.message) {
            EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
            EXPECT_EQ(shown[4][50], 7) << c.what;
        } else {
            EXPECT_TRUE(ui.messages.empty()) << c.what;
            EXPECT_NE(shown[4][50], 7) << c.what;
        }
    }
    // After the last case, the stored trails and root are its 5 and 3.
    EXPECT_EQ(sheet->m_nUpperTrails, 5);
    EXPECT_EQ(sheet->m_nRoot, 3);
}

TEST_F(Sheet, ClosingTellsTheOwnerOnce) {
    struct Case {
        const char* what;
        std::function<void(CHistoSheet&)> close;
    };
    const Case cases[] = {
        {"Close on a page", [](CHistoSheet& s) { s.m_pageGreen.findChild<QPushButton*>("1053")->click(); }},
        {"the window's close", [](CHistoSheet& s) { s.close(); }},
        {"Escape", [](CHistoSheet& s) { s.reject(); }},
        {"the engine", [](CHistoSheet&) {}},
    };
    // Each case opens a sheet, closes it one way and then calls DestroyWindow again. The owner
    // must see exactly one closed notice, even though its own handler also calls DestroyWindow.
    for (const Case& c : cases) {
        engine.OpenStretchSheet();
        auto* s = dynamic_cast<CHistoSheet*>(engine.m_pSheet.get());
        owner.received.clear();
        c.close(*s);
        engine.DestroyWindow();
        QApplication::processEvents();
        EXPECT_EQ(owner.Count(WM_HISTO_CLOSED), 1) << c.what;
        EXPECT_FALSE(s->HasWindow()) << c.what;
        EXPECT_FALSE(s->isVisible()) << c.what;
    }
    // Deleting the sheet with its engine tells nobody.
    engine.OpenStretchSheet();
    owner.received.clear();
    // Resetting m_pSheet deletes the sheet without sending a notice.
    engine.m_pSheet.reset();
    EXPECT_TRUE(owner.received.empty());
}

TEST_F(Sheet, QuitOnlyHides) {
    // Quit hides the sheet but keeps its window and sends no closed notice.
    Child<QPushButton>(&sheet->m_pageOptions, COptions::IDC_QUIT)->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->HasWindow());
    EXPECT_EQ(owner.Count(WM_HISTO_CLOSED), 0);
}

TEST_F(Sheet, EmptyHistogramsDrawNoBars) {
    // A count is scaled against the maximum onto 200: 3 of 3 gives 200, and 1 of 3 gives 66 after
    // truncation. A zero maximum gives zero height.
    EXPECT_EQ(CHistogramArea::BarHeight(5, 0), 0);
    EXPECT_EQ(CHistogramArea::BarHeight(3, 3), 200);
    EXPECT_EQ(CHistogramArea::BarHeight(1, 3), 66);
    CChannelPageState& red = sheet->m_pageRed;
    std::fill(std::begin(red.m_inputHisto), std::end(red.m_inputHisto), 7);
    // Zero maxima with non-zero counts, and limits outside 0..255, must still draw nothing on the
    // area.
    red.m_nInputMax = 0;
    red.m_nOutputMax = 0;
    red.m_nMin = 300;  // limits off the area draw nothing either
    red.m_nMax = -1;
    const QImage area = Child<QWidget>(&sheet->m_pageRed, CChannelPage::IDC_HISTOGRAM)->grab().toImage();
    // Every fifth pixel in both directions must be white.
    for (int x = 0; x < area.width(); x += 5)
        for (int y = 0; y < area.height(); y += 5) ASSERT_EQ(area.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

}  // namespace
