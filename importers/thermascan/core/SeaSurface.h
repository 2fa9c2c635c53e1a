#pragma once
// Sea-surface temperature of the radiometer's scan lines: the satellite zenith angle
// of every pixel, the split-window, triple-window and MCSST formulas, the cloud
// screen and the 3 x 3 uniformity screen. The image rows come out one scan line
// behind: row y holds the screened temperature of scan line y - 1.
#include "WeatherRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace thermascan {

enum class SceneKind { Disc, Level1b };

// Coefficients A1..A6 and thresholds C1..C4 of a run.
struct SstSettings {
    int algorithm = 0;  // 0..4, as the algorithm dialog numbers its buttons
    std::array<float, 6> a{};
    std::array<float, 4> c{};
};

// Per-pixel satellite zenith angle of a 2048-pixel line from its 51 anchors.
void InterpolateZenith(const Anchors& anchors, float* zenith);

// 1 / cos(z), z in degrees.
float SecantOfZenith(float zenithDegrees);

// Cloud screen: T5 >= C1, V2 <= C2, T4 - T5 <= C3 and V2 / V1 <= C4.
bool PassesCloudScreen(const std::array<float, 4>& c, float v1, float v2, float t4, float t5);

// The run's formula; on a disc a negative result is 0.
float SstValue(SceneKind kind, const SstSettings& s, float t3, float t4, float t5, float seczen);

// Calibrated values of one scan line, per channel and pixel.
struct CalibratedLine {
    std::array<std::vector<float>, kChannels> v;
    std::vector<float> zenith;
    void Resize(std::size_t pixels);
};

// Counts of a line (channel c of pixel p at counts[p * stride + c]) looked up in the
// channels' tables; counts beyond the table take its last entry.
void CalibrateLine(const std::uint16_t* counts, std::size_t stride, std::size_t pixels, const ChannelTables& tables,
                   CalibratedLine& line);

// The last three lines' T4 and the last two lines' temperatures. The uniformity screen
// takes each 3 x 3 block's spread from column sums shared by neighbouring blocks; only
// a block whose spread lies within rounding of the 0.2 K limit is summed again the
// long way, so every decision is the one the long way takes.
class SstLines {
public:
    SstLines(SceneKind kind, const SstSettings& settings, std::size_t pixels, std::size_t lines);
    // Takes scan line y (in order from 0) and fills the SST image's row y.
    void AddLine(std::size_t y, const CalibratedLine& line, float* row);

private:
    void Temperatures(const CalibratedLine& line, std::vector<float>& t4, std::vector<float>& sst);
    void Screen(std::size_t y, float* row);
    bool UniformExactly(std::size_t p) const;
    SceneKind m_kind;
    SstSettings m_settings;
    std::size_t m_pixels;
    std::size_t m_lines;
    std::array<std::vector<float>, 3> m_t4;
    std::array<std::vector<float>, 2> m_sst;
    std::array<const float*, 3> m_block{};  // T4 of lines y - 2, y - 1, y
    std::vector<double> m_columnSum, m_columnSquares;
    // 1 / cos of each column's zenith angle, kept while the lines' angles repeat.
    std::vector<float> m_zenith, m_secant;
};

}  // namespace thermascan
