/*
 * Reads the dBASE header and the field descriptors out of byte buffers the caller has filled, and
 * turns stored field text into names, kinds and numbers. ParseTableHeader gives the lengths that
 * size the descriptor block. ParseFields then lays the fields end to end inside a record.
 */
#include "DbfFormat.h"

#include "ByteOrder.h"

#include <cctype>
#include <charconv>

namespace dbf {

// Little-endian fields: the record count at byte 4, the header length at byte 8 and the record
// length at byte 10; the language byte is byte 29.
TableHeader ParseTableHeader(const unsigned char* bytes) {
    TableHeader h;
    h.recordCount = vector_io::ReadLEU32(bytes + 4);
    h.headerLength = vector_io::ReadLEU16(bytes + 8);
    h.recordLength = vector_io::ReadLEU16(bytes + 10);
    h.languageByte = bytes[29];
    return h;
}

std::vector<Field> ParseFields(const unsigned char* block, std::size_t blockSize, int count, int recordLength) {
    std::vector<Field> fields;
    // Starts at 1 because byte 0 of each record is the deletion flag.
    int offset = 1;
    for (int i = 0; i < count && (i + 1) * kDescriptorBytes <= blockSize; ++i) {
        const unsigned char* d = block + i * kDescriptorBytes;
        Field f;
        f.descriptor.assign(reinterpret_cast<const char*>(d), 11);
        f.type = static_cast<char>(d[11]);
        // Numeric types keep width and decimals in two single bytes; every other type reads both
        // bytes as one 16-bit width and leaves decimals at 0.
        if (f.type == 'N' || f.type == 'F') {
            f.width = d[16];
            f.decimals = d[17];
        } else {
            f.width = vector_io::ReadLEU16(d + 16);
        }
        f.offset = offset;
        // A field ending past the record stops parsing, so all later fields are dropped too: with
        // record length 20 and widths 10 and 12, 1 + 10 = 11 fits, but 11 + 12 = 23 does not, so
        // only the first field is kept.
        if (offset + f.width > recordLength) break;
        offset += f.width;
        fields.push_back(std::move(f));
    }
    return fields;
}

std::string FieldName(const Field& f) {
    std::string name = f.descriptor.substr(0, f.descriptor.find('\0'));
    while (name.size() > 1 && name.back() == ' ') name.pop_back();
    return name;
}

int FieldKind(const Field& f) {
    if (f.type != 'N' && f.type != 'F' && f.type != 'D') return 0;
    // ParseFields reads decimals only for N and F, so a D field always has kind 1.
    return f.decimals > 0 ? 2 : 1;
}

double ParseNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double v = 0.0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    // Any parse failure, including text that is empty after the blanks, gives 0.
    return r.ec == std::errc() ? v : 0.0;
}

long long ParseLeadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Example: " -42x" skips the blank, takes the sign, reads 42 and stops at 'x', returning
        // -42.
        if (v > (1LL << 53)) break;  // far beyond any colour index; stop before overflow
        v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

}  // namespace dbf
