// Named pipes where Thermascan expects a disc's files, a calibration table or an image
// to correct: each is refused at once with a message, never waited on. A watchdog
// ends the test if anything waits.
#include "importers/thermascan/core/WeatherScene.h"
#include "importers/thermascan/core/tests/WeatherFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fx = thermascan::testdata;

TEST(FifoInputs, EachFileOfATaskRefusedAtOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> fifos;                   // in the disc folder
        std::function<void(const std::string&)> others;   // real files beside them
        int task;                                         // 0 report, 1 import, 2 panoramic
    };
    const Case cases[] = {
        {"leader", {"LEADER.AVH"}, [](const std::string& d) { fx::WriteBytes(d + "/IMAGERY.AVH", fx::ImageryBytes({})); }, 0},
        {"imagery", {"IMAGERY.AVH"}, [](const std::string& d) { fx::WriteBytes(d + "/LEADER.AVH", fx::LeaderBytes({})); }, 1},
        {"level 1-B file", {"level1b.avh"},
         [](const std::string& d) { fx::WriteBytes(d + "/LUT.DAT", fx::LutText(fx::LinearTables())); }, 1},
        {"calibration table", {"LUT.DAT"},
         [](const std::string& d) { fx::WriteBytes(d + "/level1b.avh", fx::Level1bBytes(fx::Level1bRecipe{})); }, 1},
        {"image to correct", {"N12_D.tif"}, [](const std::string&) {}, 2},
    };
    for (const Case& c : cases) {
        sky::testing::TempDir dir;
        const std::string disc = dir.file("disc"), out = dir.file("out");
        std::filesystem::create_directory(disc);
        std::filesystem::create_directory(out);
        for (const auto& name : c.fifos) ASSERT_EQ(::mkfifo((disc + "/" + name).c_str(), 0600), 0) << c.what;
        c.others(disc);
        sky::testing::ScriptedUi ui;
        sky::testing::ExitRecorder exits;
        thermascan::CWeatherScene scene;
        scene.m_inputPath = disc + "/" + c.fifos.front();
        scene.m_outputFolder = out;
        scene.m_channels = {true, true, true, true, true};
        ::alarm(20);  // a reader that waits is killed, and the test fails
        bool ok = true;
        if (c.task == 0) ok = scene.WriteHeaderReport().has_value();
        if (c.task == 1) ok = scene.ImportDisc();
        if (c.task == 2) ok = scene.ApplyPanoramicCorrection(scene.m_inputPath, c.fifos.front(), out);
        ::alarm(0);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(ui.messages.empty()) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(out)) << c.what;
    }
}

}  // namespace
