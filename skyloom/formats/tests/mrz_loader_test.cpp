/*
 * Tests the four loaders, LoadMrz8, LoadMrz16, LoadMrzFloat and LoadMrzThematic, which read a
 * ".mrz" file into the document's display rows. WriteMrz builds each input from a Fixture: it
 * formats a header with FormatMrzHeader, appends the samples either band by band within each row
 * or pixel by pixel, and can shorten the samples and add a class table. The MrzLoader fixture
 * wires a fresh CSkyloomDoc to a CFileFormats and a FixedWindow, and Load picks the loader that
 * matches a data type. The tests cover sampling and band choice, grey scaling and clamping, class
 * colours, refusals and the handling of the display buffers.
 */
#include "raster/core/ImageInfo.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using sky::testing::ProgressRecorder;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;
using fixture::FixedWindow;

// The description of one test file: by default 4 rows, 5 columns, 3 bands of 8-bit samples
// interleaved by line, with no range, no class table and nothing cut.
struct Fixture {
    int rows = 4, cols = 5, bands = 3;
    int dataType = MRZ_TYPE_UINT8;
    int interleave = 1;
    int bits = 8;
    double minimum = 0.0, maximum = 0.0;
    const char* sensor = "xxxx";
    // For example, row 1, column 2, band 1 gives 10 + 2 + 40 = 52.
    std::function<double(int r, int c, int b)> value = [](int r, int c, int b) { return (r * 10 + c + b * 40) % 256; };
    std::string classTable;
    long cutBytes = 0;  // bytes removed from the end of the samples
};

void WriteMrz(const std::string& path, const Fixture& f) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = f.rows;
    info->m_cols = f.cols;
    info->m_bands = f.bands;
    info->m_dataType = f.dataType;
    info->m_interleave = f.interleave;
    info->m_bitsPerPixel = f.bits;
    // The maximum goes to m_stats[0] and the minimum to m_stats[1]; the scaling tests rely on this
    // order.
    info->m_stats[0] = f.maximum;
    info->m_stats[1] = f.minimum;
    std::strcpy(info->m_sensor, f.sensor);
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    std::string bytes(header.data(), header.size());
    for (int r = 0; r < f.rows; ++r) {
        // Interleave 1 writes each row band by band. Any other value writes each pixel with all
        // its bands, which the loaders read as interleave 0.
        if (f.interleave == 1) {
            for (int b = 0; b < f.bands; ++b)
                for (int c = 0; c < f.cols; ++c) fixture::AppendMrzSample(bytes, f.value(r, c, b), f.dataType);
        } else {
            for (int c = 0; c < f.cols; ++c)
                for (int b = 0; b < f.bands; ++b) fixture::AppendMrzSample(bytes, f.value(r, c, b), f.dataType);
        }
    }
    // The cut comes off the samples before any class table is added, so the file ends short of the
    // data its header claims.
    bytes.resize(bytes.size() - static_cast<std::size_t>(f.cutBytes));
    // The class table follows 100 zero bytes after the samples.
    if (!f.classTable.empty()) bytes += std::string(100, '\0') + f.classTable;
    sky::testing::writeFile(path, bytes);
}

// Pads text with NULs to a fixed-length record; longer text is cut to length.
std::string Record(const std::string& text, std::size_t length) {
    std::string r = text;
    r.resize(length, '\0');
    return r;
}

