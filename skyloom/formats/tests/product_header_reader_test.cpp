/*
 * Checks the header readers, which take a product's imagery, leader and volume files written by
 * the fixture and fill the document's product info, first image record, display sizes and header
 * text. Each test writes a scene into the harness folder, opens the imagery path, calls
 * ReadProductHeader or ReadNoaaProductInfo, then checks the fields and the messages the harness UI
 * collected. Failures are set up by deleting one file or spoiling a scene field before writing;
 * the return value tells a hard refusal (-1) from a load that carries on with a warning (1). The
 * NOAA reader returns 0 on success and chooses between five band files and one interleaved file.
 */
#include "skyloom/products/tests/ProductFixture.h"
#include "ProductTestSupport.h"

#include "skyloom/products/ProductHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace products;
using products::testing::Harness;
namespace fx = products::fixture;

// The default fixture scene: 8 x 6 pixels, 3 bands of 8 bits, interleaved by line.
TEST(ProductHeaderReader, BandInterleavedSceneFillsEveryRecordAndTheInfoText) {
    Harness h;
    fx::Scene s;
    std::string path = fx::WriteInterleavedProduct(h.Folder(), s);
    h.Open(path);
    ASSERT_EQ(h.formats.ReadProductHeader(path), 1);
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();

    const CProductInfo& p = h.doc->m_productInfo;
    EXPECT_STREQ(p.interleave, "BIL");
    // A record is the 4-byte prefix, 8 one-byte samples and the 2-byte suffix.
    EXPECT_EQ(p.recordLength, 4 + 8 + 2);
    EXPECT_DOUBLE_EQ(p.leadRecords, 1.0);
    EXPECT_EQ(p.prefixBytes, 4);
    EXPECT_EQ(p.suffixBytes, 2);
    EXPECT_EQ(p.m_pixels, 8);
    EXPECT_EQ(p.m_lines, 6);
    EXPECT_EQ(p.m_bands, 3);
    EXPECT_EQ(p.m_bitsPerPixel, 8);
    EXPECT_EQ(p.m_path, 101);
    EXPECT_EQ(p.m_centreLine, 3);
    EXPECT_EQ(p.m_dateOfPass, "12-MAR-97");
    EXPECT_EQ(p.m_timeOfPass, "10:15:3");
    EXPECT_EQ(p.m_sensor, "LIS3");

    // The image record holds the same date and sensor, but in lower case.
    const CImageInfo& image = h.doc->m_image[0];
    EXPECT_EQ(image.m_rows, 6);
    EXPECT_EQ(image.m_cols, 8);
    EXPECT_EQ(image.m_bands, 3);
    EXPECT_EQ(image.m_bitsPerPixel, 8);
    EXPECT_EQ(image.m_units, 3);
    EXPECT_EQ(image.m_path, 101);
    EXPECT_EQ(image.m_row, 57);
    EXPECT_EQ(image.m_centrePixel, 4);
    EXPECT_EQ(image.m_centreLine, 3);
    EXPECT_EQ(image.m_bottomRightPixel, 8);
    EXPECT_EQ(image.m_bottomRightLine, 6);
    EXPECT_DOUBLE_EQ(image.m_topLeftLat, 18.25);
    EXPECT_DOUBLE_EQ(image.m_bottomRightLong, 79.0);
    EXPECT_DOUBLE_EQ(image.m_pixelSizeX, 23.5);
    EXPECT_STREQ(image.m_dateOfPass, "12-mar-97");
    EXPECT_STREQ(image.m_sensor, "lis3");

    EXPECT_EQ(h.doc->m_display.rows, 6u);
    EXPECT_EQ(h.doc->m_display.cols, 8u);
    EXPECT_EQ(h.doc->m_display.bands, 3);
    EXPECT_DOUBLE_EQ(h.doc->m_display.pixelSizeY, 24.5);
    EXPECT_EQ(h.doc->m_strHeaderText, fx::kSceneText6120);
}

