// Before a tool writes: outputs that are inputs are refused, existing ones asked about
// unless the user has agreed already.
#include "tools/common/OutputChecks.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Each case gets a fresh scripted UI and a fresh consent object, so answers, agreements and shown
// messages cannot carry over from one case to the next.
TEST(OutputChecks, RefusalsComeFirstThenOneQuestionPerExistingOutput) {
    TempDir dir;
    sky::testing::writeFile(dir.file("in.tif"), "scene");
    sky::testing::writeFile(dir.file("old.tif"), "old");
    sky::testing::writeFile(dir.file("old.dat"), "old report");
    // hard.tif names the same file data as in.tif under another name, so a check that compared
    // names alone would let it through; the hard-link case expects it to be refused just like the
    // input.
    std::filesystem::create_hard_link(dir.file("in.tif"), dir.file("hard.tif"));
    const std::string question = " already exists.\nDo you want to replace it?";
    // The empty string stands for an input slot left blank; no case expects it to match an output
    // or to change the verdict.
    const std::vector<std::string> inputs = {dir.file("in.tif"), ""};
    const struct {
        const char* name;
        std::vector<std::string> outputs;
        std::vector<std::string> agreed;
        std::vector<int> answers;
        bool mayWrite;
        std::vector<std::string> texts;  // questions asked; a refusal shows as "refused"
    } cases[] = {
        {"new files", {dir.file("a.tif"), dir.file("a.dat")}, {}, {}, true, {}},
        {"an existing output, Yes", {dir.file("old.tif"), dir.file("a.dat")}, {}, {platform::IDYES}, true,
         {dir.file("old.tif") + question}},
        {"an existing output, No", {dir.file("old.tif"), dir.file("a.dat")}, {}, {platform::IDNO}, false,
         {dir.file("old.tif") + question}},
        {"both exist, No to the second", {dir.file("old.tif"), dir.file("old.dat")}, {},
         {platform::IDYES, platform::IDNO}, false, {dir.file("old.tif") + question, dir.file("old.dat") + question}},
        {"agreed at the save dialog", {dir.file("old.tif"), dir.file("old.dat")}, {dir.file("old.tif")},
         {platform::IDYES}, true, {dir.file("old.dat") + question}},
        {"the input", {dir.file("in.tif")}, {dir.file("in.tif")}, {}, false, {"refused"}},
        {"a hard link to the input", {dir.file("a.tif"), dir.file("hard.tif")}, {}, {}, false, {"refused"}},
        {"the report over the input, the image existing", {dir.file("old.tif"), dir.file("in.tif")}, {}, {}, false,
         {"refused"}},
    };
    for (const auto& c : cases) {
        ScriptedUi ui;
        ui.answerMessages({});
        // Answers are queued one per expected question, in order: "both exist, No to the second"
        // queues Yes then No, sees two questions and ends with false.
        for (int a : c.answers) ui.answerMessages({a});
        tools::COutputConsent consent;
        // An agreed path is not asked about again, as the save-dialog case shows (only old.dat is
        // asked), but agreeing to the input itself still ends in a refusal.
        for (const auto& path : c.agreed) consent.Agree(path);
        EXPECT_EQ(consent.MayWrite(c.outputs, inputs), c.mayWrite) << c.name;
        std::vector<std::string> texts;
        // A message whose detail names the input is recorded as "refused" instead of its text, so
        // the cases do not depend on the refusal wording; the report-over-input case expects no
        // question about the existing old.tif, because the refusal comes first.
        for (const auto& m : ui.messages)
            texts.push_back(m.detail.find("Input: " + dir.file("in.tif")) != std::string::npos ? "refused" : m.text);
        EXPECT_EQ(texts, c.texts) << c.name;
    }
    // The input still holds "scene", so no case, including the hard link, wrote through to it.
    EXPECT_EQ(sky::testing::readFile(dir.file("in.tif")), "scene");
}

TEST(OutputChecks, AnAgreementServesOneRun) {
    TempDir dir;
    sky::testing::writeFile(dir.file("old.tif"), "old");
    ScriptedUi ui;
    tools::COutputConsent consent;
    consent.Agree(dir.file("old.tif"));
    // With the agreement in place the existing file may be written and no message is shown.
    EXPECT_TRUE(consent.MayWrite({dir.file("old.tif")}, {}));
    EXPECT_TRUE(ui.messages.empty());
    // Forget drops the agreement, so the same path is asked about again; answering No makes
    // MayWrite false, with exactly one message shown.
    consent.Forget();
    ui.answerMessages({platform::IDNO});
    EXPECT_FALSE(consent.MayWrite({dir.file("old.tif")}, {}));
    EXPECT_EQ(ui.messages.size(), 1u);
}

}  // namespace
