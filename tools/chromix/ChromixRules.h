#pragma once
// The dialog's text rules, without widgets: where the calculator keys and band lists
// insert into the expression, and how a chosen output name gets its extension.
#include <cstdint>
#include <string>

namespace chromix {

// Texts count in the edit box's characters (UTF-16), as its selection does.
struct Insertion {
    std::u16string text;
    std::uint16_t insertAt = 0;
};

// Inserts at the start of the box's selection; a selection at the very start means
// "where the last insertion ended" (the end of the text before the first one).
Insertion InsertIntoExpression(const std::u16string& text, std::size_t selectionStart, std::uint16_t insertAt,
                               const std::u16string& inserted);

// A chosen output path with ".tif" appended unless its file name ends in ".tif" or
// ".tiff" in any case; an empty path stays empty.
std::string OutputFileName(const std::string& chosen);

}  // namespace chromix
