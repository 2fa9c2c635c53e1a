#pragma once
// A launcher over a temporary folder of its own, holding stand-ins that write the
// path they were started as and their argument count to a marker file, and a
// separate folder that is the whole PATH.
#include "launcher/Launcher.h"

#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace launcher::testing {

namespace fs = std::filesystem;

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(own());
        fs::create_directories(onPath());
        if (const char* path = std::getenv("PATH")) m_savedPath = path;
        setenv("PATH", onPath().c_str(), 1);
        platform::overrideExecutableDir(own());
        m_launcher = std::make_unique<CLauncher>();
        m_launcher->Main().move(100, 40);
        m_launcher->Main().show();
    }
    void TearDown() override {
        m_launcher.reset();
        platform::overrideAvailableArea({});
        platform::overrideExecutableDir({});
        if (m_savedPath) setenv("PATH", m_savedPath->c_str(), 1);
        else unsetenv("PATH");
    }

    std::string own() const { return dir.file("bin"); }
    std::string onPath() const { return dir.file("path"); }
    std::string marker() const { return dir.file("started.txt"); }

    // A stand-in program `file` in the folder.
    void Install(const std::string& folder, const std::string& file) const {
        const std::string path = folder + "/" + file;
        sky::testing::writeFile(path, "#!/bin/sh\necho \"$0 $#\" >> '" + marker() + "'\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    // Lines the stand-ins wrote so far.
    std::vector<std::string> Started() const {
        std::vector<std::string> lines;
        std::istringstream in(sky::testing::readFile(marker()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Waits until the stand-ins wrote `count` lines in all; false when they do not.
    bool WaitForStarts(size_t count) const {
        for (int i = 0; i < 500 && Started().size() < count; ++i) QTest::qWait(10);
        return Started().size() == count;
    }

    CLauncher& Launcher() { return *m_launcher; }

    // The group window, opened the way a user reaches it.
    CGroupForm& Open(const std::string& form) {
        static const std::map<std::string, std::pair<std::string, std::string>> roads = {
            {"gc", {"", "GCP"}},
            {"classify", {"", "classify"}},
            {"enhancer", {"", "Enhancer"}},
            {"Tools", {"", "Tools"}},
            {"ApplicationsF", {"Tools", "Applications"}},
            {"DataImportf", {"Tools", "DataImport"}},
            {"Utilitiesf", {"Tools", "Utilities"}},
            {"TQMS", {"ApplicationsF", "tqm"}},
        };
        const auto& [opener, button] = roads.at(form);
        Click(opener, button);
        CGroupForm* opened = Launcher().Form(form);
        EXPECT_NE(opened, nullptr) << form;
        return *opened;
    }
    // Presses a button of a group window, opening the window first; without a window
    // the strip's button with that key.
    void Click(const std::string& form, const std::string& button) {
        if (form.empty()) return Launcher().ButtonClick(button);
        CGroupForm* showing = Launcher().Form(form);
        QPushButton* b = Button(showing && showing->isVisible() ? *showing : Open(form), button);
        ASSERT_NE(b, nullptr) << form << "." << button;
        b->click();
    }
    static QPushButton* Button(QWidget& form, const std::string& name) {
        return form.findChild<QPushButton*>(QString::fromStdString(name));
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;

private:
    std::optional<std::string> m_savedPath;
    std::unique_ptr<CLauncher> m_launcher;
};

}  // namespace launcher::testing
