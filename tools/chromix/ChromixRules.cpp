/*
 * Plain helpers for the dialog: one places inserted text into the expression, the other gives a
 * chosen output name its TIFF extension.
 */
#include "ChromixRules.h"

#include "classifier/core/PathRules.h"

#include <algorithm>

namespace chromix {

Insertion InsertIntoExpression(const std::u16string& text, std::size_t selectionStart, std::uint16_t insertAt,
                               const std::u16string& inserted) {
    // insertAt 0 means "append". For text "FB1+" (4 units) with selectionStart 0, p is 4, so "FB2"
    // is appended and insertAt comes back as 7. A nonzero selectionStart wins over insertAt.
    if (insertAt == 0) insertAt = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), UINT16_MAX));
    std::size_t p = selectionStart == 0 ? insertAt : selectionStart;
    // The user may have shortened the text since the last key.
    p = std::min(p, text.size());
    Insertion result;
    result.text = text.substr(0, p) + inserted + text.substr(p);
    result.insertAt = static_cast<std::uint16_t>(std::min<std::size_t>(p + inserted.size(), UINT16_MAX));
    return result;
}

std::string OutputFileName(const std::string& chosen) {
    // An empty name from a cancelled dialog stays empty.
    return chosen.empty() ? chosen : classifier::ApplyTiffExtension(chosen);
}

}  // namespace chromix
