#pragma once
// A display window of a chosen width, for tests that size the display.
#include "skyloom/doc/SkyloomDoc.h"

namespace sky::testing {

class FixedWindow : public IDisplayWindow {
public:
    explicit FixedWindow(int width) : m_width(width) {}
    int DisplayWindowWidth() const override { return m_width; }

    int m_width;
};

}  // namespace sky::testing
