// The vector properties dialog on real layers under the offscreen platform: adding,
// styling, removing and closing, the redraw messages of both programs, the preview.
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/FindShp.h"
#include "skyloom/vector/gui/VectorProps.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/core/Document.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GuiServices.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ColorTables.h"
#include "raster/tests/TiffFixture.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using shapefix::DbfField;
using shapefix::DbfWriter;
using shapefix::ShpWriter;
using platform::RGB;

class VectorProps : public ::testing::Test {
protected:
    // Builds the dialog around the fixture's document and layers and calls Create before returning
    // it, so each test gets a dialog with its windows in place. The sendToFirstView hook is
    // replaced with a recorder: every message the dialog sends to the document's first view lands
    // in sent, so tests can count redraw requests. The expectations pin the target document and
    // the argument pair (1, 0) on every send.
    std::unique_ptr<CVectorProps> Make(VectorPropsVariant v = VectorPropsVariant::Skyloom()) {
        v.sendToFirstView = [this](platform::CDocument* d, unsigned m, std::uintptr_t w, std::intptr_t l) {
            EXPECT_EQ(d, &doc);
            EXPECT_EQ(w, 1u);
            EXPECT_EQ(l, 0);
            sent.push_back(m);
        };
        auto props = std::make_unique<CVectorProps>(std::move(v));
        props->m_pDoc = &doc;
        props->m_pLayers = &layers;
        props->Create();
        return props;
    }

    // A polygon layer of one square with a two-field table.
    std::string Layer(const std::string& name, int fields = 2) {
        ShpWriter w(5);
        w.MultiPart(5, {{{10, -90}, {10, -70}, {30, -70}, {30, -90}, {10, -90}}});
        std::vector<DbfField> f;
        for (int i = 0; i < fields; ++i) f.push_back({i == 0 ? "NAME" : "F" + std::to_string(i), 'C', 4});
        DbfWriter t(f);
        t.Record({"a"});
        return shapefix::WriteLayer(dir.file(name), w, &t);
    }

    // Queues the path as the answer to the next file dialog, so OnAddLayer's open dialog returns
    // it without a user.
    void Add(CVectorProps& props, const std::string& path) {
        ui.answerDialogs({path});
        props.OnAddLayer();
    }

    // Only moves the selection; tests then call the matching handler themselves, so each step of a
    // test runs exactly the handler it names.
    static void Choose(QComboBox* box, int index) { box->setCurrentIndex(index); }

    platform::CDocument doc;
    CLayers layers;
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    // Message values in the order the dialog sent them; tests clear it after setup so only the
    // step under test is counted.
    std::vector<unsigned> sent;
};

TEST_F(VectorProps, WithoutALayerNothingActsButThePickersOpen) {
    // With no layers, every handler below has to return without sending anything or touching a
    // layer.
    auto props = Make();
    props->OnApply();
    props->OnRemoveLayer();
    props->OnRemoveAll();
    props->OnQueryMode();
    props->OnFind();
    props->OnExtract();
    props->OnShowText();
    props->OnApplyLut();
    props->OnVisible();
    props->OnLayerChanged();
    props->OnLayerDropDown();
    props->OnSchemeChanged();
    props->OnHatchChanged();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(props->ActiveLayer(), nullptr);
    EXPECT_FALSE(props->FindDialog()->HasWindow());

    // The pickers still answer; a layer added later brings its own values.
    ui.answerColors({RGB(1, 2, 3)});
    props->OnFillColour();
    EXPECT_EQ(props->m_crFill, RGB(1, 2, 3));
    ui.answerFonts({platform::FontChoice{"Courier", 20, 700, false, false, false}});
    props->OnFont();
    EXPECT_EQ(ui.colorRequests.size(), 1u);
    EXPECT_EQ(ui.fontRequests.size(), 1u);
    // Adding a layer loads that layer's own fill into the dialog, replacing the colour picked
    // before.
    Add(*props, Layer("a"));
    EXPECT_EQ(props->m_crFill, layers.m_pLayers[0]->m_areaStyle.m_crFill);
    EXPECT_EQ(props->m_crFill, RGB(0, 255, 0));
}

