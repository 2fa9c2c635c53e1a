// The find-records dialog on generated layers: the value list, the search rules,
// the questions of both programs, stepping and what the layer is given to draw.
#include "skyloom/vector/DbfHandle.h"
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/gui/FindShp.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using shapefix::DbfWriter;
using shapefix::ShpWriter;
using platform::IDNO;
using platform::IDYES;

// The dialog's questions are matched by their full text, so a change of wording in the dialog must
// be made here too; kManyRecords is expected only from the Tessmark dialog, and kManyValues while
// the value list is filled.
constexpr const char* kManyRecords = "No of records for processing is high \n do you want to continue ?";
constexpr const char* kManyValues = "No of unique values is very high \n do you want to continue ?";

// Each test builds a fresh shapefile layer in its own temporary directory, keeps it in `layer` and
// opens the dialog on it; ScriptedUi supplies the answers to the message boxes and records every
// box the dialog raises.
class FindRecords : public ::testing::Test {
protected:
    // A layer of one point per value, of the given shape type, with a NAME field.
    CShape& Layer(const std::vector<std::string>& values, int type = 1, unsigned char languageByte = 0) {
        // Shape type 8 gets a one-point multipoint record and every other type a point; x is the
        // record index, so record i sits at (i, 1).
        ShpWriter w(type);
        // NAME is a character field 8 wide and CODE a numeric field 4 wide; CODE holds the record
        // index as text, so every record has a distinct value in the second field.
        DbfWriter t({{"NAME", 'C', 8}, {"CODE", 'N', 4}});
        // The language byte goes into the table header; the accented-values test relies on it to
        // choose how NAME bytes are decoded.
        t.languageByte = languageByte;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (type == 8)
                w.MultiPoint(8, {{double(i), 1.0}});
            else
                w.Point(double(i), 1.0);
            t.Record({values[i], std::to_string(i)});
        }
        // `count` gives each layer its own file (layer1, layer2, ...), so a loop that builds
        // several layers never writes over an earlier file.
        const std::string path = shapefix::WriteLayer(dir.file("layer" + std::to_string(++count)), w, &t);
        // Replacing `layer` destroys the previous CShape, while a dialog from Open holds only a
        // raw m_pLayer; the tests therefore open a new dialog after each Layer call.
        layer = std::make_unique<CShape>();
        // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(layer->LoadFileObjects(path), 1);
        return *layer;
    }

    // m_pLayer must be set before Create, which fills the field and value lists from the layer;
    // `tessmark` chooses the Tessmark behaviour, which adds the many-records question.
    std::unique_ptr<CFindShp> Open(bool tessmark = false) {
        auto find = std::make_unique<CFindShp>(tessmark);
        find->m_pLayer = layer.get();
        find->Create();
        return find;
    }

    // The items are read in display order, so comparing this vector also checks the sort.
    static std::vector<std::string> Values(const CFindShp& f) {
        std::vector<std::string> v;
        for (int i = 0; i < f.m_cbValue->count(); ++i) v.push_back(f.m_cbValue->itemText(i).toStdString());
        return v;
    }

    // The value is typed as edit text rather than picked from the list, so values that are not
    // listed ("FOREST", "Lake ") can be searched; the result is the number of records found.
    int Find(CFindShp& f, const std::string& value) {
        f.m_cbValue->setEditText(QString::fromStdString(value));
        f.OnFind();
        return f.m_nFound;
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    std::unique_ptr<CShape> layer;
    int count = 0;
};

TEST_F(FindRecords, FieldsAndDistinctValuesInListOrder) {
    Layer({"Lake", "forest", "", "Forest", "Lake", "city"});
    auto f = Open();
    ASSERT_EQ(f->m_cbField->count(), 2);
    EXPECT_EQ(f->m_cbField->currentText(), "NAME");
    // Six records give four values: the empty value and the second "Lake" are dropped, and
    // "forest" sorts before "Forest".
    EXPECT_EQ(Values(*f), std::vector<std::string>({"city", "forest", "Forest", "Lake"}));
    // The total counts every record, the empty and repeated ones included.
    EXPECT_EQ(f->m_lblTotal->text(), "6");
    f->m_cbField->setCurrentIndex(1);
    // OnFieldChanged is called directly to rebuild the list for CODE.
    f->OnFieldChanged();
    // CODE holds 0 to 5, all distinct, so every record is listed.
    EXPECT_EQ(f->m_cbValue->count(), 6);
    // A field change blanks the found count to two spaces.
    EXPECT_EQ(f->m_lblFound->text(), "  ");
}

