/*
 * Calls take when a drag is released, and on any change outside a drag whose value differs from
 * what taken returns.
 */
#include "platform/gui/SliderMoves.h"

#include <QSlider>

namespace platform {

void TakeSliderMoves(QSlider* slider, std::function<int()> taken, std::function<void()> take) {
    QObject::connect(slider, &QSlider::sliderReleased, slider, take);
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     [slider, taken = std::move(taken), take = std::move(take)](int value) {
                         if (!slider->isSliderDown() && value != taken()) take();
                     });
}

}  // namespace platform
