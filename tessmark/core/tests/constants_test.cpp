// The numbers other windows and stored files rely on, pinned in one table.
#include "tessmark/core/TessmarkConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tessmark;

// Each pair compares a value that other code sends or stores with its pinned number; the `long`
// fields let enumerators, integers and the cast kMapPixelSize share one table.
TEST(TessmarkConstants, NumbersStayAsTheWindowsExpectThem) {
    const struct {
        long value, expected;
    } cases[] = {
        {WM_OPEN_OVERVIEW, 0x406}, {WM_BRIGHT_CONTRAST, 0x43F},   {WM_VECTOR_PROPS_CHANGED, 0x44E},
        {WM_LUT_CHANGED, 0x4A1},   {WM_STRETCH_DONE, 1099},        {WM_HISTO_APPLY, 10101},
        {WM_STRETCH_OPTIONS, 10105}, {HINT_GCP_LIST, 0},           {HINT_MARKER, 100},
        {HINT_REBUILD, 103},       {HINT_PREVIEW_SHOWN, 104},      {HINT_REPAINT, 105},
        {HINT_GCP_COLLECTION, 110}, {HINT_LUT_CHANGED, 1040},      {HINT_RELOAD_AT_MARKER, 1044},
        {HINT_VECTORS, 1101},      {HINT_PREVIEW, 1103},           {STRETCH_RAW, 10100},
        {STRETCH_LINEAR, 10102},   {STRETCH_ROOT, 10103},          {STRETCH_EQUALISE, 10104},
        {STRETCH_LOG, 10106},      {kDefaultViewSize, 400},        {long(kMapPixelSize), 360},
    };
    // A failure prints only the two numbers, not the constant's name, so find the expected value
    // in the table.
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected);
}

// The %1 in the archive messages is where GcpArchiveMessage puts the file path, kGcpFilter is the
// filter of the GCP file dialogs, and kGcpTextName is the name SaveGcpText writes in the current
// folder, as the GCP tests check.
TEST(TessmarkConstants, TextsAreTheProgramsOwn) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {kAppTitle, "Vantorel : Tessmark & Rectification"},
        {msg::kNotProperFormat, "File is not in proper format"},
        {msg::kMrzHeaderError, "Error in reading mrz header"},
        {msg::kTiffOpen, "failure in makegeo\n"},
        {msg::kTiffMain, "TIFF for main "},
        {msg::kTiffAlloc, "Error : Allocating memory - TIFF files "},
        {msg::kZ9StoreImage, "CZ9Images::StoreView"},
        {msg::kGcpTextError, "Error Creating GCP text file"},
        {msg::kGcpFilter, "(*.gcp)|*.gcp|"},
        {msg::kGcpTextName, "asdf"},
        {msg::kArchiveUnexpected, "%1 contained an unexpected object."},
        {msg::kArchiveSchema, "%1 contains an incorrect schema."},
        {msg::kArchivePastEnd, "An attempt was made to access %1 past its end."},
        {msg::kGcpsNotCollected, "! GCPs Not Collected !"},
        {msg::kRectifyingCaption, "Rectifying Image..."},
        {msg::kRegisteringCaption, "Registering Image..."},
        {msg::kMrzFilter, "Mrz Files(*.mrz)|*.mrz|"},
        {msg::kZ9Filter, "z9 Files(*.z9)|*.z9|"},
        {msg::kTifFilter, "Tif Files(*.tif)|*.tif|"},
        {msg::kPctRectifyName, "rectfile.pct"},
        {msg::kPctRegisterName, "file.pct"},
        {msg::kCreateBlankError, "Error opening file : CreateBlank "},
        {msg::kRectifying, "Rectifying..."},
        {msg::kTransform, "Transform..."},
        {msg::kTransformError, "Transform..Error."},
        {msg::kPctRegister, "RegisterImage"},
        {msg::kTiffRectifyError, "Rectifying..Error."},
    };
    // Both sides become std::string so the characters are compared, not the pointers.
    for (const auto& c : cases) EXPECT_EQ(std::string(c.text), c.expected);
}

}  // namespace
