/*
 * Parses a band expression into a flat table of entries and evaluates it row by row over one or
 * two inputs into an 8-bit or floating-point output. Parse hands the text without its trailing 'e'
 * to Parser, which fills m_kind, m_operator, m_coefficient, m_band, m_termInput and m_closeAfter.
 * 'B' entries are band terms; 'S' entries open a group that has an operator before it.
 * ComputeRange and WriteOutput allocate buffers and stream only the lines the table names. For
 * each row they call ReadRow, then EvaluateRow, which walks the table over spans of kSpan columns,
 * saving the accumulator when a group opens and combining it back when the group closes.
 * ComputeRange records the finite extremes that Write8Bit scales by; every exit of WriteOutput
 * runs FinishWriting, which closes the inputs and releases the buffers.
 */
#include "BandExpression.h"

#include "PlaneStreams.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffWriting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace {

constexpr const char* kBadExpression = "Error in expresion";
constexpr const char* kOverflow = "OverFlow";
// Counts characters including the point: "0.5" uses 3 of the 9.
constexpr std::size_t kLongestNumber = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// A coefficient or band number as written: digits with at most one point.
bool ReadNumber(std::string_view text, double* value) {
    // "12.5" reads as 12.5, while "1.2.3" is refused by the point count. from_chars must also
    // consume the whole text, so "1x" is refused.
    if (text.empty() || text.size() > kLongestNumber || std::count(text.begin(), text.end(), '.') > 1) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// One operator between two numbers; 'N' (none) gives the right one.
template <char Op>
double Combine(double left, double right) {
    // With 'N' the term replaces the accumulator, which is how the first term of a span or group
    // starts it. For example, a value of 7 with a right side of 3 gives 3.
    if constexpr (Op == '+') return left + right;
    else if constexpr (Op == '-') return left - right;
    else if constexpr (Op == '*') return right * left;
    else if constexpr (Op == '/') return left / right;
    else return right;
}

// Calls f with the operator as a constant, so that each row loop is compiled for it.
template <class F>
void WithOperator(char op, F&& f) {
    // Any character other than the four operators, including '\0' and 'N', takes the replacing 'N'
    // path.
    switch (op) {
    case '+': return f(std::integral_constant<char, '+'>{});
    case '-': return f(std::integral_constant<char, '-'>{});
    case '*': return f(std::integral_constant<char, '*'>{});
    case '/': return f(std::integral_constant<char, '/'>{});
    default: return f(std::integral_constant<char, 'N'>{});
    }
}

// Calls f with a null pointer of the C++ type of an input's samples.
template <class F>
void WithSamples(const CBandImage& image, F&& f) {
    // Any bit depth other than 16 is read as 8-bit samples. The null pointer only carries the type
    // and is never read.
    if (image.m_bits == 16) {
        if (image.m_signed) f(static_cast<const std::int16_t*>(nullptr));
        else f(static_cast<const std::uint16_t*>(nullptr));
    } else {
        if (image.m_signed) f(static_cast<const std::int8_t*>(nullptr));
        else f(static_cast<const std::uint8_t*>(nullptr));
    }
}

// value[c] op= sample[c * stride] * coefficient along the row.
template <char Op, class T, class Stride>
void TermOverRow(const T* samples, Stride stride, double coefficient, double* value, std::size_t columns) {
    // A stride of 3 reads samples 0, 3, 6, …, one band of pixels with three interleaved bands.
    // Passing the stride as an integral_constant makes the multiplication a compile-time constant.
    for (std::size_t c = 0; c < columns; ++c) {
        double t = double(samples[c * stride]) * coefficient;
        // A zero band value would divide by zero; it divides by 1 instead.
        if constexpr (Op == '/') t = t == 0.0 ? 1.0 : t;
        value[c] = Combine<Op>(value[c], t);
    }
}

}  // namespace

// What stopped the reading, for a message's detail: "'x'", "a blank".
std::string Shown(char c) {
    // Blanks and control characters are named, since quoting them would show nothing readable.
    if (c == ' ') return "a blank";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a control character";
    return std::string("'") + c + "'";
}

