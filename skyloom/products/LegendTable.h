#pragma once
// The ocean-colour legend's two text files and its layout: the standard colour table
// "standardlut.sys" (one "red green blue" line per class) and the value file ".wdg"
// (one "class frequency value" line per class), read as far as the legend shows them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace products {

// The legend shows at most this many classes.
constexpr std::size_t kLegendRows = 256;
// Only the head of either file is read: 256 lines of a few numbers fit well inside it.
constexpr std::size_t kLegendFileBytes = 64 * 1024;

struct LegendColour {
    int red = 0, green = 0, blue = 0;
};

struct LegendValue {
    int classNumber = 0;
    int frequency = 0;
    double value = 0.0;
};

// Lines of three integers, up to `limit`; the table ends at the first line that is not one.
std::vector<LegendColour> ParseStandardLut(std::string_view text, std::size_t limit = kLegendRows);
// Lines of two integers and a real, up to `limit`; ends at the first line that is not one.
std::vector<LegendValue> ParseLegendValues(std::string_view text, std::size_t limit = kLegendRows);

// The first kLegendFileBytes of a regular file; nothing when it cannot be read.
std::optional<std::string> ReadLegendFile(const std::string& path);

// "<folder>/program files/standardlut.sys": the folder is the TQMDP value when it is set
// (not empty), else the parent of the program's own folder.
std::string StandardLutPath(const char* tqmdp, const std::string& programDir);
// The document title less its last four characters, plus ".wdg".
std::string LegendValuePath(const std::string& documentTitle);

// The row's text, "%3.6f       %3d" of value and frequency, whatever the locale.
std::string FormatLegendRow(double value, int frequency);

// Layout of the legend, in logical units.
constexpr int kLegendFirstRowY = 30;
constexpr int kLegendRowHeight = 20;
constexpr int kLegendSwatchWidth = 40;
// The row a click at (x, y) picks a colour for: (y - 30) / 20 truncated toward zero,
// when y > 0, that row is drawn and x lies left of 40; else -1.
int LegendRowAt(int x, int y, int rowsDrawn);

}  // namespace products
