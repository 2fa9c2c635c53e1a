// Look-up-table files: the text reader, and loading one into the stretch engine over
// a small display, which applies it.
// links: skyloom_enhance_core
#include "FuzzSupport.h"

#include "skyloom/doc/RowTable.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/HistoWorking.h"

#include <memory>
#include <sstream>

namespace {

// The seeds span a full identity table written by FormatLut, a file of only 100 lines, a line with
// a word, and signed, large and tab, CR and letter-trailed values.
void MakeSeeds(fuzz::Seeds& seeds) {
    stretch::Tables identity;
    identity.fill(stretch::IdentityTable());
    seeds.Add("identity.lut", stretch::FormatLut(identity));
    std::string short100;
    // Each of the 100 lines carries 300, a value above a byte's 255.
    for (int v = 0; v < 100; ++v) short100 += "300 0 7\n";
    seeds.Add("short.lut", short100);
    seeds.Add("word.lut", "5 6 seven\n1 2 3\n");
    seeds.Add("signs.lut", "-5 +7 70000\n\t12abc\r\n");
}

// A 4 x 4 display for the engine to stretch.
struct Display {
    // Each row holds 12 bytes for the engine's 4 columns; the value is r * 60 + c * 7, so row 1,
    // column 2 holds 74.
    Display() {
        unstretched.Allocate(4, 12);
        shown.Allocate(4, 12);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 12; ++c) unstretched[r][c] = static_cast<std::uint8_t>(r * 60 + c * 7);
    }
    RowTable<std::uint8_t> unstretched, shown;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

// The same bytes are read twice: here as text parsed straight into tables, and below from a file
// through the stretch engine.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    stretch::Tables tables;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    stretch::ParseLut(text, tables);

    // One document serves every input; the engine's sizes, row pointers, document and LUT path are
    // all set before OpenStretchSheet and ReadLutFile are called.
    static auto doc = std::make_unique<CSkyloomDoc>();
    Display display;
    CHistoWorking engine;
    engine.m_nRows = 4;
    engine.m_nCols = 4;
    engine.m_ppUnstretched = display.unstretched.data();
    engine.m_ppDisplay = display.shown.data();
    engine.m_pDoc = doc.get();
    engine.m_strLutFile = fuzz::Folder() + "/temp$lut.sys";
    engine.OpenStretchSheet();
    engine.ReadLutFile(fuzz::WriteInput("input.lut", data, size));
    return 0;
}