// One left-to-right reading of the expression into the term table. Items (band
// terms and groups) alternate with operators; ")" may follow any item. A refusal
// says where the reading stopped and why.
struct CBandExpression::Parser {
    // The expression object whose term table is filled, and whose Fail shows each refusal.
    CBandExpression& x;
    std::string_view body;  // the expression without its end mark
    // Index into body of the next character to read. Messages show it counted from 1.
    std::size_t i = 0;
    // The operator read since the last item. It is given to the next band term or group entry, and
    // is 'N' at the start and after '('.
    char pendingOperator = 'N';
    // Set by a coefficient and used by the next band term, which resets it to 1.
    double pendingCoefficient = 1.0;
    // Counts every group opened, never decremented, so (FB1)+(FB2) uses two of the allowed groups.
    int groupsOpened = 0;
    // Per open group: whether it holds a group-start entry. A group that opens at the
    // start of the expression or of another group has no operator to apply and needs none.
    std::vector<bool> open;

    // Item handles '(' and coefficients without clearing expectItem, so the next character must
    // still begin an item. Only a band term lets an operator or ')' follow.
    bool Run() {
        bool expectItem = true;
        while (i < body.size())
            if (!(expectItem ? Item(&expectItem) : AfterItem(&expectItem))) return false;
        // An empty body never enters the loop, so it is caught here.
        if (body.empty()) return x.Fail(kBadExpression, "the expression is empty");
        // Still expecting an item means the text ended with an operator or '(', as in "FB1+".
        if (expectItem)
            return x.Fail(kBadExpression, "the expression ends with " + Shown(body.back()) + ": a band term must follow");
        if (!open.empty())
            return x.Fail(kBadExpression, open.size() == 1 ? "a group opened with ( is not closed with )"
                                                           : std::to_string(open.size()) +
                                                                 " groups opened with ( are not closed with )");
        // Also refuses a table left empty, whichever path led here.
        if (x.m_termCount == 0) return x.Fail(kBadExpression, "the expression holds no band term");
        return true;
    }

    // Where the reading stopped: "reading stopped at character 4, a blank: ...".
    bool Stopped(const std::string& expected) const {
        // "FB1 +FB2" stops at character 4, a blank. At the end of the body, the last character is
        // shown instead.
        const std::string at = i < body.size()
                                   ? "reading stopped at character " + std::to_string(i + 1) + ", " + Shown(body[i])
                                   : "the expression ends after " + Shown(body.back());
        return x.Fail(kBadExpression, at + ": " + expected);
    }

    bool Item(bool* expectItem) {
        const char c = body[i];
        if (c == '(') return OpenGroup();
        if (IsDigit(c) || c == '.') return Coefficient();
        if (c != 'F' && c != 'S') return Stopped("a band term such as FB1 or SB2 was expected");
        *expectItem = false;
        return BandTerm(c);
    }

    // The operator waits in pendingOperator. It is not applied until the next entry is recorded.
    bool AfterItem(bool* expectItem) {
        const char c = body[i];
        if (c == ')') return CloseGroup();
        if (!IsOperator(c)) return Stopped("+ - * / or ) was expected");
        pendingOperator = c;
        *expectItem = true;
        ++i;
        return true;
    }

    // The group limit is the smaller of m_maxGroups and kGroups.
    bool OpenGroup() {
        if (groupsOpened >= std::min<int>(x.m_maxGroups, kGroups))
            return x.Fail(kOverflow, "more than " + std::to_string(std::min<int>(x.m_maxGroups, kGroups)) + " groups");
        // Only a group with an operator before it takes a table slot. "FB1*(FB2+FB3)" gives B FB1
        // 'N', S '*', B FB2 'N', B FB3 '+'. "(FB1+FB2)*FB3" opens with no operator, so it needs no
        // entry: left-to-right evaluation already gives the same result.
        const bool entry = pendingOperator != 'N';
        if (entry) {
            if (x.m_termCount >= std::min<int>(x.m_maxTerms, kTerms)) return TooManyTerms();
            const int e = x.m_termCount++;
            x.m_kind[e] = 'S';
            x.m_operator[e] = pendingOperator;
        }
        open.push_back(entry);
        ++groupsOpened;
        // Resetting to 'N' makes the group's first term replace the zeroed accumulator.
        pendingOperator = 'N';
        ++i;
        return true;
    }

