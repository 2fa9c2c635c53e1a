// Start-up, the Open commands, roles and window places, the extension table, the band
// question and the Environment Settings.
#include "tessmark/app/Dialogs.h"
#include "tessmark/app/TessmarkCommands.h"
#include "tessmark/app/tests/TessmarkFixture.h"

#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <set>

using namespace tmtest;

namespace {

class AppOpen : public TessmarkTest {};

TEST_F(AppOpen, StartsWithNoDocumentAndTheMainMenu) {
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_EQ(Frame().CurrentMenu(), IDR_MAINFRAME);
    EXPECT_EQ(Frame().windowTitle().toStdString(), CMainFrame::kTitle);
    EXPECT_TRUE(Command(ID_OPEN_CORRECTED).enabled);
    EXPECT_FALSE(Command(ID_RESET_OPEN_STATE).enabled);
}

TEST_F(AppOpen, MasterAndUncorrectedTakeTheirRolesAndPlaces) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif"));
    ASSERT_NE(unc, nullptr);
    EXPECT_EQ(unc->m_role, CTessmarkDoc::kUncorrected);
    EXPECT_EQ(FrameOf(unc)->x(), 0);
    EXPECT_EQ(FrameOf(unc)->y(), 0);
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->m_role, CTessmarkDoc::kCorrected);
    EXPECT_EQ(FrameOf(master)->x(), State().mainViewWidth + 20);
    EXPECT_TRUE(State().correctedOpen && State().uncorrectedOpen && State().gcpSessionOpen);
    EXPECT_EQ(State().correctedPath, master->GetPathName());
    EXPECT_EQ(State().uncorrectedPath, unc->GetPathName());
    EXPECT_EQ(State().masterImageInfo.cols, 50);
    EXPECT_EQ(State().masterImageInfo.rows, 40);
    EXPECT_EQ(master->GetTitle(), "Corrected Image  :  master.tif  ");
    EXPECT_EQ(unc->GetTitle(), "UnCorrected Image  :  unc.tif  ");
    EXPECT_EQ(Frame().CurrentMenu(), IDR_TESSMARKTYPE);
    EXPECT_FALSE(ViewOf(master)->Bitmap().isNull());

    // Both Open Corrected entries only refuse now.
    for (int id : {ID_OPEN_CORRECTED, ID_OPEN_CORRECTED_TB}) {
        Run(id);
        EXPECT_EQ(ui.lastText(), "Corrected Image Already Exists. \n Close all and open new one");
    }
    for (int id : {ID_OPEN_UNCORRECTED, ID_OPEN_UNCORRECTED_TB}) {
        Run(id);
        EXPECT_EQ(ui.lastText(), "UnCorrected Image Already Exists. \n Close all and open new one");
    }
    EXPECT_EQ(app->Documents().size(), 2u);
    // Closing frees the role for a new image.
    app->CloseDocument(master);
    Flush();
    EXPECT_FALSE(State().correctedOpen);
    EXPECT_NE(OpenAs(ID_OPEN_CORRECTED, Tiff("master2.tif")), nullptr);
}

