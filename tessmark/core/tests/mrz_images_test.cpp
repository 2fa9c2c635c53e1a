// ".mrz" images in Tessmark: the acceptance edges of the header, the header record of
// 20 descriptions and its description text, 16-bit scaling and the band choice.
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <filesystem>

namespace {

using fixture::BilRaster;
using fixture::MrzHeader;
using fixture::Ramp;
using tessmark::CMrzImages;

class MrzImages : public fixture::ImageTest {
protected:
    // The bytes per sample come from the data type. Float samples get a zeroed raster of the right
    // size instead of values from the sample function.
    std::string Mrz(const std::string& name, int rows, int cols, int bands, int dataType, int bits,
                    const fixture::SampleFn& value = Ramp, int interleave = 1) {
        const int bytes = dataType == MRZ_TYPE_UINT16 ? 2 : dataType == MRZ_TYPE_FLOAT32 ? 4 : 1;
        std::string raster = bytes == 4 ? std::string(std::size_t(rows) * cols * bands * 4, '\0')
                                        : BilRaster(rows, cols, bands, bytes, value);
        return Write(name, MrzHeader(rows, cols, bands, dataType, bits, interleave) + raster);
    }
};

TEST_F(MrzImages, HeaderAcceptanceEdges) {
    const struct {
        const char* name;
        int rows, cols, dataType, interleave;
        bool accepted;
        // Accepted cases leave this empty, and find("") matches at position 0, so their reason
        // check would always pass.
        const char* reason = "";  // the detail of the refusal: the field and its value
    } cases[] = {
        {"10 by 10", 10, 10, 1, 1, true},
        {"16-bit", 10, 10, 2, 1, true},
        {"10000 rows", 10000, 10, 1, 1, true},
        {"9 columns", 10, 9, 1, 1, false, "its columns are 9, fewer than 10"},
        {"9 rows", 9, 10, 1, 1, false, "its rows are 9, outside 10 to 10000"},
        {"10001 rows", 10001, 10, 1, 1, false, "its rows are 10001, outside 10 to 10000"},
        {"float samples", 10, 10, 3, 1, false, "its data type is 3; only 1 (8-bit) and 2 (16-bit) are read"},
        {"thematic", 10, 10, 5, 1, false, "its data type is 5;"},
        {"data type 11", 10, 10, 11, 1, false, "its data type field (the fifth of the header) reads 11"},
        {"by pixel", 10, 10, 1, 0, false, "its interleave is 0; only 1 (by line) is read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        // Every case writes a two-band file under the same name, reopened anew each time.
        const std::string path = Mrz("edge.mrz", c.rows, c.cols, 2, c.dataType, 8, Ramp, c.interleave);
        auto image = Open<CMrzImages>(path, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(image->GetRows(), c.rows);
            EXPECT_EQ(image->GetCols(), c.cols);
            // For the two accepted data types, the data type number equals the bytes per sample: 1
            // for 8-bit and 2 for 16-bit.
            EXPECT_EQ(image->m_bytesPerSample, c.dataType);
            EXPECT_EQ(image->m_bitsPerSample, c.dataType == 2 ? 16 : 8);
        } else {
            // One box: the text, then the file, the reason and the header's description.
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, "Error in reading mrz header");
            EXPECT_EQ(ui.messages[0].caption, "Vantorel : Tessmark & Rectification");
            // The detail must begin with the file path followed by ": ".
            EXPECT_EQ(ui.messages[0].detail.rfind(path + ": ", 0), 0u) << ui.messages[0].detail;
            EXPECT_NE(ui.messages[0].detail.find(c.reason), std::string::npos) << ui.messages[0].detail;
        }
    }
}

// A header the reader cannot read at all: one box whose detail names the field that
// is wrong and what it holds, not a count of 0 bands the file never gave.
TEST_F(MrzImages, UnreadableHeadersNameTheirField) {
    // Each header is a first block followed by the room for a 12 by 12 by 3 raster, which is 432
    // bytes.
    const auto header = [](const std::string& firstBlock) { return fixture::MrzWithFirstBlock(firstBlock, 12 * 12 * 3); };
    const struct {
        const char* name;
        std::string bytes;
        std::string field;
    } cases[] = {
        {"rows written as abc", header("abc 12 3 1 1 0 0 mrz 0.0.01 8"),
         "its rows field (the first of the header) reads \"abc\", not a whole number"},
        {"rows of 20 digits", header("12345678901234567890 12 3 1 1 0 0 mrz 0.0.01 8"),
         "its rows field (the first of the header) reads \"12345678901234567890\", a number too large for it"},
        {"rows of 2^31", header("2147483648 10 3 1 1 0 0 mrz 0.0.01 8"),
         "its rows field (the first of the header) reads \"2147483648\", a number too large for it"},
        {"bands written as x", header("12 10 x 1 1 0 0 mrz 0.0.01 8"),
         "its bands field (the third of the header) reads \"x\", not a whole number"},
        {"columns cut off", header("12"), "its columns field (the second of the header) is missing"},
        {"no bands", header("12 12 0 1 1 0 0 mrz 0.0.01 8"),
         "its bands field (the third of the header) reads 0; 1 to 500 are allowed"},
        {"empty file", "", "the file is empty: it holds no header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        const std::string path = Write("bad.mrz", c.bytes);
        Open<CMrzImages>(path, false);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Error in reading mrz header");
        // The detail here is exactly the path and the field. Unlike a range refusal, no header
        // description follows it.
        EXPECT_EQ(ui.messages[0].detail, path + ": " + c.field);
    }
}

TEST_F(MrzImages, RefusalShowsTheHeaderDescription) {
    const std::string path = Mrz("nine.mrz", 9, 12, 1, 1, 8);
    auto image = Open<CMrzImages>(path, false);
    ASSERT_EQ(ui.messages.size(), 1u);
    // For a range refusal, the reason is followed by a blank line and then the header's
    // description text.
    const std::string lead = path + ": its rows are 9, outside 10 to 10000\n\n";
    ASSERT_EQ(ui.messages[0].detail.rfind(lead, 0), 0u) << ui.messages[0].detail;
    const std::string text = ui.messages[0].detail.substr(lead.size());
    // The description's lines end in "\r\n", and the first two lines report the rows and the
    // columns.
    EXPECT_EQ(text.rfind("No of Rows\t\t = 9 \r\n No of Cols\t\t = 12 \r\n", 0), 0u) << text;
    EXPECT_EQ(text.find("Bits Per Pixel"), std::string::npos);
    const std::string tail = "\r\n Max  = 0.000000 \r\n Min =  0.000000\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Ten rows, ten columns, three bands and two bytes need 600 raster bytes, plus the 5000-byte
// header, for 5600 in all. Cutting one byte leaves 5599.
TEST_F(MrzImages, RasterCutShortIsRefused) {
    const std::string path = Mrz("cut.mrz", 10, 10, 3, 2, 16);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    Open<CMrzImages>(path, false);
    EXPECT_EQ(ui.messages.at(0).text, "Error in reading mrz header");
    EXPECT_EQ(ui.messages.at(0).detail.rfind(
                  path + ": its 10 rows of 10 columns and 3 bands need 5600 bytes; the file holds 5599\n\n", 0),
              0u)
        << ui.messages.at(0).detail;
    ui.messages.clear();
    // A file cut to 3000 bytes stops inside the 5000-byte header and is refused with the same
    // text.
    Open<CMrzImages>(Write("header.mrz", MrzHeader(10, 10, 1, 1, 8).substr(0, 3000)), false);
    EXPECT_EQ(ui.messages.at(0).text, "Error in reading mrz header");
}

TEST_F(MrzImages, UnopenedFileCannotBeRead) {
    // The image is never opened, so ReadHeader has no file to read.
    CMrzImages image(state);
    EXPECT_FALSE(image.ReadHeader());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Could not open file :: ReadMRZHeader"});
    EXPECT_EQ(ui.messages.back().detail, "no file is open");
    // A file its opening refused: the file and why.
    ui.messages.clear();
    // When opening fails, the later ReadHeader carries the system's error text for that path.
    EXPECT_FALSE(image.m_file.Open(dir.file("gone.mrz")));
    EXPECT_FALSE(image.ReadHeader());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Could not open file :: ReadMRZHeader"});
    EXPECT_EQ(ui.messages.back().detail, dir.file("gone.mrz") + ": No such file or directory");
}

TEST_F(MrzImages, RecordKeepsTwentyDescriptionsAndTheGeoreference) {
    // The file has 25 bands, but the record keeps 20 band descriptions. A description left unset
    // reads "Band" plus its 1-based number.
    const std::string header = MrzHeader(10, 12, 25, 1, 8, 1, [](CImageInfo& i) {
        std::strcpy(i.m_bandDescription[0], "near infrared");
        std::strcpy(i.m_bandDescription[18], "nineteenth");
        i.m_topLeftX = 500000.5;
        i.m_topLeftY = 4000000.25;
        i.m_bottomRightX = 500360;
        i.m_bottomRightY = 3999640;
        i.m_pixelSizeX = 30;
        i.m_pixelSizeY = 30;
        i.m_units = 2;
    });
    auto image = Open<CMrzImages>(Write("many.mrz", header + std::string(10 * 12 * 25, '\0')));
    EXPECT_EQ(image->m_bands, 25);
    EXPECT_STREQ(image->m_header.m_bandDescription[0], "near infrared");
    EXPECT_STREQ(image->m_header.m_bandDescription[18], "nineteenth");
    EXPECT_STREQ(image->m_header.m_bandDescription[19], "Band 20");
    EXPECT_EQ(image->m_upperLeftX, 500000.5);
    EXPECT_EQ(image->m_upperLeftY, 4000000.25);
    EXPECT_EQ(image->m_lowerRightX, 500360);
    EXPECT_EQ(image->m_lowerRightY, 3999640);
    EXPECT_EQ(image->m_pixelSizeX, 30);
    EXPECT_EQ(image->m_units, 2);
    // The header takes 5000 bytes, so samples begin at that offset.
    EXPECT_EQ(image->GetHeaderSize(), 5000);

    // Written back through the suite's formatter it reads as the same record.
    tessmark::CMrzHeaderRecord record = image->m_header;
    record.m_rows = 40;
    MrzHeaderBytes bytes{};
    // Formatting writes the columns into m_pixelLine[2] and the new row count into m_pixelLine[3]
    // of the record itself.
    tessmark::FormatMrzHeaderRecord(record, bytes);
    EXPECT_EQ(record.m_pixelLine[2], 12);
    EXPECT_EQ(record.m_pixelLine[3], 40);
    auto info = std::make_unique<CImageInfo>();
    std::string text, error;
    // The bytes are parsed back and turned into a record again. Then rows, georeference,
    // descriptions and the whole description text must survive the round trip.
    ASSERT_TRUE(ParseMrzHeader(bytes.data(), bytes.size(), *info, text, error)) << error;
    const tessmark::CMrzHeaderRecord back = tessmark::RecordFromImageInfo(*info);
    EXPECT_EQ(back.m_rows, 40);
    EXPECT_EQ(back.m_mapCoords[0], 500000.5);
    EXPECT_STREQ(back.m_bandDescription[18], "nineteenth");
    EXPECT_EQ(tessmark::DescribeMrzHeader(back), tessmark::DescribeMrzHeader(record));
}

TEST(MrzHeaderRecord, DefaultsOfANewHeader) {
    const tessmark::CMrzHeaderRecord r;
    EXPECT_EQ(r.m_interleave, 1);
    EXPECT_EQ(r.m_dataType, 1);
    EXPECT_EQ(r.m_headerLength, 5000);
    EXPECT_STREQ(r.m_extension, "mrz");
    EXPECT_STREQ(r.m_version, "0.0.01");
    EXPECT_STREQ(r.m_sensor, "xxxx");
    EXPECT_EQ(r.m_units, 1);
    EXPECT_EQ(r.m_pixelSizeX, 1.0);
    for (const auto& d : r.m_bandDescription) EXPECT_STREQ(d, " ");
}

TEST_F(MrzImages, SixteenBitSamplesScaleByTheirBitsInTheImageAndShowTheHighByteInTheOverview) {
    const struct {
        int bits;
        unsigned sample, image, overview;
    } cases[] = {{10, 1023, 254, 3}, {16, 65535, 254, 255}, {8, 300, 255, 1}, {0, 0x8000, 127, 0x80}, {40, 512, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const unsigned sample = c.sample;
        auto image = Open<CMrzImages>(Mrz("deep.mrz", 10, 10, 1, 2, c.bits, [sample](int, int, int) { return sample; }));
        // The file has a single band, so green and blue are pointed at band 1 as well.
        image->m_greenBand = image->m_blueBand = 1;
        ASSERT_TRUE(image->StoreImage());
        ASSERT_TRUE(image->StoreView());
        EXPECT_EQ(image->ImagePixel(4, 4)[0], c.image);
        EXPECT_EQ(image->OverviewPixel(4, 4)[0], c.overview);
    }
}

TEST_F(MrzImages, ChosenBandsGoToRedGreenAndBlue) {
    state.mainViewWidth = 20;
    auto image = Open<CMrzImages>(Mrz("bands.mrz", 60, 30, 3, 1, 8));
    image->m_redBand = 3;
    image->m_greenBand = 2;
    image->m_blueBand = 1;
    ASSERT_TRUE(image->StoreImage());
    // 60 rows: step 3, a 20 x 10 buffer of which 20 x 10 is filled.
    EXPECT_EQ(image->m_rowStep, 3);
    EXPECT_EQ(image->GetViewRows(), 20);
    EXPECT_EQ(image->GetViewCols(), 10);
    for (int r : {0, 7, 19})
        for (int c : {0, 9})
            EXPECT_EQ(image->ImagePixel(r, c), (std::array<std::uint8_t, 3>{std::uint8_t(Ramp(2, 3 * r, 3 * c)),
                                                                            std::uint8_t(Ramp(1, 3 * r, 3 * c)),
                                                                            std::uint8_t(Ramp(0, 3 * r, 3 * c))}));
}

TEST_F(MrzImages, OverviewNearTheTopLeftStartsAtLineOneColumnOne) {
    // The overview is six pixels wide.
    state.childViewWidth = 6;
    auto image = Open<CMrzImages>(Mrz("corner.mrz", 30, 30, 1, 1, 8));
    ASSERT_TRUE(image->StoreImage());
    image->m_viewPoint = {1, 2};
    ASSERT_TRUE(image->StoreView());
    EXPECT_EQ(image->m_overviewRect, (platform::CRect{1, 1, 4, 5}));
    EXPECT_EQ(image->m_overviewClip, (platform::CRect{1, 2, 0, 0}));
    EXPECT_EQ(image->m_overviewClipped, 1);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(image->OverviewPixel(r, c)[0], Ramp(0, r + 1, c + 1));
}

TEST_F(MrzImages, BandOutsideTheFileShowsBlackWithoutReadingElsewhere) {
    auto image = Open<CMrzImages>(Mrz("one.mrz", 10, 10, 1, 1, 8, [](int, int, int) { return 200u; }));
    // The file has one band. Green asks for band 2, past the last band, and blue asks for band 0,
    // below the first. Both are expected to show 0, while red shows the stored 200.
    image->m_greenBand = 2;
    image->m_blueBand = 0;
    ASSERT_TRUE(image->StoreImage());
    EXPECT_EQ(image->ImagePixel(3, 3), (std::array<std::uint8_t, 3>{200, 0, 0}));
}

}  // namespace
