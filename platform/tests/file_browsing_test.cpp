#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/gui/FileBrowsing.h"
#include "platform/gui/GuiServices.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/Watchdog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace platform;

std::string typeByName(const QString& name) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return (type.comment().isEmpty() ? type.name() : type.comment()).toStdString();
}

// Waits until the model has read the folder (every entry typed), then the type it
// shows for a file of it; nothing when the folder was not read.
std::optional<std::string> typeOnceListed(QFileSystemModel& model, QSignalSpy& loaded, const QString& folder,
                                      const QString& name) {
    const auto done = [&] {
        return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& a) { return a.at(0) == folder; });
    };
    for (int i = 0; i < 600 && !done(); ++i) loaded.wait(100);
    if (!done()) return std::nullopt;
    return model.type(model.index(folder + "/" + name)).toStdString();
}

constexpr unsigned char kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// A file's content never decides its type: a PNG without a telling name is not
// called a PNG image, and a text named .png is.
TEST(FileBrowsing, TheModelTypesFilesByTheirNamesAlone) {
    sky::testing::TempDir dir;
    const std::string png(std::begin(kPngStart), std::end(kPngStart));
    sky::testing::writeFile(dir.file("scan"), png + std::string(64, '\0'));
    sky::testing::writeFile(dir.file("notes.png"), "plain words, no picture\n");
    sky::testing::writeFile(dir.file("scene.tif"), "II*");
    std::filesystem::create_directory(dir.file("cd1"));
    std::unique_ptr<QFileSystemModel> model(newFileSystemModel(nullptr));
    QSignalSpy loaded(model.get(), &QFileSystemModel::directoryLoaded);
    const QString folder = QString::fromStdString(dir.path().string());
    model->setRootPath(folder);
    for (const char* name : {"scan", "notes.png", "scene.tif"})
        EXPECT_EQ(typeOnceListed(*model, loaded, folder, name), typeByName(name)) << name;
    EXPECT_NE(typeOnceListed(*model, loaded, folder, "scan"),
              QMimeDatabase().mimeTypeForName("image/png").comment().toStdString());
    EXPECT_EQ(typeOnceListed(*model, loaded, folder, "cd1"), "Folder");
    EXPECT_EQ(model->iconProvider(), nameOnlyIconProvider());
}

// As root, /proc/kmsg holds every reader until the kernel speaks: a folder tree or a
// dialog that read it to type it froze for good.
TEST(FileBrowsing, ListingProcReadsNoFile) {
    if (!QFileInfo("/proc/kmsg").isReadable()) GTEST_SKIP() << "/proc/kmsg cannot be read here";
    sky::testing::Watchdog dog("listing /proc in the file model");
    std::unique_ptr<QFileSystemModel> model(newFileSystemModel(nullptr));
    QSignalSpy loaded(model.get(), &QFileSystemModel::directoryLoaded);
    model->setRootPath("/proc");
    EXPECT_EQ(typeOnceListed(*model, loaded, "/proc", "kmsg"), typeByName("kmsg"));
    model.reset();  // the model's reader ends with it
}

// Typed into the name box of every kind of dialog, /proc is listed and the dialog
// answers: each lists by name, in Qt's own dialog.
TEST(FileBrowsing, DialogsOpenOnProcWithoutReadingItsFiles) {
    if (!QFileInfo("/proc/kmsg").isReadable()) GTEST_SKIP() << "/proc/kmsg cannot be read here";
    sky::testing::Watchdog dog("the file dialogs on /proc");
    installGuiServices();
    for (FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save, FileDialogKind::Folder}) {
        SCOPED_TRACE(int(kind));
        struct Seen {
            bool qtDialog = false, byName = false;
            std::optional<std::string> kmsgType;
        } seen;
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen.qtDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            seen.byName = dialog->iconProvider() == nameOnlyIconProvider();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            auto* model = dialog->findChild<QFileSystemModel*>();
            if (edit && model) {
                QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
                QTest::keyClicks(edit, "/proc/");  // what the completer offers
                dialog->setDirectory("/proc");     // and the list
                seen.kmsgType = typeOnceListed(*model, loaded, "/proc", "kmsg");
            }
            dialog->reject();
        });
        FileDialogRequest request;
        request.kind = kind;
        if (kind == FileDialogKind::Open) EXPECT_FALSE(GetOpenFileName(request).has_value());
        if (kind == FileDialogKind::Save) EXPECT_FALSE(GetSaveFileName(request).has_value());
        if (kind == FileDialogKind::Folder) EXPECT_FALSE(BrowseForFolder("Folder").has_value());
        EXPECT_TRUE(seen.qtDialog);
        EXPECT_TRUE(seen.byName);
        ASSERT_TRUE(seen.kmsgType.has_value());
        // A folder dialog lists no files (but would have typed them all the same).
        EXPECT_EQ(*seen.kmsgType, kind == FileDialogKind::Folder ? std::string() : typeByName("kmsg"));
    }
    setUserInterface(nullptr);
}

TEST(FileBrowsing, OnlyFoldersThatCanBeListedCount) {
    sky::testing::TempDir dir;
    sky::testing::writeFile(dir.file("a.tif"), "II*");
    const struct {
        std::string folder;
        bool listed;
    } cases[] = {
        {dir.path().string(), true},
        {"/proc", true},
        {dir.file("gone"), false},
        {dir.file("a.tif"), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(canListFolder(c.folder), c.listed) << c.folder;
}

}  // namespace
