/*
 * The widget-free rules of the sheet index window: reading an extent box's text, deriving the
 * query band, checking the corner order, and placing answers in grid cells while deciding how far
 * the grids grow. Every function is pure and takes plain numbers, so the window and the tests can
 * call them in any order. The grid helpers share one convention: row 0 is the fixed header row, so
 * names start at row 1. The count helpers only ever raise a grid's size and never lower it.
 */
#include "GridlocusRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace gridlocus {

std::optional<double> parseExtentText(std::string_view text) {
    // A single leading minus is stripped here and put back at the end. That is why "--5" fails the
    // scan at its second minus, and why "-" alone leaves no digits.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    int digits = 0, stops = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++stops;
        else return std::nullopt;
    }
    if (digits == 0 || stops > 1) return std::nullopt;
    // from_chars wants a digit or a point first, which the scan above ensures; a
    // trailing point ("12.") reads as the whole number.
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) return std::nullopt;
    if (end != text.data() + text.size() && !(*end == '.' && end + 1 == text.data() + text.size())) return std::nullopt;
    return negative ? -value : value;
}

QueryExtent queryExtent(const TypedExtent& t) {
    return cdcatalogue::coverageBand({t.blLat, t.trLat, t.blLon, t.trLon});
}

ExtentOrder checkExtentOrder(const TypedExtent& t) {
    // The test is written as !(tr > bl), so equal corners such as 20 and 20 count as reversed,
    // just like a smaller top-right value.
    if (!(t.trLat > t.blLat)) return ExtentOrder::LatitudeReversed;
    if (!(t.trLon > t.blLon)) return ExtentOrder::LongitudeReversed;
    return ExtentOrder::Proper;
}

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is to nearest, ties to even.
    return std::nearbyint(value);
}

GridCell sheetCell(int k) {
    // Each column holds ten names. k = 9 lands at row 10, column 0, and k = 10 lands at row 1,
    // column 1.
    return {k % 10 + 1, k / 10};
}

int sheetColumnCount(int current, int n) {
    if (n <= 10) return current;
    // For n = 25, 25 / 10.0 + 1 = 3.5, which rounds to 4. For n = 15 the value is 2.5, which
    // rounds to 2; that is still enough, since 15 names fill only columns 0 and 1.
    return std::max(current, static_cast<int>(roundHalfEven(n / 10.0 + 1)));
}

std::vector<int> sheetColumnsToWiden(int n, int columnCount) {
    std::vector<int> cols;
    // Columns 0 to (n - 1) / 10 hold names, so n = 25 gives 0, 1 and 2. The n > 0 guard leaves the
    // list empty when there are no names.
    for (int c = 0; c <= (n - 1) / 10 && n > 0; ++c) cols.push_back(c);
    const int afterFull = n / 10;
    // n / 10 is the column after the last full one. With n = 10 and two columns it adds column 1.
    // With n = 25 it is column 2, which is already listed and so is not pushed twice.
    if (afterFull < columnCount && (cols.empty() || cols.back() < afterFull)) cols.push_back(afterFull);
    return cols;
}

GridCell stateCell(int k) {
    // Each row holds five names below the header. k = 4 lands at row 1, column 4, and k = 5 lands
    // at row 2, column 0.
    return {k / 5 + 1, k % 5};
}

int stateRowCount(int current, int n) {
    if (n <= 5) return current;
    // For n = 13, 13 / 5.0 + 2 = 4.6, which rounds to 5. For n = 12 the value is 4.4, giving 4.
    return std::max(current, static_cast<int>(roundHalfEven(n / 5.0 + 2)));
}

std::vector<int> stateRowsToHeighten(int n, int rowCount) {
    std::vector<int> rows;
    for (int r = 1; r <= (n - 1) / 5 + 1 && n > 0; ++r) rows.push_back(r);
    const int afterFull = n / 5 + 1;
    // For n = 5 the rows are {1}, and afterFull is 2; with three rows it is added, giving {1, 2}.
    // With n = 3 afterFull is 1, which is already present.
    if (afterFull < rowCount && (rows.empty() || rows.back() < afterFull)) rows.push_back(afterFull);
    return rows;
}

}  // namespace gridlocus
