#pragma once
// When a slider's value counts. A drag counts once, when it is released; keys, the
// wheel and clicks beside the handle move the slider without a drag, so they count as
// soon as the value changes. Values the program sets (equal to what `taken` gives
// back) count not, so a dialog may set its sliders from its members freely.
#include <functional>

class QSlider;

namespace platform {

void TakeSliderMoves(QSlider* slider, std::function<int()> taken, std::function<void()> take);

}  // namespace platform