    bool TooManyTerms() const {
        return x.Fail(kOverflow, "more than " + std::to_string(std::min<int>(x.m_maxTerms, kTerms)) +
                                     " band terms and groups joined by operators");
    }

    // A ')' is reached only after a band term, so the last entry is always a band term. For
    // "FB1*(FB2+FB3)" the FB3 entry gets a close count of 1. A group without an entry records
    // nothing, since nothing was saved for it.
    bool CloseGroup() {
        if (open.empty()) return Stopped("it closes no group opened with (");
        // The group ends after the band term just read.
        if (open.back()) ++x.m_closeAfter[x.m_termCount - 1];
        open.pop_back();
        ++i;
        return true;
    }

    // Digits and points up to the F or S of the band term they belong to.
    bool Coefficient() {
        const std::size_t start = i;
        while (i < body.size() && (IsDigit(body[i]) || body[i] == '.')) ++i;
        const std::string_view number = body.substr(start, i - start);
        if (i >= body.size() || (body[i] != 'F' && body[i] != 'S'))
            return Stopped("the number " + std::string(number) + " stands only in front of FB or SB, as in 0.5FB2");
        if (ReadNumber(number, &pendingCoefficient)) return true;
        return x.Fail(kBadExpression, "the coefficient " + std::string(number) +
                                          " is no number of at most 9 digits with at most one point");
    }

    // The letter picks the input, F for the first and S for the second. The checks run in order: a
    // missing second input, the character after the digits, then the band number's range.
    bool BandTerm(char letter) {
        const int input = letter == 'F' ? 0 : 1;
        const std::size_t start = i;
        // The second letter is not examined, but it must be there.
        if (i + 1 >= body.size())
            return x.Fail(kBadExpression, "the expression ends in the band term " + std::string(body.substr(i)));
        i += 2;
        const std::size_t digits = i;
        while (i < body.size() && IsDigit(body[i])) ++i;
        const std::string term(body.substr(start, i - start));
        // An SB term without two inputs is refused before its syntax is examined.
        if (input == 1 && x.m_inputCount != 2) return x.Fail(kBadExpression, BandProblem(term, input, 0.0));
        if (i < body.size() && !IsOperator(body[i]) && body[i] != ')')
            return Stopped("+ - * / or ) was expected after " + term);
        double number = 0.0;
        const bool read = ReadNumber(body.substr(digits, i - digits), &number);
        // With 6 bands, FB7 is refused, and FB0 too, since bands count from 1.
        if (!read || number < 1.0 || number > x.m_inputs[input].m_bands)
            return x.Fail(kBadExpression, BandProblem(term, input, read ? number : 0.0));
        if (x.m_termCount >= std::min<int>(x.m_maxTerms, kTerms)) return TooManyTerms();
        const int e = x.m_termCount++;
        x.m_kind[e] = 'B';
        x.m_coefficient[e] = pendingCoefficient;
        // Stored counted from 0: FB3 becomes band 2.
        x.m_band[e] = static_cast<std::uint8_t>(number - 1.0);
        x.m_termInput[e] = static_cast<std::uint8_t>(input);
        x.m_operator[e] = pendingOperator;
        pendingCoefficient = 1.0;
        return true;
    }

    // Why a band term names no band: "FB9: /d/scene.tif has 6 bands".
    std::string BandProblem(const std::string& term, int input, double number) const {
        const CBandImage& image = x.m_inputs[input];
        const std::string which = input == 0 ? "first" : "second";
        if (input == 1 && x.m_inputCount != 2) return term + ": no second input file is given";
        if (term.size() <= 2) return term + ": a band number must follow";
        if (image.m_bands == 0) return term + ": no " + which + " input file has been read";
        if (number < 1.0) return term + ": bands are numbered from 1";
        const std::string file = image.m_path.empty() ? "the " + which + " input file" : image.m_path;
        return term + ": " + file + " has " + std::to_string(image.m_bands) + (image.m_bands == 1 ? " band" : " bands");
    }
};

