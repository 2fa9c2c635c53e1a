// The row evaluator against a plain reading of the language computed here pixel by
// pixel: random expressions (every operator, coefficients, nested groups, both inputs)
// over random rows of every input layout and of lengths from one pixel to several of
// the spans the evaluator takes at a time, with zeros, the ends of each kind and
// declared no-data values among the samples.
#include "tools/chromix/BandExpression.h"

#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kMostColumns = 1300;
constexpr int kBands[2] = {4, 3};

struct Layout {
    std::uint8_t bits;
    bool isSigned;
    std::uint8_t planar;
    bool declaresNoData;
};

// A pixel's band values per input, and the inputs' no-data values.
struct Pixel {
    std::vector<double> bands[2];
    std::optional<double> noData[2];
};

// Evaluates the expression text directly: items joined by operators strictly from
// left to right, a parenthesised group as one item; a band term of 0 that divides
// divides by 1; a declared no-data sample leaves no number.
class Reference {
public:
    Reference(std::string_view text, const Pixel& pixel) : m_text(text), m_pixel(pixel) {}

    double Result() {
        const double value = Sequence();
        return m_empty ? std::numeric_limits<double>::quiet_NaN() : value;
    }

private:
    static double Apply(double left, char op, double right) {
        switch (op) {
        case '+': return left + right;
        case '-': return left - right;
        case '*': return left * right;
        case '/': return left / right;
        default: return right;
        }
    }

    double Sequence() {
        double value = 0.0;
        char op = 'N';
        for (;;) {
            if (m_text[m_i] == '(') {
                ++m_i;
                const double group = Sequence();
                ++m_i;  // ")"
                value = Apply(value, op, group);
            } else {
                double term = Term();
                if (op == '/' && term == 0.0) term = 1.0;
                value = Apply(value, op, term);
            }
            if (m_i >= m_text.size() || m_text[m_i] == ')') return value;
            op = m_text[m_i++];
        }
    }

    double Term() {
        const std::size_t start = m_i;
        while (m_text[m_i] != 'F' && m_text[m_i] != 'S') ++m_i;
        const double coefficient =
            m_i == start ? 1.0 : std::strtod(std::string(m_text.substr(start, m_i - start)).c_str(), nullptr);
        const int input = m_text[m_i] == 'F' ? 0 : 1;
        m_i += 2;
        int band = 0;
        while (m_i < m_text.size() && m_text[m_i] >= '0' && m_text[m_i] <= '9') band = band * 10 + (m_text[m_i++] - '0');
        const double sample = m_pixel.bands[input][band - 1];
        if (m_pixel.noData[input] && sample == *m_pixel.noData[input]) m_empty = true;
        return sample * coefficient;
    }

    std::string_view m_text;
    const Pixel& m_pixel;
    std::size_t m_i = 0;
    bool m_empty = false;
};

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    int Below(int n) { return int(m_rng() % unsigned(n)); }

    std::string Expression(bool twoInputs) { return Sequence(0, twoInputs); }

    Layout AnyLayout() {
        return {std::uint8_t(Below(2) ? 16 : 8), Below(2) == 0, std::uint8_t(1 + Below(2)), Below(3) == 0};
    }

    // Zeros, the ends of the kind and a value next to them come often; else anything.
    double Sample(const Layout& l) {
        const double low = l.isSigned ? -std::ldexp(1.0, l.bits - 1) : 0.0;
        const double high = l.isSigned ? std::ldexp(1.0, l.bits - 1) - 1 : std::ldexp(1.0, l.bits) - 1;
        switch (Below(8)) {
        case 0:
        case 1: return 0.0;
        case 2: return low;
        case 3: return high;
        case 4: return Below(2) ? 1.0 : low + 1;
        default: return low + double(m_rng() % std::uint64_t(high - low + 1));
        }
    }

