#pragma once
// The dBASE table layout as pure functions over bytes: the 32-byte header and the
// field descriptors that follow it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbf {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kDescriptorBytes = 32;

struct TableHeader {
    std::int64_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    unsigned char languageByte = 0;  // the code page of the table's text
    // Descriptors the header length makes room for; 0 below 32 bytes.
    int DescriptorCount() const {
        return headerLength < static_cast<int>(kHeaderBytes) ? 0 : (headerLength - 32) / 32;
    }
};
TableHeader ParseTableHeader(const unsigned char* bytes);

struct Field {
    std::string descriptor;  // the 11 name bytes as stored
    char type = ' ';
    int offset = 0;  // inside a record; the deletion flag is byte 0
    int width = 0;
    int decimals = 0;
};

// Fields of the descriptor block, in order, each starting where the previous ends.
// Parsing stops at the first field that would reach past the record length.
std::vector<Field> ParseFields(const unsigned char* block, std::size_t blockSize, int count, int recordLength);

// The field's name: its 11 bytes up to a NUL, trailing blanks removed from position 1 on.
std::string FieldName(const Field& f);

// Kind of a field: 0 text, 1 integer, 2 real (N, F or D with decimals).
int FieldKind(const Field& f);

// A number as the table stores it: leading blanks skipped, the longest prefix that
// reads as a decimal number, 0 when none. Independent of the program's locale.
double ParseNumber(const std::string& text);

// Leading digits as a decimal integer after blanks and a sign; 0 when there are none.
long long ParseLeadingInteger(const std::string& text);

}  // namespace dbf
