// The library as a client program uses it: loaded with QLibrary, one factory
// resolved, the windows run by the library's own Qt dialogs.
#include "DiscprobeFixture.h"
#include "cdcatalogue/discprobe/Platterlens.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using discprobe::tests::CdShelf;
using discprobe::tests::ModalScript;
using Step = ModalScript::Step;

// The steps that bring the library's drive choice to the folder: its own list holds
// the discs of this machine, if any, then the folder choice.
std::vector<Step> chooseFolder(const std::string& root) {
    std::vector<Step> steps;
    if (discprobe::SystemDriveProvider().drives().size() > 1)
        steps.push_back({"Dialog", [](QWidget* w) {
                             auto* combo = w->findChild<QComboBox*>("Combo1");
                             combo->setCurrentIndex(combo->count() - 1);
                             w->findChild<QPushButton*>("OKButton")->click();
                         }});
    steps.push_back({"QFileDialog", [root](QWidget* w) {
                         auto* picker = static_cast<QFileDialog*>(w);
                         picker->setDirectory(QString::fromStdString(root));
                         static_cast<QDialog*>(picker)->accept();  // the picker's own accept
                     }});
    return steps;
}

std::unique_ptr<discprobe::Platterlens> create(QLibrary& library) {
    EXPECT_TRUE(library.load()) << library.errorString().toStdString();
    auto factory = reinterpret_cast<discprobe::CreatePlatterlensFunction>(library.resolve(discprobe::kFactoryName));
    EXPECT_TRUE(factory);
    return std::unique_ptr<discprobe::Platterlens>(factory ? factory() : nullptr);
}

TEST(Client, OnlyTheFactoryIsExported) {
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", DISCPROBE_FILE});
    ASSERT_TRUE(nm.waitForFinished(20000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList names;
    for (const QString& line : QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.split(' ', Qt::SkipEmptyParts).last();
    EXPECT_EQ(names, QStringList{"CreatePlatterlens"});
}

TEST(Client, LoadsFromTheProgramsFolderAndHandsBackTheImagery) {
    CdShelf shelf;
    const std::string root = shelf.cd("cd");
    QLibrary library(DISCPROBE_FILE);
    auto lens = create(library);
    ASSERT_TRUE(lens);
    EXPECT_EQ(lens->filePath(), "");

    auto steps = chooseFolder(root);
    // Without a sheet database beside the library the window says so (a message to
    // close), the reading stops and the window closes itself; with one it waits for
    // LOAD DATA.
    steps.push_back({"QMessageBox", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, true});
    steps.push_back({"Form7", [](QWidget* w) { w->findChild<QPushButton*>("LoadData")->click(); }, true});
    ModalScript script(steps);
    EXPECT_TRUE(lens->showDialog());
    EXPECT_EQ(lens->filePath(), QString::fromStdString(shelf.imagery));
}

TEST(Client, ShowsTheThreeTabsFilledFromACdCopy) {
    CdShelf shelf;
    const std::string root = shelf.cd("cd", discprobe::tests::gridScene());
    // The library reads the sheet database from its own folder: a copy of it in the
    // shelf, beside the database.
    const std::string copy = shelf.dir.file("libDiscprobe.so");
    std::filesystem::copy_file(DISCPROBE_FILE, copy);
    shelf.database();
    QLibrary library(QString::fromStdString(copy));
    auto lens = create(library);
    ASSERT_TRUE(lens);

    QStringList shown;
    auto steps = chooseFolder(root);
    steps.push_back({"Form7", [&shown](QWidget* w) {
                         for (const char* name : {"Prdnum", "sensor", "Quad", "Imgrec", "Tllat", "brlondms", "Mode"})
                             shown << w->findChild<QLineEdit*>(name)->text();
                         for (const char* name : {"List3", "List2", "List1"})
                             shown << QString::number(w->findChild<QListWidget*>(name)->count());
                         w->findChild<QPushButton*>("LoadData")->click();
                     }});
    ModalScript script(steps);
    EXPECT_TRUE(lens->showDialog());
    EXPECT_EQ(shown, (QStringList{"0412345", "PAN", "A1", "6", "21.", "77d 00m 00s", "Panchromatic", "1", "1", "16"}));
    EXPECT_EQ(lens->filePath(), QString::fromStdString(shelf.imagery));
}

}  // namespace