class MrzLoader : public ::testing::Test {
protected:
    // A fresh document for each test with extension "mrz", since a loader given another extension
    // reads no samples.
    void SetUp() override {
        doc = std::make_unique<CSkyloomDoc>();
        doc->m_strExtension = "mrz";
        doc->m_pDisplayWnd = &window;
        formats = std::make_unique<CFileFormats>();
        formats->m_pDoc = doc.get();
    }
    // Any type not listed, including MRZ_TYPE_UINT8, goes to LoadMrz8.
    int Load(int dataType, const std::string& path) {
        switch (dataType) {
        case MRZ_TYPE_UINT16: return formats->LoadMrz16(path);
        case MRZ_TYPE_FLOAT32: return formats->LoadMrzFloat(path);
        case MRZ_TYPE_THEMATIC: return formats->LoadMrzThematic(path);
        default: return formats->LoadMrz8(path);
        }
    }
    // Display rows as one string, for comparing two loads.
    std::string DisplayBytes() const {
        std::string s;
        for (int v = 0; v < doc->m_displayHeight; ++v)
            s.append(reinterpret_cast<const char*>(doc->m_ppRgbRows[v]), static_cast<std::size_t>(doc->m_displayWidth) * 3);
        return s;
    }
    // The RGB triple of display row v and column u.
    const std::uint8_t* Pixel(int v, int u) const { return doc->m_ppRgbRows[v] + 3 * u; }

    ScriptedUi ui;
    ProgressRecorder progress;
    TempDir dir;
    // The window size the loaders fit the display into; tests reassign it to get a particular
    // sampling step.
    FixedWindow window{600};
    std::unique_ptr<CSkyloomDoc> doc;
    std::unique_ptr<CFileFormats> formats;
};

// A 1200 by 1200 image in a 601 window gives step 2 and a 600 by 600 display, so display pixel (v,
// u) is file pixel (2v, 2u).
TEST_F(MrzLoader, SampledBilShowsEverySecondRowAndColumn) {
    window = FixedWindow(601);
    Fixture f;
    f.rows = f.cols = 1200;
    f.value = [](int r, int c, int b) { return (r * 7 + c * 3 + b * 50) % 256; };
    WriteMrz(dir.file("big.mrz"), f);
    ASSERT_EQ(formats->LoadMrz8(dir.file("big.mrz")), 1) << ui.lastText();
    EXPECT_EQ(doc->m_display.stepX, 2);
    ASSERT_EQ(doc->m_displayWidth, 600);
    ASSERT_EQ(doc->m_displayHeight, 600);
    for (int v : {0, 1, 299, 599})
        for (int u : {0, 1, 300, 599})
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Pixel(v, u)[c], f.value(2 * v, 2 * u, c)) << v << "," << u << "," << c;
    // Only the displayed rows are allocated.
    EXPECT_EQ(formats->m_allocatedRows, 600);
    // The window moves at the rows read only, over the range of all rows.
    EXPECT_EQ(progress.steps, 0);
    // After reading row 2v the position is 2v + 1, giving 600 positions from 1 to 1199, plus a
    // final 1200.
    ASSERT_EQ(progress.positions.size(), 601u);
    EXPECT_EQ(progress.positions[0], 1);
    EXPECT_EQ(progress.positions[1], 3);
    EXPECT_EQ(progress.positions.back(), 1200);
    const std::vector<std::string> expected = {"Caption:Progress Monitor", "Create", "Status:Loading mrz file ....",
                                               "Range:0,1200", "SetStep:1", "Hide", "Destroy"};
    EXPECT_EQ(progress.calls, expected);
}

// Five bands, with red and blue on band 4, check that any band number can be chosen and that one
// band can feed two channels.
TEST_F(MrzLoader, SmallImageShowsEveryPixelInChosenBands) {
    Fixture f;
    f.bands = 5;
    WriteMrz(dir.file("s.mrz"), f);
    doc->m_redBand = 4;
    doc->m_greenBand = 0;
    doc->m_blueBand = 4;
    ASSERT_EQ(formats->LoadMrz8(dir.file("s.mrz")), 1);
    EXPECT_EQ(doc->m_displayWidth, 5);
    EXPECT_EQ(doc->m_displayHeight, 4);
    EXPECT_EQ(Pixel(3, 4)[0], f.value(3, 4, 4));
    EXPECT_EQ(Pixel(3, 4)[1], f.value(3, 4, 0));
    EXPECT_EQ(Pixel(3, 4)[2], f.value(3, 4, 4));
    // The float rows keep the raw value of the red band's sample.
    EXPECT_FLOAT_EQ(doc->m_ppFloatRows[3][3 * 4], static_cast<float>(f.value(3, 4, 4)));
    // The band ranges are not the loader's business.
    EXPECT_EQ(doc->m_display.maxValue[4], DOC_NO_MAXIMUM);
}