TEST_F(FindRecords, SearchIsExactAndCaseSensitive) {
    Layer({"Lake", "forest", "", "Forest", "Lake", "city"});
    auto f = Open();
    struct Case {
        const char* value;
        std::vector<std::int32_t> records;
    };
    // "Lake" finds records 0 and 4; a trailing space, a prefix or a different case finds nothing,
    // and an empty value finds nothing even though record 2 is empty.
    const Case cases[] = {
        {"Lake", {0, 4}}, {"Forest", {3}}, {"forest", {1}}, {"FOREST", {}}, {"Lake ", {}}, {"Lak", {}}, {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(*f, c.value), int(c.records.size())) << c.value;
        // Only the first m_nFound entries of m_found are results; the rest of the buffer is not
        // compared.
        EXPECT_EQ(std::vector<std::int32_t>(f->m_found.begin(), f->m_found.begin() + f->m_nFound), c.records)
            << c.value;
        EXPECT_EQ(f->m_lblFound->text().toInt(), int(c.records.size()));
    }
}

// Values with accents are listed as the table's code page spells them and found again
// from the list or typed: the table's bytes, never a round trip through UTF-8.
TEST_F(FindRecords, AccentedValuesOfAnyCodePageAreListedAndFound) {
    struct Case {
        const char* name;
        unsigned char languageByte;
        std::vector<std::string> stored;  // bytes as the table holds them
        std::vector<std::string> listed;  // UTF-8
    };
    // Each case gives a language byte, the NAME values as the table stores them, and the expected
    // list in UTF-8, sorted and without repeats; the first case stores one value twice and lists
    // three of its four records.
    const Case cases[] = {
        {"ANSI (0x57)", 0x57, {"\xC9vora", "S\xE3o Jo\xE3o", "\xC9vora", "Lago"}, {"Évora", "Lago", "São João"}},
        {"unknown page: Latin-1", 0x00, {"M\xFCnster", "K\xF6ln"}, {"Köln", "Münster"}},
        {"Windows ANSI (0x03)", 0x03, {"\x80 zone", "Cura\xE7" "ao"}, {"€ zone", "Curaçao"}},
        {"DOS 850 (0x02)", 0x02, {"\x90vora", "Cura\x87" "ao"}, {"Curaçao", "Évora"}},
        {"DOS 437 (0x01)", 0x01, {"M\x81nster"}, {"Münster"}},
    };
    for (const Case& c : cases) {
        // The dialog is opened after the layer of the same case, so it never points at a destroyed
        // layer.
        Layer(c.stored, 1, c.languageByte);
        auto f = Open();
        EXPECT_EQ(Values(*f), c.listed) << c.name;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            // The expected result holds every record whose stored bytes equal record i's, so a
            // repeated value must find both of its records.
            std::vector<std::int32_t> expected;
            for (std::size_t j = 0; j < c.stored.size(); ++j)
                if (c.stored[j] == c.stored[i]) expected.push_back(static_cast<std::int32_t>(j));
            // DecodeText gives the text as the layer shows it; selecting that list entry requires
            // the search to compare against the table's own bytes.
            const QString shown = layer->DecodeText(c.stored[i]);
            ASSERT_NE(f->m_cbValue->findText(shown), -1) << c.name << " " << shown.toStdString();
            f->m_cbValue->setCurrentIndex(f->m_cbValue->findText(shown));
            f->OnFind();
            EXPECT_EQ(std::vector<std::int32_t>(f->m_found.begin(), f->m_found.begin() + f->m_nFound), expected)
                << c.name << " " << shown.toStdString();
        }
        // Typed with its accent, the value is found as well.
        const std::string typed = c.listed.front();
        // The count is of stored values that decode to the typed text, so repeats are counted.
        const auto same = std::count_if(c.stored.begin(), c.stored.end(),
                                        [&](const std::string& v) { return layer->DecodeText(v).toStdString() == typed; });
        EXPECT_EQ(Find(*f, typed), int(same)) << c.name;
    }
}

