#pragma once
// A window that receives the program's own numbered messages. A sent message runs
// the receiver's handler before SendMessage returns; a posted one runs later, from
// the event loop, and is dropped if the receiver is gone by then. Tools that talk to
// the view owning them hold this interface, so they can be driven without widgets.
#include <cstdint>

namespace platform {

class IMessageWindow {
public:
    virtual ~IMessageWindow() = default;
    virtual long SendMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) = 0;
    virtual void PostMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) = 0;
    // Repaints the whole window.
    virtual void Invalidate() = 0;
};

}  // namespace platform