TEST_F(VectorProps, ThreeLayersLeaveTheThirdActive) {
    auto props = Make();
    for (const char* name : {"first", "second", "third"}) Add(*props, Layer(name));
    ASSERT_EQ(layers.m_nLayers, 3);
    EXPECT_EQ(props->m_nActiveLayer, 2);
    EXPECT_EQ(props->ActiveLayer(), layers.m_pLayers[2].get());
    ASSERT_EQ(props->m_cbLayers->count(), 3);
    EXPECT_EQ(props->m_cbLayers->itemText(2), "third.shp");
    EXPECT_EQ(props->m_cbLayers->currentIndex(), 2);
    // Every add applies, which asks for a redraw.
    EXPECT_EQ(sent, std::vector<unsigned>(3, 1094u));
    const auto& request = ui.dialogs.back();
    EXPECT_EQ(request.title, "Overlay Vector");
    EXPECT_EQ(request.filter, "(*.shp)|*.shp|");
    EXPECT_EQ(request.defaultExt, "shp");

    // Another extension and Cancel change nothing.
    ui.answerDialogs({dir.file("x.dbf"), ""});
    props->OnAddLayer();
    props->OnAddLayer();
    EXPECT_EQ(layers.m_nLayers, 3);

    // Choosing the first makes it active and loads its styles.
    layers.m_pLayers[0]->m_areaStyle.m_nPenWidth = 3;
    Choose(props->m_cbLayers, 0);
    props->OnLayerChanged();
    EXPECT_EQ(props->ActiveLayer(), layers.m_pLayers[0].get());
    EXPECT_EQ(props->m_cbWidth->currentText(), "3");
    // Dropping the list down refills it: the last layer is active again, query off.
    layers.m_pLayers[2]->m_bQueryMode = 1;
    props->OnLayerDropDown();
    EXPECT_EQ(props->m_nActiveLayer, 2);
}