// The title keeps the name as the user typed it: one point before the extension,
// whatever its length.
TEST_F(AppOpen, TitlesKeepTheExtensionAsTyped) {
    const std::string z9 = dir.file("scene.z9");
    sky::testing::writeFile(z9, fixture::SizeHeader(30, 30) + fixture::BilRaster(30, 30, 8, 2, fixture::Ramp));
    const std::string mrz = dir.file("scene.MRZ");
    sky::testing::writeFile(mrz, fixture::MrzHeader(30, 30, 3, 1, 8) + fixture::BilRaster(30, 30, 3, 1, fixture::Ramp));
    const struct {
        std::string path;
        const char* name;
    } cases[] = {{z9, "scene.z9"}, {mrz, "scene.MRZ"}, {Pct("scene.pct", 30, 30), "scene.pct"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTessmarkDoc* doc = OpenAs(ID_OPEN_CORRECTED, c.path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetTitle(), std::string("Corrected Image  :  ") + c.name + "  ");
        app->CloseDocument(doc);
        Flush();
        // Opened for viewing only, the title is the file's name.
        doc = OpenAs(ID_FILE_OPEN, c.path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetTitle(), c.name);
        app->CloseDocument(doc);
        Flush();
    }
}

TEST_F(AppOpen, AWindowFitsItsImageOrItsSize) {
    struct Case {
        int cols, rows;
    };
    for (const Case c : {Case{50, 40}, Case{900, 700}}) {
        CTessmarkDoc* doc = OpenAs(ID_OPEN_CORRECTED, Tiff("fit.tif", c.rows, c.cols));
        ASSERT_NE(doc, nullptr);
        Flush();
        const QSize shown = ViewOf(doc)->viewport()->size();
        const QSize display(doc->Image()->GetViewCols(), doc->Image()->GetViewRows());
        // The whole display when it is smaller than the window size, else the window size.
        EXPECT_GE(shown.width(), std::min(display.width(), State().mainViewWidth)) << c.cols;
        EXPECT_GE(shown.height(), std::min(display.height(), State().mainViewHeight)) << c.cols;
        EXPECT_LE(shown.width(), std::max(display.width(), State().mainViewWidth) + 20) << c.cols;
        app->CloseDocument(doc);
        Flush();
    }
}

// A role is asked for the file of its own dialog: cancelled, or the file refused, no
// request is left for the image that opens next, by whatever command.
TEST_F(AppOpen, ACancelledOrRefusedOpenLeavesNoRolePending) {
    const std::string refused = dir.file("refused.mrz");
    sky::testing::writeFile(refused, "not a header");
    const struct {
        const char* name;
        int command;
        std::string chosen;  // empty: the dialog is cancelled
    } cases[] = {
        {"Open Corrected, cancelled", ID_OPEN_CORRECTED, ""},
        {"Open Corrected, file refused", ID_OPEN_CORRECTED_TB, refused},
        {"Open Uncorrected, cancelled", ID_OPEN_UNCORRECTED, ""},
        {"Open Uncorrected, file refused", ID_OPEN_UNCORRECTED_TB, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.answerDialogs({c.chosen});
        Run(c.command);
        Flush();
        EXPECT_FALSE(State().pendingCorrected);
        EXPECT_FALSE(State().pendingUncorrected);
        // The next image, asked for as the other role or for viewing, is what it was asked as.
        const int next = c.command == ID_OPEN_CORRECTED || c.command == ID_OPEN_CORRECTED_TB ? ID_OPEN_UNCORRECTED
                                                                                               : ID_FILE_OPEN;
        CTessmarkDoc* doc = OpenAs(next, Tiff("next.tif"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_role, next == ID_OPEN_UNCORRECTED ? CTessmarkDoc::kUncorrected : CTessmarkDoc::kNoRole);
        EXPECT_NE(doc->GetTitle().rfind("Corrected Image", 0), 0u) << doc->GetTitle();
        EXPECT_FALSE(State().correctedOpen);
        app->CloseDocument(doc);
        Flush();
    }
    // The reset command still clears a request.
    State().pendingUncorrected = true;
    OpenAs(ID_FILE_OPEN, Tiff("plain.tif"));
    Run(ID_RESET_OPEN_STATE);
    EXPECT_FALSE(State().pendingUncorrected);
}

TEST_F(AppOpen, TheDialogStartsInTheDataFolderThenBesideTheImageOrWhereTheUserChose) {
    ASSERT_EQ(platform::rememberedFolder(), "");  // earlier tests' folders are gone
    ui.answerDialogs({"", ""});
    Run(ID_FILE_OPEN);
    Run(ID_FILE_OPEN);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].initialDir, dir.path());
    EXPECT_EQ(ui.dialogs[0].title, "Open Image File");
    // "Tif Files" comes first; each of the five formats can be picked from the list, and every file.
    const auto entries = platform::convertFilter(ui.dialogs[0].filter);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "Tif Files(*.tif) (*.tif *.TIF)");
    // Each pattern as the dialog shows it: with its upper-case twin, every file as "*".
    for (const char* pattern : {"(*.tif ", "(*.mrz ", "(*.z9 ", "(*.pct ", "(*.grd ", "(*)"}) {
        const bool offered = std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
            return e.find(pattern) != std::string::npos;
        });
        EXPECT_TRUE(offered) << pattern << " has no entry of its own in " << ui.dialogs[0].filter;
    }
    EXPECT_EQ(ui.dialogs[1].initialDir, dir.path());  // nothing chosen yet
    EXPECT_TRUE(ui.messages.empty());
    // An image open elsewhere: the next dialog starts beside it.
    std::filesystem::create_directories(dir.file("scenes"));
    const std::string image = Tiff("scenes/a.tif");
    ASSERT_TRUE(app->OpenDocumentFile(image));
    Flush();
    ui.answerDialogs({""});
    Run(ID_FILE_OPEN);
    EXPECT_EQ(ui.dialogs.back().initialDir, dir.file("scenes"));
    // Closed, the folder the user chose last counts.
    app->CloseDocument(DocOf(image));
    Flush();
    std::filesystem::create_directories(dir.file("chosen"));
    ui.answerDialogs({dir.file("chosen/none.tif"), ""});
    Run(ID_FILE_OPEN);
    Run(ID_FILE_OPEN);
    EXPECT_EQ(ui.dialogs.back().initialDir, dir.file("chosen"));
}