// For each sample type, a file written pixel by pixel must give exactly the display bytes and
// float values of the line-interleaved file.
TEST_F(MrzLoader, BipGivesTheSameDisplayRowsAsBilForEverySampleType) {
    window = FixedWindow(30);
    struct Case { int type; int bands; int bits; double min, max; const char* sensor; };
    const Case cases[] = {
        {MRZ_TYPE_UINT8, 3, 8, 0, 0, "xxxx"},
        {MRZ_TYPE_UINT16, 12, 12, 0, 4095, "xxxx"},
        {MRZ_TYPE_FLOAT32, 4, 32, 0, 10, "tqm"},
        {MRZ_TYPE_FLOAT32, 4, 32, 0, 500, "xxxx"},
        {MRZ_TYPE_THEMATIC, 1, 8, 0, 0, "xxxx"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.rows = 70;
        f.cols = 90;
        f.bands = c.bands;
        f.dataType = c.type;
        f.bits = c.bits;
        f.minimum = c.min;
        f.maximum = c.max;
        f.sensor = c.sensor;
        f.value = [&c](int r, int col, int b) {
            // The samples are kept inside each type's range: tenths from 0 to 9.99 for float,
            // values below 4096 for 16-bit, and classes 0 to 2 for thematic, which the two-class
            // table covers.
            const int v = r * 31 + col * 17 + b * 5;
            return c.type == MRZ_TYPE_FLOAT32 ? (v % 1000) / 100.0 : c.type == MRZ_TYPE_UINT16 ? v % 4096 : v % 3;
        };
        if (c.type == MRZ_TYPE_THEMATIC)
            f.classTable = Record("2\n", 10) + Record("0\n", 10) + Record("a 1 255\n", 100) + Record("b 2 65280\n", 100);
        doc->m_redBand = 0;
        doc->m_greenBand = c.bands > 1 ? c.bands - 1 : 0;
        doc->m_blueBand = c.bands > 2 ? 1 : 0;
        WriteMrz(dir.file("bil.mrz"), f);
        f.interleave = 0;
        doc->m_displayHeight = 10;  // the step also depends on the height recorded before
        WriteMrz(dir.file("bip.mrz"), f);
        ASSERT_EQ(Load(c.type, dir.file("bil.mrz")), 1) << c.type << ui.lastText();
        // 90 columns in a window of 30 are sampled every fourth pixel.
        EXPECT_EQ(doc->m_display.stepX, 4);
        const std::string bil = DisplayBytes();
        const float bilValue = doc->m_ppFloatRows[5][3 * 6 + 1];
        doc->m_displayHeight = 10;
        ASSERT_EQ(Load(c.type, dir.file("bip.mrz")), 1) << c.type << ui.lastText();
        EXPECT_EQ(DisplayBytes(), bil) << "type " << c.type;
        EXPECT_EQ(doc->m_ppFloatRows[5][3 * 6 + 1], bilValue) << "type " << c.type;
        EXPECT_EQ(doc->m_displayWidth * doc->m_displayHeight * 3, static_cast<int>(bil.size()));
    }
}

// The read-outs go by the display's sample depth: a real-valued file is told as one,
// so 0.314 is not shown as 0.
TEST_F(MrzLoader, EachLoaderSetsTheDisplaysSampleDepth) {
    // displayBits is the depth the display must report. Float is always 32, even when the header
    // gives 0, and a 16-bit header of 40 is reported as 16.
    struct Case { int type; int headerBits; int bands; int displayBits; };
    const Case cases[] = {
        {MRZ_TYPE_FLOAT32, 32, 3, 32}, {MRZ_TYPE_FLOAT32, 0, 3, 32},   {MRZ_TYPE_UINT16, 12, 3, 12},
        {MRZ_TYPE_UINT16, 16, 3, 16},  {MRZ_TYPE_UINT16, 40, 3, 16},   {MRZ_TYPE_UINT8, 8, 3, 8},
        {MRZ_TYPE_THEMATIC, 8, 1, 8},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.dataType = c.type;
        f.bits = c.headerBits;
        f.bands = c.bands;
        f.maximum = 255;
        f.value = [](int r, int col, int b) { return r + col * 0.25 + b; };
        if (c.type == MRZ_TYPE_THEMATIC) f.classTable = Record("1\n", 10) + Record("0\n", 10) + Record("a 1 255\n", 100);
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
        // A wrong preset depth proves each loader sets the depth itself.
        doc->m_display.bits = c.type == MRZ_TYPE_FLOAT32 ? 8 : 32;  // left by an earlier image
        WriteMrz(dir.file("depth.mrz"), f);
        ASSERT_EQ(Load(c.type, dir.file("depth.mrz")), 1) << c.type << ui.lastText();
        EXPECT_EQ(doc->m_display.bits, c.displayBits) << c.type << " " << c.headerBits;
    }
}

// With no maximum in the header, 12-bit samples scale by 2^12. The expected greys are floor(v *
// 255 / 4096): 4095 gives 254, 16 gives 0 and 2048 gives 127.
TEST_F(MrzLoader, SixteenBitValuesScaleByTheirBitsAndClamp) {
    Fixture f;
    f.dataType = MRZ_TYPE_UINT16;
    f.bits = 12;
    f.rows = 1;
    f.cols = 4;
    f.bands = 9;  // beyond the old limit of eight
    const double values[4] = {4095, 16, 60000, 2048};
    f.value = [&values](int, int c, int) { return values[c]; };
    WriteMrz(dir.file("w.mrz"), f);
    // Blue reads band 8, the ninth band; the value ignores the band, so every channel gets the
    // same grey.
    doc->m_blueBand = 8;
    ASSERT_EQ(formats->LoadMrz16(dir.file("w.mrz")), 1) << ui.lastText();
    EXPECT_EQ(Pixel(0, 0)[0], 254);
    EXPECT_EQ(Pixel(0, 1)[0], 0);
    EXPECT_EQ(Pixel(0, 2)[2], 255);  // far above 2^bits: held at white, not wrapped
    EXPECT_EQ(Pixel(0, 3)[1], 127);
    EXPECT_FLOAT_EQ(doc->m_ppFloatRows[0][3 * 2 + 2], 60000.0f);
}

// With a range, the grey is floor((v - minimum) * 255 / (maximum - minimum)). For example, 2000 in
// 1000..3000 gives 127, and 999 clamps to 0.
TEST_F(MrzLoader, SixteenBitRangeOfTheHeaderScalesTheDisplay) {
    struct Case { double minimum, maximum, value; int grey; };
    const Case cases[] = {
        {1000, 3000, 2000, 127}, {1000, 3000, 3000, 255}, {1000, 3000, 999, 0},
        {0, 4095, 4095, 255},    {0, 4096, 4095, 254},   // as older files wrote it: 2^bits
    };
    for (const auto& c : cases) {
        Fixture f;
        f.dataType = MRZ_TYPE_UINT16;
        f.bits = 12;
        f.minimum = c.minimum;
        f.maximum = c.maximum;
        f.value = [&c](int, int, int) { return c.value; };
        WriteMrz(dir.file("r.mrz"), f);
        ASSERT_EQ(formats->LoadMrz16(dir.file("r.mrz")), 1) << ui.lastText();
        EXPECT_EQ(Pixel(1, 1)[0], c.grey) << c.minimum << ".." << c.maximum << " " << c.value;
    }
}

// Minimum 100 with 10-bit samples: 100 maps to 0, and 50 lies below the minimum.
TEST_F(MrzLoader, SixteenBitMinimumShiftsTheScale) {
    Fixture f;
    f.dataType = MRZ_TYPE_UINT16;
    f.bits = 10;
    f.minimum = 100;
    f.rows = 1;
    f.cols = 2;
    const double values[2] = {100, 50};
    f.value = [&values](int, int c, int) { return values[c]; };
    WriteMrz(dir.file("m.mrz"), f);
    ASSERT_EQ(formats->LoadMrz16(dir.file("m.mrz")), 1);
    EXPECT_EQ(Pixel(0, 0)[0], 0);
    EXPECT_EQ(Pixel(0, 1)[0], 0);  // below the minimum: black, not wrapped
}

// All three channels show a grey taken from band 0, while the float rows keep each channel's own
// raw value. "TQM" and "tqm" scale alike, and 5.0 in 0..10 gives floor(5 * 255 / 10) = 127.
TEST_F(MrzLoader, FloatGreyFollowsTheRedBand) {
    struct Case { const char* sensor; double min, max, x; int grey; };
    const Case cases[] = {
        {"TQM", 0.0, 10.0, 5.0, 127},
        {"tqm", 0.0, 10.0, 10.0, 255},
        {"tqm", 0.0, 10.0, 300.0, 255},   // outside the range: held, not wrapped
        {"tqm", 0.0, 10.0, -3.0, 0},
        {"tqm", 5.0, 5.0, 5.0, 0},        // no range at all
        // Other sensors scale between the header's minimum and maximum ...
        {"xxxx", 0.0, 1.0, 0.5, 127},
        {"xxxx", 0.0, 0.5, 0.25, 127},
        {"xxxx", -10.0, 10.0, 0.0, 127},
        {"xxxx", 0.0, 1000.0, 1000.0, 255},
        {"xxxx", 0.0, 1000.0, 2000.0, 255},
        {"xxxx", 0.0, 1000.0, -5.0, 0},
        // ... and the older files, written with 2^32 as their maximum, keep their look.
        {"xxxx", 0.0, 4294967296.0, 2147483648.0, 127},
        // Without a range the divisor is at least 1 and counts from 0.
        {"xxxx", 0.0, 0.0, 0.5, 127},
        {"xxxx", 3.0, 3.0, 3.0, 255},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.dataType = MRZ_TYPE_FLOAT32;
        f.bits = 32;
        f.sensor = c.sensor;
        f.minimum = c.min;
        f.maximum = c.max;
        f.value = [&c](int, int, int b) { return b == 0 ? c.x : 7.0; };
        WriteMrz(dir.file("f.mrz"), f);
        ASSERT_EQ(formats->LoadMrzFloat(dir.file("f.mrz")), 1);
        EXPECT_EQ(Pixel(2, 3)[0], c.grey) << c.sensor << " " << c.x;
        EXPECT_EQ(Pixel(2, 3)[1], c.grey);
        EXPECT_EQ(Pixel(2, 3)[2], c.grey);
        EXPECT_FLOAT_EQ(doc->m_ppFloatRows[2][3 * 3], static_cast<float>(c.x));
        EXPECT_FLOAT_EQ(doc->m_ppFloatRows[2][3 * 3 + 1], 7.0f);
    }
}

TEST_F(MrzLoader, ThematicFileShowsItsClassColours) {
    Fixture f;
    f.dataType = MRZ_TYPE_THEMATIC;
    f.bands = 1;
    f.rows = 2;
    f.cols = 3;
    const int classes[2][3] = {{0, 1, 2}, {2, 3, 0}};
    f.value = [&classes](int r, int c, int) { return classes[r][c]; };
    // The table starts with two 10-byte records, the class count and a second count. Each class
    // then has a 100-byte record of name, value and colour, followed by a 200-byte record.
    f.classTable = Record("3\n", 10) + Record("1\n", 10);
    const char* records[3] = {"water 1 16711680.0\n", "crop 2 65280.0\n", "soil 3 8421504.5\n"};
    for (const char* rec : records) f.classTable += Record(rec, 100) + Record("1 2 3 4 5 6 7\n", 200);
    WriteMrz(dir.file("t.mrz"), f);
    ASSERT_EQ(formats->LoadMrzThematic(dir.file("t.mrz")), 1) << ui.lastText();
    const auto& table = doc->m_image[0].m_classTable;
    EXPECT_EQ(table.m_classCount, 3);
    EXPECT_EQ(table.m_className[1], "crop");
    auto rgb = [this](int v, int u) {
        return std::vector<int>{Pixel(v, u)[0], Pixel(v, u)[1], Pixel(v, u)[2]};
    };
    // The expected triples follow the records' colours. Class value 0 has no record and is shown
    // as (255, 0, 0).
    EXPECT_EQ(rgb(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(0, 1), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(rgb(0, 2), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(1, 1), (std::vector<int>{128, 128, 128}));
}

// A class count of 300 is refused, and the message names that count.
TEST_F(MrzLoader, ThematicClassTableBeyondItsLimitsIsRefused) {
    Fixture f;
    f.dataType = MRZ_TYPE_THEMATIC;
    f.bands = 1;
    f.classTable = Record("300\n", 10) + Record("1\n", 10);
    WriteMrz(dir.file("t.mrz"), f);
    EXPECT_EQ(formats->LoadMrzThematic(dir.file("t.mrz")), -1);
    EXPECT_NE(ui.lastText().find("300 classes"), std::string::npos) << ui.lastText();
}

// Once a short file was shown with its missing rows copied from the last one read.
TEST_F(MrzLoader, FilesShorterThanTheirHeaderAreRefused) {
    // One missing byte is enough for every loader to refuse the file, with a detail naming the
    // path and what its header claims.
    for (int type : {MRZ_TYPE_UINT8, MRZ_TYPE_UINT16, MRZ_TYPE_FLOAT32, MRZ_TYPE_THEMATIC}) {
        Fixture f;
        f.dataType = type;
        f.bands = type == MRZ_TYPE_THEMATIC ? 1 : 3;
        f.cutBytes = 1;
        WriteMrz(dir.file("short.mrz"), f);
        ui.messages.clear();
        EXPECT_EQ(Load(type, dir.file("short.mrz")), -1) << type;
        EXPECT_EQ(ui.lastText(), "Error : Corrupt File / Memory Allocation") << type;
        EXPECT_NE(ui.messages.back().detail.find(dir.file("short.mrz") + ": its header claims "), std::string::npos)
            << ui.messages.back().detail;
    }
}

TEST_F(MrzLoader, UnreadableInputsFailWithTheirMessage) {
    struct Case {
        std::function<void(Fixture&, CSkyloomDoc&)> setup;
        int type;
        const char* message;
        // When detail is empty, only the message text is checked.
        std::string detail = {};
    };
    const Case cases[] = {
        {[](Fixture&, CSkyloomDoc& d) { d.m_blueBand = 3; }, MRZ_TYPE_UINT8, "Channel does not Exist",
         dir.file("x.mrz") + ": band 4 was asked for; the file has 3 bands"},
        {[](Fixture&, CSkyloomDoc& d) { d.m_redBand = -1; }, MRZ_TYPE_UINT16, "Channel does not Exist",
         dir.file("x.mrz") + ": band 0 was asked for; the file has 3 bands"},
        {[](Fixture& f, CSkyloomDoc&) { f.interleave = 2; }, MRZ_TYPE_UINT8, "Unsupported mrz interleaving : 2",
         dir.file("x.mrz") +
             ": its header gives interleaving 2; only 0 (band-interleaved by pixel) and 1 (band-interleaved by line) are read"},
        {[](Fixture& f, CSkyloomDoc&) { f.dataType = MRZ_TYPE_FLOAT32; }, MRZ_TYPE_UINT8, "Unsupported mrz header : data type 3"},
        {[](Fixture&, CSkyloomDoc& d) { d.m_strExtension = "tif"; }, MRZ_TYPE_UINT16, "ERROR : Opening file for Writing"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.dataType = c.type;
        // Each case spoils its own document, so the fixture's document stays as it was. formats is
        // pointed back to it after the loop.
        auto d = std::make_unique<CSkyloomDoc>();
        d->m_strExtension = "mrz";
        formats->m_pDoc = d.get();
        c.setup(f, *d);
        WriteMrz(dir.file("x.mrz"), f);
        EXPECT_EQ(Load(c.type, dir.file("x.mrz")), -1) << c.message;
        EXPECT_EQ(ui.lastText(), c.message);
        if (!c.detail.empty()) EXPECT_EQ(ui.messages.back().detail, c.detail);
    }
    formats->m_pDoc = doc.get();
    // A file that does not exist fails the same way in every loader.
    for (int type : {MRZ_TYPE_UINT8, MRZ_TYPE_UINT16, MRZ_TYPE_FLOAT32, MRZ_TYPE_THEMATIC}) {
        EXPECT_EQ(Load(type, dir.file("none.mrz")), -1);
        EXPECT_EQ(ui.lastText(), "Could not open file :: ReadMRZHeader");
    }
}

// A failed load of a longer, cut file must keep the earlier image's 4 rows and bytes.
TEST_F(MrzLoader, AFailedLoadLeavesTheEarlierDisplayAlone) {
    Fixture f;
    WriteMrz(dir.file("good.mrz"), f);
    ASSERT_EQ(formats->LoadMrz8(dir.file("good.mrz")), 1);
    const std::string before = DisplayBytes();
    f.rows = 40;
    f.cutBytes = 10;
    WriteMrz(dir.file("short.mrz"), f);
    EXPECT_EQ(formats->LoadMrz8(dir.file("short.mrz")), -1);
    ASSERT_EQ(doc->m_ppRgbRows.Count(), 4);
    EXPECT_EQ(DisplayBytes(), before);
}

// With another extension the loader reports success but leaves zeroed rows and creates no progress
// window.
TEST_F(MrzLoader, NonMrzExtensionLoadsNothingButBlankRows) {
    Fixture f;
    WriteMrz(dir.file("a.mrz"), f);
    doc->m_strExtension = "tif";
    EXPECT_EQ(formats->LoadMrz8(dir.file("a.mrz")), 1);
    EXPECT_EQ(DisplayBytes(), std::string(4 * 5 * 3, '\0'));
    EXPECT_EQ(progress.created, 0);
}

// A second allocation replaces the first at the new size: 5 rows of 4 pixels times 3 = 12 bytes,
// in all three row sets.
TEST_F(MrzLoader, DisplayBuffersAreAllocatedOnceAtTheCurrentSize) {
    doc->m_displayWidth = 7;
    doc->m_displayHeight = 3;
    ASSERT_TRUE(formats->AllocDisplayBuffers());
    doc->m_displayWidth = 4;
    doc->m_displayHeight = 5;
    ASSERT_TRUE(formats->AllocDisplayBuffers());
    EXPECT_EQ(formats->m_allocatedRows, 5);
    for (auto count : {doc->m_ppRgbRows.Count(), doc->m_ppFloatRows.Count(), doc->m_ppSavedRows.Count()})
        EXPECT_EQ(count, 5);
    EXPECT_EQ(doc->m_ppRgbRows.Length(), 12u);
    EXPECT_EQ(doc->m_ppFloatRows.Length(), 12u);
    EXPECT_EQ(doc->m_ppSavedRows.Length(), 12u);
}

// SaveDisplayBuffer refuses until the document is marked as having an image loaded; it then copies
// each row, 15 bytes for 5 pixels of 3.
TEST_F(MrzLoader, SaveDisplayBufferCopiesOnlyALoadedImage) {
    Fixture f;
    WriteMrz(dir.file("a.mrz"), f);
    ASSERT_EQ(formats->LoadMrz8(dir.file("a.mrz")), 1);
    EXPECT_EQ(formats->SaveDisplayBuffer(), -1);
    doc->m_state.bImageLoaded = 1;
    EXPECT_EQ(formats->SaveDisplayBuffer(), 1);
    for (int v = 0; v < doc->m_displayHeight; ++v)
        EXPECT_EQ(std::memcmp(doc->m_ppSavedRows[v], doc->m_ppRgbRows[v], 15), 0);
}

}  // namespace