TEST_F(VectorProps, DrawWritesTheControlsIntoTheActiveLayer) {
    auto props = Make();
    Add(*props, Layer("a"));
    sent.clear();
    // Each control's index maps onto the stored style. The width index is shifted by one, so index
    // 2 stores pen width 3. The line and hatch indices are stored as they are: 3 and 4.
    Choose(props->m_cbWidth, 2);
    Choose(props->m_cbLine, 3);
    Choose(props->m_cbHatch, 4);
    props->OnHatchChanged();
    Choose(props->m_cbSymbol, 1);
    // Index 1 of the field box is F1, because index 0 is NAME.
    Choose(props->m_cbField, 1);
    props->OnFieldChanged();
    props->m_chkShowText->setChecked(true);
    // The three colour answers are consumed in call order: fill, then outline, then text.
    ui.answerColors({RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)});
    props->OnFillColour();
    props->OnOutlineColour();
    props->OnTextColour();
    // The stored symbol size is the spin position plus the step: 4 and 1 give the 5 checked below.
    props->OnSizeSpin(4, 1);
    props->OnApply();
    const CShape& layer = *layers.m_pLayers[0];
    EXPECT_EQ(layer.m_areaStyle.m_nPenWidth, 3);
    EXPECT_EQ(layer.m_areaStyle.m_nPenStyle, 3);
    EXPECT_EQ(layer.m_areaStyle.m_nFillStyle, 4);
    EXPECT_EQ(layer.m_areaStyle.m_crFill, RGB(10, 20, 30));
    EXPECT_EQ(layer.m_areaStyle.m_crOutline, RGB(40, 50, 60));
    EXPECT_EQ(layer.m_labelStyle.m_crText, RGB(70, 80, 90));
    EXPECT_EQ(layer.m_areaStyle.m_strField, "F1");
    EXPECT_TRUE(layer.m_labelStyle.m_bLabelsOn);
    EXPECT_EQ(layer.m_nSymbol, 1);
    EXPECT_EQ(layer.m_nSymbolSize, 5);
    // Only OnApply sends here; the control changes above send nothing.
    EXPECT_EQ(sent, std::vector<unsigned>({1094u}));

    // The checks apply at once.
    props->m_chkVisible->setChecked(false);
    props->OnVisible();
    EXPECT_EQ(layer.m_bVisible, 0);
    props->m_chkApplyLut->setChecked(true);
    props->OnApplyLut();
    EXPECT_EQ(layer.m_areaStyle.m_bColorByScheme, 1);
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(VectorProps, SchemeChangeRebuildsTheColourTableAndApplies) {
    auto props = Make();
    Add(*props, Layer("a"));
    sent.clear();
    const CShape& layer = *layers.m_pLayers[0];
    struct Case {
        int entry;
        int index;
        platform::COLORREF colour;
    };
    // Entry 3 fills the table from the ramp, and entries 1 and 2 from the named colours. Each case
    // checks a single table slot, and each change sends once.
    for (const Case& c : {Case{3, 7, raster::RampColor(7)}, Case{1, 5, raster::NamedColor(5)},
                          Case{2, 9, raster::NamedColor(9)}}) {
        Choose(props->m_cbScheme, c.entry);
        props->OnSchemeChanged();
        EXPECT_EQ(layer.m_areaStyle.m_nColorScheme, c.entry);
        EXPECT_EQ(layer.m_areaStyle.m_colorTable[c.index], c.colour) << c.entry;
    }
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(VectorProps, PreviewOutlinesTransparentAndFillsEveryOtherHatch) {
    auto props = Make();
    Add(*props, Layer("a"));
    props->m_crOutline = RGB(255, 0, 0);
    props->m_crFill = RGB(0, 0, 255);
    // The background is sampled at (5, 5) before any hatch change, as the reference for an
    // unfilled pixel.
    const QRgb background = props->RenderPreview().pixel(5, 5);
    Choose(props->m_cbHatch, CVectorProps::kTransparent);
    props->OnHatchChanged();
    QImage outline = props->RenderPreview();
    // With the transparent hatch, the edge pixel at (10, 35) takes the outline colour and the
    // inner pixel at (35, 35) stays background.
    EXPECT_EQ(outline.pixel(10, 35), qRgb(255, 0, 0));
    EXPECT_EQ(outline.pixel(35, 35), background);
    Choose(props->m_cbHatch, 7);  // FLOODFILL: solid
    props->OnHatchChanged();
    EXPECT_EQ(props->RenderPreview().pixel(35, 35), qRgb(0, 0, 255));
    Choose(props->m_cbHatch, 0);  // horizontal lines: some rows filled, some not
    props->OnHatchChanged();
    QImage hatch = props->RenderPreview();
    int filled = 0;
    // Counts fill-coloured pixels down column 35 over rows 20 to 49. Horizontal lines must fill at
    // least one of these 30 rows but not all of them.
    for (int y = 20; y < 50; ++y) filled += hatch.pixel(35, y) == qRgb(0, 0, 255);
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 30);
}

TEST_F(VectorProps, NegativePenStyleShowsItsAbsoluteValue) {
    auto props = Make();
    Add(*props, Layer("a"));
    layers.m_pLayers[0]->m_areaStyle.m_nPenStyle = -2;
    // The stored style -2 is shown as entry 2, "DOT", and the dialog's own pen style becomes
    // positive.
    props->OnLayerChanged();
    EXPECT_EQ(props->m_cbLine->currentText(), "DOT");
    EXPECT_EQ(props->m_nPenStyle, 2);
}

TEST_F(VectorProps, OnlyTheFirstHundredFieldsAreListed) {
    auto props = Make();
    Add(*props, Layer("wide", 105));
    // A table of 105 fields lists 100 of them. The last listed is F99, because NAME takes index 0.
    EXPECT_EQ(props->m_cbField->count(), 100);
    EXPECT_EQ(props->m_cbField->itemText(99), "F99");
}

TEST_F(VectorProps, FontKeepsTheFaceAndStyleButNotTheSize) {
    auto props = Make();
    Add(*props, Layer("a"));
    // The choice asks for size 20 and sets all three flags. The dialog keeps the family, the
    // weight, italic and underline, leaves the default point size, and strike-out stays off.
    ui.answerFonts({platform::FontChoice{"DejaVu Serif", 20, 700, true, true, true}});
    props->OnFont();
    EXPECT_EQ(props->m_labelFont.family(), "DejaVu Serif");
    EXPECT_EQ(props->m_labelFont.pointSize(), QFont().pointSize());
    EXPECT_TRUE(props->m_labelFont.italic());
    EXPECT_TRUE(props->m_labelFont.underline());
    EXPECT_FALSE(props->m_labelFont.strikeOut());
    EXPECT_EQ(props->m_labelFont.weight(), QFont::Bold);
    props->OnApply();
    // Apply copies the dialog's font into the layer unchanged.
    EXPECT_EQ(layers.m_pLayers[0]->m_labelStyle.m_font, props->m_labelFont);
}