TEST_F(AppOpen, WithoutTheDataFolderTheHomeFolder) {
    unsetenv("VANTOREL");
    ui.answerDialogs({""});
    Run(ID_FILE_OPEN);
    EXPECT_EQ(ui.lastText(), "Environment Variable not Set");
    // The detail names the variable and what it must point at.
    EXPECT_NE(ui.messages.at(0).detail.find("VANTOREL"), std::string::npos);
    EXPECT_NE(ui.messages.at(0).detail.find("folder that holds your images"), std::string::npos);
    EXPECT_EQ(ui.dialogs.at(0).initialDir, platform::environment("HOME").value_or("/"));
    EXPECT_EQ(ui.messages.at(0).caption, "Vantorel : Tessmark & Rectification");
}

TEST_F(AppOpen, ExtensionsByTheLastPointInAnyCase) {
    std::filesystem::create_directories(dir.file("my.images"));
    struct Case {
        std::string name;
        bool opens;
    } cases[] = {{"upper.TIF", true},        {"mixed.Tif", true},  {"my.images/scene.tif", true},
                 {"four.tiff", false},        {"noext", false},     {"my.images/grid.Pct", true}};
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (c.name.find("Pct") != std::string::npos) Pct(c.name, 20, 20);
        else Tiff(c.name);
        ui.messages.clear();
        CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, path);
        EXPECT_EQ(doc != nullptr, c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(ui.lastText(), "Could not open file " + path) << c.name;
        }
    }
    EXPECT_EQ(CTessmarkDoc::ExtensionOf("/a.b/c"), "");
    EXPECT_EQ(CTessmarkDoc::FormatOf(".Z9"), CTessmarkDoc::Format::Z9);
    EXPECT_EQ(CTessmarkDoc::FormatOf(".grd"), CTessmarkDoc::Format::Grid);
    EXPECT_EQ(CTessmarkDoc::FormatOf(".MRZ"), CTessmarkDoc::Format::Mrz);
    // A refused file leaves no window behind.
    EXPECT_EQ(Frame().ChildFrames().size(), app->Documents().size());
}

