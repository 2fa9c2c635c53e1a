#pragma once
// The sample types the suite reads and writes in GeoTIFFs: 8, 16 and 32 bits, as
// unsigned or signed integers, and 32-bit reals. Any other width or format is
// refused by the callers instead of being misread.
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace raster {

enum class SampleKind { UInt8, Int8, UInt16, Int16, UInt32, Int32, Float32 };

// BitsPerSample and SampleFormat (1 unsigned, 2 signed, 3 real; 4 "undefined" and
// 0 are read as unsigned) of a file; nothing when the suite cannot take them.
inline std::optional<SampleKind> SampleKindOf(int bits, int format) {
    const bool real = format == 3;
    const bool sign = format == 2;
    if (format != 0 && format != 1 && format != 2 && format != 3 && format != 4) return std::nullopt;
    switch (bits) {
    case 8: return real ? std::nullopt : std::optional(sign ? SampleKind::Int8 : SampleKind::UInt8);
    case 16: return real ? std::nullopt : std::optional(sign ? SampleKind::Int16 : SampleKind::UInt16);
    case 32: return real ? SampleKind::Float32 : sign ? SampleKind::Int32 : SampleKind::UInt32;
    default: return std::nullopt;
    }
}

// What a file's samples are, in words, for messages: "16-bit unsigned integers",
// "16-bit reals", "complex 16-bit integers" (a complex sample's BitsPerSample counts
// both its parts).
inline std::string SampleFormatText(int bits, int format) {
    const auto width = [](int b) { return std::to_string(b) + "-bit "; };
    switch (format) {
    case 1: return width(bits) + "unsigned integers";
    case 2: return width(bits) + "signed integers";
    case 3: return width(bits) + "reals";
    case 4: return width(bits) + "samples of no stated format";
    case 5:
    case 6:
        if (bits % 2 == 0) return "complex " + width(bits / 2) + (format == 5 ? "integers" : "reals");
        return "complex samples of " + std::to_string(bits) + " bits";
    default: return width(bits) + "samples of format " + std::to_string(format);
    }
}

inline int BytesOf(SampleKind kind) {
    switch (kind) {
    case SampleKind::UInt8:
    case SampleKind::Int8: return 1;
    case SampleKind::UInt16:
    case SampleKind::Int16: return 2;
    default: return 4;
    }
}

// Signed integers: values below 0 are values, not the top half of an unsigned range.
inline bool IsSignedInteger(SampleKind kind) {
    return kind == SampleKind::Int8 || kind == SampleKind::Int16 || kind == SampleKind::Int32;
}

// A float holds every value of the kind exactly: all but the 32-bit integers, whose
// values beyond 2^24 it rounds.
inline bool FloatHoldsExactly(SampleKind kind) { return kind != SampleKind::UInt32 && kind != SampleKind::Int32; }

// A 32-bit integer sample (signed or not) kept exactly in four bytes, its own bits,
// where a float would round it; and the value back, read as its kind.
inline std::uint32_t ExactWord(double sample) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(sample));
}
inline double ExactValue(std::uint32_t word, bool isSigned) {
    return isSigned ? static_cast<double>(static_cast<std::int32_t>(word)) : static_cast<double>(word);
}

// Calls f with a value of the C++ type of the kind, so one template serves all.
template <class F>
decltype(auto) WithSampleType(SampleKind kind, F&& f) {
    switch (kind) {
    case SampleKind::UInt8: return f(std::uint8_t{});
    case SampleKind::Int8: return f(std::int8_t{});
    case SampleKind::UInt16: return f(std::uint16_t{});
    case SampleKind::Int16: return f(std::int16_t{});
    case SampleKind::UInt32: return f(std::uint32_t{});
    case SampleKind::Int32: return f(std::int32_t{});
    default: return f(float{});
    }
}

// Sample i of a buffer of T, whatever its alignment.
template <class T>
inline T LoadSample(const void* buffer, std::size_t i) {
    T v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(buffer) + i * sizeof(T), sizeof(T));
    return v;
}

// Turns `bytes` bytes of samples of `sampleBytes` each into the other byte order, as
// samples stored in a file of the other order are read.
inline void SwabSamples(void* buffer, std::size_t bytes, std::size_t sampleBytes) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    if (sampleBytes < 2) return;
    for (std::size_t at = 0; at + sampleBytes <= bytes; at += sampleBytes)
        for (std::size_t i = 0, j = sampleBytes - 1; i < j; ++i, --j) std::swap(p[at + i], p[at + j]);
}

template <class T>
inline void StoreSample(void* buffer, std::size_t i, T v) {
    std::memcpy(static_cast<std::uint8_t*>(buffer) + i * sizeof(T), &v, sizeof(T));
}

// A real result into a sample of T: integers are clipped to their range and truncated
// toward zero; reals keep negative values and are clipped above at 2^32 - 1, the top
// of a 32-bit sample.
template <class T>
inline T ClampToSample(double y) {
    if constexpr (std::is_floating_point_v<T>) {
        constexpr double top = 4294967295.0;
        return static_cast<T>(y > top ? top : y);
    } else {
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
        if (!(y >= lo)) return y != y ? T{0} : std::numeric_limits<T>::min();
        if (y > hi) return std::numeric_limits<T>::max();
        return static_cast<T>(y);
    }
}

}  // namespace raster
