#pragma once
// Test seam: answers message boxes, file dialogs and the colour and font pickers
// from a script and keeps what was shown. Installed for the lifetime of the object.
#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sky::testing {

class ScriptedUi : public platform::IUserInterface {
public:
    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Next answers of message boxes, in order; when none is queued the box's first button.
    void answerMessages(std::initializer_list<int> answers);
    // Next answers of file and folder dialogs; an empty string stands for Cancel.
    void answerDialogs(std::initializer_list<std::string> paths);

    // Next answers of the colour picker; std::nullopt stands for Cancel, as does an
    // empty queue.
    void answerColors(std::initializer_list<std::optional<platform::COLORREF>> colors);
    // Next answers of the font picker; std::nullopt (or an empty queue) is Cancel.
    void answerFonts(std::initializer_list<std::optional<platform::FontChoice>> fonts);

    // Next answers of input boxes; std::nullopt (or an empty queue) is Cancel.
    void answerInputs(std::initializer_list<std::optional<std::string>> texts);

    int messageBox(const platform::MessageRequest& request) override;
    std::optional<std::string> fileDialog(const platform::FileDialogRequest& request) override;
    std::optional<platform::COLORREF> colorDialog(const platform::ColorRequest& request) override;
    std::optional<platform::FontChoice> fontDialog(const platform::FontRequest& request) override;
    std::optional<std::string> inputBox(const platform::InputRequest& request) override;

    std::vector<platform::MessageRequest> messages;
    // Runs while a message box is up, before it is answered: what is on disk then.
    std::function<void(const platform::MessageRequest&)> whileShown;
    std::vector<platform::FileDialogRequest> dialogs;
    std::vector<platform::ColorRequest> colorRequests;
    std::vector<platform::FontRequest> fontRequests;
    std::vector<platform::InputRequest> inputRequests;

    // Texts of the boxes shown, in order.
    std::vector<std::string> texts() const;
    std::string lastText() const { return messages.empty() ? std::string() : messages.back().text; }

private:
    std::deque<int> m_messageAnswers;
    std::deque<std::string> m_dialogAnswers;
    std::deque<std::optional<platform::COLORREF>> m_colorAnswers;
    std::deque<std::optional<platform::FontChoice>> m_fontAnswers;
    std::deque<std::optional<std::string>> m_inputAnswers;
    platform::IUserInterface* m_previous;
};

// Keeps the calls made on progress windows, as "Caption:...", "Status:...", "Range:0,3", "Step".
class ProgressRecorder {
public:
    ProgressRecorder();
    ~ProgressRecorder();
    std::vector<std::string> calls;
    int created = 0;
    int steps = 0;
    std::vector<int> positions;  // every SetPos, in order
};

// Records the codes of platform::exitProgram instead of ending the test program,
// for the lifetime of the object.
class ExitRecorder {
public:
    ExitRecorder();
    ~ExitRecorder();
    ExitRecorder(const ExitRecorder&) = delete;
    ExitRecorder& operator=(const ExitRecorder&) = delete;
    std::vector<int> codes;
};

// Keeps the files that commands report written (platform::fileWritten) instead of
// handing them to a program, for the lifetime of the object.
class WrittenFileRecorder {
public:
    WrittenFileRecorder();
    ~WrittenFileRecorder();
    WrittenFileRecorder(const WrittenFileRecorder&) = delete;
    WrittenFileRecorder& operator=(const WrittenFileRecorder&) = delete;
    struct Written {
        std::string path;
        const platform::CDocument* displayFrom = nullptr;
        friend bool operator==(const Written&, const Written&) = default;
    };
    std::vector<Written> files;
};

}  // namespace sky::testing
