/*
 * Tests LoadJpeg by writing small JPEG files into a temporary folder, loading them through the
 * formats object and comparing the document's display buffer with a full reference decode of the
 * same file. Each load is also checked through the recorded progress-monitor calls and the
 * scripted UI's messages. Together the cases cover full-size grey and colour loads, row and column
 * sampling into a short display, refusal of four-channel pictures, non-JPEG and missing files, and
 * a file cut off part-way through its data.
 */
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "raster/tests/JpegFixtures.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace sky::testing::jpeg;

class JpegLoad : public fixture::FormatsTest {
protected:
    // True only when at least two calls were recorded and the last two are "Hide" then "Destroy",
    // so the monitor was hidden before it was torn down.
    bool progressClosed() const {
        auto& c = progress.calls;
        return c.size() >= 2 && c[c.size() - 2] == "Hide" && c.back() == "Destroy";
    }
};

TEST_F(JpegLoad, GreyAndColourPicturesAtFullSize) {
    struct Case { int width, height, channels; };
    // One grey picture 7 by 5 and one colour picture 33 by 17. The same path is reused, so the
    // second write replaces the first.
    for (const Case c : {Case{7, 5, 1}, Case{33, 17, 3}}) {
        const std::string path = dir.file("p.jpg");
        writeJpeg(path, c.width, c.height, c.channels);
        const auto full = decodeAll(path, c.channels);
        // A requested height of 600 is taller than either picture, so nothing is sampled and the
        // height is reset to the picture's own height, as the checks below expect.
        doc->m_displayHeight = 600;
        // Cleared on each pass so that front() is the first call of this load. The step counter is
        // not cleared and adds up across both loads.
        progress.calls.clear();
        ASSERT_EQ(ff->LoadJpeg(path), 1);
        EXPECT_EQ(doc->m_display.cols, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(doc->m_display.rows, static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(doc->m_display.bands, c.channels);
        ASSERT_EQ(doc->m_displayWidth, c.width);
        ASSERT_EQ(doc->m_displayHeight, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    // For grey the offset ignores k. For example, x=2, y=1 on the 7-wide picture
                    // gives (1*7+2)*1+0 = 9 for every k.
                    const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * c.channels + (c.channels == 1 ? 0 : k);
                    ASSERT_EQ(pixel(x, y)[k], full[at]) << x << "," << y << " channel " << k;
                }
        EXPECT_EQ(progress.calls.front(), "Caption:Progress Monitor");
        EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "Status:Loading JPG file ...."),
                  progress.calls.end());
        EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "Range:0," + std::to_string(c.height)),
                  progress.calls.end());
        EXPECT_TRUE(progressClosed());
    }
    // One step per picture row, summed over both passes: 5 rows plus 17 rows.
    EXPECT_EQ(progress.steps, 5 + 17);
    EXPECT_TRUE(ui.messages.empty());
}

// Step 2 on a picture 7 wide: display row j is picture row 2j, columns 0, 2, 4.
TEST_F(JpegLoad, SampledRowsAndColumnsStayInsideTheDisplay) {
    const std::string path = dir.file("p.jpg");
    writeJpeg(path, 7, 9, 3, 1);
    const auto full = decodeAll(path, 3);
    // The display window is fixed in place and the height set to 4, which is less than the
    // picture's 9 rows, so rows and columns are sampled.
    fixture::FixedWindow window(4);
    doc->m_pDisplayWnd = &window;
    doc->m_displayHeight = 4;
    ASSERT_EQ(ff->LoadJpeg(path), 1);
    ASSERT_EQ(doc->m_display.stepX, 2);
    ASSERT_EQ(doc->m_displayWidth, 3);
    ASSERT_EQ(doc->m_displayHeight, 4);
    // For example, j=1 and u=2 read from (2*7+4)*3+k = 54+k, which is picture row 2, column 4.
    for (int j = 0; j < 4; ++j)
        for (int u = 0; u < 3; ++u)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(pixel(u, j)[k], full[(2 * j * 7 + 2 * u) * 3 + k]) << u << "," << j;
    // One step per display row, not per picture row.
    EXPECT_EQ(progress.steps, 4);
}

