#pragma once
// Band arithmetic: an expression over the bands of one or two images of equal size,
// evaluated for every pixel into a single-band GeoTIFF, scaled to 8 bits or as
// 32-bit floating point. The term table is applied to a span of a row at a time, one
// term over the whole span before the next, with the arithmetic of one pixel unchanged.
//
// The language: band terms FB<n> (first input) and SB<n> (second input), each with an
// optional coefficient in front (0.5FB2), joined by + - * / and evaluated strictly
// from left to right without precedence: FB1+FB2*FB3 is (FB1 + FB2) * FB3.
// Parentheses group: (FB4-FB3)/(FB4+FB3). The caller appends the end mark "e".
//
//   CBandExpression x;  x.m_progress = ...;
//   x.m_inputs[0].m_path = ...; x.m_output.m_path = ...; x.m_expression = text + "e";
//   x.OpenFirstInput() (and for two inputs OpenSecondInput(), m_inputCount = 2);
//   x.Parse(); then x.ComputeRange(); x.Write8Bit();  or  x.WriteFloat();
#include "BandImage.h"

#include "classifier/core/Buffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class IProgress;
}
namespace chromix {
class CPlaneStreams;
}

class CBandExpression {
public:
    static constexpr int kTerms = 12;
    static constexpr int kGroups = 10;

    // Where the progress window stands while the output is written.
    struct ProgressRect {
        std::uint16_t left = 0, top = 0, width = 0, height = 0;
    };

    CBandExpression();
    virtual ~CBandExpression();
    CBandExpression(const CBandExpression&) = delete;
    CBandExpression& operator=(const CBandExpression&) = delete;

    bool OpenFirstInput();
    bool OpenSecondInput();
    // Builds the term table from m_expression; on failure it has shown its message,
    // with where the reading stopped and why (a band the file lacks, a character
    // outside the language, an input not read) beneath it.
    bool Parse();
    // The range pass of the 8-bit output; false, with the inputs closed, when a row of
    // an input cannot be read (told with the file's name): nothing is to be written.
    bool ComputeRange();
    // Both write the output and close the inputs; false when nothing was written
    // (the message was shown): an input row that cannot be read leaves no output.
    bool Write8Bit();
    bool WriteFloat();
    void AllocateBuffers();
    void ReleaseBuffers();

    // The results of the term table for the row in the buffers, one per column of the
    // first input (signed inputs' values taken as signed); not a number where a term's
    // sample is the no-data value its input declares, so that the pixel stays out of
    // the range and is 0 in 8 bits. The buffers must be allocated.
    const std::vector<double>& EvaluateRow();
    // An 8-bit output value: the result scaled from minimum..maximum to 0..255.
    static std::uint8_t ScaleToByte(double result, float minimum, float maximum);

    platform::IProgress* m_progress = nullptr;
    std::string m_expression;
    ProgressRect m_progressRect;
    std::uint8_t m_inputCount = 1;
    std::uint16_t m_maxTerms = kTerms;
    std::uint16_t m_maxGroups = kGroups;
    float m_maximum = 0.0f;
    float m_minimum = 0.0f;
    bool m_buffersReady = false;
    CBandImage m_inputs[2];
    CBandImage m_output;
    std::unique_ptr<Buffer> m_buffers[2];
    // The accumulator of the row, and the spans of it saved when a group opens.
    std::vector<double> m_value;
    std::vector<double> m_groupValue[kGroups];
    char m_groupOperator[kGroups] = {};
    std::uint8_t m_groupDepth = 0;
    std::uint8_t m_termCount = 0;
    double m_coefficient[kTerms] = {};
    std::uint8_t m_band[kTerms] = {};
    std::uint8_t m_termInput[kTerms] = {};
    char m_operator[kTerms] = {};
    char m_kind[kTerms] = {};
    // Groups that end after each entry (band terms only), innermost first.
    std::uint8_t m_closeAfter[kTerms] = {};
    // Moves the progress window to m_progressRect; set by the dialog that owns it.
    std::function<void(const ProgressRect&)> m_placeProgress;

private:
    struct Parser;
    // Shows the message with the detail beneath it; false.
    bool Fail(const char* message, const std::string& detail);
    // Both inputs cover the rows and columns walked (those of the first input).
    bool InputsMatch() const;
    // Starts reading the lines of the inputs that the term table names, each through a
    // handle and a thread of its own: a band-separate input's other planes are never
    // read or decoded, nor an input the table does not name.
    void StartReading();
    // Points the named lines at their samples of the row; false, told with the file's
    // name, when one cannot be read.
    bool ReadRow(std::uint32_t row);
    // Ends the reading; the lines point at the buffers again.
    void StopReading();
    void PointAtBuffers();
    // Columns evaluated together: the table's passes over them stay in the cache.
    static constexpr std::size_t kSpan = 512;
    // The term table over `count` columns from `first`.
    void EvaluateSpan(std::size_t first, std::size_t count);
    // Applies band term e to the accumulator; marks the pixels whose sample is no data.
    void ApplyTerm(int e, std::size_t first, std::size_t count);
    void CloseGroup(std::size_t first, std::size_t count);
    // Entry e is a band term that replaces the value rather than joining it.
    bool SetsTheValue(int e) const;
    void ShowProgress(const char* caption, bool placed);
    void SetProgress(std::uint32_t row, std::uint32_t rows);
    void HideProgress();
    template <class Sample, class Convert>
    bool WriteOutput(std::uint8_t bits, Convert convert);
    void FinishWriting();

    // Pixels of the row whose result is no number because of a no-data sample.
    std::vector<std::uint8_t> m_empty;
    // The lines being read, and the input and line of each.
    std::unique_ptr<chromix::CPlaneStreams> m_streams;
    struct StreamedLine {
        int input;
        std::uint8_t line;
    };
    std::vector<StreamedLine> m_streamed;
    // Per input and line, where the terms find the samples of the row: the line's
    // buffer, or the row where it waits to be used while the inputs are read.
    std::vector<const void*> m_lines[2];
};
