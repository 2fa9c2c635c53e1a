/*
 * Tests the band arithmetic: operation keywords and per-pixel formulas, writing one float band
 * from two bands of a small generated file in either interleave, refusals and source failures with
 * their exact messages, and agreement with gdal_calc over the same bytes. The BandFile fixture
 * writes a 7-column, 5-row, 4-band byte file after a formatted header, keeps *info as that header,
 * and reads results back as float32 after the header; the scripted UI records each message shown.
 */
#include "skyloom/enhance/BandArithmetic.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/CuttingProgress.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ImageInfo.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace {

using bandmath::Operation;

TEST(BandArithmetic, KeywordsAndFormulas) {
    EXPECT_EQ(bandmath::OperationOf("add"), Operation::Add);
    EXPECT_EQ(bandmath::OperationOf("diff"), Operation::Diff);
    EXPECT_EQ(bandmath::OperationOf("mult"), Operation::Mult);
    EXPECT_EQ(bandmath::OperationOf("divide"), Operation::Divide);
    EXPECT_EQ(bandmath::OperationOf("ndvi"), Operation::Ndvi);
    // Keywords are exact and lower-case: an empty string and upper-case NDVI give no operation.
    EXPECT_FALSE(bandmath::OperationOf(""));
    EXPECT_FALSE(bandmath::OperationOf("NDVI"));
    struct Case {
        Operation op;
        float a, b, expected;
    } cases[] = {
        {Operation::Add, 200, 100, 300},   {Operation::Diff, 100, 200, -100}, {Operation::Mult, 255, 255, 65025},
        {Operation::Divide, 9, 2, 4.5f},   {Operation::Divide, 9, 0, 0},      {Operation::Ndvi, 30, 10, 0.5f},
        {Operation::Ndvi, 0, 0, 0},        {Operation::Ndvi, 0, 5, -1},
    };
    // Division by zero gives 0. NDVI is (a - b) / (a + b), so 30 and 10 give 20 / 40 = 0.5, 0 and
    // 5 give -1, and 0 and 0 give 0 instead of dividing by zero.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(bandmath::Compute(c.op, c.a, c.b), c.expected);
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct BandFile : ::testing::Test {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    platform::NullProgress progress;
    std::unique_ptr<CImageInfo> info = std::make_unique<CImageInfo>();
    static constexpr int kCols = 7, kRows = 5, kBands = 4;

    // Band 3 is 0 at columns 0, 3 and 6, so it meets zeros as a divisor; the others are scattered
    // bytes, such as band 1 at row 2, column 3: (60 + 34 + 87) mod 256 = 181.
    static int Value(int b, int y, int x) { return b == 3 ? (x % 3 == 0 ? 0 : x * 20 + y) : (b * 60 + y * 17 + x * 29) % 256; }

    std::string WriteMrz(bool bip = false) {
        info->m_rows = kRows;
        info->m_cols = kCols;
        info->m_bands = kBands;
        // Interleave 0 is band-interleaved by pixel and 1 by line, as the refusal messages below
        // name them.
        info->m_interleave = bip ? 0 : 1;
        info->m_topLeftX = 500000.0;
        info->m_pixelSizeX = 30.0;
        MrzHeaderBytes header;
        FormatMrzHeader(*info, header);
        std::string bytes(header.data(), header.size());
        for (int y = 0; y < kRows; ++y)
            for (int i = 0; i < kCols * kBands; ++i) {
                // Byte i of a row: by pixel, band i mod 4 of column i / 4; by line, band i / 7 of
                // column i mod 7. Each row is 28 bytes, 140 in all after the header.
                const int b = bip ? i % kBands : i / kCols, x = bip ? i / kBands : i % kCols;
                bytes += char(std::uint8_t(Value(b, y, x)));
            }
        const std::string path = dir.file(bip ? "bip.mrz" : "in.mrz");
        sky::testing::writeFile(path, bytes);
        return path;
    }
    float Result(const std::string& bytes, int y, int x) const {
        float v = 0;
        // Results are native float32 samples, row after row from the header on, 4 bytes each.
        std::memcpy(&v, bytes.data() + MRZ_HEADER_LENGTH + (std::size_t(y) * kCols + x) * 4, 4);
        return v;
    }
};

TEST_F(BandFile, WritesOneRealBandWithTheSourcesGeoreferenceAndRange) {
    for (bool bip : {false, true}) {
        const std::string src = WriteMrz(bip), out = dir.file("ndvi.mrz");
        // Band indexes are 0-based here: 1 and 3 match Value(1, ...) and Value(3, ...) below. A
        // return of 1 means the band was written.
        ASSERT_EQ(bandmath::WriteBandArithmetic(src, out, *info, 1, 3, Operation::Ndvi, &progress), 1);
        const std::string bytes = ReadAll(out);
        // One float band: the header plus 5 x 7 x 4 = 140 bytes.
        ASSERT_EQ(bytes.size(), std::size_t(MRZ_HEADER_LENGTH) + kRows * kCols * 4);
        auto record = std::make_unique<CImageInfo>();
        std::string text, error;
        ASSERT_TRUE(ParseMrzHeader(bytes.data(), MRZ_HEADER_LENGTH, *record, text, error)) << error;
        EXPECT_EQ(record->m_bands, 1);
        EXPECT_EQ(record->m_dataType, MRZ_TYPE_FLOAT32);
        EXPECT_EQ(record->m_rows, kRows);
        EXPECT_EQ(record->m_cols, kCols);
        // The georeference comes from the source header.
        EXPECT_EQ(record->m_topLeftX, 500000.0);
        EXPECT_EQ(record->m_pixelSizeX, 30.0);
        float lo = 1e9f, hi = -1e9f;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) {
                const float a = float(Value(1, y, x)), b = float(Value(3, y, x));
                EXPECT_FLOAT_EQ(Result(bytes, y, x), a + b == 0 ? 0.0f : (a - b) / (a + b)) << bip;
                lo = std::min(lo, Result(bytes, y, x));
                hi = std::max(hi, Result(bytes, y, x));
            }
        // The header's first statistic is the largest result, the second the smallest.
        EXPECT_FLOAT_EQ(float(record->m_stats[0]), hi);
        EXPECT_FLOAT_EQ(float(record->m_stats[1]), lo);
    }
}

