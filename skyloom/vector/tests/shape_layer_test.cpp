// A shape layer's loading, name, defaults and attribute access.
#include "skyloom/vector/DbfHandle.h"
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ColorTables.h"

#include <gtest/gtest.h>

namespace {

using shapefix::DbfField;
using shapefix::DbfWriter;
using shapefix::ShpWriter;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

class ShapeLayer : public ::testing::Test {
protected:
    // Writes a layer of two point records, (1,2) and (3,4), under the given name in the temporary
    // folder, with the given attribute table or none, and answers the path WriteLayer gives back.
    std::string Points(const std::string& name, const DbfWriter* table = nullptr) {
        ShpWriter w(1);
        w.Point(1, 2);
        w.Point(3, 4);
        return shapefix::WriteLayer(dir.file(name), w, table);
    }

    TempDir dir;
    ScriptedUi ui;
};

// The extension is cut at the last dot, so "two.dots" is written as "two.dots.shp" and keeps the
// name "two.dots". For "  Rivers " the whole name "  Rivers .shp" is trimmed to "Rivers .shp"
// first, so the blank before the dot survives.
TEST_F(ShapeLayer, NameIsTheFileNameWithoutFolderAndExtension) {
    struct Case {
        std::string file, name;
    } cases[] = {
        {"Roads", "Roads"},
        {"  Rivers ", "Rivers "},  // blanks trimmed from the whole name before the extension is cut
        {"two.dots", "two.dots"},
    };
    for (const auto& c : cases) {
        Points(c.file);
        CShape layer;
        // LoadFileObjects answers 1 for a layer that loaded.
        ASSERT_EQ(layer.LoadFileObjects(dir.file(c.file + ".shp")), 1) << c.file;
        EXPECT_EQ(layer.m_strName, c.name);
    }
    // A file name without a '.' gives no name.
    Points("plain");
    CShape layer;
    // Without a dot nothing is cut off and the name stays empty, yet the load succeeds and the
    // path is kept exactly as given.
    ASSERT_EQ(layer.LoadFileObjects(dir.file("plain")), 1);
    EXPECT_EQ(layer.m_strName, "");
    EXPECT_EQ(layer.m_strPath, dir.file("plain"));
}

TEST_F(ShapeLayer, DefaultsOfANewLayer) {
    CShape layer;
    EXPECT_EQ(layer.m_bVisible, 1);
    EXPECT_EQ(layer.m_bQueryMode, 0);
    EXPECT_EQ(layer.m_szOpenMode, "rb");
    EXPECT_EQ(layer.m_strStatus, "  ");
    EXPECT_EQ(layer.m_labelStyle.m_crText, 0x00FFFFu);
    EXPECT_EQ(layer.m_labelStyle.m_nTextAlign, 6);
    EXPECT_EQ(layer.m_areaStyle.m_strField, "AREA");
    EXPECT_EQ(layer.m_areaStyle.m_nFillStyle, 6);
    EXPECT_EQ(layer.m_areaStyle.m_crHighlight, 0x00FFFFu);
    EXPECT_EQ(layer.m_dRegionScale, 1.0);
    EXPECT_EQ(layer.m_viewExtent.xmax, 5000.0);
    EXPECT_FALSE(layer.m_areaStyle.m_symbolIcon.isNull());
    // Every entry of the default colour table must keep all three channels below 255.
    for (platform::COLORREF c : layer.m_areaStyle.m_colorTable) {
        EXPECT_LT(platform::GetRValue(c), 255u);
        EXPECT_LT(platform::GetGValue(c), 255u);
        EXPECT_LT(platform::GetBValue(c), 255u);
    }
}

// FillStandardColors writes only entries 0 to 129, so entry 200, set after the ramp scheme, must
// come through unchanged.
TEST_F(ShapeLayer, ColourTablesOfTheSchemes) {
    CShape layer;
    layer.FillRampColors();
    EXPECT_EQ(layer.m_areaStyle.m_colorTable[2], platform::RGB(4, 0, 3));
    EXPECT_EQ(layer.m_areaStyle.m_colorTable[62], platform::RGB(0, 0, 255));
    EXPECT_EQ(layer.m_areaStyle.m_colorTable[248], platform::RGB(255, 42, 0));
    layer.m_areaStyle.m_colorTable[200] = 0x123456;
    layer.FillStandardColors();
    EXPECT_EQ(layer.m_areaStyle.m_colorTable[1], platform::RGB(255, 250, 250));
    EXPECT_EQ(layer.m_areaStyle.m_colorTable[129], platform::RGB(216, 191, 216));
    EXPECT_EQ(layer.m_areaStyle.m_colorTable[200], 0x123456u);  // past 129: unchanged
    // The standard scheme copies raster::NamedColor in order, starting at entry 0.
    for (int i = 0; i < raster::kNamedCount; ++i) EXPECT_EQ(layer.m_areaStyle.m_colorTable[i], raster::NamedColor(i));
}

// Field names match in any letter case. Values come back as stored, padding included: "12.5" in an
// 8-wide numeric field reads "    12.5", and the leading blank of " Riverside" stays. An empty
// value, an unknown field and a record past the last one each give "".
TEST_F(ShapeLayer, AttributesByFieldName) {
    DbfWriter t({{"NAME", 'C', 12}, {"AREA", 'N', 8, 2}});
    t.Record({" Riverside", "12.5"});
    t.Record({"Old Town", ""});
    CShape layer;
    ASSERT_EQ(layer.LoadFileObjects(Points("parcels", &t)), 1);
    struct Case {
        const char* field;
        int record;
        const char* text;
    } cases[] = {
        {"NAME", 0, " Riverside"}, {"name", 1, "Old Town"}, {"Area", 0, "    12.5"},
        {"AREA", 1, ""},           {"WIDTH", 0, ""},        {"NAME", 9, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(layer.GetAttribute(c.field, c.record), c.text) << c.field << c.record;
    EXPECT_EQ(layer.GetFieldCount(), 2);
}

// GetFieldCount reports all 120 fields, but GetFieldNames fills at most 100 entries and answers
// how many it wrote, so the caller's array needs room for 100.
TEST_F(ShapeLayer, FieldNamesStopAtAHundred) {
    std::vector<DbfField> fields;
    for (int i = 0; i < 120; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1});
    DbfWriter t(fields);
    CShape layer;
    ASSERT_EQ(layer.LoadFileObjects(Points("wide", &t)), 1);
    EXPECT_EQ(layer.GetFieldCount(), 120);
    std::string names[100];
    EXPECT_EQ(layer.GetFieldNames(names), 100);
    EXPECT_EQ(names[0], "F0");
    EXPECT_EQ(names[99], "F99");
}

// A missing table does not fail the load: one message is shown, m_pDbf stays null, and every
// attribute call answers empty or zero without writing to the caller's array.
TEST_F(ShapeLayer, ALayerWithoutItsTableHasNoFields) {
    CShape layer;
    ASSERT_EQ(layer.LoadFileObjects(Points("bare")), 1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"exiting filehandle null "});
    EXPECT_FALSE(layer.m_pDbf);
    EXPECT_EQ(layer.GetFieldCount(), 0);
    std::string names[100] = {"untouched"};
    EXPECT_EQ(layer.GetFieldNames(names), 0);
    EXPECT_EQ(names[0], "untouched");
    EXPECT_EQ(layer.GetAttribute("AREA", 0), "");
}

TEST_F(ShapeLayer, AFailedLoadAnswersMinusOneAfterTheMessages) {
    CShape layer;
    // A shape file that cannot be opened answers -1, after these two messages in this order.
    EXPECT_EQ(layer.LoadFileObjects(dir.file("none.shp")), -1);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Exiting", "Error Loading File Objects"}));
}

}  // namespace
