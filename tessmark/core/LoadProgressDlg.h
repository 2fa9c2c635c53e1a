#pragma once
// The "Loading Image..." window that an image's long operations advance from 0 to
// 100 percent, shown through the suite's one progress window.
#include "platform/core/Progress.h"

#include <memory>
#include <string>

namespace tessmark {

class CLoadProgressDlg {
public:
    inline static constexpr const char* kCaption = "Loading Image...";

    // Creates the window: range 0 .. 100 at position 0.
    bool Create();
    bool Exists() const { return m_window != nullptr; }
    // Shows the percentage (held within 0 .. 100).
    void SetPos(int percent);
    // m_percent up by one and shown, never beyond 100.
    void Advance();
    void DestroyWindow();
    // The window's caption (the commands show "Rectifying Image..." and
    // "Registering Image..." in it).
    void SetCaption(const std::string& caption);

    int m_pos = 0;
    int m_percent = 0;

private:
    std::unique_ptr<platform::IProgress> m_window;
};

}  // namespace tessmark