// The value list sorts as the user's locale does: accented letters with their base
// letters, not after Z, whatever the language.
TEST_F(FindRecords, ValuesSortAsTheUsersLocale) {
    // QLocale::setDefault changes the whole process, so the saved default is restored at the end;
    // otherwise later tests would sort by the last case's locale.
    const QLocale saved;
    struct Case {
        const char* locale;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"C", {"Ångström", "Évora", "lago", "Ødum", "Zagreb"}},  // no language: the common order
        {"pt_PT", {"Ångström", "Évora", "lago", "Ødum", "Zagreb"}},
        {"sv_SE", {"Évora", "lago", "Zagreb", "Ångström", "Ødum"}},  // Å and Ø are letters after Z
    };
    for (const Case& c : cases) {
        // The locale is set before Open because the list is sorted when the dialog is created.
        QLocale::setDefault(QLocale(c.locale));
        // The names are stored in the page of language byte 0x57 and decoded through it before
        // they are sorted.
        Layer({"Zagreb", "\xC9vora", "lago", "\xC5ngstr\xF6m", "\xD8" "dum"}, 1, 0x57);
        auto f = Open();
        EXPECT_EQ(Values(*f), c.listed) << c.locale;
    }
    QLocale::setDefault(saved);
}

// For shape type 8 the dialog lists no values and finds nothing, even for a value the table holds
// twice.
TEST_F(FindRecords, OtherShapeTypesFindNothingAndOfferNoValues) {
    Layer({"Lake", "Lake"}, 8);
    auto f = Open();
    EXPECT_EQ(f->m_cbValue->count(), 0);
    EXPECT_EQ(Find(*f, "Lake"), 0);
}

TEST_F(FindRecords, AnEmptyFieldIsInvalid) {
    Layer({"Lake"});
    // The shapes stay loaded while the attribute table is dropped, so the field list is empty when
    // the dialog opens.
    layer->m_pDbf.reset();  // no table: no fields
    auto f = Open();
    EXPECT_EQ(ui.lastText(), "Field is Invalid");
    EXPECT_EQ(f->m_cbValue->count(), 0);
}

TEST_F(FindRecords, TheThreeHundredValuesQuestionRepeatsUntilANewValueComes) {
    std::vector<std::string> values;
    // 300 distinct values bring the list to the point where the question starts.
    for (int i = 0; i < 300; ++i) values.push_back("v" + std::to_string(i));
    values.push_back("v0");   // a repeat while the list holds 300: asked again
    values.push_back("");     // no value: not asked
    values.push_back("new");  // the 301st: no more questions
    values.push_back("v1");
    Layer(values);
    // Two Yes answers: one for the repeated "v0" and one for "new". "v1" comes after the list has
    // passed 300, so there is no third question.
    ui.answerMessages({IDYES, IDYES});
    auto f = Open();
    EXPECT_EQ(ui.texts(), std::vector<std::string>(2, kManyValues));
    // 301 is the 300 first values plus "new"; the repeats add nothing.
    EXPECT_EQ(f->m_cbValue->count(), 301);

    // No ends the scan at the first question.
    ui.messages.clear();
    // No at the first question, which comes at "v0", ends the scan before "new" is reached,
    // leaving 300 values.
    ui.answerMessages({IDNO});
    f->OnFieldChanged();
    EXPECT_EQ(ui.texts(), std::vector<std::string>(1, kManyValues));
    EXPECT_EQ(f->m_cbValue->count(), 300);
}

