#pragma once
// The characters of a table's text. A ".dbf" names its code page in its language byte
// (header byte 29); every window that shows or searches the table's text decodes and
// encodes it the same way. A table whose byte names no page we know is read as Latin-1.
#include <QString>

#include <string>
#include <string_view>

namespace dbf {

enum class CodePage { Latin1, Windows1252, Dos437, Dos850 };

CodePage CodePageOf(unsigned char languageByte);

QString DecodeText(std::string_view bytes, CodePage page);
// The bytes the table would store for the text; a character the page lacks becomes '?'.
std::string EncodeText(const QString& text, CodePage page);

}  // namespace dbf
