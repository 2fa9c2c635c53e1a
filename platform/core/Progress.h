#pragma once
// What long operations need of a progress window. The GUI's progress dialog
// implements it; core code gets one from makeProgress(), tests install a recorder.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual bool Create() = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual int SetPos(int pos) = 0;
    virtual int StepIt() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool DestroyWindow() = 0;
};

// A progress that shows nothing: what core code gets without a GUI.
class NullProgress : public IProgress {
public:
    void SetCaption(const std::string&) override {}
    bool Create() override { return true; }
    void SetStatus(const std::string&) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    int SetPos(int pos) override { int old = m_pos; m_pos = pos; return old; }
    int StepIt() override { return m_pos++; }
    void Show() override {}
    void Hide() override {}
    bool DestroyWindow() override { return true; }

private:
    int m_pos = 0;
};

using ProgressFactory = std::function<std::unique_ptr<IProgress>()>;
void setProgressFactory(ProgressFactory factory);
std::unique_ptr<IProgress> makeProgress();

// Busy cursor while an object of this type lives. The GUI installs the hooks.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    static void setHooks(std::function<void()> begin, std::function<void()> end);
    static int depth();
};

}  // namespace platform