TEST_F(BandFile, RefusesWhatItCannotCompute) {
    const std::string src = WriteMrz(), out = dir.file("out.mrz");
    // Band 4 does not exist among four bands.
    EXPECT_EQ(bandmath::WriteBandArithmetic(src, out, *info, 0, 4, Operation::Add, &progress), -1);
    // Sizes the file cannot hold are refused with the file and the reason before a row
    // is allocated: rows beyond the end, and the 5,010-byte file that claims rows of
    // 2,000,000,000 columns (4 GB a row of its two bands).
    info->m_rows = 50;
    // 50 rows of 28 bytes make 1400, 6400 with the 5000-byte header these figures imply, against
    // the 5140 the file holds.
    EXPECT_EQ(bandmath::WriteBandArithmetic(src, out, *info, 0, 1, Operation::Add, &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, src + ": the header claims 50 rows of 7 columns and 4 bands of 1-byte samples "
                                               "(6400 bytes with the header); the file holds 5140 bytes");
    info->m_rows = 1;
    info->m_cols = 2000000000;
    info->m_bands = 2;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    const std::string wide = dir.file("wide.mrz");
    sky::testing::writeFile(wide, std::string(header.data(), header.size()) + std::string(10, '\1'));
    // One row of 2,000,000,000 columns in two bands is 4,000,000,000 bytes, 4,000,005,000 with the
    // header, while the file holds the header plus 10, 5010.
    EXPECT_EQ(bandmath::WriteBandArithmetic(wide, out, *info, 0, 1, Operation::Ndvi, &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, wide + ": the header claims 1 row of 2000000000 columns and 2 bands of "
                                                "1-byte samples (4000005000 bytes with the header); the file holds "
                                                "5010 bytes");
    // A file that does hold such rows (sparse here) is still more than is held at once.
    std::filesystem::resize_file(wide, 4000005000ULL);
    // Resizing to exactly the claimed length passes the size check, so the row-length limit is
    // what refuses.
    EXPECT_EQ(bandmath::WriteBandArithmetic(wide, out, *info, 0, 1, Operation::Ndvi, &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, wide + ": a row of 4000000000 bytes is longer than the band arithmetic can hold");
    // A named pipe answers at once.
    const std::string pipe = dir.file("pipe.mrz");
    // The call must return a refusal at once rather than wait for a writer to the pipe.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(bandmath::WriteBandArithmetic(pipe, out, *info, 0, 1, Operation::Ndvi, &progress), -1);
    EXPECT_EQ(ui.lastText(), "Could not open file for reading");
    EXPECT_EQ(ui.messages.back().detail, pipe + ": reading failed: it is a named pipe, not a file");
    // No refusal above leaves an output file.
    EXPECT_FALSE(std::filesystem::exists(out));
}

using sky::testing::CuttingProgress;

// Each refusal and failure of the source keeps its old text and names the file and why.
TEST_F(BandFile, SourceFailuresNameTheFileAndWhy) {
    // Each case builds its source and may edit *info afterwards, so the header passed can disagree
    // with the file, as the 16-bit, interleaving and one-band cases need.
    struct Case {
        const char* what;
        std::function<std::string(CuttingProgress&)> make;  // the source, with *info its header
        const char* text;
        std::string after;  // the detail after the source's name
    };
    const Case cases[] = {
        {"missing file", [this](CuttingProgress&) { WriteMrz(); return dir.file("gone.mrz"); },
         "Could not open file for reading", ": reading failed: No such file or directory"},
        {"folder", [this](CuttingProgress&) { WriteMrz(); return dir.path().string(); },
         "Could not open file for reading", ": reading failed: it is a folder, not a file"},
        {"cut while its rows are read",
         [this](CuttingProgress& cut) {
             // Rows longer than the stream's buffer, so that the cut is met.
             info->m_rows = 4;
             info->m_cols = 5000;
             info->m_bands = 2;
             MrzHeaderBytes header;
             FormatMrzHeader(*info, header);
             cut.path = dir.file("cut.mrz");
             sky::testing::writeFile(cut.path, std::string(header.data(), header.size()) + std::string(40000, '\3'));
             // The cutting progress gets this file and a count of header plus 10000; the expected
             // detail reports those 15000 bytes held against 45000 claimed (5000 + 4 x 5000 x 2).
             cut.bytes = MRZ_HEADER_LENGTH + 10000;
             return cut.path;
         },
         "Could not open file for reading",
         ": the header claims 4 rows of 5000 columns and 2 bands of 1-byte samples (45000 bytes with the header); the "
         "file holds 15000 bytes"},
        {"16-bit samples", [this](CuttingProgress&) { const std::string p = WriteMrz(); info->m_dataType = MRZ_TYPE_UINT16; return p; },
         "Cannot Support data type", ": its samples are 16-bit unsigned integers; the band arithmetic takes 8-bit samples"},
        {"interleaving 2", [this](CuttingProgress&) { const std::string p = WriteMrz(); info->m_interleave = 2; return p; },
         "Cannot Support data type",
         ": its header gives interleaving 2; only 0 (band-interleaved by pixel) and 1 (band-interleaved by line) are read"},
        {"one band", [this](CuttingProgress&) { const std::string p = WriteMrz(); info->m_bands = 1; return p; },
         "Cannot Support data type",
         ": its header gives 5 rows, 7 columns and 1 band; the band arithmetic takes 2 to " +
             std::to_string(MRZ_MAX_BANDS) + " bands"},
    };
    // Each case starts from a default header, a fresh cutting progress and no messages, and must
    // show exactly one text, name the source first in the detail and leave no output.
    for (const Case& c : cases) {
        *info = CImageInfo();
        CuttingProgress cutting;
        const std::string src = c.make(cutting), out = dir.file("out.mrz");
        ui.messages.clear();
        EXPECT_EQ(bandmath::WriteBandArithmetic(src, out, *info, 0, 1, Operation::Ndvi, &cutting), -1) << c.what;
        ASSERT_EQ(ui.texts(), std::vector<std::string>{c.text}) << c.what;
        EXPECT_EQ(ui.messages.back().detail, src + c.after) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

// A raw VRT over the ".mrz" file's band-interleaved-by-line samples.
std::string RawVrt(const std::string& mrz, int cols, int rows, int bands) {
    // Band b starts at the header plus b x 7 bytes and each line advances 28, the by-line layout
    // WriteMrz writes by default; band index 2 starts at the header plus 14.
    std::ostringstream s;
    s << "<VRTDataset rasterXSize=\"" << cols << "\" rasterYSize=\"" << rows << "\">\n";
    for (int b = 0; b < bands; ++b)
        s << " <VRTRasterBand dataType=\"Byte\" band=\"" << b + 1 << "\" subClass=\"VRTRawRasterBand\">\n"
          << "  <SourceFilename relativetoVRT=\"0\">" << mrz << "</SourceFilename>\n"
          << "  <ImageOffset>" << MRZ_HEADER_LENGTH + b * cols << "</ImageOffset><PixelOffset>1</PixelOffset>"
          << "<LineOffset>" << cols * bands << "</LineOffset>\n </VRTRasterBand>\n";
    s << "</VRTDataset>\n";
    return s.str();
}

TEST_F(BandFile, EveryOperationEqualsGdalCalcOverTheRawFile) {
    // Skipped where the gdal_calc script or Python's GDAL and NumPy bindings are absent.
    if (!fixture::HaveProgram("gdal_calc.py") ||
        !fixture::RunProgram("/usr/bin/python3", {"-c", "from osgeo import gdal; import numpy"}))
        GTEST_SKIP() << "gdal_calc.py, python3-gdal or python3-numpy is missing";
    const std::string src = WriteMrz(), vrt = dir.file("raw.vrt");
    sky::testing::writeFile(vrt, RawVrt(src, kCols, kRows, kBands));
    // A is cast to float32 so byte sums and products do not wrap in NumPy.
    const std::string a = "A.astype(float32)";
    const struct {
        Operation op;
        std::string calc;
    } ops[] = {
        {Operation::Add, a + "+B"},
        {Operation::Diff, a + "-B"},
        {Operation::Mult, a + "*B"},
        {Operation::Divide, "where(B==0,0," + a + "/where(B==0,1,B))"},
        {Operation::Ndvi, "where(" + a + "+B==0,0,(" + a + "-B)/where(" + a + "+B==0,1," + a + "+B))"},
    };
    // where(B == 0, 1, B) keeps each division finite and the outer where then picks 0, matching
    // Compute for a zero denominator.
    for (const auto& op : ops) {
        const std::string ours = dir.file("ours.mrz"), peer = dir.file("peer.tif");
        // Our 0-based bands 2 and 3 are GDAL's 1-based bands 3 and 4.
        ASSERT_EQ(bandmath::WriteBandArithmetic(src, ours, *info, 2, 3, op.op, &progress), 1);
        ASSERT_TRUE(fixture::RunProgram("/usr/bin/python3",
                                        {"/usr/bin/gdal_calc.py", "--quiet", "--overwrite", "-A", vrt, "--A_band=3",
                                         "-B", vrt, "--B_band=4", "--type=Float32", "--hideNoData",
                                         "--calc=" + op.calc, "--outfile=" + peer}))
            << op.calc;
        const auto image = fixture::readImage(peer);
        ASSERT_TRUE(image);
        const std::string bytes = ReadAll(ours);
        // Floats must match exactly, with no tolerance.
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                ASSERT_EQ(Result(bytes, y, x), float(image->at(0, y, x))) << op.calc << " at " << x << "," << y;
    }
}

}  // namespace