TEST_F(VectorProps, RemovalsRefillAndClearTheDialog) {
    auto props = Make();
    for (const char* name : {"a", "b", "c"}) Add(*props, Layer(name));
    sent.clear();
    // The first layer, "a", is removed. The active layer then moves to the last one (index 1, "c")
    // rather than staying at 0.
    Choose(props->m_cbLayers, 0);
    props->OnLayerChanged();
    props->OnRemoveLayer();
    ASSERT_EQ(layers.m_nLayers, 2);
    EXPECT_EQ(layers.m_pLayers[0]->m_strName, "b");
    EXPECT_EQ(props->m_nActiveLayer, 1);
    EXPECT_EQ(props->m_cbLayers->count(), 2);
    // Remove all empties every list, clears the LUT check and the sample text, and sends once; the
    // removal above sent once too.
    props->OnRemoveAll();
    EXPECT_EQ(layers.m_nLayers, 0);
    EXPECT_EQ(props->m_cbLayers->count(), 0);
    EXPECT_EQ(props->m_cbLine->count(), 0);
    EXPECT_FALSE(props->m_chkApplyLut->isChecked());
    EXPECT_TRUE(props->m_strSample.isEmpty());
    EXPECT_EQ(sent, std::vector<unsigned>({1094u, 1094u}));
}

TEST_F(VectorProps, QueryIconSwitchesTheActiveLayerAndClicksReachIt) {
    auto props = Make();
    Add(*props, Layer("a"));
    CShape& layer = *layers.m_pLayers[0];
    EXPECT_FALSE(props->m_btnQuery->isChecked());
    props->OnQueryMode();
    EXPECT_EQ(layer.m_bQueryMode, 1);
    EXPECT_TRUE(props->m_btnQuery->isChecked());
    // A query click goes to the active layer in query mode and is stored there as its query point.
    props->QueryAt(12, 34, 0);
    EXPECT_EQ(layer.m_ptQuery.x, 12);
    EXPECT_EQ(layer.m_ptQuery.y, 34);
    props->OnQueryMode();
    EXPECT_EQ(layer.m_bQueryMode, 0);
    EXPECT_FALSE(props->m_btnQuery->isChecked());
}

TEST_F(VectorProps, CloseRequestEndsTheFindDialogAndDestroyingRemovesTheLayers) {
    auto props = Make();
    Add(*props, Layer("a"));
    Add(*props, Layer("b"));
    // The find dialog opens on the active layer, the second one added, and that layer is given the
    // document.
    props->OnFind();
    CFindShp* find = props->FindDialog();
    ASSERT_TRUE(find->HasWindow());
    EXPECT_EQ(find->m_pLayer, layers.m_pLayers[1].get());
    EXPECT_EQ(layers.m_pLayers[1]->m_pDocument, &doc);

    props->ShowWindow();
    EXPECT_TRUE(props->isVisible());
    // Hiding keeps the find dialog open; only a close request ends it.
    props->OnHide();
    EXPECT_FALSE(props->isVisible());
    EXPECT_TRUE(find->HasWindow());  // CLOSE only hides
    props->ShowWindow();
    // Closing ends the find dialog but keeps the layers; only DestroyWindow below removes them.
    props->close();
    EXPECT_FALSE(props->isVisible());
    EXPECT_FALSE(find->HasWindow());
    EXPECT_EQ(layers.m_nLayers, 2);

    props->DestroyWindow();
    EXPECT_FALSE(props->HasWindow());
    EXPECT_EQ(layers.m_nLayers, 0);
    // A new window starts empty and takes new layers.
    props->Create();
    Add(*props, Layer("c"));
    EXPECT_EQ(props->m_cbLayers->count(), 1);
}

