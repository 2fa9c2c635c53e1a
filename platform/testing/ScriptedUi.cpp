/*
 * Test doubles for the platform's interface seams. ScriptedUi installs itself as the user
 * interface and puts back the one it replaced when destroyed. It logs every request and answers
 * from per-kind queues, taking the front answer first. ProgressRecorder, ExitRecorder and
 * WrittenFileRecorder each install a progress factory or handler that logs into their members. On
 * destruction they reset that factory or handler to null, not to the earlier one.
 */
#include "ScriptedUi.h"

#include "platform/core/System.h"

#include <memory>

namespace sky::testing {

ScriptedUi::ScriptedUi() : m_previous(platform::userInterface()) { platform::setUserInterface(this); }

ScriptedUi::~ScriptedUi() { platform::setUserInterface(m_previous); }

void ScriptedUi::answerMessages(std::initializer_list<int> answers) {
    m_messageAnswers.insert(m_messageAnswers.end(), answers.begin(), answers.end());
}

void ScriptedUi::answerDialogs(std::initializer_list<std::string> paths) {
    m_dialogAnswers.insert(m_dialogAnswers.end(), paths.begin(), paths.end());
}

int ScriptedUi::messageBox(const platform::MessageRequest& request) {
    messages.push_back(request);
    // whileShown runs before an answer is taken, so it sees the state while the box would be up.
    if (whileShown) whileShown(request);
    // With nothing queued, the answer is the one platform::defaultAnswer picks from the box's
    // flags.
    if (m_messageAnswers.empty()) return platform::defaultAnswer(request.flags);
    int answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUi::fileDialog(const platform::FileDialogRequest& request) {
    dialogs.push_back(request);
    if (m_dialogAnswers.empty()) return std::nullopt;
    std::string path = m_dialogAnswers.front();
    m_dialogAnswers.pop_front();
    // A queued empty path is used up like any other answer and comes back as Cancel.
    if (path.empty()) return std::nullopt;
    return path;
}

void ScriptedUi::answerColors(std::initializer_list<std::optional<platform::COLORREF>> colors) {
    m_colorAnswers.insert(m_colorAnswers.end(), colors.begin(), colors.end());
}

void ScriptedUi::answerFonts(std::initializer_list<std::optional<platform::FontChoice>> fonts) {
    m_fontAnswers.insert(m_fontAnswers.end(), fonts.begin(), fonts.end());
}

namespace {
// Pops the next scripted answer; an empty queue and a queued nullopt both give nullopt, which
// callers treat as Cancel.
template <typename T>
std::optional<T> takeFront(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    auto answer = queue.front();
    queue.pop_front();
    return answer;
}
}  // namespace

std::optional<platform::COLORREF> ScriptedUi::colorDialog(const platform::ColorRequest& request) {
    colorRequests.push_back(request);
    return takeFront(m_colorAnswers);
}

std::optional<platform::FontChoice> ScriptedUi::fontDialog(const platform::FontRequest& request) {
    fontRequests.push_back(request);
    return takeFront(m_fontAnswers);
}

void ScriptedUi::answerInputs(std::initializer_list<std::optional<std::string>> texts) {
    m_inputAnswers.insert(m_inputAnswers.end(), texts.begin(), texts.end());
}

std::optional<std::string> ScriptedUi::inputBox(const platform::InputRequest& request) {
    inputRequests.push_back(request);
    return takeFront(m_inputAnswers);
}

std::vector<std::string> ScriptedUi::texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

namespace {
class RecordingProgress : public platform::IProgress {
public:
    // Logs each progress call into the recorder as a text line, a counter or a position. It keeps
    // its own position, so SetPos and StepIt return the value held before the call.
    explicit RecordingProgress(ProgressRecorder* r) : m_r(r) {}
    void SetCaption(const std::string& c) override { m_r->calls.push_back("Caption:" + c); }
    bool Create() override { m_r->created++; m_r->calls.push_back("Create"); return true; }
    void SetStatus(const std::string& t) override { m_r->calls.push_back("Status:" + t); }
    void SetRange(int lo, int hi) override {
        m_r->calls.push_back("Range:" + std::to_string(lo) + "," + std::to_string(hi));
    }
    void SetStep(int s) override { m_r->calls.push_back("SetStep:" + std::to_string(s)); }
    int SetPos(int p) override {
        m_r->positions.push_back(p);
        int old = m_pos;
        m_pos = p;
        return old;
    }
    // Steps by one whatever SetStep gave: after SetPos(5), StepIt returns 5 and leaves 6.
    int StepIt() override { m_r->steps++; return m_pos++; }
    void Show() override {}
    void Hide() override { m_r->calls.push_back("Hide"); }
    bool DestroyWindow() override { m_r->calls.push_back("Destroy"); return true; }

private:
    ProgressRecorder* m_r;
    int m_pos = 0;
};
}  // namespace

ProgressRecorder::ProgressRecorder() {
    // The factory captures this, so every progress it creates writes into this recorder, which
    // must outlive them.
    platform::setProgressFactory([this] { return std::make_unique<RecordingProgress>(this); });
}

ProgressRecorder::~ProgressRecorder() { platform::setProgressFactory(nullptr); }

ExitRecorder::ExitRecorder() {
    // Exit codes are collected instead of ending the process.
    platform::setExitHandler([this](int code) { codes.push_back(code); });
}

ExitRecorder::~ExitRecorder() { platform::setExitHandler(nullptr); }

WrittenFileRecorder::WrittenFileRecorder() {
    // Each report keeps the path and the document pointer as given, in order.
    platform::setFileWrittenHandler(
        [this](const std::string& path, const platform::CDocument* displayFrom) { files.push_back({path, displayFrom}); });
}

WrittenFileRecorder::~WrittenFileRecorder() { platform::setFileWrittenHandler(nullptr); }

}  // namespace sky::testing