CBandExpression::CBandExpression() = default;

// ReleaseBuffers returns at once when nothing was allocated.
CBandExpression::~CBandExpression() { ReleaseBuffers(); }

// Always returns false, so refusals can be returned directly.
bool CBandExpression::Fail(const char* message, const std::string& detail) {
    platform::AfxMessageBox(message, platform::MB_OK, detail);
    return false;
}

// Buffers depend on the header just read, and AllocateBuffers does nothing while they exist, so
// any old ones are released first.
bool CBandExpression::OpenFirstInput() {
    ReleaseBuffers();
    return m_inputs[0].Open() && m_inputs[0].ReadHeader();
}

bool CBandExpression::OpenSecondInput() {
    ReleaseBuffers();
    return m_inputs[1].Open() && m_inputs[1].ReadHeader();
}

// Kinds and close counts are cleared so a re-parse starts clean. Other columns are overwritten for
// each entry recorded.
bool CBandExpression::Parse() {
    m_termCount = 0;
    std::fill(std::begin(m_kind), std::end(m_kind), '\0');
    std::fill(std::begin(m_closeAfter), std::end(m_closeAfter), 0);
    if (m_expression.empty() || m_expression.back() != 'e')
        return Fail(kBadExpression, "the expression has no end mark");
    Parser parser{*this, std::string_view(m_expression).substr(0, m_expression.size() - 1), 0, 'N', 1.0, 0, {}};
    if (parser.Run()) return true;
    // A refused table keeps no entries, so evaluating it applies no term.
    m_termCount = 0;
    return false;
}

// The term is skipped when its input has no buffer or the span runs past that input's columns.
void CBandExpression::ApplyTerm(int e, std::size_t first, std::size_t count) {
    const int k = m_termInput[e];
    const CBandImage& image = m_inputs[k];
    if (!m_buffers[k] || first + count > image.m_columns) return;
    const Buffer& buffer = *m_buffers[k];
    // Band b lies in line b / perLine at b % perLine; a pixel's samples are perLine apart.
    const int perLine = std::max(int(buffer.m_values) - int(buffer.m_lineCount) + 1, 1);
    const std::size_t at = m_band[e] / perLine;
    // A line the input does not have leaves the term unapplied.
    const void* line = at < m_lines[k].size() ? m_lines[k][at] : nullptr;
    if (!line) return;
    double* value = m_value.data() + first;
    WithSamples(image, [&](auto type) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(type)>>;
        const T* samples = static_cast<const T*>(line) + first * perLine + m_band[e] % perLine;
        // A pixel an input declares empty has no result: it stays out of the 8-bit
        // range and takes 0 there.
        if (image.m_noData)
            for (std::size_t c = 0; c < count; ++c)
                if (double(samples[c * perLine]) == *image.m_noData) m_empty[first + c] = 1;
        WithOperator(m_operator[e], [&](auto op) {
            constexpr char kOp = decltype(op)::value;
            // The usual strides as constants: the loop is compiled for each, several times faster.
            const double coefficient = m_coefficient[e];
            switch (perLine) {
            case 1: return TermOverRow<kOp>(samples, std::integral_constant<std::size_t, 1>{}, coefficient, value, count);
            case 2: return TermOverRow<kOp>(samples, std::integral_constant<std::size_t, 2>{}, coefficient, value, count);
            case 3: return TermOverRow<kOp>(samples, std::integral_constant<std::size_t, 3>{}, coefficient, value, count);
            case 4: return TermOverRow<kOp>(samples, std::integral_constant<std::size_t, 4>{}, coefficient, value, count);
            default: return TermOverRow<kOp>(samples, std::size_t(perLine), coefficient, value, count);
            }
        });
    });
}

// Combines the saved value on the left with the group's result on the right, using the group
// entry's operator. Saved 10 and group 4 with '-' give 6. A zero group under '/' is not replaced
// by 1 as a zero term is.
void CBandExpression::CloseGroup(std::size_t first, std::size_t count) {
    --m_groupDepth;
    const double* saved = m_groupValue[m_groupDepth].data();
    double* value = m_value.data() + first;
    WithOperator(m_groupOperator[m_groupDepth], [&](auto op) {
        for (std::size_t c = 0; c < count; ++c) value[c] = Combine<decltype(op)::value>(saved[c], value[c]);
    });
}