// A named pipe chosen as an image is refused at once, with the path and the reason,
// whichever road it comes by: File > Open, the recent-file list or the command line.
TEST_F(AppOpen, ANamedPipeIsRefusedAtOnceOnEveryRoad) {
    // Generous for a sanitised build on a busy machine; an open that waits on the
    // pipe's writer never returns at all.
    constexpr auto kAtOnce = std::chrono::seconds(10);
    for (const char* name : {"pipe.mrz", "pipe.z9", "pipe.pct", "pipe.tif", "pipe.grd"}) {
        SCOPED_TRACE(name);
        fixture::NamedPipe pipe(dir.file(name));
        const auto start = std::chrono::steady_clock::now();
        ui.messages.clear();
        EXPECT_EQ(OpenAs(ID_FILE_OPEN, pipe.Path()), nullptr);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Could not open file " + pipe.Path());
        EXPECT_EQ(ui.messages[0].detail, "not a regular file");

        app->m_recentFileList.Add(pipe.Path());
        ui.messages.clear();
        Run(ID_FILE_MRU_FILE1);
        Flush();
        EXPECT_EQ(ui.lastText(), "Could not open file " + pipe.Path());
        EXPECT_EQ(app->m_recentFileList.GetCount(), 0);  // the entry that no longer opens goes
        EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
    }
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_TRUE(Frame().ChildFrames().empty());
    fixture::NamedPipe pipe(dir.file("named.mrz"));
    app.reset();
    app = std::make_unique<CTessmarkApp>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(app->InitInstance({pipe.Path()}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
    EXPECT_EQ(ui.lastText(), "Could not open file " + pipe.Path());
}

// A file named on the command line that cannot be opened says what File > Open says of
// it, and the program goes on without it, as after a refused File > Open.
TEST_F(AppOpen, ACommandLineFileThatCannotBeOpenedSaysWhyAndTheProgramGoesOn) {
    const std::string damaged = Tiff("damaged.tif");
    {
        std::string bytes = sky::testing::readFile(damaged);
        bytes.resize(40);  // the directory the header points at is gone
        sky::testing::writeFile(damaged, bytes);
    }
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"damaged TIFF", damaged},
        {"text file", dir.file("notes.tif")},
        {"missing", dir.file("missing.tif")},
        {"damaged .mrz", dir.file("short.mrz")},
    };
    sky::testing::writeFile(dir.file("notes.tif"), "These are notes, not an image.\n");
    sky::testing::writeFile(dir.file("short.mrz"), "not a header");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        EXPECT_EQ(OpenAs(ID_FILE_OPEN, c.path), nullptr);
        ASSERT_EQ(ui.messages.size(), 1u);
        const platform::MessageRequest byMenu = ui.messages[0];
        EXPECT_FALSE(byMenu.detail.empty());

        app.reset();
        ui.messages.clear();
        app = std::make_unique<CTessmarkApp>();
        ASSERT_TRUE(app->InitInstance({c.path}));
        Flush();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, byMenu.text);
        EXPECT_EQ(ui.messages[0].detail, byMenu.detail);
        EXPECT_TRUE(app->Documents().empty());
        EXPECT_TRUE(Frame().ChildFrames().empty());
        EXPECT_TRUE(Frame().isVisible());
        // The program goes on: the next image opens.
        app->m_askBands = [](const BandsRequest& r) { return std::optional(BandsAnswer{r.red, r.green, r.blue}); };
        EXPECT_NE(OpenAs(ID_FILE_OPEN, Tiff("good.tif")), nullptr);
    }
}

// A file whose kind Tessmark does not open says so, beside the path.
TEST_F(AppOpen, AnUnknownKindSaysWhy) {
    const struct {
        const char* name;
        const char* detail;
    } cases[] = {
        {"scene.tiff", "Tessmark opens images ending in .tif, .mrz, .z9, .pct and .grd, not .tiff."},
        {"scene", "Tessmark opens images ending in .tif, .mrz, .z9, .pct and .grd; this name has no extension."},
    };
    for (const auto& c : cases) {
        const std::string path = Tiff(c.name);
        ui.messages.clear();
        EXPECT_EQ(OpenAs(ID_FILE_OPEN, path), nullptr);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Could not open file " + path);
        EXPECT_EQ(ui.messages[0].detail, c.detail);
    }
    ui.messages.clear();
    EXPECT_EQ(OpenAs(ID_FILE_OPEN, dir.file("missing.tif")), nullptr);
    EXPECT_EQ(ui.messages.at(0).detail, "No such file or directory");
}