TEST_F(FindRecords, TenThousandFoundAtMostAndTheQuestionOnlyInTessmark) {
    Layer(std::vector<std::string>(10001, "same"));
    auto skyloom = Open(false);
    EXPECT_TRUE(ui.messages.empty());
    // Skyloom stops at 10000 results: record 10000 is left out, and m_found holds indexes 0 to
    // 9999 in order.
    EXPECT_EQ(Find(*skyloom, "same"), 10000);
    EXPECT_EQ(skyloom->m_found[9999], 9999);

    ui.answerMessages({IDNO});
    // Tessmark asks kManyRecords in a Yes/No box when it opens on 10001 records, and No leaves the
    // value list empty.
    auto tessmark = Open(true);
    ASSERT_EQ(ui.texts(), std::vector<std::string>(1, kManyRecords));
    EXPECT_EQ(ui.messages[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_EQ(tessmark->m_cbValue->count(), 0);
    ui.answerMessages({IDYES});
    tessmark->OnFieldChanged();
    // With Yes the list is filled, and it holds the single distinct value "same".
    EXPECT_EQ(tessmark->m_cbValue->count(), 1);
}

TEST_F(FindRecords, SteppingShowsOneAfterTheOtherAndPastTheEndAll) {
    Layer({"a", "b", "a", "a"});
    auto f = Open();
    // "a" is in records 0, 2 and 3.
    ASSERT_EQ(Find(*f, "a"), 3);
    EXPECT_EQ(layer->m_nFound, 3);
    // The layer is handed the dialog's own buffer and count, so the buffer must stay alive as long
    // as the layer holds m_pFound.
    EXPECT_EQ(layer->m_pFound, f->m_found.data());
    EXPECT_EQ(f->m_lblStatus->text(), "All Records Shown");
    f->m_chkAutoShow->setChecked(true);
    // m_nCurrent counts from 1, and 0 stands for all the found records; with auto show on,
    // stepping up from 0 makes the first found record current and selects it on the layer.
    f->OnSpin(0, 1);
    EXPECT_EQ(f->m_nCurrent, 1);
    EXPECT_EQ(layer->m_nSelectedFound, 1);
    // Stepping past the third and last record wraps m_nCurrent to 0 and clears the selection,
    // while the spin box keeps showing 3.
    f->OnSpin(3, 1);
    EXPECT_EQ(f->m_nCurrent, 0);
    EXPECT_EQ(f->m_spin->value(), 3);
    EXPECT_EQ(layer->m_nSelectedFound, 0);
    f->m_chkAutoShow->setChecked(false);
    // With auto show off, the same step only reports the end.
    f->OnSpin(3, 1);
    EXPECT_EQ(f->m_lblStatus->text(), "Past End of Records");
    f->OnSpin(2, 1);
    EXPECT_EQ(f->m_nCurrent, 3);
    // Stepping down from 1 reaches 0, which shows all found records again.
    f->OnSpin(1, -1);
    EXPECT_EQ(f->m_nCurrent, 0);
    EXPECT_EQ(f->m_lblStatus->text(), "All Records Shown");
}

TEST_F(FindRecords, ShowReportsTheLayersStatusAndCloseClearsTheHighlight) {
    Layer({"a", "b"});
    int redraws = 0;
    LayerVariant v;
    // The counting redraw also sets the status text that OnShow is expected to copy into the
    // dialog.
    v.redraw = [&](platform::CDocument*) {
        ++redraws;
        layer->m_strStatus = " Shape Found ";
    };
    // The layer keeps its own variant: reload it with the counting redraw.
    const std::string path = layer->m_strPath;
    // A CShape takes its LayerVariant when it is constructed, so the layer is rebuilt from the
    // same file; Open follows, so the dialog points at the new object.
    layer = std::make_unique<CShape>(v);
    ASSERT_EQ(layer->LoadFileObjects(path), 1);
    auto f = Open();
    Find(*f, "b");
    // One search causes exactly one redraw.
    EXPECT_EQ(redraws, 1);
    f->m_nCurrent = 1;
    f->OnShow();
    EXPECT_EQ(f->m_lblStatus->text(), " Shape Found ");
    // The colour dialog answers RGB(9, 8, 7); OnColour stores it as the highlight colour and
    // redraws, which makes the third redraw after the search and OnShow.
    ui.answerColors({platform::RGB(9, 8, 7)});
    f->OnColour();
    EXPECT_EQ(layer->m_areaStyle.m_crHighlight, platform::RGB(9, 8, 7));
    EXPECT_EQ(redraws, 3);
    // OnClose hides the dialog and clears the layer's found count but keeps the window; the
    // layer's pointer to the buffer goes only with DestroyWindow.
    f->OnClose();
    EXPECT_EQ(layer->m_nFound, 0);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->HasWindow());
    f->DestroyWindow();
    EXPECT_EQ(layer->m_pFound, nullptr);
}

}  // namespace