// Past the table, or at a group entry, it is false. A group entry joins a saved value instead of
// replacing one.
bool CBandExpression::SetsTheValue(int e) const {
    return e < m_termCount && m_kind[e] != 'S' && m_operator[e] == 'N';
}

void CBandExpression::EvaluateSpan(std::size_t first, std::size_t count) {
    double* value = m_value.data() + first;
    // The span starts from 0; a first term that replaces the value, as a parsed
    // table's always does, needs no zeros.
    if (!SetsTheValue(0)) std::fill_n(value, count, 0.0);
    m_groupDepth = 0;
    for (int e = 0; e < m_termCount; ++e) {
        if (m_kind[e] == 'S') {
            // m_groupValue has kGroups slots, so a group entry beyond them is passed over.
            if (m_groupDepth >= kGroups) continue;
            // The span so far waits for the group; the group starts from 0.
            std::vector<double>& saved = m_groupValue[m_groupDepth];
            // Sized to kSpan, so any span up to kSpan columns fits.
            saved.resize(kSpan);
            std::copy_n(value, count, saved.data());
            // The entry after a group entry is the group's first band term. If it replaces the
            // value, zeroing would be wasted.
            if (!SetsTheValue(e + 1)) std::fill_n(value, count, 0.0);
            m_groupOperator[m_groupDepth] = m_operator[e];
            ++m_groupDepth;
            continue;
        }
        ApplyTerm(e, first, count);
        // Closes the groups that end after this term, innermost first, never below depth 0.
        for (int k = 0; k < m_closeAfter[e] && m_groupDepth > 0; ++k) CloseGroup(first, count);
    }
    while (m_groupDepth > 0) CloseGroup(first, count);
}

// m_value has the first input's columns. 1300 columns are evaluated as spans of 512, 512 and 276.
const std::vector<double>& CBandExpression::EvaluateRow() {
    const std::size_t columns = m_value.size();
    const bool declaresEmpty = m_inputs[0].m_noData || (m_inputCount > 1 && m_inputs[1].m_noData);
    // ApplyTerm marks pixels only for an input that declares no-data, so the flags need clearing
    // only then.
    if (declaresEmpty) std::fill(m_empty.begin(), m_empty.end(), 0);
    for (std::size_t first = 0; first < columns; first += kSpan) EvaluateSpan(first, std::min(kSpan, columns - first));
    if (declaresEmpty)
        for (std::size_t c = 0; c < columns; ++c)
            if (m_empty[c]) m_value[c] = std::numeric_limits<double>::quiet_NaN();
    return m_value;
}

// With minimum 10 and maximum 20, a result of 15 scales to 127.5 and is stored as 127. Results at
// or below the minimum give 0, and those at or above the maximum give 255.
std::uint8_t CBandExpression::ScaleToByte(double result, float minimum, float maximum) {
    // Results that are not numbers (a division by a zero group) stay out of the range.
    if (!std::isfinite(result)) return 0;
    const double range = double(maximum) - double(minimum);
    // After a range pass with no finite result, the extremes stay at +3.4e38 and −3.4e38. The
    // range is then negative, and every pixel is 0.
    if (!(range > 0.0) || !std::isfinite(range)) return 0;
    const double scaled = (result - double(minimum)) * 255.0 / range;
    if (!(scaled > 0.0)) return 0;
    return scaled >= 255.0 ? 255 : static_cast<std::uint8_t>(scaled);
}

// One 16- or 8-bit buffer per input. A band-separate input (planar 2) holds one band of columns
// per line; an interleaved one holds columns × bands. m_buffersReady makes repeated calls do
// nothing.
void CBandExpression::AllocateBuffers() {
    if (m_buffersReady) return;
    for (int k = 0; k < m_inputCount && k < 2; ++k) {
        const CBandImage& image = m_inputs[k];
        m_buffers[k].reset(image.m_bits == 16 ? static_cast<Buffer*>(new Buffer16) : new Buffer8);
        m_buffers[k]->m_values = image.m_bands;
        m_buffers[k]->m_lineCount = image.m_lineBuffers;
        m_buffers[k]->Alloc(image.m_planar == 2 ? image.m_columns : std::size_t(image.m_columns) * image.m_bands);
    }
    PointAtBuffers();
    m_value.assign(m_inputs[0].m_columns, 0.0);
    m_empty.assign(m_inputs[0].m_columns, 0);
    m_buffersReady = true;
}

