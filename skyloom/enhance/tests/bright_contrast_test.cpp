// The brightness and contrast window: its sliders and RESET post 1087 to the owner,
// CLOSE hides it with its values kept.
#include "skyloom/enhance/BrightContrast.h"

#include "skyloom/app/Hints.h"

#include <QPushButton>
#include <QSlider>
#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Owner : platform::IMessageWindow {
    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t) override {
        sent.push_back(message);
        return 0;
    }
    void PostMessage(unsigned message, std::uintptr_t, std::intptr_t) override { posted.push_back(message); }
    void Invalidate() override {}
    std::vector<unsigned> sent, posted;
};

// Simulates a drag: press the handle, move it, then release. Each Release call is expected to post
// exactly one message.
void Release(QSlider* slider, int position) {
    slider->setSliderDown(true);
    slider->setValue(position);
    slider->setSliderDown(false);
}

// The sliders start at 127 of 255 for brightness and 100 of 200 for contrast. The button named
// "1148" restores both values and posts once. Nothing is ever sent synchronously. Button "2" only
// hides the window, so it keeps its window and its values, and button "1" is not visible.
TEST(BrightContrast, SlidersAndResetPostToTheOwner) {
    Owner owner;
    CBrightContrast dlg(&owner);
    EXPECT_FALSE(dlg.HasWindow());
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    EXPECT_EQ(dlg.m_sliderBrightness->maximum(), 255);
    EXPECT_EQ(dlg.m_sliderContrast->maximum(), 200);
    EXPECT_EQ(dlg.m_sliderBrightness->value(), 127);
    EXPECT_EQ(dlg.m_sliderContrast->value(), 100);

    Release(dlg.m_sliderBrightness, 200);
    Release(dlg.m_sliderContrast, 40);
    EXPECT_EQ(dlg.m_nBrightness, 200);
    EXPECT_EQ(dlg.m_nContrast, 40);
    EXPECT_EQ(owner.posted, (std::vector<unsigned>{WM_BRIGHT_CONTRAST, WM_BRIGHT_CONTRAST}));

    owner.posted.clear();
    dlg.findChild<QPushButton*>("1148")->click();
    EXPECT_EQ(owner.posted, std::vector<unsigned>{WM_BRIGHT_CONTRAST});
    EXPECT_EQ(dlg.m_nBrightness, 127);
    EXPECT_EQ(dlg.m_nContrast, 100);
    EXPECT_EQ(dlg.m_sliderBrightness->value(), 127);
    EXPECT_TRUE(owner.sent.empty());

    Release(dlg.m_sliderBrightness, 10);
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.HasWindow());
    EXPECT_EQ(dlg.m_nBrightness, 10);
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1")->isVisible());
}

// The keyboard moves a slider as well as the mouse: each key posts the new value.
TEST(BrightContrast, KeysMoveTheSliders) {
    Owner owner;
    CBrightContrast dlg(&owner);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    // The cases run in order on the same dialog, so each expectation starts from the previous
    // value. Right moves brightness from 127 to 128, and PageDown then moves it from 128 down by
    // one page step. Left moves contrast from 100 to 99, and End moves it to its maximum of 200.
    const struct {
        QSlider* slider;
        int key;
        int* value;
        int expected;
    } cases[] = {
        {dlg.m_sliderBrightness, Qt::Key_Right, &dlg.m_nBrightness, 128},
        {dlg.m_sliderBrightness, Qt::Key_PageDown, &dlg.m_nBrightness, 128 - dlg.m_sliderBrightness->pageStep()},
        {dlg.m_sliderContrast, Qt::Key_Left, &dlg.m_nContrast, 99},
        {dlg.m_sliderContrast, Qt::Key_End, &dlg.m_nContrast, 200},
    };
    for (const auto& c : cases) {
        owner.posted.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(c.slider, &press);
        EXPECT_EQ(*c.value, c.expected) << c.key;
        EXPECT_EQ(owner.posted, std::vector<unsigned>{WM_BRIGHT_CONTRAST}) << c.key;
    }
    // Setting the values from the owner posts nothing back.
    owner.posted.clear();
    // OnInitDialog pushes the member values into the sliders without posting to the owner.
    dlg.m_nBrightness = 50;
    dlg.OnInitDialog();
    EXPECT_TRUE(owner.posted.empty());
}

}  // namespace
