#pragma once
// What the writers burn into the samples they write: a band's look-up table (a
// stretch made on the display's 0..255 levels) and the display's brightness and
// contrast. One rule per band; 8- and 16-bit samples go through a table computed once
// per possible value, so whole files move at close to copying speed.
#include "raster/core/TiffSamples.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace raster {

// offset = brightness - 127, gain = contrast / 100 as a real number.
struct BrightContrast {
    double offset = 0.0;
    double gain = 1.0;

    static BrightContrast FromDocument(int brightness, int contrast) {
        return {static_cast<double>(brightness - 127), contrast / 100.0};
    }
    bool IsNeutral() const { return offset == 0.0 && gain == 1.0; }
};

// The table level of a sample: (x - minimum) x 255 / range, truncated toward zero and
// held within 0..255; a band without range (or a sample that is no number) is level 0.
inline int LutLevel(double x, double minimum, double range) {
    if (!(range != 0.0) || std::isnan(x) || std::isnan(minimum)) return 0;
    const double level = (x - minimum) * 255.0 / range;
    if (!(level > 0.0)) return 0;
    if (level >= 255.0) return 255;
    return static_cast<int>(level);
}

// Samples that hold a band's declared no-data value are no data: the rule leaves
// them alone and writes them as `writtenAs` (the value itself when unset), and moves
// any other sample that would land on that value one step away, so a reader still
// tells the two apart.
struct NoDataRule {
    double value = 0.0;  // NaN: samples that are no number
    std::optional<double> writtenAs;

    bool Holds(double x) const { return std::isnan(value) ? std::isnan(x) : x == value; }
    double Written() const { return writtenAs.value_or(value); }
    bool KeepsValue() const { return !writtenAs || Holds(*writtenAs); }
};

// The declared no-data value as samples of a kind hold it: reals at their own
// precision, integers only when whole and within their range; nothing when no
// sample can hold it.
inline std::optional<double> NoDataInKind(SampleKind kind, double declared) {
    return WithSampleType(kind, [declared](auto tag) -> std::optional<double> {
        using T = decltype(tag);
        if (std::isnan(declared)) return std::is_floating_point_v<T> ? std::optional(declared) : std::nullopt;
        if constexpr (std::is_floating_point_v<T>) {
            if (std::fabs(declared) > std::numeric_limits<T>::max()) return std::nullopt;
            return static_cast<double>(static_cast<T>(declared));
        } else {
            const T held = ClampToSample<T>(declared);
            return static_cast<double>(held) == declared ? std::optional(declared) : std::nullopt;
        }
    });
}

struct BandRule {
    // 256 output levels indexed by the sample's level; null: the band has no table.
    const std::uint16_t* table = nullptr;
    double minimum = 0.0;
    double range = 0.0;
    // Take the table's output level back into the band's minimum..maximum (false:
    // the level itself is the new sample, as in an 8-bit display stretch).
    bool mapBack = true;
    BrightContrast bc;
    // Results above this are clipped to it (the top of the samples' bit width).
    double top = std::numeric_limits<double>::infinity();
    std::optional<NoDataRule> noData;

    bool IsIdentity() const {
        return !table && bc.IsNeutral() && std::isinf(top) && (!noData || noData->KeepsValue());
    }

    double Apply(double x) const {
        if (noData && noData->Holds(x)) return noData->Written();
        if (std::isnan(x)) return x;
        double y = x;
        if (table) {
            const double t = table[LutLevel(x, minimum, range)];
            y = mapBack ? range * t / 255.0 + minimum : t;
        }
        y = bc.offset + bc.gain * y;
        return y > top ? top : y;
    }
};

// One band's rule over samples of In written as samples of Out.
template <class In, class Out>
class CValueMap {
public:
    static constexpr bool kTabled = sizeof(In) <= 2 && std::is_integral_v<In>;

    explicit CValueMap(const BandRule& rule)
        : m_rule(rule), m_identity(MovesUnchanged(rule)), m_noDataMark(NoDataMark(rule)) {
        if (m_identity) return;  // moved as they are, without a table
        if constexpr (kTabled) {
            constexpr int count = 1 << (8 * sizeof(In));
            m_table.resize(count);
            for (int i = 0; i < count; ++i) m_table[i] = Convert(static_cast<In>(i + std::numeric_limits<In>::min()));
        }
    }

    Out operator()(In v) const {
        if constexpr (std::is_same_v<In, Out>)
            if (m_identity) return v;
        if constexpr (kTabled)
            return m_table[Index(v)];
        else
            return Convert(v);
    }

