#pragma once
// The profiler's read: one image line of a GeoTIFF, every band, as 32-bit floats
// (column c, band b at index c x bands + b), and the chart tables made from it:
// the spectrum of one pixel or the whole line in every band. Only the strips or
// tiles that hold the line are decoded.
#include "platform/core/Progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace depth {

struct Line {
    int bands = 0;
    int cols = 0;
    int rows = 0;
    std::vector<float> values;  // cols x bands
    std::uint64_t bytesRead = 0;  // stored bytes of the strips or tiles decoded
};

enum class ReadStatus { Read, Failed, Outside };

// Failed: the message was shown (the texts of the profiler). Outside: (x, y) is not a
// pixel of the file; nothing is shown and nothing read.
ReadStatus ReadLine(const std::string& path, int x, int y, Line& line, platform::IProgress& progress);

// The chart of a read: data[position][series], labels, title and info text.
struct Chart {
    std::vector<std::vector<double>> data;
    std::vector<std::string> rowLabels;
    std::vector<std::string> seriesLabels;
    std::string title;
    std::string info;
};
Chart DepthChart(const Line& line, int x, int y);
Chart LineChart(const Line& line, int x, int y);

}  // namespace depth