// Swapping with empty vectors frees their capacity, not just their contents.
void CBandExpression::ReleaseBuffers() {
    if (!m_buffersReady) return;
    for (auto& buffer : m_buffers) {
        if (buffer) buffer->Delete();
        buffer.reset();
    }
    for (auto& lines : m_lines) lines.clear();
    std::vector<double>().swap(m_value);
    for (auto& saved : m_groupValue) std::vector<double>().swap(saved);
    std::vector<std::uint8_t>().swap(m_empty);
    m_buffersReady = false;
}

// The second input is compared only when two are in use. Its extent must equal the first's, which
// sets the rows and columns walked.
bool CBandExpression::InputsMatch() const {
    const CBandImage& first = m_inputs[0];
    if (!first.m_open || first.m_bits == 0) return false;
    if (m_inputCount < 2) return true;
    const CBandImage& second = m_inputs[1];
    return second.m_open && second.m_bits != 0 && second.m_rows == first.m_rows &&
           second.m_columns == first.m_columns;
}

void CBandExpression::StartReading() {
    m_streams = std::make_unique<chromix::CPlaneStreams>();
    m_streamed.clear();
    for (int k = 0; k < m_inputCount && k < 2; ++k) {
        const CBandImage& image = m_inputs[k];
        const bool separate = image.m_lineBuffers > 1;
        std::vector<bool> named(std::max<std::size_t>(image.m_lineBuffers, 1), false);
        for (int e = 0; e < m_termCount; ++e) {
            const std::size_t line = separate ? m_band[e] : 0;
            // Group entries are left out, since their band column is never set by the parser.
            if (m_kind[e] != 'S' && m_termInput[e] == k && line < named.size()) named[line] = true;
        }
        for (std::size_t j = 0; j < named.size(); ++j) {
            if (!named[j]) continue;
            m_streams->Add(image.m_path, int(j), image.m_rows, image.LineBytes());
            m_streamed.push_back({k, std::uint8_t(j)});
        }
    }
    m_streams->Start();
}

// m_lines may point into stream rows, so they are repointed after the streams are dropped.
void CBandExpression::StopReading() {
    m_streams.reset();
    m_streamed.clear();
    PointAtBuffers();
}

void CBandExpression::PointAtBuffers() {
    for (int k = 0; k < 2; ++k) {
        m_lines[k].clear();
        if (!m_buffers[k]) continue;
        for (int j = 0; j < m_buffers[k]->m_lineCount; ++j)
            m_lines[k].push_back(m_buffers[k]->GetBufferAddress(static_cast<short>(j)));
    }
}

// The terms read the streams' rows where they wait: the row before is released only
// now, when it has been used.
bool CBandExpression::ReadRow(std::uint32_t row) {
    // Only streamed lines are repointed. Others keep their buffer, as PointAtBuffers left them.
    for (std::size_t i = 0; i < m_streamed.size(); ++i) {
        const auto [k, j] = m_streamed[i];
        const std::uint8_t* samples = m_streams->Row(i, row);
        if (!samples) {
            m_inputs[k].TellUnreadableRow(row, j, m_streams->Failure(i));
            return false;
        }
        if (j < m_lines[k].size()) m_lines[k][j] = samples;
    }
    if (row > 0) m_streams->Release(row - 1);
    return true;
}

void CBandExpression::ShowProgress(const char* caption, bool placed) {
    if (!m_progress) return;
    m_progress->SetCaption(caption);
    if (placed && m_placeProgress) m_placeProgress(m_progressRect);
    m_progress->Show();
    m_progress->SetPos(0);
}