// A refused header shows one box: the reader's own where it tells one (".mrz",
// GeoTIFF), else "File is not in proper format"; the file and the reason beneath it.
TEST_F(AppOpen, ARefusedHeaderShowsOneBoxNamingTheFile) {
    const auto mrz = [](const std::string& firstBlock) { return fixture::MrzWithFirstBlock(firstBlock, 12 * 10 * 3); };
    const char* notProper = "File is not in proper format";
    const char* mrzRefused = "Error in reading mrz header";
    const struct {
        const char* name;
        std::string bytes;
        const char* text;
        std::string reason;  // what the detail says after the path
    } cases[] = {
        {"short.z9", fixture::SizeHeader(30, 30) + std::string(100, 'x'), notProper, "its header"},
        {"nosize.pct", std::string(6000, '\0'), notProper, "its header"},
        {"rows.mrz", mrz("2147483648 10 3 1 1 0 0 mrz 0.0.01 8"), mrzRefused,
         "its rows field (the first of the header) reads \"2147483648\", a number too large for it"},
        {"bands.mrz", mrz("12 10 x 1 1 0 0 mrz 0.0.01 8"), mrzRefused,
         "its bands field (the third of the header) reads \"x\", not a whole number"},
        {"nine.mrz", fixture::MrzHeader(9, 12, 1, 1, 8) + std::string(9 * 12, '\1'), mrzRefused,
         "its rows are 9, outside 10 to 10000"},
        {"text.tif", "II*\0not a tiff at all", "failure in makegeo\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        sky::testing::writeFile(path, c.bytes);
        ui.messages.clear();
        EXPECT_EQ(OpenAs(ID_OPEN_CORRECTED, path), nullptr);
        ASSERT_EQ(ui.messages.size(), 1u) << ui.messages.back().text;
        EXPECT_EQ(ui.messages[0].text, c.text);
        EXPECT_EQ(ui.messages[0].detail.rfind(path + ": " + c.reason, 0), 0u) << ui.messages[0].detail;
        if (c.text == notProper)
            EXPECT_NE(ui.messages[0].detail.find(std::to_string(c.bytes.size()) + " bytes"), std::string::npos)
                << ui.messages[0].detail;
    }
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_TRUE(Frame().ChildFrames().empty());
    EXPECT_TRUE(Frame().isEnabled());
}

TEST_F(AppOpen, BandDefaultsFollowTheBandCountAndChoicesStayInside) {
    struct Case {
        std::uint16_t bands;
        int red, green, blue;
    } cases[] = {{1, 1, 1, 1}, {2, 1, 2, 1}, {4, 1, 2, 3}};
    for (const Case& c : cases) {
        bandRequests.clear();
        ASSERT_NE(OpenAs(ID_FILE_OPEN, Tiff("b" + std::to_string(c.bands) + ".tif", 10, 10, c.bands)), nullptr);
        ASSERT_EQ(bandRequests.size(), 1u);
        EXPECT_EQ(bandRequests[0].bands, c.bands);
        EXPECT_EQ(bandRequests[0].red, c.red);
        EXPECT_EQ(bandRequests[0].green, c.green);
        EXPECT_EQ(bandRequests[0].blue, c.blue);
    }
    // A band the image lacks is refused and asked again, with the user's choice to
    // correct; Cancel then ends the open: nothing opens with an earlier choice.
    bandRequests.clear();
    bandAnswers = {{1, 5, 1}};
    app->m_askBands = [this, first = true](const BandsRequest& r) mutable -> std::optional<BandsAnswer> {
        bandRequests.push_back(r);
        if (!first) return std::nullopt;
        first = false;
        return BandsAnswer{1, 5, 1};
    };
    EXPECT_EQ(OpenAs(ID_FILE_OPEN, Tiff("two.tif", 10, 10, 2)), nullptr);
    ASSERT_EQ(bandRequests.size(), 2u);
    EXPECT_EQ(ui.lastText(), "Band 5 is not in this image: it has 2 bands.");
    EXPECT_EQ(bandRequests[1].red, 1);
    EXPECT_EQ(bandRequests[1].green, 5);
    EXPECT_EQ(bandRequests[1].blue, 1);
    EXPECT_TRUE(app->Documents().empty() || !DocOf(dir.file("two.tif")));
}

TEST_F(AppOpen, SaveIsDisabledAndTheTablesAgree) {
    ASSERT_NE(OpenAs(ID_FILE_OPEN, Tiff("a.tif")), nullptr);
    EXPECT_FALSE(Command(ID_FILE_SAVE).enabled);
    EXPECT_TRUE(Command(ID_GCP_COLLECTION).enabled);
    EXPECT_TRUE(Command(ID_BRIGHT_CONTRAST).enabled);  // the brightness and contrast window is there
    EXPECT_TRUE(Command(ID_LOAD_VECTORS).enabled);
    EXPECT_FALSE(Command(ID_EDIT_COPY).enabled);
    std::set<int> inMenus;
    const std::function<void(const platform::MenuItem&)> walk = [&](const platform::MenuItem& m) {
        if (m.id) inMenus.insert(m.id);
        for (const auto& i : m.items) walk(i);
    };
    for (int bar : {IDR_MAINFRAME, IDR_TESSMARKTYPE})
        for (const auto& m : MenuBar(bar)) walk(m);
    for (const auto& m : PopupMenus(IDR_GCP_MENU)) walk(m);
    for (int id : inMenus) EXPECT_NE(FindCommand(id), nullptr) << id;
    for (const auto& a : AcceleratorTable()) EXPECT_NE(FindCommand(a.id), nullptr) << a.keys;
    // Rectify and Register are reached by their keys only.
    EXPECT_FALSE(inMenus.count(ID_RECTIFY) || inMenus.count(ID_REGISTER));
}

TEST_F(AppOpen, RecentFilesKeepFour) {
    for (int i = 0; i < 5; ++i) ASSERT_NE(OpenAs(ID_FILE_OPEN, Tiff("r" + std::to_string(i) + ".tif", 10, 10)), nullptr);
    EXPECT_EQ(app->m_recentFileList.GetCount(), 4);
    EXPECT_EQ(app->m_recentFileList[0], dir.file("r4.tif"));
}

TEST_F(AppOpen, EnvironmentSettings) {
    // A refused size keeps the dialog open; given up, nothing changes (not even the
    // size that was accepted beside it).
    WhenModal<CEnvironmentDlg>([](CEnvironmentDlg& d) {
        d.Edit(CEnvironmentDlg::IDC_MAIN_SIZE)->setText("700");
        d.Edit(CEnvironmentDlg::IDC_CHILD_SIZE)->setText("5000");
        d.accept();
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    Run(ID_ENVIRONMENT_SETTINGS);
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Please enter an integer between 100 and 1200."}));
    EXPECT_EQ(State().mainViewWidth, 400);
    EXPECT_EQ(State().childViewWidth, 400);
    ui.messages.clear();
    WhenModal<CEnvironmentDlg>([](CEnvironmentDlg& d) {
        d.Edit(CEnvironmentDlg::IDC_MAIN_SIZE)->setText("5");
        d.Edit(CEnvironmentDlg::IDC_CHILD_SIZE)->setText("300");
        d.accept();  // refused: the dialog stays
        d.Edit(CEnvironmentDlg::IDC_MAIN_SIZE)->setText("900");
        d.accept();
    });
    Run(ID_ENVIRONMENT_SETTINGS);
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Please enter an integer between 100 and 1200.",
                                                    "Size may be memory intensive. \n Continuing ...!"}));
    EXPECT_EQ(State().mainViewWidth, 900);
    EXPECT_EQ(State().mainViewHeight, 900);
    EXPECT_EQ(State().childViewWidth, 300);
    WhenModal<CEnvironmentDlg>([](CEnvironmentDlg& d) { d.reject(); });
    Run(ID_ENVIRONMENT_SETTINGS);
    EXPECT_EQ(State().mainViewWidth, 900);
    // The next image opens in a window of the new size.
    CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, Tiff("big.tif", 1000, 1000, 1));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Image()->GetViewCols(), 500);
}

}  // namespace

namespace {

TEST_F(AppOpen, ASecondWindowKeepsTitleAndSession) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif"));
    ASSERT_NE(OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif")), nullptr);
    Frame().ActivateFrame(FrameOf(unc));
    Run(ID_WINDOW_NEW);
    Flush();
    ASSERT_EQ(Frame().FramesOf(unc).size(), 2u);
    EXPECT_EQ(unc->GetTitle(), "UnCorrected Image  :  unc.tif  ");
    Frame().FramesOf(unc).back()->close();
    Flush();
    EXPECT_EQ(Frame().FramesOf(unc).size(), 1u);
    EXPECT_TRUE(State().gcpSessionOpen);
    // A refused file does not end the session either.
    EXPECT_EQ(OpenAs(ID_FILE_OPEN, dir.file("missing.tif")), nullptr);
    EXPECT_TRUE(State().gcpSessionOpen);
    // Nothing closes while an image operation runs.
    {
        CTessmarkApp::Busy busy(*app);
        FrameOf(unc)->close();
        Flush();
        EXPECT_EQ(DocOf(unc->GetPathName()), unc);
    }
}

}  // namespace