    // n samples from src (every srcStride-th) to dst (every dstStride-th); the two may
    // be the same buffer with the same stride. The table is held in a local so byte
    // stores, which may alias anything, do not reload it.
    void Map(const void* src, std::size_t srcStride, void* dst, std::size_t dstStride, std::size_t n) const {
        const auto* in = static_cast<const std::uint8_t*>(src);
        auto* out = static_cast<std::uint8_t*>(dst);
        if (m_identity) {
            Copy(in, srcStride, out, dstStride, n);
        } else if constexpr (kTabled) {
            const Out* table = m_table.data();
            for (std::size_t i = 0; i < n; ++i)
                StoreSample<Out>(out, i * dstStride, table[Index(LoadSample<In>(in, i * srcStride))]);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                StoreSample<Out>(out, i * dstStride, (*this)(LoadSample<In>(in, i * srcStride)));
        }
    }

    bool IsIdentity() const { return m_identity; }

private:
    // Integer samples that no table, brightness, contrast or clip changes. (Reals are
    // always clipped at the top of a 32-bit sample, so they always take the rule.)
    static bool MovesUnchanged(const BandRule& rule) {
        if constexpr (std::is_same_v<In, Out> && std::is_integral_v<In>)
            return !rule.table && rule.bc.IsNeutral() &&
                   rule.top >= static_cast<double>(std::numeric_limits<In>::max()) &&
                   (!rule.noData || rule.noData->KeepsValue());
        return false;
    }
    // The sample no-data is written as, when an output sample can hold it exactly.
    static std::optional<Out> NoDataMark(const BandRule& rule) {
        if (!rule.noData) return std::nullopt;
        const double written = rule.noData->Written();
        const Out mark = ClampToSample<Out>(written);
        if (!(static_cast<double>(mark) == written)) return std::nullopt;  // also NaN, which no result equals
        return mark;
    }
    Out Convert(In v) const {
        const double x = static_cast<double>(v);
        const Out y = ClampToSample<Out>(m_rule.Apply(x));
        if (!m_noDataMark || y != *m_noDataMark || m_rule.noData->Holds(x)) return y;
        if constexpr (std::is_floating_point_v<Out>)
            return std::nextafter(y, std::numeric_limits<Out>::infinity());
        else
            return y < std::numeric_limits<Out>::max() ? static_cast<Out>(y + 1) : static_cast<Out>(y - 1);
    }
    static void Copy(const std::uint8_t* in, std::size_t srcStride, std::uint8_t* out, std::size_t dstStride,
                     std::size_t n) {
        if (srcStride == 1 && dstStride == 1) {
            if (in != out) std::memmove(out, in, n * sizeof(In));
            return;
        }
        for (std::size_t i = 0; i < n; ++i) StoreSample<In>(out, i * dstStride, LoadSample<In>(in, i * srcStride));
    }
    static std::size_t Index(In v) {
        return static_cast<std::size_t>(static_cast<int>(v) - std::numeric_limits<In>::min());
    }

    BandRule m_rule;
    bool m_identity;
    std::optional<Out> m_noDataMark;
    std::vector<Out> m_table;
};

// Rules of every band of an image: bands that share a rule share its value map.
// Samples are taken by the band they belong to: in a pixel-interleaved run sample i
// is of band (firstBand + i) mod bands, in a plane every sample is of one band.
template <class In, class Out>
class CBandMaps {
public:
    // ruleOfBand[b] indexes rules.
    CBandMaps(const std::vector<BandRule>& rules, std::vector<int> ruleOfBand) : m_ruleOfBand(std::move(ruleOfBand)) {
        m_maps.reserve(rules.size());
        for (const auto& r : rules) m_maps.emplace_back(r);
        for (int index : m_ruleOfBand) m_identity.push_back(std::is_same_v<In, Out> && rules[index].IsIdentity());
    }

    const CValueMap<In, Out>& Of(int band) const { return m_maps[m_ruleOfBand[band]]; }
    bool IsIdentity(int band) const { return m_identity[band]; }
    int Bands() const { return static_cast<int>(m_ruleOfBand.size()); }

    // count pixels of Bands() samples each, in place.
    void ApplyInterleaved(void* buffer, std::size_t pixels) const {
        const int bands = Bands();
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        for (int b = 0; b < bands; ++b)
            if (!IsIdentity(b)) Of(b).Map(bytes + b * sizeof(In), bands, bytes + b * sizeof(Out), bands, pixels);
    }
    // count samples of one band, in place.
    void ApplyPlane(void* buffer, std::size_t count, int band) const {
        if (!IsIdentity(band)) Of(band).Map(buffer, 1, buffer, 1, count);
    }

private:
    std::vector<int> m_ruleOfBand;
    std::vector<CValueMap<In, Out>> m_maps;
    std::vector<bool> m_identity;
};

}  // namespace raster