TEST_F(VectorProps, RemovingTheSearchedLayerClosesTheFindDialog) {
    auto props = Make();
    Add(*props, Layer("a"));
    props->OnFind();
    ASSERT_TRUE(props->FindDialog()->HasWindow());
    // Removing the layer the find dialog searches closes that dialog and clears its layer pointer,
    // so it keeps no pointer to the removed layer.
    props->OnRemoveLayer();
    EXPECT_FALSE(props->FindDialog()->HasWindow());
    EXPECT_EQ(props->FindDialog()->m_pLayer, nullptr);
}

TEST_F(VectorProps, ExtractIconCutsTheImageByTheActiveLayer) {
    // The source is 40 columns by 100 rows with every pixel 9, a unit pixel scale and zero tie
    // points, so map coordinates line up with pixel columns and rows as the comment on the next
    // add spells out.
    fixture::TiffRecipe image;
    image.cols = 40;
    image.rows = 100;
    image.tiePoints = {0, 0, 0, 0, 0, 0};
    image.pixelScale = {1, 1, 0};
    image.value = [](int, std::uint32_t, std::uint32_t) { return 9.0; };
    const std::string source = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(source, image));
    layers.m_strImagePath = source;
    auto props = Make();
    Add(*props, Layer("a"));  // the square x 10 .. 30, y -90 .. -70: columns 10 .. 30, rows 70 .. 90
    sky::testing::WrittenFileRecorder written;
    // An empty answer cancels the save dialog, so nothing is written and no written file is
    // reported.
    ui.answerDialogs({""});  // cancelled: nothing written, nothing told
    props->OnExtract();
    EXPECT_TRUE(written.files.empty());
    ui.answerDialogs({dir.file("cut.tif")});
    props->OnExtract();
    EXPECT_EQ(ui.dialogs.back().title, "Save Extracted Image");
    // The program is told, and shows the file again wherever it is open.
    using Written = sky::testing::WrittenFileRecorder::Written;
    EXPECT_EQ(written.files, std::vector<Written>{{dir.file("cut.tif")}});
    const auto cut = fixture::readImage(dir.file("cut.tif"));
    ASSERT_TRUE(cut.has_value()) << ui.lastText();
    // Pixels outside the square come out 0, and those inside keep the source value 9.
    EXPECT_EQ(cut->at(0, 5, 20), 0.0);
    EXPECT_EQ(cut->at(0, 80, 20), 9.0);

    // Tessmark's dialog has no extraction.
    auto tessmark = Make(VectorPropsVariant::Tessmark());
    ui.answerDialogs({dir.file("other.tif")});
    tessmark->OnExtract();
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.tif")));
    EXPECT_EQ(written.files.size(), 1u);
}

TEST_F(VectorProps, TessmarkSendsItsOwnMessageAndHasNoExtraction) {
    auto props = Make(VectorPropsVariant::Tessmark());
    props->ShowWindow();
    EXPECT_TRUE(props->m_btnExtract->isHidden());
    Add(*props, Layer("a"));
    props->OnRemoveLayer();
    // The Tessmark variant sends its own value, once for the add and once for the removal.
    EXPECT_EQ(sent, std::vector<unsigned>({0x44Eu, 0x44Eu}));
    auto skyloom = Make();
    skyloom->ShowWindow();
    EXPECT_FALSE(skyloom->m_btnExtract->isHidden());
    EXPECT_EQ(skyloom->m_btnExtract->toolTip(), "Extract bitmap from poly");
}

}  // namespace

// Its place counts from the main window's client area: it opens below the main
// window's title bar and menu, not over them.
TEST_F(VectorProps, OpensInsideTheMainWindowsClientArea) {
    QWidget main;
    main.setGeometry(50, 80, 900, 600);
    main.show();
    platform::setMainWindow(&main);
    auto props = Make();
    props->ShowWindow();
    // The frame's top edge and the window's left edge must not lie above or left of the main
    // window.
    EXPECT_GE(platform::frameRect(props.get()).top(), main.geometry().top());
    EXPECT_GE(props->geometry().left(), main.geometry().left());
    props->OnHide();
    // Clears the registration before main is destroyed at the end of the test.
    platform::setMainWindow(nullptr);
}
