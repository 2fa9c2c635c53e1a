// The pseudo-colour dialogs' ready-made colour tables.
#include "skyloom/doc/SkyloomDoc.h"

#include "raster/core/ColorTables.h"

namespace {

// Makes a 256-entry table and fills only the first min(count, 256) entries from color(i); with
// count 20, entries 20 to 255 keep their zero.
std::unique_ptr<platform::COLORREF[]> FromTable(platform::COLORREF (*color)(int), int count) {
    // Entries past the given colours stay black.
    std::unique_ptr<platform::COLORREF[]> table(new platform::COLORREF[256]());
    for (int i = 0; i < count && i < 256; ++i) table[i] = color(i);
    return table;
}

}  // namespace

std::unique_ptr<platform::COLORREF[]> CSkyloomDoc::NewStandardColorTable() {
    return FromTable(raster::RampColor, raster::kRampCount);
}

std::unique_ptr<platform::COLORREF[]> CSkyloomDoc::NewChlorophyllColorTable() {
    return FromTable(raster::NamedColor, raster::kNamedCount);
}

// Each of the 256 entries comes from its own RandomColor() call; no count limits it.
std::unique_ptr<platform::COLORREF[]> CSkyloomDoc::NewRandomColorTable() {
    std::unique_ptr<platform::COLORREF[]> table(new platform::COLORREF[256]());
    for (int i = 0; i < 256; ++i) table[i] = raster::RandomColor();
    return table;
}
