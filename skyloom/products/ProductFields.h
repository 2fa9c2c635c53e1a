#pragma once
// Fixed-position ASCII fields of the product CDs. Each field is its own slice of the
// record: leading blanks are skipped, conversion stops at the first character that
// cannot continue the number, and nothing outside the slice is ever looked at.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace products {

// 0-based offset and width in bytes; `shift` moves a field later in the record.
struct FieldSlice {
    int offset = 0;
    int width = 0;
};

// The bytes of the slice, or empty when the slice does not lie wholly in the record.
std::string_view SliceBytes(std::span<const char> record, FieldSlice field, int shift = 0);

// Integer of the slice; 0 when it holds no digit. Saturates at the 32-bit limits.
std::int32_t FieldInt(std::span<const char> record, FieldSlice field, int shift = 0);
// Real of the slice; 0 when it holds no finite number.
double FieldReal(std::span<const char> record, FieldSlice field, int shift = 0);
// Text of the slice, cut at the first NUL.
std::string FieldText(std::span<const char> record, FieldSlice field, int shift = 0);

// The same conversions over a text already cut out.
std::int32_t ParseIntText(std::string_view text);
double ParseRealText(std::string_view text);

}  // namespace products
