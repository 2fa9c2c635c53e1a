/*
 * Checks the Buffer family (Buffer8, Buffer16 and the base Buffer) by setting its public fields
 * directly, allocating line, FR, BMP and taskBMP blocks, writing memory through the returned
 * addresses and reading it back with the GetVal variants. The walk tests show that one interleaved
 * line and one line per band give the same pixels when the cursor moves by m_values - m_lineCount
 * + 1. Other tests fix how 16-bit values scale by their maximum and 8-bit ones do not, how 8-bit
 * blocks keep the low byte, how address calls rewind cursors, and how deletes touch only allocated
 * blocks.
 */
#include "classifier/core/Buffer.h"

#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Values = std::vector<unsigned short>;

// The subclass is chosen at run time, so one table of cases covers both element widths through the
// Buffer interface.
std::unique_ptr<Buffer> Make(bool sixteen) {
    return sixteen ? std::unique_ptr<Buffer>(new Buffer16) : std::unique_ptr<Buffer>(new Buffer8);
}

// Fills line j of a buffer from values (the buffer's own element type).
void FillLine(Buffer& b, int j, const Values& values, bool sixteen) {
    // Each line starts at its own address. Writes use the subclass's element width, so an 8-bit
    // buffer keeps only the low byte of each value.
    void* line = b.GetBufferAddress(short(j));
    ASSERT_NE(line, nullptr);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (sixteen) static_cast<std::uint16_t*>(line)[i] = values[i];
        else static_cast<std::uint8_t*>(line)[i] = std::uint8_t(values[i]);
    }
}

Values Pixel(Buffer& b, bool scaled) {
    // Every slot starts at 0xFFFF so that a slot the buffer did not write stays visible. scaled
    // picks GetVal, which scales 16-bit values to 0..255, and otherwise GetValORG, which returns
    // the stored value.
    Values v(b.m_values, 0xFFFF);
    if (scaled) b.GetVal(v.data());
    else b.GetValORG(v.data());
    return v;
}