TEST(ProductHeaderReader, ShiftedFamilyWithTheLongLeader) {
    Harness h;
    fx::Scene s;
    // The scene text claims 3 bands while the files hold 2, so each count can be traced to its
    // source.
    s.ext = "t-1", s.shift = 1, s.header = 2520, s.bands = 2, s.interleave = "BSQ";
    fx::SceneText t;
    t.bands = 3;
    std::string path = fx::WriteBandProduct(h.Folder(), s, {1, 2}, t);
    h.Open(path);
    ASSERT_EQ(h.formats.ReadProductHeader(path), 1);
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    EXPECT_STREQ(h.doc->m_productInfo.interleave, "BSQ");
    // Forced to 4 by the descriptor step, then the leader's count.
    EXPECT_EQ(h.doc->m_image[0].m_bands, 4);
    EXPECT_EQ(h.doc->m_productInfo.m_bands, 3);
    EXPECT_EQ(h.doc->m_display.bands, 3);
    EXPECT_EQ(h.doc->m_productInfo.m_sensor, "LIS3  ");
    const std::string& text = h.doc->m_strHeaderText;
    // The header text must begin with this block, checked by rfind at position 0.
    EXPECT_EQ(text.rfind("\r\n\t\tQRVCD INFO\r\n\r\n\r\nPath\t\t\t:  101\r\nRow\t\t\t:  57", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nBands\t\t\t:  3"), std::string::npos);
    EXPECT_NE(text.find("\r\nDate of Pass\t:  12-MAR-97\r\nSensor\t\t:  LIS3  "), std::string::npos);
    EXPECT_EQ(text.find("Nominal Altitude"), std::string::npos);
    EXPECT_EQ(text.find("Time of Pass"), std::string::npos);
    // The 3960 reader leaves the scene origin of the image record alone.
    EXPECT_EQ(h.doc->m_image[0].m_path, 0);
    EXPECT_DOUBLE_EQ(h.doc->m_image[0].m_bottomRightLat, 16.75);
}

TEST(ProductHeaderReader, UpperCaseFileNamesAreFound) {
    Harness h;
    fx::Scene s;
    std::string path = fx::WriteInterleavedProduct(h.Folder(), s, {}, true);
    ASSERT_NE(path.find("IMAGERY.T-3"), std::string::npos);
    h.Open(path);
    // The document may also carry the name in lower case.
    std::string lowerPath = h.Folder() + "/imagery.t-3";
    // The file on disk is IMAGERY.T-3 but the reader is given the lower-case name and must still
    // find it and its companion files.
    ASSERT_EQ(h.formats.ReadProductHeader(lowerPath), 1);
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    EXPECT_EQ(h.doc->m_strHeaderText, fx::kSceneText6120);
}

TEST(ProductHeaderReader, BlankCountsGiveOneInEveryRecord) {
    Harness h;
    fx::Scene s;
    // Count fields holding only a blank read as 1 in product info, image record and display alike.
    s.pixelsText = s.linesText = s.bandsText = " ";
    s.pixels = 1;
    std::string path = fx::WriteInterleavedProduct(h.Folder(), s);
    h.Open(path);
    ASSERT_EQ(h.formats.ReadProductHeader(path), 1);
    EXPECT_EQ(h.doc->m_productInfo.m_lines, 1);
    EXPECT_EQ(h.doc->m_productInfo.m_pixels, 1);
    EXPECT_EQ(h.doc->m_productInfo.m_bands, 1);
    EXPECT_EQ(h.doc->m_image[0].m_rows, 1);
    EXPECT_EQ(h.doc->m_display.cols, 1u);
    EXPECT_EQ(h.doc->m_display.bands, 1);
}

TEST(ProductHeaderReader, Failures) {
    struct Case {
        const char* what;
        void (*spoil)(const std::string& folder);
        int result;
        std::vector<std::string> messages;
        std::string file;  // named beside the message, with why
    };
    // A missing imagery file is a refusal; a missing leader or volume is reported but the header
    // is still read, returning 1.
    const Case cases[] = {
        {"no imagery file", [](const std::string& f) { std::filesystem::remove(f + "/imagery.t-3"); }, -1,
         {"not open / shared by another program"}, "/imagery.t-3"},
        {"no leader", [](const std::string& f) { std::filesystem::remove(f + "/leader.t-3"); }, 1,
         {"Unable to read Leader file"}, "/leader.t-3"},
        {"no volume", [](const std::string& f) { std::filesystem::remove(f + "/volume.t-3"); }, 1,
         {"Could not open Volumefile"}, "/volume.t-3"},
    };
    for (const Case& c : cases) {
        Harness h;
        std::string path = fx::WriteInterleavedProduct(h.Folder(), fx::Scene{});
        c.spoil(h.Folder());
        h.Open(path);
        h.doc->m_strHeaderText = "before";
        EXPECT_EQ(h.formats.ReadProductHeader(path), c.result) << c.what;
        EXPECT_EQ(h.ui.texts(), c.messages) << c.what;
        // Each failure also names the missing file and the system's reason.
        if (!h.ui.messages.empty())
            EXPECT_EQ(h.ui.messages.back().detail, h.Folder() + c.file + ": reading failed: No such file or directory")
                << c.what;
        // Without a volume file the header text is rebuilt without the date of pass but still with
        // Nominal Altitude; other failures leave it as it was.
        if (std::string(c.what) == "no volume") {
            EXPECT_EQ(h.doc->m_strHeaderText.find("Date of Pass"), std::string::npos);
            EXPECT_NE(h.doc->m_strHeaderText.find("Nominal Altitude"), std::string::npos);
        } else {
            EXPECT_EQ(h.doc->m_strHeaderText, "before") << c.what;
        }
    }
}

TEST(ProductHeaderReader, NoProductExtensionKeepsTheSceneFields) {
    Harness h;
    fx::Scene s;
    // "z9" matches no product family, so no leader is found, yet the scene fields are still read.
    s.ext = "z9";
    std::string path = fx::WriteInterleavedProduct(h.Folder(), s);
    h.Open(path);
    h.doc->m_strHeaderText = "before";
    EXPECT_EQ(h.formats.ReadProductHeader(path), 1);
    EXPECT_EQ(h.ui.texts(), std::vector<std::string>{"Unable to get Leader file. Header information will not be complete"});
    EXPECT_EQ(h.doc->m_strHeaderText, "before");
    EXPECT_EQ(h.doc->m_productInfo.m_pixels, 8);
}

// A descriptor whose records cannot hold their samples is refused when the header is
// read, before any loader trusts it.
TEST(ProductHeaderReader, RecordLayoutIsCheckedAtHeaderTime) {
    struct Case {
        const char* what;
        void (*spoil)(fx::Scene&);
    };
    // The default scene needs 4 + 8 + 2 = 14 bytes per record, so 10 is too short; the negative
    // prefix case sets 20 so only the sign is wrong.
    const Case cases[] = {
        {"record shorter than its samples", [](fx::Scene& s) { s.recordLength = 10; }},
        {"negative top border", [](fx::Scene& s) { s.topBorder = -2; }},
        {"negative prefix", [](fx::Scene& s) { s.prefix = -4, s.recordLength = 20; }},
    };
    for (const Case& c : cases) {
        Harness h;
        fx::Scene s;
        c.spoil(s);
        std::string path = fx::WriteInterleavedProduct(h.Folder(), s);
        ASSERT_FALSE(path.empty()) << c.what;
        h.Open(path);
        EXPECT_EQ(h.formats.ReadProductHeader(path), -1) << c.what;
        ASSERT_EQ(h.ui.messages.size(), 1u) << c.what;
        // A refusal leaves record length and display size at zero, so no loader can use them.
        EXPECT_EQ(h.doc->m_productInfo.recordLength, 0) << c.what;
        EXPECT_EQ(h.doc->m_display.cols, 0u) << c.what;
    }
}

TEST(ProductHeaderReader, UpperCaseVolumeDateIsLoweredOnlyInTheImageRecord) {
    Harness h;
    fx::SceneText t;
    t.date = "03-JUN-98", t.sensor = "PAN";
    fx::Scene s;
    s.ext = "pan", s.bands = 1;
    std::string path = fx::WriteInterleavedProduct(h.Folder(), s, t);
    h.Open(path);
    ASSERT_EQ(h.formats.ReadProductHeader(path), 1);
    // The header text keeps the volume's upper-case date.
    EXPECT_NE(h.doc->m_strHeaderText.find("Date of Pass\t:  03-JUN-98"), std::string::npos);
    EXPECT_STREQ(h.doc->m_image[0].m_dateOfPass, "03-jun-98");
    EXPECT_STREQ(h.doc->m_image[0].m_sensor, "pan");
}

// NOAA fixtures: "leader.avh" of 4320-byte records and 6120-byte descriptors.
void writeNoaaLeader(const std::string& folder) { fx::WriteFile(folder + "/leader.avh", fx::NoaaLeader()); }

// A 6120-byte descriptor of blanks with number fields at fixed offsets; the reads below show 4300
// as record length, 10 bits, 12 lines, 2048 pixels and a 4-byte suffix.
void writeNoaaDescriptor(const std::string& path, int bands) {
    std::vector<char> d(6120, ' ');
    fx::PutInt(d, 187, 6, 4300);
    fx::PutInt(d, 217, 4, 10);
    fx::PutInt(d, 233, 4, bands);
    fx::PutInt(d, 237, 8, 12);
    fx::PutInt(d, 249, 8, 2048);
    fx::PutInt(d, 261, 4, 1);
    fx::PutInt(d, 277, 4, 100);
    fx::PutInt(d, 288, 5, 4);
    fx::WriteFile(path, d);
}

// With imagery1.avh to imagery5.avh all present, each one band, the scene is read as
// band-sequential.
TEST(ProductNoaaReader, FiveBandFilesMakeABandSequentialScene) {
    Harness h;
    writeNoaaLeader(h.Folder());
    for (int b = 1; b <= 5; ++b) writeNoaaDescriptor(h.Folder() + "/imagery" + std::to_string(b) + ".avh", 1);
    std::string path = h.Folder() + "/imagery1.avh";
    h.Open(path);
    // Success here is 0, not the 1 ReadProductHeader returns.
    EXPECT_EQ(h.formats.ReadNoaaProductInfo(path), 0);
    EXPECT_TRUE(h.ui.messages.empty()) << h.ui.lastText();
    const CProductInfo& p = h.doc->m_productInfo;
    EXPECT_STREQ(p.interleave, "BSQ");
    EXPECT_EQ(p.recordLength, 4300);
    EXPECT_EQ(p.prefixBytes, 112);
    EXPECT_EQ(p.suffixBytes, 4);
    EXPECT_EQ(p.m_lines, 12);
    EXPECT_EQ(p.m_pixels, 2048);
    EXPECT_EQ(p.m_bitsPerPixel, 10);
    EXPECT_EQ(p.m_dateOfPass, "19970312");
    EXPECT_DOUBLE_EQ(p.m_topLeftLong, 70.25);
    EXPECT_EQ(h.doc->m_image[0].m_units, 3);
    EXPECT_EQ(h.doc->m_display.rows, 12u);
    const std::string& text = h.doc->m_strHeaderText;
    EXPECT_EQ(text.rfind("recl = 4300 \r\n prefix = 112 \r\n suffix = 4\r\n\r\nOrbit No\t:  12345\r\nAscend / descent \t:  D", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nBottom Right Long\t\t:  90.750000"), std::string::npos);
    // The formats object keeps its own copy of the header text.
    EXPECT_EQ(h.formats.m_headerText, text);
}

// With only four band files the reader falls back to the interleaved IMAGERY.AVH, found though
// written in upper case, and takes its 5 bands.
TEST(ProductNoaaReader, FourBandFilesFallBackToTheInterleavedFile) {
    Harness h;
    writeNoaaLeader(h.Folder());
    for (int b = 1; b <= 4; ++b) writeNoaaDescriptor(h.Folder() + "/imagery" + std::to_string(b) + ".avh", 1);
    writeNoaaDescriptor(h.Folder() + "/IMAGERY.AVH", 5);
    std::string path = h.Folder() + "/imagery1.avh";
    h.Open(path);
    EXPECT_EQ(h.formats.ReadNoaaProductInfo(path), 0);
    EXPECT_STREQ(h.doc->m_productInfo.interleave, "BIL");
    EXPECT_EQ(h.doc->m_productInfo.m_bands, 5);
}

TEST(ProductNoaaReader, Failures) {
    {
        // No leader file: refused with its message.
        Harness h;
        std::string path = h.Folder() + "/imagery.avh";
        h.Open(path);
        EXPECT_EQ(h.formats.ReadNoaaProductInfo(path), -1);
        EXPECT_EQ(h.ui.texts(), std::vector<std::string>{"Could not read leader file"});
    }
    {
        // Leader present but no imagery file: refused with a different message.
        Harness h;
        writeNoaaLeader(h.Folder());
        std::string path = h.Folder() + "/imagery.avh";
        h.Open(path);
        EXPECT_EQ(h.formats.ReadNoaaProductInfo(path), -1);
        EXPECT_EQ(h.ui.texts(), std::vector<std::string>{"Could not open file "});
    }
}

}  // namespace
