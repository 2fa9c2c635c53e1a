#pragma once
// printf-style formatting that never depends on the process locale, for texts that are
// written to files or compared byte for byte. Conversions: d i ld u lu s f lf, with the
// '-' flag, a width and a precision.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace raster {

class FormatArg {
public:
    FormatArg(int v) : m_value(static_cast<long long>(v)) {}
    FormatArg(long v) : m_value(static_cast<long long>(v)) {}
    FormatArg(long long v) : m_value(v) {}
    FormatArg(unsigned v) : m_value(static_cast<unsigned long long>(v)) {}
    FormatArg(unsigned long v) : m_value(static_cast<unsigned long long>(v)) {}
    FormatArg(unsigned long long v) : m_value(v) {}
    FormatArg(double v) : m_value(v) {}
    FormatArg(const char* v) : m_value(std::string(v ? v : "")) {}
    FormatArg(std::string v) : m_value(std::move(v)) {}

    const std::variant<long long, unsigned long long, double, std::string>& value() const { return m_value; }

private:
    std::variant<long long, unsigned long long, double, std::string> m_value;
};

// Missing arguments format as nothing; surplus ones are ignored.
std::string CFormat(const char* format, std::initializer_list<FormatArg> args);

// A count and its noun for a message: "1 band", "3 bands", "0 rows".
std::string CountText(long long count, const std::string& noun);

}  // namespace raster