TEST_F(JpegLoad, CmykIsRefusedAndLeavesNoProgressWindow) {
    // Four channels is the CMYK case.
    writeJpeg(dir.file("cmyk.jpg"), 8, 8, 4);
    EXPECT_EQ(ff->LoadJpeg(dir.file("cmyk.jpg")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"JPEG version not supported"});
    // The progress monitor was already open when the refusal came, and it is still closed
    // afterwards. The band count of 4 stays in the display record.
    EXPECT_EQ(progress.created, 1);
    EXPECT_TRUE(progressClosed());
    EXPECT_EQ(doc->m_display.bands, 4);
}

TEST_F(JpegLoad, NotAJpegGivesTheLibraryTextUnderItsCaption) {
    sky::testing::writeFile(dir.file("x.jpg"), "BM this is a bitmap, not a JPEG");
    EXPECT_EQ(ff->LoadJpeg(dir.file("x.jpg")), -1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Error reading file info!");
    EXPECT_EQ(ui.messages[0].flags & platform::MB_ICONMASK, platform::MB_ICONSTOP);
    EXPECT_NE(ui.messages[0].text.find("Not a JPEG file"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].detail.rfind(dir.file("x.jpg") + ": reading failed: Not a valid JPEG file", 0), 0u)
        << ui.messages[0].detail;
    // The failure happens before any progress monitor is created. The second half repeats the
    // check with a file that does not exist.
    EXPECT_EQ(progress.created, 0);

    ui.messages.clear();
    EXPECT_EQ(ff->LoadJpeg(dir.file("missing.jpg")), -1);
    EXPECT_EQ(ui.messages.at(0).caption, "Error reading file info!");
    EXPECT_EQ(ui.messages.at(0).text, "Cannot open the JPEG file");
    EXPECT_EQ(ui.messages.at(0).detail, dir.file("missing.jpg") + ": reading failed: No such file or directory");
}

TEST_F(JpegLoad, TruncatedPictureStopsWithTheRowNumbers) {
    const std::string good = dir.file("good.jpg");
    writeJpeg(good, 64, 64, 3);
    const std::string bytes = sky::testing::readFile(good);
    // Only the first half of a 64 by 64 picture's bytes is kept, so decoding stops inside the
    // data.
    sky::testing::writeFile(dir.file("cut.jpg"), bytes.substr(0, bytes.size() / 2));
    doc->m_displayHeight = 600;
    EXPECT_EQ(ff->LoadJpeg(dir.file("cut.jpg")), -1);
    const auto texts = ui.texts();
    ASSERT_EQ(texts.size(), 2u);
    // j starts at -1 so a line that does not parse fails the checks below instead of passing by
    // chance.
    int j = -1, cols = 0, width = 0, jpegWidth = 0;
    // The first message holds four numbers: the row reached, then the column count, the width and
    // the JPEG width.
    ASSERT_EQ(std::sscanf(texts[0].c_str(), "%d %d %d %d", &j, &cols, &width, &jpegWidth), 4) << texts[0];
    // The stop row lies strictly inside the picture, because half the file still holds some rows.
    EXPECT_GT(j, 0);
    EXPECT_LT(j, 64);
    EXPECT_EQ(cols, 64);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(jpegWidth, 64);
    EXPECT_EQ(texts[1], "Error reading Bits!");
    EXPECT_EQ(ui.messages[1].detail.rfind(dir.file("cut.jpg") + ": reading failed: Corrupt or truncated JPEG data", 0), 0u)
        << ui.messages[1].detail;
    EXPECT_TRUE(progressClosed());
}

}  // namespace
