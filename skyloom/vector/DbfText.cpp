/*
 * Maps a table's bytes to UTF-16 characters and back for four code pages. CodePageOf picks the
 * page from the header's language byte. DecodeText maps each byte through CharOf. EncodeText
 * searches the same CharOf results for each character.
 */
#include "DbfText.h"

#include <array>

namespace dbf {

namespace {

// Bytes 0x80 to 0xFF of each page; bytes below 0x80 are ASCII in all of them.
constexpr char16_t kDos437[] =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
constexpr char16_t kDos850[] =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»"
    u"░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀"
    u"ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";
// 0x80 to 0x9F; the five bytes the page leaves free keep their Latin-1 meaning.
constexpr char16_t kWindows1252[] =
    u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ";

// Each table has 128 entries (32 for the Windows page) plus the string literal's terminating NUL;
// these checks keep the index b - 0x80 inside the tables.
static_assert(sizeof kDos437 / sizeof(char16_t) == 129);
static_assert(sizeof kDos850 / sizeof(char16_t) == 129);
static_assert(sizeof kWindows1252 / sizeof(char16_t) == 33);

char16_t CharOf(unsigned char b, CodePage page) {
    if (b < 0x80) return b;
    switch (page) {
    case CodePage::Dos437: return kDos437[b - 0x80];
    case CodePage::Dos850: return kDos850[b - 0x80];
    // From 0xA0 upward the Windows page is taken as the byte value itself, the same as Latin-1.
    case CodePage::Windows1252: return b < 0xA0 ? kWindows1252[b - 0x80] : b;
    case CodePage::Latin1: break;
    }
    return b;
}

}  // namespace

// Any language byte not listed falls back to Latin-1.
CodePage CodePageOf(unsigned char languageByte) {
    switch (languageByte) {
    case 0x03: case 0x57: case 0x58: case 0x59: return CodePage::Windows1252;
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19: case 0x1B:
        return CodePage::Dos437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D: case 0x25:
    case 0x37:
        return CodePage::Dos850;
    default: return CodePage::Latin1;
    }
}

QString DecodeText(std::string_view bytes, CodePage page) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    // One character per byte, so the text has as many characters as there are bytes.
    for (char c : bytes) text.append(QChar(CharOf(static_cast<unsigned char>(c), page)));
    return text;
}

std::string EncodeText(const QString& text, CodePage page) {
    std::array<char16_t, 128> high{};
    // The reverse table is rebuilt from CharOf on each call, so encoding uses the same mapping as
    // decoding.
    for (int b = 0x80; b <= 0xFF; ++b) high[b - 0x80] = CharOf(static_cast<unsigned char>(b), page);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        char out = '?';
        if (u < 0x80) {
            out = static_cast<char>(u);
        } else {
            // A linear search: the first byte whose character matches wins, and no match leaves
            // '?'.
            for (int i = 0; i < 128; ++i)
                if (high[i] == u) {
                    out = static_cast<char>(0x80 + i);
                    break;
                }
        }
        bytes += out;
    }
    return bytes;
}

}  // namespace dbf
