/*
 * Formats typed arguments into a string with a small subset of printf. Flags are parsed, but only
 * '-' is honoured; width and precision apply, length letters are skipped, and the conversions d,
 * i, u, f and s are produced. Each conversion takes the next argument; an argument of another type
 * is converted or treated as empty. Numbers come from to_chars and to_string, so the decimal point
 * is independent of the locale.
 */
#include "raster/core/CFormat.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace raster {
namespace {

struct Conversion {
    bool left = false;
    int width = 0;
    int precision = -1;
    char conv = 0;
};

// A double is truncated toward zero, and a string counts as 0. For %u, any value not held as
// unsigned wraps to 32 bits first, so -1 prints as 4294967295.
std::string Integer(const FormatArg& a, bool asUnsigned) {
    const auto& v = a.value();
    long long s = 0;
    if (std::holds_alternative<long long>(v)) s = std::get<long long>(v);
    else if (std::holds_alternative<unsigned long long>(v)) s = static_cast<long long>(std::get<unsigned long long>(v));
    else if (std::holds_alternative<double>(v)) s = static_cast<long long>(std::get<double>(v));
    if (asUnsigned) {
        const auto u = static_cast<unsigned long long>(
            std::holds_alternative<unsigned long long>(v) ? std::get<unsigned long long>(v)
                                                          : static_cast<unsigned long long>(static_cast<std::uint32_t>(s)));
        return std::to_string(u);
    }
    return std::to_string(s);
}

std::string Fixed(const FormatArg& a, int precision) {
    const auto& v = a.value();
    double d = 0.0;
    if (std::holds_alternative<double>(v)) d = std::get<double>(v);
    else if (std::holds_alternative<long long>(v)) d = static_cast<double>(std::get<long long>(v));
    else if (std::holds_alternative<unsigned long long>(v)) d = static_cast<double>(std::get<unsigned long long>(v));
    // NaN and infinity are spelled as printf spells them, since to_chars is not used for them.
    if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    std::vector<char> buf(400);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed, precision);
    return std::string(buf.data(), r.ptr);
}

// Non-string arguments give an empty field, and precision cuts the text: "%.3s" of "abcdef" gives
// "abc".
std::string Text(const FormatArg& a, int precision) {
    const auto& v = a.value();
    std::string s = std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
    if (precision >= 0 && s.size() > static_cast<std::size_t>(precision)) s.resize(static_cast<std::size_t>(precision));
    return s;
}

// Parses the conversion starting after '%'; returns the position after it.
const char* ParseConversion(const char* p, Conversion& s) {
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#') s.left |= (*p++ == '-');
    while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0');
    // A '.' with no digits after it means precision 0.
    if (*p == '.') {
        s.precision = 0;
        for (++p; *p >= '0' && *p <= '9'; ++p) s.precision = s.precision * 10 + (*p - '0');
    }
    while (*p == 'l' || *p == 'h') ++p;
    // At the end of the format, conv is 0 and p stays on the terminator, so the caller's loop
    // stops.
    s.conv = *p ? *p++ : 0;
    return p;
}

}  // namespace

// "%%" gives one '%'. A conversion letter outside d, i, u, f and s still uses up an argument but
// outputs only padding.
std::string CFormat(const char* format, std::initializer_list<FormatArg> args) {
    std::string out;
    auto next = args.begin();
    for (const char* p = format; p && *p;) {
        if (*p != '%') { out += *p++; continue; }
        if (p[1] == '%') { out += '%'; p += 2; continue; }
        Conversion s;
        p = ParseConversion(p + 1, s);
        // With no argument left, the conversion is dropped from the output.
        if (next == args.end()) continue;
        const FormatArg& a = *next++;
        std::string field;
        switch (s.conv) {
        case 'd': case 'i': field = Integer(a, false); break;
        case 'u': field = Integer(a, true); break;
        case 'f': field = Fixed(a, s.precision < 0 ? 6 : s.precision); break;
        case 's': field = Text(a, s.precision); break;
        default: break;
        }
        // Padding uses spaces only, since the '0' flag is ignored: "%5d" of 42 gives "   42" and
        // "%-5d" gives "42   ".
        const std::size_t pad = field.size() < static_cast<std::size_t>(s.width) ? s.width - field.size() : 0;
        if (s.left) out += field + std::string(pad, ' ');
        else out += std::string(pad, ' ') + field;
    }
    return out;
}

// A count of 1 keeps the noun as it is, and any other count adds "s": "1 file", "0 files".
std::string CountText(long long count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace raster
