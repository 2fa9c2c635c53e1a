// The document's opening, closing and commands.
#include "ShellFixture.h"

#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomDocObjects.h"
#include "skyloom/app/SkyloomGlobals.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorProps.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include <QListWidget>

#include <cstring>

namespace {

using namespace shelltest;

// Installs the document's owned objects before any document of the fixture is made.
struct ObjectsInstalled {
    // Being declared before doc in DocFixture, this member is built first, so the objects are
    // installed before the document is constructed.
    ObjectsInstalled() { InstallDocumentObjects(); }
};

// A document with its commands, outside a running program.
struct DocFixture : ::testing::Test {
    DocFixture() {
        // Points the user profile at the temporary folder, so the working LUT path can be checked
        // against it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.file("profile")));
        doc.AddView(&views);
        g_strInstallDir = "/opt/vantorel";
        // The pending open strings are globals; clearing them keeps values from an earlier test
        // out of this one.
        g_strOpenPath.clear();
        g_strOpenExt.clear();
        g_strOpenTitle.clear();
    }
    // Closing through the commands object frees what the document owns, such as the load tool and
    // the vector dialog.
    ~DocFixture() override { commands.OnCloseDocument(); }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    ObjectsInstalled installed;
    CSkyloomDoc doc;
    // Declared after doc, so the document exists when the commands object is built from it.
    CSkyloomDocCommands commands{doc};
    // Receives the hints the document sends to its views.
    HintRecorder views;
};

TEST_F(DocFixture, OpeningRecordsTheFileFromThePendingStrings) {
    struct Case {
        const char* pendingExt;
        const char* pendingTitle;
        const char* path;
        const char* ext;
        const char* title;
    };
    // In the last case the ".b" in the folder name is ignored: the extension comes from the file
    // name and is lower-cased ("t-3"), and the title is the lower-cased stem ("imagery").
    const Case cases[] = {
        // Pending strings that match the path stay as the caller set them.
        {"tif", "scene", "/data/Scene.tif", "tif", "scene"},
        // An empty pending extension counts as matching.
        {"", "given", "/data/Other.TIF", "", "given"},
        // Pending strings of another file are derived from the path again.
        {"mrz", "old", "/data/New File.TIF", "tif", "new file"},
        {"mrz", "old", "/data/a.b/IMAGERY.T-3", "t-3", "imagery"},
    };
    for (const Case& c : cases) {
        g_strOpenExt = c.pendingExt;
        g_strOpenTitle = c.pendingTitle;
        g_strOpenPath = c.path;
        ASSERT_TRUE(commands.OnOpenDocument(c.path)) << c.path;
        EXPECT_EQ(doc.m_strImagePath, c.path);
        EXPECT_EQ(doc.m_state.strPath, c.path);
        EXPECT_EQ(doc.m_strExtension, c.ext) << c.path;
        EXPECT_EQ(doc.m_strImageTitle, c.title) << c.path;
        // The working table lives in the user's profile folder, never the program's.
        EXPECT_EQ(doc.m_strLutFile, dir.file("profile/VANTOREL/temp$lut.sys"));
        EXPECT_EQ(doc.m_strInstallDir, "/opt/vantorel");
        // A successful open clears the new-document flag.
        EXPECT_EQ(doc.m_bNewDocument, 0);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocFixture, ShapefilesAreRefused) {
    // A shapefile path is refused whatever the case of its extension, with one message, and the
    // document stays new.
    for (const char* path : {"/data/roads.shp", "/data/ROADS.SHP"}) {
        ui.messages.clear();
        g_strOpenExt = "tif";
        EXPECT_FALSE(commands.OnOpenDocument(path)) << path;
        EXPECT_EQ(ui.texts(), std::vector<std::string>({"Format is unsupported without loading image"}));
        EXPECT_EQ(doc.m_bNewDocument, 1);
    }
}

TEST_F(DocFixture, ChangeBandsFillsTheLoadToolOnce) {
    struct Case {
        int bands;
        int red, green, blue;
    };
    // Default channels: with 5 bands red, green and blue take bands 1, 2, 3; with 2 bands blue
    // falls back to 1; with 1 band all three use band 1.
    for (const Case& c : {Case{5, 1, 2, 3}, Case{2, 1, 2, 1}, Case{1, 1, 1, 1}}) {
        CSkyloomDoc d;
        CSkyloomDocCommands cmds(d);
        d.m_display.bands = static_cast<std::uint16_t>(c.bands);
        d.m_display.rows = 400;
        d.m_display.cols = 300;
        // Only the first band gets a description; the others are listed as "Band N".
        std::strcpy(d.m_image[0].m_bandDescription[0], "Red edge");
        cmds.OnChangeBands();
        CLoadToolDlg* tool = d.m_pLoadTool.get();
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->HasWindow());
        EXPECT_TRUE(tool->isVisible());
        EXPECT_EQ(tool->m_pDoc, &d);
        EXPECT_EQ(tool->m_bShown, 1);
        EXPECT_EQ(tool->m_nBands, c.bands);
        EXPECT_EQ(tool->m_nRed, c.red);
        EXPECT_EQ(tool->m_nGreen, c.green) << c.bands;
        EXPECT_EQ(tool->m_nBlue, c.blue) << c.bands;
        EXPECT_EQ(tool->m_strRows, "No of Rows  :400");
        EXPECT_EQ(tool->m_strCols, "No of Cols  :300");
        EXPECT_EQ(tool->m_strBands, "No of Bands :" + std::to_string(c.bands));
        ASSERT_EQ(tool->ChannelCount(), c.bands);
        EXPECT_EQ(tool->m_listChannels->item(0)->text(), "[ 1 ] :Red edge");
        if (c.bands > 1) EXPECT_EQ(tool->m_listChannels->item(1)->text(), "[ 2 ] :Band 2");
        // Shown again later: not filled a second time.
        tool->OnCancel();
        cmds.OnChangeBands();
        EXPECT_EQ(tool->ChannelCount(), c.bands);
        EXPECT_TRUE(tool->isVisible());
        // Closing the document releases the load tool.
        cmds.OnCloseDocument();
        EXPECT_FALSE(d.m_pLoadTool);
    }
}

TEST_F(DocFixture, BandsBeyondTheDescriptionsListWithoutOne) {
    doc.m_display.bands = 502;
    commands.OnChangeBands();
    ASSERT_EQ(doc.m_pLoadTool->ChannelCount(), 502);
    // Bands up to 500 fall back to "Band N"; band 502 is listed with an empty description.
    EXPECT_EQ(doc.m_pLoadTool->m_listChannels->item(499)->text(), "[ 500 ] :Band 500");
    EXPECT_EQ(doc.m_pLoadTool->m_listChannels->item(501)->text(), "[ 502 ] :");
}

TEST_F(DocFixture, UseTrackerTogglesForGeoTiffAndProducts) {
    struct Case {
        const char* ext;
        bool toggles;
        bool enabled;
    };
    // Offered wherever it toggles, so a product's Region Statistics can be reached.
    const Case cases[] = {{"tif", true, true},  {"TIF", true, true},   {"t-3", true, true},
                          {"avh", true, true},  {"T-3", false, false}, {"mrz", false, false},
                          {"bmp", false, false}};
    for (const Case& c : cases) {
        doc.m_strExtension = c.ext;
        doc.m_bTracker = 0;
        views.hints.clear();
        commands.OnUseTracker();
        EXPECT_EQ(doc.m_bTracker, c.toggles ? 1 : 0) << c.ext;
        // A repaint hint is sent on every call, even when the tracker does not change.
        EXPECT_EQ(views.hints, std::vector<long>({HINT_REPAINT})) << c.ext;
        // The update handler is called directly with a fresh command-UI object.
        platform::CCmdUI ui(ID_USE_TRACKER);
        commands.OnUpdateUseTracker(ui);
        EXPECT_EQ(ui.m_enabled, c.enabled) << c.ext;
        EXPECT_EQ(ui.m_check, c.toggles ? 1 : 0) << c.ext;
    }
}

TEST_F(DocFixture, CoordinateModesAndRefresh) {
    platform::CommandRoute road({&commands});
    // A new document starts in image coordinates.
    EXPECT_EQ(road.Update(ID_IMAGE_COORDS).check, 1);
    EXPECT_EQ(road.Update(ID_GEOCODED_COORDS).check, 0);
    EXPECT_TRUE(road.Execute(ID_GEOCODED_COORDS));
    EXPECT_EQ(doc.m_coordMode, COORDS_GEOCODED);
    EXPECT_EQ(road.Update(ID_IMAGE_COORDS).check, 0);
    EXPECT_EQ(road.Update(ID_GEOCODED_COORDS).check, 1);
    EXPECT_TRUE(road.Execute(ID_IMAGE_COORDS));
    EXPECT_EQ(doc.m_coordMode, COORDS_IMAGE);
    // Refresh sends exactly one repaint hint.
    EXPECT_TRUE(road.Execute(ID_REFRESH));
    EXPECT_EQ(views.hints, std::vector<long>({HINT_REPAINT}));
    // The empty handlers run and change nothing.
    for (int id : {int(ID_BRIGHT_CONTRAST), int(ID_DATA_PROFILE), int(ID_HELP_FINDER)}) EXPECT_TRUE(road.Execute(id));
    EXPECT_EQ(views.hints.size(), 1u);
}

TEST_F(DocFixture, ProjectionInfoOnlyForGeoTiff) {
    doc.m_strExtension = "mrz";
    doc.m_strImagePath = "/nonexistent/scene.mrz";
    commands.OnProjectionInfo();
    // A non-GeoTIFF document produces no message at all.
    EXPECT_TRUE(ui.messages.empty());
    doc.m_strExtension = "TIF";
    doc.m_strImagePath = "/nonexistent/scene.TIF";
    // Only for a TIF extension does it try to open the file, so the missing path leads to a
    // message.
    commands.OnProjectionInfo();  // the open fails and says so
    EXPECT_FALSE(ui.messages.empty());
}

TEST_F(DocFixture, VectorPropertiesCommandsShowTheDialogAndClosingRemovesTheLayers) {
    // A temporary folder of its own, which hides the fixture's folder inside this test.
    sky::testing::TempDir dir;
    doc.m_strImagePath = dir.file("scene.tif");
    platform::CommandRoute road({&commands});
    // Both command ids show the same dialog bound to the document and its layer list, and send one
    // vector-properties hint.
    for (int id : {int(ID_VECTOR_PROPERTIES), int(ID_VECTOR_PROPS_BUTTON)}) {
        views.hints.clear();
        EXPECT_TRUE(road.Execute(id)) << id;
        CVectorProps* props = doc.m_pVectorProps.get();
        ASSERT_NE(props, nullptr);
        EXPECT_TRUE(props->HasWindow());
        EXPECT_TRUE(props->isVisible());
        EXPECT_EQ(props->m_pDoc, &doc);
        EXPECT_EQ(props->m_pLayers, doc.m_pLayers.get());
        EXPECT_EQ(doc.m_pLayers->m_strImagePath, doc.m_strImagePath);
        EXPECT_EQ(views.hints, std::vector<long>({HINT_VECTOR_PROPS}));
        // Hidden between ids, so the second command must show it again.
        props->OnHide();
    }
    shapefix::ShpWriter w(5);
    // One closed square polygon, written as a layer whose path the scripted UI returns from the
    // next dialog.
    w.MultiPart(5, {{{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}}});
    ui.answerDialogs({shapefix::WriteLayer(dir.file("fields"), w)});
    doc.m_pVectorProps->OnAddLayer();
    ASSERT_EQ(doc.m_pLayers->m_nLayers, 1);
    // The added layer takes the document's image path.
    EXPECT_EQ(doc.m_pLayers->m_pLayers[0]->m_strImagePath, doc.m_strImagePath);
    // The dialog's window goes first and takes the layers with it; then the list and
    // the dialog are freed.
    commands.OnCloseDocument();
    EXPECT_FALSE(doc.m_pLayers);
    EXPECT_FALSE(doc.m_pVectorProps);
}

TEST_F(DocFixture, CommandsObjectIsFoundByItsDocument) {
    // Of finds the commands object built for a document; a document without one gives nullptr.
    EXPECT_EQ(CSkyloomDocCommands::Of(&doc), &commands);
    CSkyloomDoc other;
    EXPECT_EQ(CSkyloomDocCommands::Of(&other), nullptr);
    {
        // The second commands object is found only while it exists; once it is destroyed, Of
        // returns nullptr again.
        CSkyloomDocCommands second(other);
        EXPECT_EQ(CSkyloomDocCommands::Of(&other), &second);
    }
    EXPECT_EQ(CSkyloomDocCommands::Of(&other), nullptr);
}

}  // namespace