// The product is taken in 64 bits so that row × 100 cannot overflow. Row 150 of 200 shows 75.
void CBandExpression::SetProgress(std::uint32_t row, std::uint32_t rows) {
    if (m_progress && rows > 0) m_progress->SetPos(static_cast<int>(std::uint64_t(row) * 100 / rows));
}

void CBandExpression::HideProgress() {
    if (m_progress) m_progress->Hide();
}

// The extremes start inverted, so the first finite result replaces both.
bool CBandExpression::ComputeRange() {
    ShowProgress("Computing the image", false);
    m_minimum = 3.4e38f;
    m_maximum = -3.4e38f;
    AllocateBuffers();
    // Inputs that do not match give no rows: the pass returns true without reading, and
    // WriteOutput then refuses the mismatch itself.
    const std::uint32_t rows = InputsMatch() ? m_inputs[0].m_rows : 0;
    if (rows > 0) StartReading();
    for (std::uint32_t r = 0; r < rows; ++r) {
        // ReadRow has already told which row failed, so the inputs are only closed.
        if (!ReadRow(r)) {
            FinishWriting();
            return false;
        }
        for (const double result : EvaluateRow()) {
            // No-data pixels and infinite results do not widen the range.
            if (!std::isfinite(result)) continue;
            if (result < m_minimum) m_minimum = static_cast<float>(result);
            if (result > m_maximum) m_maximum = static_cast<float>(result);
        }
        SetProgress(r, rows);
    }
    StopReading();
    HideProgress();
    return true;
}

template <class Sample, class Convert>
bool CBandExpression::WriteOutput(std::uint8_t bits, Convert convert) {
    ShowProgress("Writting output to file", true);
    AllocateBuffers();
    if (!InputsMatch()) {
        // The extents message is shown only when both inputs are open. Otherwise this refusal is
        // silent here.
        const bool otherSize = m_inputCount == 2 && m_inputs[0].m_open && m_inputs[1].m_open;
        FinishWriting();
        if (otherSize) platform::AfxMessageBox("Files are having different extents", platform::MB_OK);
        return false;
    }
    m_output.m_bits = bits;
    m_output.m_dataType = bits == 32 ? 3 : 0;
    const std::uint32_t rows = m_inputs[0].m_rows, columns = m_inputs[0].m_columns;
    if (!m_output.OpenForWrite(raster::ImageBytes(columns, rows, 1, bits))) {
        FinishWriting();
        return false;
    }
    m_output.CopyHeader(m_inputs[0]);
    std::vector<Sample> line(columns);
    StartReading();
    bool read = true, written = true;
    // The loop stops at the first row that cannot be read or written.
    for (std::uint32_t r = 0; r < rows && read && written; ++r) {
        read = ReadRow(r);
        if (!read) break;
        const std::vector<double>& results = EvaluateRow();
        for (std::uint32_t c = 0; c < columns; ++c) line[c] = convert(results[c]);
        written = m_output.WriteScanline(line.data(), r) == 1;
        SetProgress(r, rows);
    }
    // The row that could not be read has been told; nothing half computed is kept.
    written = read && written ? m_output.CloseOutput() : (m_output.AbandonOutput(), false);
    // The detail is taken before FinishWriting closes and abandons the output.
    const std::string why = raster::WriteFailureDetail(m_output.m_path, m_output.WriteError());
    FinishWriting();
    // A read failure was already told by ReadRow, so only a write failure gets this message.
    if (read && !written) platform::AfxMessageBox("Unable to Write to Disk", platform::MB_OK, why);
    return written;
}

void CBandExpression::FinishWriting() {
    StopReading();
    m_output.AbandonOutput();
    for (CBandImage& input : m_inputs) input.Close();
    ReleaseBuffers();
    HideProgress();
}

bool CBandExpression::Write8Bit() {
    // The range is copied so each conversion scales by the values ComputeRange left.
    const float minimum = m_minimum, maximum = m_maximum;
    return WriteOutput<std::uint8_t>(8, [&](double v) { return ScaleToByte(v, minimum, maximum); });
}

bool CBandExpression::WriteFloat() {
    // Results are written unscaled. No-data pixels stay NaN.
    return WriteOutput<float>(32, [](double v) { return static_cast<float>(v); });
}