// Pixels walked the way an image is: cursor from 0, moved by values - lines + 1.
TEST(BufferWalk, InterleavedAndBandSeparateLinesGiveTheSamePixels) {
    struct Case {
        const char* name;
        bool sixteen;
        std::uint8_t lines;
        std::vector<Values> content;  // one entry per line buffer
        std::vector<Values> pixels;   // what the walk yields
    };
    // Each case stores the same two pixels, either as one line of six values or as three band
    // lines of two values each.
    const Case cases[] = {
        {"8-bit interleaved", false, 1, {{10, 20, 30, 11, 21, 31}}, {{10, 20, 30}, {11, 21, 31}}},
        {"8-bit band lines", false, 3, {{10, 11}, {20, 21}, {30, 31}}, {{10, 20, 30}, {11, 21, 31}}},
        {"16-bit interleaved", true, 1, {{1000, 2000, 3000, 65535, 0, 7}}, {{1000, 2000, 3000}, {65535, 0, 7}}},
        {"16-bit band lines", true, 3, {{1000, 65535}, {2000, 0}, {3000, 7}}, {{1000, 2000, 3000}, {65535, 0, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Make(c.sixteen);
        b->m_values = 3;
        b->m_lineCount = c.lines;
        // Alloc gets the length of one line: 6 values interleaved, 2 per band line.
        b->Alloc(c.content[0].size());
        for (std::size_t j = 0; j < c.content.size(); ++j) FillLine(*b, int(j), c.content[j], c.sixteen);
        b->m_offset = 0;
        for (const auto& expected : c.pixels) {
            EXPECT_EQ(Pixel(*b, false), expected);
            // Interleaved case: step 3 - 1 + 1 = 3, so the offset goes 0 to 3, the second pixel's
            // start. Band-line case: step 3 - 3 + 1 = 1, so each band line advances to its second
            // element.
            b->Move(b->m_values - b->m_lineCount + 1);
        }
        b->Delete();
        EXPECT_FALSE(b->m_allocated);
    }
}

TEST(BufferWalk, CursorInTheMiddleOfALine) {
    Buffer8 b;
    b.m_values = 3;
    b.m_lineCount = 1;
    b.Alloc(6);
    FillLine(b, 0, {10, 20, 30, 11, 21, 31}, false);
    // Offset 3 in the single interleaved line is the start of the second pixel.
    b.m_offset = 3;
    EXPECT_EQ(Pixel(b, false), (Values{11, 21, 31}));
    // More lines than values: nothing is read.
    b.m_lineCount = 4;
    EXPECT_EQ(Pixel(b, false), (Values{0xFFFF, 0xFFFF, 0xFFFF}));
}

TEST(BufferScaling, SixteenBitsScaleByTheirMaximumEightBitsNever) {
    struct Case {
        bool sixteen;
        std::uint32_t max;
        unsigned short stored, scaled;
    };
    // For 16 bits the scaled value is stored * 255 / max, truncated: 512 * 255 / 1023 = 127.6
    // gives 127. For 8 bits the stored value comes back whatever the maximum.
    const Case cases[] = {
        {true, 1000, 500, 127},  // 127.5 truncated
        {true, 1000, 1000, 255}, {true, 65535, 65535, 255}, {true, 1023, 512, 127},
        {true, 0, 500, 0},       // an all-zero image: black, no division by 0
        {false, 1000, 200, 200}, {false, 0, 77, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.sixteen ? "16" : "8") << " max " << c.max << " value " << c.stored);
        auto b = Make(c.sixteen);
        b->m_values = 1;
        b->m_lineCount = 1;
        // Both maxima are set so that the line path and the FR path are both expected to give the
        // same scaled value.
        b->m_max = c.max;
        b->m_maxFR = c.max;
        b->Alloc(1);
        FillLine(*b, 0, {c.stored}, c.sixteen);
        EXPECT_EQ(Pixel(*b, true), Values{c.scaled});
        EXPECT_EQ(Pixel(*b, false), Values{c.stored});
        // The FR round trip writes at the cursor and reads back at the same place, since nothing
        // moves it in between.
        b->AllocFR(1);
        Values v{c.stored};
        b->SetValFR(v.data());
        b->GetValFR(v.data());
        EXPECT_EQ(v, Values{c.scaled});
        b->GetValFRORG(v.data());
        EXPECT_EQ(v, Values{c.stored});
    }
}

TEST(BufferBlocks, EightBitsKeepTheLowByte) {
    Buffer8 b;
    b.m_values = 2;
    b.AllocBMP(4);
    // 300 does not fit in a byte, so the 8-bit buffer keeps 300 - 256 = 44. The 16-bit buffer
    // below keeps both values whole.
    Values in{300, 255};
    b.SetValBMP(in.data());
    b.GetBufferAddressBMP();
    Values out(2);
    b.GetValBMP(out.data());
    EXPECT_EQ(out, (Values{44, 255}));

    Buffer16 w;
    w.m_values = 2;
    w.AllocBMP(4);
    w.SetValBMP(in.data());
    w.GetValBMP(out.data());
    EXPECT_EQ(out, (Values{300, 255}));
}

TEST(BufferBlocks, MovesAdvanceAndAddressCallsRewind) {
    Buffer16 b;
    b.m_values = 2;
    b.AllocFR(6);
    b.AllocBMP(6);
    b.AlloctaskBMP(6);
    // Three pixels, (0,1), (10,11) and (20,21), go into both FR and BMP, with each cursor advanced
    // after each write.
    for (unsigned short i = 0; i < 3; ++i) {
        Values v{std::uint16_t(10 * i), std::uint16_t(10 * i + 1)};
        b.SetValFR(v.data());
        b.MoveFR();
        b.SetValBMP(v.data());
        b.MoveBMP();
    }
    // taskBMP entries are three values wide here although m_values is 2.
    Values rgb1{1, 2, 3}, rgb2{4, 5, 6};
    b.SetValtaskBMP(rgb1.data());
    b.MovetaskBMP();
    b.SetValtaskBMP(rgb2.data());

    Values v(2);
    // Besides returning the block start, GetBufferAddressFR2 rewinds the FR cursor: after three
    // moves the next read still gives the first pixel.
    EXPECT_EQ(b.GetBufferAddressFR2(), static_cast<void*>(b.m_FRStart));
    b.GetValFRORG(v.data());
    EXPECT_EQ(v, (Values{0, 1}));
    b.MoveFR();
    b.MoveFR();
    b.GetValFRORG(v.data());
    EXPECT_EQ(v, (Values{20, 21}));
    // GetBufferAddressFR rewinds the cursor in the same way.
    b.GetBufferAddressFR();
    b.GetValFRORG(v.data());
    EXPECT_EQ(v, (Values{0, 1}));

    b.GetBufferAddressBMP();
    b.MoveBMP();
    b.GetValBMP(v.data());
    EXPECT_EQ(v, (Values{10, 11}));

    Values rgb(3);
    EXPECT_EQ(b.GetBufferAddresstaskBMP2(), static_cast<void*>(b.m_taskBMPStart));
    b.GetValtaskBMP(rgb.data());
    EXPECT_EQ(rgb, rgb1);
    b.MovetaskBMP();
    b.GetValtaskBMP(rgb.data());
    EXPECT_EQ(rgb, rgb2);
    b.GetBufferAddresstaskBMP();
    b.GetValtaskBMP(rgb.data());
    EXPECT_EQ(rgb, rgb1);
}

TEST(BufferBlocks, DeletesOnlyWhatIsAllocated) {
    Buffer8 b;
    // A fresh Buffer8 already holds a non-null FR block while m_allocatedFR is false. The deletes
    // below must leave that block alone.
    std::uint8_t* initial = b.m_FRStart;
    ASSERT_NE(initial, nullptr);
    EXPECT_FALSE(b.m_allocatedFR);
    // Nothing allocated: every delete leaves the object as it was.
    b.Delete();
    b.DeleteFR();
    b.DeleteBMP();
    b.DeletetaskBMP();
    EXPECT_EQ(b.m_FRStart, initial);
    EXPECT_EQ(b.m_BMPStart, nullptr);

    b.m_lineCount = 2;
    b.Alloc(4);
    b.AllocFR(8);
    b.AllocBMP(8);
    b.AlloctaskBMP(9);
    EXPECT_TRUE(b.m_allocated && b.m_allocatedFR && b.m_allocatedBMP && b.m_allocatedtaskBMP);
    b.Delete();
    b.DeleteFR();
    b.DeleteBMP();
    b.DeletetaskBMP();
    EXPECT_FALSE(b.m_allocated || b.m_allocatedFR || b.m_allocatedBMP || b.m_allocatedtaskBMP);
    EXPECT_EQ(b.GetBufferAddress(0), nullptr);
    // Allocating twice without a delete between loses nothing (the leak check sees it).
    b.Alloc(4);
    b.Alloc(8);
    b.AllocBMP(2);
    b.AllocBMP(3);
}

TEST(BufferBlocks, ExtractFRLineCopiesTheLineStart) {
    Buffer16 b;
    b.m_values = 1;
    b.m_lineCount = 1;
    b.Alloc(10);
    b.AllocFR(8);
    FillLine(b, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true);
    // The FR cursor is moved first, so the check below shows that ExtractFRLine puts it back at
    // the start.
    b.MoveFR();
    b.ExtractFRLine(99);
    EXPECT_EQ(b.m_FR, b.m_FRStart);
    // Only as many elements as the FR block holds (8) are copied from the 10-value line, taken
    // from its start even with argument 99.
    EXPECT_EQ(std::vector<std::uint16_t>(b.m_FRStart, b.m_FRStart + 8),
              (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Into the constructor's one-element block only one element fits.
    Buffer8 small;
    small.m_lineCount = 1;
    small.Alloc(10);
    small.ExtractFRLine(0);
}

TEST(BufferBlocks, SetValWarnsThenWritesEachBandLine) {
    // ScriptedUi captures each message box so that ui.texts() can be compared.
    sky::testing::ScriptedUi ui;
    Buffer8 b;
    b.m_values = 3;
    b.m_lineCount = 3;
    b.Alloc(2);
    b.m_offset = 1;
    Values v{7, 8, 9};
    // With three band lines SetVal shows the warning and still writes one value into each line at
    // offset 1, as the read-back proves.
    b.SetVal(v.data());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"This operation is not valid"});
    EXPECT_EQ(Pixel(b, false), v);
}

TEST(BufferBase, EveryOperationDoesNothing) {
    // On the base class every call is a no-op: v is unchanged, the offset stays 0, nothing counts
    // as allocated and every address is null.
    Buffer b;
    Values v{5, 6, 7};
    b.Alloc(10);
    b.AllocFR(10);
    b.Move(3);
    b.GetVal(v.data());
    b.GetValORG(v.data());
    b.SetVal(v.data());
    b.ExtractFRLine(1);
    EXPECT_EQ(v, (Values{5, 6, 7}));
    EXPECT_EQ(b.m_offset, 0u);
    EXPECT_FALSE(b.m_allocated || b.m_allocatedFR);
    EXPECT_EQ(b.GetBufferAddress(0), nullptr);
    EXPECT_EQ(b.GetBufferAddressFR2(), nullptr);
    EXPECT_EQ(b.GetBufferAddresstaskBMP2(), nullptr);
}

}  // namespace