private:
    std::string Sequence(int depth, bool twoInputs) {
        static const char kOperators[] = "+-*/";
        std::string s = Item(depth, twoInputs);
        for (int n = Below(4); n > 0; --n) s += kOperators[Below(4)] + Item(depth, twoInputs);
        return s;
    }

    std::string Item(int depth, bool twoInputs) {
        if (depth < 3 && Below(4) == 0) return "(" + Sequence(depth + 1, twoInputs) + ")";
        static const char* const kCoefficients[] = {"", "", "", "0", "0.5", "2", "3.25", ".125", "1000", "999999999",
                                                    ".00000001"};
        const int input = twoInputs && Below(3) == 0 ? 1 : 0;
        return std::string(kCoefficients[Below(11)]) + (input ? "SB" : "FB") + std::to_string(1 + Below(kBands[input]));
    }

    std::mt19937 m_rng;
};

// Puts the samples of each band into the input's buffers as a read row leaves them.
void Fill(CBandExpression& x, int k, const Layout& l, const std::vector<std::vector<double>>& samples) {
    Buffer& buffer = *x.m_buffers[k];
    for (int b = 0; b < kBands[k]; ++b)
        for (std::uint32_t c = 0; c < samples[b].size(); ++c) {
            const int line = l.planar == 2 ? b : 0;
            const std::size_t at = l.planar == 2 ? c : std::size_t(c) * kBands[k] + b;
            const auto stored = static_cast<std::int64_t>(samples[b][c]);
            if (l.bits == 16) static_cast<std::uint16_t*>(buffer.GetBufferAddress(line))[at] = std::uint16_t(stored);
            else static_cast<std::uint8_t*>(buffer.GetBufferAddress(line))[at] = std::uint8_t(stored);
        }
}

bool SameResult(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RowEvaluation, GivesWhatThePlainReadingGivesPixelByPixel) {
    sky::testing::ScriptedUi ui;
    Generator random(20261216);
    int evaluated = 0;
    for (int run = 0; run < 600; ++run) {
        const bool twoInputs = random.Below(2) == 0;
        const std::string expression = random.Expression(twoInputs);
        const std::uint32_t columns = random.Below(3) ? 1 + random.Below(40) : 1 + random.Below(kMostColumns);
        CBandExpression x;
        x.m_inputCount = twoInputs ? 2 : 1;
        Layout layouts[2];
        std::vector<std::vector<double>> samples[2];
        std::vector<Pixel> pixels(columns);
        for (int k = 0; k < x.m_inputCount; ++k) {
            const Layout& l = layouts[k] = random.AnyLayout();
            CBandImage& image = x.m_inputs[k];
            image.m_bits = l.bits;
            image.m_signed = l.isSigned;
            image.m_bands = std::uint8_t(kBands[k]);
            image.m_columns = columns;
            image.m_rows = 1;
            image.m_planar = l.planar;
            image.m_lineBuffers = l.planar == 2 ? std::uint8_t(kBands[k]) : 1;
            samples[k].assign(kBands[k], std::vector<double>(columns));
            for (auto& band : samples[k])
                for (double& v : band) v = random.Sample(l);
            if (l.declaresNoData) image.m_noData = samples[k][0][random.Below(int(columns))];
            for (std::uint32_t c = 0; c < columns; ++c) {
                for (int b = 0; b < kBands[k]; ++b) pixels[c].bands[k].push_back(samples[k][b][c]);
                pixels[c].noData[k] = image.m_noData;
            }
        }
        x.m_expression = expression + "e";
        // Expressions beyond the table's twelve entries are refused; they say nothing here.
        if (!x.Parse()) continue;
        ++evaluated;
        x.AllocateBuffers();
        for (int k = 0; k < x.m_inputCount; ++k) Fill(x, k, layouts[k], samples[k]);
        const std::vector<double>& results = x.EvaluateRow();
        ASSERT_EQ(results.size(), columns);
        for (std::uint32_t c = 0; c < columns; ++c) {
            const double expected = Reference(expression, pixels[c]).Result();
            ASSERT_TRUE(SameResult(results[c], expected))
                << expression << " column " << c << ": " << results[c] << " against " << expected;
        }
    }
    // The generator makes few expressions that are too long.
    EXPECT_GT(evaluated, 500);
}

}  // namespace
